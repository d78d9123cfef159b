// AsyncLoadManager: reads resource objects on the "Load" thread pool and hands
// the finished objects to their HandleObjectInfo records on the main thread.
//
// A load is queued with a priority (seconds of accumulated game time; smaller
// is sooner). Loads that no worker has taken yet wait in a min-heap; every
// record pushed on the heap submits exactly one job, and each job takes the
// most urgent waiting record at the moment it runs. A job opens the resource's
// stream in the concrete location that holds it, opens the record's meta
// stream over it, creates the object and runs the type's serialise operation.
// Once per frame the main thread (Update) completes finished loads in the
// order in which their jobs started: post-serialisation, then the object is
// attached to its record, or the record is marked failed.
//
// A record being read may need other resources: those are queued as its
// dependencies (QueueDependantLoad with the reading stream), and the record is
// not completed before they are. A dependency that would close a cycle (the
// needed record already waits, directly or through others, for the reader) is
// not counted, so records that refer to each other still complete.
// HandleObjectInfo::Load never loads twice: it calls WaitForLoad, which makes
// the queued load the most urgent one and completes it on the spot. The wait
// is bounded (kWaitLimitMs): a read that does not finish in time is reported
// on the console and the load fails (the record is marked failed; the read,
// should it finish later, still attaches its object).
//
// Types flagged 0x2000000 (sound data, sound events) are never read here; a
// preload batch hands them to the sound system instead.
//
// Ownership: one instance behind a global pointer (Initialize, Shutdown). The
// manager owns every record from queueing to release; a record holds one
// handle reference on its HandleObjectInfo. A caller's preload batch owns its
// records until SubmitPreloadBatch.
// Threads: any thread may queue; jobs run on the "Load" pool; Update,
// WaitForLoad, the preload batches and post-serialisation belong to the main
// thread. One lock guards the heap, the started list, every record's priority
// and waiter set, and the pending-load field of every HandleObjectInfo. It is
// not held while a job reads or while Update post-serialises or deletes an
// object (lock order: see HandleTable.h). Failures are answers or flags;
// nothing throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"
#include "meta/MetaTypeName.h"
#include "resources/ResourceAddress.h"

class HandleObjectInfo;
struct AsyncLoadInfo;

// The element type of the waiter sets and the heap: a plain pointer type with
// no flags, members or operations of its own.
template <> struct MetaTypeName<AsyncLoadInfo> { static constexpr MetaName kName{"AsyncLoadInfo"}; };
template <> struct MetaBuilder<AsyncLoadInfo*> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// One queued object. Main-heap block; owned by the manager (or, while batched,
// by the caller's preload batch).
struct AsyncLoadInfo {
  enum Result : uint32_t {
    eResult_Failed = 0,       // no location, no stream, unreadable, or the serialiser failed
    eResult_Read = 1,         // the object was read; post-serialisation still to run
    eResult_OutOfMemory = 3,  // no object could be made, or the serialiser ran out of memory
  };

  AsyncLoadInfo(HandleObjectInfo* info, float priority) : mpObjectInfo(info), mPriority(priority) {}
  AsyncLoadInfo(const AsyncLoadInfo&) = delete;
  AsyncLoadInfo& operator=(const AsyncLoadInfo&) = delete;
  ~AsyncLoadInfo();                                       // frees the waiter set; the stream closes itself

  HandleObjectInfo* mpObjectInfo;                         // the object being loaded (one handle reference)
  MetaStream mStream;                                     // the reading stream, open until post-serialisation
  float mPriority;                                        // smaller is sooner (under the lock)
  void* mpObject = nullptr;                               // made by the job; null until then
  Set<AsyncLoadInfo*>* mpWaiters = nullptr;               // records waiting for this one (under the lock)
  std::atomic<int32_t> mPendingDependencies{0};           // records this one waits for
  std::atomic<uint8_t> mbDone{0};                         // the job's last write
  uint32_t mResult = eResult_Failed;                      // written by the job before done
  AsyncLoadInfo* mpPrevStarted = nullptr;                 // started-list links (under the lock)
  AsyncLoadInfo* mpNextStarted = nullptr;
};

class AsyncLoadManager {
 public:
  using PreloadBatch = DCArray<AsyncLoadInfo*>;           // a caller's batch of records, not yet queued

  // --- Lifecycle -------------------------------------------------------------------------------
  static void Initialize();                               // the instance (once)
  static void Shutdown();                                 // stops, discards every record, frees the instance
  static AsyncLoadManager* Get();                         // the instance, or null

  // --- Queueing (any thread; nothing without an instance) --------------------------------------
  static void QueueLoad(AsyncLoadInfo* waiter, HandleObjectInfo* info, float priority);  // queue or hasten one load
  static void QueueHandleLoad(HandleObjectInfo* info, float delay);                       // at game time + delay
  static void QueueLoadByAddress(const ResourceAddress& address, MetaClassDescription* type,
                                 float delay);            // the table's record of address and type
  static void QueueDependantLoad(MetaStream* stream, HandleObjectInfo* info);            // a dependency of the stream's record
  static bool NeedsLoad(const HandleObjectInfo* info);    // neither loaded, failed, a cache name nor the empty record

  // --- Preload batches (main thread) -----------------------------------------------------------
  static void AddToPreloadBatch(PreloadBatch& batch, const ResourceAddress& address, MetaClassDescription* type,
                                float delay, int32_t batchCount);  // adds one resource; queues nothing yet
  static void SubmitPreloadBatch(PreloadBatch& batch);    // queues every record; the batch is left empty
  // Where a batch hands a resource of a type flagged 0x2000000: the sound
  // system, which stands above this layer, installs it while it runs (with
  // the resource, its type and the delay). Without it the resource is left out.
  using SoundPreloadHook = void (*)(const ResourceAddress& address, MetaClassDescription* type, float delay);
  static void SetSoundPreloadHook(SoundPreloadHook hook);  // null: no sound system

  // --- Main thread -----------------------------------------------------------------------------
  static constexpr uint32_t kWaitLimitMs = 60000;         // WaitForLoad's longest wait
  static bool WaitForLoad(HandleObjectInfo* info);        // no pending load left: true; false when the limit failed it
  static void SetWaitLimitMs(uint32_t ms);                // tests: WaitForLoad's limit
  static void Update();                                   // completes finished loads (once per frame)

  // --- The worker job ("Load" pool) ------------------------------------------------------------
  static void LoadJob(void* unused);                      // reads the most urgent waiting record

  // --- Queries (tools and tests) ---------------------------------------------------------------
  int32_t GetWaitingCount();                              // records not yet taken by a job
  AsyncLoadInfo* GetMostUrgent();                         // the heap's root, or null
  float GetPriority(const HandleObjectInfo* info);        // its pending record's priority; +infinity when none
  int32_t GetStartedCount();                              // records taken by a job and not yet released

 private:
  AsyncLoadManager() = default;
  ~AsyncLoadManager();                                    // frees the heap's storage
  AsyncLoadManager(const AsyncLoadManager&) = delete;
  AsyncLoadManager& operator=(const AsyncLoadManager&) = delete;

  // A record that Update is completing, innermost first (main thread).
  struct Completion {
    AsyncLoadInfo* mpRecord;
    Completion* mpOuter;
  };

  // Heap and list operations; the lock is held.
  bool PushWaiting(AsyncLoadInfo* record);                // append and sift up; false without memory
  AsyncLoadInfo* PopWaiting();                            // the root, or null
  void RaisePriority(AsyncLoadInfo* record);              // sift up when still waiting
  void SiftUp(int32_t index);
  void SiftDown(int32_t index);
  void AddStarted(AsyncLoadInfo* record);                 // append to the started list
  AsyncLoadInfo* PopStarted();                            // remove the first started record
  void MoveFrontToBack();                                 // the first started record goes last
  bool DiscardFinished();                                 // shutdown step; false when nothing is started
  bool WaitsFor(const AsyncLoadInfo* record, AsyncLoadInfo* target);  // record waits, maybe indirectly, for target
  bool IsBlockedByCompletion(const AsyncLoadInfo* record);  // it waits for a record being completed now

  static AsyncLoadInfo* NewRecord(HandleObjectInfo* info, float priority);  // +1 on the info's handle count
  static void FreeRecord(AsyncLoadInfo* record);          // destroys and frees; the handle reference stays
  static void DeleteObject(AsyncLoadInfo* record);        // the type's delete operation on the record's object
  static void SubmitJobs(int32_t count);                  // `count` jobs to the "Load" pool
  void Complete(AsyncLoadInfo* record);                   // Update's completion of one record, taken off the list

  bool mbStopping = false;                                // set at shutdown (under the lock)
  std::atomic<AsyncLoadInfo*> mpFront{nullptr};           // the first started record; read without the lock
  AsyncLoadInfo* mpLastStarted = nullptr;                 // the last started record
  int32_t mStartedCount = 0;
  DCArray<AsyncLoadInfo*> mWaiting;                       // min-heap on priority: children of i at 2i+1, 2i+2
  CriticalSection mLock;
  Completion* mpCompletions = nullptr;                    // main thread: records in post-serialisation
};
