// DlgObjectPropsOwner (DlgObjectPropsOwner.h): group parents, stream
// operations and description.
#include "dialog/dlg/DlgObjectPropsOwner.h"

#include <vector>

#include "dialog/dlg/DlgSystemSettings.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "resources/AsyncLoadManager.h"

namespace {

bool IsAmongGroups(const Handle<PropertySet>& handle, const DCArray<Handle<PropertySet>>& handles) {
  for (const Handle<PropertySet>& h : handles) {
    if (h == handle) return true;
  }
  return false;
}

void ConstructNoOwnerPart(void*) {}
void CopyConstructNoOwnerPart(void*, const void*) {}

}  // namespace

DlgObjectPropsOwner::~DlgObjectPropsOwner() = default;

void DlgObjectPropsOwner::SyncGroupParents(int32_t kind) {
  DCArray<Handle<PropertySet>> groups;
  GetGroupProps(kind, groups);
  if (PropertySet* set = mDlgObjectProps.FindProps(kind)) {
    std::vector<Handle<PropertySet>> stale;
    for (const Handle<PropertySet>& parent : set->mParentList) {
      if (!IsAmongGroups(parent, groups)) stale.push_back(parent);
    }
    for (const Handle<PropertySet>& parent : stale) set->RemoveParent(parent, 0, false);
  }
  if (groups.GetSize() == 0) return;
  PropertySet* set = mDlgObjectProps.GetProps(kind);
  if (!set) return;
  for (const Handle<PropertySet>& group : groups) {
    if (!set->IsMyParent(group, true)) set->AddParent(group, false, true, false, false);
  }
}

int32_t DlgObjectPropsOwner::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                       void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* stream = static_cast<MetaStream*>(pStream);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  // The group definitions are wanted once the owner is used: load them now
  // on the main thread, else as a dependency of this stream's load.
  const Handle<DlgSystemSettings> settings = GetDlgSystemSettings();
  if (HandleObjectInfo* record = settings.GetHandleObjectInfo(); record && settings.HasObjectName()) {
    if (Thread::IsMainThread()) {
      record->Load();
    } else {
      AsyncLoadManager::QueueDependantLoad(stream, record);
    }
  }
  return result == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t DlgObjectPropsOwner::PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                           void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* owner = static_cast<DlgObjectPropsOwner*>(pObj);
  // The sets' own post-serialisation links them to the parents they were
  // read with; the groups are synced after it, so that a group linked here
  // is not linked a second time there.
  const int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  if (static_cast<MetaStream*>(pStream)->GetMode() == MetaStream::eMode_Read) {
    owner->SyncGroupParents(DlgObjectProps::eUserProps);
  }
  return result == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

const MetaObjectOperations MetaBuilder<DlgObjectPropsOwner>::kOperations = {
    nullptr,
    &ObjectOpDeleteVirtual<DlgObjectPropsOwner>,
    &ConstructNoOwnerPart,
    &CopyConstructNoOwnerPart,
    &ObjectOpDestroyVirtual<DlgObjectPropsOwner>,
    nullptr};

void MetaBuilder<DlgObjectPropsOwner>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgObjectPropsOwner>(d, sMembers).Add("mDlgObjectProps", &DlgObjectPropsOwner::mDlgObjectProps);
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &DlgObjectPropsOwner::Serialize);
  ops.Add(eMetaOp_PostSerialize, &DlgObjectPropsOwner::PostSerialize);
}
