// The choice set of a Choices node (DlgChildSetChoice.h).
#include "dialog/dlg/DlgChildSetChoice.h"

#include "dialog/dlg/DlgChoice.h"
#include "meta/MetaMemberDescription.h"

// Names the element type, while GetTypeDescription below names the container. The leading :: is
// needed because the plain name would find the member function.
MetaClassDescription* DlgChildSetChoice::GetChildTypeDescription() { return ::GetTypeDescription<DlgChoice>(); }

MetaClassDescription* DlgChildSetChoice::GetTypeDescription() { return ::GetTypeDescription<DlgChildSetChoice>(); }

// sMembers needs one slot per AddBase call; here that is one.
void MetaBuilder<DlgChildSetChoice>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgChildSetChoice>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
