// ThreadPool: a FIFO queue of work items (a function and one pointer
// argument) served by a fixed set of worker threads; ThreadPool_Default is
// the implementation, and the engine keeps four default pools:
//
//   index  name    workers                 scratch per worker
//   0      "CPU"   max(2, processors)      0x63000 bytes
//   1      "Load"  max(1, processors - 1)  0x20000 bytes
//   2      "IO"    5                       0x4000 bytes
//   3      "HTTP"  2                       0x4000 bytes
//
// Callers submit single items or whole batches (a batch is built without a
// lock and moved into the queue in one step, waking one worker per item).
// A thread waiting for its own items may run them itself (RunQueuedItem).
// Suspend parks every worker and Resume releases them; items submitted in
// between stay queued. Suspension is counted: Suspend and Resume come in
// pairs and may nest (the object cache's eviction suspends the "Load" pool
// inside a caller's own suspension); only the Resume that brings the count
// back to 0 releases the workers, so an inner pair never undoes an outer one.
// Deleting a pool lets the queue drain (for at most kDrainLimitMs, after which
// the items left are dropped unrun and an error is reported), then stops and
// joins every worker. Workers are named "ThreadPool_<pool>_<index>".
//
// Ownership: the four default pools belong to the engine (CreateDefaultPools,
// DestroyDefaultPools); other pools belong to whoever made them. A batch
// belongs to its caller until SubmitBatch. Work items are pooled records.
// Threads: Submit, SubmitBatch and RunQueuedItem from any thread; Suspend and Resume from any
// thread but the pool's own workers (a worker cannot wait for itself to park),
// in pairs (a call breaking either rule is reported on the console in every
// build and ignored; builds with assertions also stop), with no engine lock
// held: Suspend waits for every running item, which may need any lock (lock
// order: see handles/HandleTable.h); SetThreadCount and deletion by the owner.
// A work item must not delete its own pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>

#include "containers/DCArray.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "core/SyncEvent.h"

class Thread;

class ThreadPool {
 public:
  using Function = void (*)(void* argument);  // a work item's body; its result is ignored

  // One queued call. Pooled record (tag "WorkItem").
  struct WorkItem {
    WorkItem* mpNext;       // toward the newest item
    WorkItem* mpPrev;       // toward the oldest item
    Function mpFunction;    // may be null: the item is only dropped
    void* mpArgument;
  };

  // A list of work items: the queue, or a caller's batch.
  struct WorkItemList {
    int32_t mCount = 0;
    WorkItem* mpOldest = nullptr;
    WorkItem* mpNewest = nullptr;

    WorkItemList() = default;
    ~WorkItemList();                          // items never submitted go back to their pool
    WorkItemList(const WorkItemList&) = delete;
    WorkItemList& operator=(const WorkItemList&) = delete;
    void PushNewest(WorkItem* item);
    WorkItem* PopOldest();                    // null when empty
    void Unlink(WorkItem* item);              // an item of this list
  };
  using Batch = WorkItemList;

  enum DefaultPool : int32_t { eCPU = 0, eLoad = 1, eIO = 2, eHTTP = 3, kDefaultPoolCount = 4 };

  virtual ~ThreadPool() = default;
  virtual int32_t GetIdleThreadCount() = 0;                            // target - workers running an item
  virtual int32_t GetOption() = 0;                                     // stored value, initially 1
  virtual int32_t GetThreadCount() = 0;                                // the thread-count target
  virtual bool SetOption(int32_t value) = 0;                           // stores it; true
  virtual bool SetThreadCount(int32_t count) = 0;                      // target; starts workers up to it; true
  virtual void SetScratchSize(int32_t bytes) = 0;                      // scratch stack of workers started later
  virtual bool AddToBatch(Batch& batch, Function function, void* argument) = 0;  // no lock; false without memory
  virtual bool Submit(Function function, void* argument) = 0;          // queue one item; false without memory
  virtual void SubmitBatch(Batch& batch) = 0;                          // move every item, oldest first
  virtual void Suspend() = 0;                                          // count +1; the first returns once every worker is parked
  virtual void Resume() = 0;                                           // count -1; the last returns once every worker left the park
  virtual bool IsWorkerThread() const = 0;                             // the caller is one of this pool's workers
  // Takes the newest queued item whose function is `function` off the queue
  // and runs it on the caller; false when none is queued. A thread about to
  // wait for its own jobs runs them itself instead of waiting for a worker
  // (on a busy machine the workers may not run for a while).
  virtual bool RunQueuedItem(Function function) = 0;

  // --- The default pools -----------------------------------------------------------
  static void CreateDefaultPools();                          // the four pools, for this machine's processors
  static void CreateDefaultPools(int32_t processorCount);    // the four pools, for a given processor count
  static void DestroyDefaultPools();                         // delete each that exists
  static ThreadPool* GetDefaultPool(int32_t index);          // 0..3, null when absent or out of range
  static int32_t GetProcessorCount();                        // processors of this machine, at least 1

  static WorkItem* AllocWorkItem(Function function, void* argument);  // pooled record, or null
  static void FreeWorkItem(WorkItem* item);                            // back to its pool
};

class ThreadPool_Default : public ThreadPool {
 public:
  static constexpr int32_t kWorkerStackSize = 0x20000;  // requested; the thread layer may raise it
  static constexpr int32_t kWorkerPriority = 2;
  static constexpr uint32_t kDrainSleepMs = 50;         // deletion's wait step while items remain
  static constexpr uint32_t kDrainLimitMs = 30000;      // deletion's whole wait for the queue to drain
  static constexpr uint32_t kShutdownJoinLimitMs = 2000;  // DestroyDefaultPools' wait for each worker to end

  explicit ThreadPool_Default(const char* name);       // no workers yet; target 1
  ~ThreadPool_Default() override;                      // Stop without a join limit
  // Drains the queue (for at most the drain limit; unrun items are dropped),
  // stops the workers and joins each for at most joinLimitMs (0: no limit).
  // False when a worker did not end (an item that never returns): the pool
  // must then stay allocated, since that worker still uses it; a later call
  // joins what is left.
  bool Stop(uint32_t joinLimitMs);

  int32_t GetIdleThreadCount() override;
  int32_t GetOption() override { return mOption; }
  int32_t GetThreadCount() override { return mTarget.load(std::memory_order_acquire); }
  bool SetOption(int32_t value) override;
  bool SetThreadCount(int32_t count) override;
  void SetScratchSize(int32_t bytes) override { mScratchSize = bytes; }
  bool AddToBatch(Batch& batch, Function function, void* argument) override;
  bool Submit(Function function, void* argument) override;
  void SubmitBatch(Batch& batch) override;
  void Suspend() override;
  void Resume() override;
  bool IsWorkerThread() const override;
  bool RunQueuedItem(Function function) override;

  const String& GetName() const { return mName; }
  int32_t GetScratchSize() const { return mScratchSize; }
  int32_t GetStartedThreadCount() const { return mThreads.GetSize(); }  // workers ever started
  const Thread* GetWorker(int32_t index) const;         // null out of range
  int32_t GetQueuedCount();                             // items waiting in the queue
  int32_t GetSuspendCount();                            // Suspend calls not yet resumed
  void SetDrainLimitMs(uint32_t ms) { mDrainLimitMs = ms; }  // tests: deletion's wait for the queue
  // Run-at-submit mode (deterministic tests and comparisons): Submit and
  // SubmitBatch run the items on the caller, oldest first, before returning.
  void SetRunAtSubmit(bool on) { mbRunAtSubmit.store(on, std::memory_order_release); }
  bool IsRunAtSubmit() const { return mbRunAtSubmit.load(std::memory_order_acquire); }

 private:
  static void WorkerMain(void* pool);
  void WorkerLoop();
  void Signal(int32_t count);                           // add wake tokens, release sleepers
  void WaitForWork();                                   // take one token, sleeping when none
  void Park();                                          // the first Suspend's work
  void Release();                                       // the last Resume's work
  void StopWorkers();                                   // Stop's work before the joins: release, drain, wake

  String mName;
  int32_t mOption = 1;
  std::atomic<int32_t> mTarget{1};
  int32_t mScratchSize = 0;
  std::atomic<bool> mbStop{false};
  std::atomic<bool> mbRunAtSubmit{false};
  uint32_t mDrainLimitMs = kDrainLimitMs;
  int32_t mSuspendCount = 0;                            // nested suspensions (under mSuspendLock)
  bool mbParked = false;                                // workers wait in the park (under mSuspendLock)
  std::atomic<int32_t> mParkCount{0};                   // workers still to park
  std::atomic<int32_t> mResumeCount{0};                 // workers that left the park
  std::atomic<int32_t> mParkTarget{0};                  // workers that park in this round
  std::atomic<int32_t> mBusyCount{0};                   // workers running an item
  DCArray<Thread*> mThreads;
  WorkItemList mQueue;
  // Wake tokens: queued items (and items taken back by RunQueuedItem) plus
  // outstanding park and stop tokens, minus sleeping workers (negative =
  // that many workers asleep on the semaphore).
  std::atomic<int32_t> mWakeCount{0};
  std::counting_semaphore<0x7FFFFFFF> mWakeSemaphore{0};
  SyncEvent mParkEvent;                                 // manual reset, initially reset
  SyncEvent mReleaseEvent;                              // manual reset, initially reset
  CriticalSection mQueueLock;
  CriticalSection mSuspendLock;                         // one Suspend or Resume at a time; taken before mQueueLock
};
