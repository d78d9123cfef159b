// HandleTable: the one global registry of HandleObjectInfo records.
//
// Every handle that names a resource, and every object registered in memory,
// reaches its record through the table. Records are spread over eight buckets
// by the low three bits of their name, each an ordered multiset (the record's
// own tree link) under its own recursive lock, so loading threads and the main
// thread create and find records at the same time. Several records may share a
// name when different kinds of address made them ("kvcache", found by name,
// found in a particular location); equal names keep insertion order.
// Lookups never answer null: "not found" is the object cache's shared empty
// record.
//
// Ownership: the table holds one reference on each record in it. Created by
// CreateHandleTable, destroyed by DestroyHandleTable (records that only the
// table held are unlinked and stay allocated).
// Threads: any thread. Each operation holds one bucket lock at a time, except
// the nested takes described in the .cpp; the locks are recursive and have no
// order between them. Walk callbacks run under the bucket lock; a record let go
// meanwhile (ReleaseIfUnused, as when a callback's unload drops a registered
// object's last outside handle) is released when the thread's outermost bucket
// lock ends, so a walk never takes a second bucket lock to drop it. The location
// tree is never searched under a bucket lock: a new record is located, and a
// record found by name is compared with where its name leads, with the lock
// let go, and the bucket is asked again afterwards.
//
// Lock order of the handle and resource layers (outermost first). A thread
// holding one of these may take only those below it:
//   1. Thread-pool suspension (ThreadPool::Suspend waits for every worker to
//      park): taken with no lock below held, never from the pool's own worker.
//   2. The asynchronous-load lock (AsyncLoadManager).
//   3. Handle-table bucket locks (recursive, no order among themselves; a
//      second bucket is taken only for records of other names, never while
//      the location tree is searched, never to release a record).
//   4. The resource-system lock, then the concrete-location list lock, then a
//      directory's own lock and the directory registry lock. A location walks
//      its children and asks them with none of these held (it copies the child
//      list under the system lock first), because asking a bundle location
//      takes bucket locks (3). GetAddress of every location kind takes no lock.
//   5. Leaf locks that call out to nothing: the console, memory pools, job
//      memory, a pool's queue, the memory-stream pages.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "handles/HandleBase.h"
#include "platform/base/Thread.h"
#include "resources/ResourceAddress.h"

class MetaClassDescription;

class HandleTable {
 public:
  static constexpr int32_t kBucketCount = 8;

  // Walk callbacks answer one of these.
  enum WalkResult : int32_t {
    eWalk_Continue = 0,       // go on
    eWalk_Stop = 1,           // stop the whole walk
    eWalk_Remove = 2,         // drop this record from the table, go on
    eWalk_RemoveAndStop = 3,  // drop this record, stop
  };
  using WalkCallback = int32_t (*)(HandleObjectInfo* record, void* context);

  // Position of a resumable walk: bucket 0..7 (8 = done) and the last name visited.
  struct Cursor {
    int32_t mBucket = 0;
    uint64_t mName = 0;
  };

  static void CreateHandleTable();                       // the global table (once)
  static void DestroyHandleTable();                      // unlinks every record, frees the table
  static HandleTable* Get();                             // the global table, or null

  HandleBase FindHandleObjectInfo(const ResourceAddress& address);   // or the empty handle; never creates
  bool HasObject(const ResourceAddress& address);                    // a record exists
  HandleObjectInfo* GetHandleObjectInfo(const ResourceAddress& address,
                                        MetaClassDescription* type);  // found or created, +1 for the caller
  HandleBase CreateForAddress(const ResourceAddress& address, MetaClassDescription* type);  // the same, as a handle
  HandleBase AddObject(const ResourceAddress& address, void* object, MetaClassDescription* type);  // with the object
  HandleBase FindOrAddObject(const ResourceAddress& address, void* object,
                             MetaClassDescription* type);           // a found record untouched
  HandleBase CreateHandleForObject(void* object, MetaClassDescription* type, bool ownedByCache,
                                   const Symbol& name);             // registers an in-memory object
  void Rename(const ResourceAddress& address, const Symbol& newName);  // moves the record to the new name
  bool ReleaseIfUnused(HandleObjectInfo* record);                    // drops a record only the table holds;
                                                                     // under a bucket lock: later, false now
  HandleBase FindByObject(const void* object);                       // first record with that object, or empty
  int32_t GetCount();                                                // records in all buckets
  void ForEach(WalkCallback callback, void* context);                // every record, bucket by bucket
  bool ForEachResumable(Cursor& cursor, WalkCallback callback, void* context);  // true when past the last bucket

  static int32_t GetBucketIndex(const Symbol& name) { return static_cast<int32_t>(name.GetCRC() & 7); }
  static bool IsBucketLockHeld();                        // the calling thread holds a bucket lock

 private:
  struct Bucket;
  class BucketGuard;
  HandleTable();
  ~HandleTable();

  // What a lookup knows of where the address's name leads, once it searched.
  struct Lookup {
    bool mbLocated = false;                              // mpByName holds the search's answer
    bool mbMainThread = Thread::IsMainThread();          // found records may be located in place
    Ptr<ResourceConcreteLocation> mpByName;
  };
  enum CreateMode : int32_t {
    eCreate_Attach,                                      // a found record takes the object
    eCreate_KeepFound,                                   // a found record stays untouched
    eCreate_TypedOnly,                                   // a found record of another type answers empty; creates only with a type
  };

  HandleObjectInfo* Find(Bucket& bucket, const ResourceAddress& address, const Lookup& lookup,
                         bool* needsLocation);           // under the lock; empty record when none
  HandleObjectInfo* FindLocked(Bucket& bucket, BucketGuard& lock, const ResourceAddress& address,
                               Lookup& lookup);          // Find; searches the name with the lock let go when needed
  HandleObjectInfo* FindOrCreate(Bucket& bucket, BucketGuard& lock, const ResourceAddress& address, void* object,
                                 MetaClassDescription* type, uint32_t extraFlags, CreateMode mode);
  void RemoveFromBucket(Bucket& bucket, HandleObjectInfo* record);   // unlink, drop the table's reference
  bool Release(HandleObjectInfo* record, int32_t unusedCount);       // unload, drop when held unusedCount times
  static void ReleaseDeferred();                                     // the calling thread's deferred releases

  Bucket* mBuckets;                                      // kBucketCount buckets
};
