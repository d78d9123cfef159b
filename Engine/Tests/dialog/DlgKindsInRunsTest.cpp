// The Jump, Exit, Script and Wait instances inside whole dialog runs of the
// dialog manager: where a jump takes the run (another dialog, a nested run
// that comes back, the pending nodes a jump drops), an exit that ends the
// run, a blocking script and a wait that hold it, and the script calls left
// for the end of the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DlgKinds1TestSupport.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeNotes.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeWait.h"
#include "dialog/dlg/DlgTickSource.h"
#include "script/ScriptManager.h"

namespace kinds1test {
namespace {

class DlgKindsInRunsTest : public Kinds1Fixture {
 protected:
  void SetUp() override {
    Kinds1Fixture::SetUp();
    Dlg::Enable20System(true);
    DlgManager::Create();
    ASSERT_NE(DlgManager::Get(), nullptr);
    DlgTickSource::Set(&mClock);
    Run("log = ''");
  }
  void TearDown() override {
    DlgManager::Destroy();
    Dlg::ResetSystemVersionCache();
    DlgTickSource::Set(nullptr);
    Kinds1Fixture::TearDown();
  }
  static std::string Eval(const char* expression) {
    DCArray<String> results = ScriptManager::DoString(String((std::string("return ") + expression).c_str()));
    return results.GetSize() > 0 ? std::string(results[0].c_str()) : std::string();
  }

  // A node of kind T that follows `previous` (0: the first of its chain).
  template <class T>
  T* Chain(Dlg& dlg, uint64_t id, uint64_t previous, const char* name = nullptr) {
    T* node = AddNode<T>(dlg, id, name);
    if (previous) {
      DlgNode* before = dlg.FindNode(Id(previous));
      EXPECT_NE(before, nullptr);
      if (before) before->mNext = DlgNodeLink(node->mDlgObjID, 1);
      node->mPrev = DlgNodeLink(Id(previous), 1);
    }
    return node;
  }
  // A note that logs its id into the Lua global "log" when it runs.
  DlgNodeScript* Logger(Dlg& dlg, uint64_t id, uint64_t previous, const char* name = nullptr) {
    DlgNodeScript* node = Chain<DlgNodeScript>(dlg, id, previous, name);
    node->mScriptText = String(("log = log .. '" + std::to_string(id) + " '").c_str());
    return node;
  }

  // Starts a run of talk.dlog at the node; its id.
  int32_t Start(uint64_t node) {
    Ptr<DlgContext> context(new DlgContext(HandleOf("talk.dlog"), DlgContext::eModeRun, &mGenerator,
                                           Ptr<PropertySet>(&mState)));
    return DlgManager::Get()->RunDialog(context, Id(node), false);
  }
  // Frames of the manager (and the script threads) until the run ends, at most `limit`.
  int32_t RunToEnd(int32_t id, int32_t limit = 20) {
    int32_t frames = 0;
    while (DlgManager::Get()->FindInstance(id) && frames < limit) {
      ScriptManager::Update(0.5f);
      DlgManager::Get()->PeriodicUpdate();
      ++frames;
    }
    return frames;
  }

  DlgManualTickSource mClock;
};

// A jump into another dialog runs the chain there, not the nodes after the jump.
TEST_F(DlgKindsInRunsTest, AJumpContinuesTheRunInAnotherDialog) {
  Dlg* other = AddDialog("other.dlog");
  Logger(*mpDlg, 1, 0);
  DlgNodeJump* jump = Chain<DlgNodeJump>(*mpDlg, 2, 1);
  jump->mJumpToName = Symbol("far");
  jump->mhJumpToDlg = HandleOf("other.dlog");
  Logger(*mpDlg, 3, 2);
  Logger(*other, 50, 0, "far");
  Logger(*other, 51, 50);
  const int32_t id = Start(1);
  ASSERT_GT(id, 0);
  RunToEnd(id);
  EXPECT_EQ(DlgManager::Get()->FindInstance(id), nullptr);
  EXPECT_EQ(Eval("log"), "1 50 51 ");
}

// Jump and return: the target's chain runs as a nested run while the jump
// holds the run; then the run goes on after the jump.
TEST_F(DlgKindsInRunsTest, AJumpAndReturnRunsTheTargetThenGoesOnAfterTheJump) {
  DlgNodeJump* jump = Chain<DlgNodeJump>(*mpDlg, 1, 0);
  jump->mJumpToName = Symbol("sub");
  jump->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
  Logger(*mpDlg, 2, 1);
  Logger(*mpDlg, 10, 0, "sub");
  DlgNodeWait* wait = Chain<DlgNodeWait>(*mpDlg, 11, 10);
  auto* second = new DlgConditionTime();
  second->mSeconds = 1.0f;
  wait->mConditions.Add(Ptr<DlgCondition>(second));
  Logger(*mpDlg, 12, 11);

  const int32_t id = Start(1);
  DlgManager::Get()->PeriodicUpdate();
  EXPECT_EQ(Eval("log"), "10 ") << "the nested run waits";
  Ptr<DlgInstance> run = DlgManager::Get()->FindInstance(id);
  ASSERT_NE(run, nullptr);
  Ptr<DlgNodeInstance> active;
  run->mpCurrentNodeInstance->GetActiveInstance(active);
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->mpNode.Get(), wait) << "the jump answers the nested run's node";
  run = nullptr;

  mClock.AdvanceSeconds(1.5);
  RunToEnd(id);
  EXPECT_EQ(Eval("log"), "10 12 2 ");
  EXPECT_EQ(Executions(mpDlg->FindNode(Id(1))), 1);
}

// A jump leaves no pending nodes behind: those the run had are dropped.
TEST_F(DlgKindsInRunsTest, AJumpDropsThePendingNodes) {
  DlgNodeJump* jump = Chain<DlgNodeJump>(*mpDlg, 1, 0);
  jump->mJumpToName = Symbol("target");
  Logger(*mpDlg, 5, 0, "target");
  Logger(*mpDlg, 20, 0);
  const int32_t id = Start(1);
  Ptr<DlgInstance> run = DlgManager::Get()->FindInstance(id);
  ASSERT_NE(run, nullptr);
  run->mPendingNodes.push_back(DlgStructs::DlgObjIDAndDlg{Id(20), HandleOf("talk.dlog")});
  run = nullptr;
  RunToEnd(id);
  EXPECT_EQ(Eval("log"), "5 ");
}

// An exit ends the run: nothing after it runs.
TEST_F(DlgKindsInRunsTest, AnExitEndsTheRun) {
  Logger(*mpDlg, 1, 0);
  Chain<DlgNodeExit>(*mpDlg, 2, 1);
  Logger(*mpDlg, 3, 2);
  const int32_t id = Start(1);
  EXPECT_LE(RunToEnd(id), 2);
  EXPECT_EQ(Eval("log"), "1 ");
}

// A blocking script holds the run while its thread sleeps; texts run on
// retirement run after the run has ended, in the order passed.
TEST_F(DlgKindsInRunsTest, ScriptsHoldTheRunOrWaitForItsEnd) {
  DlgNodeScript* retired = Chain<DlgNodeScript>(*mpDlg, 1, 0);
  retired->mScriptText = "log = log .. 'retired '";
  retired->mbExecuteOnInstanceRetire = true;
  DlgNodeScript* sleeper = Chain<DlgNodeScript>(*mpDlg, 2, 1);
  sleeper->mScriptText = "Sleep(1); log = log .. 'woke '";
  sleeper->mbBlocking = true;
  Logger(*mpDlg, 3, 2);
  const int32_t id = Start(1);
  DlgManager::Get()->PeriodicUpdate();
  EXPECT_EQ(Eval("log"), "");
  EXPECT_NE(DlgManager::Get()->FindInstance(id), nullptr);
  RunToEnd(id);
  EXPECT_EQ(Eval("log"), "woke 3 retired ");
}

}  // namespace
}  // namespace kinds1test
