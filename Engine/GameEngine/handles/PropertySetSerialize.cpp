// PropertySet: the type description, the stream layout, the object-cache
// hooks, asynchronous saving and the JSON import.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <yajl/yajl_parse.h>

#include "core/CallbackGuard.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"
#include "platform/base/Thread.h"
#include "resources/AsyncLoadManager.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"

namespace {

constexpr uint32_t kUnserializedBits = PropertySet::eFlag_Unserialized1000 | PropertySet::eFlag_Unserialized2000;

void* NewSet() { return new PropertySet(); }
void DeleteSet(void* p) { delete static_cast<PropertySet*>(p); }
void ConstructSet(void* p) {
  if (p) ::new (p) PropertySet();
}
void CopyConstructSet(void* p, const void* source) {
  if (!p) return;
  if (source) {
    ::new (p) PropertySet(*static_cast<const PropertySet*>(source));
  } else {
    ::new (p) PropertySet();
  }
}
void DestroySet(void* p) {
  if (p) static_cast<PropertySet*>(p)->~PropertySet();
}

bool IsPropertySetType(const MetaClassDescription* type) {
  return type && type == GetTypeDescriptionAddress<PropertySet>();
}

// Whether a parent handle is written: unloadable handles are; loaded ones
// unless they name a set with a generated name or a transient set.
bool WritesParent(const Handle<PropertySet>& h) {
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  if (!r) return false;
  PropertySet* p = h.GetHandleObjectPointer();
  if (!p) return true;
  if (PropertySet::HasGeneratedName(r)) return false;
  return !p->mPropertyFlags.Test(PropertySet::eFlag_Transient);
}

int32_t SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOpResult_Succeeded; }

void OnSaveDone(const AsyncStreamCompletion& completion) {
  if (PropertySet* set = static_cast<PropertySet*>(completion.mParams.mpUserData)) set->mPendingSave = 0;
}

int32_t SaveSet(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set) return eMetaOpResult_Failed;
  return Meta::SaveToResourceAsync(pObj, d, m, pUserData, &set->mPendingSave, &OnSaveDone);
}

int32_t DeleteSetResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  DeleteRequest* r = static_cast<DeleteRequest*>(pUserData);
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set && r && r->mpHandleObjectInfo) set = static_cast<PropertySet*>(r->mpHandleObjectInfo->mpObject);
  if (set) set->WaitForPendingSave();
  return Meta::DeleteFromLocation(pObj, d, m, pUserData);
}

int32_t CopySetResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  CopyRequest* r = static_cast<CopyRequest*>(pUserData);
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set && r && r->mpHandleObjectInfo) set = static_cast<PropertySet*>(r->mpHandleObjectInfo->mpObject);
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (r && set && set->mPendingSave && manager) {
    AsyncStreamParams params;
    // The bytes that the pending save is writing are the set's newest form.
    if (manager->GetParams(set->mPendingSave, params) && params.mpSecondStream) {
      return Meta::CopyThroughStream(params.mpSecondStream, d, r);
    }
  }
  return Meta::CopyFromLocation(pObj, d, m, pUserData);
}

int32_t TouchSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set) return eMetaOpResult_Failed;
  for (auto& entry : set->mKeyMap) {
    PropertyValue& v = entry.second.mValue;
    if (v.GetType()) Meta::PerformOperation(v.GetValuePtr(), v.GetType(), nullptr, eMetaOp_TouchHandles, pUserData);
  }
  for (Handle<PropertySet>& h : set->mParentList) {
    Meta::PerformOperation(&h, GetTypeDescription<Handle<PropertySet>>(), nullptr, eMetaOp_TouchHandles, pUserData);
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace

const MetaObjectOperations MetaBuilder<PropertySet>::kOperations = {
    &NewSet, &DeleteSet, &ConstructSet, &CopyConstructSet, &DestroySet, nullptr};

namespace {

// A key's checksum is its value's: the name and flags are not folded.
int32_t KeyInfoAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  const auto* key = static_cast<const PropertySet::KeyInfo*>(pObj);
  MetaClassDescription* type = key ? key->mValue.mpDataDescription : nullptr;
  void* value = type ? key->mValue.GetValuePtr() : nullptr;
  if (!value) return eMetaOpResult_NotHandled;
  return Meta::PerformOperation(value, type, nullptr, eMetaOp_AddToCRC32, pUserData);
}

}  // namespace

const MetaObjectOperations MetaBuilder<PropertySet::KeyInfo>::kOperations = {
    &MetaObjectOps<PropertySet::KeyInfo>::New, &MetaObjectOps<PropertySet::KeyInfo>::Delete,
    &MetaObjectOps<PropertySet::KeyInfo>::Construct, nullptr, &MetaObjectOps<PropertySet::KeyInfo>::Destroy, nullptr};

void MetaBuilder<PropertySet::KeyInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using Key = PropertySet::KeyInfo;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Key> members(d, sMembers);
  members.Add("mKeyName", &Key::mKeyName);
  members.AddAs<Flags>("mFlags", &Key::mFlags, eMetaMemberFlag_NotSerialized);
  members.Add("mValue", &Key::mValue);
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_AddToCRC32, &KeyInfoAddToCRC32);
}

namespace {

using KeyMap = PropertySet::KeyMap;

void* NewKeyMap() {
  void* block = MainHeap::Alloc(sizeof(KeyMap), alignof(KeyMap));
  return block ? ::new (block) KeyMap() : nullptr;
}
void DeleteKeyMap(void* pObj) {
  if (!pObj) return;
  static_cast<KeyMap*>(pObj)->~KeyMap();
  MainHeap::Free(pObj);
}
void ConstructKeyMap(void* pMemory) {
  if (pMemory) ::new (pMemory) KeyMap();
}
// A copy starts empty: keys move between sets only through the set's own copy.
void CopyConstructKeyMap(void* pMemory, const void*) { ConstructKeyMap(pMemory); }
void DestroyKeyMap(void* pObj) {
  if (pObj) static_cast<KeyMap*>(pObj)->~KeyMap();
}

// Every key record in key order, through the record's own checksum; a key
// without a value (2) counts as folded, only a failed fold fails.
int32_t KeyMapAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj || !pUserData) return eMetaOpResult_Failed;
  MetaClassDescription* type = GetTypeDescription<PropertySet::KeyInfo>();
  bool ok = true;
  for (auto& entry : *static_cast<KeyMap*>(pObj)) {
    ok &= Meta::PerformOperation(&entry.second, type, nullptr, eMetaOp_AddToCRC32, pUserData) != eMetaOpResult_Failed;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// Two stores are equal when they hold the same keys with equal values, each
// compared by its own type. Without this the store (a type without members)
// would compare its bytes, and no two distinct sets would ever be equal.
int32_t KeyMapEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  info->mbEqual = false;
  if (!pObj || !info->mpOtherObject) return eMetaOpResult_Succeeded;
  const KeyMap& a = *static_cast<const KeyMap*>(pObj);
  const KeyMap& b = *static_cast<const KeyMap*>(info->mpOtherObject);
  if (a.size() != b.size()) return eMetaOpResult_Succeeded;
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first) return eMetaOpResult_Succeeded;
    const PropertyValue& x = i->second.mValue;
    const PropertyValue& y = j->second.mValue;
    if (x.mpDataDescription != y.mpDataDescription) return eMetaOpResult_Succeeded;
    if (!x.mpDataDescription) continue;
    EquivalenceInfo same;
    same.mpOtherObject = y.GetValuePtr();
    Meta::PerformOperation(x.GetValuePtr(), x.mpDataDescription, nullptr, eMetaOp_Equivalence, &same);
    if (!same.mbEqual) return eMetaOpResult_Succeeded;
  }
  info->mbEqual = true;
  return eMetaOpResult_Succeeded;
}

}  // namespace

const MetaObjectOperations MetaBuilder<PropertySet::KeyMap>::kOperations = {
    &NewKeyMap, &DeleteKeyMap, &ConstructKeyMap, &CopyConstructKeyMap, &DestroyKeyMap, nullptr};

void MetaBuilder<PropertySet::KeyMap>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_AddToCRC32, &KeyMapAddToCRC32);
  ops.Add(eMetaOp_Equivalence, &KeyMapEquivalence);
}

void MetaBuilder<PropertySet>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "prop";
  static MetaMemberDescription sMembers[4];
  MetaMemberList<PropertySet> members(d, sMembers);
  members.Add("mPropVersion", &PropertySet::mPropVersion);
  members.Add("mPropertyFlags", &PropertySet::mPropertyFlags);
  members.Add("mParentList", &PropertySet::mParentList);
  // Skipped by the member walk: the set's own serialise operation writes the keys.
  members.Add("mKeyMap", &PropertySet::mKeyMap, eMetaMemberFlag_NotSerialized);
  static MetaOperationDescription sOps[10];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &PropertySet::Serialize);
  ops.Add(eMetaOp_PostSerialize, &PropertySet::PostSerialize);
  ops.Add(eMetaOp_SetObjectName, &SetObjectName);
  ops.Add(eMetaOp_AddToCache, &PropertySet::OnAddToCache);
  ops.Add(eMetaOp_RemoveFromCache, &PropertySet::OnRemoveFromCache);
  ops.Add(eMetaOp_Load, &Meta::LoadFromResource);
  ops.Add(eMetaOp_Save, &SaveSet);
  ops.Add(eMetaOp_CopyResource, &CopySetResource);
  ops.Add(eMetaOp_DeleteResource, &DeleteSetResource);
  ops.Add(eMetaOp_TouchHandles, &TouchSet);
}

void PropertySet::WaitForPendingSave() {
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  while (mPendingSave != 0) {
    const uint32_t pending = mPendingSave;
    if (manager) manager->Wait(pending);
    if (mPendingSave == pending) mPendingSave = 0;  // a stale handle must not keep us here
  }
}

// --- Serialize ------------------------------------------------------------------------------

int32_t PropertySet::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  MetaStream* s = static_cast<MetaStream*>(pStream);
  if (!set || !s) return eMetaOpResult_Failed;
  const uint32_t saved = set->mPropertyFlags.mFlags & kUnserializedBits;

  if (s->GetMode() == MetaStream::eMode_Write) {
    if (set->mPropVersion == 0) set->mPropVersion = 1;
    if (set->mPropertyFlags.Test(eFlag_Modified) && set->mpSelfRecord) set->mpSelfRecord->SetNonPurgable(false);
    set->mPropertyFlags.Clear(eFlag_Modified);
    set->mPropertyFlags.Clear(kUnserializedBits);
    List<Handle<PropertySet>> aside;
    NoteGraphChange();
    aside.swap(set->mParentList);
    if (!set->mPropertyFlags.Test(eFlag_RunTime)) {
      for (const Handle<PropertySet>& h : aside) {
        if (WritesParent(h)) set->mParentList.push_back(h);
      }
    }
    const int32_t walked = Meta::SerializeMembers(set, d, m, s);
    set->mParentList.swap(aside);
    NoteGraphChange();
    set->mPropertyFlags.Set(saved);
    if (walked != eMetaOpResult_Succeeded) return walked;

    int32_t result = eMetaOpResult_Succeeded;
    s->BeginBlock();
    // Groups by type in the order of their first keys; within a group, keys
    // ascend (the map's order). Sets hold few types: a list and a walk of the
    // map per type cost less than a map of groups.
    std::vector<std::pair<MetaClassDescription*, int32_t>, StdAllocator<std::pair<MetaClassDescription*, int32_t>>>
        order;
    for (auto& entry : set->mKeyMap) {
      MetaClassDescription* type = entry.second.mValue.GetType();
      if (!type) continue;
      auto group = std::find_if(order.begin(), order.end(), [type](const auto& g) { return g.first == type; });
      if (group == order.end()) {
        order.emplace_back(type, 1);
      } else {
        ++group->second;
      }
    }
    int32_t groupCount = static_cast<int32_t>(order.size());
    s->SerializeInt32(&groupCount);
    for (auto& [type, keyCount] : order) {
      Symbol typeSymbol = type->GetDescriptionSymbol();
      s->SerializeSymbol(&typeSymbol);
      int32_t count = keyCount;
      s->SerializeInt32(&count);
      for (auto& entry : set->mKeyMap) {
        if (entry.second.mValue.GetType() != type) continue;
        KeyInfo* info = &entry.second;
        Symbol key = info->mKeyName;
        s->SerializeSymbol(&key);
        s->BeginKeySymbol(key, 0);
        const int32_t r = Meta::PerformSerialize(info->mValue.GetValuePtr(), type, nullptr, s);
        if (!Meta::IsSuccess(r)) result = eMetaOpResult_Failed;
        s->EndKeySymbol(key);
      }
    }
    s->EndBlock();
    return result;
  }

  // Reading.
  NoteGraphChange();
  set->mPropVersion = 0;
  const uint32_t kept = set->mPropertyFlags.mFlags & eFlag_KeptByRead;
  const int32_t walked = Meta::SerializeMembers(set, d, m, s);
  NoteGraphChange();  // the parent list was read
  if (walked != eMetaOpResult_Succeeded) {
    set->mPropertyFlags.Clear(kUnserializedBits);
    set->mPropertyFlags.Set(saved);
    return walked;
  }
  set->mPropertyFlags.Clear(eFlag_KeptByRead | eFlag_OwnsSelfRecord | kUnserializedBits);
  set->mPropertyFlags.Set(saved);
  const bool legacy = set->mPropVersion == 0;

  int32_t result = eMetaOpResult_Succeeded;
  s->BeginBlock();
  int32_t groupCount = 0;
  s->SerializeInt32(&groupCount);
  bool keysDone = false;
  for (int32_t g = 0; g < groupCount && !keysDone; ++g) {
    Symbol typeSymbol;
    if (legacy) {
      String name;
      s->SerializeString(&name);
      typeSymbol = Symbol(MapLegacyTypeName(name));
    } else {
      s->SerializeSymbol(&typeSymbol);
    }
    int32_t count = 0;
    s->SerializeInt32(&count);
    MetaClassDescription* type = MetaClassDescription::FindBySymbol(typeSymbol);
    if (!type || s->HasReadFault()) {
      set->mPropertyFlags.Clear(eFlag_KeptByRead);
      set->mPropertyFlags.Set(kept);
      return eMetaOpResult_Failed;
    }
    for (int32_t i = 0; i < count; ++i) {
      Symbol key;
      if (legacy) {
        String text;
        s->SerializeString(&text);
        key = Symbol(text);
      } else {
        s->SerializeSymbol(&key);
      }
      if (s->HasReadFault()) {
        keysDone = true;
        break;
      }
      PropertySet* holder = nullptr;
      KeyInfo* info = set->GetKeyInfo(key, eLookup_Create, &holder);
      if (!info || !holder) {
        keysDone = true;
        break;
      }
      s->BeginKeySymbol(key, 0);
      info->SetValue(holder, nullptr, type);
      const int32_t r = Meta::PerformSerialize(info->mValue.GetValuePtr(), type, nullptr, s);
      s->EndKeySymbol(key);
      if (!Meta::IsSuccess(r) || s->HasReadFault()) {
        // The keys read so far stay; the rest of the block is skipped. An answer
        // of 2 (nothing to read for the type) counts as success.
        keysDone = true;
        break;
      }
    }
  }
  if (keysDone) {
    s->SkipToEndOfBlock();
  } else if (set->mPropertyFlags.Test(eFlag_ExtraEmbeddedSet)) {
    PropertySet extra;
    if (Meta::SerializeObject(&extra, d, nullptr, s) != eMetaOpResult_Succeeded) result = eMetaOpResult_Failed;
  }
  s->EndBlock();
  NoteGraphChange();

  for (Handle<PropertySet>& h : set->mParentList) {
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    if (!r || r->mObjectName == Symbol::EmptySymbol) continue;
    // On a load thread the parent is queued as a dependency of this read, so
    // the set is completed only after its parents.
    if (Thread::IsMainThread()) {
      r->Load();
    } else {
      AsyncLoadManager::QueueDependantLoad(s, r);
    }
  }
  set->mPropertyFlags.Clear(eFlag_KeptByRead);
  set->mPropertyFlags.Set(kept);
  return result;
}

int32_t PropertySet::PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  const int32_t r = Meta::PostSerializeMembers(pObj, d, m, pStream);
  MetaStream* s = static_cast<MetaStream*>(pStream);
  if (set && s && s->GetMode() == MetaStream::eMode_Read) {
    NoteGraphChange();
    // Parents that would close a cycle (this set, or a set that already
    // reaches this one) are dropped from the list read.
    const Symbol selfName = s->GetName();
    for (auto it = set->mParentList.begin(); it != set->mParentList.end();) {
      HandleObjectInfo* r = it->GetHandleObjectInfo();
      const bool self = r && selfName != Symbol::EmptySymbol && r->mObjectName == selfName;
      PropertySet* p = self ? nullptr : it->GetHandleObjectPointer();
      if (self || (p && (p == set || p->ReachesSetOrName(set, selfName)))) {
        it = set->mParentList.erase(it);
        continue;
      }
      if (p) p->AddChild(set, *it, false);
      ++it;
    }
  }
  return r == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : r;
}

// --- Object cache ---------------------------------------------------------------------------

int32_t PropertySet::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t r = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (r != eMetaOpResult_Succeeded) return r;
  PropertySet* set = static_cast<PropertySet*>(pObj);
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(pRecord);
  if (!set || !record) return eMetaOpResult_Succeeded;
  NoteGraphChange();
  set->AdoptSelfRecord(record);
  if (!HasGeneratedName(record)) set->RegisterEmbeddedSets(record);
  return eMetaOpResult_Succeeded;
}

int32_t PropertySet::OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                       void* pRecord) {
  const int32_t r = HandleObjectInfo::DetachEmbeddedObjects(pObj, d, m, pRecord);
  if (r != eMetaOpResult_Succeeded) return r;
  PropertySet* set = static_cast<PropertySet*>(pObj);
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(pRecord);
  if (!set) return eMetaOpResult_Succeeded;
  NoteGraphChange();
  if (!set->mpSelfRecord || !HasGeneratedName(set->mpSelfRecord)) set->ReleaseEmbeddedRecords();
  if (record && record->HasFlags(HandleObjectInfo::eFlag_CacheName)) set->DetachChildren();
  return eMetaOpResult_Succeeded;
}

// --- Reverting ------------------------------------------------------------------------------

// A set in use is read again in place: the file goes into a scratch set, and
// this one is brought to it. The set keeps its address, its children, its key
// callbacks and its embedded sets' records, so agents inheriting from it and
// script callbacks on it see the file's keys through the links they hold, and
// hear of every key that changed.
bool PropertySet::RevertInPlace(HandleObjectInfo* record) {
  if (!record || record->mpObject != this || !record->mpObjectDescription) return false;
  MetaClassDescription* type = record->mpObjectDescription;
  // Held for the revert: callbacks that run while keys change may flush.
  HandleLock<PropertySet> hold{HandleBase(record)};
  LoadRequest request;
  request.mMode = LoadRequest::eMode_Load;
  request.mName = record->mObjectName;
  request.mpLocation = record->GetLocation();
  MetaOperation load = type->GetOperationSpecialization(eMetaOp_Load);
  if (!load) load = &Meta::LoadFromResource;
  const int32_t answer = load(nullptr, type, nullptr, &request);
  PropertySet* fresh = static_cast<PropertySet*>(request.mpObject);
  if (answer != eMetaOpResult_Succeeded || !fresh) {
    // Nothing to read: the set stays as it is (a plain reload would have lost it).
    if (fresh) type->Delete(fresh);
    return false;
  }
  const bool pinned = record->HasFlags(HandleObjectInfo::eFlag_NonPurgable);
  TakeContentsOf(*fresh, false);
  type->Delete(fresh);
  // As read: unchanged since the file, and pinned only if it was before.
  mPropertyFlags.Clear(eFlag_Modified);
  if (!pinned) record->SetNonPurgable(false);
  if (request.mpLocation) record->SetLocation(request.mpLocation);
  record->SetSizeKB(request.mSize);
  record->StampLastUsed();
  return true;
}

void PropertySet::TakeContentsOf(PropertySet& from, bool embedded) {
  NoteGraphChange();
  mPropVersion = from.mPropVersion;
  // Parents: those the file no longer names go, those it names come, in its
  // order. An embedded set keeps the parents it has: adding a parent links
  // embedded sets to the parent's own, which no file names.
  if (!embedded) {
    List<Handle<PropertySet>> mine(mParentList);
    for (const Handle<PropertySet>& h : mine) {
      const bool kept = std::find(from.mParentList.begin(), from.mParentList.end(), h) != from.mParentList.end();
      if (!kept) RemoveParent(h, 0, false);
    }
  }
  List<Handle<PropertySet>> wanted(from.mParentList);
  for (const Handle<PropertySet>& h : wanted) {
    if (std::find(mParentList.begin(), mParentList.end(), h) == mParentList.end()) {
      AddParent(h, false, true, false, false);
    }
  }
  if (!embedded) {
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) MoveParentToFront(*it);
  }

  // Keys the file lacks go; children hear of each.
  std::vector<Symbol, StdAllocator<Symbol>> gone;
  for (auto& entry : mKeyMap) {
    if (!from.mKeyMap.count(entry.first)) gone.push_back(entry.second.mKeyName);
  }
  for (const Symbol& key : gone) RemoveKey(key);

  // The file's keys, as values of this set. An embedded set that stays a set
  // is brought to the file's the same way, so what links to it stays linked.
  std::vector<Symbol, StdAllocator<Symbol>> keys;
  for (auto& entry : from.mKeyMap) {
    if (entry.second.mValue.GetType()) keys.push_back(entry.second.mKeyName);
  }
  for (const Symbol& key : keys) {
    auto source = from.mKeyMap.find(key.GetCRC());
    if (source == from.mKeyMap.end() || !source->second.mValue.GetType()) continue;
    MetaClassDescription* type = source->second.mValue.GetType();
    auto own = mKeyMap.find(key.GetCRC());
    MetaClassDescription* ownType = own != mKeyMap.end() ? own->second.mValue.GetType() : nullptr;
    if (IsPropertySetType(type) && IsPropertySetType(ownType)) {
      static_cast<PropertySet*>(own->second.mValue.GetValuePtr())
          ->TakeContentsOf(*static_cast<PropertySet*>(source->second.mValue.GetValuePtr()), true);
      continue;
    }
    if (ownType && ownType != type && (IsPropertySetType(type) || IsPropertySetType(ownType))) {
      RemoveKey(key);  // an embedded set's record goes with its key
      own = mKeyMap.end();
    }
    KeyInfo* info = own != mKeyMap.end() ? &own->second : CreateKeyInfo(key);
    if (info) info->SetValue(this, source->second.mValue.GetValuePtr(), type);
  }
  NoteGraphChange();
}

void PropertySet::RegisterEmbeddedSets(HandleObjectInfo* ownerRecord) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache || !ownerRecord) return;
  NoteGraphChange();
  for (auto& entry : mKeyMap) {
    if (!IsPropertySetType(entry.second.mValue.GetType())) continue;
    PropertySet* e = static_cast<PropertySet*>(entry.second.mValue.GetValuePtr());
    HandleBase h = cache->RegisterEmbeddedObject(MakeEmbeddedName(ownerRecord->mObjectName, entry.second.mKeyName),
                                                 e, GetTypeDescription<PropertySet>());
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    if (r && r != cache->GetEmptyHandle().GetHandleObjectInfo()) e->AdoptSelfRecord(r);
    e->mPropertyFlags.Set(eFlag_Embedded);
  }
}

void PropertySet::ReleaseEmbeddedRecords() {
  for (auto& entry : mKeyMap) {
    if (!IsPropertySetType(entry.second.mValue.GetType())) continue;
    PropertySet* e = static_cast<PropertySet*>(entry.second.mValue.GetValuePtr());
    if (!e->mpSelfRecord) continue;
    e->ReleaseEmbeddedRecords();
    HandleObjectInfo* r = e->TakeSelfRecord();
    ReleaseRecordFromCache(r);
    r->ModifyHandleCount(-1);
  }
}

// --- JSON -----------------------------------------------------------------------------------

namespace {

// The event handler behind yajl: a stack of target sets (this set first), a
// stack of array indexes and the pending map key. Nesting is bounded so that
// hostile text cannot build an unbounded chain of embedded sets.
class JsonImport {
 public:
  explicit JsonImport(PropertySet& root) { mSets.push_back(&root); }

  static const yajl_callbacks kCallbacks;

  bool RanOutOfMemory() const { return mbOutOfMemory; }

 private:
  static constexpr size_t kMaxDepth = 256;

  static JsonImport& Of(void* ctx) { return *static_cast<JsonImport*>(ctx); }

  // Runs one event inside a yajl callback. Keys, strings and the stacks
  // allocate and may throw; nothing may unwind through the parser, so a
  // failure stops the parse (answer 0) and is remembered for the report.
  template <class Event>
  static int Guard(void* ctx, Event&& event) {
    JsonImport& self = Of(ctx);
    return GuardCallback(&self.mbOutOfMemory, 0, [&] { return event(self); });
  }

  // The key of the next value: the pending map key, else the array index.
  bool TakeKey(Symbol& key) {
    if (mbHasPendingKey) {
      key = Symbol(mPendingKey.empty() ? String("Zero length JSON Key String") : mPendingKey);
      mbHasPendingKey = false;
      return true;
    }
    if (!mInArray.empty() && mInArray.back()) {
      key = Symbol(String(mIndexes.back()));
      ++mIndexes.back();
      return true;
    }
    return false;
  }

  template <class T>
  int Store(const T& value) {
    Symbol key;
    TakeKey(key);
    mSets.back()->SetKeyValue<T>(key, &value, true);
    return 1;
  }

  int Open(bool array) {
    if (mInArray.size() >= kMaxDepth) return 0;
    Symbol key;
    const bool hasKey = TakeKey(key);
    if (!mInArray.empty() && hasKey) {
      PropertySet empty;
      PropertySet* top = mSets.back();
      top->SetKeyValue<PropertySet>(key, &empty, true);
      PropertySet* embedded = top->GetEmbeddedPropertySet(key, false);
      if (!embedded) return 0;
      mSets.push_back(embedded);
    } else {
      mSets.push_back(mSets.back());
    }
    mInArray.push_back(array);
    mIndexes.push_back(0);
    return 1;
  }

  int Close() {
    mSets.pop_back();
    mInArray.pop_back();
    mIndexes.pop_back();
    return 1;
  }

  // Integers that fit 32 bits are int32; anything else numeric is a double,
  // so large integers keep their value instead of wrapping.
  int Number(const char* text, size_t length) {
    String digits(text, text + length);
    const bool fraction = digits.find_first_of(".eE") != String::npos;
    char* end = nullptr;
    if (!fraction) {
      errno = 0;
      const long long v = std::strtoll(digits.c_str(), &end, 10);
      if (errno == 0 && end && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) {
        return Store<int32_t>(static_cast<int32_t>(v));
      }
    }
    const double d = std::strtod(digits.c_str(), &end);
    if (!end || *end != '\0') return 0;
    return Store<double>(d);
  }

  static int OnNull(void* ctx) {
    return Guard(ctx, [](JsonImport& self) { return self.Store<int32_t>(0); });
  }
  static int OnBoolean(void* ctx, int value) {
    return Guard(ctx, [value](JsonImport& self) { return self.Store<bool>(value != 0); });
  }
  static int OnNumber(void* ctx, const char* text, size_t length) {
    return Guard(ctx, [text, length](JsonImport& self) { return self.Number(text, length); });
  }
  static int OnString(void* ctx, const unsigned char* text, size_t length) {
    return Guard(ctx, [text, length](JsonImport& self) {
      const char* p = reinterpret_cast<const char*>(text);
      return self.Store<String>(String(p, p + length));
    });
  }
  static int OnStartMap(void* ctx) {
    return Guard(ctx, [](JsonImport& self) { return self.Open(false); });
  }
  static int OnMapKey(void* ctx, const unsigned char* text, size_t length) {
    return Guard(ctx, [text, length](JsonImport& self) {
      const char* p = reinterpret_cast<const char*>(text);
      self.mPendingKey = String(p, p + length);
      self.mbHasPendingKey = true;
      return 1;
    });
  }
  static int OnEnd(void* ctx) {
    return Guard(ctx, [](JsonImport& self) { return self.Close(); });
  }
  static int OnStartArray(void* ctx) {
    return Guard(ctx, [](JsonImport& self) { return self.Open(true); });
  }

  std::vector<PropertySet*, StdAllocator<PropertySet*>> mSets;
  std::vector<bool> mInArray;
  std::vector<int32_t, StdAllocator<int32_t>> mIndexes;
  String mPendingKey;
  bool mbHasPendingKey = false;
  bool mbOutOfMemory = false;       // an event failed to allocate; the parse was stopped
};

const yajl_callbacks JsonImport::kCallbacks = {
    &JsonImport::OnNull,     &JsonImport::OnBoolean, nullptr, nullptr, &JsonImport::OnNumber,
    &JsonImport::OnString,   &JsonImport::OnStartMap, &JsonImport::OnMapKey, &JsonImport::OnEnd,
    &JsonImport::OnStartArray, &JsonImport::OnEnd,
};

}  // namespace

bool PropertySet::ReadJSONText(const char* text, uint32_t length) {
  if (!text || length == 0) return false;
  std::optional<JsonImport> import;
  try {
    import.emplace(*this);
  } catch (const std::bad_alloc&) {
    ConsoleErrorPrintf("Property set JSON: out of memory\n");
    return false;
  }
  yajl_handle parser = yajl_alloc(&JsonImport::kCallbacks, nullptr, &*import);
  if (!parser) {
    ConsoleErrorPrintf("Property set JSON: out of memory\n");
    return false;
  }
  yajl_config(parser, yajl_allow_comments, 1);
  yajl_config(parser, yajl_dont_validate_strings, 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  yajl_status status = yajl_parse(parser, bytes, length);
  if (status == yajl_status_ok) status = yajl_complete_parse(parser);
  if (status != yajl_status_ok) {
    if (import->RanOutOfMemory()) {
      ConsoleErrorPrintf("Property set JSON: out of memory\n");
    } else if (unsigned char* reason = yajl_get_error(parser, 0, bytes, length)) {
      ConsoleErrorPrintf("Property set JSON: %s", reinterpret_cast<const char*>(reason));
      yajl_free_error(parser, reason);
    } else {
      ConsoleErrorPrintf("Property set JSON: the text does not parse\n");
    }
  }
  yajl_free(parser);
  return status == yajl_status_ok;
}

bool PropertySet::ReadJSON(DataStream& stream) {
  const uint64_t size = stream.GetSize();
  if (size == 0 || size > 0x7FFFFFFFu) return false;
  char* buffer = static_cast<char*>(MainHeap::Alloc(static_cast<size_t>(size), 16));
  if (!buffer) {
    ConsoleErrorPrintf("Property set JSON: out of memory for %llu bytes of text\n",
                       static_cast<unsigned long long>(size));
    return false;
  }
  DataStreamOp op;
  op.mpBuffer = buffer;
  op.mSize = static_cast<uint32_t>(size);
  op.mOffset = 0;
  op.mProcessed = 0;
  const bool read = stream.Read(op) && op.mProcessed == size;
  const bool parsed = read && ReadJSONText(buffer, static_cast<uint32_t>(size));
  MainHeap::Free(buffer);
  return parsed;
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<PropertySet>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Handle<PropertySet>>())
