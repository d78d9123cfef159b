// The save, load, rules and game-logic script functions from Lua: their
// registration order, the stubs' fixed answers, a game saved from a script,
// changed, and loaded at the next update with the saved script handed over
// with "loaded" set, and the indicator's set-up from scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelogic/GameLogic.h"
#include "gamelogic/SaveIndicator.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySet.h"
#include "platform/base/JobMemory.h"
#include "platform/base/ProgramServices.h"
#include "resources/AsyncStreamManager.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> out;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) out.emplace_back(r->mpName);
  return out;
}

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
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mUserFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    loctest::MasterLocation()->AddChild(Symbol("User"), 0, Ptr<ResourceLogicalLocation>(mUser));
    SaveLoadManager::Initialize();
    GameLogic::Initialize();
  }
  void TearDown() override {
    GameLogic::Release();
    SaveLoadManager::Shutdown();
    mUser = nullptr;
    CachedScriptFixture::TearDown();
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
  }
  static PropertySet& Logic() { return *GameLogic::GetHandle().Get(); }

  loctest::ScratchFolder mUserFolder;
  Ptr<ResourceConcreteLocation> mUser;
};

TEST_F(LuaSaveLoadTest, StubsAndSetUpCallsAnswerAsFixed) {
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
  EXPECT_FLOAT_EQ(indicator->mFrameInterval, 100.0f) << "no frames per second: 1 / 0.01";
  Do("SetupSaveIndicatorDisplay('tlx', 0.05, 2, 10)");
  EXPECT_EQ(indicator->mCorner, SaveIndicator::eCorner_TopRight) << "any other text";
  Do("SetSaveIndicatorColors({r=1,g=0,b=0,a=1}, 5)");
  EXPECT_EQ(indicator->mColorCycles, 0) << "two arguments: the second is ignored";
  EXPECT_EQ(indicator->mColorB.a, 0.0f);
}

TEST_F(LuaSaveLoadTest, AGameSavedFromLuaComesBackAtTheNextUpdate) {
  int32_t gold = 12;
  Logic().SetKeyValue<int32_t>(Symbol("gold"), &gold, true);
  EXPECT_EQ(Eval("SaveGame('dir/slot.sav')"), "slot.bundle");
  EXPECT_TRUE(mUserFolder.Exists("slot.bundle"));
  EXPECT_FALSE(mUserFolder.Exists("slot.sav"));
  Handle<ResourceBundle> bundle(mUser->GetAddress().CreateChildAddress(Symbol("slot.bundle")));
  ASSERT_TRUE(bundle.Get());
  bundle.Get()->WaitForPendingRequest();

  gold = 0;
  Logic().SetKeyValue<int32_t>(Symbol("gold"), &gold, true);
  ProgramServices::RaiseRenderSkipCount(0);
  Do("LoadGame('slot')");  // the bundle extension is added
  EXPECT_GE(ProgramServices::GetRenderSkipCount(), 3);
  EXPECT_TRUE(SaveLoadManager::HasPendingRequest());
  EXPECT_TRUE(SaveLoadManager::Update());
  Logic().GetKeyValue<int32_t>(Symbol("gold"), &gold, 1);
  EXPECT_EQ(gold, 12);
  EXPECT_EQ(GameLogic::GetHandle(), SaveLoadManager::GetRuntimeProperties(String(GameLogic::kSetName)))
      << "the game-logic set survives the load";

  EXPECT_EQ(ScriptManager::GetPendingStartupScript(), ScriptManager::GetCurrentScriptName());
  ASSERT_TRUE(ScriptManager::Initialize(false, false)) << "the load closed the old state";
  Do("LoadGame('no such save')");
  EXPECT_FALSE(SaveLoadManager::Update()) << "nothing to load: dropped";
  EXPECT_FALSE(SaveLoadManager::HasPendingRequest());
}

}  // namespace
