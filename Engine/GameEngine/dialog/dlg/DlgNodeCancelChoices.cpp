// The Cancel Choices node (DlgNodeCancelChoices.h).
#include "dialog/dlg/DlgNodeCancelChoices.h"

#include "dialog/dlg/DlgNodeInstanceCancelChoices.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// The one factory object for this kind: GetFactory and RegisterClass both hand out its address,
// which stays valid because the object is static.
DlgNodeFactoryCancelChoices sCancelChoicesFactory;

}  // namespace

DlgNodeClassInfo DlgNodeCancelChoices::sClassInfo;
Flags DlgNodeCancelChoices::sClassFlags;

// Type 1 is provisional: Initialize finds class flag 0x1 and changes the node and both its links
// to type 2.
DlgNodeCancelChoices::DlgNodeCancelChoices() : DlgNode(1) {}

DlgNodeCancelChoices::DlgNodeCancelChoices(const DlgNodeCancelChoices& other)
    : DlgNode(other), mCancelGroup(other.mCancelGroup) {}

DlgNodeCancelChoices::~DlgNodeCancelChoices() = default;

MetaClassDescription* DlgNodeCancelChoices::GetTypeDescription() {
  // The leading :: selects the global template; without it the name would find this member
  // function instead.
  return ::GetTypeDescription<DlgNodeCancelChoices>();
}

void DlgNodeCancelChoices::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceCancelChoices>(out, context, dlg);
}

Flags& DlgNodeCancelChoices::GetClassFlags() { return ClassFlags(sClassFlags, 0x1); }

void DlgNodeCancelChoices::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sCancelChoicesFactory; }

DlgNodeCancelChoices& DlgNodeCancelChoices::GetPrototype() {
  // Initialize is not called on the prototype here, so it keeps chain-context type 1, unlike a
  // node made by the factory.
  static DlgNodeCancelChoices sPrototype;
  return sPrototype;
}

void DlgNodeCancelChoices::RegisterClass() {
  // The temporary node exists only to reach the virtual GetClassFlags, and that call also fills
  // sClassFlags before its value is passed on.
  sClassInfo.Register("Cancel Choices", kClassID, &sCancelChoicesFactory,
                      DlgNodeCancelChoices().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeCancelChoices>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeCancelChoices> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mCancelGroup", &DlgNodeCancelChoices::mCancelGroup, eMetaMemberFlag_Mark20);
}
