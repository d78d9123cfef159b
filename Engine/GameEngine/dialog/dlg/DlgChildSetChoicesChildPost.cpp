// The post-choice set of a Choices node (DlgChildSetChoicesChildPost.h).
#include "dialog/dlg/DlgChildSetChoicesChildPost.h"

#include "dialog/dlg/DlgChoicesChildPost.h"
#include "meta/MetaMemberDescription.h"

// Gives the type of the children, not of the set. Without the leading ::, name lookup would stop
// at the member GetTypeDescription and never reach the free template.
MetaClassDescription* DlgChildSetChoicesChildPost::GetChildTypeDescription() { return ::GetTypeDescription<DlgChoicesChildPost>(); }

// The cast entry calls this through the DlgChildSet part, so a holder of the base still gets this
// description.
MetaClassDescription* DlgChildSetChoicesChildPost::GetTypeDescription() { return ::GetTypeDescription<DlgChildSetChoicesChildPost>(); }

void MetaBuilder<DlgChildSetChoicesChildPost>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgChildSetChoicesChildPost>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
