// The organizer of composite node instances: a chosen chain that finishes in
// its first step, one that keeps control for a few frames, no chain to run,
// a chain that cannot start, and the execution count per mode.
#include <gtest/gtest.h>

#include <string>

#include "DlgRunTestSupport.h"

namespace rtrunstest {
namespace {

// Builds small dialogs by hand, makes the instance of composite node 1 and steps it, either
// directly or through an executor, reading the answers of Update: 2 while the chain keeps control,
// 3 when it is done. The numbers given to Step are the answers that node returns, one per update,
// and CountOf reads the fixture's notes of which nodes were stepped. Composite leaves the context
// it made in mRun, so a test can compare run ids and execution counts after the instance has run.
class DlgOrganizerTest : public RunFixture {
 protected:
  // The composite's instance, made for a run of the dialog in that mode.
  Ptr<ChainInstance> Composite(const HeldRunDialog& dialog, uint64_t id, int32_t mode = DlgContext::eModeRun) {
    mRun = NewContext(dialog, mode);
    Ptr<DlgNodeInstance> instance;
    dialog.mDlg.FindNode(RunId(id))->CreateInstance(instance, mRun, Handle<Dlg>());
    return Ptr<ChainInstance>(static_cast<ChainInstance*>(instance.get()));
  }
  Ptr<DlgContext> mRun;
};

TEST_F(DlgOrganizerTest, AChainThatFinishesInItsFirstStepMakesTheCompositeDoneAtOnce) {
  HeldRunDialog dialog(Table());
  dialog.Chain(1, 0, 10);
  dialog.Step(10, 11, {3});
  dialog.Step(11, 0, {3});
  const Ptr<ChainInstance> composite = Composite(dialog, 1);
  // Both steps answer 3, so one Update carries the nested run from 10 on to 11 and past the end of
  // the chain.
  EXPECT_EQ(composite->Update(), 3);
  EXPECT_EQ(CountOf("update 11"), 1);
  ASSERT_EQ(composite->mExecutor.GetInstanceCount(), 1) << "kept until the executor's next update";
  EXPECT_EQ((*composite->mExecutor.mInstances.begin())->mState, DlgInstance::eState_Finished);
}

TEST_F(DlgOrganizerTest, AChainThatKeepsControlIsSteppedOnceAFrameUntilItEnds) {
  HeldRunDialog dialog(Table());
  dialog.Chain(1, 0, 10);
  // The three answers map to three frames: 2, 2, then 3, which is also what the composite itself
  // answers each time.
  dialog.Step(10, 0, {2, 2, 3});
  const Ptr<ChainInstance> composite = Composite(dialog, 1);
  EXPECT_EQ(composite->Update(), 2);
  EXPECT_EQ(CountOf("update 10"), 1) << "the start steps it once";
  Ptr<DlgInstance> nested;
  composite->GetOrganizer(nested);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->miUniqueID, mRun->miUniqueID) << "the nested run shares the outer run's id";
  EXPECT_EQ(composite->Update(), 2);
  EXPECT_EQ(CountOf("update 10"), 2);
  EXPECT_EQ(composite->Update(), 3);
  EXPECT_EQ(CountOf("update 10"), 3);
}

TEST_F(DlgOrganizerTest, NothingToRunOrAChainThatCannotStartIsDone) {
  struct Case {
    const char* mName;
    uint64_t mStart;                               // 0: the null id
  };
  for (const Case c : {Case{"null id", 0}, Case{"missing node", 99}}) {
    SCOPED_TRACE(c.mName);
    HeldRunDialog dialog(Table());
    dialog.Chain(1, 0, c.mStart);
    const Ptr<ChainInstance> composite = Composite(dialog, 1);
    // Read after the instance is made but before it is stepped, so the difference below belongs to
    // Update alone.
    const int32_t before = mRun->GetExecutionCount(RunId(1));
    EXPECT_EQ(composite->Update(), 3);
    EXPECT_EQ(mRun->GetExecutionCount(RunId(1)), before + 1) << "counted before the choice";
  }
}

TEST_F(DlgOrganizerTest, TheExecutionIsCountedAndNotifiedOutsideEvaluationsOnly) {
  struct Case {
    int32_t mMode;
    int32_t mCount;
    bool mNotify;
  };
  // Evaluation is the one mode of the three that leaves the count and the notify flag untouched;
  // mLastMode is still recorded there.
  for (const Case c : {Case{DlgContext::eModeRun, 1, true}, Case{DlgContext::eModeEvaluate, 0, false},
                       Case{DlgContext::eModeText, 1, true}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mMode));
    HeldRunDialog dialog(Table());
    dialog.Chain(1, 0, 0);
    const Ptr<ChainInstance> composite = Composite(dialog, 1, c.mMode);
    const int32_t before = mRun->GetExecutionCount(RunId(1));
    composite->Update();
    EXPECT_EQ(mRun->GetExecutionCount(RunId(1)) - before, c.mCount);
    EXPECT_EQ(composite->mLastMode, c.mMode);
    EXPECT_EQ(composite->mbLastNotify, c.mNotify);
  }
}

TEST_F(DlgOrganizerTest, AChainInAnotherDialogRunsThereAndTheCompositeKeepsItsOwn) {
  HeldRunDialog here(Table());
  HeldRunDialog there(Table());
  // Node 10 exists in the second dialog and not in the first, so a step of it proves the chain was
  // looked up through mChainDlg.
  here.Chain(1, 0, 10)->mChainDlg = there.mHandle;
  there.Step(10, 0, {2});
  const Ptr<ChainInstance> composite = Composite(here, 1);
  EXPECT_EQ(composite->Update(), 2);
  EXPECT_EQ(CountOf("update 10"), 1);
  EXPECT_EQ(composite->mhDlg, here.mHandle);
  Ptr<DlgInstance> nested;
  composite->GetOrganizer(nested);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->mhDlg, there.mHandle);
}

TEST_F(DlgOrganizerTest, InARunTheCompositeHoldsControlWhileItsChainPlays) {
  NotingExecutor executor;
  HeldRunDialog dialog(Table());
  dialog.Chain(1, 2, 10);
  // Frame one answers 2 and holds the outer run on node 1. Frame two answers 3, the composite is
  // done, and the outer run moves on to node 2 within that same update.
  dialog.Step(10, 0, {2, 3});
  dialog.Step(2, 0, {2});
  const int32_t id = executor.RunDialog(NewContext(dialog), RunId(1), false);
  executor.Update();
  EXPECT_EQ(CountOf("update 10"), 1);
  EXPECT_EQ(CountOf("update 2"), 0);
  const Ptr<DlgInstance> run = executor.FindInstance(id);
  ASSERT_TRUE(run);
  EXPECT_NE(run->GetInnermostInstance(), run) << "the nested run is the innermost";
  executor.Update();
  EXPECT_EQ(CountOf("update 10"), 2);
  EXPECT_EQ(CountOf("update 2"), 1) << "the chain ended: the outer run went on in the same step";
  // Node 2 answered 2, so the outer run is still going, but it has no nested run of its own and is
  // again its own innermost instance.
  EXPECT_EQ(run->GetInnermostInstance(), run);
}

}  // namespace
}  // namespace rtrunstest
