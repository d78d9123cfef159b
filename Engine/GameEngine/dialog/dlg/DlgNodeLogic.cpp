// The Logic node (DlgNodeLogic.h).
#include "dialog/dlg/DlgNodeLogic.h"

#include "dialog/dlg/DlgNodeInstanceLogic.h"
#include "meta/MetaMemberDescription.h"

namespace {

DlgNodeFactoryLogic sLogicNodeFactory;

}  // namespace

DlgNodeClassInfo DlgNodeLogic::sClassInfo;
Flags DlgNodeLogic::sClassFlags;

DlgNodeLogic::DlgNodeLogic() : DlgNode(1) {}

DlgNodeLogic::DlgNodeLogic(const DlgNodeLogic& other) : DlgNode(other), mRule(other.mRule) {}

DlgNodeLogic::~DlgNodeLogic() = default;

MetaClassDescription* DlgNodeLogic::GetTypeDescription() { return ::GetTypeDescription<DlgNodeLogic>(); }

void DlgNodeLogic::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceLogic>(out, context, dlg);
}

Flags& DlgNodeLogic::GetClassFlags() { return ClassFlags(sClassFlags, 0x1); }

void DlgNodeLogic::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sLogicNodeFactory; }

DlgNodeLogic& DlgNodeLogic::GetPrototype() {
  static DlgNodeLogic sPrototype;
  return sPrototype;
}

void DlgNodeLogic::RegisterClass() {
  sClassInfo.Register("Logic", kClassID, &sLogicNodeFactory, DlgNodeLogic().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeLogic>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeLogic> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mRule", &DlgNodeLogic::mRule);
}
