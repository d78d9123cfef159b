// RenderThread: frame slots, their lists and the render thread's loop.
#include "render/device/RenderThread.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/Assert.h"
#include "core/ScopedCriticalSection.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderLog.h"
#include "render/scene/RenderFrame.h"
#include "resources/AsyncStreamManager.h"

namespace {

// Read on any thread (a render thread that was given up still asks whether
// frames are rendered on their own thread): an atomic.
std::atomic<RenderThread*> gpRenderThread{nullptr};
// Render threads that did not end when stopped: kept, never freed, since
// they may still wake and touch their own state.
std::vector<RenderThread*>* gpAbandoned = nullptr;
std::atomic<bool> gMultithreaded{true};
bool gThreadCreationEnabled = true;
// The processor-time clock of the running render thread, once it has started.
std::atomic<clockid_t> gRenderCpuClock{0};
std::atomic<bool> gbRenderCpuClockSet{false};
std::atomic<int64_t> gRenderCpuMarkNs{-1};  // its processor time at the last check

// Processor time the render thread has used, in nanoseconds; -1 when unknown.
int64_t RenderCpuNs() {
  if (!gbRenderCpuClockSet.load()) return -1;
  timespec now{};
  if (clock_gettime(gRenderCpuClock.load(), &now) != 0) return -1;
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
void (*gpReleaseDevice)() = nullptr;
void (*gpAcquireDevice)() = nullptr;

// Runs the hook a pointer names (a task argument names the hook variable).
void CallHook(void* hook) {
  if (void (*function)() = *static_cast<void (**)()>(hook)) function();
}

}  // namespace

// --- Slots --------------------------------------------------------------------------------------

void RenderThreadFrame::Reset(int32_t kind, uint64_t stamp) {
  mHeap.ReleaseObjects();
  mStamp = stamp;
  mKind = kind;
  mFailedBytes[0] = mFailedBytes[1] = 0;
  mpFrame = nullptr;
  mpTask = nullptr;
  mpTaskArgument = nullptr;
  mpUpdateList = mHeap.NewObject<RenderFrameUpdateList>(&mHeap);
  mFailureCount.store(0, std::memory_order_relaxed);
}

bool RenderThreadFrame::Execute() {
  R7RenderResource::DeleteQueued(mStamp);
  if (mpUpdateList && !mpUpdateList->Execute(mFailedBytes, mStamp)) {
    mFailureCount.fetch_add(1, std::memory_order_acq_rel);
    return false;
  }
  const bool drawn = mpFrame ? mpFrame->Execute(mStamp) : false;
  if (mpUpdateList) mpUpdateList->PostExecute(mStamp);
  if (drawn) RenderDevice::Present();
  return true;
}

bool RenderThreadFrame::ExecuteIdle() {
  R7RenderResource::DeleteQueued(mStamp);
  return true;
}

// --- Slot lists -----------------------------------------------------------------------------------

void RenderThread::SlotList::Append(RenderThreadFrame* slot, int32_t id) {
  CountedList::Append(slot);
  slot->mListId = id;
}

RenderThreadFrame* RenderThread::SlotList::PopFront() {
  RenderThreadFrame* slot = CountedList::PopFront();
  if (slot) slot->mListId = -1;
  return slot;
}

RenderThread::SlotList RenderThread::SlotList::TakeAll() {
  SlotList taken;
  static_cast<CountedList&>(taken) = CountedList::TakeAll();
  for (RenderThreadFrame* s = taken.mpHead; s; s = s->mpNext) s->mListId = -1;
  return taken;
}

// --- Life -------------------------------------------------------------------------------------------

RenderThread::RenderThread() {
  mpFillStack[0] = &mSlots[0];
  mLists[eList_Free].Append(&mSlots[1], eList_Free);
  mLists[eList_Free].Append(&mSlots[2], eList_Free);
}

RenderThread::~RenderThread() = default;

void RenderThread::SetThreadCreationEnabled(bool enabled) { gThreadCreationEnabled = enabled; }

void RenderThread::Start() {
  if (gpRenderThread.load()) return;
  RenderThread* rt = new RenderThread;
  gpRenderThread.store(rt);
  rt->mbRun.store(true);
  if (gThreadCreationEnabled) {
    ThreadParams params;
    params.mName = String("RenderThread");
    params.mpEntry = &RenderThread::ThreadMain;
    params.mpArgument = rt;
    params.mKind = Thread::kRenderThreadKind;
    params.mStackSize = kStackSize;
    params.mScratchSize = kScratchSize;
    rt->mpThread = Thread::Create(params);
  }
  // Without its thread the third multithreaded submit would wait forever for
  // a slot nobody hands back: the main thread executes the frames instead.
  if (!rt->mpThread) {
    if (gThreadCreationEnabled) RenderLog("the render thread could not be started; frames are rendered on the main thread");
    gMultithreaded.store(false);
  }
  const uint64_t stamp = rt->mFrameCounter++;
  rt->Top()->Reset(RenderThreadFrame::eKind_Render, stamp);
}

void RenderThread::Stop() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt) return;
  SubmitFrame();
  WaitForIdle();
  if (rt->mpThread) {
    rt->mbRun.store(false);
    rt->mSubmitted.Signal(1);
    // A thread that stopped answering may still finish: it gets the same time to end.
    bool ended = false;
    if (rt->mWaitLimitMs == 0) {
      rt->mpThread->Join();
      ended = true;
    } else {
      // A thread that shows life (it works, or waits for a read its frame
      // needs) is waited for, up to kLiveWaits limits; one idle and silent
      // for a whole limit is given up.
      gRenderCpuMarkNs.store(RenderCpuNs());
      for (int32_t wait = 0; !(ended = rt->mpThread->JoinFor(rt->mWaitLimitMs)) && wait < kLiveWaits &&
                             rt->KeptAliveWithinLimit();
           ++wait) {
      }
    }
    if (!ended) {
      // Told to stop, it ends by itself if it ever wakes up; until then its
      // slots, its thread object and this record stay where it can reach them.
      RenderLog("the render thread did not end; the program goes on without it");
      if (!gpAbandoned) gpAbandoned = new std::vector<RenderThread*>;
      gpAbandoned->push_back(rt);
      gpRenderThread.store(nullptr);
      gMultithreaded.store(true);
      return;
    }
    delete rt->mpThread;
    rt->mpThread = nullptr;
  }
  rt->mbMainHoldsDevice = true;
  gpRenderThread.store(nullptr);
  delete rt;
  gMultithreaded.store(true);
}

int64_t RenderThread::GetProcessorTimeNs() { return RenderCpuNs(); }

void RenderThread::ThreadMain(void* self) {
  // Its processor time tells the main thread that it works (inside the
  // driver, say) rather than hangs.
  clockid_t clock;
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
    gRenderCpuClock.store(clock);
    gbRenderCpuClockSet.store(true);
  }
  static_cast<RenderThread*>(self)->Loop();
}

void RenderThread::Loop() {
  for (;;) {
    mSubmitted.Wait();
    if (!mbRun.load()) break;
    RenderThreadFrame* slot;
    {
      ScopedCriticalSection lock(mListLocks[eList_Submitted]);
      slot = mLists[eList_Submitted].PopFront();
    }
    if (!slot) continue;
    mpExecuting.store(slot);
    mbRenderHoldsDevice = true;
    bool ok;
    switch (slot->mKind) {
      case RenderThreadFrame::eKind_Render: ok = slot->Execute(); break;
      case RenderThreadFrame::eKind_Idle:
      case RenderThreadFrame::eKind_Release: ok = slot->ExecuteIdle(); break;
      case RenderThreadFrame::eKind_Task:
        if (slot->mpTask) slot->mpTask(slot->mpTaskArgument);
        ok = true;
        break;
      default: ok = false; break;
    }
    if (AsyncStreamManager* streams = AsyncStreamManager::Get()) streams->ProcessCompletions(1);
    mbRenderHoldsDevice = false;
    mpExecuting.store(nullptr);
    int32_t n = 1;
    if (ok) {
      ScopedCriticalSection lock(mListLocks[eList_Free]);
      mLists[eList_Free].Append(slot, eList_Free);
    } else {
      // The failed frame and every frame behind it go back, in order, to be
      // submitted again once memory has been freed.
      SlotList behind;
      {
        ScopedCriticalSection lock(mListLocks[eList_Submitted]);
        behind = mLists[eList_Submitted].TakeAll();
      }
      mSubmitted.TryWait(behind.mCount);
      n = behind.mCount + 1;
      ScopedCriticalSection lock(mListLocks[eList_Returned]);
      mLists[eList_Returned].Append(slot, eList_Returned);
      while (RenderThreadFrame* s = behind.PopFront()) mLists[eList_Returned].Append(s, eList_Returned);
    }
    // The count drops before the slots are handed back: a wait that ends on
    // the free slots then never sees frames still counted in flight.
    mInFlight.fetch_sub(n, std::memory_order_acq_rel);
    mFree.Signal(n);
  }
}

// --- Main thread: taking and queueing slots -------------------------------------------------------

RenderThread::SlotList RenderThread::TakeReturnedFrames() {
  SlotList taken;
  {
    ScopedCriticalSection lock(mListLocks[eList_Returned]);
    taken = mLists[eList_Returned].TakeAll();
  }
  if (taken.mCount > 0) {
    mFree.TryWait(taken.mCount);
    RelieveMemory(taken);
  }
  return taken;
}

void RenderThread::RelieveMemory(const SlotList& slots) {
  uint64_t mainBytes = 0, deviceBytes = 0;
  for (RenderThreadFrame* s = slots.mpHead; s; s = s->mpNext) {
    // A slot that keeps failing after memory was freed for it five times
    // cannot be drawn on this device: resubmitting it would spin forever.
    if (s->mFailureCount.load(std::memory_order_acquire) > kMaxSlotFailures) {
      RenderLog("a frame's uploads failed %d times; the device is out of memory", kMaxSlotFailures + 1);
      RenderFatalError(1);
      if (s->mpUpdateList) s->mpUpdateList->DropAll();
      s->mFailureCount.store(0, std::memory_order_release);
    }
    mainBytes += s->mFailedBytes[0];
    deviceBytes += s->mFailedBytes[1];
  }
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return;
  // The object cache keeps no separate render-memory budget: render memory
  // counts with the main heap, so one pass frees room for both.
  const uint64_t wanted = 2 * (mainBytes + deviceBytes);
  const uint32_t bytes = wanted > kMinRelief ? static_cast<uint32_t>(std::min<uint64_t>(wanted, 0xFFFFFFFFu)) : kMinRelief;
  cache->EvictForSpace(bytes, -1, true);
}

void RenderThread::QueueSlots(SlotList& slots) {
  const int32_t n = slots.mCount;
  if (n == 0) return;
  mInFlight.fetch_add(n, std::memory_order_acq_rel);
  {
    ScopedCriticalSection lock(mListLocks[eList_Submitted]);
    while (RenderThreadFrame* s = slots.PopFront()) mLists[eList_Submitted].Append(s, eList_Submitted);
  }
  mSubmitted.Signal(n);
}

void RenderThread::QueueSlot(RenderThreadFrame* slot) {
  SlotList one;
  one.Append(slot, -1);
  QueueSlots(one);
}

void RenderThread::ReleaseDeviceFromMain() { mbMainHoldsDevice = false; }

bool RenderThread::WaitForFreeUnit() {
  if (mbStuck) return false;
  if (mWaitLimitMs == 0) {
    mFree.Wait();
    return true;
  }
  // The limit counts from the render thread's last sign of life: a frame it
  // handed back, processor time it used or a wait it reported (KeepAlive),
  // up to kLiveWaits limits.
  gRenderCpuMarkNs.store(RenderCpuNs());
  for (int32_t wait = 0;; ++wait) {
    if (mFree.WaitFor(mWaitLimitMs)) return true;
    if (wait >= kLiveWaits || !KeptAliveWithinLimit()) break;
  }
  mbStuck = true;
  RenderLog("the render thread has not handed back a frame for %u ms; its frames are dropped from now on",
            mWaitLimitMs);
  return false;
}

RenderThreadFrame* RenderThread::AcquireFreeSlot(bool blocking) {
  if (blocking) {
    if (!WaitForFreeUnit()) return nullptr;
  } else if (mFree.TryWait(1) == 0) {
    return nullptr;
  }
  {
    ScopedCriticalSection lock(mListLocks[eList_Free]);
    if (RenderThreadFrame* slot = mLists[eList_Free].PopFront()) return slot;
  }
  // The unit belonged to a returned slot: send the returned slots on again
  // and wait for one that the render thread hands back.
  for (;;) {
    SlotList taken;
    {
      ScopedCriticalSection lock(mListLocks[eList_Returned]);
      taken = mLists[eList_Returned].TakeAll();
    }
    if (taken.mCount > 1) mFree.TryWait(taken.mCount - 1);
    if (taken.mCount > 0) {
      RelieveMemory(taken);
      QueueSlots(taken);
    }
    if (!WaitForFreeUnit()) return nullptr;
    ScopedCriticalSection lock(mListLocks[eList_Free]);
    if (RenderThreadFrame* slot = mLists[eList_Free].PopFront()) return slot;
  }
}

// --- Main thread: frames ----------------------------------------------------------------------------

bool RenderThread::BeginFrame() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt || rt->mBusy > 0) return false;
  RenderThreadFrame* slot = rt->Top();
  if (slot->mpFrame) {
    if (rt->mTop + 1 < kFrameSlotCount) {
      CollectFinishedFrames();
      RenderThreadFrame* nested = rt->AcquireFreeSlot(true);
      if (!nested) return false;
      // A nested frame is part of the open one: it carries the same stamp.
      nested->Reset(RenderThreadFrame::eKind_Render, rt->mFrameCounter - 1);
      rt->mpFillStack[++rt->mTop] = nested;
      slot = nested;
    }
    if (slot->mpFrame) return false;
  }
  slot->mpFrame = slot->mHeap.NewObject<RenderFrame>(&slot->mHeap, slot->mpUpdateList);
  if (!slot->mpFrame) return false;
  slot->mpFrame->CreateFrameParameters();
  return true;
}

void RenderThread::SubmitFrame() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt) return;
  RenderThreadFrame* slot = rt->Top();
  if (!IsMultithreaded()) {
    R7RenderResource::ProcessOffThreadDestroys();
    rt->mpExecuting.store(slot);
    // A failed upload is retried at once after freeing memory, as a returned
    // slot would be; RelieveMemory ends a slot that keeps failing.
    while (!slot->Execute()) {
      SlotList one;
      one.Append(slot, -1);
      rt->RelieveMemory(one);
      one.PopFront();
    }
    rt->mpExecuting.store(nullptr);
    if (rt->mTop > 0) {
      // The nested slot is done: the enclosing frame becomes current again
      // (keeping the same slot current would lose the enclosing frame).
      slot->Reset(RenderThreadFrame::eKind_Render, rt->mFrameCounter - 1);
      {
        ScopedCriticalSection lock(rt->mListLocks[eList_Free]);
        rt->mLists[eList_Free].Append(slot, eList_Free);
      }
      rt->mFree.Signal(1);
      rt->mpFillStack[rt->mTop--] = nullptr;
      return;
    }
    slot->Reset(RenderThreadFrame::eKind_Render, rt->mFrameCounter++);
    return;
  }
  if (rt->mbStuck) {
    // Nobody executes frames any more: this one is dropped.
    if (rt->mTop > 0) {
      rt->mpFillStack[rt->mTop--] = nullptr;
      return;
    }
    slot->Reset(RenderThreadFrame::eKind_Render, rt->mFrameCounter++);
    return;
  }
  ++rt->mBusy;
  SlotList local = rt->TakeReturnedFrames();
  rt->ReleaseDeviceFromMain();
  local.Append(slot, -1);
  R7RenderResource::ProcessOffThreadDestroys();
  rt->QueueSlots(local);
  if (rt->mTop > 0) {
    rt->mpFillStack[rt->mTop--] = nullptr;
    --rt->mBusy;
    return;
  }
  RenderThreadFrame* next = rt->AcquireFreeSlot(true);
  if (!next) next = &rt->mDiscard;
  next->Reset(RenderThreadFrame::eKind_Render, rt->mFrameCounter++);
  rt->mpFillStack[0] = next;
  --rt->mBusy;
}

void RenderThread::CollectFinishedFrames() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt || rt->mBusy > 0 || !IsMultithreaded()) return;
  ++rt->mBusy;
  SlotList taken = rt->TakeReturnedFrames();
  if (taken.mCount > 0) {
    rt->ReleaseDeviceFromMain();
    R7RenderResource::ProcessOffThreadDestroys();
    rt->QueueSlots(taken);
  }
  --rt->mBusy;
}

void RenderThread::SubmitIdleFrame() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt || rt->mBusy > 0) return;
  CollectFinishedFrames();
  if (!IsMultithreaded()) return;
  ++rt->mBusy;
  if (RenderThreadFrame* slot = rt->AcquireFreeSlot(false)) {
    slot->Reset(RenderThreadFrame::eKind_Idle, rt->mFrameCounter - 1);
    rt->ReleaseDeviceFromMain();
    rt->QueueSlot(slot);
  }
  --rt->mBusy;
}

void RenderThread::SubmitReleaseFrame() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt || rt->mBusy > 0) return;
  CollectFinishedFrames();
  if (!IsMultithreaded()) {
    R7RenderResource::DeleteQueued(rt->mFrameCounter - 1);
    return;
  }
  ++rt->mBusy;
  if (RenderThreadFrame* slot = rt->AcquireFreeSlot(true)) {
    slot->Reset(RenderThreadFrame::eKind_Release, rt->mFrameCounter - 1);
    R7RenderResource::ProcessOffThreadDestroys();
    rt->ReleaseDeviceFromMain();
    rt->QueueSlot(slot);
  }
  --rt->mBusy;
}

bool RenderThread::WaitForIdle() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt) return false;
  if (IsRenderContextThread()) return true;
  // Waiting takes both slots that are not being filled; with a nested frame
  // open only one exists and the wait could never end.
  ENGINE_ASSERT(rt->mTop == 0, "WaitForIdle inside a nested frame");
  if (rt->mTop != 0) return false;
  if (rt->mbStuck) return false;
  ++rt->mBusy;
  bool idle = true;
  if (rt->mInFlight.load(std::memory_order_acquire) > 0) {
    RenderThreadFrame* taken[2] = {rt->AcquireFreeSlot(true), nullptr};
    if (taken[0]) taken[1] = rt->AcquireFreeSlot(true);
    idle = taken[1] != nullptr;
    int32_t n = 0;
    {
      ScopedCriticalSection lock(rt->mListLocks[eList_Free]);
      for (RenderThreadFrame* slot : taken)
        if (slot) rt->mLists[eList_Free].Append(slot, eList_Free), ++n;
    }
    rt->mFree.Signal(n);
  }
  if (idle) rt->mbMainHoldsDevice = true;
  --rt->mBusy;
  return idle;
}

void RenderThread::Flush() {
  if (!gpRenderThread.load()) return;
  SubmitReleaseFrame();
  WaitForIdle();
}

void RenderThread::SetMultithreaded(bool on) {
  if (on == gMultithreaded.load()) return;
  RenderThread* rt = gpRenderThread.load();
  if (on && rt && !rt->mpThread) {
    RenderLog("multithreaded rendering stays off: there is no render thread");
    return;
  }
  SubmitFrame();
  WaitForIdle();
  // The device changes owner: released where it was current, made current
  // on the thread that executes frames from now on.
  if (!on) {
    RunOnRenderThread(&CallHook, &gpReleaseDevice);
    gMultithreaded.store(false);
    CallHook(&gpAcquireDevice);
  } else {
    CallHook(&gpReleaseDevice);
    gMultithreaded.store(true);
    RunOnRenderThread(&CallHook, &gpAcquireDevice);
  }
}

void RenderThread::SetDeviceHooks(void (*release)(), void (*acquire)()) {
  gpReleaseDevice = release;
  gpAcquireDevice = acquire;
}

void RenderThread::RunOnRenderThread(void (*task)(void*), void* argument) {
  RenderThread* rt = gpRenderThread.load();
  if (!task) return;
  if (!rt || !IsMultithreaded() || IsRenderContextThread() || rt->mBusy > 0) {
    task(argument);
    return;
  }
  ++rt->mBusy;
  // A thread that no longer answers cannot do device work, and the device
  // is current there, not here: the work is left undone.
  RenderThreadFrame* slot = rt->AcquireFreeSlot(true);
  if (slot) {
    slot->Reset(RenderThreadFrame::eKind_Task, rt->mFrameCounter - 1);
    slot->mpTask = task;
    slot->mpTaskArgument = argument;
    rt->ReleaseDeviceFromMain();
    rt->QueueSlot(slot);
  }
  --rt->mBusy;
  if (slot) WaitForIdle();
}

void RenderThread::LimitWaits(uint32_t milliseconds) {
  if (RenderThread* rt = gpRenderThread.load()) rt->mWaitLimitMs = milliseconds;
}

bool RenderThread::IsStuck() {
  RenderThread* rt = gpRenderThread.load();
  return rt != nullptr && rt->mbStuck;
}

// --- Queries ------------------------------------------------------------------------------------------

RenderFrame* RenderThread::GetCurrentFrame() {
  RenderThread* rt = gpRenderThread.load();
  return rt ? rt->Top()->mpFrame : nullptr;
}

RenderFrameUpdateList* RenderThread::GetFrameUpdateList() {
  RenderThread* rt = gpRenderThread.load();
  return rt ? rt->Top()->mpUpdateList : nullptr;
}

uint64_t RenderThread::GetFrameStamps() {
  RenderThread* rt = gpRenderThread.load();
  return rt ? rt->Top()->mStamp : 0;
}

uint64_t RenderThread::GetReleaseStamp() {
  RenderThread* rt = gpRenderThread.load();
  if (!rt) return 0;
  const uint64_t filling = rt->Top()->mStamp;
  // An opened frame may already hold draws of the resource; a slot that has
  // not been opened holds only uploads, which Destroy drops.
  if (rt->mTop > 0 || rt->Top()->mpFrame) return filling;
  return filling > 0 ? filling - 1 : 0;
}

bool RenderThread::IsCreated() { return gpRenderThread.load() != nullptr; }

bool RenderThread::IsMultithreaded() { return gpRenderThread.load() != nullptr && gMultithreaded.load(); }

bool RenderThread::IsRenderContextThread() {
  return Thread::GetThreadKind() == (IsMultithreaded() ? Thread::kRenderThreadKind : Thread::kMainThreadKind);
}

// The render thread when it runs the frames, else the main thread: the
// same thread as the render context's.
bool RenderThread::IsRenderingOwner() { return IsRenderContextThread(); }

namespace {
std::atomic<uint64_t> gKeepAliveTime{0};
}

void RenderThread::KeepAlive() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  gKeepAliveTime.store(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()),
                       std::memory_order_relaxed);
}

uint64_t RenderThread::GetKeepAliveTime() { return gKeepAliveTime.load(std::memory_order_relaxed); }

bool RenderThread::KeptAliveWithinLimit() const {
  // Working inside the driver (effects built slowly on a busy machine) it
  // reports nothing, but it uses processor time; a hung driver uses none.
  const int64_t cpu = RenderCpuNs();
  const int64_t mark = gRenderCpuMarkNs.exchange(cpu);
  if (cpu >= 0 && mark >= 0 && cpu - mark > 10000000) return true;
  const uint64_t last = GetKeepAliveTime();
  if (last == 0) return false;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto nowMs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  return nowMs < last + mWaitLimitMs;
}

CriticalSection* RenderThread::GetLock(int32_t index) {
  RenderThread* rt = gpRenderThread.load();
  return (index == 0 && rt) ? &rt->mSharedLock : nullptr;
}

int32_t RenderThread::GetInFlightCount() {
  RenderThread* rt = gpRenderThread.load();
  return rt ? rt->mInFlight.load() : 0;
}

void RenderThread::RemoveResourceUpdates(R7RenderResource* resource) {
  RenderThread* rt = gpRenderThread.load();
  if (!rt || !resource) return;
  const int32_t kind = Thread::GetThreadKind();
  // The frames being filled belong to the main thread: a resource it deletes
  // outright must not stay named by their upload lists, or the next submit
  // would run a record of freed memory.
  if (kind == Thread::kMainThreadKind)
    for (int32_t i = 0; i <= rt->mTop; ++i)
      if (RenderThreadFrame* filling = rt->mpFillStack[i]; filling && filling->mpUpdateList)
        filling->mpUpdateList->RemoveResource(resource);
  if (kind != Thread::kRenderThreadKind && !(kind == Thread::kMainThreadKind && !IsMultithreaded())) return;
  if (RenderThreadFrame* executing = rt->mpExecuting.load())
    if (executing->mpUpdateList) executing->mpUpdateList->RemoveResource(resource);
  ScopedCriticalSection lock(rt->mListLocks[eList_Submitted]);
  for (RenderThreadFrame* s = rt->mLists[eList_Submitted].mpHead; s; s = s->mpNext)
    if (s->mpUpdateList) s->mpUpdateList->RemoveResource(resource);
}
