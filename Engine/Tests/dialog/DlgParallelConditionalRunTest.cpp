// The Parallel and Conditional nodes at run time: element chains that run
// side by side until the last has ended, elements hidden when the node
// starts, terminating and re-initialising; the first visible case, no case,
// a case that dies off, a look-ahead that marks nothing, and stopping.
#include <gtest/gtest.h>

#include <string>

#include "DlgKinds2TestSupport.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgNodeInstanceConditional.h"
#include "dialog/dlg/DlgNodeInstanceParallel.h"

namespace kinds2test {
namespace {

// Parallel node 3 with elements 4 (marker 5 at once), 6 (an empty Parallel
// 7, then marker 8) and 9 (empty Parallels 10 and 11, then marker 12); the
// chain goes on to marker 13.
const char* const kParallel =
    "dialog par.dlog\nfolder F\nchain C\nnode Parallel par\n"
    "child PElement one\nnode \"Cancel Choices\" a\n"
    "child PElement two\nnode Parallel t1\nend\nnode \"Cancel Choices\" b\n"
    "child PElement three\nnode Parallel h1\nend\nnode Parallel h2\nend\nnode \"Cancel Choices\" c\n"
    "end\nnode \"Cancel Choices\" after\n";

// Conditional node 3 with cases 4, 6 and 8 (markers 5, 7, 9); the chain
// goes on to marker 10.
const char* const kConditional =
    "dialog cond.dlog\nfolder F\nchain C\nnode Conditional if\n"
    "child Case a\nnode \"Cancel Choices\" ma\n"
    "child Case b\nnode \"Cancel Choices\" mb\n"
    "child Case c\nnode \"Cancel Choices\" mc\n"
    "end\nnode \"Cancel Choices\" after\n";

// Conditional node 3 whose one case 4 plays an empty Parallel 5 (one frame
// of waiting), then marker 6.
const char* const kWaitingCase =
    "dialog wait.dlog\nfolder F\nchain C\nnode Conditional if\n"
    "child Case a\nnode Parallel hold\nend\nnode \"Cancel Choices\" ma\nend\n";

class DlgParallelConditionalRunTest : public Kinds2Fixture {
 protected:
  template <class Instance>
  Ptr<Instance> NewInstance(const Handle<Dlg>& dlg, uint64_t node, int32_t mode = DlgContext::eModeRun) {
    Ptr<DlgNodeInstance> made;
    mpDlg->FindNode(Id(node))->CreateInstance(made, MakeContext(dlg, mode), Handle<Dlg>());
    return Ptr<Instance>(dynamic_cast<Instance*>(made.get()));
  }

  static int32_t Running(const DlgNodeInstanceParallel& parallel) {
    int32_t runs = 0;
    for (const auto& executor : parallel.mExecutors) runs += executor->GetInstanceCount();
    return runs;
  }
};

TEST_F(DlgParallelConditionalRunTest, ParallelElementsRunTogetherUntilTheLastHasEnded) {
  const Handle<Dlg> dlg = MakeDialog(kParallel);
  const int32_t id = mpRoot->RunDialog(MakeContext(dlg), Id(3), false);
  const uint64_t markers[] = {5, 8, 12, 13};
  const int32_t expected[][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 1}};
  for (int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame + 1);
    Frame();
    for (int32_t m = 0; m < 4; ++m) EXPECT_EQ(Count(markers[m]), expected[frame][m]) << markers[m];
    EXPECT_EQ(static_cast<bool>(mpRoot->FindInstance(id)), frame < 2);
  }
  EXPECT_EQ(Count(3), 1);
}

TEST_F(DlgParallelConditionalRunTest, ParallelSkipsElementsHiddenWhenItStarts) {
  const Handle<Dlg> dlg = MakeDialog(kParallel);
  Hide(6);
  EXPECT_EQ(RunToEnd(dlg, 3), 3);
  EXPECT_EQ(Count(5), 1);
  EXPECT_EQ(Count(8), 0);
  EXPECT_EQ(Count(12), 1);

  // With no element visible the node still answers running once.
  Hide(4);
  Hide(9);
  Ptr<DlgNodeInstanceParallel> parallel = NewInstance<DlgNodeInstanceParallel>(dlg, 3);
  ASSERT_TRUE(parallel);
  EXPECT_EQ(parallel->mElemInstances.GetSize(), 0);
  EXPECT_EQ(parallel->Update(), 2);
  EXPECT_EQ(parallel->Update(), 3);
}

TEST_F(DlgParallelConditionalRunTest, TerminatingAParallelStopsItsElementsAndInitStartsAfresh) {
  const Handle<Dlg> dlg = MakeDialog(kParallel);
  Ptr<DlgNodeInstanceParallel> parallel = NewInstance<DlgNodeInstanceParallel>(dlg, 3);
  ASSERT_TRUE(parallel);
  ASSERT_EQ(parallel->Update(), 2);
  EXPECT_EQ(Running(*parallel), 3);  // the first element's run ended and waits for removal
  Ptr<DlgInstance> organizer;
  parallel->GetOrganizer(organizer);
  EXPECT_TRUE(organizer);
  parallel->Terminate();
  EXPECT_EQ(Running(*parallel), 0);

  ASSERT_EQ(parallel->Update(), 3);
  parallel->Init();  // the old executors go with their runs
  EXPECT_EQ(parallel->GetStatus(), 1);
  ASSERT_EQ(parallel->mExecutors.size(), 3u);
  EXPECT_EQ(parallel->Update(), 2);
  parallel->Init();
  EXPECT_EQ(Running(*parallel), 0);
  EXPECT_EQ(Count(8), 0);
}

TEST_F(DlgParallelConditionalRunTest, ConditionalPlaysTheFirstVisibleCaseOrNone) {
  const Handle<Dlg> dlg = MakeDialog(kConditional);
  Hide(4);
  EXPECT_EQ(RunToEnd(dlg, 3), 1);
  EXPECT_EQ(Count(5), 0);
  EXPECT_EQ(Count(7), 1);
  EXPECT_EQ(Count(9), 0);
  EXPECT_EQ(Count(10), 1);

  Hide(6);
  Hide(8);
  EXPECT_EQ(RunToEnd(dlg, 3), 1);
  EXPECT_EQ(Count(7), 1);
  EXPECT_EQ(Count(9), 0);
  EXPECT_EQ(Count(10), 2);
  EXPECT_EQ(Count(3), 2);
}

TEST_F(DlgParallelConditionalRunTest, ACaseThatDiesOffIsTakenOnceButALookAheadMarksNothing) {
  const Handle<Dlg> dlg = MakeDialog(kConditional);
  mpDlg->FindChild(Id(4))->mVisCond.mbDiesOff = true;
  for (int32_t ask = 0; ask < 2; ++ask) {
    Ptr<DlgNodeInstanceConditional> conditional = NewInstance<DlgNodeInstanceConditional>(dlg, 3,
                                                                                          DlgContext::eModeEvaluate);
    ASSERT_TRUE(conditional);
    DlgObjID chosen;
    EXPECT_TRUE(conditional->HasRunningChild(chosen));
    EXPECT_EQ(chosen, Id(4));
  }
  EXPECT_EQ(RunToEnd(dlg, 3), 1);
  EXPECT_EQ(RunToEnd(dlg, 3), 1);
  EXPECT_EQ(Count(5), 1);
  EXPECT_EQ(Count(7), 1);
}

TEST_F(DlgParallelConditionalRunTest, AStoppedOrTerminatedConditionalEndsItsCase) {
  const Handle<Dlg> dlg = MakeDialog(kWaitingCase);
  Ptr<DlgNodeInstanceConditional> conditional = NewInstance<DlgNodeInstanceConditional>(dlg, 3);
  ASSERT_TRUE(conditional);
  ASSERT_EQ(conditional->Update(), 2);
  EXPECT_EQ(conditional->mExecutor.GetInstanceCount(), 1);
  Ptr<DlgNodeInstance> active;
  conditional->GetActiveInstance(active);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mpNode.Get(), mpDlg->FindNode(Id(5)));
  conditional->Terminate();
  EXPECT_EQ(conditional->mExecutor.GetInstanceCount(), 0);

  conditional = NewInstance<DlgNodeInstanceConditional>(dlg, 3);
  ASSERT_EQ(conditional->Update(), 2);
  conditional->mbStopMarked = true;
  EXPECT_EQ(conditional->Update(), 4);
  EXPECT_EQ(conditional->Update(), 4);
  EXPECT_EQ(Count(6), 0);
}

}  // namespace
}  // namespace kinds2test
