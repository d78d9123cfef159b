#include "handles/ObjectCacheManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>

#include "containers/DCArray.h"
#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "handles/PropertySet.h"
#include "handles/ScriptRuntimeHooks.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "platform/base/Console.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "platform/base/Timer.h"
#include "resources/DataStreamMemory.h"

namespace {

std::atomic<ObjectCacheManager*> gpObjectCache{nullptr};

// Without a render layer: no render memory, nothing to give back, no frames.
uint32_t NoRenderMemory() { return 0; }
uint32_t ReleaseNoRenderMemory(uint32_t) { return 0; }
void NoRenderFrames() {}
void NoIdleFrame() {}
constexpr ObjectCacheManager::RenderHooks kNoRender = {&NoRenderMemory, &ReleaseNoRenderMemory, &NoRenderFrames,
                                                       &NoIdleFrame};
std::atomic<const ObjectCacheManager::RenderHooks*> gpRenderHooks{&kNoRender};

const ObjectCacheManager::RenderHooks& Render() { return *gpRenderHooks.load(std::memory_order_acquire); }

// Frames that present the last picture again once a loading call is set.
constexpr int32_t kLoadingCallRenderDelay = 4;

double NowSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

uint32_t DefaultBudget(void*) { return MainHeap::GetBudget(); }

// The cache keeps no separate render-memory budget: the bytes of the render
// resources count together with the main heap's.
uint64_t DefaultUsed(void*) {
  const int64_t allocated = MainHeap::GetAllocatedBytes();
  return (allocated > 0 ? static_cast<uint64_t>(allocated) : 0) + Render().mpGetRenderMemory();
}

int32_t FramesSince(const HandleObjectInfo* record) {
  return FrameCounters::GetEngineFrameNumber() - record->mLastUsedFrame;
}

uint32_t VideoBytesOf(HandleObjectInfo* record) {
  MetaClassDescription* type = record->mpObjectDescription;
  if (!type || !type->HasFlags(eMetaClassFlag_VideoMemory)) return 0;
  uint32_t bytes = 0;
  Meta::PerformOperation(record->mpObject, type, nullptr, eMetaOp_GetVideoMemorySize, &bytes);
  return bytes;
}

// Records the table alone holds, with nothing loaded, may be dropped.
bool IsDroppable(const HandleObjectInfo* record) {
  return !record->HasFlags(HandleObjectInfo::eFlag_Loaded | HandleObjectInfo::eFlag_NonPurgable) &&
         record->GetHandleCount() == 1;
}

// --- Keep-responsive values -----------------------------------------------------------------

constexpr double kServiceInterval = 0.15;  // seconds between services
constexpr double kFullRateAfter = 3.0;     // seconds into a run from which the messages are pumped too
constexpr double kNewRunAfter = 0.5;       // seconds between calls (in another frame) that start a new run

// Process-wide, so that the enabled flag follows the render device whatever
// the cache's own lifetime. Main thread only, except the enabled flag.
struct Responsiveness {
  std::atomic<bool> mbEnabled{false};
  std::atomic<int64_t (*)()> mpReadCounter{nullptr};
  bool mbStarted = false;     // the first call was made
  bool mbFullRate = false;
  bool mbServicing = false;   // inside the callbacks, the pump or the idle frame
  int64_t mRunStart = 0;      // performance-counter ticks
  int64_t mPreviousCall = 0;
  int64_t mLastService = 0;
  int32_t mPreviousFrame = 0;  // the frame timer's frame number at the previous call
};
Responsiveness gResponsive;

int64_t ReadResponsivenessCounter() {
  int64_t (*read)() = gResponsive.mpReadCounter.load(std::memory_order_relaxed);
  return read ? read() : PerformanceTimer::ReadCounter();
}

double SecondsBetween(int64_t from, int64_t to) { return static_cast<double>(to - from) * SecondsPerTick(); }

}  // namespace

// --- Life ----------------------------------------------------------------------------------

struct ObjectCacheManager::Candidate {
  HandleObjectInfo* mpRecord;
  int32_t mLastUsedFrame;
  uint32_t mBytes;
  uint32_t mVideoBytes;
};

ObjectCacheManager::ObjectCacheManager() { SetMemorySource(MemorySource{}); }

ObjectCacheManager::~ObjectCacheManager() = default;

// The empty record is in place before the pointer is published: load threads
// compare records with it (AsyncLoadManager::NeedsLoad).
void ObjectCacheManager::SetRenderHooks(const RenderHooks* hooks) {
  gpRenderHooks.store(hooks ? hooks : &kNoRender, std::memory_order_release);
}

ObjectCacheManager* ObjectCacheManager::Create() {
  if (ObjectCacheManager* cache = Get()) return cache;
  void* block = MainHeap::Alloc(sizeof(ObjectCacheManager), alignof(ObjectCacheManager));
  if (!block) return nullptr;
  ObjectCacheManager* cache = ::new (block) ObjectCacheManager();
  HandleObjectInfo* empty = HandleObjectInfo::Create(ResourceAddress(), nullptr, nullptr);
  cache->mEmptyHandle.SetHandleObjectInfo(empty);
  if (empty) empty->SetFlags(HandleObjectInfo::eFlag_NonPurgable | HandleObjectInfo::eFlag_LoadFailed);
  gpObjectCache.store(cache, std::memory_order_release);
  return cache;
}

ObjectCacheManager* ObjectCacheManager::Get() { return gpObjectCache.load(std::memory_order_acquire); }

namespace {
int32_t ClearNonPurgable(HandleObjectInfo* record, void*) {
  record->SetNonPurgable(false);
  return HandleTable::eWalk_Continue;
}
}  // namespace

void ObjectCacheManager::Shutdown() {
  FrameCounters::AdvanceRenderFrame();
  if (HandleObjectInfo* empty = mEmptyHandle.GetHandleObjectInfo()) empty->SetNonPurgable(false);
  mEmptyHandle.Clear();
  FrameCounters::AdvanceRenderFrame();
  if (HandleTable* table = HandleTable::Get()) table->ForEach(&ClearNonPurgable, nullptr);
  FlushAll();
  gpObjectCache.store(nullptr, std::memory_order_release);
  mKeepResponsiveCallbacks.Clear();
  this->~ObjectCacheManager();
  MainHeap::Free(this);
}

// --- Forwarders ----------------------------------------------------------------------------

bool ObjectCacheManager::HasObject(const ResourceAddress& address) {
  HandleTable* table = HandleTable::Get();
  return table && table->HasObject(address);
}

HandleBase ObjectCacheManager::GetHandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type) {
  HandleTable* table = HandleTable::Get();
  return table ? table->CreateForAddress(address, type) : mEmptyHandle;
}

HandleBase ObjectCacheManager::AddObject(const ResourceAddress& address, void* object, MetaClassDescription* type) {
  HandleTable* table = HandleTable::Get();
  return table ? table->AddObject(address, object, type) : mEmptyHandle;
}

Handle<PropertySet> ObjectCacheManager::AddPropertySet(const ResourceAddress& address, PropertySet* set) {
  return Handle<PropertySet>(AddObject(address, set, GetTypeDescription<PropertySet>()));
}

HandleBase ObjectCacheManager::FindHandleObjectInfo(const ResourceAddress& address) {
  HandleTable* table = HandleTable::Get();
  return table ? table->FindHandleObjectInfo(address) : mEmptyHandle;
}

void ObjectCacheManager::Rename(const ResourceAddress& address, const Symbol& newName) {
  if (HandleTable* table = HandleTable::Get()) table->Rename(address, newName);
}

HandleBase ObjectCacheManager::FindByObject(const void* object) {
  HandleTable* table = HandleTable::Get();
  return table ? table->FindByObject(object) : mEmptyHandle;
}

HandleBase ObjectCacheManager::GetHandleForAddressText(const String& text) {
  const uint32_t dot = text.rfind('.');
  MetaClassDescription* type = nullptr;
  if (dot != String::npos) type = MetaClassDescription::FindByExtension(text.c_str() + dot + 1);
  if (!type) return mEmptyHandle;
  return GetHandleObjectInfo(ResourceAddress(text), type);
}

// --- Memory figures --------------------------------------------------------------------------

void ObjectCacheManager::SetMemorySource(const MemorySource& source) {
  mMemorySource = source;
  if (!mMemorySource.mpGetBudget) mMemorySource.mpGetBudget = &DefaultBudget;
  if (!mMemorySource.mpGetUsed) mMemorySource.mpGetUsed = &DefaultUsed;
}

uint32_t ObjectCacheManager::GetMainBudget() const { return mMemorySource.mpGetBudget(mMemorySource.mpContext); }

uint64_t ObjectCacheManager::GetMainUsed() const { return mMemorySource.mpGetUsed(mMemorySource.mpContext); }

uint32_t ObjectCacheManager::GetFreeMainBytes(int32_t) {
  const uint64_t budget = GetMainBudget();
  const uint64_t used = GetMainUsed();
  const uint64_t free = std::max(budget, used) - used;
  return static_cast<uint32_t>(std::min<uint64_t>(free, 0xFFFFFFFFu));
}

bool ObjectCacheManager::IsQueued(const HandleObjectInfo* record) const {
  for (int32_t i = mHead; i < mTail; ++i) {
    if (mSlots[i] == record) return true;
  }
  return false;
}

// --- Low memory --------------------------------------------------------------------------------

// Main thread only: the nesting count and the eviction time are not locked,
// and eviction changes records. A call from another thread (a load made there)
// returns at once; the main thread's next memory check runs the pass.
void ObjectCacheManager::OnLowMemory(int32_t extraPressure) {
  if (!Thread::IsMainThread()) return;
  if (mLowMemoryNesting > 0) return;  // a load started by an eviction
  ++mLowMemoryNesting;
  const double now = NowSeconds();
  if (!mbLastEvictionTimeSet) {
    mbLastEvictionTimeSet = true;
    mLastEvictionTime = now;
  }
  // This platform reports no low-memory warnings of its own: the pressure is
  // the caller's alone.
  const int32_t warnings = 0;
  const int32_t pressure = extraPressure;
  const float factor = static_cast<float>(pressure + 1);
  const uint64_t budget = GetMainBudget();
  const uint64_t low = static_cast<uint64_t>(static_cast<double>(budget) * factor * 0.1);
  const uint64_t target = static_cast<uint64_t>(static_cast<double>(budget) * factor * 0.2);
  const bool allowed = now - mLastEvictionTime > 5.0 || extraPressure > 0;
  uint64_t free = GetFreeMainBytes();
  if (free < low && allowed) {
    // Unreferenced script objects may hold locks on records: collect them
    // first so that their records can go.
    GetScriptRuntimeHooks().mpCollectGarbage();
    // A formatted print delivers the line at once, with this call's level.
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->SetLevel(0);
      console->SetChannel(nullptr);
      console->Printf("Recieved %d low memory warnings this frame, current memory pressure is %d\n", warnings,
                      pressure);
    }
    for (int32_t attempt = 0; attempt < 30 && free < target; ++attempt) {
      const uint64_t used = GetMainUsed();
      const uint64_t x = std::max(used, target) - target;
      if (GetMainUsed() <= x) break;
      const uint64_t ask = GetMainUsed() - x;
      if (EvictForSpace(static_cast<uint32_t>(std::min<uint64_t>(ask, 0xFFFFFFFFu)), -1, false)) break;
      if (GetMainUsed() == used) break;  // nothing more can go
      free = GetFreeMainBytes();
    }
    mLastEvictionTime = NowSeconds();
  }
  --mLowMemoryNesting;
}

// --- Eviction passes ------------------------------------------------------------------------

// The other memory users give back what they keep free first: the empty
// pages of every memory pool, then free memory-stream pages until the
// released amount covers the request, then the render layer's pooled
// per-frame buffers.
void ObjectCacheManager::ReleaseFreePages(uint32_t bytes) {
  PoolReleaseEmptyPages();
  MemoryStreamPagePool::Release(bytes);
  Render().mpReleaseRenderMemory(bytes);
}

// Video memory has no budget of its own, so the pass cannot tell when it has
// freed enough: it unloads one object and answers false. The object is the
// least recently used of the old video-memory candidates (not used in the
// last two frames, not locked by its owner), as in the main-memory pass, the
// one holding less video memory on a tie; the include-recent argument has no
// effect.
bool ObjectCacheManager::EvictToBudget(uint32_t bytes, bool includeRecent) {
  HandleTable* table = HandleTable::Get();
  if (!table || !Thread::IsMainThread()) return false;
  Render().mpReleaseRenderMemory(bytes);
  struct Best {
    HandleObjectInfo* mpRecord = nullptr;
    int32_t mLastUsedFrame = 0;
    uint32_t mVideoBytes = 0;
  } best;
  table->ForEach(
      [](HandleObjectInfo* record, void* context) -> int32_t {
        Best& b = *static_cast<Best*>(context);
        if (!record->IsEvictionCandidate() || !record->mpObjectDescription ||
            !record->mpObjectDescription->HasFlags(eMetaClassFlag_VideoMemory))
          return HandleTable::eWalk_Continue;
        if (FramesSince(record) < 2 || record->HasFlags(HandleObjectInfo::eFlag_LockedByOwner))
          return HandleTable::eWalk_Continue;
        const uint32_t video = VideoBytesOf(record);
        const bool better = !b.mpRecord || record->mLastUsedFrame < b.mLastUsedFrame ||
                            (record->mLastUsedFrame == b.mLastUsedFrame && video < b.mVideoBytes);
        if (better) b = Best{record, record->mLastUsedFrame, video};
        return HandleTable::eWalk_Continue;
      },
      &best);
  if (best.mpRecord) best.mpRecord->Unload();
  return false;
}

// Records change on the main thread only: from any other thread (a load
// thread among them) the pass gives back free pages and unloads nothing, and
// it never suspends a pool there (a worker cannot wait for its own pool to
// park). On the main thread the "Load" pool is suspended for the pass, nested
// inside any suspension a caller already holds (suspension is counted).
bool ObjectCacheManager::EvictForSpace(uint32_t bytes, int32_t heapTag, bool includeRecent) {
  HandleTable* table = HandleTable::Get();
  if (!table) return false;
  const uint64_t usedBefore = GetMainUsed();
  if (!Thread::IsMainThread()) {
    ReleaseFreePages(bytes);
    return GetMainUsed() < usedBefore - std::min<uint64_t>(bytes, usedBefore);
  }
  ThreadPool* loadPool = ThreadPool::GetDefaultPool(ThreadPool::eLoad);
  if (loadPool) loadPool->Suspend();  // no object may arrive while objects go

  ReleaseFreePages(bytes);

  struct Walk {
    Candidate* mpOld;
    Candidate* mpRecent;
    int32_t mCapacity;
    int32_t mOldCount;
    int32_t mRecentCount;
  } walk{};
  walk.mCapacity = table->GetCount();
  const size_t arrayBytes = sizeof(Candidate) * static_cast<size_t>(std::max(walk.mCapacity, 1));
  walk.mpOld = static_cast<Candidate*>(MainHeap::Alloc(arrayBytes, alignof(Candidate)));
  walk.mpRecent = static_cast<Candidate*>(MainHeap::Alloc(arrayBytes, alignof(Candidate)));

  const uint64_t usedNow = GetMainUsed();
  const uint64_t target = usedBefore - std::min<uint64_t>(std::min<uint64_t>(usedNow, bytes), usedBefore);

  if (walk.mpOld && walk.mpRecent && walk.mCapacity > 0) {
    table->ForEach(
        [](HandleObjectInfo* record, void* context) -> int32_t {
          Walk& w = *static_cast<Walk*>(context);
          if (!record->IsEvictionCandidate()) return HandleTable::eWalk_Continue;
          const bool recent =
              FramesSince(record) < 2 || record->HasFlags(HandleObjectInfo::eFlag_LockedByOwner);
          Candidate& c = recent ? w.mpRecent[w.mRecentCount++] : w.mpOld[w.mOldCount++];
          record->ModifyHandleCount(1);  // held while it waits in the array
          c.mpRecord = record;
          c.mLastUsedFrame = record->mLastUsedFrame;
          c.mBytes = static_cast<uint32_t>(record->mSizeKB) * 1024;
          c.mVideoBytes = VideoBytesOf(record);
          c.mBytes += c.mVideoBytes;
          const bool full = w.mOldCount >= w.mCapacity || w.mRecentCount >= w.mCapacity;
          return full ? HandleTable::eWalk_Stop : HandleTable::eWalk_Continue;
        },
        &walk);

    // The least recently used go first; equal ages give up the smaller objects first.
    auto oldestFirst = [](const Candidate& a, const Candidate& b) {
      if (a.mLastUsedFrame != b.mLastUsedFrame) return a.mLastUsedFrame < b.mLastUsedFrame;
      return a.mBytes < b.mBytes;
    };
    auto unloadUntilTarget = [&](Candidate* array, int32_t count) {
      std::sort(array, array + count, oldestFirst);
      for (int32_t i = 0; i < count && GetMainUsed() > target; ++i) array[i].mpRecord->Unload();
    };
    unloadUntilTarget(walk.mpOld, walk.mOldCount);
    if (GetMainUsed() > target && includeRecent) unloadUntilTarget(walk.mpRecent, walk.mRecentCount);
    for (int32_t i = 0; i < walk.mOldCount; ++i) walk.mpOld[i].mpRecord->ModifyHandleCount(-1);
    for (int32_t i = 0; i < walk.mRecentCount; ++i) walk.mpRecent[i].mpRecord->ModifyHandleCount(-1);
  }
  MainHeap::Free(walk.mpOld);
  MainHeap::Free(walk.mpRecent);

  table->ForEach(
      [](HandleObjectInfo* record, void*) -> int32_t {
        return IsUnused(record) ? HandleTable::eWalk_Remove : HandleTable::eWalk_Continue;
      },
      nullptr);
  const bool reached = GetMainUsed() < target;
  if (loadPool) loadPool->Resume();
  (void)heapTag;
  return reached;
}

// --- The per-frame sweep -----------------------------------------------------------------------

int32_t ObjectCacheManager::SweepCallback(HandleObjectInfo* record, void* context) {
  ObjectCacheManager& cache = *static_cast<ObjectCacheManager*>(context);
  bool drop = false;
  if (record->IsEvictionCandidate() &&
      !record->HasFlags(HandleObjectInfo::eFlag_LockedByOwner | HandleObjectInfo::eFlag_QueuedForUnload) &&
      FramesSince(record) > kUnusedFrames) {
    if (cache.mTail < kUnloadSlots) {
      cache.mSlots[cache.mTail++] = record;
    } else {
      cache.mSlots[--cache.mHead] = record;
    }
    record->ModifyHandleCount(1);
    record->mFlags |= HandleObjectInfo::eFlag_QueuedForUnload;
  } else if (IsDroppable(record)) {
    drop = true;
  }
  --cache.mVisitBudget;
  if (cache.mVisitBudget <= 0 || cache.mTail - cache.mHead >= kUnloadSlots) {
    return drop ? HandleTable::eWalk_RemoveAndStop : HandleTable::eWalk_Stop;
  }
  return drop ? HandleTable::eWalk_Remove : HandleTable::eWalk_Continue;
}

void ObjectCacheManager::TakeOffList(int32_t slot) {
  HandleObjectInfo* record = mSlots[slot];
  mSlots[slot] = nullptr;
  if (!record) return;
  record->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_QueuedForUnload);
  record->ModifyHandleCount(-1);
}

void ObjectCacheManager::SortSlots(int32_t first, int32_t end, int32_t stride) {
  // Insertion sort over the strided slots: at most 64 of them per call.
  for (int32_t i = first + stride; i < end; i += stride) {
    HandleObjectInfo* record = mSlots[i];
    int32_t j = i;
    while (j - stride >= first && mSlots[j - stride]->mLastUsedFrame > record->mLastUsedFrame) {
      mSlots[j] = mSlots[j - stride];
      j -= stride;
    }
    mSlots[j] = record;
  }
}

void ObjectCacheManager::Update() {
  HandleTable* table = HandleTable::Get();
  if (!table) return;
  if (mTail - mHead >= kTrimAt) {
    for (int32_t i = 0; i < 32 && mTail > mHead; ++i) TakeOffList(--mTail);
  } else {
    mVisitBudget = kVisitsPerFrame;
    if (table->ForEachResumable(mSweepCursor, &SweepCallback, this)) mSweepCursor = HandleTable::Cursor{};
  }
  if (mHead != 0 && mTail != 0 && ((mHead - 1) & 15) == mSortPhase) {
    mSlots[mHead - 1] = mSlots[mTail - 1];
    mSlots[mTail - 1] = nullptr;
    --mHead;
    --mTail;
  }
  if (mTail > mHead) {
    int32_t first = mHead + ((mSortPhase - mHead) & 15);
    if (first < mTail) SortSlots(first, mTail, 16);
  }
  mSortPhase = (mSortPhase - 1) & 15;
  const int32_t windowFirst = std::max(mSortWindow, mHead);
  const int32_t windowEnd = std::min(mSortWindow + 64, mTail);
  if (windowEnd > windowFirst) SortSlots(windowFirst, windowEnd, 1);
  mSortWindow = mSortWindow + 64 < kUnloadSlots ? mSortWindow + 32 : 0;

  const uint32_t freeFloor = static_cast<uint32_t>(static_cast<double>(GetMainBudget()) * 0.18);
  if (GetFreeMainBytes() < freeFloor) {
    int32_t unloaded = 0;
    for (int32_t taken = 0; taken < 32 && mHead < mTail && unloaded < kUnloadsPerFrame; ++taken) {
      HandleObjectInfo* record = mSlots[mHead];
      if (FramesSince(record) > kUnusedFrames && record->Unload()) ++unloaded;
      TakeOffList(mHead++);
    }
  }
  if (mHead == mTail) mHead = mTail = 0;
}

void ObjectCacheManager::EmptyUnloadList() {
  for (int32_t i = mHead; i < mTail; ++i) TakeOffList(i);
  mHead = mTail = 0;
}

// --- Single records and groups -------------------------------------------------------------------

bool ObjectCacheManager::UnloadObject(const HandleBase& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  return record && record->Unload();
}

bool ObjectCacheManager::IsUnused(const HandleObjectInfo* record) {
  return !record->mpObject && record->GetHandleCount() == 1;
}

bool ObjectCacheManager::ReleaseIfUnused(HandleBase& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record) return false;
  record->ModifyHandleCount(1);  // the handle's reference, kept across its release
  handle.Clear();
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(2);
    console->SetChannel("Cache");
    *console << record->mObjectName;
  }
  if (record->GetHandleCount() == 2) {
    // Only the table and this call hold it: hand the table a record that only it holds.
    record->mHandleCount.fetch_sub(1, std::memory_order_acq_rel);
    HandleTable* table = HandleTable::Get();
    return table && table->ReleaseIfUnused(record);
  }
  record->ModifyHandleCount(-1);
  return false;
}

namespace {

struct GroupWalk {
  MetaClassDescription* mpType = nullptr;
  const ResourceAddress* mpLocationAddress = nullptr;
  int32_t mFrames = 0;
  bool mbOnlyBelowPreloadBatch = false;
  bool mbCountAttempts = false;
  int32_t mCount = 0;
};

int32_t UnloadGroupCallback(HandleObjectInfo* record, void* context) {
  GroupWalk& w = *static_cast<GroupWalk*>(context);
  if (w.mpType && record->mpObjectDescription != w.mpType) return HandleTable::eWalk_Continue;
  if (w.mpLocationAddress && record->GetLocationAddress() != *w.mpLocationAddress) {
    return HandleTable::eWalk_Continue;
  }
  if (record->IsEvictionCandidate()) {
    const bool unloaded = record->Unload();
    if (unloaded || w.mbCountAttempts) ++w.mCount;
  }
  if (ObjectCacheManager::IsUnused(record)) return HandleTable::eWalk_Remove;
  return HandleTable::eWalk_Continue;
}

}  // namespace

int32_t ObjectCacheManager::UnloadAllOfType(MetaClassDescription* type) {
  HandleTable* table = HandleTable::Get();
  if (!table) return 0;
  GroupWalk walk;
  walk.mpType = type;
  table->ForEach(&UnloadGroupCallback, &walk);
  return walk.mCount;
}

int32_t ObjectCacheManager::UnloadAll() { return UnloadAllOfType(nullptr); }

int32_t ObjectCacheManager::UnloadAllInLocation(const ResourceAddress& address) {
  HandleTable* table = HandleTable::Get();
  if (!table) return 0;
  GroupWalk walk;
  walk.mpLocationAddress = &address;
  walk.mbCountAttempts = true;
  table->ForEach(&UnloadGroupCallback, &walk);
  return walk.mCount;
}

int32_t ObjectCacheManager::UnloadOlderThan(int32_t frames, bool onlyBelowPreloadBatch) {
  HandleTable* table = HandleTable::Get();
  if (!table) return 0;
  GroupWalk walk;
  walk.mFrames = frames;
  walk.mbOnlyBelowPreloadBatch = onlyBelowPreloadBatch;
  table->ForEach(
      [](HandleObjectInfo* record, void* context) -> int32_t {
        GroupWalk& w = *static_cast<GroupWalk*>(context);
        static const Symbol kEffectBinary("R7EffectBinary");
        if (record->mpObjectDescription && record->mpObjectDescription->mHash == kEffectBinary) {
          return HandleTable::eWalk_Continue;
        }
        if (record->IsEvictionCandidate() && FramesSince(record) >= w.mFrames &&
            (!w.mbOnlyBelowPreloadBatch || record->mPreloadBatch < FrameCounters::GetPreloadBatchNumber())) {
          if (record->Unload()) ++w.mCount;
        }
        return IsDroppable(record) ? HandleTable::eWalk_Remove : HandleTable::eWalk_Continue;
      },
      &walk);
  return walk.mCount;
}

int32_t ObjectCacheManager::FlushAll() {
  EmptyUnloadList();
  while (UnloadAll() > 0) {
  }
  HandleTable* table = HandleTable::Get();
  int32_t dropped = 0;
  if (table) {
    table->ForEach(
        [](HandleObjectInfo* record, void* context) -> int32_t {
          if (!IsUnused(record)) return HandleTable::eWalk_Continue;
          ++*static_cast<int32_t*>(context);
          return HandleTable::eWalk_Remove;
        },
        &dropped);
  }
  // Unloaded render resources die on the render thread: let it finish its
  // queued frames and delete them now.
  Render().mpFinishRenderFrames();
  return dropped;
}

void ObjectCacheManager::ResetFailedLoads() {
  if (HandleTable* table = HandleTable::Get()) {
    table->ForEach(
        [](HandleObjectInfo* record, void*) -> int32_t {
          if (record->HasFlags(HandleObjectInfo::eFlag_LoadFailed) && record->mpObjectDescription) {
            record->SetNotLoaded();
          }
          return HandleTable::eWalk_Continue;
        },
        nullptr);
  }
}

// Locating searches the location tree, which is never done under a bucket
// lock: the walk only collects the records (each held by a reference), and
// they are located after it.
void ObjectCacheManager::LocateAll() {
  HandleTable* table = HandleTable::Get();
  if (!table) return;
  DCArray<HandleObjectInfo*> records;
  table->ForEach(
      [](HandleObjectInfo* record, void* context) -> int32_t {
        if (record->mpLocation || !record->HasFlags(HandleObjectInfo::eFlag_FoundByName)) {
          return HandleTable::eWalk_Continue;
        }
        if (static_cast<DCArray<HandleObjectInfo*>*>(context)->Add(record)) record->ModifyHandleCount(1);
        return HandleTable::eWalk_Continue;
      },
      &records);
  for (HandleObjectInfo* record : records) {
    record->LocateIfNeeded();
    record->ModifyHandleCount(-1);
  }
}

// --- Embedded objects ----------------------------------------------------------------------

HandleBase ObjectCacheManager::RegisterEmbeddedObject(const Symbol& name, void* object, MetaClassDescription* type) {
  HandleBase handle = FindHandleObjectInfo(ResourceAddress(name, eResourceAddressScheme_Locator));
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  const bool none = !record || record == mEmptyHandle.GetHandleObjectInfo();
  if (none) {
    handle = AddObject(ResourceAddress(name, eResourceAddressScheme_KVCache), object, type);
    record = handle.GetHandleObjectInfo();
    if (!record || record == mEmptyHandle.GetHandleObjectInfo()) return handle;
    record->mFlags |= HandleObjectInfo::eFlag_Loaded;
  } else if (!record->HasFlags(HandleObjectInfo::eFlag_Loaded)) {
    record->SetNotLoaded();
    record->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loadable);
    record->mFlags |= HandleObjectInfo::eFlag_CacheName | HandleObjectInfo::eFlag_Loaded;
    record->SetObject(object);
  }
  record->SetNonPurgable(true);
  record->ModifyLockCount(1);
  return handle;
}

void ObjectCacheManager::UnregisterEmbeddedObject(const Symbol& name) {
  HandleBase handle = FindHandleObjectInfo(ResourceAddress(name, eResourceAddressScheme_KVCache));
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (record && record != mEmptyHandle.GetHandleObjectInfo()) DetachEmbeddedObject(record);
}

void ObjectCacheManager::DetachEmbeddedObject(HandleObjectInfo* record) {
  if (!record) return;
  record->SetNonPurgable(false);
  record->ModifyLockCount(-1);
  record->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loaded);
  record->mFlags |= HandleObjectInfo::eFlag_Loadable | HandleObjectInfo::eFlag_Unloaded;
  record->SetObject(nullptr);
}

// --- Deleting resources -----------------------------------------------------------------------

bool ObjectCacheManager::DeleteResource(HandleObjectInfo* record) {
  if (!record) return false;
  bool done = true;  // a resource without a location counts as deleted
  if (record->mpLocation) {
    DeleteRequest request;
    request.mpHandleObjectInfo = record;
    request.mName = record->mObjectName;
    request.mpLocation = record->mpLocation;
    done = Meta::PerformResourceOperation(record->mpObject, record->mpObjectDescription, nullptr,
                                          eMetaOp_DeleteResource, &request) == eMetaOpResult_Succeeded;
  }
  if (done) {
    // A script still holding the record's table keeps an empty wrapper, which
    // Lua's collector frees once nothing refers to the table.
    GetScriptRuntimeHooks().mpEmptyScriptWrapper(record);
    record->SetNonPurgable(false);
    record->Unload();
    if (IsUnused(record)) {
      if (HandleTable* table = HandleTable::Get()) table->ReleaseIfUnused(record);  // may free the record
    }
  }
  KeepResponsiveDuringLoad(false);
  return done;
}

bool ObjectCacheManager::DeleteResource(HandleBase& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || record == mEmptyHandle.GetHandleObjectInfo() || !record->is_linked()) return false;
  handle.Clear();  // the table's own reference keeps the record
  return DeleteResource(record);
}

// --- Copying resources ----------------------------------------------------------------------

bool ObjectCacheManager::CopyResource(HandleObjectInfo* record, const ResourceAddressString& destination) {
  if (!record || record == mEmptyHandle.GetHandleObjectInfo() || !record->mpObjectDescription) return false;
  MetaClassDescription* type = record->mpObjectDescription;
  const bool inMemory = destination.GetScheme() == eResourceAddressScheme_KVCache;
  const Ptr<ResourceConcreteLocation> from = record->mpLocation;
  Ptr<ResourceConcreteLocation> to;
  if (const ResourceAddress* root = destination.GetRootAddress()) to = ResourceConcreteLocation::FindByAddress(*root);
  const String destinationName = destination.GetResourceName();
  if (!from || (!inMemory && !to) || destinationName.empty()) return false;
  if (from == to && Symbol(destinationName) == record->mObjectName) return true;

  const ResourceAddress destinationAddress(destination);
  HandleBase existing = FindHandleObjectInfo(destinationAddress);
  // A destination whose object cannot be unloaded (in use, or kept in memory)
  // is left alone: attaching the copy would lose or pull that object from
  // under its users.
  if (HandleObjectInfo* old = existing.GetHandleObjectInfo(); old && old != mEmptyHandle.GetHandleObjectInfo()) {
    old->Unload();
    if (old->mpObject) return false;
  }
  existing.Clear();

  void* object = nullptr;
  bool copied = false;
  if (inMemory) {
    LoadRequest read;
    read.mMode = LoadRequest::eMode_Load;
    read.mName = record->mObjectName;
    read.mpLocation = from;
    copied = Meta::LoadFromResource(nullptr, type, nullptr, &read) == eMetaOpResult_Succeeded && read.mpObject;
    object = copied ? read.mpObject : nullptr;
    if (object) {
      String name = destinationName;
      Meta::PerformOperation(object, type, nullptr, eMetaOp_SetObjectName, &name);
    }
  } else {
    CopyRequest request;
    request.mpHandleObjectInfo = record;
    request.mSourceName = record->mObjectName;
    request.mDestinationName = destinationName;
    request.mpSourceLocation = from;
    request.mpDestinationLocation = to;
    copied = Meta::PerformResourceOperation(record->mpObject, type, nullptr, eMetaOp_CopyResource, &request) ==
             eMetaOpResult_Succeeded;
    object = request.mpObject;
    if (!copied && object) {
      type->Delete(object);
      object = nullptr;
    }
  }
  if (copied && object) {
    HandleBase copy = AddObject(destinationAddress, object, type);
    HandleObjectInfo* target = copy.GetHandleObjectInfo();
    if (!target || target == mEmptyHandle.GetHandleObjectInfo() || target->mpObject != object) {
      type->Delete(object);  // nowhere to keep it
      copied = !inMemory;    // a written copy is done all the same
    } else if (inMemory) {
      target->SetNonPurgable(true);
    }
  }
  KeepResponsiveDuringLoad(false);
  return copied;
}

bool ObjectCacheManager::CopyResource(const HandleBase& handle, const ResourceAddressString& destination) {
  return CopyResource(handle.GetHandleObjectInfo(), destination);
}

// --- Loading call ----------------------------------------------------------------------------

void ObjectCacheManager::SetLoadingCall(const String& text) {
  // The loading call is what a long load shows next: the service waits a
  // full interval from here.
  if (Thread::IsMainThread()) gResponsive.mLastService = ReadResponsivenessCounter();
  if (!mLoadingCall.empty() && text.empty()) {
    mPendingLoadingCall.Clear();
    mbLoadingCallPending = true;  // cleared once the next frame has been rendered
    return;
  }
  if (mbLoadingCallPending) {
    mPendingLoadingCall = text;
  } else {
    mLoadingCall = text;
  }
  // The frames around a loading call show the last picture rather than a
  // half-loaded scene.
  ProgramServices::RaiseRenderSkipCount(kLoadingCallRenderDelay);
}

void ObjectCacheManager::ApplyPendingLoadingCall() {
  if (!mbLoadingCallPending) return;
  mLoadingCall = mPendingLoadingCall;
  mbLoadingCallPending = false;
}

void ObjectCacheManager::ClearLoadingCall() {
  mLoadingCall.Clear();
  mPendingLoadingCall.Clear();
  mbLoadingCallPending = false;
}

void ObjectCacheManager::SetPendingStatus(const String& text) {
  mPendingStatus = text;
  mbStatusPending = true;
}

void ObjectCacheManager::CommitStatus() {
  if (!mbStatusPending) return;
  mStatusText = mPendingStatus;
  mStatusLevel = 2;
  mbStatusPending = false;
}

// --- Keeping the program responsive during loads ------------------------------------------

void ObjectCacheManager::SetKeepResponsiveEnabled(bool enabled) {
  gResponsive.mbEnabled.store(enabled, std::memory_order_relaxed);
}

bool ObjectCacheManager::IsKeepResponsiveEnabled() { return gResponsive.mbEnabled.load(std::memory_order_relaxed); }

void ObjectCacheManager::SetResponsivenessClock(int64_t (*readCounter)()) {
  gResponsive.mpReadCounter.store(readCounter, std::memory_order_relaxed);
}

void ObjectCacheManager::ResetResponsivenessTimers() {
  const int64_t now = ReadResponsivenessCounter();
  gResponsive.mRunStart = now;
  gResponsive.mPreviousCall = now;
  gResponsive.mLastService = now;
}

bool ObjectCacheManager::KeepResponsiveDuringLoad(bool serviceNow) {
  Responsiveness& r = gResponsive;
  if (!r.mbEnabled.load(std::memory_order_relaxed) || !Thread::IsMainThread() || r.mbServicing) return false;
  const int64_t now = ReadResponsivenessCounter();
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  if (!r.mbStarted) {
    r.mbStarted = true;
    r.mRunStart = now;
  }
  if (frame != r.mPreviousFrame && SecondsBetween(r.mPreviousCall, now) > kNewRunAfter) {
    r.mRunStart = now;
    r.mbFullRate = false;
  }
  if (serviceNow) r.mbFullRate = true;
  r.mPreviousFrame = frame;
  r.mPreviousCall = now;

  const double sinceService = SecondsBetween(r.mLastService, now);
  r.mbServicing = true;
  if (!r.mbFullRate && SecondsBetween(r.mRunStart, now) < kFullRateAfter) {
    if (sinceService < 0.0 || sinceService > kServiceInterval) {
      if (auto idle = Render().mpSubmitIdleFrame) idle();
      r.mLastService = now;
    }
  } else {
    if (ObjectCacheManager* cache = Get()) {
      const int32_t zero = 0;
      cache->mKeepResponsiveCallbacks.CallInt32(&zero);
    }
    if (sinceService > kServiceInterval) {
      if (auto pump = ProgramServices::GetPlatformQueries().mPumpMessages) pump();
      if (auto idle = Render().mpSubmitIdleFrame) idle();
      r.mLastService = now;
    }
  }
  r.mbServicing = false;
  return false;
}
