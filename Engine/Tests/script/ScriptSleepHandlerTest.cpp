// Threaded sleep handlers (work on the "IO" pool that a script thread waits
// for) and the wake callbacks that end a thread's wait on a controller or a
// dialog.
#include <atomic>
#include <thread>

#include "ScriptTestSupport.h"
#include "core/SyncEvent.h"
#include "handles/Callbacks.h"
#include "platform/base/ThreadPool.h"
#include "script/ScriptSleepHandler.h"
#include "script/ScriptWakeCallback.h"

namespace {

// Work that blocks until the test opens the gate, then records where it ran.
class GatedWork : public ScriptSleepHandlerThreaded {
 public:
  // sLive counts the handlers in existence, which lets the tests see when the script manager has
  // deleted one.
  GatedWork() { ++sLive; }
  ~GatedWork() override { --sLive; }
  // Runs on a pool thread, or on the calling thread inside Start when there is no pool. In the
  // second case a closed gate would block the test for good.
  void DoWork() override {
    sGate->Wait();
    mbOnWorker = std::this_thread::get_id() != sMainThread;
    mResult = 42;
  }
  // The two values pushed here become the results of WaitOnWork in the script, so n is 42 and
  // onWorker tells where the work ran.
  void PushResults(lua_State* L) override {
    lua_pushinteger(L, mResult);
    lua_pushboolean(L, mbOnWorker);
  }
  int mResult = 0;
  bool mbOnWorker = false;

  // Static because the handler is created inside a Lua C function, which cannot reach the fixture.
  static SyncEvent* sGate;
  static std::thread::id sMainThread;
  static std::atomic<int> sLive;
};
SyncEvent* GatedWork::sGate = nullptr;
std::thread::id GatedWork::sMainThread;
std::atomic<int> GatedWork::sLive{0};

int luaWaitOnWork(lua_State* L) {
  GatedWork* work = new GatedWork;
  work->Start();
  // The manager takes charge of the handler from here; no test deletes one.
  ScriptManager::SleepThreadOn(ScriptManager::GetCurrentThread(), work);
  // The thread does not come back into this function: when it is resumed, the values given to the
  // resume are the call's results in Lua.
  return lua_yield(L, 0);
}

int luaSleepUntilWoken(lua_State* L) {
  ScriptManager::BeginSleep(ScriptManager::GetCurrentThread());
  return lua_yield(L, 0);
}

class ScriptSleepHandlerTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    GatedWork::sGate = &mGate;
    GatedWork::sMainThread = std::this_thread::get_id();
    lua_register(L, "WaitOnWork", &luaWaitOnWork);
    lua_register(L, "SleepUntilWoken", &luaSleepUntilWoken);
  }
  void TearDown() override {
    mGate.Set();  // no job may stay blocked
    ScriptFixture::TearDown();
    ScriptManager::PollCancelledSleepHandlers();
    ThreadPool::DestroyDefaultPools();
    // Cleared last, because a job reads sGate when it begins its work.
    GatedWork::sGate = nullptr;
  }
  // Frames until the condition holds (at most about two seconds).
  template <class Condition>
  static bool FramesUntil(Condition done) {
    // The condition is tested before each frame and once more after the loop, so a result that
    // arrives in the 400th frame still counts.
    for (int i = 0; i < 400 && !done(); ++i) {
      ScriptManager::Update(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  SyncEvent mGate;
};

TEST_F(ScriptSleepHandlerTest, ThreadedWorkWakesItsThreadWithItsResults) {
  ThreadPool::CreateDefaultPools(1);
  Do("got = nil ThreadStart(function() local n, onWorker = WaitOnWork() got = n .. tostring(onWorker) end)");
  // Several frames pass to show that updates alone do not resume the waiter while its work is
  // blocked.
  for (int i = 0; i < 3; ++i) ScriptManager::Update(0.01f);
  EXPECT_EQ(Eval("got"), "nil");  // the work is still blocked
  mGate.Set();
  EXPECT_TRUE(FramesUntil([] { return Eval("got") != "nil"; }));
  EXPECT_EQ(Eval("got"), "42true");
  EXPECT_EQ(GatedWork::sLive.load(), 0);
}

TEST_F(ScriptSleepHandlerTest, AKilledWaiterLeavesTheHandlerUntilItsWorkEnds) {
  ThreadPool::CreateDefaultPools(1);
  Do("t = ThreadStart(function() WaitOnWork() done = true end) ThreadKill(t)");
  for (int i = 0; i < 5; ++i) ScriptManager::Update(0.01f);
  EXPECT_EQ(ScriptManager::GetCancelledSleepHandlerCount(), 1);
  EXPECT_EQ(GatedWork::sLive.load(), 1);  // its job is still running
  mGate.Set();
  EXPECT_TRUE(FramesUntil([] { return ScriptManager::GetCancelledSleepHandlerCount() == 0; }));
  EXPECT_EQ(GatedWork::sLive.load(), 0);
  // The killed thread never ran on past its wait, even though the work it waited for did finish.
  EXPECT_EQ(Eval("done"), "nil");
}

TEST_F(ScriptSleepHandlerTest, WithoutThePoolTheWorkRunsAtStart) {
  // The gate must be open before the thread starts, since the work runs on this same thread and
  // nothing else could open it.
  mGate.Set();
  Do("got = nil ThreadStart(function() local n, onWorker = WaitOnWork() got = n .. tostring(onWorker) end)");
  // One frame is enough here: the work was finished before the thread went to sleep.
  ScriptManager::Update(0.01f);
  EXPECT_EQ(Eval("got"), "42false");
}

TEST_F(ScriptSleepHandlerTest, WakeCallbacksEndTheWaitAndHoldTheirThread) {
  Do("woken = 0 waiter = ThreadStart(function() SleepUntilWoken() woken = woken + 1 end)");
  lua_getglobal(L, "waiter");
  ScriptObject* thread = ScriptObject::FromScriptValue(L, -1);
  lua_pop(L, 1);
  ASSERT_TRUE(thread && thread->IsSleeping());
  const int32_t countBefore = thread->mRefCount;

  Callbacks ended;
  ended.AddCallback(new ScriptDialogWakeCallback(thread, &ScriptObject::OnDlgFinished));
  // The callback holds its thread. Starting from n, the count is n+1 here, n+2 with the probe
  // below, and n+1 again once Clear has dropped the listed callback.
  EXPECT_EQ(thread->mRefCount, countBefore + 1);
  ScriptDialogWakeCallback probe(thread, &ScriptObject::OnDlgFinished);
  // The probe was never added, so the match is by thread and method rather than by address; the
  // same thread with another method does not match.
  EXPECT_TRUE(ended.Contains(probe));
  EXPECT_FALSE(ended.Contains(ScriptDialogWakeCallback(thread, &ScriptObject::OnLegacyDialogFinished)));
  const int32_t id = 3;
  // The wake resumes the thread within this call, so "woken" is already 1 without a frame in
  // between.
  ended.CallInt32(&id);
  EXPECT_EQ(Eval("woken"), "1");
  ended.Clear();
  EXPECT_EQ(thread->mRefCount, countBefore + 1);  // the probe still holds it

  // A controller's end callbacks pass the controller itself.
  Do("waiter2 = ThreadStart(function() SleepUntilWoken() woken = woken + 1 end)");
  lua_getglobal(L, "waiter2");
  ScriptObject* second = ScriptObject::FromScriptValue(L, -1);
  lua_pop(L, 1);
  ASSERT_TRUE(second && second->IsSleeping());
  ScriptControllerWakeCallback controllerEnded(second, &ScriptObject::OnControllerFinished);
  // The wake works without a controller to pass. Only the second thread runs, which takes "woken"
  // from 1 to 2.
  controllerEnded.Call(nullptr, nullptr);
  EXPECT_EQ(Eval("woken"), "2");
}

}  // namespace
