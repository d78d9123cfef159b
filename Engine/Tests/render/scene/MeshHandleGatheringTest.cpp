// The mesh render object's handle passes: gathering (62) puts the record of
// the mesh and of every texture the object uses into the caller's set, and
// touching (54) reaches the same handles without failing.
#include <gtest/gtest.h>

#include "containers/Set.h"
#include "meta/MetaOperation.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;

constexpr int32_t kCollectHandles = 62;

class MeshHandleGatheringTest : public MeshAgentFixture {};

TEST_F(MeshHandleGatheringTest, TheMeshAndEveryTextureItUsesJoinTheCallersSet) {
  Texture("stone.d3dtx");
  Texture("shade.d3dtx");
  Texture("bumps.d3dtx");
  Texture("spare.d3dtx");
  struct Case {
    const char* mAgent;
    const char* mMesh;
    std::initializer_list<std::pair<int32_t, const char*>> mTextures;
  } cases[] = {
      {"statue", "statue.d3dmesh", {{0, "stone.d3dtx"}, {1, "shade.d3dtx"}, {2, "bumps.d3dtx"}}},
      {"plinth", "plinth.d3dmesh", {}},
  };
  // Index 3 is the fourth texture made above, spare.d3dtx. No case binds it, so its record can be
  // in the set only because the test inserts it.
  HandleObjectInfo* spare = mHandles[3].GetHandleObjectInfo();
  ASSERT_NE(spare, nullptr);
  for (const Case& c : cases) mScene.AddAgent(String(c.mAgent), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mAgent);
    Handle<D3DMesh> mesh = MakeMesh(c.mMesh, c.mTextures);
    // Inside the fixture, Set names the helper that writes an agent's property, which is why the
    // container below is spelled ::Set.
    Set<Handle<D3DMesh>>(c.mAgent, "D3D Mesh", mesh);
    RenderObject_Mesh* object = MeshOf(c.mAgent);
    ASSERT_NE(object, nullptr);
    MetaClassDescription* d = GetTypeDescription<RenderObject_Mesh>();

    ::Set<HandleObjectInfo*> infos;
    infos.insert(spare);  // what the caller gathered before stays
    EXPECT_EQ(Meta::PerformOperation(object, d, nullptr, kCollectHandles, &infos), 1);
    // The 2 stands for the spare and the mesh: 2 + 3 = 5 for the statue, 2 + 0 = 2 for the plinth.
    // An exact size also rules out records of textures the object doesn't use.
    EXPECT_EQ(infos.size(), 2 + c.mTextures.size());
    EXPECT_EQ(infos.count(spare), 1u);
    EXPECT_EQ(infos.count(mesh.GetHandleObjectInfo()), 1u);
    for (const auto& [slot, file] : c.mTextures) {
      // A new handle made from the same address must lead to the same record, since the set
      // compares pointers.
      HandleObjectInfo* texture = Handle<R7Texture>(ResourceAddress(file)).GetHandleObjectInfo();
      EXPECT_EQ(infos.count(texture), 1u) << file;
    }
    EXPECT_EQ(Meta::PerformOperation(object, d, nullptr, kCollectHandles, &infos), 1);
    EXPECT_EQ(infos.size(), 2 + c.mTextures.size()) << "a second pass adds nothing new";

    // What the last argument points to depends on the operation: the set when gathering, a float
    // when touching. Only the result is checked here.
    float priority = 2.0f;
    EXPECT_EQ(Meta::PerformOperation(object, d, nullptr, eMetaOp_TouchHandles, &priority), 1);
  }
}

}  // namespace
