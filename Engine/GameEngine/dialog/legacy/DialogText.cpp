/*
 * Lets a stand-alone text report its language-resource id for collecting and counting, find its
 * own table id, and describe its members to the meta system.
 */
#include "dialog/legacy/DialogText.h"

#include "dialog/legacy/DialogResource.h"
#include "meta/MetaMemberDescription.h"

DialogText::DialogText() : DialogBase(eDialogText) { OnCreated(); }

void DialogText::CollectLangResIDs(DCArray<int32_t>& ids) { ids.Add(mLangResProxy.mLangID); }

void DialogText::CountLangResIDs(Map<int32_t, int32_t>& counts) { ++counts[mLangResProxy.mLangID]; }

// Compares addresses through the whole text table, so the cost grows with the table. The answer is
// -1 without a resource, or when the table does not hold this object.
int32_t DialogText::GetID() {
  if (!mpResource) return -1;
  for (const auto& entry : mpResource->mResTexts) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

MetaClassDescription* DialogText::GetMetaClassDescription() { return ::GetTypeDescription<DialogText>(); }

// The arrays fit exactly one operation and three members, counting the base as a member; a further
// member needs a larger sMembers.
void MetaBuilder<DialogText>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[1];
  static MetaMemberDescription sMembers[3];
  MetaOperationList(d, sOperations).Add(4, &DialogBase::OnNothing);
  MetaMemberList<DialogText> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mName", &DialogText::mName);
  members.Add("mLangResProxy", &DialogText::mLangResProxy);
}
