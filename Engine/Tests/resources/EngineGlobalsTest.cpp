// The globals that other subsystems keep beside the resource code: the
// network resource manager's pointer, the event datum keys and the
// per-thread event state.
#include <gtest/gtest.h>

#include "core/MainHeap.h"
#include "gamelogic/EventLogMgr.h"
#include "online/NetworkResourceMgr.h"
#include "platform/base/Thread.h"

namespace {

TEST(EngineGlobals, NetworkResourceMgrFollowsStartAndShutdown) {
  EXPECT_EQ(NetworkResourceMgr::Get(), nullptr);
  NetworkResourceMgr::Create();
  NetworkResourceMgr* first = NetworkResourceMgr::Get();
  ASSERT_NE(first, nullptr);
  NetworkResourceMgr::Create();
  EXPECT_EQ(NetworkResourceMgr::Get(), first) << "made only once";
  NetworkResourceMgr::Destroy();
  EXPECT_EQ(NetworkResourceMgr::Get(), nullptr);
  NetworkResourceMgr::Destroy();  // nothing left to destroy
  NetworkResourceMgr::Create();  // a restarted engine makes a new one
  EXPECT_NE(NetworkResourceMgr::Get(), nullptr);
  NetworkResourceMgr::Destroy();
}

TEST(EngineGlobals, EventKeysAreTheLowerCasedNames) {
  EXPECT_EQ(EventLogMgr::kAgentKey, Symbol("agent"));
  EXPECT_EQ(EventLogMgr::kControllerKey, Symbol("controller"));
  EXPECT_EQ(EventLogMgr::kAgentKey.GetCRC(), 0x900DB52347B506E5ull);
  EXPECT_EQ(EventLogMgr::kControllerKey.GetCRC(), 0x2DE3A051825A530Dull);
}

// A thread's event state is made on demand and released with the thread's
// data, heap pages included; a thread that never recorded has none.
TEST(EngineGlobals, EventStateLivesWithItsThread) {
  struct Probe {
    bool mEmptyAtStart = false;
    bool mSameOnSecondAsk = false;
    bool mHeapUsed = false;
  };
  auto run = [](void (*entry)(void*), Probe& probe) {
    ThreadParams params;
    params.mName = "EventStateProbe";
    params.mpEntry = entry;
    params.mpArgument = &probe;
    Thread* thread = Thread::Create(params);
    ASSERT_NE(thread, nullptr);
    thread->Join();
    delete thread;
  };

  const int64_t before = MainHeap::GetAllocatedBytes();
  Probe recorder;
  run(
      [](void* argument) {
        Probe& probe = *static_cast<Probe*>(argument);
        probe.mEmptyAtStart = EventLogMgr::GetThreadContext(false) == nullptr;
        EventThreadContext* context = EventLogMgr::GetThreadContext(true);
        probe.mSameOnSecondAsk = context && EventLogMgr::GetThreadContext(false) == context;
        probe.mHeapUsed = context && context->mHeap.Alloc(64, 8) != nullptr;
      },
      recorder);
  EXPECT_TRUE(recorder.mEmptyAtStart);
  EXPECT_TRUE(recorder.mSameOnSecondAsk);
  EXPECT_TRUE(recorder.mHeapUsed);
  // The state and its 512 KiB page went back to the main heap with the thread.
  EXPECT_LT(MainHeap::GetAllocatedBytes() - before, int64_t(EventThreadContext::kHeapPageSize / 2));

  Probe silent;
  run([](void* argument) { static_cast<Probe*>(argument)->mEmptyAtStart = EventLogMgr::GetThreadContext(false) == nullptr; },
      silent);
  EXPECT_TRUE(silent.mEmptyAtStart);
  EXPECT_EQ(EventLogMgr::GetThreadContext(false), nullptr) << "the main thread has recorded nothing";
  EventLogMgr::DestroyThreadState(nullptr);  // ignored
}

}  // namespace
