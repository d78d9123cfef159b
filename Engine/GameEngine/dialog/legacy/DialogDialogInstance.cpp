#include "dialog/legacy/DialogDialogInstance.h"

#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogBranchInstance.h"

DialogDialogInstance::DialogDialogInstance(const Ptr<DialogDialog>& dialog, const String& stateKeyName,
                                           int32_t dialogInstanceID, int32_t bgChorePriority,
                                           const String& startBranchName)
    : DialogBaseInstance<DialogDialog>(dialog, stateKeyName, dialogInstanceID, bgChorePriority) {
  (void)startBranchName;  // TODO(rt): push the start branch
}

DialogDialogInstance::~DialogDialogInstance() {
  StopBGChore();
  DeleteBranchInstances();
}

void DialogDialogInstance::Pause() {}   // TODO(rt): pause the chore and the branches
void DialogDialogInstance::Resume() {}  // TODO(rt): resume them

MetaClassDescription* DialogDialogInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogDialogInstance>();
}

DialogBranchInstance* DialogDialogInstance::GetActiveBranchInstance() const {
  return mBranchStack.GetSize() > 0 ? mBranchStack[mBranchStack.GetSize() - 1].get() : nullptr;
}

void DialogDialogInstance::Continue() {}  // TODO(rt): advance the active branch or finish
void DialogDialogInstance::Update() {}    // TODO(rt): step the active branch
void DialogDialogInstance::SetBranch(const String& branchName) { (void)branchName; }  // TODO(rt)

void DialogDialogInstance::EndCurrentLine() {
  if (DialogBranchInstance* branch = GetActiveBranchInstance()) branch->EndCurrentLine();
}

void DialogDialogInstance::PopBranch() {}  // TODO(rt): pop and continue

void DialogDialogInstance::Finish() {
  StopBGChore();
  DeleteBranchInstances();
  mbFinished = true;
}

void DialogDialogInstance::DeleteBranchInstances() {
  for (int32_t i = 0; i < mBranchStack.GetSize(); ++i) delete mBranchStack[i].get();
  mBranchStack.ClearElements();
}

int32_t DialogDialogInstance::GetBranchPriority() const {
  return (mBranchStack.GetSize() + 1) * 20 + mBGChorePriority;
}

void DialogDialogInstance::PushBranch(const Ptr<DialogBranch>& branch) { (void)branch; }  // TODO(rt)
