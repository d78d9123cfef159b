/*
 * Implements the dialog element that refers to one language database line: it reports that line's
 * id to collectors, can be pointed at another, finds its own id through the resource's table, and
 * describes its members for serialisation.
 */
#include "dialog/legacy/DialogLine.h"

#include "dialog/legacy/DialogResource.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

DialogLine::DialogLine() : DialogBase(eDialogLine) { OnCreated(); }

DialogLine::DialogLine(const DialogLine& other) : DialogBase(eDialogLine), mLangResProxy(other.mLangResProxy) {
  CopyFrom(other);
  OnCreated();
}

Handle<PropertySet> DialogLine::GetDefaultProps() { return FindDefaultProps(kDefaultLineProps); }

void DialogLine::CollectLangResIDs(DCArray<int32_t>& ids) { ids.Add(mLangResProxy.mLangID); }

void DialogLine::CountLangResIDs(Map<int32_t, int32_t>& counts) { ++counts[mLangResProxy.mLangID]; }

// A line does not store its id, so the resource's table is searched for this very object; the cost
// grows with the table. -1 means no resource or not listed.
int32_t DialogLine::GetID() {
  if (!mpResource) return -1;
  for (const auto& entry : mpResource->mResLines) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

void DialogLine::RemapLangResID(int32_t id) {
  if (mLangResProxy.IsLocal()) return;
  mLangResProxy.mLangID = id;
  mLangResProxy.Refresh();
}

MetaClassDescription* DialogLine::GetMetaClassDescription() { return ::GetTypeDescription<DialogLine>(); }

void MetaBuilder<DialogLine>::BuildTypeDescription(MetaClassDescription& d) {
  // The arrays are sized for exactly the one operation and two members added below, so another
  // entry needs a larger array.
  static MetaOperationDescription sOperations[1];
  static MetaMemberDescription sMembers[2];
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  MetaMemberList<DialogLine> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mLangResProxy", &DialogLine::mLangResProxy);
}
