// Agents: unique names, the property chain accessors, set-up (visibility,
// attachment keys, modules and what agents do without the services above the
// scene, the scripts' "OnSetupAgent"), destruction with
// attached agents and with callbacks that destroy other agents, and the
// description's script-lock and name operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta/MetaOperation.h"
#include "scene/AgentMap.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptObject.h"

namespace {

using namespace scenetest;

class AgentTest : public SceneFixture {};

TEST_F(AgentTest, NamesAreUniqueAndTheSetSurvivesRenamesAndDestruction) {
  Handle<PropertySet> guyProps;
  Ptr<Agent> guy = MakeAgent("guy", &guyProps);
  ASSERT_TRUE(guy);
  // Mood is the witness for what follows: were the set emptied by the refused duplicate or by the
  // later CreateAgentProperties call, the key would no longer be found.
  SetKey<int32_t>(guy->GetAgentPropertiesHandle(), "Mood", 3);

  EXPECT_FALSE(Agent::Create(String("GUY"), &mScene)) << "names compare as Symbols, ignoring case";
  EXPECT_EQ(Agent::FindAgent(Symbol("guy")), guy.get());
  int32_t mood = 0;
  EXPECT_TRUE(guy->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Mood"), &mood, 1));
  EXPECT_EQ(mood, 3) << "a refused duplicate never empties the living agent's set";

  Ptr<Agent> other = MakeAgent("other");
  EXPECT_FALSE(other->SetName(String("guy")));
  EXPECT_EQ(other->GetName(), String("other"));
  ASSERT_TRUE(guy->SetName(String("hero")));
  EXPECT_EQ(Agent::FindAgent(Symbol("guy")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("hero")), guy.get());
  // The node is renamed along with the agent; the attachment test names a node by its agent's
  // name, which works only while the two stay alike.
  EXPECT_EQ(guy->GetNode()->mName, Symbol("hero"));

  // The renamed agent still holds the set of its first name: making a set
  // for a new agent of that name must not empty it.
  EXPECT_TRUE(Agent::CreateAgentProperties(String("guy")).IsNull());
  EXPECT_TRUE(guy->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Mood"), &mood, 1));

  // Destroy takes the caller's Ptr and leaves it null, so anything needed from the agent must be
  // read before the call.
  Agent::Destroy(other);
  EXPECT_FALSE(other);
  EXPECT_EQ(Agent::FindAgent(Symbol("other")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("hero")), guy.get());
  Ptr<Agent> again = MakeAgent("other");
  EXPECT_TRUE(again) << "a destroyed agent's name is free again";
}

TEST_F(AgentTest, AgentPropertiesSetIsNamedAfterTheAgentTwiceAndFlagged) {
  Ptr<Agent> agent = MakeAgent("Door");
  EXPECT_EQ(agent->GetAgentPropertiesHandle().GetObjectName(), Symbol("\"Door:Door\" Agent Properties"));
  EXPECT_TRUE(agent->GetAgentProperties()->mPropertyFlags.Test(0x28280));
  EXPECT_TRUE(agent->GetAgentPropertiesHandle().GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable))
      << "the set is kept while its agent lives";
  EXPECT_TRUE(agent->GetTransientPropertiesHandle().Get()->mPropertyFlags.Test(0x80000));
  EXPECT_EQ(agent->GetAgentPropertiesHandle().GetHandleObjectInfo()->GetLockCount(), 1);

  // Keys made through the agent set land in the runtime set.
  SetKey<bool>(agent->GetAgentPropertiesHandle(), "Open", true);
  EXPECT_TRUE(agent->GetRuntimeProperties()->ExistKey(Symbol("Open"), false));
  EXPECT_FALSE(agent->GetAgentProperties()->ExistKey(Symbol("Open"), false));
}

// Destroying the agent lets its set go: emptied, no longer kept, unlocked,
// so a flush of the cache frees it.
TEST_F(AgentTest, TheAgentPropertiesSetCanBeUnloadedOnceTheAgentIsDestroyed) {
  Ptr<Agent> agent = MakeAgent("Crate");
  SetKey<int32_t>(agent->GetAgentPropertiesHandle(), "Weight", 9);
  // Name and address are taken now because Destroy leaves the Ptr null, and the set can then only
  // be found by its address.
  const Symbol name = agent->GetAgentPropertiesHandle().GetObjectName();
  const ResourceAddress address(name, eResourceAddressScheme_KVCache);
  Agent::Destroy(agent);
  HandleBase found = Table().FindHandleObjectInfo(address);
  // The set may or may not still be in memory at this point; both are accepted. Only if it is must
  // it be emptied, unlocked and free of the non-purgable flag.
  if (HandleObjectInfo* record = found.GetHandleObjectInfo(); record && record->mpObject) {
    EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
    EXPECT_EQ(record->GetLockCount(), 0);
    EXPECT_EQ(static_cast<PropertySet*>(record->mpObject)->GetNumKeys(false), 0);
  }
  // This handle would itself refer to the set, so it is dropped before the flush; otherwise the
  // test could keep alive the very object it expects to be gone.
  found = HandleBase();
  FrameCounters::AdvanceEngineFrame();
  Cache().FlushAll();
  EXPECT_FALSE(Table().HasObject(address)) << "nothing holds the set once its agent is gone";
}

TEST_F(AgentTest, SetupAppliesStartVisibilityOnlyInActiveScenes) {
  struct Case {
    const char* mName;
    int mStartVisibility;  // -1: no key
    bool mbHidden;
  };
  const Case cases[] = {{"a", -1, false}, {"b", 0, true}, {"c", 1, false}};
  std::vector<Ptr<Agent>> agents;
  for (const Case& c : cases) {
    Handle<PropertySet> record;
    // A new agent stays pending, so there is still time to write the start key into its record
    // before SetupPendingAgents reads it.
    agents.push_back(MakeAgent(c.mName, &record));
    if (c.mStartVisibility >= 0) SetKey<bool>(record, "Scene: Start Visibility", c.mStartVisibility == 1);
  }
  // This scene is not active, so setup has to pass over its agent and leave it pending, not drop
  // it; otherwise the activation at the end would find nothing to set up.
  Scene closed;
  closed.mName = "closed";
  Ptr<Agent> waiting = MakeAgent("waiting", nullptr, &closed);

  Agent::SetupPendingAgents();
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_EQ(agents[i]->IsHidden(), cases[i].mbHidden) << cases[i].mName;
    EXPECT_FALSE(agents[i]->IsPending());
    bool visible = false;
    // Setup writes the runtime key even for the agent without a start key: "a" gets true by
    // default. The local starts as false, so a key that was never written could not pass for "a"
    // or "c".
    EXPECT_TRUE(agents[i]->GetRuntimeProperties()->GetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, 0));
    EXPECT_EQ(visible, !cases[i].mbHidden);
  }
  EXPECT_TRUE(waiting->IsPending()) << "its scene is not active";

  // The "Runtime: Visible" callback drives the agent afterwards.
  SetKey<bool>(agents[0]->GetAgentPropertiesHandle(), "Runtime: Visible", false);
  // Key callbacks are deferred, not run by SetKey, so the agent is expected to hide only once they
  // are processed.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(agents[0]->IsHidden());

  closed.mbActive = true;
  Agent::SetupPendingAgents();
  EXPECT_FALSE(waiting->IsPending());
}

TEST_F(AgentTest, AttachmentKeysParentTheNodeOrClearASelfReference) {
  Ptr<Agent> table = MakeAgent("table");
  // Once attached, the cup keeps its local (0, 1, 0), which is added to the table's (10, 0, 0) and
  // gives the expected world position (10, 1, 0).
  table->GetNode()->SetLocalPosition(Vector3(10, 0, 0));
  Handle<PropertySet> cupProps, selfProps;
  Ptr<Agent> cup = MakeAgent("cup", &cupProps);
  cup->GetNode()->SetLocalPosition(Vector3(0, 1, 0));
  SetKey<bool>(cupProps, "Scene: Attached", true);
  SetKey<String>(cupProps, "Scene: Attach Agent", String("table"));
  SetKey<Symbol>(cupProps, "Scene: Attach Node", Symbol("table"));
  Ptr<Agent> loop = MakeAgent("loop", &selfProps);
  SetKey<bool>(selfProps, "Scene: Attached", true);
  SetKey<String>(selfProps, "Scene: Attach Agent", String("loop"));
  SetKey<Symbol>(selfProps, "Scene: Attach Node", Symbol("loop"));

  Agent::SetupPendingAgents();
  EXPECT_EQ(cup->GetNode()->GetParent(), table->GetNode());
  EXPECT_EQ(cup->GetWorldPosition(), Vector3(10, 1, 0));
  EXPECT_EQ(loop->GetNode()->GetParent(), nullptr);
  // Both start as "x" so that the empty values can only come from the record: setup has to blank
  // the keys of an agent attached to itself, not just skip the attachment.
  String attachAgent("x");
  Symbol attachNode("x");
  selfProps.Get()->GetKeyValue<String>(Agent::kAttachAgentKey, &attachAgent, 0);
  selfProps.Get()->GetKeyValue<Symbol>(Agent::kAttachNodeKey, &attachNode, 0);
  EXPECT_EQ(attachAgent, String());
  EXPECT_EQ(attachNode, Symbol());

  // Renaming the parent rewrites the child's attachment keys.
  ASSERT_TRUE(table->SetName(String("desk")));
  cupProps.Get()->GetKeyValue<String>(Agent::kAttachAgentKey, &attachAgent, 0);
  EXPECT_EQ(attachAgent, String("desk"));
}

TEST_F(AgentTest, DestroyingAnAgentLeavesItsAttachedAgentsInPlace) {
  Ptr<Agent> cart = MakeAgent("cart");
  Ptr<Agent> horse = MakeAgent("horse");
  Ptr<Agent> rider = MakeAgent("rider");
  cart->GetNode()->SetLocalPosition(Vector3(1, 0, 0));
  horse->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
  rider->GetNode()->SetLocalPosition(Vector3(0, 2, 0));
  horse->GetNode()->SetParent(cart->GetNode(), false);
  rider->GetNode()->SetParent(horse->GetNode(), false);
  // Taken before the destruction, as the place to keep. The rider hangs on the horse and the horse
  // on the cart, so losing the middle link without adjusting the rider's local position would move
  // it.
  const Vector3 riderWorld = rider->GetWorldPosition();

  Agent::Destroy(horse);
  EXPECT_EQ(rider->GetNode()->GetParent(), cart->GetNode()) << "re-parented to the destroyed agent's parent";
  EXPECT_EQ(rider->GetWorldPosition(), riderWorld);
  EXPECT_EQ(cart->GetNode()->GetFirstChild(), rider->GetNode());
}

TEST_F(AgentTest, HidingReachesAgentsOnIntermediateNodesOfTheSameAgent) {
  Ptr<Agent> guy = MakeAgent("guy");
  Ptr<Agent> hat = MakeAgent("hat");
  Agent::SetupPendingAgents();
  // A node that belongs to guy but is not its main node. The hat hangs on it, so a search that
  // looked only at direct children of guy's node would miss the hat.
  Ptr<Node> bone = Node::CreateNode();
  bone->mName = Symbol("head");
  bone->SetAgent(guy.get());
  bone->SetParent(guy->GetNode(), false);
  hat->GetNode()->SetParent(bone.get(), false);

  guy->SetAttachedAgentsHidden(true);
  EXPECT_TRUE(hat->IsHidden());
  EXPECT_FALSE(guy->IsHidden()) << "the agent's own state is not changed";
  // Starts as true, so false can only have been read from the key: the hiding is also recorded in
  // the runtime set.
  bool visible = true;
  hat->GetRuntimeProperties()->GetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, 0);
  EXPECT_FALSE(visible);
  EXPECT_EQ(guy->FindNode(Symbol("head")), bone.get());
  bone->Detach(false);
  hat->GetNode()->Detach(false);
}

TEST_F(AgentTest, LastFlaggedSetIsTheOneMetLastBreadthFirst) {
  Handle<PropertySet> record;
  Ptr<Agent> agent = MakeAgent("lamp", &record);
  // record(0x1) -> near(0x1) -> far(0x1); record -> plain.
  Handle<PropertySet> nearSet = MakeSet("near", 0x1);
  Handle<PropertySet> plain = MakeSet("plain");
  Handle<PropertySet> farSet = MakeSet("far", 0x1);
  record.Get()->AddParent(nearSet, false, false, false, false);
  record.Get()->AddParent(plain, false, false, false, false);
  nearSet.Get()->AddParent(farSet, false, false, false, false);
  // Breadth-first the sets come as record, near, plain, far. Record, near and far carry 0x1, and
  // far is met last, so it wins over the record the walk starts from.
  EXPECT_EQ(agent->FindLastFlaggedPropertySet(), farSet);
  EXPECT_EQ(agent->GetSceneProperties(), record);
  const Set<Handle<PropertySet>> classes = agent->GetClassProperties();
  EXPECT_EQ(classes.size(), 2u);
}

// --- Modules -----------------------------------------------------------------------------------

std::vector<int> gOffered;
// A create function is not told its step, so the step is a template argument: each step gets its
// own function, which notes its number when called.
template <int Step>
void RecordStep(Agent*, const Handle<PropertySet>&) {
  gOffered.push_back(Step);
}

class AgentModulesTest : public AgentTest {
 protected:
  // The create functions outlive a test, so all are saved and cleared first (the setter returns
  // the one it replaces) and put back in TearDown. Five steps then get recorders, and gOffered
  // shows which of them ran and in which order. gOffered is a global too, so it is emptied for
  // each test.
  void SetUp() override {
    AgentTest::SetUp();
    AddFolder("modules", {});
    LoadAgentModuleProps();
    for (int step = 0; step < eStepCount; ++step) mSaved[step] = SetAgentModuleCreateFunction(AgentModuleStep(step), nullptr);
    SetAgentModuleCreateFunction(eStep_Light, &RecordStep<eStep_Light>);
    SetAgentModuleCreateFunction(eStep_Dialog, &RecordStep<eStep_Dialog>);
    SetAgentModuleCreateFunction(eStep_LipSync, &RecordStep<eStep_LipSync>);
    SetAgentModuleCreateFunction(eStep_LipSync2, &RecordStep<eStep_LipSync2>);
    SetAgentModuleCreateFunction(eStep_Camera, &RecordStep<eStep_Camera>);
    gOffered.clear();
  }
  void TearDown() override {
    for (int step = 0; step < eStepCount; ++step) SetAgentModuleCreateFunction(AgentModuleStep(step), mSaved[step]);
    ReleaseAgentModuleProps();
    AgentTest::TearDown();
  }
  // Puts a set in memory under the module file's name.
  static Handle<PropertySet> ModuleSet(AgentModule module) {
    // The modules folder is empty, so the record is given its object by hand and marked as loaded,
    // with no file behind it.
    Handle<PropertySet> handle = GetAgentModuleProps(module);
    auto* set = new PropertySet;
    handle.GetHandleObjectInfo()->SetObject(set);
    handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    return handle;
  }
  AgentModuleCreateFunction mSaved[eStepCount] = {};
};

TEST_F(AgentModulesTest, ModulesAttachInOrderThroughRecursiveParents) {
  EXPECT_STREQ(GetAgentModuleFileName(eModule_Scene), "module_scene.prop");
  EXPECT_STREQ(GetAgentModuleFileName(eModule_Cursor), "module_cursor.prop");
  EXPECT_STREQ(GetAgentModuleFileName(eModule_LightProbe), "module_lightprobe.prop");
  EXPECT_EQ(GetAgentModuleOfStep(eStep_LipSync2), eModule_LipSync);

  Handle<PropertySet> record;
  Ptr<Agent> lamp = MakeAgent("lamp", &record);
  Handle<PropertySet> lampClass = MakeSet("lamp class");
  record.Get()->AddParent(lampClass, false, false, false, false);
  // The light module only as a parent of a parent; dialog and lip-sync directly.
  lampClass.Get()->AddParent(ModuleSet(eModule_Light), false, false, false, false);
  record.Get()->AddParent(ModuleSet(eModule_Dialog), false, false, false, false);
  record.Get()->AddParent(ModuleSet(eModule_LipSync), false, false, false, false);
  record.Get()->AddParent(ModuleSet(eModule_Cursor), false, false, false, false);

  Agent::SetupPendingAgents();
  // Dialog has a recorder as well, so its absence here shows that the step itself attaches
  // nothing, not that a function was lacking. Lip-sync has two steps for one module, hence two
  // entries from a single parent set.
  EXPECT_EQ(gOffered, (std::vector<int>{eStep_Light, eStep_LipSync, eStep_LipSync2}))
      << "no camera module, dialog attaches nothing, lip-sync twice, cursor never offered";
  EXPECT_TRUE(AgentHasModule(lamp.get(), eModule_Light));
  EXPECT_FALSE(AgentHasModule(lamp.get(), eModule_Camera));
}

// Without the services above the scene (no registration filled the hooks),
// agents and scenes answer with what the scene alone has.
TEST_F(AgentModulesTest, WithoutTheServicesAboveTheSceneAgentsKeepWhatTheSceneHas) {
  // The hooks are one shared struct reached by reference, so a copy is kept and put back at the
  // end. The test uses only EXPECT, which goes on after a failure, so a failed check does not skip
  // the restoring line.
  const SceneAnimationHooks saved = GetSceneAnimationHooks();
  GetSceneAnimationHooks() = SceneAnimationHooks();
  LoadAgentModuleProps();  // no module preference to bind

  Ptr<Agent> guy = MakeAgent("guy");
  Agent::SetupPendingAgents();
  Ptr<Node> head = Node::CreateNode();
  head->mName = Symbol("head");
  head->SetParent(guy->GetNode(), false);
  EXPECT_EQ(guy->FindNode(Symbol("head")), head.get()) << "no skeleton to ask: the node tree answers";
  guy->SetVisible(false);
  EXPECT_TRUE(guy->IsHidden()) << "no walk animator to tell";
  mScene.SetTimeScale(2.0f);  // no playback controllers to retime

  AgentMap map;
  AgentMap::AgentMapEntry entry;
  entry.mzName = String("guy");
  entry.mazGuides.insert(String("guy"));
  map.maAgents[String("guy")] = entry;
  EXPECT_FALSE(map.GetBaseStyleGuide(String("guy")).HasObjectName()) << "no style guides";

  head->Detach(false);
  GetSceneAnimationHooks() = saved;
}

// --- Script hooks and re-entrant destruction ---------------------------------------------------

TEST_F(AgentTest, SetupHooksThatDestroyOtherAgentsSkipNoLiveAgent) {
  // The hook destroys b while setup is working through the pending agents. Setup has to cope with
  // the list changing under it: b must not be visited, and c, behind it, must not be skipped. That
  // leaves two agents in seen.
  Run("seen = {}\n"
      "function Hook(agent)\n"
      "  seen[#seen + 1] = agent\n"
      "  if #seen == 1 then TestDestroyAgent('b') end\n"
      "end");
  lua_getglobal(L, "Hook");
  ScriptManager::AddAgentSetupCallback(luaL_ref(L, LUA_REGISTRYINDEX));
  Ptr<Agent> a = MakeAgent("a");
  Ptr<Agent> b = MakeAgent("b");
  Ptr<Agent> c = MakeAgent("c");

  Agent::SetupPendingAgents();
  EXPECT_EQ(Agent::FindAgent(Symbol("b")), nullptr);
  EXPECT_FALSE(a->IsPending());
  EXPECT_FALSE(c->IsPending()) << "the agent after the destroyed one is still set up";
  lua_getglobal(L, "seen");
  EXPECT_EQ(lua_rawlen(L, -1), 2u);
  lua_settop(L, 0);
}

TEST_F(AgentTest, ASetupHookThatDestroysItsOwnAgentEndsThatAgentsHooks) {
  Run("log = ''\n"
      "function First(agent)\n"
      "  local name = AgentGetName(agent)\n"
      "  log = log .. 'first:' .. name .. ' '\n"
      "  if name == 'a' then TestDestroyAgent('a') end\n"
      "end\n"
      "function Second(agent) log = log .. 'second:' .. AgentGetName(agent) .. ' ' end");
  // Hooks run in the order they are added, so First has destroyed a before Second would be called
  // for it. The log then has first:a, first:b and second:b, but no second:a.
  for (const char* hook : {"First", "Second"}) {
    lua_getglobal(L, hook);
    ScriptManager::AddAgentSetupCallback(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  Ptr<Agent> a = MakeAgent("a");
  Ptr<Agent> b = MakeAgent("b");

  Agent::SetupPendingAgents();
  EXPECT_EQ(Agent::FindAgent(Symbol("a")), nullptr);
  EXPECT_FALSE(b->IsPending());
  lua_getglobal(L, "log");
  EXPECT_STREQ(lua_tostring(L, -1), "first:a first:b second:b ") << "the second hook never sees the destroyed agent";
  lua_settop(L, 0);
}

TEST_F(AgentTest, DestroyCallbacksMayDestroyOtherAgentsAndThemselvesAgain) {
  Ptr<Agent> a = MakeAgent("a");
  Ptr<Agent> b = MakeAgent("b");
  Ptr<Agent> c = MakeAgent("c");
  Agent::SetupPendingAgents();
  // The callback runs while a is already being destroyed, takes b with it and asks for a again.
  // The nested request must not tear a down a second time, and only c may remain in the list of
  // agents.
  Run("function OnGone(agent) TestDestroyAgent('b'); TestDestroyAgent('a') end");
  lua_getglobal(L, "OnGone");
  a->mOnDestroyCallbacks.AddLuaCallback(luaL_ref(L, LUA_REGISTRYINDEX));

  Agent::Destroy(a);
  EXPECT_EQ(Agent::FindAgent(Symbol("a")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("b")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("c")), c.get());
  EXPECT_EQ(Agent::GetAllAgents().GetCount(), 1);
}

TEST_F(AgentTest, ScriptsHoldingADestroyedAgentSeeNoAgent) {
  Ptr<Agent> a = MakeAgent("a");
  Ptr<ScriptObject> wrapper = ScriptManager::RetrieveScriptObject(a.get(), GetTypeDescription<Agent>());
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(a->mScriptLockCount, 1);
  wrapper->PushTable(L);
  lua_setglobal(L, "held");
  // From here the Lua global is what keeps the wrapper's table alive, as when a script holds on to
  // an agent.
  wrapper = nullptr;

  Agent::Destroy(a);
  lua_getglobal(L, "held");
  ScriptObject* record = ScriptObject::FromScriptValue(L, -1);
  // Two outcomes are accepted: the value no longer leads to a record, or the record is still there
  // with its agent cleared. A record still pointing at the destroyed agent is neither.
  EXPECT_TRUE(record == nullptr || record->mpObject == nullptr);
  lua_settop(L, 0);
  Run("held = nil; collectgarbage()");
}

TEST_F(AgentTest, DescriptionCountsScriptLocksAndNamesTheAgent) {
  Ptr<Agent> a = MakeAgent("Guy");
  MetaClassDescription* d = GetTypeDescription<Agent>();
  EXPECT_STREQ(d->mpTypeInfoName, "Agent");
  // Two creations and one release leave 2 - 1 = 1 lock, so script objects are counted and the
  // agent is not just marked; the last release takes away the remaining one.
  Meta::PerformOperation(a.get(), d, nullptr, eMetaOp_ScriptObjectCreated, nullptr);
  Meta::PerformOperation(a.get(), d, nullptr, eMetaOp_ScriptObjectCreated, nullptr);
  Meta::PerformOperation(a.get(), d, nullptr, eMetaOp_ScriptObjectReleased, nullptr);
  EXPECT_EQ(a->mScriptLockCount, 1);
  Meta::PerformOperation(a.get(), d, nullptr, eMetaOp_ScriptObjectReleased, nullptr);
  String name;
  // The operation writes its answer through the last argument, so that has to point to a String;
  // the result is the agent's name with "Agent: " in front.
  Meta::PerformOperation(a.get(), d, nullptr, eMetaOp_GetObjectName, &name);
  EXPECT_EQ(name, String("Agent: Guy"));
}

}  // namespace
