// The pre-choice set of a Choices node (DlgChildSetChoicesChildPre.h).
#include "dialog/dlg/DlgChildSetChoicesChildPre.h"

#include "dialog/dlg/DlgChoicesChildPre.h"
#include "meta/MetaMemberDescription.h"

// Gives the type of the set's elements; the leading :: reaches past the member of the same name to
// the free template.
MetaClassDescription* DlgChildSetChoicesChildPre::GetChildTypeDescription() { return ::GetTypeDescription<DlgChoicesChildPre>(); }

MetaClassDescription* DlgChildSetChoicesChildPre::GetTypeDescription() { return ::GetTypeDescription<DlgChildSetChoicesChildPre>(); }

// The set has no members of its own to describe, so the base is the single entry in sMembers.
void MetaBuilder<DlgChildSetChoicesChildPre>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgChildSetChoicesChildPre>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
}
