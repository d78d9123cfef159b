// The Conditional node (DlgNodeConditional.h).
#include "dialog/dlg/DlgNodeConditional.h"

#include "dialog/dlg/DlgNodeInstanceConditional.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Builds the dialog node that branches into one set of cases and registers its kind with a
// factory, flag mask and prototype. Both constructors enter the node's own case set in the
// child-set map kept by the base, and the destructor empties that map. RegisterClass must run
// before a walk of the node registry can meet this kind.
DlgNodeFactoryConditional gConditionalFactory;

}  // namespace

DlgNodeClassInfo DlgNodeConditional::sClassInfo;

DlgNodeConditional::DlgNodeConditional() : DlgNode(1) { AddChildSet(DlgChildSetName::kCases, &mCases); }

DlgNodeConditional::DlgNodeConditional(const DlgNodeConditional& other) : DlgNode(other), mCases(other.mCases) {
  // The map refers to a set that is a member, so a copy has to enter its own mCases, not the
  // source's.
  AddChildSet(DlgChildSetName::kCases, &mCases);
}

// This body runs before mCases is destroyed, while the map belongs to the base and goes later;
// left filled, it would still refer to a dead set.
DlgNodeConditional::~DlgNodeConditional() { mChildSets.clear(); }

MetaClassDescription* DlgNodeConditional::GetTypeDescription() { return ::GetTypeDescription<DlgNodeConditional>(); }

void DlgNodeConditional::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceConditional>(out, context, dlg);
}

Flags& DlgNodeConditional::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x62);
}

int32_t DlgNodeConditional::GetChildSets(DCArray<Ptr<DlgChildSet>>* out) {
  if (!out) return 0;
  out->Add(&mCases);
  // Counts the whole array, not just this addition: an array that arrives with 3 sets gives 4.
  return out->GetSize();
}

void DlgNodeConditional::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gConditionalFactory; }

DlgNodeConditional& DlgNodeConditional::GetPrototype() {
  static DlgNodeConditional sPrototype;
  return sPrototype;
}

void DlgNodeConditional::RegisterClass() {
  Ptr<DlgNodeFactory> factory;
  GetFactory(factory);
  sClassInfo.Register("Conditional", kClassID, factory.get(), DlgNodeConditional().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeConditional>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeConditional> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mCases", &DlgNodeConditional::mCases, eMetaMemberFlag_Mark20);
}
