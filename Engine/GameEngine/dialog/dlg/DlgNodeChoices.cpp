// The Choices node (DlgNodeChoices.h).
#include "dialog/dlg/DlgNodeChoices.h"

#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "meta/MetaMemberDescription.h"

namespace {

DlgNodeFactoryChoices gChoicesFactory;

}  // namespace

DlgNodeClassInfo DlgNodeChoices::sClassInfo;

DlgNodeChoices::DlgNodeChoices() : DlgNode(1) { EnterChildSets(); }

// The child-set map holds pointers to member sets, so the copy must enter its own sets; entries
// taken from the other node would lead into that node and dangle once it is gone.
DlgNodeChoices::DlgNodeChoices(const DlgNodeChoices& other)
    : DlgNode(other), mChoices(other.mChoices), mPreChoice(other.mPreChoice), mPostChoice(other.mPostChoice) {
  EnterChildSets();
}

// The member sets are destroyed after this body but before the base that holds the map, so
// clearing it here keeps the map from pointing at dead sets.
DlgNodeChoices::~DlgNodeChoices() { mChildSets.clear(); }

void DlgNodeChoices::EnterChildSets() {
  AddChildSet(DlgChildSetName::kChoices, &mChoices);
  AddChildSet(DlgChildSetName::kPreChoices, &mPreChoice);
  AddChildSet(DlgChildSetName::kPostChoices, &mPostChoice);
}

MetaClassDescription* DlgNodeChoices::GetTypeDescription() { return ::GetTypeDescription<DlgNodeChoices>(); }

void DlgNodeChoices::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceChoices>(out, context, dlg);
}

Flags& DlgNodeChoices::GetClassFlags() {
  static Flags sClassFlags;
  // 0x61 is 0x40 | 0x20 | 0x1; the 0x1 bit is what makes the action chain context accept this
  // kind.
  return ClassFlags(sClassFlags, 0x61);
}

// Appends without clearing and returns the whole array's size, so an array that already held 2
// entries gives 5, not 3.
int32_t DlgNodeChoices::GetChildSets(DCArray<Ptr<DlgChildSet>>* out) {
  if (!out) return 0;
  out->Add(&mPreChoice);
  out->Add(&mChoices);
  out->Add(&mPostChoice);
  return out->GetSize();
}

DlgChoicesChildPre* DlgNodeChoices::GetFirstPreChoice() const {
  // The cast turns both a null child and a child of another class into null, so callers have one
  // case to check.
  return dynamic_cast<DlgChoicesChildPre*>(mPreChoice.GetChild(0).get());
}

DlgChoicesChildPost* DlgNodeChoices::GetFirstPostChoice() const {
  return dynamic_cast<DlgChoicesChildPost*>(mPostChoice.GetChild(0).get());
}

void DlgNodeChoices::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gChoicesFactory; }

DlgNodeChoices& DlgNodeChoices::GetPrototype() {
  static DlgNodeChoices sPrototype;
  return sPrototype;
}

void DlgNodeChoices::RegisterClass() {
  Ptr<DlgNodeFactory> factory;
  GetFactory(factory);
  // The flags are read from a temporary node because GetClassFlags is virtual and needs an object;
  // the record keeps the prototype's address, which stays valid because it is a function-local
  // static.
  sClassInfo.Register("Choices", kClassID, factory.get(), DlgNodeChoices().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeChoices>::BuildTypeDescription(MetaClassDescription& d) {
  // One slot each for the base and the three sets; another member needs a larger array.
  static MetaMemberDescription sMembers[4];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeChoices> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mChoices", &DlgNodeChoices::mChoices, eMetaMemberFlag_Mark20);
  members.Add("mPreChoice", &DlgNodeChoices::mPreChoice, eMetaMemberFlag_Mark20);
  members.Add("mPostChoice", &DlgNodeChoices::mPostChoice, eMetaMemberFlag_Mark20);
}
