// Runs driven from Lua over a dialog made in memory whose first node holds
// control until the test lets it go: the run queries, pause and resume,
// script threads waiting for runs that end or are stopped with or without
// their end callbacks, and node callbacks that stop their own run, start
// another or remove every scene while the manager steps.
#include <gtest/gtest.h>

#include <string>

#include "DlgResTestSupport.h"
#include "LuaDlgTestSupport.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeInstance.h"

namespace rtluatest {
namespace {

bool gReleased = false;  // the holding nodes let go

// Holds control (running) until gReleased, then is done.
struct HoldInstance : DlgNodeInstance {
  using DlgNodeInstance::DlgNodeInstance;
  int32_t Update() override { return mStatus = gReleased ? eStatusDone : eStatusRunning; }
};

struct HoldNode : dlgtest::TestNode {
  HoldNode() : TestNode(0x1) {}
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override {
    CreateInstanceOf<HoldInstance>(out, context, dlg);
  }
};

class LuaDlgWaitTest : public LuaDlgFixture {
 protected:
  void SetUp() override {
    LuaDlgFixture::SetUp();
    gReleased = false;
    GetTypeDescription<dlgtest::TestNode>();
    // "held.dlog": folder 900, its child 100 heading node 1 (holds), then 2.
    auto* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
    DlgFolder* folder = dlg->AddFolder(Symbol("main"), dlgtest::Id(900), false);
    dlgrestest::AddFolderChild(*folder, 100, 1);
    auto* hold = new HoldNode;
    hold->mDlgObjID = dlgtest::Id(1);
    hold->mPrev.mDlgObjID = dlgtest::Id(100);
    hold->mNext.mDlgObjID = dlgtest::Id(2);
    hold->mFlags.mFlags = 4;
    dlg->AddNode(hold);
    dlg->AddNode(dlgrestest::MakeNode(2, 0x1, 1, 0));
    dlg->BuildChildIndex();
    Cache().AddObject(ResourceAddress(Symbol("held.dlog")), dlg, GetTypeDescription<Dlg>());
  }
  void TearDown() override {
    DlgManager::sNodeBeginCallbacks.clear();
    LuaDlgFixture::TearDown();
  }
  static void Frame() { DlgManager::Get()->PeriodicUpdate(); }
};

TEST_F(LuaDlgWaitTest, RunsAnswerTheirQueriesWhileTheyHold) {
  Run("begun = 0 function onBegin() begun = begun + 1 end DlgSetCallbackNodeBegin('onBegin', 'chore')\n"
      "run = DlgRun('held', 'dlg_id: 1')");
  EXPECT_EQ(Eval("run > 0, DlgIsRunning(run), begun"), "3:true,true,0") << "the first step is next frame";
  Frame();
  EXPECT_EQ(Eval("begun, DlgGetCurrentNode(run), DlgGetCurPlaybackController(run)"), "3:1,\"dlg_id: 1\",nil");
  EXPECT_EQ(Eval("type(DlgGetCurrentDialog(run))"), "1:\"table\"");
  EXPECT_EQ(Eval("D(DlgFindNode(DlgGetCurrentDialog(run), 'dlg_id: 2'))"), "1:\"dlg_id: 2\"");
  EXPECT_EQ(Eval("#DlgGetChoices(run), DlgIsRunning(run + 1), DlgGetCurrentNode(run + 1)"), "3:0,false,nil");

  Run("DlgPause(run)");
  gReleased = true;
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(run), DlgGetCurrentNode(run)"), "2:true,\"dlg_id: 1\"") << "paused: no step";
  Run("DlgResume(run)");
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(run)"), "1:false");
}

TEST_F(LuaDlgWaitTest, ADialogStartsFromAChildsChain) {
  EXPECT_EQ(Eval("DlgRun('held', 'dlg_id: 100') > 0"), "1:false") << "a folder's chain has no owning node";
  EXPECT_EQ(Eval("DlgRun('held', 'dlg_id: 0'), DlgRun('held', 'nobody'), DlgRun({}, 'dlg_id: 1')"), "3:-1,-1,-1");
}

TEST_F(LuaDlgWaitTest, WaitingThreadsResumeWhenTheRunEndsOrIsStopped) {
  Run("done = 0 ThreadStart(function() DlgRunAndWait('held', 'dlg_id: 1') done = done + 1 end)");
  Frame();
  Frame();
  EXPECT_EQ(Eval("done"), "1:0");
  gReleased = true;
  Frame();
  EXPECT_EQ(Eval("done"), "1:1") << "resumed once when the run ended";
  Frame();
  EXPECT_EQ(Eval("done"), "1:1");

  gReleased = false;
  for (const char* stop : {"DlgStop(held)", "DlgStop(held, false)", "DlgStop(held, true)"}) {
    Run("held = DlgRun('held', 'dlg_id: 1') waited = false\n"
        "ThreadStart(function() DlgWait(held) waited = true end)");
    Frame();
    EXPECT_EQ(Eval("waited, DlgIsRunning(held)"), "2:false,true") << stop;
    Run(stop);
    EXPECT_EQ(Eval("waited, DlgIsRunning(held)"), "2:true,false") << stop;
  }

  // A killed waiter takes its wake away: the run's removal touches nothing.
  Run("held = DlgRun('held', 'dlg_id: 1') waiter = ThreadStart(function() DlgWait(held) end)");
  Frame();
  Run("ThreadKill(waiter, true)");
  Run("DlgStop(held)");
  EXPECT_EQ(Eval("DlgIsRunning(held)"), "1:false");

  // Nothing to wait for: the call returns at once.
  Run("quick = 0 ThreadStart(function() DlgWait(12345) DlgRunAndWait('held', 'nobody') quick = 1 end)");
  EXPECT_EQ(Eval("quick"), "1:1");
  EXPECT_EQ(Eval("DlgWait(12345)"), "0:") << "outside a thread too";
}

// Node callbacks run inside the manager's stepping; what they ask takes
// effect after it.
TEST_F(LuaDlgWaitTest, CallbacksMayStopTheirRunStartAnotherOrRemoveTheScenes) {
  Run("function stopSelf(name, id, run) DlgStop(run) end\n"
      "DlgSetCallbackNodeBegin('stopSelf', 'chore')\n"
      "first = DlgRun('held', 'dlg_id: 1') waited = false\n"
      "ThreadStart(function() DlgWait(first) waited = true end)");
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(first), waited"), "2:false,true");

  Run("second = nil begins = {}\n"
      "function startOther(name, id, run)\n"
      "  begins[run] = (begins[run] or 0) + 1\n"
      "  if second == nil then second = DlgRun('held', 'dlg_id: 1') end\n"
      "end\n"
      "DlgSetCallbackNodeBegin('startOther', 'chore')\n"
      "third = DlgRun('held', 'dlg_id: 1')");
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(second), begins[second], begins[third]"), "3:true,nil,1")
      << "a run started in a callback takes its first step next frame";
  Frame();
  EXPECT_EQ(Eval("begins[second], begins[third]"), "2:1,1");

  Run("function closeAll(name, id, run) SceneRemoveAll() end\n"
      "DlgSetCallbackNodeBegin('closeAll', 'chore')\n"
      "fourth = DlgRun('held', 'dlg_id: 1') waited = false\n"
      "ThreadStart(function() DlgWait(second) waited = true end)");
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(fourth), DlgIsRunning(second), DlgIsRunning(third), waited"), "4:false,false,false,true");
  EXPECT_EQ(DlgManager::Get()->GetInstanceCount(), 0);
}

}  // namespace
}  // namespace rtluatest
