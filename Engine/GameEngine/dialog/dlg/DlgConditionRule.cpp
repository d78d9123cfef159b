#include "dialog/dlg/DlgConditionRule.h"

#include "meta/MetaMemberDescription.h"

DlgConditionInstance* DlgConditionRule::CreateInstance() { return nullptr; }

MetaClassDescription* DlgConditionRule::GetTypeDescription() { return ::GetTypeDescription<DlgConditionRule>(); }

void MetaBuilder<DlgConditionRule>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgConditionRule> members(d, sMembers);
  members.AddBase<DlgCondition>("Baseclass_DlgCondition");
  members.Add("mRule", &DlgConditionRule::mRule);
}
