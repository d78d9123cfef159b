/*
 * Describes the id part shared by dialog objects and handles the operation that renews ids. The
 * handler changes the owner's own id first and then passes the operation on to the members, so
 * objects nested inside are reached too.
 */
#include "dialog/dlg/DlgObjIDOwner.h"

#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

namespace {

// Id 31 on an owner that exists: a new id, then every member in turn.
int32_t RenewOwnerID(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                     void* pUserData) {
  // No object means nothing to renew, which counts as success.
  if (!pObj) return 1;
  // A cast from void* adjusts nothing, so pObj must point at the DlgObjIDOwner part itself, not at
  // a larger object that holds it elsewhere.
  static_cast<DlgObjIDOwner*>(pObj)->AssignNewID();
  return Meta::PerformOperationOnMembers(pObj, pObjDescription, pContext, eMetaOp_RenewDlgObjIDs,
                                         &Meta::DefaultRenewDlgObjIDs, pUserData)
             ? 1
             : 0;
}

}  // namespace

MetaClassDescription* DlgObjIDOwner::GetTypeDescription() { return ::GetTypeDescription<DlgObjIDOwner>(); }

void* DlgObjIDOwner::GetMetaObject() { return this; }

void DlgObjIDOwner::AssignNewID() { mDlgObjID = DlgObjID(Symbol(String())); }

void MetaBuilder<DlgObjIDOwner>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<DlgObjIDOwner>(d, sMembers).Add("mDlgObjID", &DlgObjIDOwner::mDlgObjID, eMetaMemberFlag_Mark20);
  MetaOperationList(d, sOperations).Add(eMetaOp_RenewDlgObjIDs, &RenewOwnerID);
}
