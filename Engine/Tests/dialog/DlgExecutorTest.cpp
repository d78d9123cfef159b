// The executor: starting runs, the per-frame stepping with its 25-step cap,
// stops now and at the end of the next update, pause and resume, evaluation
// runs that leave nothing behind, and the look-ahead searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DlgRunTestSupport.h"
#include "dialog/dlg/DlgNodeCriteria.h"

namespace rtrunstest {
namespace {

// Runs small dialogs of scripted nodes through an executor and reads back from a log what
// happened. Nodes note their updates and other calls, the noting executor notes removals, and the
// helper here adds callbacks that note a run's end and its waiters, so the tests mostly count log
// lines by node or run id. Ordinary runs move on only when Update is called, while step-now, an
// immediate stop and the look-aheads do their work within the call. The look-ahead tests also
// check that no run of theirs is left in the executor.
class DlgExecutorTest : public RunFixture {
 protected:
  // A run of the dialog from node start on the executor; its id.
  int32_t Run(DlgExecutor& executor, const HeldRunDialog& dialog, uint64_t start,
              int32_t mode = DlgContext::eModeRun) {
    // Step-now stays off so that the callbacks are in place before the first step; a run that
    // finished within that step would otherwise end unnoted.
    const int32_t id = executor.RunDialog(NewContext(dialog, mode), RunId(start), false);
    if (const Ptr<DlgInstance> run = executor.FindInstance(id)) {
      run->mEndCallbacks.AddCallback(NoteIdFunction<kEnd>());
      run->mWaiterCallbacks.AddCallback(NoteIdFunction<kWaiter>());
    }
    return id;
  }
  static std::string With(const char* what, int32_t id) { return std::string(what) + " " + std::to_string(id); }
};

TEST_F(DlgExecutorTest, RunDialogAnswersTheContextsIdOrMinusOne) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const Ptr<DlgContext> context = NewContext(dialog);
  EXPECT_EQ(executor.RunDialog(context, RunId(99), false), -1) << "no such node";
  EXPECT_EQ(executor.GetInstanceCount(), 0);
  EXPECT_EQ(executor.RunDialogFromChild(context, RunId(1), RunId(500), false), -1) << "no such child";

  const int32_t id = executor.RunDialog(context, RunId(1), false);
  EXPECT_EQ(id, context->miUniqueID);
  EXPECT_TRUE(Log().empty()) << "not stepped without step-now";
  EXPECT_EQ(executor.RunDialog(context, RunId(1), true), id) << "a second run of the same context shares the id";
  EXPECT_EQ(CountOf("update 1"), 1) << "step-now steps it once";
  ASSERT_EQ(executor.GetInstanceCount(), 2);
  EXPECT_EQ(executor.FindInstance(id), *executor.mInstances.begin()) << "look-ups find the first in set order";
  EXPECT_FALSE(executor.FindInstance(id + 1));
}

TEST_F(DlgExecutorTest, UpdateRemovesFinishedRunsAndKeepsRunningOnes) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  // The first number is the node, the second the node that follows it, with 0 for none, and the
  // list holds what its updates answer: 2 keeps the node running, 3 finishes it. The last answer
  // is repeated.
  dialog.Step(1, 0, {3});
  dialog.Step(2, 0, {2});
  const int32_t done = Run(executor, dialog, 1);
  const int32_t going = Run(executor, dialog, 2);
  executor.Update();
  EXPECT_FALSE(executor.FindInstance(done));
  EXPECT_TRUE(executor.FindInstance(going));
  EXPECT_EQ(CountOf(With("end", done)), 1);
  EXPECT_EQ(CountOf(With("removed", done)), 1);
  EXPECT_EQ(CountOf(With("waiter", done)), 1);
  EXPECT_EQ(CountOf(With("removed", going)), 0);
}

TEST_F(DlgExecutorTest, ARunStuckInRequestsIsRemovedAfter25StepsWithoutItsEndCallbacks) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  // Each update jumps back to the node itself and keeps control.
  StepNode* loop = dialog.Step(1, 0, {2});
  loop->mOnUpdate = [&dialog](StepInstance& instance) {
    // Posting the jump makes the executor take another step in the same update instead of waiting
    // for the next one. Since the jump leads back to node 1, which posts it again, only the step
    // cap can end the loop.
    DlgContext::Request* jump = instance.GetRequestList()->Insert(DlgContext::eRequestJump, 500);
    const DlgObjID target = RunId(1);
    jump->mArgs.SetKeyValue(DlgContext::kJumpToNodeIDKey, &target, true);
    jump->mArgs.SetKeyValue(DlgContext::kJumpToNodeDlgKey, &dialog.mHandle, true);
  };
  const int32_t id = Run(executor, dialog, 1);
  executor.Update();
  EXPECT_EQ(CountOf("update 1"), 25);
  EXPECT_FALSE(executor.FindInstance(id));
  EXPECT_EQ(CountOf(With("removed", id)), 1);
  EXPECT_EQ(CountOf(With("end", id)), 0);
  EXPECT_EQ(CountOf(With("waiter", id)), 1) << "a waiting script still resumes";
}

TEST_F(DlgExecutorTest, APausedRunIsNotSteppedUntilResumed) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const int32_t id = Run(executor, dialog, 1);
  executor.Update();
  executor.Pause(id);
  EXPECT_EQ(CountOf("pause 1"), 1) << "the current node is paused";
  executor.Update();
  executor.Update();
  EXPECT_EQ(CountOf("update 1"), 1);
  executor.Resume(id);
  EXPECT_EQ(CountOf("resume 1"), 1);
  executor.Update();
  EXPECT_EQ(CountOf("update 1"), 2);
  executor.Pause(id + 1);                          // unknown ids do nothing
  executor.Resume(id + 1);
}

TEST_F(DlgExecutorTest, StopNowOrAtTheEndOfTheNextUpdate) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const int32_t later = Run(executor, dialog, 1);
  const int32_t now = Run(executor, dialog, 1);

  // The second argument chooses between removal at once and removal at the end of the next update;
  // the third says whether the end callbacks run. Even the delayed stop terminates the node and
  // calls them right away, and only the removal waits.
  executor.Stop(later, false, true);
  EXPECT_EQ(CountOf("terminate 1"), 1) << "the start node's instance is current from the start";
  EXPECT_EQ(CountOf(With("end", later)), 1);
  EXPECT_TRUE(executor.FindInstance(later)) << "still found until the end of the next update";
  executor.Stop(now, true, false);
  EXPECT_FALSE(executor.FindInstance(now));
  EXPECT_EQ(CountOf(With("end", now)), 0) << "stopped without end callbacks";
  EXPECT_EQ(CountOf(With("waiter", now)), 1) << "a waiting script resumes all the same";

  executor.Update();
  EXPECT_FALSE(executor.FindInstance(later));
  EXPECT_EQ(CountOf(With("removed", later)), 1);
  EXPECT_EQ(CountOf(With("waiter", later)), 1);
  EXPECT_EQ(executor.mPendingRemovals.GetSize(), 0);

  // An unknown id still queues.
  EXPECT_EQ(CountOf("terminate 1"), 2);
  executor.Stop(12345, false, true);
  EXPECT_EQ(executor.mPendingRemovals.GetSize(), 1);
  executor.Update();
  EXPECT_EQ(executor.mPendingRemovals.GetSize(), 0);
}

TEST_F(DlgExecutorTest, StopAllRemovesEveryRunWithoutEndCallbacks) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const int32_t a = Run(executor, dialog, 1);
  const int32_t b = Run(executor, dialog, 1);
  executor.Update();
  executor.StopAll();
  EXPECT_EQ(executor.GetInstanceCount(), 0);
  for (const int32_t id : {a, b}) {
    EXPECT_EQ(CountOf(With("removed", id)), 1);
    // Being stopped is not reaching the end, so only the removal and the waiters are noted.
    EXPECT_EQ(CountOf(With("end", id)), 0);
    EXPECT_EQ(CountOf(With("waiter", id)), 1);
  }
  EXPECT_EQ(CountOf("terminate 1"), 2);
}

TEST_F(DlgExecutorTest, ARunStartedDuringUpdateTakesItsFirstStepNextUpdate) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  StepNode* starter = dialog.Step(1, 0, {2});
  dialog.Step(2, 0, {2});
  int32_t started = -1;
  starter->mOnUpdate = [&](StepInstance&) {
    // Node 1 keeps running and is updated again in the second executor update; the check keeps it
    // from starting another run then.
    if (started == -1) started = executor.RunDialog(NewContext(dialog), RunId(2), false);
  };
  Run(executor, dialog, 1);
  executor.Update();
  ASSERT_NE(started, -1);
  // The new run joined the executor while it was in the middle of an update, yet it is not stepped
  // in that same pass.
  EXPECT_EQ(CountOf("update 2"), 0);
  executor.Update();
  EXPECT_EQ(CountOf("update 2"), 1);
}

TEST_F(DlgExecutorTest, StopAfterNodeCompletesEndsTheRunAfterItsNode) {
  DlgExecutor executor;
  // These flags give a request mask with the exit bit, which the stop needs, as it ends the run by
  // way of an exit.
  executor.mFlags = DlgExecutor::eDlgExecutorFlag_Root | DlgExecutor::eDlgExecutorFlag_Evaluating;
  HeldRunDialog dialog(Table());
  // Node 1 answers 2 on the first update and 3 on the second. The stop is asked for in between, so
  // node 1 still gets its second update, and the run then ends instead of going on to node 2.
  dialog.Step(1, 2, {2, 3});
  dialog.Step(2, 0, {3});
  const int32_t id = Run(executor, dialog, 1);
  executor.Update();
  executor.StopAfterNodeCompletes(id);
  executor.Update();
  EXPECT_FALSE(executor.FindInstance(id)) << "stopped, exit acted on, ended in the same update";
  EXPECT_EQ(CountOf("update 2"), 0);
  EXPECT_EQ(CountOf(With("end", id)), 1);
}

TEST_F(DlgExecutorTest, RequestMaskFollowsTheFlags) {
  using E = DlgExecutor;
  struct Case {
    uint32_t mFlags;
    uint32_t mMask;
  };
  // Without flags nothing is let through, and either flag brings the jump bit. Root adds exit;
  // evaluating alone adds the Kind2 bit instead. With both set root decides, so exit is in and
  // Kind2 stays out.
  const Case cases[] = {
      {0, 0},
      {E::eDlgExecutorFlag_Root, E::eDlgRequestMask_Jump | E::eDlgRequestMask_Exit},
      {E::eDlgExecutorFlag_Evaluating, E::eDlgRequestMask_Jump | E::eDlgRequestMask_Kind2},
      {E::eDlgExecutorFlag_Root | E::eDlgExecutorFlag_Evaluating, E::eDlgRequestMask_Jump | E::eDlgRequestMask_Exit},
  };
  for (const Case& c : cases) {
    DlgExecutor executor;
    executor.mFlags = c.mFlags;
    EXPECT_EQ(executor.GetRequestMask(), c.mMask) << c.mFlags;
  }
}

TEST_F(DlgExecutorTest, AnEvaluationRestoresTheRequestsAndKeepsNoRun) {
  NotingExecutor executor(0);
  HeldRunDialog dialog(Table());
  StepNode* exit = dialog.Step(1, 2, {3});
  // The node posts an exit of higher priority than the waiting jump. If the evaluation did not put
  // the list back, the exit would be left in it or the jump lost.
  exit->mOnUpdate = [](StepInstance& instance) { instance.PushRequest(1000); };
  dialog.Step(2, 0, {2});
  const Ptr<DlgContext> context = NewContext(dialog, DlgContext::eModeEvaluate);
  DlgContext::Request* posted = context->GetRequestList()->Insert(DlgContext::eRequestJump, 500);
  const DlgObjID target = RunId(2);
  posted->mArgs.SetKeyValue(DlgContext::kJumpToNodeIDKey, &target, true);

  executor.Evaluate(context, RunId(1), DlgObjID::Null);
  EXPECT_EQ(executor.GetInstanceCount(), 0);
  EXPECT_EQ(executor.mFlags, 0u);
  EXPECT_EQ(CountOf("update 1"), 1);
  DlgRequestList* requests = context->GetRequestList();
  ASSERT_EQ(requests->GetCount(), 1);
  EXPECT_EQ(requests->Front()->mKind, DlgContext::eRequestJump);
  DlgObjID kept;
  EXPECT_TRUE(requests->Front()->mArgs.GetKeyValue(DlgContext::kJumpToNodeIDKey, &kept, 1));
  EXPECT_EQ(kept, target) << "the arguments come back too";
}

TEST_F(DlgExecutorTest, AnEvaluationLeavesARunOfTheSameIdAlone) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  dialog.Step(2, 0, {3});
  const Ptr<DlgContext> context = NewContext(dialog);
  const int32_t id = executor.RunDialog(context, RunId(1), false);
  const Ptr<DlgContext> lookAhead(new DlgContext(context, Handle<Dlg>()));
  // A derived context takes over the mode of its source, so evaluate has to be set afterwards; the
  // run's own context keeps its mode.
  lookAhead->mMode = DlgContext::eModeEvaluate;
  executor.Evaluate(lookAhead, RunId(2), DlgObjID::Null);
  // Removing the look-ahead by id alone could take out the waiting run, as both have the same id.
  EXPECT_TRUE(executor.FindInstance(id)) << "the run that shares the look-ahead's id stays";
  EXPECT_EQ(executor.GetInstanceCount(), 1);
}

// Searches by class id.
class DlgExecutorSearchTest : public DlgExecutorTest {
 protected:
  static DlgNodeCriteria ClassCriteria(int32_t classID) {
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass;
    criteria.mClassIDs.insert(classID);
    return criteria;
  }
};

TEST_F(DlgExecutorSearchTest, EvaluateToNodeFindsTheFirstMatchAndCollectNodesEvery) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  // The chain is 1, 2, 3, 4 with class 7 on nodes 2 and 4, so a walk from node 1 meets one match
  // early and one at the very end.
  dialog.Step(1, 2, {3});
  dialog.Step(2, 3, {3})->mClassID = 7;
  dialog.Step(3, 4, {3});
  dialog.Step(4, 0, {3})->mClassID = 7;
  dialog.Get(4)->mName = Symbol("last");
  dialog.mDlg.RegisterNode(dialog.Get(4));
  const Ptr<DlgContext> parent = NewContext(dialog);

  DlgStructs::DlgObjIDAndDlg first;
  // The empty handle means the parent context's dialog, as the answer's mDlg shows.
  executor.EvaluateToNode(first, parent, Handle<Dlg>(), ClassCriteria(7), RunId(1), false);
  EXPECT_EQ(first.mID, RunId(2));
  EXPECT_EQ(first.mDlg, dialog.mHandle);
  EXPECT_EQ(CountOf("update 3"), 0) << "the walk stops at the first find";

  DCArray<DlgStructs::DlgObjIDAndDlg> all;
  executor.CollectNodes(all, parent, Handle<Dlg>(), ClassCriteria(7), RunId(1), DlgObjID::Null, false);
  ASSERT_EQ(all.GetSize(), 2);
  EXPECT_EQ(all[0].mID, RunId(2));
  EXPECT_EQ(all[1].mID, RunId(4));

  DlgStructs::DlgObjIDAndDlg byName;
  // The name takes the place of the start id. Node 4 is itself the match, so the start node is
  // tested too and not only what follows it.
  executor.EvaluateToNodeByName(byName, parent, dialog.mHandle, ClassCriteria(7), Symbol("last"), false);
  EXPECT_EQ(byName.mID, RunId(4));
  DlgStructs::DlgObjIDAndDlg none;
  executor.EvaluateToNodeByName(none, parent, dialog.mHandle, ClassCriteria(7), Symbol("absent"), false);
  EXPECT_TRUE(none.mID.IsNull());
  EXPECT_EQ(executor.GetInstanceCount(), 0);
}

TEST_F(DlgExecutorSearchTest, LeadsToUnplayedNodeLooksBehindAsManyForksAsTheDepthAllows) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  // 1 -> fork 2 -> 3 (class 7, played); the fork's case 200 heads 20 (class
  // 7, unplayed), its case 201 heads 21 -> fork 22 whose case 202 heads 23
  // (class 7, unplayed).
  dialog.Step(1, 2, {3});
  dialog.Fork(2, 3, {{200, 20}, {201, 21}});
  dialog.Step(3, 0, {3})->mClassID = 7;
  dialog.Step(20, 0, {3})->mClassID = 7;
  dialog.Step(21, 22, {3});
  dialog.Fork(22, 0, {{202, 23}});
  dialog.Step(23, 0, {3})->mClassID = 7;
  dialog.mDlg.BuildChildIndex();
  const Ptr<DlgContext> parent = NewContext(dialog, DlgContext::eModeEvaluate);
  // A node counts as played through its execution count in the state set, so node 3 can be marked
  // without being run.
  parent->IncrementExecutionCount(RunId(3));
  const DlgNodeCriteria criteria = ClassCriteria(7);
  auto leads = [&](int32_t depth) {
    return executor.LeadsToUnplayedNode(parent, Handle<Dlg>(), criteria, RunId(1), DlgObjID::Null, depth, true);
  };
  EXPECT_FALSE(leads(-1));
  EXPECT_FALSE(leads(0)) << "only the played node lies on the way without passing a fork";
  // Depth 1 opens the cases of fork 2 and finds node 20, which has no count yet.
  EXPECT_TRUE(leads(1));

  parent->IncrementExecutionCount(RunId(20));
  // With node 20 played as well, depth 1 still gets through case 201 to node 21 and fork 22, but
  // looking into that fork's case 202 takes a second level.
  EXPECT_FALSE(leads(1)) << "node 23 lies behind two forks";
  EXPECT_TRUE(leads(2));
  EXPECT_EQ(executor.GetInstanceCount(), 0);
}

}  // namespace
}  // namespace rtrunstest
