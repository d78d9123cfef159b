/*
 * Keeps the process-wide list of node-kind records, which Register fills one kind at a time and
 * the two finders search in registration order.
 */
#include "dialog/dlg/DlgNodeClassInfo.h"

#include "containers/Map.h"

namespace {

// Built on first use, so it exists before any caller touches it.
DCArray<Ptr<DlgNodeClassInfo>>& NodeRegistry() {
  static DCArray<Ptr<DlgNodeClassInfo>> registry;
  return registry;
}

}  // namespace

void DlgNodeClassInfo::Register(const char* name, int32_t classID, DlgNodeFactory* factory, uint32_t classFlags,
                                DlgNode* prototype) {
  mName = Symbol(name);
  mClassID = classID;
  mpFactory = factory;
  mClassFlags.mFlags = classFlags;
  mpPrototype = prototype;
  // Adds without looking for duplicates; of two records with the same name, FindByName returns the
  // earlier.
  NodeRegistry().Add(Ptr<DlgNodeClassInfo>(this));
}

Ptr<DlgNodeClassInfo> DlgNodeClassInfo::FindByName(const Symbol& name) {
  for (const Ptr<DlgNodeClassInfo>& record : NodeRegistry()) {
    if (record && record->mName == name) return record;
  }
  return nullptr;
}

Ptr<DlgNodeClassInfo> DlgNodeClassInfo::FindByID(int32_t classID) {
  // Ids once found keep answering their records, also after the registry
  // has been cleared (the records are static).
  static Map<int32_t, Ptr<DlgNodeClassInfo>> cache;
  // A cached id skips the registry, so a record registered later under the same id is not seen.
  const auto found = cache.find(classID);
  if (found != cache.end()) return found->second;
  for (const Ptr<DlgNodeClassInfo>& record : NodeRegistry()) {
    if (record && record->mClassID == classID) {
      cache[classID] = record;
      return record;
    }
  }
  // Misses are not cached, so an id asked for too early can still be found after its kind
  // registers.
  return nullptr;
}

void DlgNodeClassInfo::ClearRegistry() { NodeRegistry().ClearElements(); }

const DCArray<Ptr<DlgNodeClassInfo>>& DlgNodeClassInfo::GetRegistry() { return NodeRegistry(); }
