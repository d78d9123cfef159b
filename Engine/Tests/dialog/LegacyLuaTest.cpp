// The legacy dialog script functions driven from Lua: registration, the
// switches that answer their own arguments, the interface callbacks, the
// chore agent remap and the exchange-repeated callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LegacyLuaTestSupport.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/TimedText.h"
#include "script/ScriptFunctionGroups.h"

namespace legluatest {
namespace {

using LegacyLuaTest = LegacyLuaRunFixture;

// The expected list is compared whole and in sequence, so adding, removing or moving a
// registration means editing the same position here.
const std::vector<std::string> kNames = {
    "DialogRun", "DialogRunAndWait", "DialogContinue", "DialogContinueAndWait", "DialogWait", "DialogStop",
    "DialogStopAll", "DialogExists", "DialogSetBranch", "DialogJumpToBranch", "DialogGetSoloItemNotes",
    "DialogUISetNewChoiceCallback", "DialogUISetDlgBeginCallback", "DialogUISetDlgEndCallback",
    "DialogUISetBranchBeginCallback", "DialogUISetBranchEndCallback", "DialogUISetItemBeginCallback",
    "DialogUISetItemEndCallback", "DialogUISetExchangeBeginCallback", "DialogUISetExchangeEndCallback",
    "DialogUISetDlgTestCallback", "DialogSelectChoice", "DialogGetNumChoices", "DialogGetChoiceDispText",
    "DialogGetChoiceFirstLine", "DialogGetChoiceName", "DialogGetChoiceUserdata", "DialogGetSoloItemUserdata",
    "DialogGetChoiceTexture", "DialogIsRunning", "DialogGetCurrentID", "DialogLineIsRunning",
    "TimedTextUseCreateChores", "DialogGetCurPlaybackController", "DialogGetPlaybackController",
    "DialogGetInstanceActiveDlgName", "DialogIsSoloItemRunning", "DialogIsSoloItemCutscene",
    "DialogGetSoloItemChore", "DialogGetText", "DialogClearRuntimeState", "DialogAdvanceCurrentLine",
    "DialogSanityCheck", "DialogSetChoreAgentRemap", "DialogSetBCItemExecuteBehavior",
    "DialogSetBCEnterItemBehavior", "DialogSetBGChoreBehaviorVersion2",
    "DialogSetAllowDispTextForEmptyExchangesBehavior", "DialogSetExchangeRepeatedCallback",
    "DialogGetSoloItemNumExchanges", "DialogGetAllNames", "DialogExchangeGetNumLines", "DialogExchangeGetChore",
    "DialogGetMissingChores", "DialogSetBranchBackgroundChore", "DialogSetDialogBackgroundChore",
    "DialogItemExitsDialog", "DialogExchangeExitsDialog"};

// Two sides are checked: the C++ registration list against kNames, then each name as Lua sees it.
TEST_F(LegacyLuaTest, TheFiftyEightFunctionsAreGlobalsInTheirOrder) {
  std::vector<std::string> names;
  // The group is a linked list, so following mpNext until null gives the names in the order they
  // are held.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gLegacyDialogs.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, kNames);
  // No table name goes with plain globals, which is why the next check can look up each name
  // unqualified.
  EXPECT_EQ(ScriptFunctionGroups::gLegacyDialogs.GetTableName(), nullptr);
  // Eval shows the number of results, a colon, then the values with strings quoted; one string
  // result reads 1:"function".
  for (const std::string& name : kNames) EXPECT_EQ(Eval("type(" + name + ")"), "1:\"function\"") << name;
}

// Each switch ORs one bit into its flag word and returns its arguments unchanged, so two arguments
// come back as two results.
TEST_F(LegacyLuaTest, SwitchesSetTheirBitAndAnswerTheirArguments) {
  const struct {
    const char* mpName;
    uint32_t* mpFlags;
    uint32_t mBit;
  } cases[] = {
      {"DialogSetBCEnterItemBehavior", &DialogManager::mBehaviorFlags, 1},
      {"DialogSetBCItemExecuteBehavior", &DialogManager::mBehaviorFlags, 2},
      {"DialogSetBGChoreBehaviorVersion2", &DialogManager::mBehaviorFlags, 4},
      {"DialogSetAllowDispTextForEmptyExchangesBehavior", &DialogManager::mBehaviorFlags, 8},
      {"TimedTextUseCreateChores", &TimedText::sTimedTextFlags, 1},
  };
  // Both words are static and outlive a test, so they start from zero here; the fixture's TearDown
  // puts the saved values back.
  DialogManager::mBehaviorFlags = 0;
  TimedText::sTimedTextFlags = 0;
  for (const auto& c : cases) {
    // Reading the old value first proves that earlier bits survive: mBehaviorFlags goes 1, 3, 7,
    // 15 over the first four cases, while the timed text bit lands in its own word.
    const uint32_t before = *c.mpFlags;
    EXPECT_EQ(Eval(std::string(c.mpName) + "(7, 'x')"), "2:7,\"x\"") << c.mpName;
    EXPECT_EQ(*c.mpFlags, before | c.mBit) << c.mpName;
  }
  EXPECT_EQ(DialogManager::mBehaviorFlags, 15u);
  DialogManager::Clear();  // nothing clears them
  EXPECT_EQ(DialogManager::mBehaviorFlags, 15u);
  EXPECT_EQ(Eval("DialogClearRuntimeState('kept')"), "1:\"kept\"");
  // Unlike the call above, this one hands nothing back, so the result count is 0 even with an
  // argument.
  EXPECT_EQ(Eval("DialogSanityCheck('dropped')"), "0:");
}

TEST_F(LegacyLuaTest, DialogBeginAndEndCallbacksReplaceAndTheOthersAppend) {
  // OnOther is registered first and must vanish when OnBegin replaces it; OnItem is registered
  // twice and must stay twice, since appending does not drop duplicates.
  Run("DialogUISetDlgBeginCallback('OnOther')\n"
      "DialogUISetDlgBeginCallback('OnBegin')\n"
      "DialogUISetDlgEndCallback('OnEnd')\n"
      "DialogUISetItemBeginCallback('OnItem')\n"
      "DialogUISetItemBeginCallback('OnItem')");
  // The ids are only passed through to the Lua functions, which append their word and the id to
  // events, so no dialog has to be running.
  DialogUI::CallDlgBegin(5);
  DialogUI::CallItemBegin(6);
  DialogUI::CallDlgEnd(7);
  // An "other5" here would mean the first begin callback had survived.
  EXPECT_EQ(Events(), "1:\"begin5 item6 item6 end7\"");
  const struct {
    const char* mpName;
    Callbacks* mpList;
    int32_t mAfterTwo;
  } cases[] = {
      {"DialogUISetNewChoiceCallback", &DialogUI::Get().mNewChoiceCallbacks, 1},
      {"DialogUISetDlgEndCallback", &DialogUI::Get().mDlgEndCallbacks, 1},
      {"DialogUISetBranchBeginCallback", &DialogUI::Get().mBranchBeginCallbacks, 2},
      {"DialogUISetBranchEndCallback", &DialogUI::Get().mBranchEndCallbacks, 2},
      {"DialogUISetItemEndCallback", &DialogUI::Get().mItemEndCallbacks, 2},
      {"DialogUISetExchangeBeginCallback", &DialogUI::Get().mExchangeBeginCallbacks, 2},
      {"DialogUISetExchangeEndCallback", &DialogUI::Get().mExchangeEndCallbacks, 2},
  };
  for (const auto& c : cases) {
    // The end list still holds OnEnd from above; emptying it makes the count depend on the two
    // registrations below alone.
    c.mpList->Clear();
    // Eval really runs the call, so this is the first registration and the Run below is the
    // second.
    EXPECT_EQ(Eval(std::string(c.mpName) + "('OnOther')"), "0:") << c.mpName;
    Run(std::string(c.mpName) + "('OnOther')");
    EXPECT_EQ(c.mpList->Count(), c.mAfterTwo) << c.mpName;
  }
  Run("DialogUISetDlgTestCallback('OnOther')");
  EXPECT_NE(DialogUI::Get().mDlgTestFunctionRef, 0);
  // A name with no Lua function behind it resets the reference to 0 instead of keeping the earlier
  // one.
  Run("DialogUISetDlgTestCallback('NoSuchFunction')");
  EXPECT_EQ(DialogUI::Get().mDlgTestFunctionRef, 0);
}

// The cases share one remap and their order matters: the first and third fill it, so the odd and
// the empty call after them have entries to remove. A repeated key keeps its last value, so guard
// ends as Guard3, and numbers are stored as their text.
TEST_F(LegacyLuaTest, TheRemapTakesPairsAndAnOddCountOrNoneEmptiesIt) {
  const struct {
    const char* mpCall;
    std::vector<std::pair<std::string, std::string>> mRemap;
  } cases[] = {
      {"DialogSetChoreAgentRemap('guard', 'Guard2', 'cat', 'dog', 'guard', 'Guard3')",
       {{"cat", "dog"}, {"guard", "Guard3"}}},
      {"DialogSetChoreAgentRemap('guard', 'Guard2', 'cat')", {}},
      {"DialogSetChoreAgentRemap(1, 2)", {{"1", "2"}}},
      {"DialogSetChoreAgentRemap()", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.mpCall), "0:") << c.mpCall;
    std::vector<std::pair<std::string, std::string>> remap;
    // Entries are copied in the map's own iteration order, which is why cat is expected before
    // guard although guard was passed first.
    for (const auto& [from, to] : DialogManager::mChoreAgentRemap) remap.emplace_back(from.c_str(), to.c_str());
    EXPECT_EQ(remap, c.mRemap) << c.mpCall;
  }
  // This callback is kept as a name, not as a function reference like the dialog test callback;
  // TearDown sets it back to an empty string.
  Run("DialogSetExchangeRepeatedCallback('OnOther')");
  EXPECT_EQ(DialogManager::mExchangeRepeatedCallback, String("OnOther"));
}

}  // namespace
}  // namespace legluatest
