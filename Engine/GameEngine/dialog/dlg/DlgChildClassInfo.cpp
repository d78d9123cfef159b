/*
 * Keeps the registry of child kinds in a function-local static, built on first use, so that kinds
 * can register during static initialisation whatever the order of the files. Register fills a
 * record and appends a pointer to it, and FindByID scans those pointers in order.
 */
#include "dialog/dlg/DlgChildClassInfo.h"

namespace {

DCArray<Ptr<DlgChildClassInfo>>& ChildRegistry() {
  static DCArray<Ptr<DlgChildClassInfo>> registry;
  return registry;
}

}  // namespace

void DlgChildClassInfo::Register(const char* name, int32_t classID, int32_t parentClassID, DlgChild* prototype) {
  mName = Symbol(name);
  mClassID = classID;
  mParentClassID = parentClassID;
  mpPrototype = prototype;
  ChildRegistry().Add(Ptr<DlgChildClassInfo>(this));
}

Ptr<DlgChildClassInfo> DlgChildClassInfo::FindByID(int32_t classID) {
  for (const Ptr<DlgChildClassInfo>& record : ChildRegistry()) {
    if (record && record->mClassID == classID) return record;
  }
  return nullptr;
}

void DlgChildClassInfo::ClearRegistry() { ChildRegistry().ClearElements(); }

const DCArray<Ptr<DlgChildClassInfo>>& DlgChildClassInfo::GetRegistry() { return ChildRegistry(); }
