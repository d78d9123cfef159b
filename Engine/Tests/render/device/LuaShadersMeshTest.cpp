// The shader script functions on an agent that has a mesh: texture values,
// swaps and overrides of the textures and light maps, the light group of the
// textures and the toon-outline colours, driven from Lua; and whether the
// agent's mesh draws alpha blended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;
using TextureInstance = RenderObject_Mesh::TextureInstance;
using Overrides = Map<String, String>;
using Groups = Map<Symbol, Symbol>;

class LuaShadersMeshTest : public MeshAgentFixture {
 protected:
  // "wall": diffuse textures brick and paint (paint is not loaded), light
  // maps day_000 and day_001; moss, night_000 to night_002 and day_002 are
  // textures that exist but the mesh does not use.
  void SetUp() override {
    MeshAgentFixture::SetUp();
    for (const char* name : {"brick.d3dtx", "moss.d3dtx", "day_000.d3dtx", "day_001.d3dtx", "day_002.d3dtx",
                             "night_000.d3dtx", "night_001.d3dtx"})
      Texture(name);
    Handle<D3DMesh> mesh = MakeMesh("wall.d3dmesh", {{0, "brick.d3dtx"}, {1, "day_000.d3dtx"}});
    D3DMesh* data = mesh.Get();
    // A second triangle set with the second diffuse texture and light map.
    D3DMesh::Texture* paint = data->mTextures[0].AddDefault();
    paint->mName = Handle<R7Texture>(ResourceAddress("paint.d3dtx"));
    paint->mNameSymbol = Symbol("paint");
    paint->AddDefaultProperties(0, data->mhMeshProperties.Get());
    D3DMesh::Texture* day1 = data->mTextures[1].AddDefault();
    day1->mName = Handle<R7Texture>(ResourceAddress("day_001.d3dtx"));
    day1->mNameSymbol = Symbol("day_001");
    D3DMesh::TriangleSet* second = data->mTriangleSets.AddDefault();
    *second = data->mTriangleSets[0];
    second->mTxIndex[0] = 1;
    second->mTxIndex[1] = 1;
    mWall = MeshAgent("wall", mesh);
    ASSERT_NE(mWall, nullptr);
    ASSERT_EQ(mWall->GetTextureInstanceCount(0), 2);
    ASSERT_EQ(mWall->GetTextureInstanceCount(1), 2);
  }
  static void Do(const std::string& text) {
    ScriptManager::DoString(String(text.c_str()));
    PropertySet::ProcessDeferredCallbacks();
  }
  TextureInstance& Diffuse(int32_t i) { return *mWall->GetTextureInstance(0, i); }
  TextureInstance& LightMap(int32_t i) { return *mWall->GetTextureInstance(1, i); }
  // The name of the texture an instance draws, among the test's names.
  static std::string NameOf(const TextureInstance& t) {
    for (const char* name : {"brick.d3dtx", "paint.d3dtx", "moss.d3dtx", "day_000.d3dtx", "day_001.d3dtx",
                             "day_002.d3dtx", "night_000.d3dtx", "night_001.d3dtx"})
      if (t.mhTexture.GetObjectName() == Symbol(name)) return name;
    return "another texture";
  }

  RenderObject_Mesh* mWall = nullptr;
};

// Each setter stores a changed value and marks bit 4 (the render scale
// 0x12, hiding nothing); an unchanged value or an unknown texture marks
// nothing.
TEST_F(LuaShadersMeshTest, TextureValueSettersStoreAndMarkOnlyChanges) {
  TextureInstance& brick = Diffuse(0);
  struct Row {
    const char* lua;
    const float* member;
    float expected;
    uint32_t bits;
  };
  const Row rows[] = {
      {"ShaderSetMoveU('wall', 'brick.d3dtx', 0.5)", &brick.mMoveU, 0.5f, 4},
      {"ShaderSetMoveU('wall', 'brick.d3dtx', 0.5)", &brick.mMoveU, 0.5f, 0},
      {"ShaderSetMoveV('wall', 'brick', -2)", &brick.mMoveV, -2.0f, 4},
      {"ShaderSetScaleU('wall', 'brick.d3dtx', 3)", &brick.mScaleU, 3.0f, 4},
      {"ShaderSetScaleV('wall', 'brick.d3dtx', 0.25)", &brick.mScaleV, 0.25f, 4},
      {"ShaderSetRotate('wall', 'brick.d3dtx', 45)", &brick.mRotate, 45.0f, 4},
      {"ShaderSetRotate('wall', 'moss.d3dtx', 10)", &brick.mRotate, 45.0f, 0},
      {"ShaderSetRotate('nobody', 'brick.d3dtx', 10)", &brick.mRotate, 45.0f, 0},
      {"ShaderSetMoveU('wall', 'paint.d3dtx', 1)", &Diffuse(1).mMoveU, 0.0f, 0},  // not loaded
  };
  for (const Row& row : rows) {
    mWall->ClearDirty(0xFFFFFFFFu);
    Do(row.lua);
    EXPECT_EQ(*row.member, row.expected) << row.lua;
    EXPECT_EQ(mWall->GetDirtyFlags(), row.bits) << row.lua;
  }

  mWall->ClearDirty(0xFFFFFFFFu);
  Do("ShaderSetRenderScale('wall', 'brick.d3dtx', Vector(-1, 1, 1))");
  EXPECT_EQ(brick.mTextureScale, Vector3(-1.0f, 1.0f, 1.0f));
  EXPECT_EQ(mWall->GetDirtyFlags(), 0x12u);

  mWall->ClearDirty(0xFFFFFFFFu);
  Do("ShaderHideTexture('wall', 'brick.d3dtx', true)");
  EXPECT_TRUE(brick.mbHidden);
  EXPECT_TRUE(brick.mbLocked);
  EXPECT_EQ(mWall->GetDirtyFlags(), 0u);
  // The texture's own "Visible" key still reaches it; the agent's override
  // map does not show it again.
  Set<Overrides>("wall", "Render Texture Overrides", Overrides{});
  EXPECT_TRUE(brick.mbHidden);
}

// Swaps need the new texture loaded; the override by name also finds a
// texture that is not loaded; the whole-mesh functions reach every texture.
TEST_F(LuaShadersMeshTest, SwapsAndOverridesChangeTheTexturesDrawn) {
  struct Row {
    const char* lua;
    const char* brick;  // what each diffuse instance draws afterwards
    const char* paint;
  };
  const Row rows[] = {
      {"ShaderSwapTexture('wall', 'brick.d3dtx', 'nowhere.d3dtx')", "brick.d3dtx", "paint.d3dtx"},
      {"ShaderSwapTexture('wall', 'brick.d3dtx', 'moss.d3dtx')", "moss.d3dtx", "paint.d3dtx"},
      {"ShaderRestoreAllTextures('wall')", "brick.d3dtx", "paint.d3dtx"},
      {"ShaderOverrideTexture('wall', 'paint.d3dtx', 'moss.d3dtx')", "brick.d3dtx", "moss.d3dtx"},
      {"ShaderOverrideAllTextures('wall', 'day_002.d3dtx')", "day_002.d3dtx", "day_002.d3dtx"},
      {"ShaderOverrideAllTextures('wall', 'nowhere.d3dtx')", "day_002.d3dtx", "day_002.d3dtx"},
      {"ShaderRestoreAllTextures('wall')", "brick.d3dtx", "paint.d3dtx"},
      // The table's values in order, as many as the mesh has textures.
      {"ShaderRestoreAllTexturesFromTable('wall', {'moss.d3dtx', 'brick.d3dtx', 'day_002.d3dtx'})", "moss.d3dtx",
       "brick.d3dtx"},
      {"ShaderRestoreAllTexturesFromTable('wall', {'day_000.d3dtx'})", "day_000.d3dtx", "brick.d3dtx"},
      {"ShaderRestoreAllTexturesFromTable('wall', 'moss.d3dtx')", "day_000.d3dtx", "brick.d3dtx"},
  };
  for (const Row& row : rows) {
    Do(row.lua);
    EXPECT_EQ(NameOf(Diffuse(0)), row.brick) << row.lua;
    EXPECT_EQ(NameOf(Diffuse(1)), row.paint) << row.lua;
  }
  EXPECT_FALSE(Diffuse(0).mbLocked) << "a texture from the table is no override";
}

// Light maps by name and by name pattern: the walk stops at the first index
// without a pair (or without the old map on the mesh) and records the pairs
// only when asked.
TEST_F(LuaShadersMeshTest, LightMapsAreReplacedByNameAndByPattern) {
  const Symbol key("Render LightMap Overrides");
  PropertySet* runtime = Find("wall")->GetRuntimeProperties();

  Do("ShaderOverrideLightMapTextures('wall', 'day', 'night', false)");
  EXPECT_EQ(NameOf(LightMap(0)), "night_000.d3dtx");
  EXPECT_EQ(NameOf(LightMap(1)), "night_001.d3dtx");
  EXPECT_FALSE(runtime->ExistKey(key, false));

  // The walk looks for the mesh's own light-map names: none is "night".
  Do("ShaderOverrideLightMapTextures('wall', 'night', 'day', true)");
  Overrides pairs;
  ASSERT_TRUE(runtime->GetKeyValue<Overrides>(key, &pairs, 0));
  EXPECT_TRUE(pairs.empty());

  // Recorded, the pairs also reach the mesh through the agent's key.
  Do("ShaderOverrideLightMapTextures('wall', 'day', 'night', true)");
  ASSERT_TRUE(runtime->GetKeyValue<Overrides>(key, &pairs, 0));
  Overrides expected;
  expected[String("day_000.d3dtx")] = String("night_000.d3dtx");
  expected[String("day_001.d3dtx")] = String("night_001.d3dtx");
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(NameOf(LightMap(0)), "night_000.d3dtx");
  EXPECT_EQ(NameOf(LightMap(1)), "night_001.d3dtx");

  // No first pair: an empty map is written, and the mesh's own maps return.
  Do("ShaderOverrideLightMapTextures('wall', 'dusk', 'day', true)");
  ASSERT_TRUE(runtime->GetKeyValue<Overrides>(key, &pairs, 0));
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(NameOf(LightMap(0)), "day_000.d3dtx");

  Do("ShaderOverrideLightMapTexture('wall', 'day_001.d3dtx', 'moss.d3dtx')");
  EXPECT_EQ(NameOf(LightMap(1)), "moss.d3dtx");
  EXPECT_TRUE(LightMap(1).mbLocked);
  Do("ShaderOverrideLightMapTexture('wall', 'day_002.d3dtx', 'brick.d3dtx')");  // not on the mesh
  EXPECT_EQ(NameOf(LightMap(0)), "day_000.d3dtx");
  EXPECT_EQ(NameOf(LightMap(1)), "moss.d3dtx");
}

// The light group reaches the mesh's texture instances through the property
// set the call chose.
TEST_F(LuaShadersMeshTest, TheLightGroupOfTheTexturesReachesTheMesh) {
  const Symbol key("Render Lighting Groups");
  struct Row {
    const char* lua;
    const char* group;
    bool runtime;  // written to the runtime set, else to the agent's own (which keeps it in a child set)
    bool checkMesh;  // the last row's value is shadowed by the agent's own
  };
  const Row rows[] = {
      {"ShaderSetLightGroup('wall', 'warm')", "warm", true, true},
      {"ShaderSetLightGroup('wall', 'cold', false)", "cold", false, true},
      {"ShaderSetLightGroup('wall', 'dim', false, 'extra')", "dim", true, false},
  };
  for (const Row& row : rows) {
    Do(row.lua);
    Groups groups;
    PropertySet* set = row.runtime ? Find("wall")->GetRuntimeProperties() : Find("wall")->GetAgentProperties();
    ASSERT_TRUE(set->GetKeyValue<Groups>(key, &groups, row.runtime ? 0 : 1)) << row.lua;
    EXPECT_EQ(groups[Symbol("brick.d3dtx")], Symbol(row.group)) << row.lua;
    EXPECT_EQ(groups[Symbol("paint.d3dtx")], Symbol(row.group)) << row.lua;
    if (!row.checkMesh) continue;
    // The mesh binds its textures to the group named.
    mWall->PrepareToDraw();
    EXPECT_EQ(Diffuse(0).mLightGroupName, Symbol(row.group)) << row.lua;
    EXPECT_EQ(Diffuse(1).mLightGroupName, Symbol(row.group)) << row.lua;
    ASSERT_EQ(mWall->mLightGroupInstances.GetSize(), 1) << row.lua;
    EXPECT_EQ(mWall->mLightGroupInstanceNames[0], Symbol(row.group)) << row.lua;
  }
}

// Outline colours live in the shared mesh: the whole-mesh override answers
// the old colours per triangle set, and giving them back restores them.
TEST_F(LuaShadersMeshTest, ToonOutlineColoursAreSetAndRestoredThroughATable) {
  D3DMesh* data = mWall->GetMeshHandle().Get();
  ASSERT_NE(data, nullptr);
  data->mTriangleSets[0].mToonOutlineColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
  data->mTriangleSets[1].mToonOutlineColor = Color(0.0f, 0.0f, 1.0f, 1.0f);

  Do("ShaderSetToonOutlineColor('wall', 'brick.d3dtx', {r = 1, g = 0, b = 0, a = 1})");
  EXPECT_EQ(data->mTriangleSets[0].mToonOutlineColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(data->mTriangleSets[1].mToonOutlineColor, Color(0.0f, 0.0f, 1.0f, 1.0f));

  Do("saved = ShaderOverrideAllToonOutlineColors('wall', {g = 1})");
  EXPECT_EQ(data->mTriangleSets[0].mToonOutlineColor, Color(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(data->mTriangleSets[1].mToonOutlineColor, Color(0.0f, 1.0f, 0.0f, 0.0f));
  Do("ShaderRestoreAllToonOutlineColorsFromTable('wall', saved)");
  EXPECT_EQ(data->mTriangleSets[0].mToonOutlineColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(data->mTriangleSets[1].mToonOutlineColor, Color(0.0f, 0.0f, 1.0f, 1.0f));

  // The adjust function takes its arguments and changes nothing.
  Do("ShaderAdjustAlphaBuffer('wall', Vector(1, 2, 3), 0.5, 1)");
  EXPECT_EQ(data->mTriangleSets[0].mToonOutlineColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
}

// Plain alpha blending in any triangle set, or the object forced to draw as
// alpha, makes the answer true; alpha testing and adding do not.
TEST_F(LuaShadersMeshTest, AlphaBlendedTexturesFollowTheTriangleSetsAndTheForcedAlpha) {
  D3DMesh* mesh = mWall->GetMeshHandle().Get();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->mTriangleSets.GetSize(), 2);
  using TS = D3DMesh::TriangleSet;
  const struct Row {
    int32_t first, second;
    bool force;
    const char* expected;
  } rows[] = {
      {TS::eBlendModeNormal, TS::eBlendModeNormal, false, "false"},
      {TS::eBlendModeAlphaTest, TS::eBlendModeAdd, false, "false"},
      {TS::eBlendModeAlphaAlphaTest, TS::eBlendModeAlphaAdd, false, "false"},
      {TS::eBlendModeNormal, TS::eBlendModeAlpha, false, "true"},
      {TS::eBlendModeAlpha, TS::eBlendModeNormal, false, "true"},
      {TS::eBlendModeNormal, TS::eBlendModeNormal, true, "true"},
  };
  for (const Row& row : rows) {
    mesh->mTriangleSets[0].mAlphaMode = row.first;
    mesh->mTriangleSets[1].mAlphaMode = row.second;
    mWall->mbForceAsAlpha = row.force;
    const DCArray<String> results = ScriptManager::DoString(String("return AgentHasAlphaBlendedTexture('wall')"));
    ASSERT_EQ(results.GetSize(), 1);
    EXPECT_STREQ(results[0].c_str(), row.expected) << row.first << " " << row.second << " " << row.force;
  }
}

}  // namespace
