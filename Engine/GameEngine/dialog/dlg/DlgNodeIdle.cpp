// The Idle node (DlgNodeIdle.h).
#include "dialog/dlg/DlgNodeIdle.h"

#include "chore/Chore.h"
#include "dialog/dlg/DlgNodeInstanceIdle.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Creates, registers and describes the idle node kind; the work of a running node lies in
// DlgNodeInstanceIdle, which CreateInstance makes. One static factory object serves both
// GetFactory and the class record, so both routes hand out the same maker. RegisterClass must run
// before sClassInfo is of use, and it also brings the class flags and the prototype into being.
DlgNodeFactoryIdle sIdleNodeFactory;

}  // namespace

DlgNodeClassInfo DlgNodeIdle::sClassInfo;
Flags DlgNodeIdle::sClassFlags;

DlgNodeIdle::DlgNodeIdle() : DlgNode(1) {}

// The fields are listed by hand: one added to the class keeps its default value in a copy until it
// is named here too.
DlgNodeIdle::DlgNodeIdle(const DlgNodeIdle& other)
    : DlgNode(other),
      mhIdle(other.mhIdle),
      mTransitionTimeOverride(other.mTransitionTimeOverride),
      mTransitionStyleOverride(other.mTransitionStyleOverride),
      mIdleSlot(other.mIdleSlot),
      mOverrideOptionTime(other.mOverrideOptionTime),
      mOverrideOptionStyle(other.mOverrideOptionStyle) {}

DlgNodeIdle::~DlgNodeIdle() = default;

MetaClassDescription* DlgNodeIdle::GetTypeDescription() { return ::GetTypeDescription<DlgNodeIdle>(); }

void DlgNodeIdle::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceIdle>(out, context, dlg);
}

Flags& DlgNodeIdle::GetClassFlags() { return ClassFlags(sClassFlags, 0x1); }

void DlgNodeIdle::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sIdleNodeFactory; }

DlgNodeIdle& DlgNodeIdle::GetPrototype() {
  static DlgNodeIdle sPrototype;
  return sPrototype;
}

void DlgNodeIdle::RegisterClass() {
  // The temporary node is there only because GetClassFlags is virtual and needs an object; the
  // prototype is a function-local static, so its address stays good after this call.
  sClassInfo.Register("Idle", kClassID, &sIdleNodeFactory, DlgNodeIdle().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeIdle>::BuildTypeDescription(MetaClassDescription& d) {
  // Exactly enough room for the base and the six fields added below; another member needs a larger
  // array.
  static MetaMemberDescription sMembers[7];
  static MetaEnumDescription sTimeOptions[2];
  static MetaEnumDescription sStyleOptions[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeIdle> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mhIdle", &DlgNodeIdle::mhIdle);
  // The entries follow the stored order, not the order of the fields in the class, so moving one
  // changes the stored form.
  MetaMemberDescription& time = members.Add("mOverrideOptionTime", &DlgNodeIdle::mOverrideOptionTime,
                                            eMetaMemberFlag_EnumInt);
  MetaEnumList(time, sTimeOptions)
      .Add("eUseDefaults", DlgNodeIdle::eUseDefaults)
      .Add("eOverride", DlgNodeIdle::eOverride);
  MetaMemberDescription& style = members.Add("mOverrideOptionStyle", &DlgNodeIdle::mOverrideOptionStyle,
                                             eMetaMemberFlag_EnumInt);
  MetaEnumList(style, sStyleOptions)
      .Add("eUseDefaults", DlgNodeIdle::eUseDefaults)
      .Add("eOverride", DlgNodeIdle::eOverride);
  members.Add("mTransitionTimeOverride", &DlgNodeIdle::mTransitionTimeOverride);
  members.Add("mTransitionStyleOverride", &DlgNodeIdle::mTransitionStyleOverride, eMetaMemberFlag_Mark20);
  members.Add("mIdleSlot", &DlgNodeIdle::mIdleSlot, eMetaMemberFlag_Mark20);
}
