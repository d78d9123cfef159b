// The box of a skinned mesh as its skeleton poses it: grown by the sphere of
// every palette entry that has vertices and a bone, worked out once a frame,
// kept when no entry counts, worked out at once when the object comes back
// into view, and carried by the skeleton's "root" joint while no one sees
// the object. The root's bone matrix is part of the drawing matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "animation/SkeletonTestSupport.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/FrameCounters.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace meshskinnedboundstest {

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
    mArmMesh = mesh;
    mpArm = MeshAgent("arm", mesh);
    ASSERT_NE(mpArm, nullptr);
    mpCamera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    ASSERT_NE(mpCamera, nullptr);
    mpCamera->SetNearClip(0.1f);
    mpCamera->SetFarClip(100.0f);
    Find("cam")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, -10.0f));

    auto* skeleton = new Skeleton(
        skeltest::MakeSkeleton({{"root", -1, Vector3(0.0f, 0.0f, 0.0f)}, {"bone", 0, Vector3(0.0f, 0.0f, 0.0f)}}));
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
    mArmMesh.Clear();
    MeshAgentFixture::TearDown();
  }

  // The root joint's place in the agent; the bone follows it.
  void PlaceRoot(const Quaternion& rotation, const Vector3& position) {
    Node* root = mpSkeleton->FindNode(Symbol("root"))->GetNode();
    root->SetLocalRotation(rotation);
    root->SetLocalPosition(position);
  }
  static void NextFrame() {
    FrameTimer::Get().Update();
    FrameCounters::AdvanceEngineFrame();
  }
  void RecordFrame() {
    OneViewFrame frame(mScene);
    frame.Record(mpCamera);
  }

  RenderObject_Mesh* mpArm = nullptr;
  Handle<D3DMesh> mArmMesh;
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

// A later frame's update walks the bones again only when they moved since
// the box was made from them; the sentinel shows a skipped walk.
TEST_F(MeshSkinnedBoundsTest, AnUnchangedPoseKeepsItsBoxAndAChangedOneUpdatesIt) {
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  const uint64_t stamp = mpSkeleton->GetPoseStamp();
  ASSERT_NE(stamp, 0u);

  mpArm->mAnimatedBoundingBox = kSentinel;
  NextFrame();
  mpArm->UpdateSkinnedBounds(mpSkeleton, false);
  EXPECT_EQ(mpSkeleton->GetPoseStamp(), stamp) << "the bones were made again, to the same matrices";
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, kSentinel.mMax) << "unchanged pose: no walk";

  PlaceRoot(Quaternion(), Vector3(1.0f, 0.0f, 0.0f));
  NextFrame();
  mpArm->UpdateSkinnedBounds(mpSkeleton, false);
  EXPECT_NE(mpSkeleton->GetPoseStamp(), stamp);
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMin, Vector3(0.75f, 0.25f, -0.25f)) << "moved pose: walked";
  EXPECT_EQ(mpArm->mAnimatedBoundingBox.mMax, Vector3(1.25f, 0.75f, 0.25f));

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

// Not seen: the old box turns about the old root and moves with it, no bone
// walk; a quarter turn of this one-sphere arm lands where the bones put it.
TEST_F(MeshSkinnedBoundsTest, AnObjectNotSeenCarriesItsBoxWithTheRoot) {
  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  const BoundingBox rest = mpArm->mAnimatedBoundingBox;
  mpArm->mbVisibleLastFrame = false;
  Find("cam")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 50.0f));  // the arm behind it
  const float h = std::sqrt(0.5f);
  PlaceRoot(Quaternion(0.0f, 0.0f, h, h), Vector3(2.0f, 0.0f, 1.0f));  // a quarter turn about z
  NextFrame();
  RecordFrame();
  ASSERT_FALSE(mpArm->mbVisibleLastFrame) << "the camera looks away";
  const BoundingBox carried = mpArm->mAnimatedBoundingBox;
  EXPECT_FALSE(carried.mMin == rest.mMin);

  mpArm->UpdateSkinnedBounds(mpSkeleton, true);
  const BoundingBox bones = mpArm->mAnimatedBoundingBox;
  for (int32_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR((&carried.mMin.x)[axis], (&bones.mMin.x)[axis], 1e-5f) << axis;
    EXPECT_NEAR((&carried.mMax.x)[axis], (&bones.mMax.x)[axis], 1e-5f) << axis;
  }
}

// The shadow passes ask for the box before the object records its frame:
// the box already holds this frame's pose, for an object seen last frame
// and for one that was not.
TEST_F(MeshSkinnedBoundsTest, TheWorldBoxCornersHoldThisFramesPose) {
  for (const bool seen : {true, false}) {
    mpArm->UpdateSkinnedBounds(mpSkeleton, true);
    PlaceRoot(Quaternion(), Vector3(0.0f, 0.0f, 0.0f));
    NextFrame();
    mpArm->UpdateSkinnedBounds(mpSkeleton, false);
    mpArm->mbVisibleLastFrame = seen;
    PlaceRoot(Quaternion(), Vector3(3.0f, 0.0f, 0.0f));
    NextFrame();
    Vector3 centre;
    Vector3 corners[8];
    mpArm->GetWorldBoxCorners(centre, corners);
    EXPECT_EQ(corners[0], Vector3(2.75f, 0.25f, -0.25f)) << "seen " << seen;
    EXPECT_EQ(corners[6], Vector3(3.25f, 0.75f, 0.25f)) << "seen " << seen;
    EXPECT_EQ(centre, Vector3(3.0f, 0.5f, 0.0f)) << "seen " << seen;
  }
}

// Seen: the root's bone matrix comes first in the object's world matrix, and
// bones packed relative to it move a vertex on a bone that only follows the
// root by the root once. The lights' centre (the matrix the light buffers
// are filled from) follows the root too.
TEST_F(MeshSkinnedBoundsTest, TheDrawingMatrixHoldsTheRootOnce) {
  const float h = std::sqrt(0.5f);
  const Quaternion turn(0.0f, h, 0.0f, h);
  const Vector3 step(0.5f, 0.0f, 1.0f);
  PlaceRoot(turn, step);
  NextFrame();
  RecordFrame();
  const Matrix4 root = MatrixRotationTranslation(turn, step);  // the agent stands at the origin
  const Matrix4& drawing = mpArm->mObjectBlockWorld;            // what the object's block was written from
  const Matrix4* bones = mpSkeleton->GetBoneMatrices();
  ASSERT_NE(bones, nullptr);
  const Matrix4 rootInverse = MatrixInverseGaussJordan(bones[0]);
  const int32_t bone = 1;
  float palette[12];
  PackSkinningPaletteIndexed(palette, bones, mpSkeleton->GetJointCount(), &bone, 1, &rootInverse);
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_NEAR(drawing.m[r][c], root.m[r][c], 1e-5f) << r << c;
      EXPECT_NEAR(mpArm->mLightBuffersWorld.m[r][c], root.m[r][c], 1e-5f) << "lights " << r << c;
    }
  }
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 4; ++c) EXPECT_NEAR(palette[4 * r + c], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
  }
}

// A skinned set draws with its palette's bones, unless the mesh carries
// skinning data of its own: then it gets no bone palette and draws with
// identity bones.
TEST_F(MeshSkinnedBoundsTest, SkinningDataOfTheMeshTakesTheBonePalettesAway) {
  Texture("skin.d3dtx");
  Handle<D3DMesh> handle = mArmMesh;
  D3DMesh* mesh = handle.Get();
  ASSERT_NE(mesh, nullptr);
  D3DMesh::Texture* texture = mesh->mTextures[D3DMesh::eTexture_Diffuse].AddDefault();
  texture->mName = Handle<R7Texture>(ResourceAddress("skin.d3dtx"));
  texture->mNameSymbol = Symbol("skin");
  mesh->mTriangleSets[0].mTxIndex[D3DMesh::eTexture_Diffuse] = 0;
  mesh->mTriangleSets[0].mBonePaletteIndex = 0;
  mesh->mFlags.Set(D3DMesh::eDeformable);
  Set<Handle<D3DMesh>>("arm", "D3D Mesh", Handle<D3DMesh>());
  Set<Handle<D3DMesh>>("arm", "D3D Mesh", handle);
  mpArm->PrepareToDraw();
  // The bone moved off its rest place: its skinning matrix moves vertices.
  mpSkeleton->FindNode(Symbol("bone"))->GetNode()->SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f));
  for (const bool ownData : {false, true}) {
    if (ownData) mesh->mSkinningData.AddDefault();
    float bones[12] = {};
    bool found = false;
    for (int32_t frameIndex = 0; frameIndex < 2; ++frameIndex) {
      NextFrame();
      OneViewFrame frame(mScene);
      frame.Record(mpCamera);
      RenderInst* inst = frame.FirstDraw();
      const float* block = inst ? FindBlock(inst->mChain, BufferSkinning) : nullptr;
      if (frameIndex == 1 && block) {
        std::memcpy(bones, block, sizeof(bones));
        found = true;
      }
    }
    ASSERT_TRUE(found) << ownData;
    // Row y of the first bone: its translation is the bone's move, or none.
    EXPECT_NEAR(bones[7], ownData ? 0.0f : 2.0f, 1e-5f) << ownData;
  }
}

}  // namespace

}  // namespace meshskinnedboundstest
