#include "resources/AsyncLoadManager.h"

#include <immintrin.h>

#include <chrono>
#include <limits>
#include <new>
#include <thread>

#include "core/Assert.h"
#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "platform/base/Console.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

std::atomic<AsyncLoadManager*> gpAsyncLoadManager{nullptr};
std::atomic<uint32_t> gWaitLimitMs{AsyncLoadManager::kWaitLimitMs};

// Dependencies run after every other waiting load unless something hastens them.
constexpr float kDependencyPriority = std::numeric_limits<float>::infinity();

float GameTime() { return FrameTimer::Get().GetTotalTime(); }

std::atomic<AsyncLoadManager::SoundPreloadHook> gSoundPreloadHook{nullptr};

// WaitForLoad's back-off: spin first, so that a load about to finish completes
// without a context switch; then yield; then sleep.
void BackOff(uint32_t pass) {
  if (pass < 1000) {
    _mm_pause();
  } else if (pass < 1010) {
    std::this_thread::yield();
  } else if (pass < 1020) {
    Thread::Sleep(0);
  } else {
    Thread::Sleep(1);
  }
}

// The job's read of one record: the answer becomes the record's result.
uint32_t ReadRecord(AsyncLoadInfo* r) {
  HandleObjectInfo* info = r->mpObjectInfo;
  MetaClassDescription* type = info->mpObjectDescription;
  Ptr<ResourceConcreteLocation> location = info->FindLocation();
  if (!location) return AsyncLoadInfo::eResult_Failed;
  Ptr<DataStream> stream = location->OpenStream(info->mObjectName, eResourceAccess_Read, 0);
  if (!stream || !r->mStream.Open(stream, MetaStream::eMode_Read, 0)) return AsyncLoadInfo::eResult_Failed;
  // Dependencies met while reading name this record as their waiter.
  r->mStream.SetLoadRecord(r);
  r->mpObject = type->New();
  if (!r->mpObject) return AsyncLoadInfo::eResult_OutOfMemory;
  const int32_t answer = Meta::PerformSerialize(r->mpObject, type, nullptr, &r->mStream);
  if (answer == eMetaOpResult_OutOfMemory) return AsyncLoadInfo::eResult_OutOfMemory;
  // A stream that ran short or met corrupt data fails the read even when the
  // serialisers did not notice, as a synchronous load does.
  if (answer != eMetaOpResult_Succeeded || r->mStream.HasReadFault()) return AsyncLoadInfo::eResult_Failed;
  return AsyncLoadInfo::eResult_Read;
}

}  // namespace

AsyncLoadInfo::~AsyncLoadInfo() { delete mpWaiters; }

// --- Lifecycle -------------------------------------------------------------------------------

void AsyncLoadManager::Initialize() {
  if (Get()) return;
  gpAsyncLoadManager.store(new (std::nothrow) AsyncLoadManager(), std::memory_order_release);
}

AsyncLoadManager* AsyncLoadManager::Get() { return gpAsyncLoadManager.load(std::memory_order_acquire); }

AsyncLoadManager::~AsyncLoadManager() = default;

void AsyncLoadManager::Shutdown() {
  AsyncLoadManager* m = Get();
  if (!m) return;
  bool waiting;
  {
    ScopedCriticalSection lock(m->mLock);
    m->mbStopping = true;
    waiting = m->mWaiting.GetSize() > 0;
  }
  // Jobs still in the pool drain the heap, each discarding the record it takes.
  while (waiting) {
    Thread::Sleep(50);
    ScopedCriticalSection lock(m->mLock);
    m->DiscardFinished();
    waiting = m->mWaiting.GetSize() > 0;
  }
  // A worker still reading may need the lock (to queue a dependency, which is
  // refused now), so the lock is not held across the wait for it.
  for (;;) {
    bool more;
    bool reading;
    {
      ScopedCriticalSection lock(m->mLock);
      more = m->DiscardFinished();
      AsyncLoadInfo* front = m->mpFront.load(std::memory_order_relaxed);
      reading = front && !front->mbDone.load(std::memory_order_acquire);
    }
    if (!more) break;
    if (reading) Thread::Sleep(1);
  }
  gpAsyncLoadManager.store(nullptr, std::memory_order_release);
  delete m;
}

// --- Records -----------------------------------------------------------------------------------

AsyncLoadInfo* AsyncLoadManager::NewRecord(HandleObjectInfo* info, float priority) {
  void* block = MainHeap::Alloc(sizeof(AsyncLoadInfo), alignof(AsyncLoadInfo));
  if (!block) return nullptr;
  AsyncLoadInfo* record = ::new (block) AsyncLoadInfo(info, priority);
  info->ModifyHandleCount(1);
  return record;
}

void AsyncLoadManager::FreeRecord(AsyncLoadInfo* record) {
  record->~AsyncLoadInfo();
  MainHeap::Free(record);
}

void AsyncLoadManager::DeleteObject(AsyncLoadInfo* record) {
  if (!record->mpObject) return;
  MetaClassDescription* type = record->mpObjectInfo->mpObjectDescription;
  MetaOperation f = type->GetOperationSpecialization(eMetaOp_DeleteObject);
  if (!f) f = &Meta::DeleteObject;
  f(record->mpObject, type, nullptr, nullptr);
  record->mpObject = nullptr;
}

// --- Heap and started list (the lock is held) --------------------------------------------------

bool AsyncLoadManager::PushWaiting(AsyncLoadInfo* record) {
  if (!mWaiting.Add(record)) return false;
  SiftUp(mWaiting.GetSize() - 1);
  return true;
}

AsyncLoadInfo* AsyncLoadManager::PopWaiting() {
  const int32_t size = mWaiting.GetSize();
  if (size == 0) return nullptr;
  AsyncLoadInfo* root = mWaiting[0];
  mWaiting[0] = mWaiting[size - 1];
  mWaiting.RemoveElement(size - 1);
  if (size > 1) SiftDown(0);
  return root;
}

void AsyncLoadManager::RaisePriority(AsyncLoadInfo* record) {
  for (int32_t i = 0; i < mWaiting.GetSize(); ++i) {
    if (mWaiting[i] == record) {
      SiftUp(i);
      return;
    }
  }
}

void AsyncLoadManager::SiftUp(int32_t index) {
  while (index > 0) {
    const int32_t parent = (index - 1) / 2;
    if (!(mWaiting[parent]->mPriority > mWaiting[index]->mPriority)) return;  // an equal parent stops the climb
    std::swap(mWaiting[parent], mWaiting[index]);
    index = parent;
  }
}

void AsyncLoadManager::SiftDown(int32_t index) {
  const int32_t size = mWaiting.GetSize();
  for (;;) {
    const int32_t left = 2 * index + 1;
    if (left >= size) return;
    int32_t child = left;
    if (left + 1 < size && mWaiting[left + 1]->mPriority < mWaiting[left]->mPriority) child = left + 1;
    if (!(mWaiting[index]->mPriority > mWaiting[child]->mPriority)) return;
    std::swap(mWaiting[index], mWaiting[child]);
    index = child;
  }
}

void AsyncLoadManager::AddStarted(AsyncLoadInfo* record) {
  record->mpPrevStarted = mpLastStarted;
  record->mpNextStarted = nullptr;
  if (mpLastStarted) {
    mpLastStarted->mpNextStarted = record;
  } else {
    mpFront.store(record, std::memory_order_release);
  }
  mpLastStarted = record;
  ++mStartedCount;
}

AsyncLoadInfo* AsyncLoadManager::PopStarted() {
  AsyncLoadInfo* record = mpFront.load(std::memory_order_relaxed);
  if (!record) return nullptr;
  AsyncLoadInfo* next = record->mpNextStarted;
  if (next) {
    next->mpPrevStarted = nullptr;
  } else {
    mpLastStarted = nullptr;
  }
  mpFront.store(next, std::memory_order_release);
  record->mpNextStarted = nullptr;
  --mStartedCount;
  return record;
}

void AsyncLoadManager::MoveFrontToBack() {
  if (AsyncLoadInfo* record = PopStarted()) AddStarted(record);
}

bool AsyncLoadManager::DiscardFinished() {
  AsyncLoadInfo* record = mpFront.load(std::memory_order_relaxed);
  if (!record) return false;
  if (!record->mbDone.load(std::memory_order_acquire)) return true;
  PopStarted();
  DeleteObject(record);
  HandleObjectInfo* info = record->mpObjectInfo;
  info->mpPendingAsyncLoad.store(nullptr, std::memory_order_release);
  FreeRecord(record);  // waiters are not counted down: nothing completes any more
  info->ModifyHandleCount(-1);
  return true;
}

// Whether `record` is `target` or waits for it, directly or through other
// records: the waiter sets are walked from the target.
bool AsyncLoadManager::WaitsFor(const AsyncLoadInfo* record, AsyncLoadInfo* target) {
  if (record == target) return true;
  DCArray<AsyncLoadInfo*> open;
  Set<AsyncLoadInfo*> seen;
  if (!open.Add(target)) return false;
  while (open.GetSize() > 0) {
    AsyncLoadInfo* at = open[open.GetSize() - 1];
    open.RemoveElement(open.GetSize() - 1);
    if (!at->mpWaiters) continue;
    for (AsyncLoadInfo* w : *at->mpWaiters) {
      if (w == record) return true;
      if (seen.insert(w).second) open.Add(w);
    }
  }
  return false;
}

bool AsyncLoadManager::IsBlockedByCompletion(const AsyncLoadInfo* record) {
  for (Completion* c = mpCompletions; c; c = c->mpOuter) {
    if (WaitsFor(record, c->mpRecord)) return true;
  }
  return false;
}

// --- Queueing ----------------------------------------------------------------------------------

bool AsyncLoadManager::NeedsLoad(const HandleObjectInfo* info) {
  if (!info || !info->mpObjectDescription) return false;
  if (info->HasFlags(HandleObjectInfo::eFlag_Loaded | HandleObjectInfo::eFlag_LoadFailed |
                     HandleObjectInfo::eFlag_CacheName)) {
    return false;
  }
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  return !cache || info != cache->GetEmptyHandle().GetHandleObjectInfo();
}

void AsyncLoadManager::SubmitJobs(int32_t count) {
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eLoad);
  for (int32_t i = 0; i < count; ++i) {
    // Every record on the heap must get its one job: without a pool (tools)
    // or without memory for a work item, the job runs here.
    if (!pool || !pool->Submit(&LoadJob, nullptr)) LoadJob(nullptr);
  }
}

void AsyncLoadManager::QueueLoad(AsyncLoadInfo* waiter, HandleObjectInfo* info, float priority) {
  AsyncLoadManager* m = Get();
  if (!m || !NeedsLoad(info)) return;
  // Sound resources are never read here, whichever road queues them.
  if (info->mpObjectDescription->HasFlags(eMetaClassFlag_NoAsyncLoad)) return;
  bool fresh = false;
  {
    ScopedCriticalSection lock(m->mLock);
    if (m->mbStopping) return;
    AsyncLoadInfo* record = info->mpPendingAsyncLoad.load(std::memory_order_relaxed);
    if (record) {
      if (priority < record->mPriority) {
        record->mPriority = priority;
        m->RaisePriority(record);
      }
    } else {
      record = NewRecord(info, priority);
      if (!record) return;
      if (!m->PushWaiting(record)) {
        FreeRecord(record);
        info->ModifyHandleCount(-1);
        return;
      }
      info->mpPendingAsyncLoad.store(record, std::memory_order_release);
      fresh = true;
    }
    // A dependency that already waits for its reader (or is the reader) would
    // close a cycle in which no record ever completes: it is not counted, and
    // the reader completes without waiting for it.
    if (waiter && !m->WaitsFor(record, waiter)) {
      if (!record->mpWaiters) record->mpWaiters = new (std::nothrow) Set<AsyncLoadInfo*>();
      if (record->mpWaiters && record->mpWaiters->insert(waiter).second) {
        waiter->mPendingDependencies.fetch_add(1, std::memory_order_acq_rel);
      }
    }
  }
  if (fresh) SubmitJobs(1);
}

void AsyncLoadManager::QueueHandleLoad(HandleObjectInfo* info, float delay) {
  if (!info || !info->mpObjectDescription || info->mpObjectDescription->HasFlags(eMetaClassFlag_NoAsyncLoad)) return;
  QueueLoad(nullptr, info, GameTime() + delay);
}

void AsyncLoadManager::QueueLoadByAddress(const ResourceAddress& address, MetaClassDescription* type, float delay) {
  if (!type || type->HasFlags(eMetaClassFlag_NoAsyncLoad) || !Get()) return;
  HandleTable* table = HandleTable::Get();
  HandleObjectInfo* info = table ? table->GetHandleObjectInfo(address, type) : nullptr;
  if (!info) return;
  QueueLoad(nullptr, info, GameTime() + delay);
  info->ModifyHandleCount(-1);
}

void AsyncLoadManager::QueueDependantLoad(MetaStream* stream, HandleObjectInfo* info) {
  QueueLoad(stream ? stream->GetLoadRecord() : nullptr, info, kDependencyPriority);
}

// --- Preload batches ---------------------------------------------------------------------------

void AsyncLoadManager::AddToPreloadBatch(PreloadBatch& batch, const ResourceAddress& address,
                                         MetaClassDescription* type, float delay, int32_t batchCount) {
  if (!type) return;
  if (type->HasFlags(eMetaClassFlag_NoAsyncLoad)) {
    // Sound resources go to the sound system, with the plain delay.
    if (SoundPreloadHook hook = gSoundPreloadHook.load(std::memory_order_acquire)) hook(address, type, delay);
    return;
  }
  HandleTable* table = HandleTable::Get();
  HandleObjectInfo* info = table ? table->GetHandleObjectInfo(address, type) : nullptr;
  if (!info) return;
  if (NeedsLoad(info)) {
    // Nothing would ever run a record without the service.
    if (Get()) {
      if (AsyncLoadInfo* record = NewRecord(info, GameTime() + delay)) {
        info->ExtendPreloadBatch(batchCount);
        if (!batch.Add(record)) {
          FreeRecord(record);
          info->ModifyHandleCount(-1);
        }
      }
    }
  } else if (info->HasFlags(HandleObjectInfo::eFlag_Loaded)) {
    info->StampLastUsed();
    info->ExtendPreloadBatch(batchCount);
  }
  info->ModifyHandleCount(-1);
}

void AsyncLoadManager::SetSoundPreloadHook(SoundPreloadHook hook) {
  gSoundPreloadHook.store(hook, std::memory_order_release);
}

void AsyncLoadManager::SubmitPreloadBatch(PreloadBatch& batch) {
  AsyncLoadManager* m = Get();
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eLoad);
  ThreadPool::Batch jobs;
  int32_t jobsHere = 0;
  auto drop = [](AsyncLoadInfo* record) {
    HandleObjectInfo* info = record->mpObjectInfo;
    FreeRecord(record);
    info->ModifyHandleCount(-1);
  };
  if (!m) {
    for (AsyncLoadInfo* record : batch) drop(record);
  } else {
    ScopedCriticalSection lock(m->mLock);
    for (AsyncLoadInfo* record : batch) {
      HandleObjectInfo* info = record->mpObjectInfo;
      AsyncLoadInfo* pending = info->mpPendingAsyncLoad.load(std::memory_order_relaxed);
      if (m->mbStopping) {
        drop(record);
      } else if (pending) {
        // Already queued (earlier, or earlier in this batch): the sooner priority serves.
        if (record->mPriority < pending->mPriority) {
          pending->mPriority = record->mPriority;
          m->RaisePriority(pending);
        }
        drop(record);
      } else if (!m->PushWaiting(record)) {
        drop(record);
      } else {
        info->mpPendingAsyncLoad.store(record, std::memory_order_release);
        if (!pool || !pool->AddToBatch(jobs, &LoadJob, nullptr)) ++jobsHere;
      }
    }
  }
  batch.ClearElements();
  if (pool) pool->SubmitBatch(jobs);
  for (int32_t i = 0; i < jobsHere; ++i) LoadJob(nullptr);
}

// --- The worker job ----------------------------------------------------------------------------

void AsyncLoadManager::LoadJob(void*) {
  AsyncLoadManager* m = Get();
  if (!m) return;
  AsyncLoadInfo* record;
  {
    ScopedCriticalSection lock(m->mLock);
    record = m->PopWaiting();
    if (!record) return;
    if (m->mbStopping) {
      HandleObjectInfo* info = record->mpObjectInfo;
      info->mpPendingAsyncLoad.store(nullptr, std::memory_order_release);
      FreeRecord(record);
      info->ModifyHandleCount(-1);
      return;
    }
    m->AddStarted(record);
  }
  record->mResult = ReadRecord(record);
  // The last write: from here on the main thread may release the record.
  record->mbDone.store(1, std::memory_order_release);
}

// --- Main thread -------------------------------------------------------------------------------

void AsyncLoadManager::Update() {
  AsyncLoadManager* m = Get();
  if (!m) return;
  AsyncLoadInfo* firstMoved = nullptr;
  for (;;) {
    AsyncLoadInfo* record = m->mpFront.load(std::memory_order_acquire);
    if (!record || !record->mbDone.load(std::memory_order_acquire)) return;
    if (record->mPendingDependencies.load(std::memory_order_acquire) >= 1) {
      // Its dependencies are not complete: it goes to the back. Once every
      // started record went round without a completion, nothing more can
      // complete now; stop instead of spinning until a worker moves on.
      if (record == firstMoved) return;
      if (!firstMoved) firstMoved = record;
      ScopedCriticalSection lock(m->mLock);
      m->MoveFrontToBack();
      continue;
    }
    firstMoved = nullptr;
    {
      ScopedCriticalSection lock(m->mLock);
      m->PopStarted();
    }
    m->Complete(record);
  }
}

void AsyncLoadManager::Complete(AsyncLoadInfo* record) {
  HandleObjectInfo* info = record->mpObjectInfo;
  MetaClassDescription* type = info->mpObjectDescription;
  Completion frame{record, mpCompletions};
  mpCompletions = &frame;
  if (info->HasFlags(HandleObjectInfo::eFlag_Loaded | HandleObjectInfo::eFlag_Loading)) {
    // Loaded by another road while this copy was read: the first object stays.
    DeleteObject(record);
  } else if (record->mResult == AsyncLoadInfo::eResult_Read) {
    info->mFlags |= HandleObjectInfo::eFlag_Loading;
    if (Meta::PerformPostSerialize(record->mpObject, type, nullptr, &record->mStream) == eMetaOpResult_Succeeded) {
      info->AttachLoadedObject(record->mpObject, 0);
      record->mpObject = nullptr;
    } else {
      DeleteObject(record);
      info->mFlags |= HandleObjectInfo::eFlag_LoadFailed;
    }
    info->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loading);
  } else if (record->mResult == AsyncLoadInfo::eResult_OutOfMemory) {
    // Neither loaded nor failed: a later load tries again.
    DeleteObject(record);
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->OnLowMemory(0);
    info->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loading);
  } else {
    DeleteObject(record);
    info->mFlags |= HandleObjectInfo::eFlag_LoadFailed;
    info->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loading);
  }
  mpCompletions = frame.mpOuter;
  {
    ScopedCriticalSection lock(mLock);
    if (record->mpWaiters) {
      for (AsyncLoadInfo* w : *record->mpWaiters) w->mPendingDependencies.fetch_sub(1, std::memory_order_acq_rel);
    }
    info->mpPendingAsyncLoad.store(nullptr, std::memory_order_release);
    // Nothing refers to the record any more: every record it waited for has
    // completed, and the info no longer names it.
    FreeRecord(record);
    info->ModifyHandleCount(-1);
  }
  ObjectCacheManager::KeepResponsiveDuringLoad(false);
}

bool AsyncLoadManager::WaitForLoad(HandleObjectInfo* info) {
  ENGINE_ASSERT(Thread::IsMainThread(), "WaitForLoad off the main thread");
  AsyncLoadManager* m = Get();
  if (!m || !info || !info->mpPendingAsyncLoad.load(std::memory_order_acquire)) return true;
  {
    ScopedCriticalSection lock(m->mLock);
    AsyncLoadInfo* record = info->mpPendingAsyncLoad.load(std::memory_order_relaxed);
    if (!record) return true;
    // Never later than it already was: the heap only lets priorities fall.
    if (!(record->mPriority <= 0.0f)) {
      record->mPriority = 0.0f;
      m->RaisePriority(record);
    }
  }
  Update();
  const auto start = std::chrono::steady_clock::now();
  const uint32_t limitMs = gWaitLimitMs.load(std::memory_order_relaxed);
  for (uint32_t pass = 0; info->mpPendingAsyncLoad.load(std::memory_order_acquire); ++pass) {
    if (m->mpCompletions) {
      // Called from a post-serialisation: a record that waits for the record
      // being completed cannot complete before this call returns.
      ScopedCriticalSection lock(m->mLock);
      const AsyncLoadInfo* record = info->mpPendingAsyncLoad.load(std::memory_order_relaxed);
      if (record && m->IsBlockedByCompletion(record)) return true;
    }
    // A read that never ends (a stalled device, a job that never ran) must
    // not hang the main thread: after the limit the load fails. A read that
    // completes later still attaches its object.
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= std::chrono::milliseconds(limitMs)) {
      ConsoleErrorPrintf("Loading \"%s\" did not complete within %u ms; the load fails\n",
                         info->mObjectName.AsString().c_str(), limitMs);
      info->SetFlags(HandleObjectInfo::eFlag_LoadFailed);
      return false;
    }
    ObjectCacheManager::KeepResponsiveDuringLoad(false);
    BackOff(pass);
    Update();
  }
  return true;
}

void AsyncLoadManager::SetWaitLimitMs(uint32_t ms) { gWaitLimitMs.store(ms, std::memory_order_relaxed); }

// --- Queries -----------------------------------------------------------------------------------

int32_t AsyncLoadManager::GetWaitingCount() {
  ScopedCriticalSection lock(mLock);
  return mWaiting.GetSize();
}

AsyncLoadInfo* AsyncLoadManager::GetMostUrgent() {
  ScopedCriticalSection lock(mLock);
  return mWaiting.GetSize() > 0 ? mWaiting[0] : nullptr;
}

float AsyncLoadManager::GetPriority(const HandleObjectInfo* info) {
  ScopedCriticalSection lock(mLock);
  const AsyncLoadInfo* record = info ? info->mpPendingAsyncLoad.load(std::memory_order_relaxed) : nullptr;
  return record ? record->mPriority : kDependencyPriority;
}

int32_t AsyncLoadManager::GetStartedCount() {
  ScopedCriticalSection lock(mLock);
  return mStartedCount;
}
