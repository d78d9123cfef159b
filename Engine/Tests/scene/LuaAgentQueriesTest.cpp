// The agent script functions for properties, visibility and queries, driven
// from Lua: hiding, the agent's property chain (agent, transient, runtime and
// scene sets, class sets above), key imports and removals, destroy callbacks
// and the answers for a missing agent or an argument of the wrong kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "platform/base/Console.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptValueConversion.h"

namespace {

using namespace scenetest;

// Runs short Lua texts against agents built in C++ and compares either the tostring form of the
// results or the C++ state left behind. Results and Eval pass the text to ScriptManager::DoString,
// and Run is used where only the effect matters. MakeGuy builds the agent most tests share, with
// the same key on two levels of its set chain, so that a read shows which level answered. The
// fixture's own console is the engine console for the length of a test, which lets a test see from
// the console's channel whether a script error was reported.
class LuaAgentQueriesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  // Reverse order of SetUp. The engine holds the address of a member of this fixture, so the
  // pointer has to be cleared before the fixture is destroyed.
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    SceneFixture::TearDown();
  }
  // Every result of the Lua text, each through tostring.
  static std::vector<std::string> Results(const std::string& text) {
    // The text goes in through c_str and so ends at its first zero byte. The results are copied
    // with their size, so a zero byte inside one of them is kept.
    std::vector<std::string> out;
    for (const String& s : ScriptManager::DoString(String(text.c_str()))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  // The one result of "return (expression)" (nil for none).
  static std::string Eval(const std::string& expression) {
    // The parentheses make Lua cut the call to exactly one value: no result becomes nil and of
    // several only the first stays. Rows that care about the number of results therefore use
    // select('#', ...). Any other count turns into a text that no expected value equals.
    const std::vector<std::string> results = Results("return (" + expression + ")");
    return results.size() == 1 ? results[0] : "<" + std::to_string(results.size()) + " results>";
  }
  // "guy" with Mood = 3 of its own, and a class set "class.prop" (Mood = 7,
  // Kind = "crate") above its scene properties "record guy".
  Ptr<Agent> MakeGuy() {
    // MakeAgent has to come first, because it fills mGuyScene, to which the class set is then
    // added as a parent. Reading Mood through the agent gives 3 while the agent has its own value
    // and 7 once that is removed.
    Ptr<Agent> guy = MakeAgent("guy", &mGuyScene);
    SetKey<int32_t>(guy->GetAgentPropertiesHandle(), "Mood", 3);
    mClass = MakeSet("class.prop");
    SetKey<int32_t>(mClass, "Mood", 7);
    SetKey<String>(mClass, "Kind", String("crate"));
    mGuyScene.Get()->AddParent(mClass, false, false, false, false);
    return guy;
  }
  static bool Visible(Agent* agent) {
    // Starts at true, so an agent whose runtime set lacks the key counts as visible. A false
    // result therefore proves that false was stored.
    bool visible = true;
    agent->GetRuntimeProperties()->GetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, 0);
    return visible;
  }

  ConsoleBase mConsole;
  // Filled by MakeGuy. A test that does not call it must not use these two handles.
  Handle<PropertySet> mGuyScene;
  Handle<PropertySet> mClass;
};

TEST_F(LuaAgentQueriesTest, HideWritesVisibilityOnceAndRecursesBelow) {
  Ptr<Agent> guy = MakeGuy();
  Ptr<Agent> hat = MakeAgent("hat");
  // Puts the hat below guy in the node tree, which is the path a recursive hide follows.
  hat->GetNode()->SetParent(guy->GetNode(), true);

  Run("AgentHide('guy', true)");
  EXPECT_TRUE(guy->IsHidden());
  EXPECT_FALSE(Visible(guy.get()));
  EXPECT_FALSE(hat->IsHidden()) << "without recursive the attachments keep their state";
  EXPECT_EQ(Eval("AgentIsHidden('guy')"), "true");

  // Already hidden: the key is not written again, but recursive still reaches below.
  const bool visible = true;
  // Sets the key to true by hand while the agent still counts as hidden. If the second hide wrote
  // the key again it would read false, so the true expected below shows that the write was
  // skipped. The hat was not hidden yet and does get its write.
  guy->GetRuntimeProperties()->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
  Run("AgentHide('guy', true, true)");
  EXPECT_TRUE(Visible(guy.get())) << "an unchanged state writes nothing";
  EXPECT_TRUE(hat->IsHidden());
  EXPECT_FALSE(Visible(hat.get()));

  Run("AgentHide('guy', false, true)");
  EXPECT_FALSE(guy->IsHidden());
  EXPECT_FALSE(hat->IsHidden());
  EXPECT_EQ(Eval("AgentIsHidden('hat')"), "false");
}

TEST_F(LuaAgentQueriesTest, KeysAreReadAndWrittenThroughTheAgentsSetChain) {
  Ptr<Agent> guy = MakeGuy();
  SetKey<int32_t>(guy->GetRuntimePropertiesHandle(), "Runtime Key", 11);
  SetKey<int32_t>(guy->GetTransientPropertiesHandle(), "Transient Key", 12);
  SetKey<String>(mGuyScene, "Scene Key", String("start"));

  // Each key sits in a different set of the chain, so a row fails if that set is not reached. Mood
  // is the exception: it is in two sets, 3 in the agent's own and 7 in the class set, and checks
  // the order.
  const struct {
    const char* mpLua;
    const char* mpResult;
  } rows[] = {
      {"AgentGetProperty('guy', 'Mood')", "3"},                 // own value before the class value
      {"AgentGetProperty('guy', 'Kind')", "crate"},             // only the class set holds it
      {"AgentGetProperty('guy', 'Runtime Key')", "11"},
      {"AgentGetProperty('guy', 'Transient Key')", "12"},
      {"AgentGetProperty('guy', 'Scene Key')", "start"},
      {"AgentGetProperty('guy', Sym('Kind'), false)", "crate"},  // a Symbol key; the third argument changes nothing
      {"AgentGetProperty('guy', 'Nowhere')", "nil"},
      {"AgentHasProperty('guy', 'Kind')", "true"},
      {"AgentHasProperty('guy', 'Nowhere')", "false"},
      {"PropertyGet(AgentGetSceneProperties('guy'), 'Scene Key')", "start"},
      {"PropertyGet(AgentGetRuntimeProperties('guy'), 'Runtime Key')", "11"},
      {"PropertyGet(AgentGetTransientProperties('guy'), 'Transient Key')", "12"},
      {"PropertyGet(AgentGetProperties('guy'), 'Mood')", "3"},
      {"PropertyGet(AgentGetClassProperties('guy'), 'Kind')", "crate"},
      {"AgentIsParentProperty('guy', 'class.prop')", "true"},
      {"AgentIsParentProperty('guy', 'unknown.prop')", "false"},
  };
  // Must be registered before the loop below, because the rows are plain text until Eval runs
  // them. The lambda captures nothing, which is what lets it convert to a Lua C function.
  lua_register(L, "Sym", [](lua_State* S) {
    PushSymbolToScript(S, Symbol(lua_tostring(S, 1)));
    return 1;
  });
  for (const auto& row : rows) EXPECT_EQ(Eval(row.mpLua), row.mpResult) << row.mpLua;

  // Kind existed only in the class set until now, so "barrel" shows that a write through the agent
  // wins over the inherited "crate".
  Run("AgentSetProperty('guy', 'Kind', 'barrel'); AgentSetSceneProperty('guy', 'Scene Key', 'moved')");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Kind')"), "barrel");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Scene Key')"), "moved");
  String sceneValue;
  // Reads the scene set directly, since a read through the agent would give "moved" from whichever
  // set of the chain held it.
  mGuyScene.Get()->GetKeyValue<String>(Symbol("Scene Key"), &sceneValue, 0);
  EXPECT_EQ(std::string(sceneValue.c_str()), "moved") << "the scene properties hold the new value";

  // The class set says true first, so the false read afterwards can only come from the call.
  SetKey<bool>(mClass, "Game Selectable", true);
  Run("AgentSetSelectable('guy', false)");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Game Selectable')"), "false");
}

TEST_F(LuaAgentQueriesTest, ClassPropertiesAreSeveralResultsLargestNameFirst) {
  Ptr<Agent> guy = MakeGuy();
  Handle<PropertySet> other = MakeSet("other.prop");
  // The only set made with an extra flag value. Three parents are added but two results are
  // expected, so this one is not counted as a class set.
  Handle<PropertySet> mesh = MakeSet("mesh.prop", 0x10000);
  mGuyScene.Get()->AddParent(other, false, false, false, false);
  mGuyScene.Get()->AddParent(mesh, false, false, false, false);
  SetKey<int32_t>(other, "Which", 1);
  SetKey<int32_t>(mClass, "Which", 2);

  EXPECT_EQ(Results("return select('#', AgentGetClassProperties('guy'))"), std::vector<std::string>{"2"});
  // The order follows Symbol's operator<, which need not be the order of the texts, so the test
  // works it out instead of assuming it. If other.prop is the smaller, class.prop comes first and
  // Which reads 2, otherwise 1.
  const bool classFirst = Symbol("other.prop") < Symbol("class.prop");
  EXPECT_EQ(Eval("PropertyGet((AgentGetClassProperties('guy')), 'Which')"), classFirst ? "2" : "1");
}

TEST_F(LuaAgentQueriesTest, KeyValuesAreRemovedAndImportedFromOtherSets) {
  Ptr<Agent> guy = MakeGuy();
  // Using the agent's set as its own source would otherwise empty it, as every key it holds is
  // also in the source.
  Run("AgentRemovePropertyKeyValues('guy', AgentGetProperties('guy'))");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "3") << "the agent's own set as source removes nothing";
  // The source holds Mood and Kind, but the agent itself holds only Mood. Its 3 goes and the 7
  // above shows, while the class set keeps both of its keys.
  Run("AgentRemovePropertyKeyValues('guy', 'class.prop')");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "7") << "the class value shows again";
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Kind')"), "crate") << "keys held only above are kept";

  // Import: the values are copied, so later changes of the source do not show.
  Handle<PropertySet> extra = MakeSet("extra.prop");
  SetKey<int32_t>(extra, "Mood", 5);
  SetKey<String>(extra, "Colour", String("red"));
  Handle<PropertySet> onlyColour = MakeSet("keys.prop");
  // Only the presence of a key counts in a key set, not its value or type: Colour is the integer 0
  // here, yet the text "red" is imported.
  SetKey<int32_t>(onlyColour, "Colour", 0);
  Run("AgentImportPropertyKeyValues('guy', 'extra.prop', 'keys.prop')");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Colour')"), "red");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "7") << "the key set limits the import";
  // Without a key set every key is taken, so Mood becomes 5. The source changes to 6 right after,
  // and the agent still reads 5.
  Run("AgentImportPropertyKeyValues('guy', 'extra.prop')");
  SetKey<int32_t>(extra, "Mood", 6);
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "5");

  // From another agent: a key the source lacks is skipped.
  Ptr<Agent> other = MakeAgent("other");
  SetKey<int32_t>(other->GetAgentPropertiesHandle(), "Mood", 9);
  Handle<PropertySet> keys = MakeSet("agentkeys.prop");
  SetKey<int32_t>(keys, "Mood", 0);
  // The other agent has no such key, so the import must not create it on guy, not even with the 0
  // stored here.
  SetKey<int32_t>(keys, "Lacking", 0);
  Run("AgentImportAgentPropertyKeyValues('guy', 'other', 'agentkeys.prop')");
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "9");
  EXPECT_EQ(Eval("AgentHasProperty('guy', 'Lacking')"), "false");
}

TEST_F(LuaAgentQueriesTest, LightingGroupsAreAllReplaced) {
  Ptr<Agent> guy = MakeGuy();
  // No set in the chain has the groups key yet, and the call must not create it.
  Run("AgentSetLightingForAllTextures('guy', 'night')");
  EXPECT_FALSE(guy->GetAgentProperties()->ExistKey(Symbol("Render Lighting Groups"), true));

  Map<Symbol, Symbol> groups;
  groups[Symbol("a")] = Symbol("day");
  groups[Symbol("b")] = Symbol("day");
  // A group with an empty value is replaced like the others.
  groups[Symbol("c")] = Symbol();
  SetKey<Map<Symbol, Symbol>>(mClass, "Render Lighting Groups", groups);
  Run("AgentSetLightingForAllTextures('guy', 'night')");
  using SymbolMap = Map<Symbol, Symbol>;
  SymbolMap result;
  ASSERT_TRUE(guy->GetAgentProperties()->GetKeyValue<SymbolMap>(Symbol("Render Lighting Groups"), &result, 1));
  // Stops the test on a wrong size, since the loop below would pass without checking anything on
  // an empty map.
  ASSERT_EQ(result.size(), 3u);
  for (const auto& entry : result) EXPECT_EQ(entry.second, Symbol("night"));
}

TEST_F(LuaAgentQueriesTest, DestroyCallbacksRunAndMayDestroyOtherAgents) {
  Ptr<Agent> guy = MakeGuy();
  Ptr<Agent> other = MakeAgent("other");
  // The pieces join into one Lua chunk, so each needs its trailing space. The variable log is
  // global because Eval reads it later from another chunk.
  Run("log = '' "
      "AgentAddOnDestroyCallback('guy', function(a) log = log .. 'first:' .. tostring(AgentGetName(a)) .. ';' end) "
      "AgentAddOnDestroyCallback('guy', 5) "
      "AgentAddOnDestroyCallback('guy', function() TestDestroyAgent('other') log = log .. 'second' end)");
  EXPECT_EQ(guy->mOnDestroyCallbacks.Count(), 2) << "only functions are added";
  // Callbacks run in the order they were added, and the agent can still be asked for its name in
  // the first. The second destroys another agent in the middle of this destruction and must still
  // get to its own append.
  Agent::Destroy(guy);
  EXPECT_EQ(Eval("log"), "first:guy;second");
  // The Ptr above still refers to the agent, but lookup by name no longer finds it.
  EXPECT_EQ(Agent::FindAgent(Symbol("other")), nullptr);
  EXPECT_EQ(Eval("AgentIsValid('guy')"), "nil") << "a destroyed agent is nil, not false";
}

TEST_F(LuaAgentQueriesTest, InsertMovesTheRecordAndRestoreTakesItsMode) {
  Handle<PropertySet> props = MakeSet("props.prop");
  // All three get a record in the scene's list, but only a and c get an agent, so b shows that
  // records without an agent keep their place.
  for (const char* name : {"a", "b", "c"}) mScene.AddAgentInfo(String(name), props, Vector3(0, 0, 0), Quaternion(), true);
  Ptr<Agent> a = MakeAgent("a");
  Ptr<Agent> c = MakeAgent("c");
  // The first name moves in front of the second: a, b, c becomes c, a, b. The two calls with an
  // unknown name leave the list as it is.
  Run("AgentInsert('c', 'a'); AgentInsert('nobody', 'a'); AgentInsert('a', 'nobody')");
  std::string order;
  for (Scene::AgentInfo* r = mScene.mAgentList.GetHead(); r; r = LinkedList<Scene::AgentInfo, 0>::Next(r))
    order += r->mAgentName.c_str();
  EXPECT_EQ(order, "cab");

  // The record's start values: placement (1, 2, 3), hidden.
  mScene.FindAgent(Symbol("a"))->mhRuntimeProps = a->GetRuntimePropertiesHandle();
  SetKey<Vector3>(a->GetRuntimePropertiesHandle(), "Scene: Start Position", Vector3(1, 2, 3));
  SetKey<bool>(a->GetRuntimePropertiesHandle(), "Scene: Start Visibility", false);
  auto visible = [&] {
    bool value = true;
    a->GetAgentProperties()->GetKeyValue<bool>(Agent::kRuntimeVisibleKey, &value, 1);
    return value;
  };
  Run("AgentRestore('a', 2.5)");
  EXPECT_EQ(a->GetNode()->mLocalXform.mTrans.x, 0.0f) << "2 and above: visibility only";
  EXPECT_FALSE(visible());
  // Makes the agent visible again, so a restore that wrongly applied the start visibility would
  // show up as false.
  SetKey<bool>(a->GetRuntimePropertiesHandle(), "Runtime: Visible", true);
  // Just below the limit, which also shows that the mode is not rounded up to 2.
  Run("AgentRestore('a', 1.9)");
  EXPECT_EQ(a->GetNode()->mLocalXform.mTrans.y, 2.0f) << "below 2: placement only";
  EXPECT_TRUE(visible());
  // Clears the placement left by the previous restore, otherwise z would be 3 whether or not the
  // next call did anything.
  a->GetNode()->SetLocalPosition(Vector3(0, 0, 0));
  Run("AgentRestore('a')");
  EXPECT_EQ(a->GetNode()->mLocalXform.mTrans.z, 3.0f) << "no mode: both";
  EXPECT_FALSE(visible());
  mScene.DeleteAllAgentInfos();
}

TEST_F(LuaAgentQueriesTest, MissingAgentsAndWrongArgumentsGiveTheFallbacks) {
  Ptr<Agent> guy = MakeGuy();
  // Eval turns no result into nil, so functions that should return nothing are counted with
  // select('#', ...) and give 0. The priority rows expect the lowest int32 value, the answer when
  // there is no controller to compare.
  const struct {
    const char* mpLua;
    const char* mpResult;
    bool mbReported = false;  // only the shared key reader reports a value of the wrong kind (with no text)
  } rows[] = {
      {"AgentIsHidden('nobody')", "nil"},
      {"AgentIsValid('nobody')", "nil"},
      {"AgentIsValid(7)", "nil"},
      {"AgentIsValid('guy')", "true"},
      {"AgentIsReferenced('nobody')", "nil"},
      {"AgentIsReferenced('guy')", "false"},
      {"AgentGetScene('nobody')", "nil"},
      {"AgentGetCamera('guy')", "nil"},
      {"AgentGetProperties('nobody')", "nil"},
      {"AgentGetTransientProperties({})", "nil"},
      {"AgentGetRuntimeProperties('nobody')", "nil"},
      {"AgentGetSceneProperties('nobody')", "nil"},
      {"AgentGetClassProperties('nobody')", "nil"},
      {"AgentGetProperty('nobody', 'Mood')", "nil"},
      {"AgentGetProperty('guy', {})", "nil", true},
      {"AgentHasProperty('nobody', 'Mood')", "false"},
      {"AgentHasProperty('guy', 12)", "false"},
      {"AgentIsParentProperty('nobody', 'class.prop')", "false"},
      {"AgentHasAlphaBlendedTexture('guy')", "false"},
      {"#AgentGetControllers('nobody')", "0"},
      {"#AgentGetControllers('guy')", "0"},
      {"AgentGetPriorityOfHighestPriorityContoller('nobody')", "-2147483648"},
      {"AgentGetPriorityOfHighestPriorityContoller('guy')", "-2147483648"},
      {"AgentHasNode('guy', '')", "false"},
      {"AgentHasNode('nobody', 'root')", "false"},
      {"select('#', AgentHide('nobody', true))", "0"},
      {"select('#', AgentSetProperty('nobody', 'Mood', 1))", "0"},
      {"select('#', AgentSetSceneProperty('nobody', 'Mood', 1))", "0"},
      {"select('#', AgentImportPropertyKeyValues('guy', 'unknown.prop'))", "0"},
      {"select('#', AgentRemovePropertyKeyValues('nobody', 'class.prop'))", "0"},
      {"select('#', AgentImportAgentPropertyKeyValues('guy', 'nobody'))", "0"},
      {"select('#', AgentEnableMover('nobody', true))", "0"},
      {"select('#', AgentAddOnDestroyCallback('nobody', print))", "0"},
      {"select('#', AgentResetSkeletonHomogenousInfo('guy', 'bones.skl'))", "0"},
  };
  for (const auto& row : rows) {
    // Set anew for each row, so that a ScriptError channel left by an earlier row is not taken for
    // a report of this one.
    mConsole.SetChannel("Render");
    EXPECT_EQ(Eval(row.mpLua), row.mpResult) << row.mpLua;
    EXPECT_EQ(std::string(mConsole.GetChannel()) == "ScriptError", row.mbReported) << row.mpLua;
  }
  // Checked after all rows, because several of them call functions that write, hide or import.
  EXPECT_EQ(Eval("AgentGetProperty('guy', 'Mood')"), "3") << "nothing was changed";
  EXPECT_FALSE(guy->IsHidden());
}

}  // namespace
