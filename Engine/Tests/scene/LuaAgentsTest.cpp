// Agents in Lua: an agent's table reads and writes the agent's keys through
// "AgentMetaTable" when the preference asks for it, and carries "mProps"
// otherwise; arguments name agents by text or by table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/program/GameEngine.h"
#include "scene/SceneTestSupport.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptObject.h"

namespace {

using namespace scenetest;

// Checks how agents appear in Lua: what an agent's table reads and writes, which script arguments
// name an agent, and which functions the agent group registers. MakeGuy publishes an agent's table
// as the global "guy", and the tests then work on it from Lua and compare with the agent's
// property set in C++. The metatable preference belongs to the engine and not to the fixture, so a
// test turns it on before it makes the agent and TearDown turns it off again. The last test
// compares the registered names with a list kept here, in both directions.
class LuaAgentsTest : public SceneFixture {
 protected:
  void TearDown() override {
    GameEngine::GetPreferenceValues().mbUseAgentMetatables = false;
    SceneFixture::TearDown();
  }
  // Makes the global "guy" the table of an agent with the key Mood = 3.
  Ptr<Agent> MakeGuy() {
    Ptr<Agent> guy = MakeAgent("guy");
    SetKey<int32_t>(guy->GetAgentPropertiesHandle(), "Mood", 3);
    // Gets the script object that stands for this agent. PushTable leaves its table on the Lua
    // stack and lua_setglobal pops it, so the stack ends as it began.
    Ptr<ScriptObject> wrapper = ScriptManager::RetrieveScriptObject(guy.get(), GetTypeDescription<Agent>());
    wrapper->PushTable(L);
    lua_setglobal(L, "guy");
    return guy;
  }
  std::string Eval(const char* expression) {
    const auto results = ScriptManager::DoString(String((std::string("return ") + expression).c_str()));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<none>";
  }
};

TEST_F(LuaAgentsTest, AgentTablesReadAndWriteTheAgentsKeysThroughTheMetatable) {
  // Must come before MakeGuy, which creates the agent and fetches its table.
  GameEngine::GetPreferenceValues().mbUseAgentMetatables = true;
  Ptr<Agent> guy = MakeGuy();
  EXPECT_EQ(Eval("guy.Mood"), "3");
  EXPECT_EQ(Eval("guy.Missing"), "nil");
  // Mood is a key of the agent, so the assignment goes to the property set. The agent has no key
  // named note, so that value stays in the Lua table as a plain field.
  Run("guy.Mood = 5; guy.note = 'raw'");
  int32_t mood = 0;
  guy->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Mood"), &mood, 1);
  EXPECT_EQ(mood, 5);
  EXPECT_FALSE(guy->GetAgentProperties()->ExistKey(Symbol("note"), true)) << "an unknown key stays in the table";
  EXPECT_EQ(Eval("rawget(guy, 'note')"), "raw");
  // Lua evaluates from left to right, so mProps has been read through the table before rawget
  // looks for it as a plain field. Comparing two reads shows that both give the same table.
  EXPECT_EQ(Eval("guy.mProps == guy.mProps and rawget(guy, 'mProps') ~= nil"), "true");

  Agent::Destroy(guy);
  // The Lua table outlives the agent. Mood was 5 a moment ago, so nil shows that no old value was
  // kept in the table.
  EXPECT_EQ(Eval("guy.Mood"), "nil") << "a destroyed agent's table reads nothing";
  // Runs the write path with no agent behind the table. No value is checked afterwards.
  Run("guy.Mood = 9");
}

TEST_F(LuaAgentsTest, WithoutTheMetatableTheTableCarriesThePropertySet) {
  // Relies on the preference being off, which TearDown restores after a test that turned it on.
  Ptr<Agent> guy = MakeGuy();
  EXPECT_EQ(Eval("getmetatable(guy)"), "nil");
  // rawget passes over any metatable, so this proves that the field is in the table itself.
  EXPECT_EQ(Eval("type(rawget(guy, 'mProps'))"), "table");
  EXPECT_EQ(Eval("guy.mProps.Mood"), "3");
}

TEST_F(LuaAgentsTest, ArgumentsNameAgentsByTextOrTable) {
  Ptr<Agent> guy = MakeGuy();
  struct Case {
    const char* mPush;
    Agent* mExpected;
  };
  // 'GUY' finds the agent named "guy", so the case of a name does not matter. A number and a table
  // that belongs to no agent give null, just like an unknown name.
  const Case cases[] = {{"return 'GUY'", guy.get()}, {"return guy", guy.get()}, {"return 'nobody'", nullptr},
                        {"return 7", nullptr}, {"return {}", nullptr}};
  for (const Case& c : cases) {
    // The chunk's return value is left on top of the stack, where index -1 finds it as the
    // argument. lua_settop then empties the stack for the next case.
    luaL_dostring(L, c.mPush);
    EXPECT_EQ(GetAgentFromScriptArg(L, -1).get(), c.mExpected) << c.mPush;
    lua_settop(L, 0);
  }
}

// The agent group's functions, area by area, each area in the order it lists them.
const std::vector<std::vector<std::string>> kAgentFunctionAreas = {
    // creation, lookup and hierarchy
    {"AgentExists", "AgentCreate", "AgentAtCursorPos", "AgentAtScreenPos", "AgentAtLogicalScreenPos",
     "AgentsAtLogicalScreenPos", "AgentFind", "AgentDuplicate", "AgentDestroy", "AgentPreLoad", "AgentIsUnderCursor",
     "IsAgentAtLogicalScreenPos", "AgentSelectionIsOccluded", "AgentAttach", "AgentAttachToNode", "AgentDetach",
     "AgentCollide", "AgentContaining", "AgentSetPos", "AgentIncYRot", "AgentIncRot", "AgentGetForwardVec",
     "AgentGetRightVec", "AgentGetName", "AgentSetName", "AgentIsAncestor", "AgentGetParent", "AgentGetParentNode",
     "AgentHasChild", "AgentGetChild", "AgentGetAttachments", "AgentGetChildren"},
    // placement and transforms
    {"AgentGetPos", "AgentGetRot", "AgentGetQuat", "AgentSetRot", "AgentSetRotFromQuat", "AgentGetWorldPos",
     "AgentGetWorldRot", "AgentGetWorldRotQuat", "AgentSetWorldRot", "AgentSetWorldRotFromQuat", "AgentSetWorldPos",
     "AgentFacePos", "AgentTurnTowards", "AgentLocalToWorld", "AgentWorldToLocal", "AgentRotateToWorld",
     "AgentRotateToLocal", "AgentGetAnglesTo", "AgentDistanceToAgent", "AgentGetScreenPos", "AgentGetLogicalScreenPos",
     "AgentGetSelectionScreenPos", "AgentSetWorldPosFromLogicalScreenPos", "AgentSetWorldPosFromScreenPos",
     "AgentGetWorldPosFromScreenPos", "AgentSetWorldPosFromCursorPos", "AgentGetWorldPosFromCursorPos",
     "AgentDistanceToScreenPos", "AgentGetSelectionCenter", "AgentGetCorner", "AgentGetPixelScale", "AgentIsOnScreen"},
    // properties, visibility and queries
    {"AgentHide", "AgentIsHidden", "AgentInsert", "AgentRestore", "AgentIsValid", "AgentIsReferenced", "AgentGetScene",
     "AgentGetCamera", "AgentGetProperties", "AgentGetTransientProperties", "AgentGetRuntimeProperties",
     "AgentGetSceneProperties", "AgentGetClassProperties", "AgentGetProperty", "AgentHasProperty", "AgentSetProperty",
     "AgentSetSceneProperty", "AgentSetSelectable", "AgentIsParentProperty", "AgentRemovePropertyKeyValues",
     "AgentImportPropertyKeyValues", "AgentImportAgentPropertyKeyValues", "AgentEnableMover",
     "AgentAddOnDestroyCallback", "AgentSetLightingForAllTextures", "AgentHasAlphaBlendedTexture",
     "AgentGetControllers", "AgentGetPriorityOfHighestPriorityContoller", "AgentHasNode",
     "AgentResetSkeletonHomogenousInfo"},
};

TEST_F(LuaAgentsTest, EveryAgentFunctionIsOneGlobalOfTheAgentGroupInItsAreasOrder) {
  const ScriptFunctionGroup& group = ScriptFunctionGroups::gAgents;
  // Without a table name the functions are globals, which the last loop confirms for each one.
  EXPECT_EQ(group.GetTableName(), nullptr);
  std::vector<std::string> registered;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) registered.emplace_back(r->mpName);
  const std::set<std::string> present(registered.begin(), registered.end());
  // The set drops duplicates, so a name registered twice makes it smaller than the list.
  EXPECT_EQ(present.size(), registered.size()) << "a name registered twice";

  std::set<std::string> listed;
  for (const std::vector<std::string>& area : kAgentFunctionAreas) {
    std::vector<std::string> expected;
    for (const std::string& name : area) {
      listed.insert(name);
      expected.push_back(name);
    }
    // Picks this area's names out of the registration list in the order they were registered. The
    // comparison thus finds a missing function as well as a wrong order inside the area, while the
    // order of the areas among themselves is left free.
    std::vector<std::string> inGroup;
    const std::set<std::string> ofArea(area.begin(), area.end());
    for (const std::string& name : registered) {
      if (ofArea.count(name)) inGroup.push_back(name);
    }
    EXPECT_EQ(inGroup, expected);
  }
  // The opposite direction: a function that is registered but listed in no area fails here, so a
  // new one has to be added to the list above at its place.
  for (const std::string& name : registered) EXPECT_TRUE(listed.count(name)) << name << " is no agent function";
  for (const std::string& name : registered) {
    lua_getglobal(L, name.c_str());
    // Asks for a C function, so a Lua function that replaced a global of the same name would fail
    // too.
    EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
    lua_pop(L, 1);
  }
}

}  // namespace
