// PropertySet: the record, keys and values, lookups and key changes.
#include <algorithm>
#include <cstdio>

#include "core/MemoryPool.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "handles/ScriptRuntimeHooks.h"
#include "meta/Meta.h"

namespace {
// A redirect chain longer than this is treated as ending where it is: the
// chain is configured by owners, and a loop must not hang a lookup.
constexpr int32_t kMaxRedirects = 64;

// Types are compared by the address of their description. A null type, which a key without a value
// reports, is not a property set, so callers can pass GetType() straight from such a key.
bool IsPropertySetType(const MetaClassDescription* type) {
  return type && type == GetTypeDescriptionAddress<PropertySet>();
}
}  // namespace

// --- Life -----------------------------------------------------------------------------------

void* PropertySet::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolPropertySet, size, "PropertySet"); }

void PropertySet::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolPropertySet, block, size); }

// Advancing the graph stamp makes every change route found earlier stale, since routes are looked
// up under the present stamp.
PropertySet::PropertySet() { NoteGraphChange(); }

// Takes the source's own keys and links to the same parents; values held only by those parents are
// not copied. Children, callbacks, redirect target, version and handle record do not come along. A
// transient source gives its parents but no keys.
PropertySet::PropertySet(const PropertySet& source) {
  NoteGraphChange();
  mPropertyFlags.mFlags = source.mPropertyFlags.mFlags & (eFlag_Embedded | eFlag_ImmediateCallbacks);
  ImportKeyValues(const_cast<PropertySet&>(source), false, true, Handle<PropertySet>(), true);
}

// This merges and does not replace: flags are only added, and own keys the source lacks stay. With
// A=1, B=2 here and B=3, C=4 in the source, the result is A=1, B=3, C=4.
PropertySet& PropertySet::operator=(const PropertySet& source) {
  if (this == &source) return *this;
  mPropertyFlags.mFlags |= source.mPropertyFlags.mFlags & (eFlag_Embedded | eFlag_ImmediateCallbacks);
  ImportKeyValues(const_cast<PropertySet&>(source), false, true, Handle<PropertySet>(), true);
  return *this;
}

PropertySet::~PropertySet() {
  // A pending save is completed, not cancelled: cancelling would lose the
  // write that the caller asked for (preferences saved at shutdown).
  WaitForPendingSave();
  ReleaseScriptCallbacks();
  // The redirect has to go before ClearKeys below, which empties the last set of the redirect
  // chain. With the target still set, destroying this set would clear the target's keys.
  mRedirect = HandleBase();
  ClearParents();
  DetachChildren();
  ReleaseScriptCallbacks();
  mCallbackDepth = 0;
  ClearKeys(true);
  mKeyCallbacks.clear();
  DropCallbacksIndex();
  NoteGraphChange();
  // The queue refers to sets by pointer, so a set still marked as queued must be taken out before
  // its memory is returned to the pool.
  if (mChangeFlags & eChange_Queued) Dequeue(this);
  // What happens to the record depends on who made the set: a registered set's record loses its
  // object, an embedded set's record is detached from the cache, and any other record only loses
  // this set's reference. The reference is dropped last because the record is read until then.
  if (HandleObjectInfo* record = TakeSelfRecord()) {
    // A registered set that goes away must not leave its record pointing at it.
    if (record->mpObject == this && record->HasFlags(HandleObjectInfo::eFlag_RegisteredObject)) {
      record->mpObject = nullptr;
      record->mFlags &= ~static_cast<uint32_t>(HandleObjectInfo::eFlag_Loaded);
    } else if (record->mpObject == this && mPropertyFlags.Test(eFlag_Embedded)) {
      // Nor an embedded one, which goes with its key (a key removed, or all
      // of its owner's keys cleared) while its record stays in the table.
      ReleaseRecordFromCache(record);
    }
    record->ModifyHandleCount(-1);
  }
}

void PropertySet::AdoptSelfRecord(HandleObjectInfo* record) {
  // A second call changes nothing and takes no further reference, so the count stays matched by
  // the single release after TakeSelfRecord.
  if (mpSelfRecord || !record) return;
  mpSelfRecord = record;
  record->ModifyHandleCount(1);
}

HandleObjectInfo* PropertySet::TakeSelfRecord() {
  HandleObjectInfo* record = mpSelfRecord;
  mpSelfRecord = nullptr;
  return record;
}

void PropertySet::ReleaseScriptCallbacks() {
  // The script key callbacks stay in the callback records (which delete
  // them); here they only lose their pointer to this set.
  GetScriptRuntimeHooks().mpForgetPropertySet(this);
}

// --- KeyInfo --------------------------------------------------------------------------------

bool PropertySet::KeyInfo::SetValue(PropertySet* owner, const void* value, MetaClassDescription* type) {
  // The test for an unchanged value needs a stored value, a non-null new value, the same type on
  // both sides and an equality operation for that type. If one is missing, the write counts as a
  // change. An equal value returns true without storing or notifying.
  if (!sbCallbacksForUnchangedKeys && mValue.GetType() && value && type == mValue.GetType()) {
    if (MetaOperation equal = type->GetOperationSpecialization(eMetaOp_Equivalence)) {
      EquivalenceInfo info{false, value};
      equal(mValue.GetValuePtr(), type, nullptr, &info);
      if (info.mbEqual) return true;
    }
  }
  return StoreValue(owner, value, type);
}

bool PropertySet::KeyInfo::StoreValue(PropertySet* owner, const void* value, MetaClassDescription* type) {
  // The caller may pass the address of the stored value itself, having edited it in place. Nothing
  // is copied then, as the copy would read what it overwrites, but the marking and notification at
  // the end still run.
  const bool selfSource = value && value == mValue.GetValuePtr();
  HandleObjectInfo* ownerRecord = owner ? owner->mpSelfRecord : nullptr;
  // Embedded sets are registered under a name derived from their owner's name, so this is done
  // only for an owner that has a record with a name that was not generated.
  const bool named = ownerRecord && !HasGeneratedName(ownerRecord);
  // Property sets are kept off this short path because their handle records have to be released
  // and registered around the store.
  if (!selfSource && value && type && type == mValue.GetType() && !IsPropertySetType(type)) {
    // A new value of the type the key holds (an animated key every frame).
    mValue.ReplaceValue(value);
  } else if (!selfSource) {
    // The old and the new embedded set get the same cache name, as owner and key are the same. The
    // old set's record is therefore detached and its reference dropped before the new set is
    // registered below.
    if (named && IsPropertySetType(mValue.GetType()) && IsPropertySetType(type)) {
      PropertySet* old = static_cast<PropertySet*>(mValue.GetValuePtr());
      if (HandleObjectInfo* record = old->TakeSelfRecord()) {
        ReleaseRecordFromCache(record);
        record->ModifyHandleCount(-1);
      }
    }
    mValue.SetValue(value, type);
    // The type is read again because SetValue may have just changed it.
    if (named && IsPropertySetType(mValue.GetType())) {
      PropertySet* embedded = static_cast<PropertySet*>(mValue.GetValuePtr());
      if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
        HandleBase h = cache->RegisterEmbeddedObject(MakeEmbeddedName(ownerRecord->mObjectName, mKeyName), embedded,
                                                     GetTypeDescription<PropertySet>());
        // The cache's empty handle means that no record was made. It must not be adopted as the
        // set's own; the set is still marked as embedded.
        if (h.GetHandleObjectInfo() != cache->GetEmptyHandle().GetHandleObjectInfo()) {
          embedded->AdoptSelfRecord(h.GetHandleObjectInfo());
        }
      }
      embedded->mPropertyFlags.Set(eFlag_Embedded);
      NoteGraphChange();
    }
  }
  if (named && !ownerRecord->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) owner->MarkWrittenByName();
  // This comes last because a set with immediate callbacks may run them here, and they can change
  // the set or remove this very key. Nothing of the key is read afterwards. Without an owner the
  // value is stored silently.
  if (owner) owner->NotifyValueChanged(*this);
  return true;
}

void PropertySet::MarkWrittenByName() {
  // A set known by name keeps what was written into it: it is no longer
  // purged and counts as changed.
  HandleObjectInfo* record = mpSelfRecord;
  // Once the record is non-purgable, later writes return here and leave eFlag_Modified as it is.
  // StoreValue and NoteValueReplaced test the same flag first to save the call for keys written
  // often.
  if (!record || HasGeneratedName(record) || record->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) return;
  record->SetNonPurgable(true);
  mPropertyFlags.Set(eFlag_Modified);
}

// Only the cache entry is detached. The handle reference is still the caller's to drop, and each
// caller does so after this returns.
void PropertySet::ReleaseRecordFromCache(HandleObjectInfo* record) {
  if (!record) return;
  NoteGraphChange();
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->DetachEmbeddedObject(record);
}

// A null record also gives false, so false alone does not mean that the set has a name of its own;
// callers test for the record first.
bool PropertySet::HasGeneratedName(const HandleObjectInfo* record) {
  return record && record->HasFlags(HandleObjectInfo::eFlag_GeneratedName);
}

// Owner value 12 and key value 34 give "12-34 Embedded Properties". Two 64-bit numbers of 20
// digits each make at most 62 characters with the terminator, so the buffer never cuts a name.
Symbol PropertySet::MakeEmbeddedName(const Symbol& owner, const Symbol& key) {
  char text[96];
  std::snprintf(text, sizeof(text), "%llu-%llu Embedded Properties", static_cast<unsigned long long>(owner.GetCRC()),
                static_cast<unsigned long long>(key.GetCRC()));
  return Symbol(text);
}

// --- Lookup ---------------------------------------------------------------------------------

PropertySet::KeyInfo* PropertySet::GetKeyInfo(const Symbol& key, int32_t mode, PropertySet** pHolder) {
  if (pHolder) *pHolder = nullptr;
  PropertySet* s = this;
  for (int32_t step = 0;; ++step) {
    auto it = s->mKeyMap.find(key.GetCRC());
    if (it != s->mKeyMap.end()) {
      if (pHolder) *pHolder = s;
      return &it->second;
    }
    if (mode == eLookup_Create) {
      // At most 64 redirects are followed. If A and B redirect to each other, a search from A ends
      // at A again and the key is created there, the same set GetRedirectEnd gives.
      PropertySet* target = step < kMaxRedirects ? s->mRedirect.GetHandleObjectPointer() : nullptr;
      if (target && target != s) {
        s = target;
        continue;
      }
      KeyInfo* created = s->CreateKeyInfo(key);
      if (created && pHolder) *pHolder = s;
      return created;
    }
    if (mode == eLookup_Parents) {
      // Parents are asked in list order and each one's whole ancestry before the next, so the
      // first holder hides later ones. There is no record of visited sets: the recursion ends
      // because the parent graph has no cycles. Redirects play no part in this mode.
      for (const Handle<PropertySet>& parent : s->mParentList) {
        PropertySet* p = parent.GetHandleObjectPointer();
        if (!p || p == s) continue;
        if (KeyInfo* found = p->GetKeyInfo(key, eLookup_Parents, pHolder)) return found;
      }
    }
    return nullptr;
  }
}

bool PropertySet::ExistKey(const Symbol& key, bool searchParents) {
  return GetKeyInfo(key, searchParents ? eLookup_Parents : eLookup_Own) != nullptr;
}

// An own key without a value does not hide the parents here: the search goes on to them.
// GetKeyInfo would stop at that key, and so does the typed version.
void* PropertySet::GetKeyValuePtr(const Symbol& key, bool searchParents) {
  auto it = mKeyMap.find(key.GetCRC());
  if (it != mKeyMap.end()) {
    if (void* value = it->second.mValue.GetValuePtr()) return value;
  }
  if (!searchParents) return nullptr;
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (!p || p == this) continue;
    if (void* value = p->GetKeyValuePtr(key, true)) return value;
  }
  return nullptr;
}

MetaClassDescription* PropertySet::GetKeyMetaClassDescription(const Symbol& key) {
  KeyInfo* info = GetKeyInfo(key, eLookup_Parents);
  return info ? info->mValue.GetType() : nullptr;
}

PropertySet* PropertySet::GetEmbeddedPropertySet(const Symbol& key, bool searchParents) {
  auto it = mKeyMap.find(key.GetCRC());
  if (it != mKeyMap.end()) {
    // An own key of another type answers null at once, even if a parent holds a set under the same
    // key.
    if (!IsPropertySetType(it->second.mValue.GetType())) return nullptr;
    return static_cast<PropertySet*>(it->second.mValue.GetValuePtr());
  }
  if (!searchParents) return nullptr;
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (!p || p == this) continue;
    if (PropertySet* found = p->GetEmbeddedPropertySet(key, true)) return found;
  }
  return nullptr;
}

// localFirst applies to this set only; every ancestor is asked with its own keys first. With false
// the result is the set that would supply the key if this one did not hold it, which is how
// RemoveKey uses it.
PropertySet* PropertySet::FindKeyOwnerSet(const Symbol& key, bool localFirst) {
  if (localFirst && mKeyMap.count(key.GetCRC())) return this;
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (!p || p == this) continue;
    if (PropertySet* owner = p->FindKeyOwnerSet(key, true)) return owner;
  }
  return nullptr;
}

Handle<PropertySet> PropertySet::FindKeyOwner(const Symbol& key, bool localFirst) {
  PropertySet* owner = FindKeyOwnerSet(key, localFirst);
  return owner ? owner->GetHandleToSelf() : Handle<PropertySet>();
}

// Parents go before the own key, so the result is the far end of the inheritance. If this set, its
// parent P and P's parent G all hold the key, the answer is G. The own set is named only when no
// parent shows the key.
Handle<PropertySet> PropertySet::GetKeyPropertySet(const Symbol& key) {
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (!p || p == this || !p->ExistKey(key, true)) continue;
    for (const Handle<PropertySet>& grand : p->mParentList) {
      PropertySet* g = grand.GetHandleObjectPointer();
      if (g && g != p && g->ExistKey(key, true)) return p->GetKeyPropertySet(key);
    }
    // No grandparent shows the key, so this parent holds it itself. The stored handle is returned
    // as it is, without making a new record.
    return parent;
  }
  if (mKeyMap.count(key.GetCRC())) return GetHandleToSelf();
  return Handle<PropertySet>();
}

void PropertySet::GetKeys(Set<Symbol>& out, bool withParents) {
  for (auto& entry : mKeyMap) out.insert(entry.second.mKeyName);
  if (!withParents) return;
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (p && p != this) p->GetKeys(out, true);
  }
}

void PropertySet::GetVisibleKeyInfos(std::vector<KeyInfo*>& out) {
  out.clear();
  CollectKeyInfos(out);
  // Stable: of the holders of one key, the first in lookup order stays first.
  std::stable_sort(out.begin(), out.end(),
                   [](const KeyInfo* a, const KeyInfo* b) { return a->mKeyName < b->mKeyName; });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const KeyInfo* a, const KeyInfo* b) { return a->mKeyName == b->mKeyName; }),
            out.end());
}

// Own keys, then each parent's depth first: GetKeyInfo's search order.
void PropertySet::CollectKeyInfos(std::vector<KeyInfo*>& out) {
  // These point into map nodes, which stay in place when other keys are added. Only removing the
  // key makes one invalid.
  for (auto& entry : mKeyMap) out.push_back(&entry.second);
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (p && p != this) p->CollectKeyInfos(out);
  }
}

// Counts stored keys, not distinct names. A set holding A and B with a parent holding B and C
// gives 4, while GetKeys finds 3.
int32_t PropertySet::GetNumKeys(bool withParents) {
  int32_t count = static_cast<int32_t>(mKeyMap.size());
  if (!withParents) return count;
  // Each ancestor once, even when several paths reach it.
  std::vector<PropertySet*, StdAllocator<PropertySet*>> seen;
  std::vector<PropertySet*, StdAllocator<PropertySet*>> pending{this};
  while (!pending.empty()) {
    PropertySet* s = pending.back();
    pending.pop_back();
    for (const Handle<PropertySet>& parent : s->mParentList) {
      PropertySet* p = parent.GetHandleObjectPointer();
      if (!p || p == this) continue;
      bool known = false;
      for (PropertySet* q : seen) known = known || q == p;
      if (known) continue;
      seen.push_back(p);
      pending.push_back(p);
      count += static_cast<int32_t>(p->mKeyMap.size());
    }
  }
  return count;
}

// Looks at the other set's own keys only, not at its parents' keys. A key that exists here without
// a value, and has none in the parents, counts as not contained.
bool PropertySet::ContainsKeysOf(PropertySet& other) {
  for (auto& entry : other.mKeyMap) {
    if (!GetKeyValuePtr(entry.second.mKeyName, true)) return false;
  }
  return true;
}

Handle<PropertySet> PropertySet::GetHandleToSelf() {
  if (!mpSelfRecord) {
    // A set with children takes the record that its first child already uses to name it, so both
    // sides hold equal handles. No new record is made in that case; if the child's list has no
    // record pointing here, the returned handle is empty.
    if (!mChildren.empty()) {
      for (const Handle<PropertySet>& h : mChildren.front()->mParentList) {
        HandleObjectInfo* r = h.GetHandleObjectInfo();
        if (r && r->mpObject == this) {
          AdoptSelfRecord(r);
          break;
        }
      }
    } else if (HandleTable* table = HandleTable::Get()) {
      HandleBase h = table->CreateHandleForObject(this, GetTypeDescription<PropertySet>(), false, Symbol());
      HandleObjectInfo* r = h.GetHandleObjectInfo();
      ObjectCacheManager* cache = ObjectCacheManager::Get();
      if (r && (!cache || r != cache->GetEmptyHandle().GetHandleObjectInfo())) {
        AdoptSelfRecord(r);
        mPropertyFlags.Set(eFlag_OwnsSelfRecord);
      }
    }
  }
  return Handle<PropertySet>(mpSelfRecord);
}

// --- Typed access ---------------------------------------------------------------------------

bool PropertySet::SetKeyValue(const Symbol& key, const void* value, MetaClassDescription* type, bool always) {
  // A key seen through a parent counts as existing too. The call then returns true although
  // nothing was stored.
  if (!always && ExistKey(key, true)) return true;
  PropertySet* holder = nullptr;
  KeyInfo* info = GetKeyInfo(key, eLookup_Create, &holder);
  if (!info || !holder) return false;
  return info->SetValue(holder, value, type);
}

// --- Key changes ----------------------------------------------------------------------------

PropertySet::KeyInfo* PropertySet::CreateKeyInfo(const Symbol& key) {
  // An existing key is returned with its value and flags untouched, but the creation notice below
  // is sent for it as well, so callers look the key up first.
  auto [it, inserted] = mKeyMap.try_emplace(key.GetCRC());
  KeyInfo* info = &it->second;
  if (inserted) {
    NoteGraphChange();
    info->mKeyName = key;
    info->mFlags = mPropertyFlags.Test(eFlag_Transient) ? static_cast<uint32_t>(KeyInfo::eKeyFlag_Transient) : 0u;
  }
  // The new key has no value or type yet when this is sent. The SetValue that normally follows
  // sends its own value change.
  NotifyChange(eChange_KeyCreated, this, info);
  return info;
}

PropertySet* PropertySet::GetRedirectEnd() {
  PropertySet* s = this;
  for (int32_t step = 0; step < kMaxRedirects; ++step) {
    PropertySet* target = s->mRedirect.GetHandleObjectPointer();
    if (!target || target == s) break;
    s = target;
  }
  return s;
}

void PropertySet::SetRedirectTarget(const HandleBase& target) { mRedirect = target; }

PropertySet::KeyInfo* PropertySet::CreateKey(const Symbol& key, MetaClassDescription* type) {
  PropertySet* end = GetRedirectEnd();
  auto it = end->mKeyMap.find(key.GetCRC());
  KeyInfo* info = it != end->mKeyMap.end() ? &it->second : end->CreateKeyInfo(key);
  // The iterator was taken before CreateKeyInfo, and inserting into a map does not invalidate it,
  // so it still tells whether the key existed beforehand. For an existing key the type argument is
  // ignored.
  if (it != end->mKeyMap.end()) {
    // An existing key keeps its value, but counts as changed.
    end->mPropertyFlags.Set(eFlag_Modified);
    end->NotifyChange(eChange_ValueChanged, end, info);
    return info;
  }
  // The null value default-constructs one of the given type. It also bypasses the test for an
  // unchanged value, so the store always takes place.
  info->SetValue(end, nullptr, type);
  return info;
}

bool PropertySet::RemoveKey(const Symbol& key) {
  // With a target set, only the far end of the chain loses the key. A key of the same name held by
  // this set stays.
  PropertySet* target = mRedirect.GetHandleObjectPointer();
  if (target && target != this) return target->RemoveKey(key);
  auto it = mKeyMap.find(key.GetCRC());
  if (it == mKeyMap.end()) return false;
  KeyInfo& info = it->second;
  if (IsPropertySetType(info.mValue.GetType())) {
    PropertySet* e = static_cast<PropertySet*>(info.mValue.GetValuePtr());
    // Embedded sets that inherit from the one about to go are gathered first, because RemoveParent
    // below changes the child list this loop walks.
    std::vector<PropertySet*, StdAllocator<PropertySet*>> inheriting;
    for (PropertySet* c : e->mChildren) {
      if (c->mPropertyFlags.Test(eFlag_Embedded)) inheriting.push_back(c);
    }
    bool embeddedParent = false;
    for (const Handle<PropertySet>& h : e->mParentList) {
      PropertySet* p = h.GetHandleObjectPointer();
      embeddedParent = embeddedParent || (p && p->mPropertyFlags.Test(eFlag_Embedded));
    }
    Handle<PropertySet> replacement;
    // The inheriting sets are moved to the set that this key holds in the next owner among the
    // parents, provided the departing set inherits from it. If c inherits from e and e from r,
    // removing e leaves c inheriting from r directly, so c keeps the values it saw through e from
    // r.
    if (!inheriting.empty() && embeddedParent && !e->mParentList.empty()) {
      Handle<PropertySet> owner = FindKeyOwner(key, false);
      if (PropertySet* o = owner.GetHandleObjectPointer()) {
        if (PropertySet* r = o->GetEmbeddedPropertySet(key, false)) {
          Handle<PropertySet> rh = r->GetHandleToSelf();
          if (e->IsMyParent(rh, true)) replacement = rh;
        }
      }
    }
    for (PropertySet* c : inheriting) {
      c->RemoveParent(e->GetHandleToSelf(), 0, false);
      if (!replacement.IsNull()) c->AddParent(replacement, false, true, false, false);
    }
    if (mpSelfRecord && !HasGeneratedName(mpSelfRecord) && e->mpSelfRecord) {
      HandleObjectInfo* record = e->TakeSelfRecord();
      ReleaseRecordFromCache(record);
      record->ModifyHandleCount(-1);
    }
  }
  // Sent while the key still exists, since the receivers are handed its info.
  NotifyChange(eChange_KeyRemoved, this, &info);
  ++sKeyRemovals;
  // Erasing by key does nothing if the key has already gone during the notification, whereas using
  // the iterator from above would then be undefined.
  mKeyMap.erase(key.GetCRC());
  NoteGraphChange();
  return true;
}

PropertySet::KeyInfo* PropertySet::MakeKeyLocal(const Symbol& key) {
  PropertySet* target = mRedirect.GetHandleObjectPointer();
  if (target && target != this) return target->MakeKeyLocal(key);
  PropertySet* holder = nullptr;
  KeyInfo* visible = GetKeyInfo(key, eLookup_Parents, &holder);
  // Null when the key is not visible anywhere; an own key is returned unchanged.
  if (!visible || holder == this) return visible;
  MetaClassDescription* type = visible->mValue.GetType();
  if (!IsPropertySetType(type)) {
    // Copied first: creating the own key must not disturb the source.
    PropertyValue copy(visible->mValue);
    KeyInfo* own = CreateKeyInfo(key);
    own->SetValue(this, copy.GetValuePtr(), copy.GetType());
    return own;
  }
  // An embedded set is not copied. The new local set starts empty with the source as its parent,
  // so it shows the source's values and stores only what is overridden. With x=1 in the source,
  // writing x=2 locally leaves the source at 1.
  PropertySet* source = static_cast<PropertySet*>(visible->mValue.GetValuePtr());
  KeyInfo* own = CreateKeyInfo(key);
  own->SetValue(this, nullptr, type);
  PropertySet* local = static_cast<PropertySet*>(own->mValue.GetValuePtr());
  local->GetHandleToSelf();
  local->mPropertyFlags.Set(source->mPropertyFlags.mFlags & (eFlag_Embedded | eFlag_ImmediateCallbacks));
  local->AddParent(source->GetHandleToSelf(), false, true, false, false);
  return own;
}

void PropertySet::ClearKeys(bool clearCallbacks) {
  if (clearCallbacks) {
    for (KeyCallbacks& record : mKeyCallbacks) {
      record.mCallbacks.Clear();
      // Records are only marked here and not erased inside the loop; PurgeEmptyCallbacks frees
      // them.
      record.mbUnlinked = true;
    }
    DropCallbacksIndex();  // every record is unlinked
    NoteGraphChange();
    PurgeEmptyCallbacks();
  }
  // The callbacks cleared above belong to this set, but the keys cleared are those of the last set
  // in the redirect chain. Unlike RemoveKey, this sends no removal notice per key.
  PropertySet* end = GetRedirectEnd();
  ++sKeyRemovals;
  end->mKeyMap.clear();
  NoteGraphChange();
}

// The redirect target, flags and version stay. With a target set, the keys emptied are therefore
// those at the end of its chain.
void PropertySet::ClearAll() {
  ClearParents();
  DetachChildren();
  if (mPropertyFlags.Test(eFlag_ScriptCallbacks)) ReleaseScriptCallbacks();
  ClearKeys(true);
}

int32_t PropertySet::RemoveKeysMatchingParents() {
  std::vector<Symbol, StdAllocator<Symbol>> keys;
  for (auto& entry : mKeyMap) {
    // Keys handed to scripts by reference are kept even when equal to the inherited value, because
    // removing one would free the value the script refers to.
    if (entry.second.mValue.GetType() && !(entry.second.mFlags & KeyInfo::eKeyFlag_ScriptReference)) {
      keys.push_back(entry.second.mKeyName);
    }
  }
  int32_t removed = 0;
  // Works on copied names, since RemoveKey erases from the map that the names came from.
  for (const Symbol& key : keys) {
    auto it = mKeyMap.find(key.GetCRC());
    if (it == mKeyMap.end()) continue;
    MetaClassDescription* type = it->second.mValue.GetType();
    for (const Handle<PropertySet>& parent : mParentList) {
      PropertySet* p = parent.GetHandleObjectPointer();
      if (!p || p == this) continue;
      PropertySet* holder = nullptr;
      KeyInfo* supplied = p->GetKeyInfo(key, eLookup_Parents, &holder);
      if (!supplied || supplied->mValue.GetType() != type) continue;
      EquivalenceInfo info{false, supplied->mValue.GetValuePtr()};
      Meta::PerformOperation(it->second.mValue.GetValuePtr(), type, nullptr, eMetaOp_Equivalence, &info);
      if (info.mbEqual) {
        RemoveKey(key);
        ++removed;
        // The iterator may now refer to an erased key, so the parent loop must end before reading
        // it again.
        break;
      }
    }
  }
  return removed;
}

// The filter acts in two ways: a loaded filter set lets through only keys visible in it, and a
// named filter lets through only the parent equal to it. An empty filter passes everything. A
// transient source gives no keys of its own, but its parents are still handled.
void PropertySet::ImportKeyValues(PropertySet& source, bool recurse, bool addParents,
                                  const Handle<PropertySet>& filter, bool overwrite) {
  if (&source == this) return;
  PropertySet* filterSet = filter.GetHandleObjectPointer();
  if (!source.mPropertyFlags.Test(eFlag_Transient)) {
    // Snapshot of the keys: storing may run callbacks that change the source.
    std::vector<Symbol, StdAllocator<Symbol>> keys;
    for (auto& entry : source.mKeyMap) {
      if (entry.second.mValue.GetType()) keys.push_back(entry.second.mKeyName);
    }
    for (const Symbol& key : keys) {
      auto it = source.mKeyMap.find(key.GetCRC());
      // Looked up afresh for each key, because callbacks run by an earlier store may have removed
      // it or taken its value.
      if (it == source.mKeyMap.end() || !it->second.mValue.GetType()) continue;
      if (filterSet && !filterSet->ExistKey(key, true)) continue;
      const void* value = it->second.mValue.GetValuePtr();
      MetaClassDescription* type = it->second.mValue.GetType();
      if (overwrite) {
        PropertySet* holder = nullptr;
        KeyInfo* info = GetKeyInfo(key, eLookup_Create, &holder);
        if (info && holder) info->SetValue(holder, value, type);
      } else if (!ExistKey(key, true)) {
        SetKeyValue(key, value, type, true);
      }
    }
  }
  // Parents come after the keys. Linked earlier, they could make a key visible here, and without
  // overwrite the source's own value for it would then be skipped.
  if (!recurse && !addParents) return;
  // A copy of the list: adding parents here must not disturb the walk.
  List<Handle<PropertySet>> parents(source.mParentList);
  for (const Handle<PropertySet>& parent : parents) {
    if (recurse) {
      if (PropertySet* p = parent.GetHandleObjectPointer()) {
        // Ancestors never overwrite, whatever the caller asked, so the nearest value wins.
        // Importing a source with x=1 whose parent has x=2 and y=3 into an empty set gives x=1 and
        // y=3.
        if (p != this) ImportKeyValues(*p, recurse, addParents, filter, false);
      }
    }
    if (addParents) {
      bool direct = false;
      // Parents listed already are passed over here, which is why AddParent below is told not to
      // check for a duplicate child.
      for (const Handle<PropertySet>& mine : mParentList) direct = direct || mine == parent;
      if (direct) continue;
      if (!filter.IsNull() && filter.HasObjectName() && !(parent == filter)) continue;
      PropertySet* p = parent.GetHandleObjectPointer();
      if (p && p->mPropertyFlags.Test(eFlag_Transient)) continue;
      AddParent(parent, false, false, false, false);
    }
  }
}

// Keys missing here are copied from the source. Visible ones keep their value, but are converted
// when the source uses another type: an integer 1 here against a float 0.5 in the source becomes
// the float 1. Returns false when nothing needed merging.
bool PropertySet::MergeKeysFrom(PropertySet& source) {
  if (&source == this || source.mPropertyFlags.Test(eFlag_Transient)) return false;
  bool changed = false;
  std::vector<Symbol, StdAllocator<Symbol>> keys;
  for (auto& entry : source.mKeyMap) {
    if (entry.second.mValue.GetType()) keys.push_back(entry.second.mKeyName);
  }
  for (const Symbol& key : keys) {
    auto it = source.mKeyMap.find(key.GetCRC());
    if (it == source.mKeyMap.end()) continue;
    MetaClassDescription* sourceType = it->second.mValue.GetType();
    KeyInfo* visible = GetKeyInfo(key, eLookup_Parents);
    if (visible) {
      MetaClassDescription* visibleType = visible->mValue.GetType();
      if (visibleType == sourceType) continue;
      void* converted = sourceType->New();
      if (!converted) continue;
      Meta::ConvertValue(converted, sourceType, visible->mValue.GetValuePtr(), visibleType);
      PropertySet* holder = nullptr;
      // The value may have come from a parent. The converted one is stored as a key of this set or
      // its redirect chain, so the parent keeps its own value and type.
      if (KeyInfo* own = GetKeyInfo(key, eLookup_Create, &holder)) own->SetValue(holder, converted, sourceType);
      // SetValue has stored its own copy by now, so the temporary is freed here.
      sourceType->Delete(converted);
      changed = true;
    } else {
      PropertySet* holder = nullptr;
      if (KeyInfo* own = GetKeyInfo(key, eLookup_Create, &holder)) {
        own->SetValue(holder, it->second.mValue.GetValuePtr(), sourceType);
        changed = true;
      }
    }
  }
  return changed;
}
