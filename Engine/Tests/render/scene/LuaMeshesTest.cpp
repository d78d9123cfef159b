// The mesh script functions from Lua, on a mesh named in the handle table:
// vertex count, alpha modes read and written (truncated, defaulted to 0),
// and the diffuse texture of the first triangle set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handles/HandleTable.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;
using Results = std::vector<std::string>;

class LuaMeshesTest : public SceneFixture {
 protected:
  // Types are registered first because the fixture's set-up and the handle creation below look up
  // type descriptions.
  void SetUp() override {
    RegisterEngineTypes();
    SceneFixture::SetUp();
    // Each set's mode equals its index (0, 1, 2), so reading set 1 must answer 1, and a setter
    // that missed a set would leave the modes unequal.
    for (int32_t i = 0; i < 3; ++i) mMesh.mTriangleSets.AddDefault()->mAlphaMode = i;
    // The mesh is a member of the fixture, not a heap object, so false is passed here where a mesh
    // made with new is handed over with true.
    mHandles.emplace_back(
        HandleTable::Get()->CreateHandleForObject(&mMesh, GetTypeDescription<D3DMesh>(), false, Symbol("box.d3dmesh")));
  }
  void TearDown() override {
    // Handles go before the base fixture shuts down, and before the mesh they point at is
    // destroyed with the fixture.
    mHandles.clear();
    SceneFixture::TearDown();
  }
  // Gives one string per value the chunk returns: a nil shows up as "nil", while a call that
  // returns nothing gives an empty list.
  static Results Do(const std::string& text) {
    Results out;
    for (const String& s : ScriptManager::DoString(String(text.c_str()))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  std::vector<int32_t> Modes() const {
    std::vector<int32_t> out;
    for (const D3DMesh::TriangleSet& set : mMesh.mTriangleSets) out.push_back(set.mAlphaMode);
    return out;
  }

  D3DMesh mMesh;
  std::vector<HandleBase> mHandles;
};

TEST_F(LuaMeshesTest, AlphaModesAreReadAndWrittenOnEveryTriangleSet) {
  EXPECT_EQ(Do("return MeshGetAlphaMode('box.d3dmesh', 1)"), Results{"1"});
  // Out of range and unknown meshes answer nil.
  for (const char* call : {"MeshGetAlphaMode('box.d3dmesh', 3)", "MeshGetAlphaMode('box.d3dmesh', -1)",
                           "MeshGetAlphaMode('none.d3dmesh', 0)"})
    EXPECT_EQ(Do(std::string("return ") + call), Results{"nil"}) << call;

  struct Case {
    const char* call;
    int32_t mode;
  };
  // The cases run in order on one mesh, so each starts from the mode the last one left. 2.9 is cut
  // to 2, a missing mode or the string 'x' gives 0, and 5 is stored as it is.
  for (const Case& c : {Case{"MeshSetAlphaMode('box.d3dmesh', 2.9)", 2}, Case{"MeshSetAlphaMode('box.d3dmesh')", 0},
                        Case{"MeshSetAlphaMode('box.d3dmesh', 5)", 5},
                        Case{"MeshSetAlphaMode('box.d3dmesh', 3, 'x')", 0}}) {
    EXPECT_EQ(Do(std::string("return ") + c.call), Results{}) << c.call;
    EXPECT_EQ(Modes(), std::vector<int32_t>(3, c.mode)) << c.call;
  }
}

TEST_F(LuaMeshesTest, VertexCountAndDiffuseTexture) {
  EXPECT_EQ(Do("return MeshGetVertCount('box.d3dmesh')"), Results{"0"});  // no streams
  EXPECT_EQ(Do("return MeshGetVertCount('none.d3dmesh')"), Results{"0"});
  EXPECT_EQ(Do("return MeshGetDiffuseTexture('box.d3dmesh')"), Results{"nil"});  // the first set names none

  R7Texture texture;
  mHandles.emplace_back(
      HandleTable::Get()->CreateHandleForObject(&texture, GetTypeDescription<R7Texture>(), false, Symbol("brick.d3dtx")));
  D3DMesh::Texture* entry = mMesh.mTextures[0].AddDefault();
  entry->mName = Handle<R7Texture>(mHandles.back());
  // The index counts within the list of slot 0, where the entry just added is number 0.
  mMesh.mTriangleSets[0].mTxIndex[0] = 0;
  EXPECT_EQ(Do("return type(MeshGetDiffuseTexture('box.d3dmesh'))"), Results{"table"});
  mMesh.mTriangleSets[0].mTxIndex[0] = 4;  // past the texture list
  EXPECT_EQ(Do("return MeshGetDiffuseTexture('box.d3dmesh')"), Results{"nil"});

  // The set still holds index 4 here. The call must return no value and leave the list at its one
  // entry.
  EXPECT_EQ(Do("return MeshSetDiffuseTexture('box.d3dmesh', 'brick.d3dtx')"), Results{});
  EXPECT_EQ(mMesh.mTextures[0].GetSize(), 1);
  mMesh.mTextures[0].ClearElements();
}

}  // namespace
