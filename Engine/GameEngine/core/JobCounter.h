// JobCounter: completion counter for a group of jobs handed to worker threads.
//
// The submitting thread adds one pending job per job before it hands the job
// over; whichever thread runs a job completes it, saying whether it worked.
// The counter's event is signalled exactly when no job of the group is
// pending, so Wait returns once every job added so far has completed, and
// answers whether all of them worked. A failed job is only counted, never
// reported by the counter itself.
// The group's jobs may take job memory into the counter's list; the counter
// frees it all when it is destroyed, after the last job has completed.
// Ownership: the submitting code owns the counter; the destructor waits for
// the jobs still pending.
// Threads: AddPending on the submitting thread (before the job can run),
// Complete and AddFailure from any thread, Wait on the submitting thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/SyncEvent.h"
#include "platform/base/JobMemory.h"

class JobCounter {
 public:
  JobCounter();                      // no jobs, event signalled, counts 0
  ~JobCounter();                     // Wait, then frees the group's job-memory blocks
  JobCounter(const JobCounter&) = delete;
  JobCounter& operator=(const JobCounter&) = delete;

  void AddPending();                 // pending + 1; the first pending job resets the event
  void Complete(bool success);       // failures + 1 unless success; pending - 1; the last sets the event
  void AddFailure();                 // failures + 1
  bool Wait();                       // until nothing is pending; true when no job failed

  JobMemoryList& GetJobMemory() { return mJobMemory; }  // blocks freed with the counter
  int32_t GetPendingCount() const { return mPending.load(std::memory_order_acquire); }
  int32_t GetFailureCount() const { return mFailures.load(std::memory_order_acquire); }

 private:
  JobMemoryList mJobMemory;  // allocation into it is locked by the job memory
  SyncEvent mEvent;
  std::atomic<int32_t> mPending{0};
  std::atomic<int32_t> mFailures{0};
};
