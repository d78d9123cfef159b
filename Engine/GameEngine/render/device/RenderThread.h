// RenderThread: the hand-over of frames from the main thread, which describes
// them, to the render thread, which performs them.
//
// Three frame slots (RenderThreadFrame) circulate: the main thread fills one
// (or up to three nested ones) and submits it; the render thread executes
// submitted slots strictly in submission order (deferred deletions, uploads,
// the frame, the present) and hands them back. A slot whose uploads failed
// comes back together with every slot submitted after it; the main thread
// frees memory and submits them again in the same order. Every frame carries
// a 64-bit stamp: render resources used by frame N are deleted only by a slot
// with a higher stamp. A resource released (destroyed) while frames are
// queued takes the stamp of the newest frame built until then, so it lives
// until every frame built before its release has been drawn, whether or not
// those frames stamped it.
//
// The render thread owns the device: device work the main thread must do
// (creation, reset, shutdown) goes through RunOnRenderThread, which hands it
// over and waits. Without multithreading (switched off, or the thread could
// not be made) the main thread executes each slot at submission and owns the
// device itself.
//
// Lock order: each slot list has its own lock and no code holds two of them;
// the shared lock (GetLock(0)) is borrowed by other render components and is
// never held while a list lock is taken.
//
// Ownership: one instance from Start to Stop, reached through statics.
// Threads: the main thread for everything but the render thread's loop and
// RemoveResourceUpdates; the busy counter guards the main thread's operations
// against re-entry from callbacks.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/CriticalSection.h"
#include "core/LinearHeap.h"
#include "core/Semaphore.h"
#include "render/device/CountedList.h"
#include "render/device/RenderFrameUpdateList.h"

class RenderFrame;
class Thread;

// One frame slot.
struct RenderThreadFrame {
  enum Kind : int32_t { eKind_Render = 0, eKind_Idle = 1, eKind_Release = 2, eKind_Task = 3 };

  RenderThreadFrame* mpPrev = nullptr;
  RenderThreadFrame* mpNext = nullptr;
  LinearHeap mHeap{0x80000};
  RenderFrameUpdateList* mpUpdateList = nullptr;
  RenderFrame* mpFrame = nullptr;
  uint32_t mFailedBytes[2] = {0, 0};       // main-heap and device bytes of the last failed upload
  int32_t mKind = eKind_Render;
  int32_t mListId = -1;
  std::atomic<int32_t> mFailureCount{0};
  uint64_t mStamp = 0;
  void (*mpTask)(void*) = nullptr;        // kind 3: device work handed over by the main thread
  void* mpTaskArgument = nullptr;

  void Reset(int32_t kind, uint64_t stamp);
  bool Execute();                          // kind 0
  bool ExecuteIdle();                      // kinds 1 and 2 (deferred deletions only)
};

class RenderThread {
 public:
  static constexpr int32_t kFrameSlotCount = 3;
  static constexpr int32_t kStackSize = 8 * 1024 * 1024;   // GL drivers and sanitizers need far more than 32 KiB
  static constexpr int32_t kScratchSize = 0x20000;
  static constexpr int32_t kMaxSlotFailures = 5;           // returned more often: out of video memory for good
  static constexpr uint32_t kMinRelief = 0x2000000;        // bytes asked of the object cache at least
  // LimitWaits at shutdown: long enough for a slow last frame (effects built
  // on a busy machine, a sanitizer build) to finish and release its resources,
  // short enough that a driver that never returns cannot hold the program.
  static constexpr uint32_t kShutdownWaitMs = 10000;
  // Further limits a limited wait goes on for while the render thread shows
  // life (it used processor time, or said through KeepAlive that it waits
  // for a read its frame needs): a slow machine, not a hung driver.
  static constexpr int32_t kLiveWaits = 6;

  // --- Main thread: life and frame hand-over ---------------------------------------------
  static void Start();                                     // once; nothing when it exists
  static void Stop();                                      // finish, join and destroy
  static bool BeginFrame();                                // true when a frame was opened now
  static void SubmitFrame();
  static void CollectFinishedFrames();
  static void SubmitIdleFrame();                           // never blocks; skipped without a free slot
  static void SubmitReleaseFrame();
  static bool WaitForIdle();                               // false without a RenderThread
  static void Flush();                                     // queued frames and deferred deletions done
  static void SetMultithreaded(bool on);
  static void RunOnRenderThread(void (*task)(void*), void* argument);  // device work; returns when done
  // From now until Stop, every wait for the render thread (a free slot, the
  // last frames, its end) gives up after `milliseconds` (0: waits have no
  // limit). Once one gives up the thread counts as stuck: later waits return
  // at once, frames are dropped, device work is not done, and Stop leaves
  // the thread behind instead of joining it. The engine sets this when its
  // main loop has ended, so a driver that never returns cannot hold the
  // program open.
  static void LimitWaits(uint32_t milliseconds);
  static bool IsStuck();                                   // a limited wait gave up

  // --- Main thread: the frame being filled -------------------------------------------------
  static RenderFrame* GetCurrentFrame();
  static RenderFrameUpdateList* GetFrameUpdateList();
  static uint64_t GetFrameStamps();                        // 0 without a RenderThread
  // The stamp a resource released now must outlive: the newest frame built
  // so far that may use it. That is the frame being filled once it has been
  // opened (or a nested frame is open), else the last one submitted. 0
  // without a RenderThread or before any frame.
  static uint64_t GetReleaseStamp();

  // --- Queries -----------------------------------------------------------------------------
  static bool IsCreated();
  static bool IsMultithreaded();
  static bool IsRenderContextThread();
  static bool IsRenderingOwner();                          // the thread that owns the device work
  static void KeepAlive();                                 // the rendering side waits, but lives
  static uint64_t GetKeepAliveTime();                      // steady-clock milliseconds of the last KeepAlive; 0: never
  static int64_t GetProcessorTimeNs();                     // CPU time the render thread used; -1 before it runs
  static CriticalSection* GetLock(int32_t index);          // the shared lock for 0, else null
  static int32_t GetInFlightCount();

  // --- Render thread (or the main thread without multithreading) -----------------------------
  static void RemoveResourceUpdates(R7RenderResource* resource);

  // How the device moves between threads when multithreading is switched:
  // release on the old owner, acquire on the new one. The device installs them.
  static void SetDeviceHooks(void (*release)(), void (*acquire)());

  // Start without a thread (as when the thread cannot be made); tests use it.
  static void SetThreadCreationEnabled(bool enabled);

 private:
  // A slot list; slots carry the id of the list that holds them.
  struct SlotList : CountedList<RenderThreadFrame> {
    void Append(RenderThreadFrame* slot, int32_t id);
    RenderThreadFrame* PopFront();
    SlotList TakeAll();
  };
  enum : int32_t { eList_Free = 0, eList_Returned = 1, eList_Submitted = 2 };

  RenderThread();
  ~RenderThread();
  static void ThreadMain(void* self);
  void Loop();
  RenderThreadFrame* Top() { return mpFillStack[mTop]; }
  RenderThreadFrame* AcquireFreeSlot(bool blocking);     // null when a limited wait gave up
  bool WaitForFreeUnit();                                  // false when a limited wait gave up
  bool KeptAliveWithinLimit() const;                       // worked or called KeepAlive within the wait limit
  SlotList TakeReturnedFrames();
  void RelieveMemory(const SlotList& slots);
  void QueueSlots(SlotList& slots);
  void QueueSlot(RenderThreadFrame* slot);
  void ReleaseDeviceFromMain();
  void Enter(int32_t list) { mListLocks[list].Enter(); }
  void Leave(int32_t list) { mListLocks[list].Leave(); }

  RenderThreadFrame mSlots[kFrameSlotCount];
  RenderThreadFrame* mpFillStack[kFrameSlotCount] = {};
  int32_t mTop = 0;
  std::atomic<RenderThreadFrame*> mpExecuting{nullptr};
  SlotList mLists[3];
  CriticalSection mListLocks[3];
  uint64_t mFrameCounter = 0;
  Semaphore mSubmitted{0};
  Semaphore mFree{2};
  std::atomic<int32_t> mInFlight{0};
  CriticalSection mSharedLock;
  int32_t mBusy = 0;
  std::atomic<bool> mbRun{false};
  bool mbMainHoldsDevice = true;
  bool mbRenderHoldsDevice = false;
  bool mbMultithreaded = true;
  Thread* mpThread = nullptr;
  uint32_t mWaitLimitMs = 0;                               // 0: waits have no limit
  bool mbStuck = false;
  RenderThreadFrame mDiscard;                              // filled and dropped once the thread is stuck
};
