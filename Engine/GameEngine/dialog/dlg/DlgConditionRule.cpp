/*
 * Makes the run-time instance of a rule condition and describes the type, with its base and its
 * rule as members, to the meta system.
 */
#include "dialog/dlg/DlgConditionRule.h"

#include <new>

#include "dialog/dlg/DlgConditionInstanceRule.h"
#include "meta/MetaMemberDescription.h"

DlgConditionInstance* DlgConditionRule::CreateInstance() {
  // Null when memory runs out; the instance reaches this condition weakly and does not keep it
  // alive.
  return new (std::nothrow) DlgConditionInstanceRule(WeakPtr<DlgCondition>(this));
}

MetaClassDescription* DlgConditionRule::GetTypeDescription() { return ::GetTypeDescription<DlgConditionRule>(); }

void MetaBuilder<DlgConditionRule>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgConditionRule> members(d, sMembers);
  members.AddBase<DlgCondition>("Baseclass_DlgCondition");
  members.Add("mRule", &DlgConditionRule::mRule);
}
