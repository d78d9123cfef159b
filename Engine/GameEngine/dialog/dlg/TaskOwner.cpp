/*
 * Registers the type's description: the task id as a flagged member, and a stock handler for one
 * operation id.
 */
#include "dialog/dlg/TaskOwner.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

// Names TaskOwner itself; a derived class overrides it so that the cast through this base reports
// the complete type.
MetaClassDescription* TaskOwner::GetTypeDescription() { return ::GetTypeDescription<TaskOwner>(); }

void MetaBuilder<TaskOwner>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<TaskOwner>(d, sMembers).Add("mTaskID", &TaskOwner::mTaskID, eMetaMemberFlag_Mark20);
  MetaOperationList(d, sOperations).Add(4, &Meta::Handled);  // id 4: nothing to do
}
