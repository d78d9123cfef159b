// Script threads and the per-frame update: sleeping, yielding, waking,
// killing, sleep handlers, the pending start-up script, the collection
// gates and the queued script calls.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ScriptTestSupport.h"
#include "meta/CoreTypeDescriptions.h"
#include "platform/base/Timer.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptSleepHandler.h"

using namespace scripttest;

namespace {

class ScriptThreadTest : public ScriptFixture {
 protected:
  // Runs frames of the given game time step.
  static void Frames(int count, float step = 0.25f) {
    for (int i = 0; i < count; ++i) ScriptManager::Update(step);
  }
  // Threads in the list once the dead ones nothing holds are gone (the
  // threads of earlier DoString calls among them).
  static int ThreadCount() {
    ScriptManager::CollectDeadThreads();
    return GetScriptThreadList().GetCount();
  }
  static ScriptObject* Global(const char* name) {
    lua_State* L = ScriptManager::GetLuaState();
    lua_getglobal(L, name);
    ScriptObject* object = ScriptObject::FromScriptValue(L, -1);
    lua_pop(L, 1);
    return object;
  }
};

TEST_F(ScriptThreadTest, SleepYieldAndFrames) {
  Do("log = ''"
     "sleeper = ThreadStart(function() Yield(); log = log .. 's'; Sleep(0.5); log = log .. 'S' end)"
     "yielder = ThreadStart(function() while true do log = log .. 'y'; Yield() end end)");
  EXPECT_EQ(Eval("log"), "y");
  Frames(1);  // the sleeper goes to sleep for 0.5 s
  EXPECT_EQ(Eval("log"), "ysy");
  Frames(1);
  EXPECT_EQ(Eval("log"), "ysyy");
  Frames(1);  // the second frame after: it runs again, before the yielder
  EXPECT_EQ(Eval("log"), "ysyySy");
  EXPECT_EQ(Eval("ThreadIsRunning(sleeper)"), "false");
  EXPECT_EQ(Global("sleeper"), nullptr);  // collected: the table no longer carries a record
  EXPECT_EQ(ThreadCount(), 1);
}

TEST_F(ScriptThreadTest, ThreadNamesFollowTheState) {
  Do("t = ThreadStart(function() Yield(); Sleep(10) end)");
  Ptr<ScriptObject> thread = Global("t");
  ASSERT_TRUE(thread);
  EXPECT_STREQ(thread->GetTypeName().c_str(), "Executing Thread");
  Frames(1);
  EXPECT_STREQ(thread->GetTypeName().c_str(), "Sleeping Thread");
  EXPECT_EQ(Eval("ThreadIsSleeping(t)"), "true");
  Do("ThreadKill(t)");
  EXPECT_STREQ(thread->GetTypeName().c_str(), "Dead Thread");
  // A dead thread the engine still holds stays listed and counted.
  Frames(2);
  EXPECT_EQ(ThreadCount(), 1);
  EXPECT_EQ(Global("t"), thread.get());
  thread = nullptr;
  Frames(1);
  EXPECT_EQ(ThreadCount(), 0);
}

TEST_F(ScriptThreadTest, SleepCountsNeedAsManyWakes) {
  Do("runs = 0 t = ThreadStart(function() while true do runs = runs + 1; Yield() end end)");
  Do("ThreadSleep(t) ThreadSleep(t)");
  Frames(2);
  EXPECT_EQ(Eval("runs"), "1");
  Do("ThreadWake(t)");
  Frames(1);
  EXPECT_EQ(Eval("runs"), "1");
  Do("ThreadWake(t)");  // runs at once
  EXPECT_EQ(Eval("runs"), "2");
  Frames(1);
  EXPECT_EQ(Eval("runs"), "3");
  Do("ThreadWake(t) ThreadWake({}) ThreadSleep(42)");  // not sleeping, not threads: nothing
  Frames(1);
  EXPECT_EQ(Eval("runs"), "4");
}

TEST_F(ScriptThreadTest, AThreadWaitingForAnUnknownDialogSleepsUntilWoken) {
  Do("runs = 0 t = ThreadStart(function() while true do runs = runs + 1; Yield() end end)");
  ScriptObject* thread = Global("t");
  ScriptManager::WaitForDialog(thread, -1, -1);  // no dialog: nothing happens
  EXPECT_FALSE(thread->IsSleeping());
  ScriptManager::WaitForDialog(thread, 12, -1);
  EXPECT_TRUE(thread->IsSleeping());
  Frames(3);
  EXPECT_EQ(Eval("runs"), "1");
  Do("ThreadWake(t)");
  EXPECT_EQ(Eval("runs"), "2");
  EXPECT_EQ(thread->mpThreadData->mLegacyDialogId, -1);  // the wait was released
}

TEST_F(ScriptThreadTest, ThreadsStartedDuringThePassAreVisitedInIt) {
  Do("log = ''"
     "ThreadStart(function() Yield(); ThreadStart(function() log = log .. 'a'; Yield(); log = log .. 'b' end) end)");
  Frames(1);
  EXPECT_EQ(Eval("log"), "ab");
}

TEST_F(ScriptThreadTest, KillingOthersAndItself) {
  Do("log = ''"
     "victim = ThreadStart(function() while true do log = log .. 'v'; Yield() end end)"
     "self = ThreadStart(function() Yield(); log = log .. 'k'; ThreadKill(GetCurrentThread(), true); "
     "  log = log .. 'K'; Yield(); log = log .. 'never' end)");
  Frames(1);
  EXPECT_EQ(Eval("log"), "vvkK");
  Do("ThreadKill(victim) ThreadKill(nil) ThreadKill(victim)");
  Frames(2);
  EXPECT_EQ(Eval("log"), "vvkK");
  EXPECT_EQ(ThreadCount(), 0);
  EXPECT_EQ(Eval("ThreadIsRunning(nil, victim)"), "false");
}

TEST_F(ScriptThreadTest, WaitingForAnotherThread) {
  Do("log = ''"
     "worker = ThreadStart(function() Sleep(0.5); log = log .. 'w' end)"
     "ThreadStart(function() while ThreadIsRunning(worker) do Yield() end; log = log .. 'done' end)");
  Frames(1);
  EXPECT_EQ(Eval("log"), "");
  Frames(2);
  EXPECT_EQ(Eval("log"), "wdone");
}

// Sleeps until woken; the wake's values are its results.
int luaWaitForValues(lua_State* L) {
  ScriptManager::BeginSleep(ScriptManager::GetCurrentThread());
  return lua_yield(L, 0);
}

TEST_F(ScriptThreadTest, ThreadsResumeWithTheWakesValuesInsideAndOutsidePcall) {
  lua_register(L, "WaitForValues", &luaWaitForValues);
  Do("log = ''"
     "t = ThreadStart(function()"
     "  local a, b = WaitForValues(); log = log .. a .. b .. ';'"
     "  local ok, c = pcall(function() Yield(); local c = WaitForValues(); Sleep(0.1); return c end)"
     "  log = log .. tostring(ok) .. c .. ';'"
     "  Yield(); log = log .. select('#', WaitForValues()) end)");
  ScriptObject* thread = Global("t");
  lua_pushliteral(L, "x");
  lua_pushinteger(L, 7);
  ScriptManager::WakeThread(thread, 2);
  EXPECT_EQ(Eval("log"), "x7;");
  Frames(1);  // on from the Yield inside pcall, to the wait
  lua_pushliteral(L, "y");
  ScriptManager::WakeThread(thread, 1);
  Frames(2);  // past the Sleep, out of pcall, to the last Yield
  EXPECT_EQ(Eval("log"), "x7;truey;");
  Frames(1);
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  lua_pushinteger(L, 3);
  ScriptManager::WakeThread(thread, 3);
  EXPECT_EQ(Eval("log"), "x7;truey;3");
  EXPECT_EQ(Eval("ThreadIsRunning(t)"), "false");
}

TEST_F(ScriptThreadTest, YieldOutsideThreadsAndSleepWithoutAThread) {
  // DoString's chunk is a script thread: it yields, and ends next frame...
  EXPECT_TRUE(Do("Yield() yielded = true return 1").empty());
  Frames(1);
  EXPECT_EQ(Eval("yielded"), "true");
  ScriptManager::SetRunAsThread(false);
  lua_getglobal(L, "Sleep");
  lua_pushnumber(L, 1);
  EXPECT_NE(lua_pcall(L, 1, 0, 0), LUA_OK);  // ...the main state cannot
  lua_settop(L, 0);
  EXPECT_EQ(Eval("GetCurrentThread() ~= nil"), "true");
}

class CountingHandler : public ScriptSleepHandler {
 public:
  explicit CountingHandler(std::atomic<bool>* done) : mpDone(done) {}
  ~CountingHandler() override { ++sDeleted; }
  void Update() override {
    if (mpDone->load()) mbFinished = true;
  }
  void Cancel() override { ++sCancelled; }
  void PushResults(lua_State* L) override {
    lua_pushliteral(L, "result");
    lua_pushinteger(L, 7);
  }
  std::atomic<bool>* mpDone;
  static int sDeleted, sCancelled;
};
int CountingHandler::sDeleted = 0;
int CountingHandler::sCancelled = 0;

std::atomic<bool> gHandlerDone{false};

int luaWaitOnHandler(lua_State* L) {
  ScriptManager::SleepThreadOn(ScriptManager::GetCurrentThread(), new CountingHandler(&gHandlerDone));
  return lua_yield(L, 0);
}

TEST_F(ScriptThreadTest, SleepHandlersDeliverResultsAndOutliveACancelledWait) {
  CountingHandler::sDeleted = CountingHandler::sCancelled = 0;
  gHandlerDone = false;
  lua_register(L, "WaitOnHandler", &luaWaitOnHandler);
  Do("got = nil t = ThreadStart(function() local a, b = WaitOnHandler(); got = a .. b end)");
  Frames(2);
  EXPECT_EQ(Eval("got"), "nil");
  gHandlerDone = true;
  Frames(1);
  EXPECT_EQ(Eval("got"), "result7");
  EXPECT_EQ(CountingHandler::sDeleted, 1);

  // A killed waiter: the handler is cancelled and kept until its work ends.
  gHandlerDone = false;
  Do("t = ThreadStart(function() WaitOnHandler() end) ThreadKill(t)");
  EXPECT_EQ(CountingHandler::sCancelled, 1);
  Frames(2);
  EXPECT_EQ(ScriptManager::GetCancelledSleepHandlerCount(), 1);
  EXPECT_EQ(CountingHandler::sDeleted, 1);
  gHandlerDone = true;
  Frames(1);
  EXPECT_EQ(ScriptManager::GetCancelledSleepHandlerCount(), 0);
  EXPECT_EQ(CountingHandler::sDeleted, 2);
}

TEST_F(ScriptThreadTest, PendingStartupScriptRunsInAFreshState) {
  WriteScript("boot.lua", "booted = (booted or 0) + 1 ThreadStart(function() Yield(); bootThread = true end)");
  Do("old = true ThreadStart(function() while true do Yield() end end)");
  ScriptManager::SetPendingStartupScript(String("boot.lua"), true);
  Frames(1);
  L = ScriptManager::GetLuaState();
  EXPECT_TRUE(ScriptManager::GetPendingStartupScript().empty());
  EXPECT_EQ(Eval("old"), "nil");
  EXPECT_EQ(Eval("booted"), "1");
  EXPECT_EQ(Eval("loaded"), "true");
  EXPECT_EQ(Eval("bootThread"), "true");  // the boot's thread ran on in that frame's pass
  EXPECT_EQ(ThreadCount(), 0);
}

TEST_F(ScriptThreadTest, UpdateWithoutAStateBuildsOne) {
  ScriptManager::Shutdown();
  Frames(1);
  EXPECT_TRUE(ScriptManager::IsInitialized());
}

TEST_F(ScriptThreadTest, CollectionSlicesFollowTheirGates) {
  using namespace std::chrono_literals;
  // No slice while nothing calls for collection, however long the pause.
  const int64_t start = ScriptManager::GetLastCollectionTicks();
  std::this_thread::sleep_for(350ms);
  ASSERT_FALSE(ScriptManager::NeedsCollection());
  ScriptManager::CollectGarbage(300);
  Frames(1);
  EXPECT_EQ(ScriptManager::GetLastCollectionTicks(), start);

  // Lua holding 5 MiB of main-heap blocks: a slice once 1/3 s has passed.
  Do("big = {} for i = 1, 90 do big[i] = string.rep(string.char(65 + i % 26), 65536 + i) end");
  ASSERT_TRUE(ScriptManager::NeedsCollection());
  ScriptManager::CollectGarbage(300);
  const int64_t first = ScriptManager::GetLastCollectionTicks();
  EXPECT_NE(first, start);
  const int64_t sliceEnd = PerformanceTimer::ReadCounter();
  EXPECT_LE(static_cast<double>(sliceEnd - first) * SecondsPerTick(), 0.1);
  ScriptManager::CollectGarbage(300);  // too soon
  EXPECT_EQ(ScriptManager::GetLastCollectionTicks(), first);

  // Stopped: only mode 300 slices, and the collector stays stopped.
  ScriptManager::CollectGarbage(100);
  std::this_thread::sleep_for(350ms);
  ScriptManager::CollectGarbage(2);
  EXPECT_EQ(ScriptManager::GetLastCollectionTicks(), first);
  ScriptManager::CollectGarbage(300);
  EXPECT_NE(ScriptManager::GetLastCollectionTicks(), first);
  EXPECT_EQ(lua_gc(L, LUA_GCISRUNNING, 0), 0);
  ScriptManager::CollectGarbage(200);
  EXPECT_EQ(lua_gc(L, LUA_GCISRUNNING, 0), 1);

  // A full collection frees what nothing holds.
  Do("big = nil");
  ScriptManager::CollectGarbage(1);
  EXPECT_FALSE(ScriptManager::NeedsCollection());
}

// Calls a worker thread that posts a script call and waits for it to finish:
// with the queue's lock held across the run this would never return.
int luaPostFromWorker(lua_State*) {
  std::thread worker([] {
    QueuedScriptCall* call = new QueuedScriptCall(String("Record"));
    call->AddArgument(String("worker"));
    ScriptManager::PostScriptCall(call);
  });
  worker.join();
  return 0;
}

TEST_F(ScriptThreadTest, QueuedCallsRunInOrderWithoutHoldingTheQueueLock) {
  lua_register(L, "PostFromWorker", &luaPostFromWorker);
  Do("log = '' function Record(a, b) log = log .. a .. tostring(b) .. ';' if a == 'A' then PostFromWorker() end end");
  QueuedScriptCall* a = new QueuedScriptCall(String("Record"));
  a->AddArgument(String("A"));
  a->AddArgument(1.5f);
  QueuedScriptCall* b = new QueuedScriptCall(String("Record"));
  b->AddArgument(String("B"));
  b->AddArgument(true);
  ScriptManager::PostScriptCall(a);
  ScriptManager::PostScriptCall(b);
  ScriptManager::PostScriptCall(new QueuedScriptCall(String("")));
  ScriptManager::PostScriptCall(new QueuedScriptCall(String("NotAFunction")));
  Frames(1);
  EXPECT_EQ(Eval("log"), "A1.5;Btrue;workernil;");

  ScriptManager::PostScriptCall(new QueuedScriptCall(String("Record")));
  ScriptManager::Shutdown();  // dropped uncalled
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
  Do("log = 'fresh' function Record() log = 'called' end");
  Frames(1);
  EXPECT_EQ(Eval("log"), "fresh");
}

}  // namespace

namespace {

// Several workers post numbered calls while the main thread runs frames:
// every call arrives exactly once, each worker's calls in posting order.
TEST_F(ScriptThreadTest, WorkersPostingWhileTheQueueRunsLoseNothing) {
  Do("seen = {} count = 0 bad = 0 "
     "function Got(worker, n, v) "
     "  count = count + 1 "
     "  if n ~= (seen[worker] or 0) + 1 or v.z ~= n then bad = bad + 1 end "
     "  seen[worker] = n "
     "end");
  constexpr int kWorkers = 4;
  constexpr int kCalls = 300;
  std::atomic<int> running{kWorkers};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([w, &running] {
      for (int n = 1; n <= kCalls; ++n) {
        QueuedScriptCall* call = new QueuedScriptCall(String("Got"));
        call->AddArgument(static_cast<float>(w));
        call->AddArgument(static_cast<float>(n));
        const Vector3 v(0, 0, static_cast<float>(n));
        call->AddArgument(&v, GetTypeDescription<Vector3>());
        ScriptManager::PostScriptCall(call);
      }
      --running;
    });
  }
  while (running > 0) Frames(1);
  for (std::thread& t : workers) t.join();
  Frames(1);
  EXPECT_EQ(Eval("count"), std::to_string(kWorkers * kCalls));
  EXPECT_EQ(Eval("bad"), "0");
}

// Workers that finish after the shutdown (2,000 HTTP answers, say) find no
// queue: their calls are freed at once, none is kept for a state that is
// gone; the next state's queue takes calls again.
TEST_F(ScriptThreadTest, CallsPostedAfterTheShutdownAreFreed) {
  ScriptManager::Shutdown();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([] {
      for (int n = 0; n < 500; ++n) {
        QueuedScriptCall* call = new QueuedScriptCall(String("Got"));
        call->AddArgument(String("answer"));
        ScriptManager::PostScriptCall(call);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(ScriptManager::GetQueuedScriptCallCount(), 0);

  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
  Do("got = 0 function Got() got = got + 1 end");
  ScriptManager::PostScriptCall(new QueuedScriptCall(String("Got")));
  EXPECT_EQ(ScriptManager::GetQueuedScriptCallCount(), 1);
  Frames(1);
  EXPECT_EQ(Eval("got"), "1");
}

}  // namespace
