#include "handles/HandleTable.h"

#include <atomic>
#include <iterator>
#include <new>
#include <vector>

#include <boost/intrusive/set.hpp>

#include "core/Assert.h"
#include "core/CriticalSection.h"
#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "platform/base/Thread.h"
#include "resources/ResourceLogicalLocation.h"

// Named rather than anonymous: HandleTable::Bucket, a member of a class with
// external linkage, holds a BucketTree; built from types of internal linkage
// it draws -Wsubobject-linkage once this file is compiled in a unity batch.
namespace handle_table_detail {

struct RecordKey {
  using type = Symbol;
  const Symbol& operator()(const HandleObjectInfo& record) const { return record.GetIntrusiveKey(); }
};

using BucketTree =
    boost::intrusive::multiset<HandleObjectInfo, boost::intrusive::base_hook<HandleObjectInfoHook>,
                               boost::intrusive::constant_time_size<false>,
                               boost::intrusive::key_of_value<RecordKey>>;

}  // namespace handle_table_detail

using handle_table_detail::BucketTree;

namespace {

std::atomic<HandleTable*> gpHandleTable{nullptr};

// The shared empty record, or null before the object cache exists.
HandleObjectInfo* EmptyRecord() {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  return cache ? cache->GetEmptyHandle().GetHandleObjectInfo() : nullptr;
}

bool HasLookupName(const ResourceAddress& address) {
  return address.GetScheme() != eResourceAddressScheme_None &&
         address.GetResourceName() != Symbol::EmptySymbol;
}

}  // namespace

struct HandleTable::Bucket {
  CriticalSection mLock;
  BucketTree mTree;
};

namespace {
// Bucket locks the calling thread holds (recursive takes counted): the
// location tree is never searched while this is above 0.
thread_local int32_t tBucketLocksHeld = 0;
// Records whose release was asked for while the thread held a bucket lock,
// each held by a reference of its own until the thread holds none.
thread_local std::vector<HandleObjectInfo*> tDeferredReleases;
}  // namespace

// Holds a bucket lock for a scope; Leave and Enter let go of it for a search
// of the location tree in between. The outermost guard of a thread releases
// the records deferred under it as it ends.
class HandleTable::BucketGuard {
 public:
  explicit BucketGuard(Bucket& bucket) : mBucket(bucket) { Enter(); }
  ~BucketGuard() {
    if (mbHeld) Leave();
    if (tBucketLocksHeld == 0 && !tDeferredReleases.empty()) ReleaseDeferred();
  }
  BucketGuard(const BucketGuard&) = delete;
  BucketGuard& operator=(const BucketGuard&) = delete;
  void Enter() {
    mBucket.mLock.Enter();
    ++tBucketLocksHeld;
    mbHeld = true;
  }
  void Leave() {
    mbHeld = false;
    --tBucketLocksHeld;
    mBucket.mLock.Leave();
  }

 private:
  Bucket& mBucket;
  bool mbHeld = false;
};

bool HandleTable::IsBucketLockHeld() { return tBucketLocksHeld > 0; }

// --- Life --------------------------------------------------------------------------------

HandleTable::HandleTable() {
  void* block = MainHeap::Alloc(sizeof(Bucket) * kBucketCount, alignof(Bucket));
  mBuckets = static_cast<Bucket*>(block);
  for (int32_t i = 0; i < kBucketCount; ++i) ::new (&mBuckets[i]) Bucket();
}

// Records only the table held are released here (leaving them allocated would
// be allowed, but releasing keeps leak checkers quiet); records that handles
// still refer to survive, unlinked.
HandleTable::~HandleTable() {
  for (int32_t i = 0; i < kBucketCount; ++i) {
    Bucket& bucket = mBuckets[i];
    {
      BucketGuard lock(bucket);
      while (!bucket.mTree.empty()) RemoveFromBucket(bucket, &*bucket.mTree.begin());
    }
    bucket.~Bucket();
  }
  MainHeap::Free(mBuckets);
}

void HandleTable::CreateHandleTable() {
  if (Get()) return;
  void* block = MainHeap::Alloc(sizeof(HandleTable), alignof(HandleTable));
  if (block) gpHandleTable.store(::new (block) HandleTable(), std::memory_order_release);
}

void HandleTable::DestroyHandleTable() {
  HandleTable* table = Get();
  if (!table) return;
  gpHandleTable.store(nullptr, std::memory_order_release);  // first, so dropping registered records does not call back in
  table->~HandleTable();
  MainHeap::Free(table);
}

HandleTable* HandleTable::Get() { return gpHandleTable.load(std::memory_order_acquire); }

// --- Lookup ------------------------------------------------------------------------------

// Whether a record would be located by its name alone (what LocateIfNeeded does).
static bool WaitsToBeLocated(const HandleObjectInfo& record, const Ptr<ResourceConcreteLocation>& location) {
  return !location && record.HasFlags(HandleObjectInfo::eFlag_FoundByName) &&
         !record.HasFlags(HandleObjectInfo::eFlag_CacheName) &&
         HandleObjectInfo::MaySearchByName(record.mpObjectDescription);
}

HandleObjectInfo* HandleTable::Find(Bucket& bucket, const ResourceAddress& address, const Lookup& lookup,
                                    bool* needsLocation) {
  const Symbol name = address.GetResourceName();
  auto range = bucket.mTree.equal_range(name);
  switch (address.GetScheme()) {
    case eResourceAddressScheme_KVCache:
      for (auto it = range.first; it != range.second; ++it) {
        if (it->HasFlags(HandleObjectInfo::eFlag_CacheName)) return &*it;
      }
      break;
    case eResourceAddressScheme_Locator:
      for (auto it = range.first; it != range.second; ++it) {
        if (it->HasFlags(HandleObjectInfo::eFlag_FoundByName)) return &*it;
      }
      break;
    default: {
      const ResourceAddress* root = address.GetRootAddress();
      if (!root) break;
      // A record found by name and not yet located is compared with where
      // the name leads. That search is never made here, under the bucket lock:
      // the caller makes it with no lock held and asks again (Lookup).
      for (auto it = range.first; it != range.second; ++it) {
        HandleObjectInfo& record = *it;
        Ptr<ResourceConcreteLocation> location = record.GetLocation();
        if (WaitsToBeLocated(record, location)) {
          if (!lookup.mbLocated) {
            if (needsLocation) *needsLocation = true;
            continue;
          }
          location = lookup.mpByName;
          // Records change on the main thread only; elsewhere the located
          // place serves this comparison and the record stays as it is.
          if (location && lookup.mbMainThread) record.SetLocation(location);
        }
        if (location && location->GetAddress() == *root) return &record;
      }
      break;
    }
  }
  return EmptyRecord();
}

// Finds under the bucket lock. When a record of the name waits to be located,
// the name is searched with no lock held and the bucket asked again.
HandleObjectInfo* HandleTable::FindLocked(Bucket& bucket, BucketGuard& lock, const ResourceAddress& address,
                                          Lookup& lookup) {
  bool needsLocation = false;
  HandleObjectInfo* found = Find(bucket, address, lookup, &needsLocation);
  if ((found && found != EmptyRecord()) || !needsLocation) return found;
  lock.Leave();
  ENGINE_ASSERT(!IsBucketLockHeld(), "location tree searched under a handle-table bucket lock");
  ResourceLogicalLocation::LocateConcreteLocation(address.GetResourceName(), lookup.mpByName);
  lookup.mbLocated = true;
  lock.Enter();
  return Find(bucket, address, lookup, nullptr);
}

HandleBase HandleTable::FindHandleObjectInfo(const ResourceAddress& address) {
  if (!HasLookupName(address)) return HandleBase(EmptyRecord());
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  Lookup lookup;
  BucketGuard lock(bucket);
  return HandleBase(FindLocked(bucket, lock, address, lookup));
}

bool HandleTable::HasObject(const ResourceAddress& address) {
  if (!HasLookupName(address)) return false;
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  Lookup lookup;
  BucketGuard lock(bucket);
  HandleObjectInfo* found = FindLocked(bucket, lock, address, lookup);
  return found && found != EmptyRecord();
}

HandleObjectInfo* HandleTable::FindOrCreate(Bucket& bucket, BucketGuard& lock,
                                            const ResourceAddress& address, void* object, MetaClassDescription* type,
                                            uint32_t extraFlags, CreateMode mode) {
  if (address.GetResourceName() == Symbol::EmptySymbol) return EmptyRecord();
  Lookup lookup;
  HandleObjectInfo* record = FindLocked(bucket, lock, address, lookup);
  bool created = !record || record == EmptyRecord();
  if (created) {
    // No untyped record: it could not be loaded, and it would hold the name
    // against the typed look-up that wants it later.
    if (mode == eCreate_TypedOnly && !type) return EmptyRecord();
    // The new record's location is found with no lock held (the search may
    // take bucket locks through a bundle location); meanwhile another thread
    // may have made the record, so the bucket is asked again.
    lock.Leave();
    const HandleObjectInfo::Placement placement = HandleObjectInfo::LocateForAddress(address, type);
    lock.Enter();
    record = Find(bucket, address, lookup, nullptr);
    created = !record || record == EmptyRecord();
    if (created) {
      record = HandleObjectInfo::Create(address, type, object, placement);
      if (!record) return EmptyRecord();
      record->SetFlags(HandleObjectInfo::eFlag_CreatedByTable);
      bucket.mTree.insert(*record);  // after every record of the same name
      record->ModifyHandleCount(1);  // the table's reference
    }
  }
  if (!created) {
    if (mode == eCreate_TypedOnly) return !type || record->mpObjectDescription == type ? record : EmptyRecord();
    if (mode == eCreate_KeepFound) return record;
    record->SetObject(object);
  }
  record->SetFlags(extraFlags);
  if (record->mpObject) {
    record->SetFlags(HandleObjectInfo::eFlag_Loaded);
    // An existing record already ran the add-to-cache operation inside SetObject;
    // running it twice would register its embedded objects (and their locks)
    // twice, and only one unregistration ever comes.
    if (created) {
      MetaOperation f = type ? type->GetOperationSpecialization(eMetaOp_AddToCache) : nullptr;
      if (!f) f = &HandleObjectInfo::AttachEmbeddedObjects;
      f(record->mpObject, type, nullptr, record);
    }
  } else {
    record->SetFlags(HandleObjectInfo::eFlag_Loadable);
  }
  return record;
}

// A name used with two types yields the empty record for the second, so a
// handle bound by name never reaches an object of another type. A record is
// never created without a type (see FindOrCreate).
HandleObjectInfo* HandleTable::GetHandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type) {
  HandleObjectInfo* result = EmptyRecord();
  if (HasLookupName(address)) {
    Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
    BucketGuard lock(bucket);
    result = FindOrCreate(bucket, lock, address, nullptr, type, 0, eCreate_TypedOnly);
    if (result) result->ModifyHandleCount(1);
    return result;
  }
  if (result) result->ModifyHandleCount(1);
  return result;
}

HandleBase HandleTable::CreateForAddress(const ResourceAddress& address, MetaClassDescription* type) {
  HandleBase handle;
  HandleObjectInfo* record = GetHandleObjectInfo(address, type);
  handle.SetHandleObjectInfo(record);
  if (record) record->ModifyHandleCount(-1);  // the handle holds it now
  return handle;
}

HandleBase HandleTable::AddObject(const ResourceAddress& address, void* object, MetaClassDescription* type) {
  if (!HasLookupName(address)) return HandleBase(EmptyRecord());
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  BucketGuard lock(bucket);
  return HandleBase(FindOrCreate(bucket, lock, address, object, type, 0, eCreate_Attach));
}

HandleBase HandleTable::FindOrAddObject(const ResourceAddress& address, void* object,
                                        MetaClassDescription* type) {
  if (!HasLookupName(address)) return HandleBase(EmptyRecord());
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  BucketGuard lock(bucket);
  return HandleBase(FindOrCreate(bucket, lock, address, object, type, 0, eCreate_KeepFound));
}

HandleBase HandleTable::CreateHandleForObject(void* object, MetaClassDescription* type, bool ownedByCache,
                                              const Symbol& name) {
  Symbol objectName = name;
  uint32_t extraFlags = ownedByCache ? 0u : static_cast<uint32_t>(HandleObjectInfo::eFlag_RegisteredObject);
  if (objectName == Symbol::EmptySymbol) {
    objectName = HandleObjectInfo::MakeGeneratedObjectName(object, type);
    extraFlags |= HandleObjectInfo::eFlag_GeneratedName;
  }
  const ResourceAddress address(objectName, eResourceAddressScheme_KVCache);
  Bucket& bucket = mBuckets[GetBucketIndex(objectName)];
  BucketGuard lock(bucket);
  return HandleBase(FindOrCreate(bucket, lock, address, object, type, extraFlags, eCreate_Attach));
}

void HandleTable::Rename(const ResourceAddress& address, const Symbol& newName) {
  if (!HasLookupName(address)) return;
  const int32_t oldIndex = GetBucketIndex(address.GetResourceName());
  const int32_t newIndex = GetBucketIndex(newName);
  Bucket& oldBucket = mBuckets[oldIndex];
  BucketGuard oldLock(oldBucket);
  Lookup lookup;  // a rename searches no location: an unlocated record keeps its name
  lookup.mbLocated = true;
  HandleObjectInfo* record = Find(oldBucket, address, lookup, nullptr);
  if (!record || record == EmptyRecord()) return;
  oldBucket.mTree.erase(oldBucket.mTree.iterator_to(*record));  // the table keeps its reference
  record->mObjectName = newName;
  record->ClearFlags(HandleObjectInfo::eFlag_GeneratedName);
  if (newIndex == oldIndex) {
    oldBucket.mTree.insert(*record);
    return;
  }
  oldLock.Leave();
  Bucket& newBucket = mBuckets[newIndex];
  BucketGuard lock(newBucket);
  newBucket.mTree.insert(*record);
}

void HandleTable::RemoveFromBucket(Bucket& bucket, HandleObjectInfo* record) {
  bucket.mTree.erase(bucket.mTree.iterator_to(*record));
  record->ModifyHandleCount(-1);  // the table's reference; may free the record
}

// Under a bucket lock the record's own bucket lock is not taken: a walk
// callback that unloads an object whose deletion lets a registered record go
// would take a second bucket lock after the first, and another walk the same
// two in the other order, a deadlock between two threads. The release waits
// until the thread holds no bucket lock.
bool HandleTable::ReleaseIfUnused(HandleObjectInfo* record) {
  if (!record || record->GetHandleCount() != 1 || !record->is_linked()) return false;
  if (IsBucketLockHeld()) {
    record->ModifyHandleCount(1);  // keeps it until then
    tDeferredReleases.push_back(record);
    return false;
  }
  return Release(record, 1);
}

bool HandleTable::Release(HandleObjectInfo* record, int32_t unusedCount) {
  record->Unload();  // refused for registered objects, which are not the record's to delete
  Bucket& bucket = mBuckets[GetBucketIndex(record->mObjectName)];
  BucketGuard lock(bucket);
  // Another thread may have taken a reference or dropped the record meanwhile.
  if (!record->is_linked() || record->GetHandleCount() != unusedCount) return false;
  RemoveFromBucket(bucket, record);
  return true;
}

void HandleTable::ReleaseDeferred() {
  while (!tDeferredReleases.empty()) {
    HandleObjectInfo* record = tDeferredReleases.back();
    tDeferredReleases.pop_back();
    // Unused when only the table and the deferral hold it.
    HandleTable* table = Get();
    if (table && record->is_linked() && record->GetHandleCount() == 2) table->Release(record, 2);
    record->ModifyHandleCount(-1);
  }
}

HandleBase HandleTable::FindByObject(const void* object) {
  for (int32_t i = 0; i < kBucketCount; ++i) {
    Bucket& bucket = mBuckets[i];
    BucketGuard lock(bucket);
    for (HandleObjectInfo& record : bucket.mTree) {
      if (record.mpObject == object) return HandleBase(&record);
    }
  }
  return HandleBase(EmptyRecord());
}

int32_t HandleTable::GetCount() {
  int32_t count = 0;
  for (int32_t i = 0; i < kBucketCount; ++i) {
    Bucket& bucket = mBuckets[i];
    BucketGuard lock(bucket);
    count += static_cast<int32_t>(bucket.mTree.size());
  }
  return count;
}

// --- Walks -------------------------------------------------------------------------------

namespace {

// Visits one record. The next record is found after the callback, from the
// record itself: a callback that unloads objects may drop other records of
// this bucket (registered objects whose last outside handle went away), so a
// position taken before the callback could be stale. The visited record keeps
// the table's reference across its own callback.
template <class Tree, class RemoveFn>
int32_t VisitRecord(Tree& tree, typename Tree::iterator& it, HandleTable::WalkCallback callback, void* context,
                    RemoveFn remove) {
  HandleObjectInfo* record = &*it;
  const Symbol name = record->mObjectName;
  const int32_t answer = callback(record, context);
  if (record->is_linked()) {
    it = std::next(tree.iterator_to(*record));
    if (answer == HandleTable::eWalk_Remove || answer == HandleTable::eWalk_RemoveAndStop) remove(record);
  } else {
    it = tree.upper_bound(name);
  }
  return answer;
}

}  // namespace

void HandleTable::ForEach(WalkCallback callback, void* context) {
  for (int32_t i = 0; i < kBucketCount; ++i) {
    Bucket& bucket = mBuckets[i];
    BucketGuard lock(bucket);
    auto it = bucket.mTree.begin();
    while (it != bucket.mTree.end()) {
      const int32_t answer = VisitRecord(bucket.mTree, it, callback, context,
                                         [&](HandleObjectInfo* r) { RemoveFromBucket(bucket, r); });
      if (answer == eWalk_Stop || answer == eWalk_RemoveAndStop) return;
    }
  }
}

bool HandleTable::ForEachResumable(Cursor& cursor, WalkCallback callback, void* context) {
  if (cursor.mBucket < 0) cursor.mBucket = 0;
  for (; cursor.mBucket < kBucketCount; ++cursor.mBucket, cursor.mName = 0) {
    Bucket& bucket = mBuckets[cursor.mBucket];
    BucketGuard lock(bucket);
    auto it = bucket.mTree.upper_bound(Symbol(cursor.mName));
    if (it == bucket.mTree.end()) it = bucket.mTree.begin();
    while (it != bucket.mTree.end()) {
      cursor.mName = it->mObjectName.GetCRC();
      const int32_t answer = VisitRecord(bucket.mTree, it, callback, context,
                                         [&](HandleObjectInfo* r) { RemoveFromBucket(bucket, r); });
      if (answer == eWalk_Stop || answer == eWalk_RemoveAndStop) return false;
    }
  }
  cursor.mBucket = kBucketCount;
  return true;
}
