/*
 * Looks a name up in the handle table and returns its loaded property set, or installs a new set
 * under that name, in a fresh record or in one whose object is gone.
 */
#include "scene/CachedPropertySet.h"

#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"

Handle<PropertySet> FindOrMakeCachedPropertySet(const Symbol& name, uint32_t newFlags, bool* pMade) {
  Handle<PropertySet> result;
  if (pMade) *pMade = false;
  HandleTable* table = HandleTable::Get();
  if (!table) return result;
  HandleBase entry = table->FindHandleObjectInfo(ResourceAddress(name, eResourceAddressScheme_KVCache));
  HandleObjectInfo* record = entry.GetHandleObjectInfo();
  if (record && record->mObjectName == Symbol::EmptySymbol) record = nullptr;  // the table's empty record
  // A name already held by an object of another type gives an empty handle, and that record is
  // left untouched.
  if (record && record->mpObjectDescription != GetTypeDescription<PropertySet>()) return result;
  if (record && record->HasFlags(HandleObjectInfo::eFlag_Loaded) && record->mpObject) {
    result.SetHandleObjectInfo(record);
    return result;
  }
  PropertySet* set = new PropertySet;
  // newFlags reach only a set made here; a cached set was returned above with its own flags.
  set->mPropertyFlags.Set(newFlags);
  if (!record) {
    entry = table->CreateHandleForObject(set, GetTypeDescription<PropertySet>(), true, name);
    record = entry.GetHandleObjectInfo();
    if (!record) {
      // Without a record nothing refers to the set, so it is freed here.
      delete set;
      return result;
    }
    record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  } else {
    // A record whose object went away takes the new set.
    record->SetNotLoaded();
    record->ClearFlags(HandleObjectInfo::eFlag_Loadable);
    record->SetFlags(HandleObjectInfo::eFlag_Loaded);
    record->SetObject(set);
  }
  if (!set->mpSelfRecord) set->AdoptSelfRecord(record);
  if (pMade) *pMade = true;
  result.SetHandleObjectInfo(record);
  return result;
}
