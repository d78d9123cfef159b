// The box of a skinned mesh as its skeleton poses it: grown by the sphere of
// every palette entry that has vertices and a bone, worked out once a frame,
// kept when no entry counts, and worked out at once when the object comes
// back into view.
#include <gtest/gtest.h>

#include <memory>

#include "animation/SkeletonTestSupport.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/ObjectCacheManager.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;

D3DMesh::PaletteEntry Entry(const char* bone, int32_t verts, const Vector3& centre, float radius) {
  D3DMesh::PaletteEntry e;
  e.mBoneName = Symbol(bone);
  e.mNumVerts = verts;
  e.mBoundingSphere = Sphere(centre, radius);
  return e;
}

class MeshSkinnedBoundsTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    Handle<D3DMesh> mesh = MakeMesh("arm.d3dmesh", {});
    DCArray<D3DMesh::PaletteEntry> palette;
    palette.Add(Entry("bone", 10, Vector3(0.0f, 0.5f, 0.0f), 0.25f));
    palette.Add(Entry("bone", 0, Vector3(9.0f, 9.0f, 9.0f), 1.0f));    // no vertices
    palette.Add(Entry("ghost", 10, Vector3(-9.0f, 0.0f, 0.0f), 1.0f));  // no such bone
    mesh.Get()->mBonePalettes.Add(palette);
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    mpArm = MeshAgent("arm", mesh);
    ASSERT_NE(mpArm, nullptr);
    mpCamera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    ASSERT_NE(mpCamera, nullptr);
    mpCamera->SetNearClip(0.1f);
    mpCamera->SetFarClip(100.0f);
    Find("cam")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, -10.0f));

    auto* skeleton = new Skeleton(skeltest::MakeSkeleton({{"bone", -1, Vector3(0.0f, 0.0f, 0.0f)}}));
    skeleton->ComputeDerivedData();
    mSkeleton = Handle<Skeleton>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("arm.skl")), skeleton,
                                                                     GetTypeDescription<Skeleton>()));
    Agent* arm = Find("arm");
    mpSkeleton = skeleton->CreateInstance(arm, Ptr<Node>(arm->GetNode()), mSkeleton);
    ASSERT_NE(mpSkeleton, nullptr);  // on the agent's node
    ASSERT_EQ(mpArm->GetSkeletonInstance(), mpSkeleton);
  }
  void TearDown() override {
    mSkeleton.Clear();  // before the cache goes
    MeshAgentFixture::TearDown();
  }

  RenderObject_Mesh* mpArm = nullptr;
  Camera* mpCamera = nullptr;
  Handle<Skeleton> mSkeleton;
  SkeletonInstance* mpSkeleton = nullptr;
};

const BoundingBox kSentinel(Vector3(-7.0f, -7.0f, -7.0f), Vector3(7.0f, 7.0f, 7.0f));

TEST_F(MeshSkinnedBoundsTest, TheBoxComesFromTheBonesOncePerFrameUnlessForced) {
  mpArm->mAnimatedBoundingBox = kSentinel;
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  // The bone stands at its rest pose: the one counted sphere as it was made.
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMin, Vector3(-0.25f, 0.25f, -0.25f));
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, Vector3(0.25f, 0.75f, 0.25f));

  mpArm->mAnimatedBoundingBox = kSentinel;
  mpArm->UpdateSkinnedBounds(mpSkeleton, false);
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, kSentinel.mMax) << "once per frame";
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, Vector3(0.25f, 0.75f, 0.25f)) << "forced";

  // Without an entry that counts the box stays.
  mpArm->GetMeshHandle().Get()->mBonePalettes[0][0].mNumVerts = 0;
  mpArm->mAnimatedBoundingBox = kSentinel;
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, kSentinel.mMax);
}

// Not seen last frame: the frame's first look at the object takes its box
// from the bones, even after this frame's bounds were already worked out.
TEST_F(MeshSkinnedBoundsTest, AnObjectSeenAgainTakesItsBoxFromTheBonesAtOnce) {
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  mpArm->mbVisibleLastFrame = false;
  mpArm->mAnimatedBoundingBox = kSentinel;
  {
    OneViewFrame frame(mScene);
    frame.Record(mpCamera);
  }
  EXPECT_TRUE(mpArm->mbVisibleLastFrame);
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, Vector3(0.25f, 0.75f, 0.25f));

  mpArm->mAnimatedBoundingBox = kSentinel;
  {
    OneViewFrame frame(mScene);
    frame.Record(mpCamera);
  }
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, kSentinel.mMax) << "seen before, same frame: kept";
}

}  // namespace
