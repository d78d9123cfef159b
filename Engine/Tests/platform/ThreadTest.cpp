/*
 * Checks per-thread data blocks, the numbered slots inside them and the thread objects that own or
 * borrow them. The fixture sets up the main thread's block and zeroes two global counters, which a
 * slot destructor updates whenever a value is destroyed. Tests put small tagged pointers into
 * slots, end or detach threads, and compare the counters with exact totals, so a missed or doubled
 * destruction shows as a wrong number. Latches and joins fix the order between threads, and
 * results are read only after the writing thread has passed one of them.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "core/ScratchStack.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadLocalSlot.h"
#include "support/RunOnEngineThread.h"

namespace {

// Slots are statics, as in the engine: they take their indexes before main.
std::atomic<int> gDestroyed{0};
std::atomic<intptr_t> gLastDestroyed{0};
// Runs on whichever thread gives up a block, hence the atomic counters. The value is a tag and not
// real memory, so it is recorded as an integer and never dereferenced.
void CountDestroy(void* value) {
  gDestroyed.fetch_add(1);
  gLastDestroyed.store(reinterpret_cast<intptr_t>(value));
}
ThreadLocalSlot gCountedSlot(&CountDestroy);
// Without a destructor its value is neither counted nor cleared. It must stay defined directly
// after gCountedSlot, because a test expects the two indexes to be neighbours.
ThreadLocalSlot gPlainSlot(nullptr);

// Turns a number into a recognisable slot value. Tag(0) is null, which reads as an empty slot, so
// loops tag with i + 1.
void* Tag(intptr_t n) { return reinterpret_cast<void*>(n); }

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread::InitializeThreadData();
    gDestroyed = 0;
    gLastDestroyed = 0;
  }
};

// The buffer starts zeroed, so a failed lookup gives an empty string.
std::string OsThreadName(pthread_t thread) {
  char name[64] = {};
  pthread_getname_np(thread, name, sizeof name);
  return name;
}

}  // namespace

TEST_F(ThreadTest, KindAndMainThreadByThread) {
  EXPECT_EQ(Thread::GetThreadKind(), 0);
  EXPECT_TRUE(Thread::IsMainThread());
  const struct {
    int32_t kind;
  } engineThreads[] = {{Thread::kRenderThreadKind}, {Thread::kDefaultThreadKind}, {7}};
  // Kind 7 has no named constant here: the number given at creation must come back unchanged.
  for (const auto& c : engineThreads) {
    ASSERT_TRUE(RunOnEngineThread(0, [&] {
      EXPECT_EQ(Thread::GetThreadKind(), c.kind);
      EXPECT_FALSE(Thread::IsMainThread());
      ASSERT_NE(Thread::GetThreadLocalData(), nullptr);
    }, c.kind));
  }
  std::thread foreign([] {
    EXPECT_EQ(Thread::GetThreadLocalData(), nullptr);
    EXPECT_EQ(Thread::GetThreadKind(), Thread::kNoThreadKind);
    EXPECT_FALSE(Thread::IsMainThread());
    EXPECT_TRUE(Thread::AttachCurrentThread());
    EXPECT_EQ(Thread::GetThreadKind(), 0);  // borrowed blocks have kind 0
    EXPECT_FALSE(Thread::IsMainThread());
  });
  foreign.join();
}

TEST_F(ThreadTest, SlotDestructorsRunOncePerValue) {
  // A block belonging to no thread, so the destructor pass can be driven by hand and its slots
  // inspected afterwards.
  ThreadLocalData block;
  block.Clear();
  block.mSlots[gCountedSlot.GetIndex()] = Tag(11);
  block.mSlots[gPlainSlot.GetIndex()] = Tag(22);
  Thread::RunSlotDestructors(&block);
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(gLastDestroyed, 11);
  EXPECT_EQ(block.mSlots[gCountedSlot.GetIndex()], nullptr);
  EXPECT_EQ(block.mSlots[gPlainSlot.GetIndex()], Tag(22));  // no destructor: kept
  // The first pass set the counted slot to null, so a second finds nothing to destroy and the
  // count stays at 1.
  Thread::RunSlotDestructors(&block);
  EXPECT_EQ(gDestroyed, 1);
  Thread::RunSlotDestructors(nullptr);

  // An engine thread's values are destroyed when its entry returns.
  ASSERT_TRUE(RunOnEngineThread(0, [] {
    EXPECT_EQ(gCountedSlot.Get(), nullptr);
    gCountedSlot.Set(Tag(33));
    gPlainSlot.Set(Tag(44));
    EXPECT_EQ(gCountedSlot.Get(), Tag(33));
    EXPECT_EQ(gPlainSlot.Get(), Tag(44));
  }));
  // One from the loose block (11) plus one from the engine thread (33); the plain slot's 44 adds
  // nothing.
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_EQ(gLastDestroyed, 33);
}

TEST_F(ThreadTest, SlotIndexesFollowConstructionOrder) {
  EXPECT_GE(gCountedSlot.GetIndex(), 0);
  EXPECT_EQ(gPlainSlot.GetIndex(), gCountedSlot.GetIndex() + 1);
  std::thread foreign([] {  // no block: reads null, writes nothing
    EXPECT_EQ(gCountedSlot.Get(), nullptr);
    gCountedSlot.Set(Tag(1));
    EXPECT_EQ(gCountedSlot.Get(), nullptr);
  });
  foreign.join();
  // The dropped write left nothing to destroy at thread exit.
  EXPECT_EQ(gDestroyed, 0);
}

TEST_F(ThreadTest, ForeignThreadsAlwaysGetABlockAndGiveItBack) {
  // More foreign threads at once than the fixed table holds.
  constexpr int kThreads = 80;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<ThreadLocalData*> blocks(kThreads, nullptr);
  // All 80 threads must hold their blocks at the same moment. Without the release latch an early
  // thread could exit and its block be handed out again, leaving fewer than 80 distinct addresses.
  std::latch attached(kThreads), release(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      EXPECT_TRUE(Thread::AttachCurrentThread());
      EXPECT_FALSE(Thread::AttachCurrentThread());  // already has one
      blocks[i] = Thread::GetThreadLocalData();
      if (blocks[i]) {
        EXPECT_EQ(blocks[i]->mScratchStack.mpBuffer, nullptr);  // no scratch stack
        for (void* slot : blocks[i]->mSlots) EXPECT_EQ(slot, nullptr);
      }
      gCountedSlot.Set(Tag(i + 1));
      attached.count_down();
      release.wait();
    });
  }
  attached.wait();
  std::set<ThreadLocalData*> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), size_t{kThreads});
  EXPECT_EQ(distinct.count(nullptr), 0u);
  release.count_down();
  for (auto& t : threads) t.join();
  EXPECT_EQ(gDestroyed, kThreads);  // each block went back at thread exit
}

TEST_F(ThreadTest, ReturnedBlockIsTheNextHandedOut) {
  ThreadLocalData* first = nullptr;
  ThreadLocalData* second = nullptr;
  std::thread a([&] {
    Thread::AttachCurrentThread();
    first = Thread::GetThreadLocalData();
    gCountedSlot.Set(Tag(5));
    // Detaching runs the slot destructor at once, so the count is already 1 here. The later thread
    // exit must not add to it.
    Thread::DetachThreadData(first);  // explicit return
    EXPECT_EQ(Thread::GetThreadLocalData(), nullptr);
    EXPECT_EQ(gDestroyed, 1);
  });
  a.join();
  std::thread b([&] {
    Thread::AttachCurrentThread();
    second = Thread::GetThreadLocalData();
    EXPECT_EQ(gCountedSlot.Get(), nullptr);  // handed out cleared
  });
  b.join();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gDestroyed, 1);

  // Blocks that were not borrowed are ignored.
  ThreadLocalData* main = Thread::GetThreadLocalData();
  // A value in the main block would raise the count if detaching wrongly treated that block as
  // borrowed.
  main->mSlots[gCountedSlot.GetIndex()] = Tag(9);
  Thread::DetachThreadData(main);
  ThreadLocalData loose;
  loose.Clear();
  Thread::DetachThreadData(&loose);
  Thread::DetachThreadData(nullptr);
  EXPECT_EQ(Thread::GetThreadLocalData(), main);
  EXPECT_EQ(gDestroyed, 1);
  // The main block can outlive this test, so the tag is removed before a later tear-down could
  // pass it to CountDestroy.
  main->mSlots[gCountedSlot.GetIndex()] = nullptr;
}

TEST_F(ThreadTest, ShutdownReleasesEveryBlockAndSetUpStartsAfresh) {
  std::latch attached(2), shutDown(1), checked(2);
  std::vector<std::thread> foreign;
  for (int i = 0; i < 2; ++i) {
    foreign.emplace_back([&, i] {
      Thread::AttachCurrentThread();
      gCountedSlot.Set(Tag(100 + i));
      attached.count_down();
      shutDown.wait();
      // The tear-down took the block back: the thread sees none, and its
      // exit must not hand a stale block to the new set-up.
      EXPECT_EQ(Thread::GetThreadLocalData(), nullptr);
      checked.count_down();
    });
  }
  attached.wait();
  ASSERT_TRUE(ScratchStack::CreateMain());
  gCountedSlot.Set(Tag(7));
  Thread::ShutdownThreadData();
  EXPECT_EQ(gDestroyed, 3);  // the main block's value and both borrowed ones
  // Set up again while both foreign threads are still waiting, so that their exits happen against
  // the new set-up. The count must still be 3 after they are joined.
  Thread::InitializeThreadData();
  ThreadLocalData* main = Thread::GetThreadLocalData();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->mScratchStack.mpBuffer, nullptr);  // freed by the tear-down
  EXPECT_EQ(gCountedSlot.Get(), nullptr);
  EXPECT_TRUE(Thread::IsMainThread());
  shutDown.count_down();
  checked.wait();
  for (auto& t : foreign) t.join();
  EXPECT_EQ(gDestroyed, 3);

  std::thread later([] {  // the new set-up hands out blocks again
    EXPECT_TRUE(Thread::AttachCurrentThread());
    EXPECT_NE(Thread::GetThreadLocalData(), nullptr);
  });
  later.join();
}

TEST_F(ThreadTest, CreateRunsTheEntryWithItsParameters) {
  // Plain fields are enough: the new thread writes them and the test reads them only after Join or
  // delete has waited for it. The kind starts at 99 so that an entry that never ran cannot match
  // the expected 3.
  struct Seen {
    void* argument = nullptr;
    int32_t kind = 99;
    uint32_t scratch = 0;
    std::string osName;
    bool finished = false;
  } seen;
  ThreadParams params;
  params.mName = "ThreadPool_Load_12";  // longer than the OS keeps
  params.mKind = 3;
  params.mScratchSize = 4096;
  params.mStackSize = 0x8000;
  params.mpArgument = &seen;
  params.mpEntry = [](void* argument) {
    auto* s = static_cast<Seen*>(argument);
    s->argument = argument;
    s->kind = Thread::GetThreadKind();
    s->scratch = ScratchStack::GetCapacity();
    s->osName = OsThreadName(pthread_self());
    // The pause makes a Join that returns early visible, since finished would still be false.
    Thread::Sleep(20);
    s->finished = true;
  };
  Thread* thread = Thread::Create(params);
  ASSERT_NE(thread, nullptr);
  EXPECT_STREQ(thread->GetName().c_str(), "ThreadPool_Load_12");
  EXPECT_EQ(thread->GetStackSize(), 0x8000);
  thread->Join();
  EXPECT_TRUE(seen.finished);
  EXPECT_EQ(seen.argument, &seen);
  EXPECT_EQ(seen.kind, 3);
  EXPECT_EQ(seen.scratch, 4096u);
  // The name has 18 characters and the OS keeps 15, which cuts off "_12"; GetName still returns it
  // whole.
  EXPECT_EQ(seen.osName, "ThreadPool_Load");
  thread->Join();  // a second join does nothing
  delete thread;

  // Deleting an unjoined thread waits for it rather than pulling its block away.
  seen.finished = false;
  params.mName = "";
  params.mpEntry = [](void* argument) {
    auto* s = static_cast<Seen*>(argument);
    s->osName = OsThreadName(pthread_self());
    Thread::Sleep(20);
    s->finished = true;
  };
  thread = Thread::Create(params);
  ASSERT_NE(thread, nullptr);
  delete thread;
  EXPECT_TRUE(seen.finished);
  // A new thread inherits its creator's OS name on Linux, so an unnamed one reports the same name
  // as this thread.
  EXPECT_EQ(seen.osName, OsThreadName(pthread_self()));  // an empty name names nothing
}

// A bounded join gives up on a thread that is still running and joins it once it has ended.
TEST_F(ThreadTest, JoinForGivesUpWhileTheThreadRunsAndJoinsItOnceEnded) {
  std::atomic<bool> release{false};
  ThreadParams params;
  params.mName = "JoinFor";
  params.mpArgument = &release;
  params.mpEntry = [](void* argument) {
    while (!static_cast<std::atomic<bool>*>(argument)->load()) Thread::Sleep(1);
  };
  Thread* thread = Thread::Create(params);
  ASSERT_NE(thread, nullptr);
  const auto start = std::chrono::steady_clock::now();
  // Giving up must leave the thread joinable, as the next JoinFor depends on it. The flag is set
  // in between, otherwise the entry would loop on.
  EXPECT_FALSE(thread->JoinFor(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  release = true;
  EXPECT_TRUE(thread->JoinFor(30000));
  EXPECT_TRUE(thread->JoinFor(0));  // already joined
  delete thread;
}

TEST_F(ThreadTest, OsNamesAreCutOnCharacterBoundaries) {
  // The limit is 15 bytes, not characters. Fourteen digits plus the two-byte 'é' make 16, so the
  // whole character goes and 14 bytes remain; thirteen digits plus 'é' make exactly 15, so only
  // the x is lost.
  const struct {
    const char* name;
    const char* osName;
  } cases[] = {
      {"RenderThread", "RenderThread"},
      {"Audio Thread", "Audio Thread"},
      {"AsyncStreamManager0", "AsyncStreamMana"},
      {"123456789012345", "123456789012345"},
      {"12345678901234\xC3\xA9", "12345678901234"},     // 'é' would be cut in half
      {"1234567890123\xC3\xA9x", "1234567890123\xC3\xA9"},
  };
  for (const auto& c : cases) {
    std::string osName;
    ASSERT_TRUE(RunOnEngineThread(0, [&] { osName = OsThreadName(pthread_self()); },
                                  Thread::kDefaultThreadKind, c.name));
    EXPECT_EQ(osName, c.osName) << c.name;
  }
}

TEST_F(ThreadTest, SleepSuspendsForAtLeastTheTime) {
  const auto start = std::chrono::steady_clock::now();
  Thread::Sleep(25);
  // Only the lower bound is checked, because the scheduler may wake the thread later than asked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  Thread::Sleep(0);  // a yield
}
