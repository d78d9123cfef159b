// A drawn mesh instance hears when its mesh lets its buffers go: its vertex
// arrays go with them and are built again before its next draw. Only live
// instances are on the mesh's list: one released, copied over or destroyed
// takes its callback off, so the mesh never calls into a freed instance.
#include <gtest/gtest.h>

#include <optional>

#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

using namespace meshtest;
using MeshInstance = RenderObject_Mesh::MeshInstance;

class MeshInstanceNotificationTest : public MeshAgentFixture {
 protected:
  // A drawn box: its base instance has its vertex arrays.
  RenderObject_Mesh* DrawnBox() {
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    Texture("brick.d3dtx");
    RenderObject_Mesh* box = MeshAgent("box", MakeMesh("box.d3dmesh", {{0, "brick.d3dtx"}}));
    if (!box) return nullptr;
    mpCamera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    mpCamera->SetNearClip(0.1f);
    mpCamera->SetFarClip(100.0f);
    Draw();
    return box;
  }
  void Draw() {
    OneViewFrame frame(mScene);
    frame.Record(mpCamera);
  }
  Camera* mpCamera = nullptr;
};

TEST_F(MeshInstanceNotificationTest, ReleasedBuffersDropTheArraysUntilTheNextDraw) {
  RenderObject_Mesh* box = DrawnBox();
  ASSERT_NE(box, nullptr);
  MeshInstance& instance = box->mBaseMeshInstance;
  D3DMesh* mesh = instance.GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(instance.mVertexArrays[0], nullptr);
  EXPECT_FALSE(instance.mbVertexArraysDirty);
  EXPECT_EQ(mesh->mOnDestroyed.Count(), 1);

  mesh->ReleaseBuffers();
  for (R7VertexArray* array : instance.mVertexArrays) EXPECT_EQ(array, nullptr);
  EXPECT_TRUE(instance.mbVertexArraysDirty);
  EXPECT_TRUE(mesh->mOnDestroyed.IsEmpty());

  Draw();
  EXPECT_NE(instance.mVertexArrays[0], nullptr);
  EXPECT_EQ(mesh->mOnDestroyed.Count(), 1) << "registered again, once";
  Draw();
  EXPECT_EQ(mesh->mOnDestroyed.Count(), 1);

  instance.Release();
  EXPECT_TRUE(mesh->mOnDestroyed.IsEmpty());
  mesh->ReleaseBuffers();   // tells nobody
}

TEST_F(MeshInstanceNotificationTest, CopiesAndDestroyedInstancesLeaveNoCallbackBehind) {
  RenderObject_Mesh* box = DrawnBox();
  ASSERT_NE(box, nullptr);
  MeshInstance& instance = box->mBaseMeshInstance;
  D3DMesh* mesh = instance.GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->mOnDestroyed.Count(), 1);

  struct Case {
    const char* what;
    void (*end)(std::optional<MeshInstance>& copy, MeshInstance& source);
  };
  const Case cases[] = {
      {"destroyed", [](std::optional<MeshInstance>& copy, MeshInstance&) { copy.reset(); }},
      {"copied over", [](std::optional<MeshInstance>& copy, MeshInstance& source) { *copy = source; copy.reset(); }},
  };
  for (const Case& c : cases) {
    // A copy builds arrays of its own on the mesh, as an instance of a
    // moving array does.
    std::optional<MeshInstance> copy(instance);
    EXPECT_EQ(copy->mVertexArrays[0], nullptr) << c.what;
    box->BuildVertexArrays(*copy, *mesh);
    ASSERT_NE(copy->mVertexArrays[0], nullptr) << c.what;
    EXPECT_EQ(mesh->mOnDestroyed.Count(), 2) << c.what;
    c.end(copy, instance);
    EXPECT_EQ(mesh->mOnDestroyed.Count(), 1) << c.what;
  }
  // The mesh tells only the live instance (under the address checker a
  // stale callback would be a use after free here).
  mesh->ReleaseBuffers();
  EXPECT_TRUE(instance.mbVertexArraysDirty);
}

}  // namespace
