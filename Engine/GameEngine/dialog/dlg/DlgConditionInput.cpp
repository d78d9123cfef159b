#include "dialog/dlg/DlgConditionInput.h"

#include "meta/MetaMemberDescription.h"

DlgConditionInstance* DlgConditionInput::CreateInstance() { return nullptr; }

MetaClassDescription* DlgConditionInput::GetTypeDescription() { return ::GetTypeDescription<DlgConditionInput>(); }

void MetaBuilder<DlgConditionInput>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgConditionInput>(d, sMembers).AddBase<DlgCondition>("Baseclass_DlgCondition");
}
