// A dialog run on its own: the chain walk (hidden nodes passed in the same
// step), the end of a run, stopping after a node, requests and jumps with
// pending nodes, the node budget, and the bounds that keep a step from
// looping for ever.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DlgRunTestSupport.h"
#include "gamelogic/EventLogMgr.h"

namespace rtrunstest {
namespace {

// Tests link StepNodes into small dialogs, drive a run with Update and read the result from a
// shared log of "update", "terminate" and "end" lines. The list given to a node holds the answers
// of its successive updates: 1 is ready, 2 keeps control, 3 completes and 4 is stopped. A node
// with {2, 3} therefore holds the first step and completes in the second.
class DlgInstanceTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    EventLogMgr::Create();                     // the runs record their nodes through its hooks
  }
  // A started run of the dialog from node start.
  Ptr<DlgInstance> Begin(const HeldRunDialog& dialog, uint64_t start, int32_t mode = DlgContext::eModeRun) {
    // The handle argument stays empty because the context already carries the dialog that the
    // start id is looked up in.
    Ptr<DlgInstance> run(new DlgInstance(NewContext(dialog, mode), Handle<Dlg>(), RunId(start)));
    // Added before Start, so an end at any later point is logged, together with the run's unique
    // id.
    run->mEndCallbacks.AddCallback(NoteIdFunction<kEnd>());
    // Start already makes the first node current, but the state stays Created and no node is
    // updated until the first Update.
    run->Start();
    return run;
  }
  static uint64_t CurrentNode(const Ptr<DlgInstance>& run) {
    // 0 means that no node is current, so test dialogs must not use 0 as a node number.
    if (!run->mpCurrentNodeInstance) return 0;
    // The cast is valid only while the nodes of the dialog are StepNodes.
    return static_cast<StepNode*>(run->mpCurrentNodeInstance->mpNode.Get())->Number();
  }
  static std::vector<std::string> Updates() {
    std::vector<std::string> out;
    for (const std::string& e : Log()) {
      // A match at position 0 is a prefix test. It drops the "terminate" and "end" lines and keeps
      // the order of the updates.
      if (e.rfind("update ", 0) == 0) out.push_back(e);
    }
    return out;
  }
};

// Global because the observer is a plain function with no object to write to. Tests clear it
// before they install the observer.
std::vector<std::string> gDatumNodes;
void NoteDatum(const char* name, const Symbol& value, int32_t level, uint32_t flags) {
  // Name, level and flags must all match, so a datum recorded at another level would be missing
  // from the list and fail the tests that expect it.
  if (std::string(name) == "Executing Dialog Node" && level == 10 && flags == 0) {
    gDatumNodes.push_back(std::to_string(value.GetCRC()));
  }
}

// In one Update node 1 completes, node 2 is made but passed over as hidden, node 3 completes, and
// node 4 answers 2 and so ends the step.
TEST_F(DlgInstanceTest, WalksTheChainPassingHiddenNodesInTheSameStep) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 2, {3});
  dialog.Step(2, 3)->mbHidden = true;
  dialog.Step(3, 4, {3});
  dialog.Step(4, 0, {2});
  const Ptr<DlgInstance> run = Begin(dialog, 1);
  EXPECT_EQ(run->mState, DlgInstance::eState_Created);

  gDatumNodes.clear();
  EventLogMgr::SetSymbolDatumObserver(&NoteDatum);
  EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
  // The observer is static and would otherwise stay installed after this test.
  EventLogMgr::SetSymbolDatumObserver(nullptr);

  EXPECT_EQ(Updates(), (std::vector<std::string>{"update 1", "update 3", "update 4"}));
  EXPECT_EQ(dialog.Get(2)->mInstancesMade, 1) << "made, found hidden and dropped";
  EXPECT_EQ(CurrentNode(run), 4u);
  EXPECT_EQ(gDatumNodes, (std::vector<std::string>{"1", "3", "4"})) << "one datum per node begun";
  EXPECT_EQ(run->mState, DlgInstance::eState_Running);

  // The node keeps control: the next step updates it again, with no datum.
  gDatumNodes.clear();
  EventLogMgr::SetSymbolDatumObserver(&NoteDatum);
  EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
  EventLogMgr::SetSymbolDatumObserver(nullptr);
  EXPECT_TRUE(gDatumNodes.empty());
  // The log was not cleared between the steps, so 2 means one update in each.
  EXPECT_EQ(CountOf("update 4"), 2);
  EXPECT_EQ(CountOf("end " + std::to_string(run->miUniqueID)), 0);
}

TEST_F(DlgInstanceTest, EvaluationRunsRecordNoNodeData) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const Ptr<DlgInstance> run = Begin(dialog, 1, DlgContext::eModeEvaluate);
  gDatumNodes.clear();
  EventLogMgr::SetSymbolDatumObserver(&NoteDatum);
  run->Update();
  EventLogMgr::SetSymbolDatumObserver(nullptr);
  EXPECT_TRUE(gDatumNodes.empty());
  // The node itself still runs in this mode; only its datum is left out.
  EXPECT_EQ(CountOf("update 1"), 1);
}

TEST_F(DlgInstanceTest, FinishesWithItsEndCallbacksWhenTheChainEnds) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 2, {3});
  dialog.Step(2, 0, {3});
  const Ptr<DlgInstance> run = Begin(dialog, 1);
  // The unique id in the line keeps this run's end apart from that of the second run, which shares
  // the log.
  const std::string end = "end " + std::to_string(run->miUniqueID);
  // Both nodes complete at once, so a single Update plays the whole chain and also ends the run.
  EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
  EXPECT_EQ(run->mState, DlgInstance::eState_Finished);
  EXPECT_EQ(CountOf(end), 1);
  EXPECT_FALSE(run->mpCurrentNodeInstance);

  // A start node that the dialog does not hold leaves nothing to run.
  const Ptr<DlgInstance> missing = Begin(dialog, 99);
  EXPECT_EQ(missing->Update(), DlgInstance::eState_Finished);
  // These are the two updates of the first run. The log still holds them, and the second run added
  // none.
  EXPECT_TRUE(Updates().size() == 2u);
}

TEST_F(DlgInstanceTest, StopsAfterTheCurrentNodeCompletes) {
  HeldRunDialog dialog(Table());
  // The answers {2, 3} make node 1 hold the first step, so the stop mark can be set while it is in
  // control. It then completes in the second step.
  dialog.Step(1, 2, {2, 3});
  dialog.Step(2, 0, {3});
  const Ptr<DlgInstance> run = Begin(dialog, 1);
  EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
  run->SetStopAfterNodeCompletes();
  // The run answers Stopped, not Finished: the node is gone, but ending the run is left to the
  // request that is checked below.
  EXPECT_EQ(run->Update(), DlgInstance::eState_Stopped);
  EXPECT_EQ(run->mState, DlgInstance::eState_Stopped);
  EXPECT_FALSE(run->mpCurrentNodeInstance);
  EXPECT_FALSE(run->mbStopAfterNodeCompletes) << "cleared when it acts";
  EXPECT_EQ(CountOf("update 2"), 0) << "the following node is not started";
  DlgRequestList* requests = run->GetRequestList();
  ASSERT_NE(requests, nullptr);
  ASSERT_EQ(requests->GetCount(), 1);
  EXPECT_EQ(requests->Front()->mKind, DlgContext::eRequestExit);
  EXPECT_EQ(requests->Front()->mPriority, 1000);
  const std::string end = "end " + std::to_string(run->miUniqueID);
  EXPECT_EQ(CountOf(end), 0) << "the exit request ends it later";

  // The mask must include the exit bit, or the request would stay in the list.
  const uint32_t rootMask = DlgExecutor::eDlgRequestMask_Jump | DlgExecutor::eDlgRequestMask_Exit;
  EXPECT_TRUE(run->ProcessRequests(&rootMask));
  // Stopping takes three calls in this order: the Update that queues the exit, ProcessRequests
  // that acts on it, and this Update, which finishes the run and fires the end callback.
  EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
  EXPECT_EQ(CountOf(end), 1);
  EXPECT_EQ(CountOf("update 2"), 0);
}

TEST_F(DlgInstanceTest, StopsAtOnceWhenTheStopMarkMeetsAHiddenNode) {
  HeldRunDialog dialog(Table());
  // Passing a hidden node counts as completing it, so the mark acts before node 2 gets its turn.
  dialog.Step(1, 2, {3})->mbHidden = true;
  dialog.Step(2, 0, {3});
  const Ptr<DlgInstance> run = Begin(dialog, 1);
  run->SetStopAfterNodeCompletes();
  EXPECT_EQ(run->Update(), DlgInstance::eState_Stopped);
  EXPECT_TRUE(Updates().empty()) << "neither the hidden node nor the next is updated";
}

// Each case puts the tested kind at the front of the list and an exit request behind it. With a
// jump in front and a mask that allows exits, nothing happens: the exit is allowed but not first,
// so it must wait.
TEST_F(DlgInstanceTest, ActsOnTheFirstRequestOnlyWhenTheMaskAllowsIt) {
  using E = DlgExecutor;
  struct Case {
    int32_t mKind;
    uint32_t mMask;
    bool mActs;
  };
  const Case cases[] = {
      {DlgContext::eRequestJump, E::eDlgRequestMask_Jump, true},
      {DlgContext::eRequestJump, E::eDlgRequestMask_Exit | E::eDlgRequestMask_Kind2, false},
      {DlgContext::eRequestExit, E::eDlgRequestMask_Exit, true},
      {DlgContext::eRequestExit, E::eDlgRequestMask_Jump, false},
      {DlgContext::eRequestReturn, E::eDlgRequestMask_Kind2, true},
      {DlgContext::eRequestReturn, E::eDlgRequestMask_Jump | E::eDlgRequestMask_Exit, false},
      {DlgContext::eRequestStop, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.mKind) + " mask " + std::to_string(c.mMask));
    HeldRunDialog dialog(Table());
    dialog.Step(1, 0, {2});
    dialog.Step(5, 0, {2});
    const Ptr<DlgInstance> run = Begin(dialog, 1);
    DlgRequestList* requests = run->GetRequestList();
    ASSERT_NE(requests, nullptr);
    // It goes in before the exit and with the higher number, 5000 against 1000, which makes it the
    // front request.
    DlgContext::Request* first = requests->Insert(c.mKind, 5000);
    const DlgObjID target = RunId(5);
    const Handle<Dlg> targetDlg = dialog.mHandle;
    // The target is set whatever the kind. Exit and return cases still end with no current node,
    // so they do not go to node 5.
    first->mArgs.SetKeyValue(DlgContext::kJumpToNodeIDKey, &target, true);
    first->mArgs.SetKeyValue(DlgContext::kJumpToNodeDlgKey, &targetDlg, true);
    requests->Insert(DlgContext::eRequestExit, 1000);

    EXPECT_EQ(run->ProcessRequests(&c.mMask), c.mActs);
    EXPECT_EQ(requests->GetCount(), c.mActs ? 0 : 2) << "acting empties the whole list";
    if (!c.mActs) {
      // A refused request leaves the run untouched, still on the node that Start made current.
      EXPECT_EQ(CurrentNode(run), 1u);
    } else if (c.mKind == DlgContext::eRequestJump) {
      EXPECT_EQ(CurrentNode(run), 5u);
      EXPECT_EQ(CountOf("terminate 1"), 1) << "the node jumped away from is terminated";
    } else {
      EXPECT_FALSE(run->mpCurrentNodeInstance);
      EXPECT_EQ(CountOf("terminate 1"), 0) << "released without Terminate";
    }
    // The counts of "terminate 1" are absolute, so lines from this case must not reach the next
    // one.
    Log().clear();
  }
}

TEST_F(DlgInstanceTest, AJumpReplacesThePendingNodesWhichThenRunInTheirOwnDialogs) {
  HeldRunDialog here(Table());
  HeldRunDialog there(Table());
  here.Step(1, 0, {2});
  here.Step(2, 0, {3});
  here.Step(3, 0, {3});
  there.Step(10, 11, {3});
  there.Step(11, 0, {3});
  there.Step(12, 0, {3});
  const Ptr<DlgInstance> run = Begin(here, 1);
  DlgStructs::DlgObjIDAndDlg stale;
  stale.mID = RunId(3);
  stale.mDlg = here.mHandle;
  // Put directly into the run's list to stand for what an earlier jump left behind. If the new
  // jump appended instead of replacing, the size would be 3 and node 3 would run.
  run->mPendingNodes.push_back(stale);

  DCArray<DlgStructs::DlgObjIDAndDlg> pending;
  // The order matters: 12 is listed before 2 and has to run before it.
  for (const auto& [id, dlg] : {std::pair{uint64_t{12}, there.mHandle}, std::pair{uint64_t{2}, here.mHandle}}) {
    DlgStructs::DlgObjIDAndDlg entry;
    entry.mID = RunId(id);
    // Each entry names its own dialog because a node is looked up by id within one: here 12 exists
    // only in the second dialog and 2 only in the first.
    entry.mDlg = dlg;
    pending.Add(entry);
  }
  run->JumpToNode(RunId(10), there.mHandle, pending);
  EXPECT_EQ(CountOf("terminate 1"), 1);
  EXPECT_EQ(run->mPendingNodes.size(), 2u) << "the old pending node is gone";

  // The jump target's chain, 10 then 11, is played to its end before the first pending node
  // starts.
  EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
  EXPECT_EQ(Updates(), (std::vector<std::string>{"update 10", "update 11", "update 12", "update 2"}))
      << "the target's chain in its dialog, then each pending node in its own dialog";
  EXPECT_EQ(CountOf("update 3"), 0);
}

// The run's own dialog has one node; the chain jumped to has six that
// complete at once: all run in the one step.
TEST_F(DlgInstanceTest, AChainInALargerDialogRunsWholeInOneStep) {
  HeldRunDialog here(Table());
  HeldRunDialog there(Table());
  here.Step(1, 0, {3});
  // Nodes 10 to 15 link to the next number, and 15 has 0 for the end. A step limit of one, the
  // node count of the run's own dialog, would cut this chain short.
  for (uint64_t id = 10; id < 16; ++id) there.Step(id, id == 15 ? 0 : id + 1, {3});
  const Ptr<DlgInstance> run = Begin(here, 1);
  run->JumpToNode(RunId(10), there.mHandle, DCArray<DlgStructs::DlgObjIDAndDlg>());
  EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
  EXPECT_EQ(Updates(), (std::vector<std::string>{"update 10", "update 11", "update 12", "update 13", "update 14",
                                                 "update 15"}));
}

// Under the address sanitizer: a dialog the object cache owns is flushed
// while a node of its run holds control. The run keeps it loaded to its
// end; once the run is gone a flush frees it.
TEST_F(DlgInstanceTest, AFlushWhileARunPlaysKeepsItsDialogUntilTheRunEnds) {
  auto* dlg = new Dlg;
  // From here on the cache owns the dialog, so the test does not delete it.
  const Handle<Dlg> handle(Cache().AddObject(ResourceAddress(Symbol("flushed_run.dlog")), dlg, GetTypeDescription<Dlg>()));
  ASSERT_EQ(handle.Get(), dlg);
  for (const auto& [id, next, program] : {std::tuple{uint64_t{1}, uint64_t{2}, std::vector<int32_t>{2, 3}},
                                          std::tuple{uint64_t{2}, uint64_t{0}, std::vector<int32_t>{3}}}) {
    auto* node = new StepNode;
    node->mDlgObjID = RunId(id);
    // The end of the chain needs the null id explicitly, since an id with the value 0 is not null.
    node->mNext.mDlgObjID = next ? RunId(next) : DlgObjID::Null;
    node->mProgram = program;
    dlg->AddNode(node);
  }
  {
    // The inner block limits the lifetime of the run and its context. Leaving it releases what
    // keeps the dialog loaded.
    const Ptr<DlgInstance> run(new DlgInstance(
        Ptr<DlgContext>(new DlgContext(handle, DlgContext::eModeRun, &mGenerator, Ptr<PropertySet>(&mState))),
        Handle<Dlg>(), RunId(1)));
    run->Start();
    EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
    Cache().FlushAll();
    // It is the run that holds the dialog and not this handle: the handle is still alive at the
    // second flush, which does free it.
    EXPECT_TRUE(handle.IsLoadedFlag());
    EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
    // Node 1 appears twice because it was updated once before the flush and once after it, when it
    // completed and let node 2 run.
    EXPECT_EQ(Updates(), (std::vector<std::string>{"update 1", "update 1", "update 2"}));
  }
  Cache().FlushAll();
  EXPECT_FALSE(handle.IsLoadedFlag());
}

TEST_F(DlgInstanceTest, TheNodeBudgetLimitsTheNodesMade) {
  struct Case {
    int32_t mBudget;                               // -1: none set
    int32_t mMade;
  };
  // The chain has three nodes. With a budget of 2 the first two run, the third is not made and the
  // run finishes; with 0 not even the start node is made.
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{2, 2}, Case{-1, 3}}) {
    SCOPED_TRACE("budget " + std::to_string(c.mBudget));
    Log().clear();
    HeldRunDialog dialog(Table());
    dialog.Step(1, 2, {3});
    dialog.Step(2, 3, {3});
    dialog.Step(3, 0, {3});
    const Ptr<DlgContext> context = NewContext(dialog);
    // For -1 the call is skipped altogether, which leaves the context at its default, and that
    // does not limit this chain.
    if (c.mBudget >= 0) context->SetNodeCountRemaining(c.mBudget);
    const Ptr<DlgInstance> run(new DlgInstance(context, Handle<Dlg>(), RunId(1)));
    run->Start();
    EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
    EXPECT_EQ(static_cast<int32_t>(Updates().size()), c.mMade);
    // Instances are counted as well as updates, so a node that was made over budget but never
    // updated would still be noticed.
    int32_t made = 0;
    for (const uint64_t id : {1, 2, 3}) made += dialog.Get(id)->mInstancesMade;
    EXPECT_EQ(made, c.mMade);
  }
}

TEST_F(DlgInstanceTest, ANodeStillReadyOrStoppedAfterItsUpdateDoesNotHoldTheStep) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 2, {1});                          // answers "ready" for ever
  dialog.Step(2, 3, {4});                          // stopped: the run ends
  dialog.Step(3, 0, {3});
  // Node 1 is left after one update although it never reports completion, and the walk goes on to
  // node 2. Its stopped answer ends the run, so node 3 is not reached despite the link.
  const Ptr<DlgInstance> run = Begin(dialog, 1);
  EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
  EXPECT_EQ(Updates(), (std::vector<std::string>{"update 1", "update 2"}));
}

TEST_F(DlgInstanceTest, LinksThatLoopDoNotHoldTheMainThread) {
  // Hidden nodes linked in a ring: the walk gives up after as many steps as
  // the dialog has nodes and the run ends.
  {
    HeldRunDialog dialog(Table());
    dialog.Step(1, 2, {3});
    dialog.Step(2, 3)->mbHidden = true;
    dialog.Step(3, 2)->mbHidden = true;
    const Ptr<DlgInstance> run = Begin(dialog, 1);
    EXPECT_EQ(run->Update(), DlgInstance::eState_Finished);
    // The dialog has three nodes, so at most three hidden instances may be made, for example 2, 3
    // and 2 again.
    EXPECT_LE(dialog.Get(2)->mInstancesMade + dialog.Get(3)->mInstancesMade, 3);
  }
  // Visible nodes that complete at once, linked in a ring: the step gives
  // the frame up and the ring goes on in the next step.
  {
    Log().clear();
    HeldRunDialog dialog(Table());
    dialog.Step(1, 2, {3});
    dialog.Step(2, 1, {3});
    const Ptr<DlgInstance> run = Begin(dialog, 1);
    // Running, unlike the hidden ring above: the chain has not ended, the step has merely used up
    // its share.
    EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
    const size_t first = Updates().size();
    // A range and not an exact count: both nodes must have run, and the step must stop after two
    // rounds of the ring at most.
    EXPECT_GE(first, 2u);
    EXPECT_LE(first, 4u);
    EXPECT_EQ(run->Update(), DlgInstance::eState_Running);
    // The log keeps growing without being cleared, so a higher count proves that the second step
    // carried the ring on.
    EXPECT_GT(Updates().size(), first);
  }
}

}  // namespace
}  // namespace rtrunstest
