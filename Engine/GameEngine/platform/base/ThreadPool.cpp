// ThreadPool and ThreadPool_Default: work items, the wake semaphore, workers,
// parking, deletion and the four default pools.
#include "platform/base/ThreadPool.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/Assert.h"
#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/ScopedCriticalSection.h"
#include "platform/base/Console.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "resources/ContainerCache.h"

namespace {

// The pool whose worker the calling thread is; null on every other thread.
thread_local const ThreadPool* tWorkerOf = nullptr;

ThreadPool* gDefaultPools[ThreadPool::kDefaultPoolCount] = {};

struct DefaultPoolSpec {
  const char* mName;
  int32_t mScratchSize;
};
constexpr DefaultPoolSpec kDefaultPoolSpecs[ThreadPool::kDefaultPoolCount] = {
    {"CPU", 0x63000}, {"Load", 0x20000}, {"IO", 0x4000}, {"HTTP", 0x4000}};

int32_t DefaultThreadCount(int32_t index, int32_t processors) {
  switch (index) {
    case ThreadPool::eCPU: return std::max(2, processors);
    case ThreadPool::eLoad: return std::max(1, processors - 1);
    case ThreadPool::eIO: return 5;
    default: return 2;
  }
}

// A caller that breaks a pool's rules is told on the console in every build;
// builds with assertions also stop there. Answers whether the rule held.
bool CheckCallerRule(bool held, const String& pool, const char* broken) {
  if (held) return true;
  ConsoleErrorPrintf("Thread pool \"%s\" %s\n", pool.c_str(), broken);
  ENGINE_ASSERT(held, "pool \"%s\" %s", pool.c_str(), broken);
  return false;
}

}  // namespace

// --- Work items -------------------------------------------------------------------

ThreadPool::WorkItem* ThreadPool::AllocWorkItem(Function function, void* argument) {
  void* block = PooledBlock::Alloc(nullptr, sizeof(WorkItem), "WorkItem");
  if (!block) return nullptr;
  return new (block) WorkItem{nullptr, nullptr, function, argument};
}

void ThreadPool::FreeWorkItem(WorkItem* item) {
  PooledBlock::Free(nullptr, item, sizeof(WorkItem));
}

ThreadPool::WorkItemList::~WorkItemList() {
  while (WorkItem* item = PopOldest()) FreeWorkItem(item);
}

void ThreadPool::WorkItemList::PushNewest(WorkItem* item) {
  item->mpNext = nullptr;
  item->mpPrev = mpNewest;
  if (mpNewest)
    mpNewest->mpNext = item;
  else
    mpOldest = item;
  mpNewest = item;
  ++mCount;
}

ThreadPool::WorkItem* ThreadPool::WorkItemList::PopOldest() {
  WorkItem* item = mpOldest;
  if (!item) return nullptr;
  mpOldest = item->mpNext;
  if (mpOldest)
    mpOldest->mpPrev = nullptr;
  else
    mpNewest = nullptr;
  item->mpNext = item->mpPrev = nullptr;
  --mCount;
  return item;
}

void ThreadPool::WorkItemList::Unlink(WorkItem* item) {
  (item->mpPrev ? item->mpPrev->mpNext : mpOldest) = item->mpNext;
  (item->mpNext ? item->mpNext->mpPrev : mpNewest) = item->mpPrev;
  item->mpNext = item->mpPrev = nullptr;
  --mCount;
}

// --- The default pools ------------------------------------------------------------

int32_t ThreadPool::GetProcessorCount() {
  // The platform's device record; without a platform (tools, tests) the
  // system is asked directly.
  if (auto count = ProgramServices::GetPlatformQueries().mGetProcessorCount) return count();
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int32_t>(std::min<long>(count, INT32_MAX)) : 1;
}

void ThreadPool::CreateDefaultPools() { CreateDefaultPools(GetProcessorCount()); }

void ThreadPool::CreateDefaultPools(int32_t processorCount) {
  for (int32_t i = 0; i < kDefaultPoolCount; ++i) {
    if (gDefaultPools[i]) continue;
    ThreadPool* pool = new (std::nothrow) ThreadPool_Default(kDefaultPoolSpecs[i].mName);
    if (!pool) continue;
    pool->SetScratchSize(kDefaultPoolSpecs[i].mScratchSize);
    pool->SetThreadCount(DefaultThreadCount(i, processorCount));
    gDefaultPools[i] = pool;
  }
}

void ThreadPool::DestroyDefaultPools() {
  for (ThreadPool*& pool : gDefaultPools) {
    // A worker that never comes back from its item still uses its pool: that
    // pool is left allocated (and reachable) rather than freed under it, and
    // shutdown goes on without waiting for it.
    auto* own = static_cast<ThreadPool_Default*>(pool);
    if (own && !own->Stop(ThreadPool_Default::kShutdownJoinLimitMs)) {
      static std::vector<ThreadPool*>* sAbandoned = new std::vector<ThreadPool*>;
      sAbandoned->push_back(pool);
    } else {
      delete pool;
    }
    pool = nullptr;
  }
}

ThreadPool* ThreadPool::GetDefaultPool(int32_t index) {
  if (index < 0 || index >= kDefaultPoolCount) return nullptr;
  return gDefaultPools[index];
}

// --- ThreadPool_Default -----------------------------------------------------------

ThreadPool_Default::ThreadPool_Default(const char* name) : mName(name) {}

ThreadPool_Default::~ThreadPool_Default() { Stop(0); }

bool ThreadPool_Default::Stop(uint32_t joinLimitMs) {
  CheckCallerRule(!IsWorkerThread(), mName, "deleted by one of its own workers");
  // A second call only joins the workers the first one left running.
  if (!mbStop.exchange(true, std::memory_order_acq_rel)) StopWorkers();
  int32_t stuck = 0;
  for (Thread*& thread : mThreads) {
    if (!thread) continue;
    if (joinLimitMs == 0) {
      thread->Join();
    } else if (!thread->JoinFor(joinLimitMs)) {
      ++stuck;
      continue;
    }
    delete thread;
    thread = nullptr;
  }
  if (stuck > 0) {
    ConsoleErrorPrintf("Thread pool \"%s\": %d workers still busy %u ms after being stopped; left running\n",
                       mName.c_str(), stuck, joinLimitMs);
    return false;
  }
  mThreads.ClearElements();
  // Items submitted after the workers stopped are dropped unrun (mQueue's
  // destructor returns them to their pool).
  return true;
}

void ThreadPool_Default::StopWorkers() {
  // Parked workers take nothing from the queue: the drain below would never
  // end. Whatever suspensions are still open end here.
  {
    ScopedCriticalSection lock(mSuspendLock);
    if (mSuspendCount > 0) {
      mSuspendCount = 0;
      Release();
    }
  }
  // Without workers nothing can drain the queue; its items are dropped below.
  // An item that never returns would hold the drain for ever: the wait is
  // bounded, and what is left then is dropped unrun.
  if (mThreads.GetSize() > 0) {
    for (uint32_t waited = 0;; waited += kDrainSleepMs) {
      int32_t queued;
      {
        ScopedCriticalSection lock(mQueueLock);
        queued = mQueue.mCount;
        if (queued > 0 && waited >= mDrainLimitMs) {
          WorkItemList dropped;
          while (WorkItem* item = mQueue.PopOldest()) dropped.PushNewest(item);
          ConsoleErrorPrintf("Thread pool \"%s\": %d work items still queued after %u ms; dropped unrun\n",
                             mName.c_str(), queued, mDrainLimitMs);
          break;
        }
      }
      if (queued == 0) break;
      Thread::Sleep(kDrainSleepMs);
    }
  }
  Signal(mThreads.GetSize());
}

int32_t ThreadPool_Default::GetIdleThreadCount() {
  return mTarget.load(std::memory_order_acquire) - mBusyCount.load(std::memory_order_acquire);
}

bool ThreadPool_Default::SetOption(int32_t value) {
  mOption = value;
  return true;
}

bool ThreadPool_Default::SetThreadCount(int32_t count) {
  mTarget.store(count, std::memory_order_release);
  while (mThreads.GetSize() < count && !mbStop.load(std::memory_order_acquire)) {
    const int32_t index = mThreads.GetSize();
    ThreadParams params;
    params.mName = String::Format("ThreadPool_%s_%d", mName.c_str(), index);
    params.mpEntry = &ThreadPool_Default::WorkerMain;
    params.mpArgument = this;
    params.mKind = Thread::kDefaultThreadKind;
    params.mPriority = kWorkerPriority;
    params.mStackSize = kWorkerStackSize;
    params.mScratchSize = mScratchSize;
    params.mProcessor = index;
    // The place is taken first: a started worker must always be joinable.
    if (!mThreads.Add(nullptr)) break;
    Thread* thread = Thread::Create(params);
    if (!thread) {
      mThreads.RemoveElement(index);
      break;
    }
    mThreads[index] = thread;
  }
  return true;
}

bool ThreadPool_Default::AddToBatch(Batch& batch, Function function, void* argument) {
  WorkItem* item = AllocWorkItem(function, argument);
  if (!item) return false;
  batch.PushNewest(item);
  return true;
}

bool ThreadPool_Default::Submit(Function function, void* argument) {
  if (IsRunAtSubmit()) {
    if (function) function(argument);
    return true;
  }
  WorkItem* item = AllocWorkItem(function, argument);
  if (!item) return false;
  {
    ScopedCriticalSection lock(mQueueLock);
    mQueue.PushNewest(item);
  }
  Signal(1);
  return true;
}

void ThreadPool_Default::SubmitBatch(Batch& batch) {
  const int32_t count = batch.mCount;
  if (count <= 0) return;
  if (IsRunAtSubmit()) {
    while (WorkItem* item = batch.PopOldest()) {
      const Function function = item->mpFunction;
      void* argument = item->mpArgument;
      FreeWorkItem(item);
      if (function) function(argument);
    }
    return;
  }
  {
    ScopedCriticalSection lock(mQueueLock);
    while (WorkItem* item = batch.PopOldest()) mQueue.PushNewest(item);
  }
  Signal(count);
}

// The item's wake token stays: the worker it wakes finds no item for it
// and goes back to sleep, as for any wake without an item.
bool ThreadPool_Default::RunQueuedItem(Function function) {
  if (!function) return false;
  WorkItem* item = nullptr;
  {
    ScopedCriticalSection lock(mQueueLock);
    for (WorkItem* at = mQueue.mpNewest; at; at = at->mpPrev) {
      if (at->mpFunction == function) {
        item = at;
        break;
      }
    }
    if (item) mQueue.Unlink(item);
  }
  if (!item) return false;
  void* argument = item->mpArgument;
  FreeWorkItem(item);
  function(argument);
  return true;
}

// Counted: only the first Suspend parks and only the last Resume releases,
// so nested pairs (an eviction inside a caller's suspension) keep the outer
// suspension. A worker of the pool can never suspend it: Park waits for every
// worker, the caller included.
void ThreadPool_Default::Suspend() {
  if (!CheckCallerRule(!IsWorkerThread(), mName, "suspended from one of its own workers; ignored")) return;
  ScopedCriticalSection lock(mSuspendLock);
  if (mSuspendCount++ == 0) Park();
}

void ThreadPool_Default::Resume() {
  if (!CheckCallerRule(!IsWorkerThread(), mName, "resumed from one of its own workers; ignored")) return;
  ScopedCriticalSection lock(mSuspendLock);
  if (!CheckCallerRule(mSuspendCount > 0, mName, "resumed without a matching suspend; ignored")) return;
  if (--mSuspendCount == 0) Release();
}

int32_t ThreadPool_Default::GetSuspendCount() {
  ScopedCriticalSection lock(mSuspendLock);
  return mSuspendCount;
}

bool ThreadPool_Default::IsWorkerThread() const { return tWorkerOf == this; }

void ThreadPool_Default::Park() {
  // Every started worker parks (not only the target's worth: a lowered
  // target stops no worker, and a worker left running would keep taking items).
  const int32_t workers = mThreads.GetSize();
  if (workers == 0) return;
  mbParked = true;
  mResumeCount.store(0, std::memory_order_release);
  mParkTarget.store(workers, std::memory_order_release);
  mParkCount.store(workers, std::memory_order_release);
  Signal(workers);
  mParkEvent.Wait();
  mParkEvent.Reset();
}

void ThreadPool_Default::Release() {
  if (!mbParked) return;  // the pool had no worker when it was suspended
  mbParked = false;
  mReleaseEvent.Set();
  mParkEvent.Wait();
  mParkEvent.Reset();
}

const Thread* ThreadPool_Default::GetWorker(int32_t index) const {
  if (index < 0 || index >= mThreads.GetSize()) return nullptr;
  return mThreads[index];
}

int32_t ThreadPool_Default::GetQueuedCount() {
  ScopedCriticalSection lock(mQueueLock);
  return mQueue.mCount;
}

void ThreadPool_Default::Signal(int32_t count) {
  if (count <= 0) return;
  const int32_t old = mWakeCount.fetch_add(count, std::memory_order_acq_rel);
  if (old < 0) mWakeSemaphore.release(std::min(count, -old));
}

void ThreadPool_Default::WaitForWork() {
  if (mWakeCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0) mWakeSemaphore.acquire();
}

void ThreadPool_Default::WorkerMain(void* pool) { static_cast<ThreadPool_Default*>(pool)->WorkerLoop(); }

void ThreadPool_Default::WorkerLoop() {
  tWorkerOf = this;
  // Each worker decodes container chunks through its own cache.
  ContainerCache::Create();
  for (;;) {
    WaitForWork();

    // A park token: claim one park place (never below 0, whichever worker woke for it).
    int32_t park = mParkCount.load(std::memory_order_acquire);
    while (park > 0 && !mParkCount.compare_exchange_weak(park, park - 1, std::memory_order_acq_rel)) {
    }
    if (park > 0) {
      if (park == 1) mParkEvent.Set();  // the last worker to park
      mReleaseEvent.Wait();
      if (mResumeCount.fetch_add(1, std::memory_order_acq_rel) + 1 == mParkTarget.load(std::memory_order_acquire)) {
        // The last worker out: nobody is still waiting on the release event.
        mReleaseEvent.Reset();
        mParkEvent.Set();
      }
      continue;
    }

    WorkItem* item;
    {
      ScopedCriticalSection lock(mQueueLock);
      item = mQueue.PopOldest();
      if (!item && mbStop.load(std::memory_order_acquire)) break;
    }
    // No item, no park request and no stop flag: the item this wake was
    // for was run by another thread (RunQueuedItem); the wake is ignored.
    if (!item) continue;
    if (item->mpFunction) {
      mBusyCount.fetch_add(1, std::memory_order_acq_rel);
      item->mpFunction(item->mpArgument);
      mBusyCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    FreeWorkItem(item);
  }
  ContainerCache::Destroy();
}
