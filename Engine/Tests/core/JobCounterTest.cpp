/*
 * Checks that a JobCounter tracks a group of jobs run on plain threads: each job is announced with
 * AddPending, reports through Complete, and Wait blocks until none is pending, then tells whether
 * all succeeded. Announcing before the job can run matters, because otherwise the count could
 * reach zero early. Further tests cover reuse, destruction with a job still running, and memory
 * tied to the counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "core/JobCounter.h"
#include "platform/base/JobMemory.h"

namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

TEST(JobCounter, WaitReturnsAfterTheLastJobAndReportsFailures) {
  const struct {
    bool results[3];
    bool expected;
  } cases[] = {
      {{true, false, true}, false},
      {{true, true, true}, true},
  };
  for (const auto& c : cases) {
    JobCounter counter;
    std::atomic<int> done{0};
    // Holds the workers back so that the pending count can be read as exactly 3 before any job
    // completes.
    std::latch start(1);
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
      counter.AddPending();  // before the job can run
      workers.emplace_back([&, i] {
        start.wait();
        Pause(5 * (i + 1));
        // Counted before Complete, so once Wait returns all three increments must be visible.
        done.fetch_add(1);
        counter.Complete(c.results[i]);
      });
    }
    EXPECT_EQ(counter.GetPendingCount(), 3);
    start.count_down();
    EXPECT_EQ(counter.Wait(), c.expected);
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(counter.GetPendingCount(), 0);
    // Wait returns when the jobs have reported, not when their threads have ended, and destroying
    // an unjoined thread would end the process.
    for (auto& t : workers) t.join();
  }
}

TEST(JobCounter, EmptyGroupAndFailuresWithoutJobs) {
  JobCounter counter;
  EXPECT_TRUE(counter.Wait());  // nothing pending: the event starts signalled
  counter.AddFailure();
  EXPECT_FALSE(counter.Wait());
  EXPECT_EQ(counter.GetFailureCount(), 1);
}

TEST(JobCounter, JobsAddedAfterTheEventWasSetAreWaitedFor) {
  JobCounter counter;
  counter.AddPending();
  counter.Complete(true);  // the event is set again
  std::atomic<bool> finished{false};
  // Must clear the event that the first job set. If it stayed set, Wait would return true at once,
  // before the late job reports its failure.
  counter.AddPending();
  std::thread late([&] {
    Pause(20);
    finished = true;
    counter.Complete(false);
  });
  EXPECT_FALSE(counter.Wait());
  EXPECT_TRUE(finished.load());
  late.join();
}

TEST(JobCounter, DestructionWaitsForPendingJobs) {
  std::atomic<bool> finished{false};
  // Declared outside the block so that the counter is destroyed while the thread is still
  // unjoined. Only the counter's destructor can then have waited for the job.
  std::thread worker;
  {
    JobCounter counter;
    counter.AddPending();
    worker = std::thread([&] {
      Pause(20);
      finished = true;
      counter.Complete(true);
    });
  }
  EXPECT_TRUE(finished.load());
  worker.join();
}

TEST(JobCounter, ManyWorkersCompletingConcurrently) {
  JobCounter counter;
  constexpr int kJobs = 400;
  // All jobs are announced before a worker starts, so the count cannot touch zero midway.
  for (int i = 0; i < kJobs; ++i) counter.AddPending();
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      // Each worker takes every eighth index, so each job completes exactly once. Jobs 7, 107, 207
      // and 307 fail, which gives the four failures expected below.
      for (int i = w; i < kJobs; i += 8) counter.Complete(i % 100 != 7);
    });
  }
  EXPECT_FALSE(counter.Wait());
  EXPECT_EQ(counter.GetFailureCount(), 4);
  for (auto& t : workers) t.join();
}

TEST(JobCounter, JobMemoryGoesWithTheCounter) {
  // Remembers whether this test made the job memory, so that an instance already in place is not
  // destroyed at the end.
  const bool created = JobMemory::Create() != nullptr;
  ASSERT_NE(JobMemory::Get(), nullptr);
  const int64_t regionBefore = JobMemory::Get()->GetRegionAllocatedBytes();
  {
    JobCounter counter;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
      counter.AddPending();
      workers.emplace_back([&counter] {
        void* block = counter.GetJobMemory().Alloc(4096, 16);
        // Completes after allocating, so the block count and region size read after Wait include
        // all four blocks.
        counter.Complete(block != nullptr);
      });
    }
    EXPECT_TRUE(counter.Wait());
    EXPECT_EQ(counter.GetJobMemory().GetCount(), 4);
    EXPECT_GT(JobMemory::Get()->GetRegionAllocatedBytes(), regionBefore);
    for (auto& t : workers) t.join();
  }
  // The jobs freed nothing themselves: the counter's destructor gave the memory back.
  EXPECT_EQ(JobMemory::Get()->GetRegionAllocatedBytes(), regionBefore);
  if (created) JobMemory::Destroy();
}
