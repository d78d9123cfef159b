/*
 * Describes a link to the meta system as its id-owning base plus the required chain type.
 */
#include "dialog/dlg/DlgNodeLink.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

MetaClassDescription* DlgNodeLink::GetTypeDescription() { return ::GetTypeDescription<DlgNodeLink>(); }

void MetaBuilder<DlgNodeLink>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<DlgNodeLink> members(d, sMembers);
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner");
  members.Add("mRequiredCCType", &DlgNodeLink::mRequiredCCType);
  // The base's id is the target's, not the link's own; renewing it would cut the link, so this
  // handler does nothing.
  MetaOperationList(d, sOperations).Add(eMetaOp_RenewDlgObjIDs, &Meta::Handled);
}
