// Agents in Lua: an agent's table reads and writes the agent's keys through
// "AgentMetaTable" when the preference asks for it, and carries "mProps"
// otherwise; arguments name agents by text or by table.
#include <gtest/gtest.h>

#include <string>

#include "platform/GameEngine.h"
#include "scene/SceneTestSupport.h"
#include "script/LuaAgents.h"
#include "script/ScriptObject.h"

namespace {

using namespace scenetest;

// Checks how Lua scripts reach an agent and its keys, with the agent metatable preference on and
// off. MakeGuy publishes one agent as the Lua global "guy"; the tests then question it through
// Eval, change it through Run and compare with the C++ side. The metatable test sets the
// preference before MakeGuy pushes the table, and TearDown switches it off again because the
// preference outlives the fixture.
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
  GameEngine::GetPreferenceValues().mbUseAgentMetatables = true;
  Ptr<Agent> guy = MakeGuy();
  EXPECT_EQ(Eval("guy.Mood"), "3");
  EXPECT_EQ(Eval("guy.Missing"), "nil");
  Run("guy.Mood = 5; guy.note = 'raw'");
  int32_t mood = 0;
  guy->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Mood"), &mood, 1);
  EXPECT_EQ(mood, 5);
  EXPECT_FALSE(guy->GetAgentProperties()->ExistKey(Symbol("note"), true)) << "an unknown key stays in the table";
  // rawget goes past the metatable, so this shows the value lies in the Lua table itself.
  EXPECT_EQ(Eval("rawget(guy, 'note')"), "raw");
  EXPECT_EQ(Eval("guy.mProps == guy.mProps and rawget(guy, 'mProps') ~= nil"), "true");

  Agent::Destroy(guy);
  EXPECT_EQ(Eval("guy.Mood"), "nil") << "a destroyed agent's table reads nothing";
  // There is nothing to compare after this write: the test passes if writing to a destroyed
  // agent's table simply returns.
  Run("guy.Mood = 9");
}

TEST_F(LuaAgentsTest, WithoutTheMetatableTheTableCarriesThePropertySet) {
  Ptr<Agent> guy = MakeGuy();
  EXPECT_EQ(Eval("getmetatable(guy)"), "nil");
  EXPECT_EQ(Eval("type(rawget(guy, 'mProps'))"), "table");
  EXPECT_EQ(Eval("guy.mProps.Mood"), "3");
}

TEST_F(LuaAgentsTest, ArgumentsNameAgentsByTextOrTable) {
  Ptr<Agent> guy = MakeGuy();
  struct Case {
    const char* mPush;
    Agent* mExpected;
  };
  // 'GUY' finds the agent named "guy", so case does not matter in names. A number, an unknown name
  // and a table without an agent give null.
  const Case cases[] = {{"return 'GUY'", guy.get()}, {"return guy", guy.get()}, {"return 'nobody'", nullptr},
                        {"return 7", nullptr}, {"return {}", nullptr}};
  for (const Case& c : cases) {
    luaL_dostring(L, c.mPush);
    EXPECT_EQ(GetAgentFromScriptArg(L, -1).get(), c.mExpected) << c.mPush;
    lua_settop(L, 0);
  }
}

}  // namespace
