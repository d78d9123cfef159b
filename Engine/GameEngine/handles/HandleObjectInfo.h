// HandleObjectInfo: the one record that stands for one named object: a
// resource that can be loaded from a resource location, or an object some code
// created in memory and registered so that handles can reach it.
//
// The record knows the object's name, type, location and object pointer, keeps
// the load state in flag bits, counts the handles and locks that refer to it,
// and loads, unloads and saves the object through the type's meta-operations
// (25 load, 68 save, 72/73 add to and remove from the cache, 76 delete).
// Records are nodes of their handle-table bucket's tree (the hook below).
//
// Ownership: records come from the "HandleObjectInfo" pool and are never
// copied. The record lives while its handle count is above 0 (handles, the
// table's own reference, script wrappers, the cache's unload list); the last
// release unlinks it and returns the block. The record never owns a
// registered object (flag 0x4).
// Threads: the handle and lock counts change by atomic additions on any
// thread; everything else (flags, object, location, stamps) changes on the
// main thread, except the first flags and object set by the handle table under
// its bucket lock, and the pending asynchronous load, which the asynchronous
// loads set and clear under their own lock on any thread. Load threads read
// the location (FindLocation, the handle table's lookups): it changes through
// SetLocation and is read off the main thread through GetLocation, both under
// a small lock shared by a stripe of records (a leaf lock). Load threads read
// the flags (NeedsLoad, FindLocation), so the flag word is atomic: every
// change is one atomic read-modify-write (SetFlags, ClearFlags, or the
// compound operators, which are the same), every read an atomic load. Loading
// (Load, and so a handle's load on demand) runs on the main thread only, which
// ENGINE_ASSERT checks; other threads use RequestLoad. Construction searches
// no location: the handle table locates a new record before it takes its
// bucket lock (LocateForAddress), so no bucket lock is ever held while the
// location tree is searched.
#pragma once

#include <atomic>
#include <cstdint>

#include <boost/intrusive/set_hook.hpp>

#include "core/Symbol.h"
#include "handles/FrameCounters.h"
#include "handles/Ptr.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

class Blowfish;
class MetaClassDescription;
struct AsyncLoadInfo;
class String;
struct HandleTableBucketTag;

// The record's link in its bucket tree: parent (with the colour bit), left,
// right. Unlinks itself when the record is destroyed.
using HandleObjectInfoHook =
    boost::intrusive::set_base_hook<boost::intrusive::tag<HandleTableBucketTag>,
                                    boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                    boost::intrusive::optimize_size<true>>;

class HandleObjectInfo : public HandleObjectInfoHook {
 public:
  // mFlags bits.
  enum Flag : uint32_t {
    eFlag_NonPurgable = 0x1,            // never unloaded, never an eviction candidate
    eFlag_CreatedByTable = 0x2,         // made by the handle table
    eFlag_RegisteredObject = 0x4,       // the object belongs to the code that registered it
    eFlag_Loadable = 0x1000,            // may be loaded on demand
    eFlag_LoadFailed = 0x2000,          // the last load failed; no new attempt until reset
    eFlag_Loaded = 0x4000,              // the object is present
    eFlag_Unloaded = 0x8000,            // unloaded, to be reloaded on demand (with 0x1000)
    eFlag_Loading = 0x10000,            // a load is in progress
    eFlag_FoundByName = 0x200000,       // the root logical location finds it by its name alone
    eFlag_CacheName = 0x400000,         // made for a "kvcache" address
    eFlag_LockedByOwner = 0x800000,     // counts as recently used; never queued by the sweep
    eFlag_Detached = 0x1000000,         // the remove-from-cache operation already ran
    eFlag_GeneratedName = 0x2000000,    // a registered object that was given no name
    eFlag_QueuedForUnload = 0x4000000,  // in the object cache's unload list
    kLoadFlags = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x1000000,
  };

  // Where a new record for an address is found: the location and flags its
  // construction starts with. Found without any handle-table lock held.
  struct Placement {
    Ptr<ResourceConcreteLocation> mpLocation;               // null until located
    uint32_t mFlags = 0;                                     // 0x200000 and 0x400000 by the address
  };

  // --- Creation ---------------------------------------------------------------------------
  static Placement LocateForAddress(const ResourceAddress& address, MetaClassDescription* type);  // searches the locations
  HandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type, void* object,
                   const Placement& placement);          // searches nothing
  HandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type, void* object);  // locates, then as above
  ~HandleObjectInfo() = default;
  HandleObjectInfo(const HandleObjectInfo&) = delete;
  HandleObjectInfo& operator=(const HandleObjectInfo&) = delete;
  static HandleObjectInfo* Create(const ResourceAddress& address, MetaClassDescription* type,
                                  void* object);          // pooled block, constructed; not in the table; null without memory
  static HandleObjectInfo* Create(const ResourceAddress& address, MetaClassDescription* type, void* object,
                                  const Placement& placement);  // the same with the location already found

  // --- Load state ---------------------------------------------------------------------------
  bool Load(Blowfish* cipher = nullptr);                  // loads when needed; false when there is no object after
  bool Unload();                                          // true when the object was unloaded
  bool Reload();                                          // read again; false when kept (see .cpp)
  bool Save();                                            // writes the object back to its resource
  bool ResourceExists();                                  // a location holds the resource
  void RequestLoad();                                     // main thread: Load; elsewhere an asynchronous load
  int32_t SetObject(void* object);                        // attach or detach; the 72/73 operation's answer
  bool AttachLoadedObject(void* object, uint64_t bytes);  // an asynchronous load's object; true
  void SetNotLoaded();                                    // load flags cleared, 0x1000 set
  void SetNonPurgable(bool on);                           // flag 0x1
  void SetLocked(bool on);                                // flag 0x800000
  bool SetPriority(float priority) { return true; }       // no effect; true
  void SetSizeKB(uint64_t bytes);                         // min(65535, whole KiB rounded up)
  void ExtendPreloadBatch(int32_t count);                 // preload batch := max(it, current batch + count)

  // --- Counts (atomic) ----------------------------------------------------------------------
  int32_t ModifyHandleCount(int32_t delta);               // new count; 0 when the record went away
  int32_t ModifyLockCount(int32_t delta);                 // new count
  int32_t GetHandleCount() const { return mHandleCount.load(std::memory_order_acquire); }
  int32_t GetLockCount() const { return mLockCount.load(std::memory_order_acquire); }

  // --- Location -----------------------------------------------------------------------------
  Ptr<ResourceConcreteLocation> GetLocation() const;      // one more reference; any thread
  void SetLocation(const Ptr<ResourceConcreteLocation>& location);  // main thread (or the table, under its bucket lock)
  ResourceAddress GetLocationAddress() const;             // the location's own address, or empty
  ResourceAddress GetResourceAddress() const;             // cache, located child, or empty address
  void LocateIfNeeded();                                  // the lazy search by name
  void ForgetLocation();                                  // drops the location of a by-name record
  Ptr<ResourceConcreteLocation> FindLocation() const;     // the location, else the one holding the name; no change

  // --- Queries ------------------------------------------------------------------------------
  bool HasFlags(uint32_t flags) const { return (GetFlags() & flags) != 0; }  // any of the bits
  uint32_t GetFlags() const { return mFlags.load(std::memory_order_acquire); }
  void SetFlags(uint32_t flags) { mFlags.fetch_or(flags, std::memory_order_acq_rel); }
  void ClearFlags(uint32_t flags) { mFlags.fetch_and(~flags, std::memory_order_acq_rel); }
  bool IsEvictionCandidate() const;                       // object, unlocked, unpinned, not drawn now
  bool IsObjectInUse() const;                             // object locked, drawn now, or registered
  static bool MaySearchByName(const MetaClassDescription* type);  // resources of the type may be found by name
  void StampLastUsed() { mLastUsedFrame = FrameCounters::GetEngineFrameNumber(); }

  static Symbol MakeGeneratedObjectName(const void* object, const MetaClassDescription* type);
  static Symbol MakeEmbeddedObjectName(const Symbol& owner, const char* memberName);

  // Default of eMetaOp_AddToCache (72) and eMetaOp_RemoveFromCache (73): registers or
  // unregisters the object's embedded-resource members; user data is the record.
  static int32_t AttachEmbeddedObjects(void* object, MetaClassDescription* type,
                                       MetaMemberDescription* member, void* record);
  static int32_t DetachEmbeddedObjects(void* object, MetaClassDescription* type,
                                       MetaMemberDescription* member, void* record);

  // The bucket tree's key.
  const Symbol& GetIntrusiveKey() const { return mObjectName; }

  // Fields, in the order of the record (after the tree link).
  Symbol mObjectName;                                     // resource name; 0 only for the shared empty record
  Ptr<ResourceConcreteLocation> mpLocation;               // the location that holds it, or null (see SetLocation)
  void* mpObject = nullptr;                               // the object in memory, or null
  MetaClassDescription* mpObjectDescription = nullptr;    // the object's type; null only for the empty record
  std::atomic<uint32_t> mFlags{0};                        // Flag bits (atomic: load threads read them)
  int32_t mLastUsedFrame = -1;                            // engine frame of the last access
  uint32_t mLastRenderFrame = ~0u;                        // render frame of the last draw with it (~0: never drawn)
  int32_t mPreloadBatch = 0;                              // latest preload batch it was requested for
  std::atomic<int32_t> mHandleCount{0};                   // references
  std::atomic<int32_t> mLockCount{0};                     // locks; positive: never unloaded
  uint16_t mSizeKB = 0;                                   // size in KiB, 65535 when larger
  int32_t mScriptObjectCount = 0;                         // live script wrappers
  std::atomic<AsyncLoadInfo*> mpPendingAsyncLoad{nullptr};  // queued asynchronous load (that service's; set under its lock)

 private:
  void Destroy();                                         // count 0: unlink, release, back to the pool
  void DeleteAttachedObject();                            // 73, 76, 0x1000000, detach
};
