// The manager as the root executor: begin and end callbacks of runs in run
// mode only, the clean-up after a run ends (idles, dialog-end callbacks,
// post-exit script calls, in this order), stops queued while the manager
// steps, the reset when every scene goes, and forgetting the dialog state.
#include <gtest/gtest.h>

#include <string>

#include "DlgRunTestSupport.h"
#include "chore/IdleManager.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "gamelogic/SaveLoadManager.h"
#include "platform/program/ScriptLayerHooks.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace rtrunstest {
namespace {

// Lets a script write into the same log as the C++ callbacks, so a test can compare the order of
// script calls and callbacks in one list. It hands no results back to Lua.
int LuaNote(lua_State* L) {
  Note(lua_tostring(L, 1));
  return 0;
}

class DlgManagerRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The order matters: Create makes a manager only when the system is on, so the cached answer
    // of an earlier test is dropped and the switch set before it runs.
    Dlg::ResetSystemVersionCache();
    Dlg::Enable20System(true);
    DlgManager::Create();
    ASSERT_NE(DlgManager::Get(), nullptr);
    // These lists are static and outlive a manager object. Destroy empties them, so TearDown
    // doesn't remove the two entries itself.
    DlgManager::sDialogBeginCallbacks.AddCallback(NoteIdFunction<kDialogBegin>());
    DlgManager::sDialogEndCallbacks.AddCallback(NoteIdFunction<kDialogEnd>());
  }
  void TearDown() override {
    // Goes before the script layer because Destroy still fires the waiter callbacks of the runs
    // that are left. A test may have destroyed the manager already; a second Destroy then finds
    // nothing to do.
    DlgManager::Destroy();
    if (mbScripts) ScriptManager::Shutdown();
    SaveLoadManager::Shutdown();
    Dlg::ResetSystemVersionCache();
    RunFixture::TearDown();
  }
  void StartScripts() {
    InstallScriptLayerHooks();
    // A failed ASSERT leaves only this helper, with mbScripts still false, so TearDown won't shut
    // down a script manager that didn't start.
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    lua_register(ScriptManager::GetLuaState(), "RtrunsNote", &LuaNote);
    mbScripts = true;
  }
  // A run of the dialog from node start in the manager, with the manager's
  // generator; its id.
  int32_t Run(const HeldRunDialog& dialog, uint64_t start, int32_t mode = DlgContext::eModeRun) {
    DlgManager* manager = DlgManager::Get();
    const Ptr<DlgContext> context(new DlgContext(dialog.mHandle, mode, manager, Ptr<PropertySet>()));
    const int32_t id = manager->RunDialog(context, RunId(start), false);
    // Both callbacks are attached after RunDialog has returned, so they log nothing that happens
    // inside that call. The begin note comes from the manager's static list, which is filled in
    // SetUp.
    if (const Ptr<DlgInstance> run = manager->FindInstance(id)) {
      run->mEndCallbacks.AddCallback(NoteIdFunction<kEnd>());
      run->mWaiterCallbacks.AddCallback(NoteIdFunction<kWaiter>());
    }
    return id;
  }
  // Builds the text of a log entry: With("end", 7) gives "end 7".
  static std::string With(const char* what, int32_t id) { return std::string(what) + " " + std::to_string(id); }
  bool mbScripts = false;
};

TEST_F(DlgManagerRunTest, RunsInRunModeFireBeginAndEndCallbacksAndEvaluationsDoNot) {
  HeldRunDialog dialog(Table());
  // The list steers how long a run lasts: with {3} it is gone after one PeriodicUpdate, with {2,
  // 3} after two, and with {2} it stays until something stops it.
  dialog.Step(1, 0, {3});
  DlgManager* manager = DlgManager::Get();
  EXPECT_EQ(manager->mFlags, 3u);
  const int32_t run = Run(dialog, 1);
  EXPECT_GT(run, 0);
  EXPECT_EQ(CountOf(With("dialog-begin", run)), 1);
  const int32_t evaluation = Run(dialog, 1, DlgContext::eModeEvaluate);
  EXPECT_NE(evaluation, run) << "each new context draws its own id";
  EXPECT_EQ(CountOf(With("dialog-begin", evaluation)), 0);

  // One update finishes both runs, so the counts below differ only because of the mode each
  // context was made with.
  manager->PeriodicUpdate();
  EXPECT_EQ(manager->GetInstanceCount(), 0);
  EXPECT_EQ(CountOf(With("dialog-end", run)), 1);
  EXPECT_EQ(CountOf(With("dialog-end", evaluation)), 0);
  EXPECT_EQ(CountOf(With("end", evaluation)), 1) << "its own end callbacks run in any mode";
}

TEST_F(DlgManagerRunTest, AnEndedRunStopsItsIdlesThenCallsTheEndCallbacksThenItsPostExitCalls) {
  StartScripts();
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2, 3});
  const int32_t id = Run(dialog, 1);
  const Ptr<DlgInstance> run = DlgManager::Get()->FindInstance(id);
  ASSERT_TRUE(run);
  run->AddPostExitScriptCall(String("RtrunsNote('post 1')"));
  // The call without text adds no log entry and doesn't keep the one after it from running.
  run->AddPostExitScriptCall(String());
  run->AddPostExitScriptCall(String("RtrunsNote('post 2')"));
  IdleManager::Get().GetOrCreateGroup(run->GetName());
  ASSERT_NE(IdleManager::Get().FindGroup(run->GetName()), nullptr);

  DlgManager::Get()->PeriodicUpdate();
  // The first update leaves the run going, so no clean-up may have happened yet.
  EXPECT_EQ(CountOf(With("dialog-end", id)), 0);
  DlgManager::Get()->PeriodicUpdate();
  // Guards the iterator arithmetic below. Only the last five entries are compared, as the stepping
  // may log its own notes ahead of them.
  ASSERT_GE(Log().size(), 5u);
  const std::vector<std::string> tail(Log().end() - 5, Log().end());
  EXPECT_EQ(tail, (std::vector<std::string>{With("end", id), With("dialog-end", id), "post 1", "post 2",
                                            With("waiter", id)}))
      << "the run's own end, the manager's clean-up, then the waiting scripts";
}

TEST_F(DlgManagerRunTest, StopsAskedForDuringTheSteppingAreAppliedAfterIt) {
  HeldRunDialog dialog(Table());
  StepNode* stopper = dialog.Step(1, 0, {2});
  dialog.Step(2, 0, {2});
  const int32_t victim = Run(dialog, 2);
  // Runs inside PeriodicUpdate, so this Stop arrives while the manager is stepping. The lambda
  // keeps the id rather than a pointer, and so holds no reference to the run it stops.
  stopper->mOnUpdate = [victim](StepInstance&) {
    DlgManager::Get()->Stop(victim, true, true);
    Note("stop asked");
  };
  const int32_t stopping = Run(dialog, 1);
  DlgManager* manager = DlgManager::Get();
  manager->PeriodicUpdate();
  EXPECT_FALSE(manager->IsUpdating());
  EXPECT_EQ(CountOf("update 2"), 1) << "the victim is still stepped in that frame";
  EXPECT_FALSE(manager->FindInstance(victim));
  EXPECT_TRUE(manager->FindInstance(stopping));
  // The queue is emptied within the same PeriodicUpdate; a stop doesn't wait for the next frame.
  EXPECT_EQ(manager->mStopCommands.GetSize(), 0);
  EXPECT_EQ(CountOf(With("end", victim)), 1);
  EXPECT_EQ(CountOf(With("dialog-end", victim)), 1);
  // Outside the stepping a stop acts at once.
  manager->Stop(stopping, true, false);
  // The last argument of Stop decides about the run's own end callbacks: the victim was stopped
  // with true and logged "end", this run with false and did not. The waiter callbacks fire even
  // so.
  EXPECT_FALSE(manager->FindInstance(stopping));
  EXPECT_EQ(CountOf(With("end", stopping)), 0);
  EXPECT_EQ(CountOf(With("waiter", stopping)), 1);
}

TEST_F(DlgManagerRunTest, RemovingEverySceneStopsEveryRunAndForgetsTheRemap) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const int32_t a = Run(dialog, 1);
  const int32_t b = Run(dialog, 1);
  DlgManager::Get()->PeriodicUpdate();
  Map<String, String> remap;
  // One entry goes in so that the empty() check below proves a reset and not merely a map that was
  // never filled.
  remap[String("Guard")] = String("Captain");
  DlgNodeExchange::SetChoreAgentRemap(&remap);

  Scene::RemoveAllScenes();
  EXPECT_EQ(DlgManager::Get()->GetInstanceCount(), 0);
  EXPECT_TRUE(DlgNodeExchange::GetChoreAgentRemap()->empty());
  for (const int32_t id : {a, b}) {
    EXPECT_EQ(CountOf(With("end", id)), 0) << "not the runs' own end callbacks";
    EXPECT_EQ(CountOf(With("dialog-end", id)), 1) << "but the manager's";
    EXPECT_EQ(CountOf(With("waiter", id)), 1) << "and waiting scripts resume";
  }

  DlgManager::Destroy();
  Scene::RemoveAllScenes();                        // no manager: nothing to reach
}

TEST_F(DlgManagerRunTest, DestroyRemovesTheRunsThatAreLeft) {
  HeldRunDialog dialog(Table());
  dialog.Step(1, 0, {2});
  const int32_t id = Run(dialog, 1);
  DlgManager::Destroy();
  EXPECT_EQ(DlgManager::Get(), nullptr);
  // Whoever waits on a run is released even when the manager itself goes away.
  EXPECT_EQ(CountOf(With("waiter", id)), 1);
}

TEST_F(DlgManagerRunTest, ClearRuntimeStateForgetsEveryCount) {
  const Handle<PropertySet> state = SaveLoadManager::GetRuntimeProperties(DlgContext::kStatePropsName);
  ASSERT_NE(state.Get(), nullptr);
  HeldRunDialog dialog(Table());
  // Made without a manager, since counting needs none. The same context reads 1 before the clear
  // and 0 after it, so the count lives in shared runtime state and not in the context.
  const Ptr<DlgContext> context(new DlgContext(dialog.mHandle, DlgContext::eModeRun, nullptr, Ptr<PropertySet>()));
  context->IncrementExecutionCount(RunId(5));
  EXPECT_EQ(context->GetExecutionCount(RunId(5)), 1);
  DlgManager::ClearRuntimeState();
  EXPECT_EQ(context->GetExecutionCount(RunId(5)), 0);
}

}  // namespace
}  // namespace rtrunstest
