#include "dialog/dlg/DlgNodeMarker.h"

#include "dialog/dlg/DlgNodeInstanceMarker.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

DlgNodeClassInfo DlgNodeMarker::sClassInfo;

namespace {

DlgNodeFactoryMarker gMarkerNodeFactory;

}  // namespace

DlgNodeMarker::DlgNodeMarker() : DlgNode(1) {}

DlgNodeMarker::DlgNodeMarker(const DlgNodeMarker& other) : DlgNode(other) {}

DlgNodeMarker::~DlgNodeMarker() = default;

MetaClassDescription* DlgNodeMarker::GetTypeDescription() { return ::GetTypeDescription<DlgNodeMarker>(); }

void DlgNodeMarker::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceMarker>(out, context, dlg);
}

Flags& DlgNodeMarker::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x1);
}

void DlgNodeMarker::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gMarkerNodeFactory; }

DlgNodeMarker& DlgNodeMarker::GetPrototype() {
  static DlgNodeMarker prototype;
  return prototype;
}

void DlgNodeMarker::RegisterClass() {
  sClassInfo.Register("Marker", kClassID, &gMarkerNodeFactory, DlgNodeMarker().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeMarker>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeMarker>(d, sMembers).AddBase<DlgNode>("Baseclass_DlgNode");
  MetaOperationList(d, sOperations).Add(4, &Meta::Handled);
}
