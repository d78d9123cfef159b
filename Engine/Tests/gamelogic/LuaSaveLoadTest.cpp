// The save, load, rules and game-logic script functions from Lua: their
// registration order, the stubs' fixed answers, a game saved from a script,
// changed, and loaded at the next update with the saved script handed over
// with "loaded" set, and the indicator's set-up from scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelogic/GameLogic.h"
#include "gamelogic/SaveGame.h"
#include "gamelogic/Rule.h"
#include "gamelogic/SaveIndicator.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaResource.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourcePatchSet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "platform/base/JobMemory.h"
#include "platform/base/ProgramServices.h"
#include "resources/AsyncStreamManager.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Tests the script functions on three levels of set-up: the registration lists alone, a script
// state with a scratch user folder, and a world whose game script opens one scene. Saving writes a
// bundle into the user folder. Loading just queues a request; the next SaveLoadManager::Update
// carries it out, closes the script state and hands over the script to run next. The world tests
// therefore advance with Frame, which updates loads, scripts and scenes in that order. The
// managers are created in SetUp and taken down in TearDown, since they are reached through static
// calls and would outlive a test.
std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> out;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) out.emplace_back(r->mpName);
  return out;
}

// Compares whole lists, so a missing, extra or moved function fails. Without a table name the
// functions are called without a prefix, as the snippets below do.
TEST(SaveLoadScriptFunctions, AreRegisteredInTheirOrder) {
  EXPECT_EQ(Names(ScriptFunctionGroups::gSaveLoad),
            (std::vector<std::string>{"SaveGame", "SaveGameToBundle", "SaveGameIncremental", "LoadGame", "NewGame",
                                      "ResetGame", "SaveLoadGetRuntimeProperties", "SaveLoadClearRuntimeProperties",
                                      "IsSaving", "SetupSaveIndicatorFlipBook", "SetupSaveIndicatorSpinner",
                                      "SetupSaveIndicatorDisplay", "SetSaveIndicatorColors", "DbgShowSaveIndicator",
                                      "DbgBumpSaveIndicator", "DbgListSaveData", "CacheSaveGameImage",
                                      "GetSaveGameImage", "SaveLoadSetSaveDisplayName",
                                      "SaveLoadGetSystemWriteOpUnderwayMessage", "SaveLoadPreSave", "SaveLoadPostSave",
                                      "SaveLoadRemoveUserFiles", "SaveLoadHasAvailableSpace", "SaveLoadCreateBanner"}));
  EXPECT_EQ(Names(ScriptFunctionGroups::gRules),
            (std::vector<std::string>{"RulesEdit", "RulesAddAgentSelectionFilter", "RulesSetActive", "RulesExecute",
                                      "RuleExecute", "RuleTestCondition", "RulePerformActions"}));
  EXPECT_EQ(Names(ScriptFunctionGroups::gGameLogic),
            (std::vector<std::string>{"GameLogicClear", "GameLogicSetChangedCallback", "GameLogicSet", "GameLogicGet",
                                      "GameLogicSetAgent"}));
  EXPECT_EQ(ScriptFunctionGroups::gSaveLoad.GetTableName(), nullptr) << "globals";
}

class LuaSaveLoadTest : public scripttest::CachedScriptFixture {
 protected:
  void SetUp() override {
    CachedScriptFixture::SetUp();
    RegisterEngineTypes();
    JobMemory::Create();
    AsyncStreamManager::Create();
    // Puts "<User>/" on a scratch folder and hangs it under the master location, so saves land
    // there and the tests can look for the files.
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mUserFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    loctest::MasterLocation()->AddChild(Symbol("User"), 0, Ptr<ResourceLogicalLocation>(mUser));
    // The game-logic set is one of the save manager's run-time property sets, as the save test
    // shows by comparing handles, so the manager comes up first and is shut down after GameLogic.
    SaveLoadManager::Initialize();
    GameLogic::Initialize();
  }
  void TearDown() override {
    GameLogic::Release();
    SaveLoadManager::Shutdown();
    // The member would otherwise hold the location until the fixture object is destroyed, after
    // the stream manager and job memory are gone.
    mUser = nullptr;
    CachedScriptFixture::TearDown();
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
  }
  // Looks the set up at every call, so a caller after a load does not use a pointer from before
  // it. It needs GameLogic to be initialised.
  static PropertySet& Logic() { return *GameLogic::GetHandle().Get(); }

  // Declared before mUser and so destroyed after it: the folder outlasts the pointer to the
  // location on it.
  loctest::ScratchFolder mUserFolder;
  Ptr<ResourceConcreteLocation> mUser;
};

TEST_F(LuaSaveLoadTest, StubsAndSetUpCallsAnswerAsFixed) {
  // The rows run in order on one script state. The last indicator call leaves the corner and
  // interval that are checked afterwards, so its row must stay behind the other set-up calls.
  RunRows({
      {"SaveGameIncremental('x', true)", "", false},
      {"GetSaveGameImage()", "nil", false},
      {"SaveLoadHasAvailableSpace()", "true", false},
      {"SaveLoadCreateBanner()", "false", false},
      {"SaveLoadGetSystemWriteOpUnderwayMessage()", "", false},
      {"DbgListSaveData()", "nil", false},
      {"IsSaving()", "false", false},
      {"SaveGame('')", "nil", false},
      {"SaveGame(nil)", "nil", false},
      {"SetupSaveIndicatorFlipBook('a%d.d3dtx', 1)", "false", false},
      {"SetupSaveIndicatorSpinner('s.d3dtx')", "false", false},
      {"SetSaveIndicatorColors()", "false", false},
      {"SetupSaveIndicatorDisplay('BL', 0.05, 2, 0)", "true", false},
      {"RuleTestCondition(nil)", "true", false},
  });
  SaveIndicator* indicator = SaveLoadManager::GetSaveIndicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->mCorner, SaveIndicator::eCorner_BottomLeft) << "the corner in capitals";
  // A rate of 0 is raised to 0.01 before the division, which keeps the interval finite.
  EXPECT_FLOAT_EQ(indicator->mFrameInterval, 100.0f) << "no frames per second: 1 / 0.01";
  // The corner text must match as a whole; one letter too many and the call falls back to the top
  // right.
  Do("SetupSaveIndicatorDisplay('tlx', 0.05, 2, 10)");
  EXPECT_EQ(indicator->mCorner, SaveIndicator::eCorner_TopRight) << "any other text";
  // Two arguments are not enough for cycles or a second colour: the 5 is dropped, and the second
  // colour keeps an alpha of 0.
  Do("SetSaveIndicatorColors({r=1,g=0,b=0,a=1}, 5)");
  EXPECT_EQ(indicator->mColorCycles, 0) << "two arguments: the second is ignored";
  EXPECT_EQ(indicator->mColorB.a, 0.0f);
}

TEST_F(LuaSaveLoadTest, AGameSavedFromLuaComesBackAtTheNextUpdate) {
  int32_t gold = 12;
  Logic().SetKeyValue<int32_t>(Symbol("gold"), &gold, true);
  // Folder and extension of the given name are replaced: 'dir/slot.sav' becomes "slot.bundle",
  // directly in the user folder, and the script gets the name really used.
  EXPECT_EQ(Eval("SaveGame('dir/slot.sav')"), "slot.bundle");
  EXPECT_TRUE(mUserFolder.Exists("slot.bundle"));
  EXPECT_FALSE(mUserFolder.Exists("slot.sav"));
  Handle<ResourceBundle> bundle(mUser->GetAddress().CreateChildAddress(Symbol("slot.bundle")));
  ASSERT_TRUE(bundle.Get());
  // Waits for the bundle's outstanding request, so the load below does not meet it half done.
  bundle.Get()->WaitForPendingRequest();

  // Overwrites the saved 12, so a 12 after the load can come from the bundle alone.
  gold = 0;
  Logic().SetKeyValue<int32_t>(Symbol("gold"), &gold, true);
  ProgramServices::RaiseRenderSkipCount(0);
  Do("LoadGame('slot')");  // the bundle extension is added
  // The request itself already asks for at least three frames to be skipped, before an update has
  // run.
  EXPECT_GE(ProgramServices::GetRenderSkipCount(), 3);
  // LoadGame has just queued the load. The update after it does the work and answers true.
  EXPECT_TRUE(SaveLoadManager::HasPendingRequest());
  EXPECT_TRUE(SaveLoadManager::Update());
  Logic().GetKeyValue<int32_t>(Symbol("gold"), &gold, 1);
  EXPECT_EQ(gold, 12);
  EXPECT_EQ(GameLogic::GetHandle(), SaveLoadManager::GetRuntimeProperties(String(GameLogic::kSetName)))
      << "the game-logic set survives the load";

  // The load hands over the current script as the one to start next; it has not run yet.
  EXPECT_EQ(ScriptManager::GetPendingStartupScript(), ScriptManager::GetCurrentScriptName());
  // A new script state is needed before Do can run the next snippet.
  ASSERT_TRUE(ScriptManager::Initialize(false, false)) << "the load closed the old state";
  Do("LoadGame('no such save')");
  // A request that cannot be met is cleared as well, so it is not tried again at every update.
  EXPECT_FALSE(SaveLoadManager::Update()) << "nothing to load: dropped";
  EXPECT_FALSE(SaveLoadManager::HasPendingRequest());
}

// A world of one scene: a game script that opens it, run again by a load.
class LuaSaveLoadWorldTest : public LuaSaveLoadTest {
 protected:
  void SetUp() override {
    LuaSaveLoadTest::SetUp();
    ResourceFramer::Create();
    Scene yard;
    yard.mName = "yard.scene";
    // Adds three agents without properties of their own: one named like the scene, and the two
    // that the tests move and attach.
    for (const char* agent : {"yard.scene", "guard", "cat"}) yard.AddAgent(String(agent), Handle<PropertySet>());
    // The resource is created in the location first, then the request directs the scene's save to
    // that name and place, where SceneOpen finds it.
    mLocation->CreateResource(String("yard.scene"), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol("yard.scene");
    request.mpLocation = mLocation;
    ASSERT_EQ(Meta::SaveToResource(&yard, GetTypeDescription<Scene>(), nullptr, &request), 1);
    // The script copies the "loaded" flag into a global, which lets the tests see whether it was
    // started afresh or by a load.
    WriteScript("game.lua", "SceneOpen('yard', nil)\nstartedLoaded = loaded\n");
  }
  void TearDown() override {
    // Drops queued scene requests first, so none is left to act on the scenes removed next. The
    // base fixture goes last because the scenes and sets were built on it.
    Scene::DiscardRequests();
    Scene::RemoveAllScenes();
    ResourcePatchSet::DestroyAll();
    ResourceFramer::Destroy();
    LuaSaveLoadTest::TearDown();
  }
  // One frame of what the main loop runs: a queued load or new game, the
  // script manager (which runs a handed-over script) and the scenes.
  static void Frame() {
    // The order makes one call enough: the load hands over a script, the script manager runs it,
    // and the scene it asks for is opened by UpdateScenes. In another order a step would wait for
    // the next frame.
    SaveLoadManager::Update();
    ScriptManager::Update(0.0f);
    Scene::UpdateScenes();
  }
};

TEST_F(LuaSaveLoadWorldTest, PosesAttachmentsPatchSetsAndAOneShotRuleComeBackWithTheLoad) {
  // The second argument is the "loaded" flag the script sees; false makes this a fresh start.
  ScriptManager::SetPendingStartupScript(String("game.lua"), false);
  Frame();
  ASSERT_EQ(Eval("AgentExists('guard') and AgentExists('cat')"), "true");
  EXPECT_EQ(Eval("startedLoaded"), "false");

  // A one-shot rule that has fired keeps its switch in its run-time set.
  Rule gate;
  gate.SetLogicProps(GameLogic::GetHandle());
  // The switch has to live in a run-time set of the save manager, because those go into the save.
  // The rule itself is a local of this test and stays in place through the load, so it shows what
  // its set holds afterwards.
  gate.mhRuntimeProps = SaveLoadManager::GetRuntimeProperties(String("gate_runtime.prop"));
  // 0x23 is the default 3 plus 0x20, the bit that makes a rule one-shot.
  gate.mFlags = Flags(0x23);
  // Conditions and actions are empty, so the rule holds, its actions succeed and it switches
  // itself off.
  gate.Execute();
  ASSERT_FALSE(gate.TestConditions());

  Do("AgentSetPos('guard', Vector(3, 0, 4))\n"
     "AgentSetRot('guard', Vector(0, 90, 0))\n"
     "AgentAttach('cat', 'guard')\n"
     "AgentSetWorldPos('cat', Vector(3, 1, 4))\n"
     "ResourceSetCreate('extra')\n"
     "ResourceSetEnable('extra')\n"
     "ResourceSetCreate('unused')");
  // The guard stands at (3, 0, 4) and the cat one unit above it. The offset lies on the axis of
  // the guard's turn, so the cat's local position is (0, 1, 0) and its world position depends on
  // being attached again. The set 'unused' exists but is off when the game is saved.
  ASSERT_EQ(Eval("ResourceSetEnabled('extra')"), "true");
  ASSERT_EQ(Eval("SaveGame('slot')"), "slot.bundle");
  Handle<ResourceBundle>(mUser->GetAddress().CreateChildAddress(Symbol("slot.bundle"))).Get()->WaitForPendingRequest();

  // Everything changes after the save.
  Do("AgentDetach('cat')\n"
     "AgentSetPos('guard', Vector(-4, 0, -4))\n"
     "AgentSetRot('guard', Vector(0, 0, 0))\n"
     "ResourceSetDisable('extra')\n"
     "ResourceSetEnable('unused')\n"
     "PropertySet(SaveLoadGetRuntimeProperties('gate_runtime.prop'), 'Inactive', false)");
  // Confirms that the change took effect; the rule being off at the end is then the work of the
  // load.
  ASSERT_TRUE(gate.TestConditions());

  Do("LoadGame('slot')");
  Frame();  // torn down, the game script run again with "loaded", the scene opened anew
  EXPECT_EQ(Eval("startedLoaded"), "true");
  ASSERT_EQ(Eval("AgentExists('guard') and AgentExists('cat')"), "true");
  // Builds a Lua expression that calls the function once and adds up the differences in x, y and
  // z, which must stay below 1e-4. For a quaternion w is not compared: 90 degrees about y gives y
  // = sin 45 = 0.7071068, with x and z at 0.
  const auto near = [&](const char* call, const Vector3& expected) {
    const std::string at = "(function() local p = " + std::string(call) + " return math.abs(p.x - " +
                           std::to_string(expected.x) + ") + math.abs(p.y - " + std::to_string(expected.y) +
                           ") + math.abs(p.z - " + std::to_string(expected.z) + ") < 1e-4 end)()";
    EXPECT_EQ(Eval(at), "true") << call;
  };
  near("AgentGetPos('guard')", Vector3(3, 0, 4));
  near("AgentGetQuat('guard')", Vector3(0, 0.7071068f, 0));  // turned 90 degrees about y
  near("AgentGetWorldPos('cat')", Vector3(3, 1, 4));
  EXPECT_EQ(Eval("AgentGetName(AgentGetParent('cat'))"), "guard") << "attached again";
  EXPECT_EQ(Eval("ResourceSetEnabled('extra')"), "true") << "the saved dynamic set is applied again";
  EXPECT_EQ(Eval("ResourceSetEnabled('unused')"), "false") << "one the save did not have is reverted";
  EXPECT_FALSE(gate.TestConditions()) << "the one-shot rule stays off";
}

// An agent is saved when its pose has left its start pose: by a squared
// distance of at least 1e-12, or by more than 0.001 in a quaternion component.
TEST_F(LuaSaveLoadWorldTest, AnAgentCountsAsMovedOnlyPastTheThresholdsOfItsStartPose) {
  ScriptManager::SetPendingStartupScript(String("game.lua"), false);
  Frame();
  // The agent exists once the frame above has opened the scene. The loop below uses its node and
  // properties without further checks.
  Agent* guard = Agent::FindAgent(Symbol("guard"));
  ASSERT_TRUE(guard && guard->GetNode() && guard->GetAgentProperties());
  // One start position with a pose and the expected answer. The start rotation is not part of a
  // case; an identity rotation counts as unmoved.
  struct Case {
    Vector3 mStart;
    Vector3 mPosition;
    Quaternion mRotation;
    bool mMoved;
  };
  // Position is measured from the start and not from the origin: (5, 0, 2) is unmoved when it is
  // the start and moved when the start is (0, 0, 0). Rotation is compared by component against (0,
  // 0, 0, 1): 0.0009 in y is within 0.001, 0.0012 in z is past it, and a w of 0.998 is off by
  // 0.002, so w counts too.
  const Case cases[] = {
      {Vector3(0, 0, 0), Vector3(0, 0, 0), Quaternion(), false},
      {Vector3(0, 0, 0), Vector3(1e-7f, 0, 0), Quaternion(), false},       // 1e-14 away
      {Vector3(0, 0, 0), Vector3(2e-6f, 0, 0), Quaternion(), true},        // 4e-12 away
      {Vector3(5, 0, 2), Vector3(5, 0, 2), Quaternion(), false},           // at its own start
      {Vector3(0, 0, 0), Vector3(5, 0, 2), Quaternion(), true},
      {Vector3(0, 0, 0), Vector3(0, 0, 0), Quaternion(0, 0.0009f, 0, 1), false},
      {Vector3(0, 0, 0), Vector3(0, 0, 0), Quaternion(0, 0, 0.0012f, 1), true},
      {Vector3(0, 0, 0), Vector3(0, 0, 0), Quaternion(0, 0, 0, 0.998f), true},
  };
  for (const Case& c : cases) {
    // The cases share one agent, so start and pose are both written anew every round.
    guard->GetAgentProperties()->SetKeyValue<Vector3>(Scene::kStartPositionKey, &c.mStart, true);
    guard->GetNode()->SetLocalPosition(c.mPosition);
    guard->GetNode()->SetLocalRotation(c.mRotation);
    ::SaveGame::AgentInfo info;
    EXPECT_EQ(::SaveGame::HasMoved(guard, &info), c.mMoved)
        << c.mPosition.x << " from " << c.mStart.x << ", rotation " << c.mRotation.y << " " << c.mRotation.z;
    // The record's name is looked at just for a moved agent.
    if (c.mMoved) {
      EXPECT_EQ(info.mAgentName, Symbol("guard"));
    }
  }
  // The start rotation is read under its stored spelling.
  const Quaternion turned(0, 0.5f, 0, 0.8660254f);
  // The text must stay exactly as it is: another spelling is another symbol, and start rotations
  // already stored would not be found.
  EXPECT_EQ(Scene::kStartQuaternionKey, Symbol("Scene: Start Quaterion"));
  guard->GetAgentProperties()->SetKeyValue<Quaternion>(Scene::kStartQuaternionKey, &turned, true);
  // The last case left the position at its start, so rotation alone decides. Against an identity
  // start the 0.5 in y would count as moved; the answer false shows that the key is read. A null
  // record is accepted when just the answer is wanted.
  guard->GetNode()->SetLocalRotation(turned);
  EXPECT_FALSE(::SaveGame::HasMoved(guard, nullptr));

  // The write-back cache is never named among a save's dynamic sets.
  Do("ResourceSetCreate('Writeback Cache'); ResourceSetEnable('Writeback Cache')\n"
     "ResourceSetCreate('extra'); ResourceSetEnable('extra')");
  ::SaveGame record;
  // Both sets are enabled at this point, so the missing name is left out on purpose and not
  // because it is off.
  record.FillEnabledDynamicSets();
  Set<Symbol> expected;
  expected.insert(Symbol("extra"));
  EXPECT_EQ(record.mEnabledDynamicSets, expected);
}

}  // namespace
