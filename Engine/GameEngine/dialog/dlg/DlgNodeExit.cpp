// The Exit node (DlgNodeExit.h).
#include "dialog/dlg/DlgNodeExit.h"

#include "dialog/dlg/DlgNodeInstanceExit.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Supplies the exit node kind, which adds no stored data to the node base: it creates the matching
// instance and registers a factory, flag mask and prototype for the kind.
DlgNodeFactoryExit sExitNodeFactory;

}  // namespace

DlgNodeClassInfo DlgNodeExit::sClassInfo;
Flags DlgNodeExit::sClassFlags;

DlgNodeExit::DlgNodeExit() : DlgNode(1) {}

DlgNodeExit::DlgNodeExit(const DlgNodeExit& other) : DlgNode(other) {}

DlgNodeExit::~DlgNodeExit() = default;

MetaClassDescription* DlgNodeExit::GetTypeDescription() { return ::GetTypeDescription<DlgNodeExit>(); }

void DlgNodeExit::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceExit>(out, context, dlg);
}

// A criteria mask of 0x1 matches this kind and also Exchange (0x51), but not Conditional (0x62),
// whose lowest bit is clear.
Flags& DlgNodeExit::GetClassFlags() { return ClassFlags(sClassFlags, 0x1); }

void DlgNodeExit::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sExitNodeFactory; }

DlgNodeExit& DlgNodeExit::GetPrototype() {
  static DlgNodeExit sPrototype;
  return sPrototype;
}

void DlgNodeExit::RegisterClass() {
  // GetPrototype builds its node on the first call and returns the same one afterwards, so the
  // record's pointer stays valid after this returns.
  sClassInfo.Register("Exit", kClassID, &sExitNodeFactory, DlgNodeExit().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeExit>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeExit>(d, sMembers).AddBase<DlgNode>("Baseclass_DlgNode");
}
