// Triggers: agents walking into and out of a trigger volume call the Lua
// functions the trigger's keys name (or the default "<Agent>Entered<Trigger>"
// ones), hidden agents leave, targeted triggers watch one agent, other
// scenes never enter, disabled triggers freeze; agents destroyed by the
// callbacks in the middle of the walk (the entering one, the trigger's own,
// others further down both lists) are passed over safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Vector.h"
#include "meta/MetaMemberDescription.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"
#include "types/EngineTypeRegistration.h"

namespace {

using scenetest::SetKey;

class TriggerTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    for (AgentModule module : {eModule_Selectable, eModule_Trigger}) {
      const Handle<PropertySet>& props = GetAgentModuleProps(module);
      props.GetHandleObjectInfo()->SetObject(new PropertySet);
      props.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    }
    Run("log = {}\n"
        "local function name(a) return a and AgentGetName(a) or 'nil' end\n"
        "function Note(text) log[#log + 1] = text end\n"
        "function In(...) local a, b = ...; Note('in ' .. select('#', ...) .. ' ' .. name(a) .. ' ' .. name(b)) end\n"
        "function Out(...) local a, b = ...; Note('out ' .. select('#', ...) .. ' ' .. name(a) .. ' ' .. name(b)) end\n");
  }
  void TearDown() override {
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> p(a);
      Agent::Destroy(p);
    }
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }

  // A set-up agent at x on the x axis with a box of half size `half`; a
  // trigger agent gets the trigger module and the two callback keys.
  Agent* Make(const char* name, float x, float half, bool trigger, Scene* scene = nullptr) {
    Ptr<Agent> agent = MakeAgent(name, nullptr, scene);
    if (!agent) return nullptr;
    PropertySet* props = agent->GetAgentProperties();
    props->AddParent(GetAgentModuleProps(eModule_Selectable), false, false, true, false);
    if (trigger) props->AddParent(GetAgentModuleProps(eModule_Trigger), false, false, true, false);
    SetKey(agent->GetAgentPropertiesHandle(), "Extents Min", Vector3(-half, -half, -half));
    SetKey(agent->GetAgentPropertiesHandle(), "Extents Max", Vector3(half, half, half));
    agent->GetNode()->SetLocalPosition(Vector3(x, 0.0f, 0.0f));
    agent->Setup();
    return agent.get();
  }
  Agent* MakeTrigger(const char* name, float x = 0.0f) {
    Agent* agent = Make(name, x, 1.0f, true);
    SetKey(agent->GetAgentPropertiesHandle(), "Trigger Entered Callback", String("In"));
    SetKey(agent->GetAgentPropertiesHandle(), "Trigger Exited Callback", String("Out"));
    return agent;
  }
  // One frame's trigger step, after the key changes reach their callbacks.
  static void Step() {
    PropertySet::ProcessDeferredCallbacks();
    Trigger::UpdateAll();
  }
  static void MoveTo(Agent* agent, float x) { agent->GetNode()->SetLocalPosition(Vector3(x, 0.0f, 0.0f)); }
  static Trigger* TriggerOf(Agent* agent) { return agent->GetNode()->GetObjData<Trigger>(Symbol()); }

  // The calls logged since the last look, joined with "; ".
  std::string Log() {
    lua_settop(L, 0);
    luaL_dostring(L, "local s = table.concat(log, '; '); log = {}; return s");
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_settop(L, 0);
    return text;
  }
};

TEST_F(TriggerTest, AnAgentWalkingThroughCallsEntryOnceAndExitOnce) {
  Agent* door = MakeTrigger("Door");
  Agent* guy = Make("Guy", 5.0f, 0.5f, false);
  ASSERT_NE(TriggerOf(door), nullptr);
  ASSERT_EQ(TriggerOf(guy), nullptr);
  struct Frame {
    float x;
    const char* expected;
  };
  const Frame frames[] = {
      {5.0f, ""}, {1.4f, "in 2 Guy Door"}, {0.0f, ""}, {-1.4f, ""}, {-1.6f, "out 2 Guy Door"}, {-3.0f, ""},
      {1.5f, "in 2 Guy Door"},  // touching counts as inside
  };
  for (const Frame& s : frames) {
    MoveTo(guy, s.x);
    Step();
    EXPECT_EQ(Log(), s.expected) << "x " << s.x;
  }
}

TEST_F(TriggerTest, HidingLeavesAndShowingEntersAgainWhileTheTriggerAgentsOwnVisibilityDoesNotCount) {
  Agent* door = MakeTrigger("Door");
  Agent* guy = Make("Guy", 0.0f, 0.5f, false);
  door->SetHidden(true);
  Step();
  EXPECT_EQ(Log(), "in 2 Guy Door");
  guy->SetHidden(true);
  Step();
  Step();
  EXPECT_EQ(Log(), "out 2 Guy Door");
  guy->SetHidden(false);
  Step();
  EXPECT_EQ(Log(), "in 2 Guy Door");
}

TEST_F(TriggerTest, EmptyCallbackKeysCallTheDefaultNamedFunctionsWithoutArguments) {
  Agent* door = Make("Door", 0.0f, 1.0f, true);
  Agent* guy = Make("Guy", 0.0f, 0.5f, false);
  Run("function GuyEnteredDoor(...) Note('GuyEnteredDoor ' .. select('#', ...)) end\n"
      "function GuyExitedDoor(...) Note('GuyExitedDoor ' .. select('#', ...)) end");
  Step();
  MoveTo(guy, 9.0f);
  Step();
  EXPECT_EQ(Log(), "GuyEnteredDoor 0; GuyExitedDoor 0");
  // A function that does not exist is passed over.
  SetKey(door->GetAgentPropertiesHandle(), "Trigger Entered Callback", String("NoSuchFunction"));
  MoveTo(guy, 0.0f);
  Step();
  EXPECT_EQ(Log(), "");
}

TEST_F(TriggerTest, ATargetedTriggerWatchesOnlyItsTargetAndPassesOnlyItself) {
  Agent* door = MakeTrigger("Door");
  Make("Guy", 0.0f, 0.5f, false);
  Agent* girl = Make("Girl", 0.0f, 0.5f, false);
  Scene::AgentInfo* record = mScene.AddAgent(String("Girl"), Handle<PropertySet>());
  record->mpAgent = girl;
  mScene.AddAgent(String("Ghost"), Handle<PropertySet>());  // a record whose agent is not made
  SetKey(door->GetAgentPropertiesHandle(), "Trigger Target Name", String("Girl"));
  Step();
  EXPECT_EQ(Log(), "in 1 Door nil");
  MoveTo(girl, 7.0f);
  Step();
  EXPECT_EQ(Log(), "out 1 Door nil");
  // A name without a record, or whose record has no agent, tests nothing
  // (Guy, overlapping, has no record in the scene either).
  MoveTo(girl, 0.0f);
  for (const char* name : {"Nobody", "Ghost", "Guy"}) {
    SetKey(door->GetAgentPropertiesHandle(), "Trigger Target Name", String(name));
    Step();
  }
  EXPECT_EQ(Log(), "");
  record->mpAgent = nullptr;
}

TEST_F(TriggerTest, AgentsOfAnotherSceneNeverEnter) {
  Scene other;
  other.mName = "elsewhere";
  MakeTrigger("Door");
  Ptr<Agent> stranger(Make("Stranger", 0.0f, 0.5f, false, &other));
  Step();
  EXPECT_EQ(Log(), "");
  Agent::Destroy(stranger);  // before its scene goes
}

TEST_F(TriggerTest, ADisabledTriggerFreezesAndReportsOnlyTheChangesWhenEnabledAgain) {
  Agent* door = MakeTrigger("Door");
  Agent* guy = Make("Guy", 0.0f, 0.5f, false);
  Agent* girl = Make("Girl", 9.0f, 0.5f, false);
  Step();
  EXPECT_EQ(Log(), "in 2 Guy Door");
  SetKey(door->GetAgentPropertiesHandle(), "Trigger Enabled", false);
  MoveTo(guy, 9.0f);
  MoveTo(girl, 0.0f);
  Step();
  MoveTo(guy, 0.0f);  // back before the trigger looks again
  Step();
  EXPECT_EQ(Log(), "");
  SetKey(door->GetAgentPropertiesHandle(), "Trigger Enabled", true);
  Step();
  EXPECT_EQ(Log(), "in 2 Girl Door");
}

TEST_F(TriggerTest, DestroyedAgentsAndRemovedScenesLeaveWithoutExitCalls) {
  MakeTrigger("Door");
  Agent* guy = Make("Guy", 0.0f, 0.5f, false);
  Make("Girl", 0.0f, 0.5f, false);
  Step();
  EXPECT_EQ(Log(), "in 2 Girl Door; in 2 Guy Door");
  Ptr<Agent> doomed(guy);
  Agent::Destroy(doomed);
  Step();
  EXPECT_EQ(Log(), "");
  Scene::RemoveAllScenes();  // no listed scene: only the triggers empty
  Step();
  EXPECT_EQ(Log(), "in 2 Girl Door");
}

// Entry callbacks that destroy agents while both lists are walked: the
// entering agent, the trigger's own agent, an agent further down the
// selectable list and a trigger agent further down the trigger list.
TEST_F(TriggerTest, CallbacksThatDestroyAgentsDuringTheWalkAreSafe) {
  struct Case {
    const char* what;
    const char* callback;
    const char* expected;
  };
  const Case cases[] = {
      {"the entering agent", "function Boom(a, t) Note('boom ' .. AgentGetName(a)); TestDestroyAgent(AgentGetName(a)) end",
       "boom B; boom A"},
      {"the trigger's own agent", "function Boom(a, t) Note('boom ' .. AgentGetName(t)); TestDestroyAgent(AgentGetName(t)) end",
       "boom T1; boom T2"},
      {"everything else", "function Boom(a, t) Note('boom ' .. AgentGetName(a) .. ' ' .. AgentGetName(t));"
       " for _, n in ipairs({'A', 'B', 'T2'}) do TestDestroyAgent(n) end end",
       "boom B T1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.callback);
    // T1 spans x -1 to 1 and T2 2 to 4; A and B overlap both.
    for (const char* name : {"T1", "T2"}) {
      Agent* t = Make(name, name[1] == '1' ? 0.0f : 3.0f, 1.0f, true);
      SetKey(t->GetAgentPropertiesHandle(), "Trigger Entered Callback", String("Boom"));
    }
    Make("A", 1.5f, 0.6f, false);
    Make("B", 1.5f, 0.6f, false);  // newest first on the selectable list
    Step();
    EXPECT_EQ(Log(), c.expected);
    Step();
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> p(a);
      Agent::Destroy(p);
    }
    Log();
  }
}

TEST_F(TriggerTest, TheDescriptionAndATriggerWithoutAgentOrSelectable) {
  MetaClassDescription* d = GetTypeDescription<Trigger>();
  EXPECT_EQ(std::string(d->GetTypeName().c_str()), "Trigger");
  std::vector<std::string> members;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) members.emplace_back(m->mpName);
  EXPECT_EQ(members, (std::vector<std::string>{"mEnteredCallback", "mExitedCallback", "mTargetName", "mbEnabled"}));

  auto* bare = static_cast<Trigger*>(d->New());
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->mbEnabled);
  EXPECT_EQ(Trigger::GetList().GetTail(), bare);
  MakeTrigger("Door");
  Agent* guy = Make("Guy", 0.0f, 0.5f, false);
  // A trigger agent without a selection box has no volume.
  Ptr<Agent> boxless = MakeAgent("Boxless");
  boxless->GetAgentProperties()->AddParent(GetAgentModuleProps(eModule_Trigger), false, false, true, false);
  boxless->Setup();
  ASSERT_NE(TriggerOf(boxless.get()), nullptr);
  Step();
  EXPECT_EQ(Log(), "in 2 Guy Door");
  EXPECT_TRUE(bare->mContents.empty());
  d->Delete(bare);
  (void)guy;
}

}  // namespace
