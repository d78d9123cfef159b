// The child base (DlgChild.h).
#include "dialog/dlg/DlgChild.h"

#include "dialog/dlg/DlgSystemSettings.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Asks a child for its id: operation 36 (no engine code asks for it).
constexpr int32_t kMetaOpGetChildID = 36;

int32_t DlgChildGetID(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // The id is written only when the caller supplies somewhere to put it; a null destination still
  // answers success.
  if (DlgObjID* out = static_cast<DlgObjID*>(pUserData)) *out = static_cast<DlgChild*>(pObj)->GetID();
  return eMetaOpResult_Succeeded;
}

}  // namespace

// Passing false leaves the id null, so a default-made child has no id of its own until
// Initialize(true) assigns one.
DlgChild::DlgChild() : DlgChainHead(false) {}

DlgChild::~DlgChild() = default;

MetaClassDescription* DlgChild::GetTypeDescription() { return ::GetTypeDescription<DlgChild>(); }

void DlgChild::Initialize(bool newID) {
  if (newID) AssignNewID();
  SyncGroupParents(1);
}

void DlgChild::GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) {
  DlgObjectPropsMap* map = GetDlgSystemPropsMap(kind);
  const Ptr<DlgChildClassInfo> record = GetClassName();
  // The settings supply the map for the kind and the class record supplies the id to match; if
  // either is null, out is left as it was. A record that was never registered is not null: its
  // class id is still 0, and the look-up then runs with 0.
  if (map && record) map->CollectChildGroupProps(record->mClassID, out);
}

void MetaBuilder<DlgChild>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[5];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgChild> members(d, sMembers);
  members.AddBase<DlgChainHead>("Baseclass_DlgChainHead", eMetaMemberFlag_Mark20);
  members.Add("mName", &DlgChild::mName);
  members.AddBase<DlgVisibilityConditionsOwner>("Baseclass_DlgVisibilityConditionsOwner");
  members.AddBase<DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner");
  members.Add("mParent", &DlgChild::mParent, eMetaMemberFlag_Mark20);
  MetaOperationList(d, sOperations).Add(kMetaOpGetChildID, &DlgChildGetID);
}
