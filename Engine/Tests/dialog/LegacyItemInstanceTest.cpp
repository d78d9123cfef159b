// The legacy item instance: playback modes, state keys, the exchange-repeated
// callback, branch links, the start check, display texts and chores.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LegacyElemTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "core/Random.h"
#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogLine.h"

namespace legelemtest {
namespace {

// Plays dialog items by hand through DialogItemInstance and checks what is chosen, logged and
// remembered. Scripts write words to a shared log that TakeLog reads and empties, so an expected
// string such as "A B " is the order in which exchanges played. Most tests go through PlayTimes,
// which makes a new instance per play; whatever carries over from one play to the next must
// therefore live in the item's stored state. A play runs Begin, EndLine and Update in that order,
// and the exit scripts and the branch link come only with the Update.
class LegacyItemInstanceTest : public LegacyElemFixture {
 protected:
  // Tests here reseed the engine's global generator, so the copy taken when the fixture was built
  // is put back; otherwise a seed would leak into later tests.
  void TearDown() override {
    Random::Global() = mSavedRandom;
    LegacyElemFixture::TearDown();
  }

  // Plays the item `times` times as a branch would (a new item instance
  // each time, the line ended at once): what the scripts logged, with "-"
  // for a play in which the item no longer played.
  std::string PlayTimes(DialogItem* item, int times, int32_t id = -1) {
    std::string plays;
    for (int i = 0; i < times; ++i) {
      // The instance lives for one pass of the loop. The position in the sequence and the used
      // exchanges come back from the item's state, which is what lets the second play go on to B.
      DialogItemInstance instance(item, String(), id, 0);
      instance.Begin();
      // mbStarted is known only after Begin. The log is taken here for what the start wrote, and
      // again after Update for the exit scripts, so both land in the right order.
      plays += instance.mbStarted ? TakeLog() : std::string("- ");
      instance.EndLine(true);
      instance.Update();
      plays += TakeLog();
      EXPECT_TRUE(instance.mbFinished);
    }
    return plays;
  }
  // The plays split into words.
  static std::vector<std::string> Words(const std::string& text) {
    // A word is stored only when a space follows it, so the text must end in a space, as the log
    // and "- " do: "A B - " gives A, B and "-". Without the final space the last word would be
    // lost.
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
      if (c != ' ') {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    return words;
  }
  void Hide(DialogExchange* exchange) {
    // A rule whose run-time state says inactive fails its test.
    Rule* rule = exchange->GetRule();
    rule->mRuntimePropName = "hidden_rule.prop";
    // The state set is made on the first call and then shared, so hiding several exchanges in one
    // test puts its name in use only once.
    if (mHiddenRuleState.IsNull()) Put(MakeNamed("hidden_rule.prop", &mHiddenRuleState), Rule::kInactiveKey, true);
    rule->mhRuntimeProps = mHiddenRuleState;
  }
  // The index is a position in the item's own list; the value found there is the id the resource
  // looks up. Nothing checks the range, so the item must have that many exchanges.
  DialogExchange* ExchangeOf(DialogItem* item, int32_t index) { return mRes->GetResExchange(item->mExchanges[index]).get(); }

  // Copied while the fixture is constructed, before a test body can seed the generator.
  Random mSavedRandom = Random::Global();
  Handle<PropertySet> mHiddenRuleState;
};

TEST_F(LegacyItemInstanceTest, SequentialModesAndTheFixedMode) {
  struct Row {
    int32_t mMode;
    int32_t mHidden;  // index of a hidden exchange, -1: none
    const char* mPlays;
  };
  // With index 1 hidden, B is passed over: looping alternates A and C, and die-off ends after two
  // plays instead of three. A play after the die-off shows as "-".
  const Row rows[] = {
      {DialogItem::EnumPlaybackMode::eSequentialLooping, 1, "A C A C A "},
      {DialogItem::EnumPlaybackMode::eSequentialLooping, -1, "A B C A B "},
      {DialogItem::EnumPlaybackMode::eSequentialRepeatFinal, -1, "A B C C C "},
      {DialogItem::EnumPlaybackMode::eSequentialDieOff, -1, "A B C - - "},
      {DialogItem::EnumPlaybackMode::eSequentialDieOff, 1, "A C - - - "},
      {DialogItem::EnumPlaybackMode::eFirstThenShuffleRepeatRemaining, -1, "A A A A A "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mMode);
    // A new item for each row, so a position reached or a die-off in one row does not carry into
    // the next.
    DialogItem* item = Item("item", {"A", "B", "C"});
    item->mPlaybackMode.mVal = row.mMode;
    if (row.mHidden >= 0) Hide(ExchangeOf(item, row.mHidden));
    EXPECT_EQ(PlayTimes(item, 5), row.mPlays);
  }
}

TEST_F(LegacyItemInstanceTest, ShuffleModesPickEachExchangeOncePerCycle) {
  // The order depends on the draws, so the checks below are about properties that must hold for
  // whichever order a seed gives.
  for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
    SCOPED_TRACE(seed);
    Random::Global().Seed(seed, 0, 0, 0);

    // Mode 3: cycles of three, each a permutation; a new cycle never starts
    // with the exchange that ended the last.
    DialogItem* all = Item("all", {"A", "B", "C"});
    all->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleRepeatAll;
    const std::vector<std::string> cycles = Words(PlayTimes(all, 9));
    ASSERT_EQ(cycles.size(), 9u);
    for (size_t start = 0; start < 9; start += 3) {
      // A set drops duplicates, so three plays can equal {A, B, C} only if none was repeated
      // within the cycle.
      EXPECT_EQ(std::set<std::string>(cycles.begin() + start, cycles.begin() + start + 3),
                (std::set<std::string>{"A", "B", "C"}));
      // The first cycle has no predecessor; for start 3 the comparison is between plays 3 and 2.
      if (start > 0) {
        EXPECT_NE(cycles[start], cycles[start - 1]);
      }
    }

    // Mode 4: A and B in some order, then C for good.
    DialogItem* final = Item("final", {"A", "B", "C"});
    final->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleRepeatFinal;
    const std::vector<std::string> finals = Words(PlayTimes(final, 5));
    ASSERT_EQ(finals.size(), 5u);
    EXPECT_EQ(std::set<std::string>(finals.begin(), finals.begin() + 2), (std::set<std::string>{"A", "B"}));
    EXPECT_EQ(std::vector<std::string>(finals.begin() + 2, finals.end()), (std::vector<std::string>{"C", "C", "C"}));

    // Mode 5: the three in some order, then the item dies off.
    DialogItem* dieOff = Item("die off", {"A", "B", "C"});
    dieOff->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleDieOff;
    const std::vector<std::string> once = Words(PlayTimes(dieOff, 5));
    ASSERT_EQ(once.size(), 5u);
    EXPECT_EQ(std::set<std::string>(once.begin(), once.begin() + 3), (std::set<std::string>{"A", "B", "C"}));
    EXPECT_EQ(once[3], "-");
    EXPECT_EQ(once[4], "-");
    // The item itself now reports hidden, not just the instances that failed to start.
    EXPECT_FALSE(dieOff->IsVisible());
  }
}

TEST_F(LegacyItemInstanceTest, ShufflesDrawFromTheEngineGenerator) {
  std::string first;
  for (int round = 0; round < 2; ++round) {
    // Seeded before the item is made and played, so both rounds draw from the same point of the
    // generator.
    Random::Global().Seed(424242, 0, 0, 0);
    DialogItem* item = Item("item", {"A", "B", "C", "D", "E"});
    item->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleRepeatAll;
    const std::string plays = PlayTimes(item, 10);
    if (round == 0) {
      first = plays;
    } else {
      EXPECT_EQ(plays, first);  // the same seed, the same order
    }
  }
  // A different seed gives another order (with five exchanges, ten plays).
  Random::Global().Seed(7, 0, 0, 0);
  DialogItem* item = Item("item", {"A", "B", "C", "D", "E"});
  item->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleRepeatAll;
  // Both seeds are fixed, so the result does not vary from run to run.
  EXPECT_NE(PlayTimes(item, 10), first);
}

TEST_F(LegacyItemInstanceTest, StateKeysAfterPlays) {
  DialogItem* sequential = Item("sequential", {"A", "B", "C"});
  DialogItem* shuffled = Item("shuffled", {"A", "B", "C"});
  shuffled->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleDieOff;
  DialogItem* dieOff = Item("die off", {"A"});
  dieOff->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eSequentialDieOff;
  PlayTimes(sequential, 2);
  PlayTimes(shuffled, 1);
  PlayTimes(dieOff, 1);

  PropertySet* seq = StateOf(*sequential);
  ASSERT_NE(seq, nullptr);
  bool visible = false;
  // Starts at a value the state should not hold, so a key that was never written cannot pass for a
  // correct one.
  int32_t current = -1;
  DCArray<unsigned int> used;
  EXPECT_TRUE(seq->GetKeyValue(Symbol("dlg visible"), &visible, 1));
  EXPECT_TRUE(visible);
  EXPECT_TRUE(seq->GetKeyValue(Symbol("dlg current exchange index"), &current, 1));
  // The stored index is that of the next exchange: A (0) and B (1) have played, so it stands at 2.
  EXPECT_EQ(current, 2);
  ASSERT_TRUE(seq->GetKeyValue(Symbol("dlg used exchange IDs"), &used, 1));
  ASSERT_EQ(used.GetSize(), 2);
  // Used exchanges are remembered by unique id, in play order, not by their index in the item.
  EXPECT_EQ(used[0], ExchangeOf(sequential, 0)->mUID);
  EXPECT_EQ(used[1], ExchangeOf(sequential, 1)->mUID);

  // Two exchanges of the shuffled item are marked: the one played and the
  // one picked to play next.
  PropertySet* shuffle = StateOf(*shuffled);
  ASSERT_NE(shuffle, nullptr);
  int marked = 0;
  for (int32_t i = 0; i < 3; ++i) {
    // Reset for each index, so a missing key counts as unmarked instead of keeping the last
    // answer.
    bool mark = false;
    shuffle->GetKeyValue(Symbol(("sp_" + std::to_string(i)).c_str()), &mark, 1);
    marked += mark ? 1 : 0;
  }
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(DialogItemInstance::GetShuffleKeyName(12), String("sp_12"));

  ASSERT_NE(StateOf(*dieOff), nullptr);
  EXPECT_TRUE(StateOf(*dieOff)->GetKeyValue(Symbol("dlg visible"), &visible, 1));
  // The variable was true from the check on the sequential item, so false here was really read
  // from this state.
  EXPECT_FALSE(visible);

  // A reset brings a died-off item back at its first exchange.
  DialogItemInstance(dieOff, String(), -1, 0).Reset();
  // The mode survives the reset: A plays once more and the item dies off again.
  EXPECT_EQ(PlayTimes(dieOff, 2), "A - ");
}

TEST_F(LegacyItemInstanceTest, AnExchangeHeardAgainCallsTheRepeatedCallback) {
  ScriptManager::DoString(String("function OnRepeat(id) L('repeat ' .. id) end"));
  DialogManager::SetExchangeRepeatedCallback(String("OnRepeat"));
  DialogItem* item = Item("item", {"A", "B"});
  const std::string a = std::to_string(ExchangeOf(item, 0)->mUID);
  // The third play wraps round to A, whose id is already among the used ones. The callback gets
  // that unique id and runs before A's own script.
  EXPECT_EQ(PlayTimes(item, 3), "A B repeat " + a + " A ");
}

TEST_F(LegacyItemInstanceTest, TheExchangesLinkWinsOverTheItems) {
  struct Row {
    const char* mItemLink;
    const char* mExchangeLink;
    const char* mLink;
  };
  const Row rows[] = {{"", "", ""}, {"item", "", "item"}, {"item", "exchange", "exchange"}, {"", "exchange", "exchange"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mItemLink) + "/" + row.mExchangeLink);
    DialogItem* item = Item("item", {"A"});
    item->mBranchLink = row.mItemLink;
    ExchangeOf(item, 0)->mBranchLink = row.mExchangeLink;
    ExchangeOf(item, 0)->mExitTrigger = 1;
    DialogItemInstance instance(item, String(), -1, 0);
    instance.Begin();
    // A marker text: before the play has finished, GetBranchLink must return false and leave its
    // argument alone.
    String link("unchanged");
    EXPECT_FALSE(instance.GetBranchLink(link));
    EXPECT_EQ(link, String("unchanged"));
    instance.EndLine(true);
    instance.Update();
    // True means the play is over, not that there is a link; the first row returns true with an
    // empty one.
    EXPECT_TRUE(instance.GetBranchLink(link));
    EXPECT_EQ(link, String(row.mLink));
    EXPECT_EQ(instance.mExitTrigger, 1);
  }
}

TEST_F(LegacyItemInstanceTest, AHiddenItemRunsItsExitOnlyWithBehaviorBit2) {
  struct Row {
    uint32_t mBehavior;
    const char* mLog;
    const char* mLink;
  };
  const Row rows[] = {
      {0, "", ""},
      {DialogManager::eBehavior_BCItemExecute, "exchange exit item exit ", "next"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mBehavior);
    DialogManager::mBehaviorFlags = row.mBehavior;
    DialogItem* item = Item("item", {"A"});
    // This dependency hides the item, so Begin starts no exchange.
    item->mDependentVisBranch = "nowhere";
    item->mBranchLink = "next";
    item->mEnterScript = "L('item enter')";
    item->mExitScript = "L('item exit')";
    ExchangeOf(item, 0)->mExitScript = "L('exchange exit')";
    DialogItemInstance instance(item, String(), -1, 0);
    instance.Begin();
    EXPECT_FALSE(instance.mbExchangeStarted);
    EXPECT_TRUE(instance.mbLineDone);  // ends at the next update
    instance.Update();
    String link;
    EXPECT_TRUE(instance.GetBranchLink(link));
    EXPECT_EQ(link, String(row.mLink));
    // The enter script is absent from both logs: even with the flag set, only the exit side runs,
    // the exchange's before the item's.
    EXPECT_EQ(TakeLog(), row.mLog);
  }
}

TEST_F(LegacyItemInstanceTest, ScriptsRunInPlayOrderAndAnItemWithoutExchangesStillEnds) {
  DialogItem* item = Item("item", {"A"});
  item->mEnterScript = "L('item enter')";
  item->mExitScript = "L('item exit')";
  ExchangeOf(item, 0)->mExitScript = "L('A exit')";
  DialogItem* empty = Item("empty");
  empty->mEnterScript = "L('empty enter')";
  empty->mExitScript = "L('empty exit')";
  EXPECT_EQ(PlayTimes(item, 1), "item enter A A exit item exit ");
  // No "-" appears, so an item without exchanges counts as started and runs both of its scripts.
  EXPECT_EQ(PlayTimes(empty, 1), "empty enter empty exit ");
}

TEST_F(LegacyItemInstanceTest, AskingVisibilityMovesPastAHiddenCurrentExchange) {
  DialogItem* item = Item("item", {"A", "B", "C"});
  // Made while A is still visible, so its current exchange is A until visibility is asked for.
  DialogItemInstance instance(item, String(), -1, 0);
  Hide(ExchangeOf(item, 0));
  EXPECT_TRUE(instance.IsVisible());
  // Read after IsVisible on purpose, since that call is what moves the index from 0 to 1.
  EXPECT_EQ(instance.GetCurrentExchangeIndex(), 1);
  Hide(ExchangeOf(item, 1));
  Hide(ExchangeOf(item, 2));
  EXPECT_FALSE(instance.IsVisible());
}

TEST_F(LegacyItemInstanceTest, DisplayTextComesFromAnExchangeWithLines) {
  struct Row {
    uint32_t mBehavior;
    bool mLines;
    const char* mExchangeText;
    const char* mText;
  };
  // The exchange's text needs both to be non-empty and, unless the flag is set, to belong to an
  // exchange with lines; otherwise the item's text is used.
  const Row rows[] = {
      {0, true, "exchange text", "exchange text"},
      {0, false, "exchange text", "item text"},
      {DialogManager::eBehavior_AllowDispTextForEmptyExchanges, false, "exchange text", "exchange text"},
      {0, true, "", "item text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mExchangeText) + (row.mLines ? " with lines" : " without lines"));
    DialogManager::mBehaviorFlags = row.mBehavior;
    DialogItem* item = Item("item", {"A"});
    item->mDispTextProxy.SetText(String("item text"));
    DialogExchange* exchange = ExchangeOf(item, 0);
    exchange->mDispTextProxy.SetText(String(row.mExchangeText));
    if (row.mLines) {
      DialogLine* line = AddElem(*mRes, mRes->mResLines, mNextID, mNextUID++);
      line->mLangResProxy.SetText(String("first line"));
      // The line was added under the current mNextID and is linked by that same id; the increment
      // has to wait until here or the exchange would point at another line.
      legacyrestest::AddLine(*exchange, mNextID++);
    }
    DialogItemInstance instance(item, String(), -1, 0);
    EXPECT_EQ(instance.GetDisplayText(), String(row.mText));
    EXPECT_EQ(instance.GetFirstLineText(), String(row.mLines ? "first line" : ""));
  }
}

TEST_F(LegacyItemInstanceTest, AnExchangeWithAChorePlaysItAndEndsWithIt) {
  ScriptManager::DoString(String("function OnExchangeEnd(id) L('exchange end ' .. id) end"));
  DialogUI::AddExchangeEndCallback(String("OnExchangeEnd"));
  DialogItem* item = Item("item", {"A"});
  ExchangeOf(item, 0)->mhChore = AddChore("line.chore");
  DialogInstance* run = Running();
  // Set to the opposite of the item's mark, so the change seen after Begin must come from the
  // item.
  run->SetSpoken(true);
  item->mbSpoken = false;
  DialogItemInstance instance(item, String(), run->GetID(), 0);
  instance.Begin();
  EXPECT_FALSE(run->IsSpoken());  // the item's mark
  ASSERT_NE(instance.mpController, nullptr);
  // Holds its own reference, because the instance lets go of its controller when the chore ends.
  const Ptr<PlaybackController> controller = instance.mpController;
  EXPECT_EQ(controller->mPriority, DialogItemInstance::kChorePriority);
  EXPECT_FALSE(controller->HasFlag(PlaybackController::eLooping));
  EXPECT_EQ(DialogManager::mPlayingInstanceID, -1);
  EXPECT_EQ(TakeLog(), "A ");

  controller->Kill();  // the chore's end ends the line, once
  EXPECT_TRUE(instance.mbLineDone);
  EXPECT_EQ(instance.mpController, nullptr);
  // One entry in the log shows that the callback ran once, with the id of the running dialog the
  // instance was given.
  EXPECT_EQ(TakeLog(), "exchange end " + std::to_string(run->GetID()) + " ");
  // The chore's end only marks the line as done; finishing the play still takes an update.
  instance.Update();
  EXPECT_TRUE(instance.mbFinished);
}

}  // namespace
}  // namespace legelemtest
