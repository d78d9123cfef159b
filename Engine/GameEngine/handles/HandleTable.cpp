#include "handles/HandleTable.h"

#include <iterator>
#include <new>

#include <boost/intrusive/set.hpp>

#include "core/CriticalSection.h"
#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"

namespace {

struct RecordKey {
  using type = Symbol;
  const Symbol& operator()(const HandleObjectInfo& record) const { return record.GetIntrusiveKey(); }
};

using BucketTree =
    boost::intrusive::multiset<HandleObjectInfo, boost::intrusive::base_hook<HandleObjectInfoHook>,
                               boost::intrusive::constant_time_size<false>,
                               boost::intrusive::key_of_value<RecordKey>>;

HandleTable* gpHandleTable = nullptr;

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
      ScopedCriticalSection lock(bucket.mLock);
      while (!bucket.mTree.empty()) RemoveFromBucket(bucket, &*bucket.mTree.begin());
    }
    bucket.~Bucket();
  }
  MainHeap::Free(mBuckets);
}

void HandleTable::CreateHandleTable() {
  if (gpHandleTable) return;
  void* block = MainHeap::Alloc(sizeof(HandleTable), alignof(HandleTable));
  if (block) gpHandleTable = ::new (block) HandleTable();
}

void HandleTable::DestroyHandleTable() {
  HandleTable* table = gpHandleTable;
  if (!table) return;
  gpHandleTable = nullptr;  // first, so dropping registered records does not call back in
  table->~HandleTable();
  MainHeap::Free(table);
}

HandleTable* HandleTable::Get() { return gpHandleTable; }

// --- Lookup ------------------------------------------------------------------------------

HandleObjectInfo* HandleTable::Find(Bucket& bucket, const ResourceAddress& address) {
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
      for (auto it = range.first; it != range.second; ++it) {
        it->LocateIfNeeded();
        if (it->mpLocation && it->mpLocation->GetAddress() == *root) return &*it;
      }
      break;
    }
  }
  return EmptyRecord();
}

HandleBase HandleTable::FindHandleObjectInfo(const ResourceAddress& address) {
  if (!HasLookupName(address)) return HandleBase(EmptyRecord());
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  ScopedCriticalSection lock(bucket.mLock);
  return HandleBase(Find(bucket, address));
}

bool HandleTable::HasObject(const ResourceAddress& address) {
  if (!HasLookupName(address)) return false;
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  ScopedCriticalSection lock(bucket.mLock);
  HandleObjectInfo* found = Find(bucket, address);
  return found && found != EmptyRecord();
}

HandleObjectInfo* HandleTable::FindOrCreate(Bucket& bucket, const ResourceAddress& address, void* object,
                                            MetaClassDescription* type, uint32_t extraFlags) {
  if (address.GetResourceName() == Symbol::EmptySymbol) return EmptyRecord();
  HandleObjectInfo* record = Find(bucket, address);
  const bool created = !record || record == EmptyRecord();
  if (created) {
    record = HandleObjectInfo::Create(address, type, object);
    if (!record) return EmptyRecord();
    record->mFlags |= HandleObjectInfo::eFlag_CreatedByTable;
    bucket.mTree.insert(*record);  // after every record of the same name
    record->ModifyHandleCount(1);  // the table's reference
  } else {
    record->SetObject(object);
  }
  record->mFlags |= extraFlags;
  if (record->mpObject) {
    record->mFlags |= HandleObjectInfo::eFlag_Loaded;
    // An existing record already ran the add-to-cache operation inside SetObject;
    // running it twice would register its embedded objects (and their locks)
    // twice, and only one unregistration ever comes.
    if (created) {
      MetaOperation f = type ? type->GetOperationSpecialization(eMetaOp_AddToCache) : nullptr;
      if (!f) f = &HandleObjectInfo::AttachEmbeddedObjects;
      f(record->mpObject, type, nullptr, record);
    }
  } else {
    record->mFlags |= HandleObjectInfo::eFlag_Loadable;
  }
  return record;
}

// A name used with two types yields the empty record for the second, so a
// handle bound by name never reaches an object of another type. A record is
// never created without a type.
HandleObjectInfo* HandleTable::GetHandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type) {
  HandleObjectInfo* result = EmptyRecord();
  if (HasLookupName(address)) {
    Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
    ScopedCriticalSection lock(bucket.mLock);
    HandleObjectInfo* found = Find(bucket, address);
    if (found && found != EmptyRecord()) {
      if (!type || found->mpObjectDescription == type) result = found;
    } else if (type) {
      result = FindOrCreate(bucket, address, nullptr, type, 0);
    }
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
  ScopedCriticalSection lock(bucket.mLock);
  return HandleBase(FindOrCreate(bucket, address, object, type, 0));
}

HandleBase HandleTable::FindOrAddObject(const ResourceAddress& address, void* object,
                                        MetaClassDescription* type) {
  if (!HasLookupName(address)) return HandleBase(EmptyRecord());
  Bucket& bucket = mBuckets[GetBucketIndex(address.GetResourceName())];
  ScopedCriticalSection lock(bucket.mLock);
  HandleObjectInfo* found = Find(bucket, address);
  if (found && found != EmptyRecord()) return HandleBase(found);
  return HandleBase(FindOrCreate(bucket, address, object, type, 0));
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
  ScopedCriticalSection lock(bucket.mLock);
  return HandleBase(FindOrCreate(bucket, address, object, type, extraFlags));
}

void HandleTable::Rename(const ResourceAddress& address, const Symbol& newName) {
  if (!HasLookupName(address)) return;
  const int32_t oldIndex = GetBucketIndex(address.GetResourceName());
  const int32_t newIndex = GetBucketIndex(newName);
  Bucket& oldBucket = mBuckets[oldIndex];
  oldBucket.mLock.Enter();
  HandleObjectInfo* record = Find(oldBucket, address);
  if (!record || record == EmptyRecord()) {
    oldBucket.mLock.Leave();
    return;
  }
  oldBucket.mTree.erase(oldBucket.mTree.iterator_to(*record));  // the table keeps its reference
  record->mObjectName = newName;
  record->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_GeneratedName);
  if (newIndex == oldIndex) {
    oldBucket.mTree.insert(*record);
    oldBucket.mLock.Leave();
    return;
  }
  oldBucket.mLock.Leave();
  Bucket& newBucket = mBuckets[newIndex];
  ScopedCriticalSection lock(newBucket.mLock);
  newBucket.mTree.insert(*record);
}

void HandleTable::RemoveFromBucket(Bucket& bucket, HandleObjectInfo* record) {
  bucket.mTree.erase(bucket.mTree.iterator_to(*record));
  record->ModifyHandleCount(-1);  // the table's reference; may free the record
}

bool HandleTable::ReleaseIfUnused(HandleObjectInfo* record) {
  if (!record || record->GetHandleCount() != 1 || !record->is_linked()) return false;
  record->Unload();  // refused for registered objects, which are not the record's to delete
  Bucket& bucket = mBuckets[GetBucketIndex(record->mObjectName)];
  ScopedCriticalSection lock(bucket.mLock);
  // Another thread may have taken a reference or dropped the record meanwhile.
  if (!record->is_linked() || record->GetHandleCount() != 1) return false;
  RemoveFromBucket(bucket, record);
  return true;
}

HandleBase HandleTable::FindByObject(const void* object) {
  for (int32_t i = 0; i < kBucketCount; ++i) {
    Bucket& bucket = mBuckets[i];
    ScopedCriticalSection lock(bucket.mLock);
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
    ScopedCriticalSection lock(bucket.mLock);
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
    ScopedCriticalSection lock(bucket.mLock);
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
    ScopedCriticalSection lock(bucket.mLock);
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
