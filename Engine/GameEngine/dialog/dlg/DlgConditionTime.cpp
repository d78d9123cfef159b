#include "dialog/dlg/DlgConditionTime.h"

#include <new>

#include "dialog/dlg/DlgConditionInstanceTime.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

DlgConditionInstance* DlgConditionTime::CreateInstance() {
  return new (std::nothrow) DlgConditionInstanceTime(WeakPtr<DlgCondition>(this));
}

MetaClassDescription* DlgConditionTime::GetTypeDescription() { return ::GetTypeDescription<DlgConditionTime>(); }

void MetaBuilder<DlgConditionTime>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  static MetaEnumDescription sDurations[2];
  MetaMemberList<DlgConditionTime> members(d, sMembers);
  members.AddBase<DlgCondition>("Baseclass_DlgCondition");
  MetaMemberDescription& duration =
      members.Add("mDurationClass", &DlgConditionTime::mDurationClass, eMetaMemberFlag_EnumInt);
  // Each value goes in front of the list: added last, listed first.
  MetaEnumList(duration, sDurations)
      .Add("eTimed", DlgConditionTime::eTimed)
      .Add("eIndefinitely", DlgConditionTime::eIndefinitely);
  members.Add("mSeconds", &DlgConditionTime::mSeconds);
}
