/*
 * Applies each whole-dialog operation to the branches by walking mBranches in play order and
 * turning every id into a branch through mpResource. The list holds only ids, so without a
 * resource, or for an id it cannot resolve, GetBranch gives null and the walks skip that entry.
 * Style guides and parent UIDs pass down from here, while language ids and UID checks are gathered
 * back up.
 */
#include "dialog/legacy/DialogDialog.h"

#include "dialog/legacy/DialogResource.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"

// A virtual call made by OnCreated from this body reaches the overrides of this class; made from
// the DialogBase constructor it would not.
DialogDialog::DialogDialog() : DialogBase(eDialogDialog) { OnCreated(); }

Handle<PropertySet> DialogDialog::GetDefaultProps() { return FindDefaultProps(kDefaultDialogProps); }

// Each id leaves the list before its branch is removed, so the list never names a branch already
// gone. With ids 7 and 9, 9 goes first. Without a resource the list is still emptied.
void DialogDialog::RemoveChildren() {
  while (mBranches.mSize > 0) {
    const int32_t id = mBranches[--mBranches.mSize];
    if (mpResource) mpResource->RemoveResBranch(id);
  }
}

void DialogDialog::CollectLangResIDs(DCArray<int32_t>& ids) {
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    if (Ptr<DialogBranch> branch = GetBranch(i)) branch->CollectLangResIDs(ids);
  }
}

void DialogDialog::CountLangResIDs(Map<int32_t, int32_t>& counts) {
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    if (Ptr<DialogBranch> branch = GetBranch(i)) branch->CountLangResIDs(counts);
  }
}

void DialogDialog::ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) {
  // The merged map lives only for this call; each branch receives it as its inherited set.
  Map<String, StyleGuideRef> merged;
  MergeOwnStyleGuides(inherited, merged);
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    if (Ptr<DialogBranch> branch = GetBranch(i)) branch->ResolveStyleGuides(merged);
  }
}

bool DialogDialog::HasUIDs() {
  if (!DialogBase::HasUIDs()) return false;
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    Ptr<DialogBranch> branch = GetBranch(i);
    // An id without a branch does not make the answer false.
    if (branch && !branch->HasUIDs()) return false;
  }
  return true;
}

// The element does not know its own id, so the resource's table is searched for this very object;
// -1 means no resource or not in the table.
int32_t DialogDialog::GetID() {
  if (!mpResource) return -1;
  for (const auto& entry : mpResource->mResDialogs) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

void DialogDialog::LinkChildren() {
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    if (Ptr<DialogBranch> branch = GetBranch(i)) {
      // Copies mUID as it is now, so the dialog's UID must be set before linking.
      branch->mParentUID = mUID;
      branch->LinkChildren();
    }
  }
}

MetaClassDescription* DialogDialog::GetMetaClassDescription() { return ::GetTypeDescription<DialogDialog>(); }

Ptr<DialogBranch> DialogDialog::GetBranch(int32_t index) const {
  if (!mpResource || index < 0 || index >= mBranches.GetSize()) return nullptr;
  return mpResource->GetResBranch(mBranches[index]);
}

Ptr<DialogBranch> DialogDialog::FindBranchByName(const String& name) const {
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    Ptr<DialogBranch> branch = GetBranch(i);
    if (branch && branch->mName.EqualsIgnoreCase(name)) return branch;
  }
  return nullptr;
}

bool DialogDialog::HasBranchID(int32_t id) const {
  for (int32_t i = 0; i < mBranches.GetSize(); ++i) {
    // Compares ids only: true even when the resource has no such branch.
    if (mBranches[i] == id) return true;
  }
  return false;
}

int32_t DialogDialog::OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj || !pInfo) return eMetaOpResult_Failed;
  DialogDialog& dialog = *static_cast<DialogDialog*>(pObj);
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  if (static_cast<GetObjectsOfTypeInfo*>(pInfo)->mFlags & DialogElementMeta::kEmbeddedObjects) {
    // The temporary Ptr from GetBranch lives until the call returns, so the raw pointer stays
    // valid throughout it.
    for (int32_t i = 0; i < dialog.mBranches.GetSize(); ++i) DialogElementMeta::GetObjectsOfType(dialog.GetBranch(i).get(), pInfo);
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DialogDialog>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[3];
  MetaOperationList operations(d, sOperations);
  operations.Add(4, &DialogBase::OnNothing);
  operations.Add(eMetaOp_GetObjectsOfType, &DialogDialog::OnGetObjectsOfType);
  MetaMemberList<DialogDialog> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mName", &DialogDialog::mName);
  members.Add("mBranches", &DialogDialog::mBranches);
}
