// The Sequence node, its elements and its element set (DlgNodeSequence.h).
#include "dialog/dlg/DlgNodeSequence.h"

#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "meta/MetaMemberDescription.h"

namespace {

DlgNodeFactorySequence gSequenceFactory;

// The flag that the "eMaxPlusOne" entry of mRepeat carries.
constexpr uint32_t kSequenceEnumEntryMark20 = 0x20;

}  // namespace

// --- Element ----------------------------------------------------------------------------------

DlgChildClassInfo DlgNodeSequence::Element::sClassInfo;
const String DlgNodeSequence::Element::kTextKeyword("Element:");

DlgNodeSequence::Element::~Element() = default;

MetaClassDescription* DlgNodeSequence::Element::GetTypeDescription() {
  return ::GetTypeDescription<DlgNodeSequence::Element>();
}

void DlgNodeSequence::Element::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                                              WeakPtr<DlgNode> node, DlgObjID childID) {
  CreateInstanceOf<DlgNodeInstanceSequence::ElemInstance>(out, parent, dlg, node, childID);
}

DlgNodeSequence::Element& DlgNodeSequence::Element::GetPrototype() {
  static Element sPrototype;
  return sPrototype;
}

void DlgNodeSequence::Element::RegisterClass() {
  sClassInfo.Register("Element", kClassID, kParentClassID, &GetPrototype());
}

// --- DlgChildSetElement -----------------------------------------------------------------------

MetaClassDescription* DlgNodeSequence::DlgChildSetElement::GetChildTypeDescription() {
  return ::GetTypeDescription<DlgNodeSequence::Element>();
}

MetaClassDescription* DlgNodeSequence::DlgChildSetElement::GetTypeDescription() {
  return ::GetTypeDescription<DlgNodeSequence::DlgChildSetElement>();
}

// --- DlgNodeSequence --------------------------------------------------------------------------

DlgNodeClassInfo DlgNodeSequence::sClassInfo;

DlgNodeSequence::DlgNodeSequence() : DlgNode(1) { AddChildSet(DlgChildSetName::kElements, &mElements); }

DlgNodeSequence::DlgNodeSequence(const DlgNodeSequence& other)
    : DlgNode(other),
      mPlaybackMode(other.mPlaybackMode),
      mLifetimeMode(other.mLifetimeMode),
      mElements(other.mElements),
      mElemUseCriteria(other.mElemUseCriteria) {
  AddChildSet(DlgChildSetName::kElements, &mElements);
}

DlgNodeSequence::~DlgNodeSequence() { mChildSets.clear(); }

MetaClassDescription* DlgNodeSequence::GetTypeDescription() { return ::GetTypeDescription<DlgNodeSequence>(); }

void DlgNodeSequence::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceSequence>(out, context, dlg);
}

Flags& DlgNodeSequence::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x62);
}

int32_t DlgNodeSequence::GetChildSets(DCArray<Ptr<DlgChildSet>>* out) {
  if (!out) return 0;
  out->Add(&mElements);
  return out->GetSize();
}

void DlgNodeSequence::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gSequenceFactory; }

DlgNodeSequence& DlgNodeSequence::GetPrototype() {
  static DlgNodeSequence sPrototype;
  return sPrototype;
}

void DlgNodeSequence::RegisterClass() {
  Ptr<DlgNodeFactory> factory;
  GetFactory(factory);
  sClassInfo.Register("Sequence", kClassID, factory.get(), DlgNodeSequence().GetClassFlags().mFlags,
                      &GetPrototype());
}

// --- Descriptions -----------------------------------------------------------------------------

void MetaBuilder<DlgNodeSequence>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[5];
  static MetaEnumDescription sPlayback[2];
  static MetaEnumDescription sLifetime[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeSequence> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mElements", &DlgNodeSequence::mElements, eMetaMemberFlag_Mark20);
  MetaEnumList(members.Add("mPlaybackMode", &DlgNodeSequence::mPlaybackMode, eMetaMemberFlag_EnumInt), sPlayback)
      .Add("eShuffle", DlgNodeSequence::eShuffle)
      .Add("eSequential", DlgNodeSequence::eSequential);
  MetaEnumList(members.Add("mLifetimeMode", &DlgNodeSequence::mLifetimeMode, eMetaMemberFlag_EnumInt), sLifetime)
      .Add("eSingleSequenceRepeatFinal", DlgNodeSequence::eSingleSequenceRepeatFinal)
      .Add("eSingleSequence", DlgNodeSequence::eSingleSequence)
      .Add("eLooping", DlgNodeSequence::eLooping);
  members.Add("mElemUseCriteria", &DlgNodeSequence::mElemUseCriteria, eMetaMemberFlag_Mark20);
}

void MetaBuilder<DlgNodeSequence::Element>::BuildTypeDescription(MetaClassDescription& d) {
  using Element = DlgNodeSequence::Element;
  static MetaMemberDescription sMembers[3];
  static MetaEnumDescription sRepeat[8];
  static MetaEnumDescription sPosition[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<Element> members(d, sMembers);
  members.AddBase<DlgChild>("Baseclass_DlgChild");
  MetaEnumList(members.Add("mRepeat", &Element::mRepeat, eMetaMemberFlag_EnumInt), sRepeat)
      .Add("eMaxPlusOne", Element::eMaxPlusOne)
      .Add("eIndefinitely", Element::eIndefinitely)
      .Add("eSix", Element::eSix)
      .Add("eFive", Element::eFive)
      .Add("eFour", Element::eFour)
      .Add("eThree", Element::eThree)
      .Add("eTwo", Element::eTwo)
      .Add("eOne", Element::eOne);
  sRepeat[0].mFlags = kSequenceEnumEntryMark20;
  MetaEnumList(members.Add("mPlayPosition", &Element::mPlayPosition, eMetaMemberFlag_EnumInt), sPosition)
      .Add("eLast", Element::eLast)
      .Add("eFirst", Element::eFirst)
      .Add("eUnspecified", Element::eUnspecified);
}

void MetaBuilder<DlgNodeSequence::DlgChildSetElement>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgNodeSequence::DlgChildSetElement>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
