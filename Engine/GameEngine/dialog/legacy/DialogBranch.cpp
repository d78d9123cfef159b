/*
 * Carries out the element operations of a branch over its three id lists. The walks take mItems,
 * then mEnterItems, then mExitItems; those that reach the items look each id up through
 * GetItemFromList and pass over an id without an item. Without a resource no id resolves, so
 * mpResource has to be set before linking, collecting or merging has any effect. Reading also
 * folds the two older single ids into their lists, so the other methods need to look only at the
 * lists.
 */
#include "dialog/legacy/DialogBranch.h"

#include "dialog/legacy/DialogResource.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

bool ListHolds(const DArray<int32_t>& list, int32_t id) {
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    if (list[i] == id) return true;
  }
  return false;
}

// The older single id joins its list; true when there was one.
bool ConvertSingleID(int32_t& id, DArray<int32_t>& list) {
  // With id 7, the list {3, 5} becomes {3, 5, 7}, while {3, 7} stays as it is; both answer true,
  // because the id itself changed from 7 to 0. An id of 0 means there was none.
  if (id == 0) return false;
  if (!ListHolds(list, id)) list.Add(id);
  id = 0;
  return true;
}

}  // namespace

DialogBranch::DialogBranch() : DialogBase(eDialogBranch) { OnCreated(); }

Handle<PropertySet> DialogBranch::GetDefaultProps() { return FindDefaultProps(kDefaultBranchProps); }

void DialogBranch::RemoveChildren() {
  for (DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    while (list->mSize > 0) {
      // The id leaves the list before the resource removes the item, so the list no longer names
      // an item that is going away. Shrinking first also ends the loop when there is no resource.
      // A list {4, 9} removes 9, then 4.
      const int32_t id = (*list)[--list->mSize];
      if (mpResource) mpResource->RemoveResItem(id);
    }
  }
}

void DialogBranch::CollectLangResIDs(DCArray<int32_t>& ids) {
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      if (Ptr<DialogItem> item = GetItemFromList(*list, i)) item->CollectLangResIDs(ids);
    }
  }
}

void DialogBranch::CountLangResIDs(Map<int32_t, int32_t>& counts) {
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      if (Ptr<DialogItem> item = GetItemFromList(*list, i)) item->CountLangResIDs(counts);
    }
  }
}

// Hands the call to the items instead of using the base version, so a branch with three empty
// lists does nothing here.
void DialogBranch::Refresh() {
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      if (Ptr<DialogItem> item = GetItemFromList(*list, i)) item->Refresh();
    }
  }
}

void DialogBranch::ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) {
  // The merged set lives only for this call and the branch keeps no copy, so a changed guide
  // reaches the items only when the merge is run again from above.
  Map<String, StyleGuideRef> merged;
  MergeOwnStyleGuides(inherited, merged);
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      if (Ptr<DialogItem> item = GetItemFromList(*list, i)) item->ResolveStyleGuides(merged);
    }
  }
}

bool DialogBranch::MoveChild(int32_t childID, bool up) {
  for (DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    const int32_t moved = MoveListEntry(*list, childID, up);
    // Only -1 moves the search on to the next list. An id that is first in mItems and also stands
    // in mExitItems answers 0 for a move up: the result is false and mExitItems is not touched.
    if (moved >= 0) return moved == 1;
  }
  return false;
}

bool DialogBranch::HasUIDs() {
  if (!DialogBase::HasUIDs()) return false;
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      Ptr<DialogItem> item = GetItemFromList(*list, i);
      // An id without an item does not count against the branch; only an item that exists and
      // lacks an id does.
      if (item && !item->HasUIDs()) return false;
    }
  }
  return true;
}

int32_t DialogBranch::GetID() {
  if (!mpResource) return -1;
  // The branch does not store its own table id, so it is found by comparing addresses, at a cost
  // that grows with the number of branches in the resource.
  for (const auto& entry : mpResource->mResBranches) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

void DialogBranch::LinkChildren() {
  for (const DArray<int32_t>* list : {&mItems, &mEnterItems, &mExitItems}) {
    for (int32_t i = 0; i < list->GetSize(); ++i) {
      if (Ptr<DialogItem> item = GetItemFromList(*list, i)) {
        // Copies mUID as it is now: if the branch's unique id changes later, the items keep the
        // old parent until LinkChildren runs again.
        item->mParentUID = mUID;
        item->LinkChildren();
      }
    }
  }
}

MetaClassDescription* DialogBranch::GetMetaClassDescription() { return ::GetTypeDescription<DialogBranch>(); }

Ptr<DialogItem> DialogBranch::GetItemFromList(const DArray<int32_t>& list, int32_t index) const {
  // The one place where list positions become items; callers may pass an index that is out of
  // range and get null.
  if (!mpResource || index < 0 || index >= list.GetSize()) return nullptr;
  return mpResource->GetResItem(list[index]);
}

bool DialogBranch::HasItemID(int32_t id) const {
  return ListHolds(mItems, id) || ListHolds(mEnterItems, id) || ListHolds(mExitItems, id);
}

int32_t DialogBranch::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  // The members go first, because the conversion below needs both the single ids and the lists
  // already read.
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  if (stream.GetMode() == MetaStream::eMode_Read) {
    DialogBranch& branch = *static_cast<DialogBranch*>(pObj);
    // Two separate calls with stored results: joining them with || would skip the exit id whenever
    // an enter id had been converted.
    const bool enter = ConvertSingleID(branch.mEnterItemID, branch.mEnterItems);
    const bool exit = ConvertSingleID(branch.mExitItemID, branch.mExitItems);
    if (enter || exit) stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
  }
  return eMetaOpResult_Succeeded;
}

int32_t DialogBranch::OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj || !pInfo) return eMetaOpResult_Failed;
  DialogBranch& branch = *static_cast<DialogBranch*>(pObj);
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  if (static_cast<GetObjectsOfTypeInfo*>(pInfo)->mFlags & DialogElementMeta::kEmbeddedObjects) {
    for (const DArray<int32_t>* list : {&branch.mItems, &branch.mEnterItems, &branch.mExitItems}) {
      for (int32_t i = 0; i < list->GetSize(); ++i) {
        // An id without an item arrives as null, which the helper ignores.
        DialogElementMeta::GetObjectsOfType(branch.GetItemFromList(*list, i).get(), pInfo);
      }
    }
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DialogBranch>::BuildTypeDescription(MetaClassDescription& d) {
  // The array sizes match the entries added below: three operations, and the base part plus nine
  // members. Another entry needs a larger array. The members are added in stored order, so moving
  // one changes the stored form.
  static MetaOperationDescription sOperations[3];
  static MetaMemberDescription sMembers[10];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DialogBranch::OnSerialize);
  operations.Add(4, &DialogBase::OnNothing);
  operations.Add(eMetaOp_GetObjectsOfType, &DialogBranch::OnGetObjectsOfType);
  MetaMemberList<DialogBranch> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mName", &DialogBranch::mName);
  members.Add("mItems", &DialogBranch::mItems);
  members.Add("mEnterItemID", &DialogBranch::mEnterItemID);
  members.Add("mExitItemID", &DialogBranch::mExitItemID);
  members.Add("mEnterItems", &DialogBranch::mEnterItems);
  members.Add("mExitItems", &DialogBranch::mExitItems);
  members.Add("mEnterScript", &DialogBranch::mEnterScript);
  members.Add("mExitScript", &DialogBranch::mExitScript);
  members.Add("mPersistBGChore", &DialogBranch::mPersistBGChore);
}
