// AgentResetSkeletonHomogenousInfo on mesh agents: with a loaded skeleton the
// agent's mesh render object drops its mesh set-up (bone maps included) and
// builds it again from the same mesh, whether or not the agent has a
// skeleton instance; an unloaded skeleton or a missing agent changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/SkeletonTestSupport.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/ObjectCacheManager.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace meshskeletonresettest {

namespace {

using namespace meshtest;

std::vector<int32_t> Indices(const DCArray<int32_t>& a) { return std::vector<int32_t>(a.begin(), a.end()); }

class MeshSkeletonResetTest : public MeshAgentFixture {
 protected:
  // "arm" draws a mesh with bones hip and knee and carries a skeleton
  // instance of "arm.skl" (root, hip, knee); "plain" draws the same mesh
  // without a skeleton instance.
  void SetUp() override {
    MeshAgentFixture::SetUp();
    mMesh = MakeMesh("arm.d3dmesh", {});
    for (const char* name : {"hip", "knee"}) {
      D3DMesh::BoneEntry bone;
      bone.mBoneName = Symbol(name);
      mMesh.Get()->mBoneData.Add(bone);
    }
    for (const char* name : {"arm", "plain"}) mScene.AddAgent(String(name), mModules[eModule_Renderable]);
    mScene.InstantiateAgents();
    for (const char* name : {"arm", "plain"}) {
      Set<Handle<D3DMesh>>(name, "D3D Mesh", mMesh);
      if (RenderObject_Mesh* object = MeshOf(name)) object->PrepareToDraw();
    }
    mpArm = MeshOf("arm");
    mpPlain = MeshOf("plain");
    ASSERT_NE(mpArm, nullptr);
    ASSERT_NE(mpPlain, nullptr);
    auto* skeleton = new Skeleton(skeltest::MakeSkeleton({{"root", -1, Vector3(0.0f, 0.0f, 0.0f)},
                                                          {"hip", 0, Vector3(0.0f, 1.0f, 0.0f)},
                                                          {"knee", 1, Vector3(0.0f, 0.5f, 0.0f)}}));
    mSkeleton = Handle<Skeleton>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("arm.skl")), skeleton,
                                                                     GetTypeDescription<Skeleton>()));
    Agent* arm = Find("arm");
    mpInstance = skeleton->CreateInstance(arm, Ptr<Node>(arm->GetNode()), mSkeleton);
    ASSERT_NE(mpInstance, nullptr);
    mpArm->PoseSkeleton(*mpInstance);
    ASSERT_EQ(Indices(mpArm->mBaseMeshInstance.mBoneIndices), (std::vector<int32_t>{1, 2}));
  }
  void TearDown() override {
    mSkeleton.Clear();  // before the cache goes
    MeshAgentFixture::TearDown();
  }
  static void Do(const std::string& text) {
    ScriptManager::DoString(String(text.c_str()));
    PropertySet::ProcessDeferredCallbacks();
  }

  Handle<D3DMesh> mMesh;
  Handle<Skeleton> mSkeleton;
  RenderObject_Mesh* mpArm = nullptr;
  RenderObject_Mesh* mpPlain = nullptr;
  SkeletonInstance* mpInstance = nullptr;
};

// Bone maps are made once per skeleton handle, so maps gone stale stay until
// the set-up is dropped; the reset drops it and the next draw maps afresh.
TEST_F(MeshSkeletonResetTest, ALoadedSkeletonRebuildsTheMeshSetUp) {
  RenderObject_Mesh::MeshInstance& arm = mpArm->mBaseMeshInstance;
  arm.mBoneIndices[0] = 7;
  arm.mBoneIndices[1] = 7;
  mpArm->PoseSkeleton(*mpInstance);
  ASSERT_EQ(Indices(arm.mBoneIndices), (std::vector<int32_t>{7, 7}));

  Do("AgentResetSkeletonHomogenousInfo('arm', 'arm.skl')");
  EXPECT_FALSE(arm.mbSetUp);
  EXPECT_EQ(arm.mBoneIndices.GetSize(), 0);
  EXPECT_TRUE(arm.mhSkeleton.IsNull());
  EXPECT_TRUE(mpArm->GetMeshHandle() == mMesh);

  mpArm->PrepareToDraw();
  EXPECT_TRUE(arm.mbSetUp);
  EXPECT_EQ(arm.mTriangleSets.GetSize(), 1);
  mpArm->PoseSkeleton(*mpInstance);
  EXPECT_EQ(Indices(arm.mBoneIndices), (std::vector<int32_t>{1, 2}));
}

TEST_F(MeshSkeletonResetTest, OnlyAnAgentAndALoadedSkeletonResetTheMesh) {
  const struct Row {
    const char* lua;
    bool armSetUp;    // after the call
    bool plainSetUp;
  } rows[] = {
      {"AgentResetSkeletonHomogenousInfo('arm', 'missing.skl')", true, true},
      {"AgentResetSkeletonHomogenousInfo('arm')", true, true},
      {"AgentResetSkeletonHomogenousInfo('nobody', 'arm.skl')", true, true},
      // No skeleton instance: the mesh is still set up again.
      {"AgentResetSkeletonHomogenousInfo('plain', 'arm.skl')", true, false},
  };
  for (const Row& row : rows) {
    mpArm->PrepareToDraw();
    mpPlain->PrepareToDraw();
    ASSERT_TRUE(mpArm->mBaseMeshInstance.mbSetUp);
    ASSERT_TRUE(mpPlain->mBaseMeshInstance.mbSetUp);
    Do(row.lua);
    EXPECT_EQ(mpArm->mBaseMeshInstance.mbSetUp, row.armSetUp) << row.lua;
    EXPECT_EQ(mpPlain->mBaseMeshInstance.mbSetUp, row.plainSetUp) << row.lua;
    EXPECT_EQ(Indices(mpArm->mBaseMeshInstance.mBoneIndices), (std::vector<int32_t>{1, 2})) << row.lua;
    EXPECT_TRUE(mpPlain->GetMeshHandle() == mMesh) << row.lua;
  }
}

}  // namespace

}  // namespace meshskeletonresettest
