// The Parallel node, its elements and its element set (DlgNodeParallel.h).
#include "dialog/dlg/DlgNodeParallel.h"

#include "dialog/dlg/DlgNodeInstanceParallel.h"
#include "meta/MetaMemberDescription.h"

namespace {

DlgNodeFactoryParallel gParallelFactory;

}  // namespace

// --- PElement ---------------------------------------------------------------------------------

DlgChildClassInfo DlgNodeParallel::PElement::sClassInfo;
const String DlgNodeParallel::PElement::kTextKeyword("Element:");

DlgNodeParallel::PElement::~PElement() = default;

MetaClassDescription* DlgNodeParallel::PElement::GetTypeDescription() {
  return ::GetTypeDescription<DlgNodeParallel::PElement>();
}

void DlgNodeParallel::PElement::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                                               WeakPtr<DlgNode> node, DlgObjID childID) {
  CreateInstanceOf<DlgNodeInstanceParallel::ElemInstance>(out, parent, dlg, node, childID);
}

DlgNodeParallel::PElement& DlgNodeParallel::PElement::GetPrototype() {
  static PElement sPrototype;
  return sPrototype;
}

void DlgNodeParallel::PElement::RegisterClass() {
  sClassInfo.Register("PElement", kClassID, kParentClassID, &GetPrototype());
}

// --- DlgChildSetElement -----------------------------------------------------------------------

MetaClassDescription* DlgNodeParallel::DlgChildSetElement::GetChildTypeDescription() {
  return ::GetTypeDescription<DlgNodeParallel::PElement>();
}

MetaClassDescription* DlgNodeParallel::DlgChildSetElement::GetTypeDescription() {
  return ::GetTypeDescription<DlgNodeParallel::DlgChildSetElement>();
}

// --- DlgNodeParallel --------------------------------------------------------------------------

DlgNodeClassInfo DlgNodeParallel::sClassInfo;

DlgNodeParallel::DlgNodeParallel() : DlgNode(1) { AddChildSet(DlgChildSetName::kPElements, &mPElements); }

DlgNodeParallel::DlgNodeParallel(const DlgNodeParallel& other)
    : DlgNode(other), mPElements(other.mPElements), mElemUseCriteria(other.mElemUseCriteria) {
  AddChildSet(DlgChildSetName::kPElements, &mPElements);
}

DlgNodeParallel::~DlgNodeParallel() { mChildSets.clear(); }

MetaClassDescription* DlgNodeParallel::GetTypeDescription() { return ::GetTypeDescription<DlgNodeParallel>(); }

void DlgNodeParallel::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceParallel>(out, context, dlg);
}

Flags& DlgNodeParallel::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x62);
}

int32_t DlgNodeParallel::GetChildSets(DCArray<Ptr<DlgChildSet>>* out) {
  if (!out) return 0;
  out->Add(&mPElements);
  return out->GetSize();
}

void DlgNodeParallel::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gParallelFactory; }

DlgNodeParallel& DlgNodeParallel::GetPrototype() {
  static DlgNodeParallel sPrototype;
  return sPrototype;
}

void DlgNodeParallel::RegisterClass() {
  Ptr<DlgNodeFactory> factory;
  GetFactory(factory);
  sClassInfo.Register("Parallel", kClassID, factory.get(), DlgNodeParallel().GetClassFlags().mFlags,
                      &GetPrototype());
}

// --- Descriptions -----------------------------------------------------------------------------

void MetaBuilder<DlgNodeParallel>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeParallel> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mPElements", &DlgNodeParallel::mPElements, eMetaMemberFlag_Mark20);
  members.Add("mElemUseCriteria", &DlgNodeParallel::mElemUseCriteria, eMetaMemberFlag_Mark20);
}

void MetaBuilder<DlgNodeParallel::PElement>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeParallel::PElement>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}

void MetaBuilder<DlgNodeParallel::DlgChildSetElement>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgNodeParallel::DlgChildSetElement>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
