/*
 * Makes the run-time instance of an input condition and describes the type to the meta system.
 */
#include "dialog/dlg/DlgConditionInput.h"

#include <new>

#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "meta/MetaMemberDescription.h"

DlgConditionInstance* DlgConditionInput::CreateInstance() {
  // A nothrow new gives null when memory runs out; DlgConditionSetInstance leaves such a condition
  // out.
  return new (std::nothrow) DlgConditionInstanceInput(WeakPtr<DlgCondition>(this));
}

MetaClassDescription* DlgConditionInput::GetTypeDescription() { return ::GetTypeDescription<DlgConditionInput>(); }

void MetaBuilder<DlgConditionInput>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgConditionInput>(d, sMembers).AddBase<DlgCondition>("Baseclass_DlgCondition");
}
