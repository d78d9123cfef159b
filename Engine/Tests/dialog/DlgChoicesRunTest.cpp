// The Choices node at run time: which choices are offered and in what order,
// their display properties, the choices-available callback, taking a choice
// (the jump through the pre-choice, choice and post-choice chains),
// replacing, releasing and cancelling the offered choices, and reading a
// choice's text without leaving a trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DlgKinds2TestSupport.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgChoiceInstance.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeInstanceCancelChoices.h"
#include "dialog/dlg/DlgRequestList.h"
#include "dialog/dlg/DlgStructs.h"

namespace kinds2test {
namespace {

// Empty Parallel nodes after the Choices node: each keeps the run going for
// a frame, so that an offered choice can be taken.
const char* const kHold =
    "node Parallel w1\nend\nnode Parallel w2\nend\nnode Parallel w3\nend\nnode Parallel w4\nend\n"
    "node Parallel w5\nend\nnode Parallel w6\nend\n";

// Choices node 3: "yes" 4 (marker 5), "hidden" 6 (marker 7), "no" 8
// (marker 9), "empty" 10 (no chain), "nowhere" 11 (a chain of an empty
// Parallel 12, which has no class flag 1). With an input condition per
// choice: "yes" 4 (its condition 5, marker 6), "hidden" 7 (marker 9), "no"
// 10 (marker 12), and a last "Cancel Choices" node, when added, is 22.
std::string FiveChoices(const char* conditions = "") {
  return std::string("dialog five.dlog\nfolder F\nchain C\nnode Choices ask\n") + "child Choice yes\n" + conditions +
         "node \"Cancel Choices\" y\n" + "child Choice hidden\n" + conditions + "node \"Cancel Choices\" h\n" +
         "child Choice no\n" + conditions + "node \"Cancel Choices\" n\n" +
         "child Choice empty\nchild Choice nowhere\nnode Parallel dead\nend\nend\n" + kHold;
}

class DlgChoicesRunTest : public Kinds2Fixture {
 protected:
  void SetUp() override {
    Kinds2Fixture::SetUp();
    DlgManager::sChoicesAvailableCallbacks.AddCallback(new CountingCallback(&mAvailable, &mAvailableID));
    DlgManager::sChoicesChangedCallbacks.AddCallback(new CountingCallback(&mChanged, &mChangedID));
  }
  void TearDown() override {
    DlgManager::sChoicesAvailableCallbacks.Clear();
    DlgManager::sChoicesChangedCallbacks.Clear();
    Kinds2Fixture::TearDown();
  }

  // The ids of the choices the run has on offer, in GetActiveChoices order.
  static std::vector<uint64_t> Offered(const Ptr<DlgContext>& run) {
    DCArray<Ptr<DlgChoiceInstance>> active;
    DlgNodeInstanceChoices::GetActiveChoices(run, active);
    std::vector<uint64_t> ids;
    for (const Ptr<DlgChoiceInstance>& choice : active) ids.push_back(choice->mChoiceID.mID.GetCRC());
    return ids;
  }

  // Runs the Choices node 3 once in a new run context; the context.
  Ptr<DlgContext> OfferOnce(const Handle<Dlg>& dlg, Ptr<DlgContext> run = nullptr) {
    if (!run) run = MakeContext(dlg);
    Ptr<DlgNodeInstance> choices;
    mpDlg->FindNode(Id(3))->CreateInstance(choices, run, Handle<Dlg>());
    EXPECT_EQ(choices->Update(), 3);
    return run;
  }

  int32_t mAvailable = 0, mAvailableID = 0;
  int32_t mChanged = 0, mChangedID = 0;
};

TEST_F(DlgChoicesRunTest, OffersTheVisibleChoicesThatLeadSomewhereAndTakesAnUnconditionedOne) {
  const Handle<Dlg> dlg = MakeDialog(FiveChoices());
  Hide(6);
  const int32_t id = mpRoot->RunDialog(MakeContext(dlg), Id(3), false);
  Frame();
  Ptr<DlgInstance> run = mpRoot->FindInstance(id);
  ASSERT_TRUE(run);
  const Ptr<DlgContext> runContext(run.get());
  EXPECT_EQ(Offered(runContext), (std::vector<uint64_t>{4, 8}));
  EXPECT_EQ(Count(3), 1);
  EXPECT_EQ(mAvailable, 0);  // no choice waits for input

  // Neither has a condition: both hold, the first offered wins the jump.
  Frame();
  EXPECT_TRUE(Offered(runContext).empty());
  EXPECT_EQ(Count(5), 1);
  EXPECT_EQ(Count(9), 0);
  run = nullptr;
  for (int32_t frame = 0; frame < 3 && mpRoot->FindInstance(id); ++frame) Frame();
  EXPECT_FALSE(mpRoot->FindInstance(id));
}

TEST_F(DlgChoicesRunTest, WaitsForTheInputOfAChoiceAndCallsTheAvailableCallbacksOnce) {
  const Handle<Dlg> dlg = MakeDialog(FiveChoices("cond DlgConditionInput\n"));
  const int32_t id = mpRoot->RunDialog(MakeContext(dlg), Id(3), false);
  Frame();
  EXPECT_EQ(mAvailable, 1);
  EXPECT_EQ(mAvailableID, id);
  const Ptr<DlgContext> run(mpRoot->FindInstance(id).get());
  ASSERT_TRUE(run);
  DCArray<Ptr<DlgChoiceInstance>> active;
  DlgNodeInstanceChoices::GetActiveChoices(run, active);
  ASSERT_EQ(active.GetSize(), 3);

  Frame();  // no input yet: nothing is taken
  EXPECT_EQ(Offered(run), (std::vector<uint64_t>{4, 7, 10}));

  int32_t input = -1;
  ASSERT_TRUE(active[2]->GetInputConditionID(&input));
  active.ClearElements();
  DlgConditionInstanceInput::SetInputState(input, true);
  Frame();
  EXPECT_TRUE(Offered(run).empty());
  EXPECT_EQ(Count(12), 1);
  EXPECT_EQ(Count(6), 0);
}

TEST_F(DlgChoicesRunTest, ATakenChoiceJumpsThroughTheVisiblePreAndPostChains) {
  // Pre-choice 4 (marker 5), choice 6 (marker 7), post-choice 8 (marker 9).
  struct Row {
    const char* mName;
    bool mbHidePre;
    bool mbHidePost;
    uint64_t mTarget;
    std::vector<uint64_t> mPending;
  };
  const Row rows[] = {
      {"both visible", false, false, 5, {7, 9}},
      {"pre hidden", true, false, 7, {9}},
      {"both hidden", true, true, 7, {}},
  };
  int32_t n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mName);
    mpState->ClearAll();
    const Handle<Dlg> dlg = MakeDialog("dialog pre" + std::to_string(++n) +
                                       ".dlog\nfolder F\nchain C\nnode Choices ask\n"
                                       "child Pre-Choice pre\nnode \"Cancel Choices\" p\n"
                                       "child Choice pick\nnode \"Cancel Choices\" k\n"
                                       "child Post-Choice post\nnode \"Cancel Choices\" q\nend\n" +
                                       kHold);
    if (row.mbHidePre) Hide(4);
    if (row.mbHidePost) Hide(8);
    const int32_t id = mpRoot->RunDialog(MakeContext(dlg), Id(3), false);
    Frame();
    const Ptr<DlgContext> run(mpRoot->FindInstance(id).get());
    ASSERT_TRUE(run);

    DlgNodeInstanceChoices::ProcessChoices(run);
    const DlgContext::Request* jump = run->GetRequestList()->Front();
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->mKind, DlgContext::eRequestJump);
    EXPECT_EQ(jump->mPriority, DlgContext::ePriorityLow);
    auto& args = const_cast<PropertySet&>(jump->mArgs);
    DlgObjID target;
    ASSERT_TRUE(args.GetKeyValue(DlgContext::kJumpToNodeIDKey, &target, 1));
    EXPECT_EQ(target, Id(row.mTarget));
    DCArray<DlgStructs::DlgObjIDAndDlg> pending;
    EXPECT_EQ(args.GetKeyValue(DlgContext::kPendingNodesPostJumpKey, &pending, 1), !row.mPending.empty());
    std::vector<uint64_t> pendingIDs;
    for (const DlgStructs::DlgObjIDAndDlg& entry : pending) {
      pendingIDs.push_back(entry.mID.mID.GetCRC());
      EXPECT_TRUE(entry.mDlg == dlg);
    }
    EXPECT_EQ(pendingIDs, row.mPending);

    // The run plays the chains in that order and ends.
    for (int32_t frame = 0; frame < 5 && mpRoot->FindInstance(id); ++frame) Frame();
    EXPECT_FALSE(mpRoot->FindInstance(id));
    EXPECT_EQ(Count(5), row.mbHidePre ? 0 : 1);
    EXPECT_EQ(Count(7), 1);
    EXPECT_EQ(Count(9), row.mbHidePost ? 0 : 1);
  }
}

TEST_F(DlgChoicesRunTest, OfferingAgainReplacesAndReleasingOrCancellingWithdraws) {
  const Handle<Dlg> dlg = MakeDialog(FiveChoices("cond DlgConditionInput\n") + "node \"Cancel Choices\" cancel\n");
  const Ptr<DlgContext> run = OfferOnce(dlg);
  DCArray<Ptr<DlgChoiceInstance>> first;
  DlgNodeInstanceChoices::GetActiveChoices(run, first);
  ASSERT_EQ(first.GetSize(), 3);
  OfferOnce(dlg, run);
  DCArray<Ptr<DlgChoiceInstance>> second;
  DlgNodeInstanceChoices::GetActiveChoices(run, second);
  ASSERT_EQ(second.GetSize(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(first[i].get(), second[i].get());
  first.ClearElements();
  second.ClearElements();
  EXPECT_EQ(mAvailable, 2);

  // Cancelling: the sets stay, empty; one changed call with the run's id.
  PropertySet* shared = run->GetSharedProps();
  Ptr<DlgNodeInstance> cancel;
  const uint64_t cancelNode = 22;
  ASSERT_NE(mpDlg->FindNode(Id(cancelNode)), nullptr);
  mpDlg->FindNode(Id(cancelNode))->CreateInstance(cancel, run, Handle<Dlg>());
  EXPECT_EQ(cancel->Update(), 3);
  EXPECT_TRUE(Offered(run).empty());
  EXPECT_TRUE(shared->ExistKey(DlgContext::kActiveInstanceChoicesKey, false));
  EXPECT_TRUE(shared->ExistKey(DlgContext::kPendingInstanceChoicesKey, false));
  EXPECT_EQ(mChanged, 1);
  EXPECT_EQ(mChangedID, run->miUniqueID);
  EXPECT_EQ(Count(cancelNode), 1);

  // Releasing at the end of a run removes both sets.
  OfferOnce(dlg, run);
  DlgNodeInstanceChoices::ReleaseAllChoices(run);
  EXPECT_FALSE(shared->ExistKey(DlgContext::kActiveInstanceChoicesKey, false));
  EXPECT_FALSE(shared->ExistKey(DlgContext::kPendingInstanceChoicesKey, false));
}

TEST_F(DlgChoicesRunTest, CancelChoicesOnlyCountsInTextModeAndDoesNothingWhenEvaluating) {
  const Handle<Dlg> dlg = MakeDialog(FiveChoices("cond DlgConditionInput\n") + "node \"Cancel Choices\" cancel\n");
  const uint64_t cancelNode = 22;
  for (int32_t mode : {DlgContext::eModeEvaluate, DlgContext::eModeText}) {
    SCOPED_TRACE(mode);
    const Ptr<DlgContext> run = OfferOnce(dlg);  // offered in the run mode
    const Ptr<DlgContext> other = MakeContext(dlg, mode);
    *other = *run;  // the same run, seen in the other mode
    other->mMode = mode;
    const int32_t before = Count(cancelNode);
    Ptr<DlgNodeInstance> cancel;
    mpDlg->FindNode(Id(cancelNode))->CreateInstance(cancel, other, Handle<Dlg>());
    EXPECT_EQ(cancel->Update(), 3);
    EXPECT_EQ(Offered(run).size(), 3u);
    EXPECT_EQ(Count(cancelNode) - before, mode == DlgContext::eModeText ? 1 : 0);
    EXPECT_EQ(mChanged, 0);
  }
}

TEST_F(DlgChoicesRunTest, CollectsOnlyThePresentationKeysAsDisplayProperties) {
  auto* presentation = new PropertySet;
  const int32_t none = 0;
  presentation->SetKeyValue<String>(Symbol(kChoiceDisplayTextKey), &kChoiceDisplayTextKey, true);
  presentation->SetKeyValue<int32_t>(Symbol(kChoiceIconKey), &none, true);
  Cache().AddObject(ResourceAddress(Symbol(kChoicePresentationModuleName)), presentation,
                    GetTypeDescription<PropertySet>());
  const Handle<Dlg> dlg = MakeDialog(
      "dialog props.dlog\nfolder F\nchain C\nnode Choices ask\n"
      "child Choice yes\nprop \"Choice Display Text\" string \"Yes, please\"\nprop Mood string glad\n"
      "cond DlgConditionInput\n"
      "node \"Cancel Choices\" y\nprop \"Choice Icon\" int 7\nprop Volume int 3\nend\n");
  const Ptr<DlgContext> run = OfferOnce(dlg);
  DCArray<Ptr<DlgChoiceInstance>> active;
  DlgNodeInstanceChoices::GetActiveChoices(run, active);
  ASSERT_EQ(active.GetSize(), 1);
  PropertySet& shown = active[0]->mDisplayProps;
  EXPECT_EQ(Get<String>(shown, "Choice Display Text"), String("Yes, please"));
  EXPECT_EQ(Get<int32_t>(shown, "Choice Icon"), 7);
  EXPECT_FALSE(shown.ExistKey(Symbol("Mood"), true));
  EXPECT_FALSE(shown.ExistKey(Symbol("Volume"), true));
  EXPECT_EQ(static_cast<DlgChild*>(active[0]->GetChoice()), mpDlg->FindChild(Id(4)));
  EXPECT_EQ(active[0]->mChoicesNodeID, Id(3));
}

TEST_F(DlgChoicesRunTest, ReadingAChoicesTextStartsNoRunAndChangesNoState) {
  const Handle<Dlg> dlg = MakeDialog(
      "dialog text.dlog\nfolder F\nchain C\nnode Choices ask\n"
      "child Choice yes\ncond DlgConditionInput\nnode Choices inner\nend\nnode Exchange say\nline 7\nend\n");
  const Ptr<DlgContext> run = OfferOnce(dlg);
  DCArray<Ptr<DlgChoiceInstance>> active;
  DlgNodeInstanceChoices::GetActiveChoices(run, active);
  ASSERT_EQ(active.GetSize(), 1);
  // Ids: the choice 4, its condition 5, the inner Choices node 6, the
  // Exchange node 7.
  EXPECT_EQ(active[0]->GetText(), String());  // no language data here: the line reads empty
  EXPECT_EQ(Count(6), 0);
  EXPECT_EQ(Count(7), 0);
  EXPECT_EQ(mpRoot->GetInstanceCount(), 0);
  EXPECT_EQ(mAvailable, 1);
  EXPECT_EQ(Offered(run).size(), 1u);
}

}  // namespace
}  // namespace kinds2test
