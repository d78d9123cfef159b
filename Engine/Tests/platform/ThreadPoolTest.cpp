#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/SyncEvent.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "support/AssertCapture.h"
#include "support/ConsoleLineRecorder.h"
#include "support/WaitUntil.h"

namespace {


// Records the order in which items ran.
struct OrderLog {
  std::mutex mMutex;
  std::vector<int> mOrder;
};

struct LoggedItem {
  OrderLog* mpLog;
  int mId;
  static void Run(void* argument) {
    auto* item = static_cast<LoggedItem*>(argument);
    std::lock_guard<std::mutex> lock(item->mpLog->mMutex);
    item->mpLog->mOrder.push_back(item->mId);
  }
};

// An item that holds its worker until the gate opens.
struct GateItem {
  SyncEvent mGate;
  std::atomic<bool> mbStarted{false};
  std::atomic<bool> mbFinished{false};
  static void Run(void* argument) {
    auto* item = static_cast<GateItem*>(argument);
    item->mbStarted = true;
    item->mGate.Wait();
    item->mbFinished = true;
  }
};

void CountItem(void* counter) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); }

// A broken caller rule is an error line on the console in every build; builds
// with assertions also raise the check (recorded instead of stopping here).
void ExpectMisuseReports(ConsoleLineRecorder& console, const AssertCapture& capture, int32_t count,
                         const char* words) {
  const std::vector<ConsoleLineRecorder::Line> lines = console.GetLines();
  ASSERT_EQ(static_cast<int32_t>(lines.size()), count);
  for (const ConsoleLineRecorder::Line& line : lines) {
    EXPECT_EQ(line.mLevel, 0) << line.mText;
    EXPECT_NE(line.mText.find(words), std::string::npos) << line.mText;
  }
#if ENGINE_ASSERTIONS
  EXPECT_EQ(capture.GetCount(), count);
  EXPECT_NE(capture.GetLastMessage().find(words), std::string::npos) << capture.GetLastMessage();
#else
  EXPECT_EQ(capture.GetCount(), 0);
#endif
}

}  // namespace

TEST(ThreadPool, DefaultPoolsFollowTheProcessorCount) {
  const struct {
    int32_t processors;
    int32_t cpu;
    int32_t load;
  } cases[] = {{1, 2, 1}, {2, 2, 1}, {4, 4, 3}};
  const char* names[] = {"CPU", "Load", "IO", "HTTP"};
  const int32_t scratch[] = {0x63000, 0x20000, 0x4000, 0x4000};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processors);
    ThreadPool::CreateDefaultPools(c.processors);
    const int32_t expected[] = {c.cpu, c.load, 5, 2};
    for (int32_t i = 0; i < ThreadPool::kDefaultPoolCount; ++i) {
      auto* pool = static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(i));
      ASSERT_NE(pool, nullptr);
      EXPECT_STREQ(pool->GetName().c_str(), names[i]);
      EXPECT_EQ(pool->GetThreadCount(), expected[i]);
      ASSERT_EQ(pool->GetStartedThreadCount(), expected[i]);
      EXPECT_EQ(pool->GetIdleThreadCount(), expected[i]);
      for (int32_t w = 0; w < expected[i]; ++w) {
        const Thread* worker = pool->GetWorker(w);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(worker->GetName(), String::Format("ThreadPool_%s_%d", names[i], w));
        EXPECT_EQ(worker->GetScratchSize(), scratch[i]);
        EXPECT_EQ(worker->GetProcessor(), w);
        EXPECT_EQ(worker->GetPriority(), 2);
      }
    }
    ThreadPool::DestroyDefaultPools();
    for (int32_t i = 0; i < ThreadPool::kDefaultPoolCount; ++i) EXPECT_EQ(ThreadPool::GetDefaultPool(i), nullptr);
  }
  EXPECT_EQ(ThreadPool::GetDefaultPool(-1), nullptr);
  EXPECT_EQ(ThreadPool::GetDefaultPool(4), nullptr);
  EXPECT_GE(ThreadPool::GetProcessorCount(), 1);
}

TEST(ThreadPool, OneWorkerRunsSinglesAndBatchesInSubmissionOrder) {
  OrderLog log;
  std::vector<LoggedItem> items(80);
  for (int i = 0; i < 80; ++i) items[i] = {&log, i};
  GateItem gate;
  {
    ThreadPool_Default pool("Order");
    pool.SetThreadCount(1);
    // Everything below queues up behind the held worker.
    ASSERT_TRUE(pool.Submit(&GateItem::Run, &gate));
    ASSERT_TRUE(WaitUntil([&] { return gate.mbStarted.load(); }));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(pool.Submit(&LoggedItem::Run, &items[i]));
    ThreadPool::Batch batch;
    for (int i = 30; i < 60; ++i) ASSERT_TRUE(pool.AddToBatch(batch, &LoggedItem::Run, &items[i]));
    EXPECT_EQ(batch.mCount, 30);
    pool.SubmitBatch(batch);
    EXPECT_EQ(batch.mCount, 0);
    EXPECT_EQ(batch.mpOldest, nullptr);
    for (int i = 60; i < 80; ++i) ASSERT_TRUE(pool.Submit(&LoggedItem::Run, &items[i]));
    EXPECT_EQ(pool.GetQueuedCount(), 80);
    gate.mGate.Set();
    ASSERT_TRUE(WaitUntil([&] { return pool.GetQueuedCount() == 0; }));
  }
  ASSERT_EQ(log.mOrder.size(), 80u);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(log.mOrder[i], i);
}

TEST(ThreadPool, BatchWakesOneWorkerPerItem) {
  // Each item waits until all three run at once: that needs three workers awake.
  struct Rendezvous {
    std::atomic<int> mArrived{0};
    std::atomic<int> mMet{0};
    static void Run(void* argument) {
      auto* r = static_cast<Rendezvous*>(argument);
      r->mArrived.fetch_add(1);
      if (WaitUntil([&] { return r->mArrived.load() >= 3; })) r->mMet.fetch_add(1);
    }
  } rendezvous;
  ThreadPool_Default pool("Batch");
  pool.SetThreadCount(3);
  ThreadPool::Batch batch;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.AddToBatch(batch, &Rendezvous::Run, &rendezvous));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rendezvous.mArrived.load(), 0);  // a batch runs nothing before it is submitted
  pool.SubmitBatch(batch);
  ASSERT_TRUE(WaitUntil([&] { return rendezvous.mMet.load() == 3; }));

  ThreadPool::Batch empty;
  pool.SubmitBatch(empty);  // nothing to do, and no worker wakes for nothing
  EXPECT_EQ(pool.GetQueuedCount(), 0);
}

TEST(ThreadPool, UnsubmittedBatchGivesItsItemsBack) {
  std::atomic<int> ran{0};
  {
    ThreadPool_Default pool("Unsubmitted");
    pool.SetThreadCount(1);
    ThreadPool::Batch batch;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.AddToBatch(batch, &CountItem, &ran));
  }  // the batch's records return to their pool (LeakSanitizer would see them)
  EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadPool, SuspendParksEveryWorkerAndResumeReleasesThem) {
  ThreadPool_Default pool("Park");
  pool.SetThreadCount(2);
  GateItem busy;
  ASSERT_TRUE(pool.Submit(&GateItem::Run, &busy));
  ASSERT_TRUE(WaitUntil([&] { return busy.mbStarted.load(); }));
  EXPECT_EQ(pool.GetIdleThreadCount(), 1);

  // Suspend cannot return while one worker still runs an item.
  std::atomic<bool> suspended{false};
  std::thread suspender([&] {
    pool.Suspend();
    suspended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(suspended.load());
  busy.mGate.Set();
  const bool returned = WaitUntil([&] { return suspended.load(); });
  suspender.join();
  ASSERT_TRUE(returned);

  // Items submitted while parked stay queued until Resume.
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(pool.GetQueuedCount(), 2);
  pool.Resume();
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 2; }));

  // A second round parks and releases as well.
  pool.Suspend();
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ran.load(), 2);
  pool.Resume();
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 3; }));
}

// A waiting thread takes back its own kind of item, newest first, and runs
// it itself; other items stay queued, and the workers' wakes for the items
// taken back find nothing and do no harm.
TEST(ThreadPool, RunQueuedItemRunsTheNewestItemOfAFunctionOnTheCaller) {
  ThreadPool_Default pool("Help");
  pool.SetThreadCount(1);
  GateItem busy;
  ASSERT_TRUE(pool.Submit(&GateItem::Run, &busy));
  ASSERT_TRUE(WaitUntil([&] { return busy.mbStarted.load(); }));

  OrderLog log;
  LoggedItem items[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
  std::atomic<int> counted{0};
  ASSERT_TRUE(pool.Submit(&LoggedItem::Run, &items[0]));
  ASSERT_TRUE(pool.Submit(&CountItem, &counted));
  ThreadPool::Batch batch;
  ASSERT_TRUE(pool.AddToBatch(batch, &LoggedItem::Run, &items[1]));
  ASSERT_TRUE(pool.AddToBatch(batch, &LoggedItem::Run, &items[2]));
  pool.SubmitBatch(batch);

  EXPECT_FALSE(pool.RunQueuedItem(nullptr));
  for (int expected = 3; expected >= 1; --expected) {
    ASSERT_TRUE(pool.RunQueuedItem(&LoggedItem::Run));
    EXPECT_EQ(log.mOrder.back(), expected);  // run before the call returned
  }
  EXPECT_FALSE(pool.RunQueuedItem(&LoggedItem::Run));
  EXPECT_EQ(log.mOrder, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(pool.GetQueuedCount(), 1);
  EXPECT_EQ(counted.load(), 0);

  busy.mGate.Set();
  EXPECT_TRUE(WaitUntil([&] { return counted.load() == 1; }));
  ASSERT_TRUE(pool.Submit(&CountItem, &counted));
  EXPECT_TRUE(WaitUntil([&] { return counted.load() == 2; }));
  EXPECT_EQ(pool.GetQueuedCount(), 0);
  EXPECT_EQ(log.mOrder.size(), 3u);
}

TEST(ThreadPool, LoweringTheTargetKeepsWorkersAndSuspendStillParksThemAll) {
  ThreadPool_Default pool("Lower");
  pool.SetThreadCount(3);
  pool.SetThreadCount(1);
  EXPECT_EQ(pool.GetThreadCount(), 1);
  EXPECT_EQ(pool.GetStartedThreadCount(), 3);
  pool.Suspend();
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(ran.load(), 0);  // no unparked worker is left to take it
  pool.Resume();
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 1; }));
}

TEST(ThreadPool, DeleteDrainsTheQueueThenStops) {
  const struct {
    const char* what;
    bool suspendFirst;
  } cases[] = {{"running", false}, {"suspended", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> ran{0};
    GateItem gate;
    auto* pool = new ThreadPool_Default("Drain");
    pool->SetThreadCount(1);
    ASSERT_TRUE(pool->Submit(&GateItem::Run, &gate));
    ASSERT_TRUE(WaitUntil([&] { return gate.mbStarted.load(); }));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool->Submit(&CountItem, &ran));
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      gate.mGate.Set();
    });
    if (c.suspendFirst) {
      // The held worker must finish before Suspend can return.
      std::thread suspender([&] { pool->Suspend(); });
      suspender.join();
    }
    delete pool;  // waits for the held item and the ten behind it
    opener.join();
    EXPECT_TRUE(gate.mbFinished.load());
    EXPECT_EQ(ran.load(), 10);
  }
}

TEST(ThreadPool, SuspensionIsCountedSoAnInnerPairKeepsTheOuterSuspension) {
  ThreadPool_Default pool("Nested");
  pool.SetThreadCount(2);
  std::atomic<int> ran{0};
  pool.Suspend();
  pool.Suspend();  // an inner pair, as an eviction inside a caller's suspension
  EXPECT_EQ(pool.GetSuspendCount(), 2);
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  pool.Resume();
  EXPECT_EQ(pool.GetSuspendCount(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ran.load(), 0) << "the inner Resume released the outer suspension";
  pool.Resume();
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 1; }));
  EXPECT_EQ(pool.GetSuspendCount(), 0);

  // A Resume without its Suspend breaks the pairing rule: it is reported (in
  // every build) and changes nothing.
  ConsoleLineRecorder console;
  AssertCapture capture;
  pool.Resume();
  ExpectMisuseReports(console, capture, 1, "without a matching suspend");
  EXPECT_EQ(pool.GetSuspendCount(), 0);
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 2; }));
}

// A worker that suspended its own pool would wait for itself to park: the
// call is refused (and reported), and the pool keeps running.
TEST(ThreadPool, AWorkerCannotSuspendItsOwnPool) {
  ThreadPool_Default pool("Self");
  pool.SetThreadCount(2);
  struct Attempt {
    ThreadPool_Default* mpPool;
    std::atomic<bool> mbWorker{false};
    std::atomic<bool> mbReturned{false};
    static void Run(void* argument) {
      auto* a = static_cast<Attempt*>(argument);
      a->mbWorker = a->mpPool->IsWorkerThread();
      a->mpPool->Suspend();
      a->mpPool->Resume();
      a->mbReturned = true;
    }
  } attempt{&pool};
  ConsoleLineRecorder console;
  AssertCapture capture;
  EXPECT_FALSE(pool.IsWorkerThread());
  ASSERT_TRUE(pool.Submit(&Attempt::Run, &attempt));
  ASSERT_TRUE(WaitUntil([&] { return attempt.mbReturned.load(); }));
  EXPECT_TRUE(attempt.mbWorker.load());
  ExpectMisuseReports(console, capture, 2, "own workers");
  EXPECT_EQ(pool.GetSuspendCount(), 0);
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 1; }));
}

// An item that never returns would hold deletion for ever: the drain is
// bounded, the items still queued are dropped unrun and the error is reported.
TEST(ThreadPool, DeleteGivesUpDrainingAfterItsLimit) {
  ConsoleLineRecorder console;
  std::atomic<int> ran{0};
  GateItem gate;
  auto* pool = new ThreadPool_Default("Stuck");
  pool->SetDrainLimitMs(100);
  pool->SetThreadCount(1);
  ASSERT_TRUE(pool->Submit(&GateItem::Run, &gate));
  ASSERT_TRUE(WaitUntil([&] { return gate.mbStarted.load(); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool->Submit(&CountItem, &ran));
  std::thread opener([&] {
    // Opened only once deletion has given up (the report is the sign), so the
    // worker can be joined.
    WaitUntil([&] { return console.GetCount() > 0; }, 10000);
    gate.mGate.Set();
  });
  delete pool;
  opener.join();
  EXPECT_EQ(ran.load(), 0) << "items left after the limit are dropped unrun";
  const std::vector<ConsoleLineRecorder::Line> lines = console.GetLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].mText.find("\"Stuck\": 3 work items still queued"), std::string::npos) << lines[0].mText;
}

// A worker whose item never returns does not hold a bounded stop: it is
// reported and left running; a later stop joins it once it has ended.
TEST(ThreadPool, ABoundedStopLeavesAWorkerThatDoesNotEnd) {
  ConsoleLineRecorder console;
  GateItem gate;
  auto* pool = new ThreadPool_Default("Busy");
  pool->SetThreadCount(1);
  ASSERT_TRUE(pool->Submit(&GateItem::Run, &gate));
  ASSERT_TRUE(WaitUntil([&] { return gate.mbStarted.load(); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pool->Stop(50));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(gate.mbFinished.load());
  const std::vector<ConsoleLineRecorder::Line> lines = console.GetLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].mText.find("\"Busy\": 1 workers still busy"), std::string::npos) << lines[0].mText;
  gate.mGate.Set();
  EXPECT_TRUE(pool->Stop(30000));
  EXPECT_TRUE(gate.mbFinished.load());
  delete pool;
}

TEST(ThreadPool, PoolWithoutWorkersDropsItsQueueOnDelete) {
  std::atomic<int> ran{0};
  {
    ThreadPool_Default pool("Idle");
    EXPECT_EQ(pool.GetThreadCount(), 1);
    EXPECT_EQ(pool.GetStartedThreadCount(), 0);
    ASSERT_TRUE(pool.Submit(&CountItem, &ran));
    pool.Suspend();  // nothing to park
    pool.Resume();
  }
  EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadPool, OptionIsStoredAndNullItemsAreDropped) {
  ThreadPool_Default pool("Option");
  EXPECT_EQ(pool.GetOption(), 1);
  EXPECT_TRUE(pool.SetOption(7));
  EXPECT_EQ(pool.GetOption(), 7);
  pool.SetScratchSize(0x1000);
  pool.SetThreadCount(2);
  EXPECT_EQ(pool.GetWorker(1)->GetScratchSize(), 0x1000);
  EXPECT_EQ(pool.GetWorker(2), nullptr);
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.Submit(nullptr, nullptr));
  ASSERT_TRUE(pool.Submit(&CountItem, &ran));
  EXPECT_TRUE(WaitUntil([&] { return ran.load() == 1 && pool.GetQueuedCount() == 0; }));
}

TEST(ThreadPool, ManySubmittersManyWorkers) {
  std::atomic<int> ran{0};
  {
    ThreadPool_Default pool("Stress");
    pool.SetThreadCount(4);
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t) {
      submitters.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
          if (i % 50 == 0) {
            ThreadPool::Batch batch;
            for (int b = 0; b < 10; ++b) pool.AddToBatch(batch, &CountItem, &ran);
            pool.SubmitBatch(batch);
          } else {
            pool.Submit(&CountItem, &ran);
          }
        }
      });
    }
    for (auto& s : submitters) s.join();
  }
  EXPECT_EQ(ran.load(), 4 * (490 + 10 * 10));
}
