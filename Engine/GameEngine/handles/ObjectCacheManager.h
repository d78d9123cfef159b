// ObjectCacheManager: the single global service that keeps the loaded objects
// of the handle table within the memory budget, and the front door of the
// handle table for the rest of the engine (find, create, register, rename,
// release).
//
// It unloads objects that have not been used for a while: a per-frame sweep
// queues records unused for more than 30 frames and unloads a few of them when
// free memory runs low; EvictForSpace frees a requested amount at once,
// oldest first; a low-memory handler runs that pass against thresholds of 10
// and 20 per cent of the budget. Objects that are locked, non-purgeable,
// registered, loading or drawn in the current render frame are never
// unloaded. It also registers embedded objects, holds the script-visible
// loading call text, and keeps the program responsive during long loads
// (KeepResponsiveDuringLoad).
//
// Ownership: one instance from the main heap, created after the handle table
// (Create) and destroyed at shutdown (Shutdown). It owns the empty handle and
// one reference per record in its unload list.
// Threads: main thread, except the handle-table forwarders, which loading
// threads may use. The unload list, the cursor and the thresholds are not
// locked. The low-memory handler returns at once off the main thread, and
// eviction there only gives back free pages (records change on the main thread
// only); on the main thread eviction suspends the "Load" pool for its pass,
// nested inside any suspension a caller holds.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/HandleTable.h"

class MetaClassDescription;
class PropertySet;

class ObjectCacheManager {
 public:
  static constexpr int32_t kUnloadSlots = 1024;           // unload list capacity
  static constexpr int32_t kTrimAt = 896;                 // list length at which 32 are taken off
  static constexpr int32_t kVisitsPerFrame = 32;          // records the sweep visits per frame
  static constexpr int32_t kUnusedFrames = 30;            // age above which a record is queued
  static constexpr int32_t kUnloadsPerFrame = 4;          // successful unloads per frame at most

  // Where the cache reads its memory figures (bytes). The default reads the main
  // heap (budget and allocated bytes) plus the video memory in use.
  struct MemorySource {
    uint32_t (*mpGetBudget)(void* context) = nullptr;     // main budget
    uint64_t (*mpGetUsed)(void* context) = nullptr;       // main used, video included
    void* mpContext = nullptr;
  };

  // What the cache asks of the render layer, which stands above it: the bytes
  // its resources hold (counted with the main heap's), giving back its pooled
  // per-frame buffers, and finishing its queued frames so that the render
  // resources unloaded here are deleted. The render layer installs them when
  // it starts; without them there is no render memory, nothing to give back
  // and no frame to finish. Read from any thread.
  struct RenderHooks {
    uint32_t (*mpGetRenderMemory)() = nullptr;            // bytes of every render resource
    uint32_t (*mpReleaseRenderMemory)(uint32_t bytes) = nullptr;  // pooled buffers freed; the bytes freed
    void (*mpFinishRenderFrames)() = nullptr;             // queued frames done, released resources deleted
    void (*mpSubmitIdleFrame)() = nullptr;                // the window presented again; never blocks
  };
  static void SetRenderHooks(const RenderHooks* hooks);   // a table with static storage; null: none

  static ObjectCacheManager* Create();                    // the global cache (once), with its empty handle
  static ObjectCacheManager* Get();                       // the global cache, or null
  void Shutdown();                                        // see .cpp; deletes the cache

  // --- Forwarders to the handle table ---------------------------------------------------
  bool HasObject(const ResourceAddress& address);
  HandleBase GetHandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type);
  HandleBase AddObject(const ResourceAddress& address, void* object, MetaClassDescription* type);
  Handle<PropertySet> AddPropertySet(const ResourceAddress& address, PropertySet* set);  // AddObject as a PropertySet
  HandleBase FindHandleObjectInfo(const ResourceAddress& address);
  void Rename(const ResourceAddress& address, const Symbol& newName);
  HandleBase FindByObject(const void* object);
  HandleBase GetHandleForAddressText(const String& text);  // type by the text's extension; or empty
  const HandleBase& GetEmptyHandle() const { return mEmptyHandle; }

  // --- Eviction -------------------------------------------------------------------------
  void CheckMemoryPressure() { OnLowMemory(0); }          // once per frame
  void OnLowMemory(int32_t extraPressure);                // the low-memory handler
  void Update();                                          // the per-frame sweep
  bool EvictForSpace(uint32_t bytes, int32_t heapTag, bool includeRecent);  // frees main memory, oldest first
  bool EvictToBudget(uint32_t bytes, bool includeRecent);  // the video-memory pass: one object; false
  bool UnloadObject(const HandleBase& handle);            // Unload of the handle's record
  bool ReleaseIfUnused(HandleBase& handle);               // clears the handle, drops an unused record
  static bool IsUnused(const HandleObjectInfo* record);   // no object, only the table refers to it
  int32_t UnloadAll();                                    // unloads every candidate; count
  int32_t UnloadAllOfType(MetaClassDescription* type);    // the same for one type
  int32_t UnloadAllInLocation(const ResourceAddress& address);  // attempts in that location
  int32_t UnloadOlderThan(int32_t frames, bool onlyBelowPreloadBatch);  // unloads unused objects
  // Empties the list, unloads all; answers the records dropped. What it
  // unloaded can be listed after it by a walk of the handle table: records
  // still held carry 0x8000 with the current engine frame as last-used frame
  // (Unload stamps it); the "Unloading Handle" events name every attempt,
  // refused ones included.
  int32_t FlushAll();
  static void ResetFailedLoads();                         // failed records become loadable (needs only the handle table)
  void LocateAll();                                       // LocateIfNeeded on every record
  uint32_t GetFreeMainBytes(int32_t heapTag = -1);        // max(budget, used) - used

  // --- Embedded objects -----------------------------------------------------------------
  HandleBase RegisterEmbeddedObject(const Symbol& name, void* object, MetaClassDescription* type);
  void UnregisterEmbeddedObject(const Symbol& name);
  void DetachEmbeddedObject(HandleObjectInfo* record);    // null is ignored

  // --- Deleting resources ---------------------------------------------------------------
  bool DeleteResource(HandleObjectInfo* record);          // deletes the resource, unloads, drops the record
  bool DeleteResource(HandleBase& handle);                // clears the handle first; false for null or empty

  // --- Copying resources ----------------------------------------------------------------
  // A typed copy of the record's resource to `destination`. A "kvcache"
  // destination gets a non-purgeable object read from the source and named
  // after the destination; any other goes through the type's copy operation
  // (id 70) into the location holding the destination, and an object that
  // operation hands back is registered there. False without a source location,
  // without a destination location (outside "kvcache"), or when the copy fails;
  // true, doing nothing, for a copy onto itself.
  bool CopyResource(HandleObjectInfo* record, const ResourceAddressString& destination);
  bool CopyResource(const HandleBase& handle, const ResourceAddressString& destination);  // false for empty

  // --- Keeping the program responsive during loads ----------------------------------------
  // Called around synchronous loads: handle loads and unloads, resource
  // deletes and copies, the asynchronous-load wait and completions, scene
  // opens, agent creation and script loading. Once the render device exists
  // (SetKeepResponsiveEnabled), a load run presents an idle frame whenever
  // more than 0.15 s passed since the last service. From 3.0 s into a run, or
  // once a caller asked for full rate (serviceNow), every call also runs the
  // keep-responsive callbacks with 0, and a service pumps the platform's
  // window messages before the idle frame. A new run starts (at normal rate)
  // when the frame timer moved on and more than 0.5 s passed since the
  // previous call. Calls off the main thread, and calls made from inside a
  // service (the callbacks, the pump), return at once. Always false.
  static bool KeepResponsiveDuringLoad(bool serviceNow);
  static void SetKeepResponsiveEnabled(bool enabled);     // the render device: made (true), shut down (false)
  static bool IsKeepResponsiveEnabled();
  static void ResetResponsivenessTimers();                // run start, previous call, last service: now
  // The performance-counter reading the service times itself by; null
  // restores the performance counter. For tests.
  static void SetResponsivenessClock(int64_t (*readCounter)());
  Callbacks& GetKeepResponsiveCallbacks() { return mKeepResponsiveCallbacks; }  // empty unless someone adds

  // --- Loading call ---------------------------------------------------------------------
  bool HasLoadingCall() const { return !mLoadingCall.empty(); }
  void SetLoadingCall(const String& text);
  String GetLoadingCall() const { return mLoadingCall; }
  void ApplyPendingLoadingCall();                         // once per rendered frame
  void ClearLoadingCall();                                // empties both texts

  // --- Status ---------------------------------------------------------------------------
  // A new status text waits until the rendering step commits it, just before
  // the scene is drawn; it then becomes the current status, at level 2.
  void SetPendingStatus(const String& text);
  void CommitStatus();                                    // nothing pending: nothing changes
  const String& GetStatusText() const { return mStatusText; }
  int32_t GetStatusLevel() const { return mStatusLevel; }

  // --- Memory figures -------------------------------------------------------------------
  void SetMemorySource(const MemorySource& source);       // tools and tests; null entries restore the default
  uint32_t GetMainBudget() const;
  uint64_t GetMainUsed() const;
  int32_t GetUnloadListLength() const { return mTail - mHead; }
  bool IsQueued(const HandleObjectInfo* record) const;    // in the unload list

 private:
  ObjectCacheManager();
  ~ObjectCacheManager();

  struct Candidate;
  static int32_t SweepCallback(HandleObjectInfo* record, void* cache);
  void TakeOffList(int32_t slot);                         // clears 0x4000000, drops the list's reference
  void SortSlots(int32_t first, int32_t end, int32_t stride);  // by last-used frame ascending
  void EmptyUnloadList();
  static void ReleaseFreePages(uint32_t bytes);           // memory-pool and memory-stream pages kept free

  HandleTable::Cursor mSweepCursor;
  int32_t mHead = 0;
  int32_t mTail = 0;
  int32_t mSortPhase = 0;
  int32_t mSortWindow = 0;
  int32_t mVisitBudget = 0;
  HandleObjectInfo* mSlots[kUnloadSlots] = {};

  HandleBase mEmptyHandle;
  String mLoadingCall;
  String mPendingLoadingCall;
  bool mbLoadingCallPending = false;
  String mPendingStatus;
  bool mbStatusPending = false;
  String mStatusText;
  int32_t mStatusLevel = 0;

  int32_t mLowMemoryNesting = 0;
  double mLastEvictionTime = 0.0;                         // seconds; set at the first call
  bool mbLastEvictionTimeSet = false;

  MemorySource mMemorySource;
  Callbacks mKeepResponsiveCallbacks;
};
