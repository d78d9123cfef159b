// The legacy dialog and branch instances: start branch, branch stack,
// priorities, enter, choice and exit items, exit triggers, jumps, background
// chores and the element state sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LegacyElemTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ChoreInst.h"
#include "dialog/legacy/DialogBranchInstance.h"
#include "dialog/legacy/DialogDialogInstance.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogRunScope.h"

namespace legelemtest {
namespace {

class LegacyElementInstanceTest : public LegacyElemFixture {
 protected:
  // The line of the running item ends, and the next update ends the item.
  static void FinishLine(DialogDialogInstance& dialog) {
    dialog.EndCurrentLine();
    dialog.Update();
  }
  static std::string ActiveBranchName(DialogDialogInstance& dialog) {
    DialogBranchInstance* branch = dialog.GetActiveBranchInstance();
    if (!branch) return "<none>";
    return branch->GetElement() ? branch->GetElement()->mName.c_str() : "<no branch>";
  }
  static std::vector<std::string> ChoiceNames(DialogBranchInstance& branch) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < branch.GetNumChoices(); ++i) names.push_back(branch.GetChoiceName(i).c_str());
    return names;
  }
};

TEST_F(LegacyElementInstanceTest, TheStartBranchIsTheRequestedOneOrTheOneNamedStart) {
  struct Row {
    std::vector<const char*> mBranches;
    const char* mRequested;
    const char* mStartsAt;  // "<none>": the dialog finishes on its first Continue
  };
  const Row rows[] = {
      {{"Intro", "START"}, "", "START"},
      {{"start", "Start"}, "", "start"},  // the first in order
      {{"a", "B"}, "b", "B"},             // any case
      {{"start"}, "elsewhere", "<none>"},
      {{"intro"}, "", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mRequested);
    std::vector<DialogBranch*> branches;
    for (const char* name : row.mBranches) branches.push_back(Branch(name, {Item("choice", {"x"})}));
    DialogDialog* dialog = Dialog("talk", {});
    for (DialogBranch* branch : branches) dialog->mBranches.Add(IdOf(mRes->mResBranches, branch));
    DialogDialogInstance instance(dialog, String(), -1, -998, String(row.mRequested));
    EXPECT_EQ(ActiveBranchName(instance), row.mStartsAt);
    EXPECT_EQ(instance.mBranchStack.GetSize(), std::string(row.mStartsAt) == "<none>" ? 0 : 1);
    instance.Continue();
    EXPECT_EQ(instance.mbFinished, std::string(row.mStartsAt) == "<none>");
  }
}

TEST_F(LegacyElementInstanceTest, AMissingDialogFinishesAndAMissingBranchEndsWhenAdvanced) {
  DialogDialogInstance orphan(nullptr, String(), -1, -998, String("start"));
  EXPECT_EQ(orphan.GetActiveBranchInstance(), nullptr);
  orphan.Continue();
  EXPECT_TRUE(orphan.mbFinished);

  DialogBranch* start = Branch("start", {Item("hello", {"a"})});
  DialogBranch* other = Branch("other", {Item("bye", {"b"})});
  DialogDialogInstance instance(Dialog("talk", {start, other}), String(), -1, -998, String());
  instance.SetBranch(String("OTHER"));
  EXPECT_EQ(ActiveBranchName(instance), "other");
  EXPECT_EQ(instance.mBranchStack.GetSize(), 1);
  // A name the dialog lacks still replaces the stack, by a branch instance
  // without a branch; advanced, it ends, and the dialog with it.
  instance.SetBranch(String("nowhere"));
  EXPECT_EQ(ActiveBranchName(instance), "<no branch>");
  EXPECT_EQ(instance.mBranchStack.GetSize(), 1);
  instance.Continue();
  EXPECT_FALSE(instance.mbFinished);
  instance.Update();
  EXPECT_TRUE(instance.mbFinished);
}

TEST_F(LegacyElementInstanceTest, PrioritiesGrowTwentyPerBranchLevelAndTenForItems) {
  DialogItem* ask = Item("ask", {"ask"});
  mRes->GetResExchange(ask->mExchanges[0])->mBranchLink = "deeper";
  DialogBranch* start = Branch("start", {ask});
  DialogBranch* deeper = Branch("deeper", {Item("more", {"more"})});
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {start, deeper}), String(), run->GetID(), -998, String());
  dialog.Continue();
  DialogBranchInstance* first = dialog.GetActiveBranchInstance();
  ASSERT_NE(first, nullptr);
  first->SelectChoice(0);
  ASSERT_NE(first->GetItemInstance(), nullptr);
  const int32_t firstItem = first->GetItemInstance()->mBGChorePriority;
  FinishLine(dialog);  // the exchange links to "deeper"
  ASSERT_EQ(ActiveBranchName(dialog), "deeper");
  DialogBranchInstance* second = dialog.GetActiveBranchInstance();
  second->SelectChoice(0);
  ASSERT_NE(second->GetItemInstance(), nullptr);

  struct Row {
    const char* mWhat;
    int32_t mPriority;
    int32_t mExpected;
  };
  const Row rows[] = {
      {"dialog", dialog.mBGChorePriority, -998},
      {"first branch", first->mBGChorePriority, -978},
      {"item of the first branch", firstItem, -968},
      {"branch jumped to", second->mBGChorePriority, -958},
      {"item of that branch", second->GetItemInstance()->mBGChorePriority, -948},
  };
  for (const Row& row : rows) EXPECT_EQ(row.mPriority, row.mExpected) << row.mWhat;
}

TEST_F(LegacyElementInstanceTest, ExitTriggersPopTheBranchOrEndTheDialog) {
  struct Row {
    const char* mChoice;
    int32_t mTrigger;
    bool mFinished;
    const char* mActiveAfter;
  };
  const Row rows[] = {
      {"stay", 0, false, "inner"},   // choices offered again
      {"leave", 1, false, "start"},  // back to the branch below, its choices again
      {"end", 2, true, "<none>"},    // the whole dialog, though a branch is below
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mChoice);
    DialogItem* go = Item("go", {"go"});
    go->mBranchLink = "inner";
    DialogItem* choice = Item(row.mChoice, {row.mChoice});
    mRes->GetResExchange(choice->mExchanges[0])->mExitTrigger = row.mTrigger;
    DialogDialog* talk = Dialog("talk", {Branch("start", {go}), Branch("inner", {choice})});
    DialogInstance* run = Running();
    DialogDialogInstance dialog(talk, String(), run->GetID(), -998, String());
    dialog.Continue();
    dialog.GetActiveBranchInstance()->SelectChoice(0);
    FinishLine(dialog);
    ASSERT_EQ(ActiveBranchName(dialog), "inner");
    EXPECT_EQ(dialog.mBranchStack.GetSize(), 2);
    dialog.GetActiveBranchInstance()->SelectChoice(0);
    FinishLine(dialog);
    EXPECT_EQ(dialog.mbFinished, row.mFinished);
    EXPECT_EQ(ActiveBranchName(dialog), row.mActiveAfter);
    if (!row.mFinished) {
      EXPECT_EQ(ChoiceNames(*dialog.GetActiveBranchInstance()), std::vector<std::string>{row.mTrigger ? "go" : row.mChoice});
    }
  }
}

TEST_F(LegacyElementInstanceTest, AJumpToAMissingBranchEndsTheJumpingBranch) {
  DialogItem* go = Item("go", {"go"});
  go->mBranchLink = "nowhere";
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {Branch("start", {go})}), String(), run->GetID(), -998, String());
  dialog.Continue();
  dialog.GetActiveBranchInstance()->SelectChoice(0);
  FinishLine(dialog);
  EXPECT_TRUE(dialog.mbFinished);
}

TEST_F(LegacyElementInstanceTest, BranchesWhoseItemsDependOnThemselvesEnd) {
  // Every choice needs an open branch that only its own hidden items could
  // open: nothing is offered, the branch exits and the dialog ends.
  DialogItem* a = Item("a", {"a"});
  DialogItem* b = Item("b", {"b"});
  a->mDependentVisBranch = "start";
  b->mDependentVisBranch = "other";
  DialogItem* c = Item("c", {"c"});
  c->mDependentVisBranch = "start";
  DialogBranch* start = Branch("start", {a, b});
  start->mExitScript = "L('start exit')";
  DialogDialog* talk = Dialog("talk", {start, Branch("other", {c})});
  DialogInstance* run = Running();
  DialogDialogInstance dialog(talk, String(), run->GetID(), -998, String());
  dialog.Continue();
  EXPECT_EQ(dialog.GetActiveBranchInstance()->GetNumChoices(), 0);
  EXPECT_EQ(dialog.GetActiveBranchInstance()->mState, DialogBranchInstance::eState_Ended);
  dialog.Update();
  EXPECT_TRUE(dialog.mbFinished);
  EXPECT_EQ(TakeLog(), "start exit ");
}

TEST_F(LegacyElementInstanceTest, TheFirstPlayableEnterItemPlaysOnceThenTheChoices) {
  struct Row {
    uint32_t mBehavior;
    const char* mLog;
  };
  const Row rows[] = {
      {0, "second "},
      {DialogManager::eBehavior_BCEnterItem, "first "},  // taken untested
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mBehavior);
    DialogManager::mBehaviorFlags = row.mBehavior;
    // A fallback item is never playable, but it can play once chosen.
    DialogItem* first = Item("first", {"first"});
    first->mbFallbackModeOn = true;
    DialogItem* second = Item("second", {"second"});
    DialogBranch* start = Branch("start", {Item("choice", {"choice"})}, {first, second});
    DialogInstance* run = Running();
    DialogDialogInstance dialog(Dialog("talk", {start}), String(), run->GetID(), -998, String());
    dialog.Continue();
    EXPECT_EQ(dialog.GetActiveBranchInstance()->GetNumChoices(), 0);  // an enter item plays
    FinishLine(dialog);
    EXPECT_EQ(TakeLog(), row.mLog);
    EXPECT_EQ(ChoiceNames(*dialog.GetActiveBranchInstance()), std::vector<std::string>{"choice"});
    // After a choice the choices come again, without another enter item.
    dialog.GetActiveBranchInstance()->SelectChoice(0);
    FinishLine(dialog);
    EXPECT_EQ(TakeLog(), "choice ");
    EXPECT_EQ(dialog.GetActiveBranchInstance()->GetNumChoices(), 1);
  }
}

TEST_F(LegacyElementInstanceTest, AFallbackItemIsOfferedWhenItsListHasNothingPlayable) {
  DialogItem* hidden = Item("hidden", {"hidden"});
  hidden->mDependentVisBranch = "nowhere";
  DialogItem* fallback = Item("fallback", {"fallback"});
  fallback->mbFallbackModeOn = true;
  fallback->mFallbackInput = DialogBranchInstance::eList_Enter;  // no enter items at all
  DialogItem* ordinaryFallback = Item("ordinary fallback", {"of"});
  ordinaryFallback->mbFallbackModeOn = true;  // its own list has "visible" below
  DialogItem* visible = Item("visible", {"visible"});

  DialogBranch* start = Branch("start", {hidden, fallback});
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {start}), String(), run->GetID(), -998, String());
  dialog.Continue();
  EXPECT_EQ(ChoiceNames(*dialog.GetActiveBranchInstance()), std::vector<std::string>{"fallback"});

  DialogBranch* other = Branch("start", {ordinaryFallback, visible});
  DialogDialogInstance second(Dialog("other", {other}), String(), run->GetID(), -998, String());
  second.Continue();
  EXPECT_EQ(ChoiceNames(*second.GetActiveBranchInstance()), std::vector<std::string>{"visible"});
}

TEST_F(LegacyElementInstanceTest, OneGameTakesItsFirstExitItemWithoutATest) {
  struct Row {
    const char* mGame;
    const char* mLog;
  };
  const Row rows[] = {{"Dravo1", "x1 "}, {"dRAVO1", "x1 "}, {"Dravo2", "x2 "}, {"", "x2 "}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mGame);
    ProgramServices::SetGameName(row.mGame);
    DialogItem* x1 = Item("x1", {"x1"});
    x1->mbFallbackModeOn = true;  // never playable, but it can play once chosen
    DialogItem* x2 = Item("x2", {"x2"});
    DialogBranch* start = Branch("start", {}, {}, {x1, x2});  // no choices: straight to the exit
    DialogInstance* run = Running();
    DialogDialogInstance dialog(Dialog("talk", {start}), String(), run->GetID(), -998, String());
    dialog.Continue();
    FinishLine(dialog);
    EXPECT_EQ(TakeLog(), row.mLog);
    EXPECT_TRUE(dialog.mbFinished);
  }
}

TEST_F(LegacyElementInstanceTest, AJumpRequestedFromOutside) {
  struct Row {
    const char* mWhen;
    bool mDuringLine;
  };
  for (const Row& row : {Row{"while choices wait", false}, Row{"while a line plays", true}}) {
    SCOPED_TRACE(row.mWhen);
    DialogItem* go = Item("go", {"go"});
    go->mBranchLink = "elsewhere";  // replaced by the requested jump
    DialogDialog* talk =
        Dialog("talk", {Branch("start", {go}), Branch("elsewhere", {Item("e", {"e"})}), Branch("target", {Item("t", {"t"})})});
    DialogInstance* run = Running();
    DialogDialogInstance dialog(talk, String(), run->GetID(), -998, String());
    dialog.Continue();
    if (row.mDuringLine) dialog.GetActiveBranchInstance()->SelectChoice(0);
    dialog.GetActiveBranchInstance()->RequestJump(String("target"));
    if (row.mDuringLine) {
      dialog.Update();  // the line still plays
      EXPECT_EQ(ActiveBranchName(dialog), "start");
      dialog.EndCurrentLine();
    }
    dialog.Update();
    EXPECT_EQ(ActiveBranchName(dialog), "target");
    EXPECT_EQ(dialog.mBranchStack.GetSize(), 2);
  }
}

TEST_F(LegacyElementInstanceTest, NestedBackgroundChoresPushOnlyWithBehaviorBit4) {
  struct Row {
    uint32_t mBehavior;
    std::vector<int32_t> mStack;
    bool mBranchOwns;
  };
  const Row rows[] = {
      {0, {-998}, false},
      {DialogManager::eBehavior_BGChoreVersion2, {-998, -978}, true},
  };
  const Handle<Chore> chore = AddChore("room.chore");
  const Symbol name("room.chore");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mBehavior);
    DialogManager::mBehaviorFlags = row.mBehavior;
    DialogBranch* start = Branch("start", {Item("wait", {"wait"})});
    start->mhBackgroundChore = chore;
    DialogDialog* talk = Dialog("talk", {start});
    talk->mhBackgroundChore = chore;
    DialogInstance* run = Running();
    {
      DialogDialogInstance dialog(talk, String(), run->GetID(), -998, String());
      dialog.Continue();
      DialogBranchInstance* branch = dialog.GetActiveBranchInstance();
      EXPECT_TRUE(dialog.mbOwnsBGChore);
      EXPECT_TRUE(branch->mbBGChoreStarted);
      EXPECT_EQ(branch->mbOwnsBGChore, row.mBranchOwns);
      ASSERT_TRUE(run->HasBGChore(name));
      const DArray<int32_t>& stack = run->mBGChores[name].mPriorityStack;
      EXPECT_EQ(std::vector<int32_t>(stack.mpStorage, stack.mpStorage + stack.GetSize()), row.mStack);
      dialog.Finish();  // every request popped: the chore stops
      EXPECT_FALSE(run->HasBGChore(name));
    }
  }
}

// A background chore stopped in the frame it started in ends at once, its
// instance with it: a fading one fades out from nothing, which ends it
// without a kill.
TEST_F(LegacyElementInstanceTest, ABackgroundChoreStoppedInItsFirstFrameEndsWhole) {
  for (bool fades : {false, true}) {
    SCOPED_TRACE(fades ? "fading" : "plain");
    const char* name = fades ? "fading.chore" : "plain.chore";
    const Handle<Chore> chore = AddChore(name);
    if (fades) chore.Get()->mFlags.mFlags |= Chore::eFlag_BackgroundFade;
    DialogInstance* run = Running();
    const int32_t before = ChoreInst::GetList().GetCount();
    run->PlayBGChore(Symbol(name), 5);
    ASSERT_TRUE(run->HasBGChore(Symbol(name)));
    const Ptr<PlaybackController> controller = run->mBGChores[Symbol(name)].mChorePBC;
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->HasFlag(PlaybackController::eFadingIn), fades);
    ChoreInst* inst = controller->GetObjData<ChoreInst>(Symbol());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(ChoreInst::GetList().GetCount(), before + 1);
    run->StopBGChore(Symbol(name));
    EXPECT_FALSE(run->HasBGChore(Symbol(name)));
    EXPECT_TRUE(controller->HasFlag(PlaybackController::eFinished));
    EXPECT_FALSE(controller->HasFlag(PlaybackController::ePlaying));
    EXPECT_EQ(inst->GetController(), nullptr) << "the instance saw its controller end";
    EXPECT_EQ(ChoreInst::GetList().GetCount(), before);
  }
}

// Branch A jumps to B, both with background chore X and behaviour bit 4
// off: A lets X go when it jumps, B requests it again. When B then jumps to
// a branch the dialog lacks, B is popped while its dialog's step runs (its
// memory waits for the step), and A continues: X must stop for B before A
// asks for it, so that A requests it again and X plays on.
TEST_F(LegacyElementInstanceTest, ABranchPoppedDuringAStepGivesBackItsChoreBeforeTheBranchBelowGoesOn) {
  DialogManager::mBehaviorFlags = 0;
  const Handle<Chore> chore = AddChore("room.chore");
  const Symbol name("room.chore");
  DialogItem* toB = Item("to b", {"go"});
  toB->mBranchLink = "b";
  DialogItem* toNowhere = Item("to nowhere", {"off"});
  toNowhere->mBranchLink = "nowhere";
  DialogBranch* a = Branch("start", {toB});
  a->mhBackgroundChore = chore;
  DialogBranch* b = Branch("b", {toNowhere});
  b->mhBackgroundChore = chore;
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {a, b}), String(), run->GetID(), -998, String());
  dialog.Continue();
  dialog.GetActiveBranchInstance()->SelectChoice(0);
  FinishLine(dialog);
  ASSERT_EQ(ActiveBranchName(dialog), "b");
  ASSERT_TRUE(dialog.GetActiveBranchInstance()->mbOwnsBGChore);

  dialog.GetActiveBranchInstance()->SelectChoice(0);
  {
    const DialogRunScope step;
    FinishLine(dialog);
    EXPECT_EQ(ActiveBranchName(dialog), "start");
  }
  EXPECT_FALSE(dialog.mbFinished);
  EXPECT_TRUE(dialog.GetActiveBranchInstance()->mbOwnsBGChore);
  ASSERT_TRUE(run->HasBGChore(name));
  EXPECT_EQ(run->mBGChores[name].mPriorityStack.GetSize(), 1);
}

// Items A and B share background chore X (behaviour bit 4 off). B is
// chosen while A plays: A gives X back before B begins, so B requests X
// afresh and owns it; when B ends X stops. Were A's request kept, B would
// find X playing, request nothing, and X would play on after B for nobody.
// A branch set while A plays gives X back at once likewise.
TEST_F(LegacyElementInstanceTest, AnItemReplacedBeforeItsEndGivesBackItsChoreBeforeTheNextBegins) {
  DialogManager::mBehaviorFlags = 0;
  const Handle<Chore> chore = AddChore("item.chore");
  const Symbol name("item.chore");
  DialogItem* a = Item("a", {"hello"});
  a->mhBackgroundChore = chore;
  DialogItem* b = Item("b", {"there"});
  b->mhBackgroundChore = chore;
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {Branch("start", {a, b}), Branch("other", {Item("c", {"c"})})}),
                              String(), run->GetID(), -998, String());
  dialog.Continue();
  DialogBranchInstance* branch = dialog.GetActiveBranchInstance();
  ASSERT_EQ(ChoiceNames(*branch), (std::vector<std::string>{"a", "b"}));
  branch->SelectChoice(0);
  ASSERT_TRUE(branch->GetItemInstance()->mbOwnsBGChore);

  branch->SelectChoice(1);
  ASSERT_NE(branch->GetItemInstance(), nullptr);
  EXPECT_TRUE(branch->GetItemInstance()->mbOwnsBGChore) << "requested afresh by the item that replaced A";
  ASSERT_TRUE(run->HasBGChore(name));
  EXPECT_EQ(run->mBGChores[name].mPriorityStack.GetSize(), 1);
  FinishLine(dialog);
  EXPECT_FALSE(run->HasBGChore(name)) << "B's end popped the only request";

  dialog.GetActiveBranchInstance()->SelectChoice(0);
  ASSERT_TRUE(run->HasBGChore(name));
  dialog.SetBranch(String("other"));
  EXPECT_FALSE(run->HasBGChore(name)) << "the item left with its branch";
}

TEST_F(LegacyElementInstanceTest, ALineThatEndsAfterItsDialogStoppedEndsTheDialog) {
  DialogItem* bye = Item("bye", {"bye"});
  DialogBranch* start = Branch("start", {Item("talk", {"talk"})}, {}, {bye});
  DialogInstance* run = Running();
  DialogDialogInstance dialog(Dialog("talk", {start}), String(), run->GetID(), -998, String());
  dialog.Continue();
  dialog.GetActiveBranchInstance()->SelectChoice(0);
  run->Finish();  // stopped while the line plays
  FinishLine(dialog);
  // The branch leaves through its exit item instead of offering choices.
  EXPECT_EQ(TakeLog(), "talk bye ");
  EXPECT_FALSE(dialog.mbFinished);
  FinishLine(dialog);
  EXPECT_TRUE(dialog.mbFinished);
}

TEST_F(LegacyElementInstanceTest, ElementStateSetsArePrunedToWhatDiffersFromTheDefaults) {
  Handle<PropertySet> defaults;
  PropertySet& itemDefaults = MakeNamed(DialogBase::kDefaultItemProps, &defaults);
  Put(itemDefaults, DialogItemInstance::kVisibleKey, true);
  Put(itemDefaults, DialogItemInstance::kCurrentExchangeKey, int32_t{0});
  DialogItem* same = Item("same", {"a", "b"});
  DialogItem* moved = Item("moved", {"a", "b"});
  DialogBranch* branch = Branch("start", {});

  // A set with nothing of its own goes at once.
  {
    DialogBranchInstance instance(branch, String(), -1, 0);
    ASSERT_NE(instance.GetStateProps(), nullptr);
    EXPECT_NE(StateOf(*branch), nullptr);
  }
  EXPECT_EQ(StateOf(*branch), nullptr);

  // Keys equal to the defaults go when the instance does; a set left empty
  // goes at the manager's next update, one with keys of its own stays.
  { DialogItemInstance instance(same, String(), -1, 0); }
  {
    DialogItemInstance instance(moved, String(), -1, 0);
    instance.SetCurrentExchangeIndex(1);
  }
  ASSERT_NE(StateOf(*same), nullptr);
  EXPECT_EQ(StateOf(*same)->GetNumKeys(false), 0);
  ASSERT_NE(StateOf(*moved), nullptr);
  EXPECT_TRUE(StateOf(*moved)->IsMyParent(defaults, false));
  EXPECT_FALSE(StateOf(*moved)->ExistKey(Symbol(DialogItemInstance::kVisibleKey), false));
  EXPECT_TRUE(StateOf(*moved)->ExistKey(Symbol(DialogItemInstance::kCurrentExchangeKey), false));
  DialogManager::Update();
  EXPECT_EQ(StateOf(*same), nullptr);
  ASSERT_NE(StateOf(*moved), nullptr);

  // The state outlives the instance: the next one continues from it.
  DialogItemInstance again(moved, String(), -1, 0);
  EXPECT_EQ(again.GetCurrentExchangeIndex(), 1);
  EXPECT_TRUE(again.GetVisible());  // from the defaults
}

TEST_F(LegacyElementInstanceTest, InstancesOfOneElementShareItsStateUnlessNamedApart) {
  DialogItem* item = Item("solo", {"a", "b", "c"});
  DialogItemInstance solo(item, String(), -1, -998);
  DialogItemInstance fromBranch(item, String(), 7, -968);
  DialogItemInstance named(item, String("custom key"), -1, 0);
  solo.SetCurrentExchangeIndex(2);
  EXPECT_EQ(fromBranch.GetCurrentExchangeIndex(), 2);
  EXPECT_EQ(named.GetCurrentExchangeIndex(), 0);
  EXPECT_EQ(solo.mStateKeyName, String(item->mUID));
}

}  // namespace
}  // namespace legelemtest
