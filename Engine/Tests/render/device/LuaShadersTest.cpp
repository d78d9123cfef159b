// The shader and light-group script functions from Lua: light groups kept in
// the agent's runtime properties and written only when they change, light-map
// overrides recorded into a scene's stored agent entry, and the answers of
// the functions that find no mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/Map.h"
#include "containers/Set.h"
#include "handles/HandleTable.h"
#include "platform/base/Console.h"
#include "render/device/R7Texture.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace luashaderstest {

namespace {

using namespace scenetest;
using Results = std::vector<std::string>;

const Symbol kLightGroups("Light Groups");

class LuaShadersTest : public SceneFixture {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    SceneFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    mHandles.clear();
    SceneFixture::TearDown();
  }
  static Results Do(const std::string& text) {
    Results out;
    for (const String& s : ScriptManager::DoString(String(text.c_str()))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  // An object of the test's, named in the handle table.
  template <class T>
  void Name(T& object, const char* name) {
    mHandles.emplace_back(HandleTable::Get()->CreateHandleForObject(&object, GetTypeDescription<T>(), false, Symbol(name)));
  }
  static Set<Symbol> Groups(std::initializer_list<const char*> names) {
    Set<Symbol> set;
    for (const char* name : names) set.insert(Symbol(name));
    return set;
  }
  // The runtime set's own "Light Groups"; false when it holds none.
  static bool OwnGroups(Agent& agent, Set<Symbol>& out) {
    out.clear();
    return agent.GetRuntimeProperties()->GetKeyValue<Set<Symbol>>(kLightGroups, &out, 0);
  }

  ConsoleBase mConsole;
  std::vector<HandleBase> mHandles;
};

// The groups come from the runtime set and its parents; the set is written
// into the runtime set only when a group is really added or removed.
TEST_F(LuaShadersTest, LightGroupsAreWrittenOnlyWhenTheyChange) {
  Handle<PropertySet> sceneProps;
  Ptr<Agent> lamp = MakeAgent("lamp", &sceneProps);
  ASSERT_TRUE(lamp);
  SetKey<Set<Symbol>>(sceneProps, "Light Groups", Groups({"hall"}));
  Set<Symbol> own;

  Do("LightRemoveGroup('lamp', 'yard')");  // not there: nothing written
  EXPECT_FALSE(OwnGroups(*lamp, own));
  Do("LightAddGroup('lamp', 'hall')");  // already there through the parent
  EXPECT_FALSE(OwnGroups(*lamp, own));
  EXPECT_STREQ(mConsole.GetChannel(), "ScriptOutput");
  EXPECT_EQ(mConsole.GetLevel(), 5);

  EXPECT_EQ(Do("return LightAddGroup('lamp', 'yard')"), Results{});
  ASSERT_TRUE(OwnGroups(*lamp, own));
  EXPECT_EQ(own, Groups({"hall", "yard"}));
  Do("LightAddGroup('lamp', 'yard')");
  ASSERT_TRUE(OwnGroups(*lamp, own));
  EXPECT_EQ(own, Groups({"hall", "yard"}));

  Do("LightRemoveGroup('lamp', 'hall')");
  ASSERT_TRUE(OwnGroups(*lamp, own));
  EXPECT_EQ(own, Groups({"yard"}));
  Set<Symbol> parent;
  ASSERT_TRUE(sceneProps.Get()->GetKeyValue<Set<Symbol>>(kLightGroups, &parent, 0));
  EXPECT_EQ(parent, Groups({"hall"})) << "the parent keeps its own set";

  // A key of another type counts as no groups and is replaced.
  Ptr<Agent> torch = MakeAgent("torch");
  SetKey<int32_t>(torch->GetRuntimePropertiesHandle(), "Light Groups", 3);
  Do("LightAddGroup('torch', 'cellar')");
  ASSERT_TRUE(OwnGroups(*torch, own));
  EXPECT_EQ(own, Groups({"cellar"}));

  // No agent: nothing, and no error.
  EXPECT_EQ(Do("return LightAddGroup('nobody', 'hall')"), Results{});
  EXPECT_EQ(Do("return LightRemoveGroup(nil, 'hall')"), Results{});
}

// Pairs are recorded for as long as both light maps of an index exist, into
// the property set stored in the scene's entry of the agent.
TEST_F(LuaShadersTest, SceneLightMapOverridesFollowTheNamePattern) {
  Scene yard;
  Name(yard, "yard.scene");
  Scene::AgentInfo* wall = yard.AddAgentInfo(String("wall"), MakeSet("wall props"), Vector3(), Quaternion(), false);
  ASSERT_NE(wall, nullptr);
  R7Texture maps[5];
  const char* names[] = {"day_000.d3dtx", "day_001.d3dtx", "day_002.d3dtx", "night_000.d3dtx", "night_001.d3dtx"};
  for (int i = 0; i < 5; ++i) Name(maps[i], names[i]);
  const Symbol key("Render LightMap Overrides");
  using Overrides = Map<String, String>;

  Do("ShaderOverrideLightMapTexturesInScene('yard', 'wall', 'day', 'night')");
  Overrides overrides;
  ASSERT_TRUE(wall->mAgentSceneProps.GetKeyValue<Overrides>(key, &overrides, 0));
  Overrides expected;
  expected[String("day_000.d3dtx")] = String("night_000.d3dtx");
  expected[String("day_001.d3dtx")] = String("night_001.d3dtx");
  EXPECT_EQ(overrides, expected);

  // No first pair: an empty map replaces the old one.
  Do("ShaderOverrideLightMapTexturesInScene('yard', 'wall', 'dusk', 'night')");
  ASSERT_TRUE(wall->mAgentSceneProps.GetKeyValue<Overrides>(key, &overrides, 0));
  EXPECT_TRUE(overrides.empty());

  // A scene or an agent entry that is not there: nothing.
  Do("ShaderOverrideLightMapTexturesInScene('yard', 'gate', 'day', 'night')");
  Do("ShaderOverrideLightMapTexturesInScene('moor', 'wall', 'day', 'night')");
  Do("ShaderOverrideLightMapTexturesInScene()");
  EXPECT_EQ(yard.FindAgent(Symbol("gate")), nullptr);
}

// Without a mesh render object every mesh function does nothing, the
// average alpha is 0.9 and the outline colours come back as an empty table.
TEST_F(LuaShadersTest, WithoutAMeshTheFunctionsGiveTheirFixedAnswers) {
  Ptr<Agent> statue = MakeAgent("statue");
  R7Texture stone;
  Name(stone, "stone.d3dtx");
  const std::vector<std::pair<const char*, Results>> rows = {
      {"return ShaderSetLightGroup('statue', 'hall')", {}},
      {"return ShaderSetLightGroup('statue', 'hall', false)", {}},
      {"return ShaderSetMoveU('statue', 'stone', 0.5)", {}},
      {"return ShaderSetMoveV('statue', 'stone', 0.5)", {}},
      {"return ShaderSetScaleU('statue', 'stone', 2)", {}},
      {"return ShaderSetScaleV('statue', 'stone', 2)", {}},
      {"return ShaderSetRotate('statue', 'stone', 90)", {}},
      {"return ShaderSetRenderScale('statue', 'stone', Vector(1, 2, 3))", {}},
      {"return ShaderHideTexture('statue', 'stone', true)", {}},
      {"return ShaderSwapTexture('statue', 'stone', 'stone')", {}},
      {"return ShaderOverrideTexture('statue', 'missing', 'stone')", {}},
      {"return ShaderOverrideAllTextures('statue', 'stone')", {}},
      {"return ShaderRestoreAllTextures('statue')", {}},
      {"return ShaderRestoreAllTexturesFromTable('statue', {'stone'})", {}},
      {"return ShaderOverrideLightMapTexture('statue', 'stone', 'stone')", {}},
      {"return ShaderOverrideLightMapTextures('statue', 'day', 'night', true)", {}},
      {"return ShaderSetAlphaBuffer('statue', 0.25)", {}},
      {"return ShaderGetAverageAlphaBuffer('statue')", {"0.89999997615814"}},
      {"return ShaderGetAverageAlphaBuffer('nobody')", {"0.89999997615814"}},
      {"return ShaderAdjustAlphaBuffer('statue', Vector(1, 2, 3), 0.5, 1)", {}},
      {"return ShaderSetToonOutlineColor('statue', 'stone', {r = 1, g = 0, b = 0, a = 1})", {}},
      {"local t = ShaderOverrideAllToonOutlineColors('statue', {r = 1}) return type(t), next(t) == nil",
       {"table", "true"}},
      {"local t = ShaderOverrideAllToonOutlineColors() return type(t), next(t) == nil", {"table", "true"}},
      {"return ShaderRestoreAllToonOutlineColorsFromTable('statue', {{r = 1, g = 1, b = 1, a = 1}})", {}},
  };
  for (const auto& [lua, results] : rows) EXPECT_EQ(Do(lua), results) << lua;
  // Nothing reached the agent's property sets.
  for (const char* key : {"Render Lighting Groups", "Render LightMap Overrides", "Render Constant Alpha"}) {
    EXPECT_FALSE(statue->GetRuntimeProperties()->ExistKey(Symbol(key), true)) << key;
    EXPECT_FALSE(statue->GetAgentProperties()->ExistKey(Symbol(key), false)) << key;
  }
}

}  // namespace

}  // namespace luashaderstest
