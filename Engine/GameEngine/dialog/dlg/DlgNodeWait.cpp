/*
 * Implements a node built from two bases, DlgNode and DlgConditionSet, and registers it with the
 * dialog system. The conditions live in the second base, so copying and describing the node must
 * cover both parts. RegisterClass fills sClassInfo, and CreateInstance makes the
 * DlgNodeInstanceWait that runs the node.
 */
#include "dialog/dlg/DlgNodeWait.h"

#include "dialog/dlg/DlgNodeInstanceWait.h"
#include "meta/MetaMemberDescription.h"

DlgNodeClassInfo DlgNodeWait::sClassInfo;

namespace {

DlgNodeFactoryWait gWaitNodeFactory;

}  // namespace

DlgNodeWait::DlgNodeWait() : DlgNode(1) {}

// Both bases are named because a copy constructor that left out DlgConditionSet would
// default-construct it and lose the conditions.
DlgNodeWait::DlgNodeWait(const DlgNodeWait& other) : DlgNode(other), DlgConditionSet(other) {}

DlgNodeWait::~DlgNodeWait() = default;

MetaClassDescription* DlgNodeWait::GetTypeDescription() { return ::GetTypeDescription<DlgNodeWait>(); }

void DlgNodeWait::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceWait>(out, context, dlg);
}

Flags& DlgNodeWait::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x1);
}

void DlgNodeWait::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gWaitNodeFactory; }

DlgNodeWait& DlgNodeWait::GetPrototype() {
  static DlgNodeWait prototype;
  return prototype;
}

void DlgNodeWait::RegisterClass() {
  sClassInfo.Register("Wait", kClassID, &gWaitNodeFactory, DlgNodeWait().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeWait>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeWait> members(d, sMembers);
  // The two bases are entered in stored order, node part first; swapping them would change the
  // stored form.
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.AddBase<DlgConditionSet>("Baseclass_DlgConditionSet");
}
