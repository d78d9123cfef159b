// The case set of a Conditional node (DlgChildSetConditionalCase.h).
#include "dialog/dlg/DlgChildSetConditionalCase.h"

#include "dialog/dlg/DlgConditionalCase.h"
#include "meta/MetaMemberDescription.h"

// The type of the cases held, as opposed to the set's own type below; :: selects the free template
// over the member function.
MetaClassDescription* DlgChildSetConditionalCase::GetChildTypeDescription() {
  return ::GetTypeDescription<DlgConditionalCase>();
}

MetaClassDescription* DlgChildSetConditionalCase::GetTypeDescription() {
  return ::GetTypeDescription<DlgChildSetConditionalCase>();
}

// One slot in sMembers for the one AddBase call; a further entry would need a larger array.
void MetaBuilder<DlgChildSetConditionalCase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgChildSetConditionalCase>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
