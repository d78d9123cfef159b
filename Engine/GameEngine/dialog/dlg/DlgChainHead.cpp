/*
 * Builds a chain head, with a fresh id only on request, and describes it to the meta system as its
 * id base followed by the link to its first node.
 */
#include "dialog/dlg/DlgChainHead.h"

#include "meta/MetaMemberDescription.h"

DlgChainHead::DlgChainHead(bool newID) {
  if (newID) AssignNewID();
}

MetaClassDescription* DlgChainHead::GetTypeDescription() { return ::GetTypeDescription<DlgChainHead>(); }

void MetaBuilder<DlgChainHead>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgChainHead> members(d, sMembers);
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner");
  members.Add("mLink", &DlgChainHead::mLink);
}
