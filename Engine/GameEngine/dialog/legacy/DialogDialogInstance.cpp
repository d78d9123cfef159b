#include "dialog/legacy/DialogDialogInstance.h"

#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogBranchInstance.h"
#include "dialog/legacy/DialogRunScope.h"

DialogDialogInstance::DialogDialogInstance(const Ptr<DialogDialog>& dialog, const String& stateKeyName,
                                           int32_t dialogInstanceID, int32_t bgChorePriority,
                                           const String& startBranchName)
    : DialogBaseInstance<DialogDialog>(dialog, stateKeyName, dialogInstanceID, bgChorePriority) {
  // Without a dialog the stack stays empty and the first Continue finishes.
  if (!mpElement) return;
  const Ptr<DialogBranch> start =
      startBranchName.empty() ? mpElement->FindStartBranch() : mpElement->FindBranchByName(startBranchName);
  if (start) PushBranch(start);
}

DialogDialogInstance::~DialogDialogInstance() {
  StopBGChore();
  DeleteBranchInstances();
}

void DialogDialogInstance::Pause() {
  if (mbPaused) return;
  mbPaused = true;
  StopBGChore();
  mbBGChoreStarted = false;
  for (int32_t i = 0; i < mBranchStack.GetSize(); ++i) mBranchStack[i]->Pause();
}

void DialogDialogInstance::Resume() {
  if (!mbPaused) return;
  StartBGChore();
  for (int32_t i = 0; i < mBranchStack.GetSize(); ++i) mBranchStack[i]->Resume();
  mbPaused = false;
}

MetaClassDescription* DialogDialogInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogDialogInstance>();
}

DialogBranchInstance* DialogDialogInstance::GetActiveBranchInstance() const {
  return mBranchStack.GetSize() > 0 ? mBranchStack[mBranchStack.GetSize() - 1].get() : nullptr;
}

void DialogDialogInstance::Continue() {
  DialogBranchInstance* branch = GetActiveBranchInstance();
  if (!branch) {
    Finish();
    return;
  }
  StartBGChore();
  branch->Advance();
}

void DialogDialogInstance::Update() {
  DialogBranchInstance* branch = GetActiveBranchInstance();
  if (!branch) return;
  branch->Update();
  // A script replaced the stack meanwhile, or cleared every dialog.
  if (GetActiveBranchInstance() != branch || DialogRunScope::IsDeleted(this)) return;
  switch (branch->mFinalExitTrigger) {
    case 1:
      PopBranch();
      return;
    case 2:
      Finish();
      return;
    case 0:
      break;
    default:
      return;
  }
  if (branch->mState == DialogBranchInstance::eState_Ended) {
    PopBranch();
    return;
  }
  if (branch->mState != DialogBranchInstance::eState_Jump) return;
  const Ptr<DialogBranch> target = mpElement ? mpElement->FindBranchByName(branch->mJumpBranchName) : nullptr;
  if (!target) {
    // A jump to a branch the dialog lacks ends the branch that asked for it.
    PopBranch();
    return;
  }
  // The branch jumped from stays below the target: when the target ends,
  // play returns to it and it offers its choices again.
  branch->LeaveForJump();
  PushBranch(target);
  Continue();
}

void DialogDialogInstance::SetBranch(const String& branchName) {
  // A name the dialog lacks still replaces the stack, with a branch instance
  // that has no branch: advanced, it ends at once.
  const Ptr<DialogBranch> branch = mpElement ? mpElement->FindBranchByName(branchName) : nullptr;
  DeleteBranchInstances();
  PushBranch(branch);
}

void DialogDialogInstance::EndCurrentLine() {
  if (DialogBranchInstance* branch = GetActiveBranchInstance()) branch->EndCurrentLine();
}

void DialogDialogInstance::PopBranch() {
  const int32_t size = mBranchStack.GetSize();
  if (size == 0) {
    Finish();
    return;
  }
  DialogBranchInstance* top = mBranchStack[size - 1].get();
  mBranchStack.RemoveElement(size - 1);
  // Its background chores are popped now, before the branch below goes on:
  // with the branch's memory kept for a running step, its destructor would
  // pop them only after the branch below had found the same chore still
  // requested and pushed nothing, and stop that branch's chore.
  top->StopBGChore();
  top->DeleteItemInstance();
  DialogRunScope::Delete(top);
  Continue();
}

void DialogDialogInstance::Finish() {
  StopBGChore();
  DeleteBranchInstances();
  mbFinished = true;
}

void DialogDialogInstance::DeleteBranchInstances() {
  // Each branch leaves the stack before it is deleted, so nothing found
  // through the stack while it goes away is already gone; one whose step is
  // still running (a script set the branch) goes when that step has ended.
  while (mBranchStack.GetSize() > 0) {
    DialogBranchInstance* bottom = mBranchStack[0].get();
    mBranchStack.RemoveElement(0);
    // Its chores are popped now (see PopBranch). Its item goes first: one
    // whose begin set the branch stops there.
    bottom->StopBGChore();
    bottom->DeleteItemInstance();
    DialogRunScope::Delete(bottom);
  }
}

int32_t DialogDialogInstance::GetBranchPriority() const {
  return (mBranchStack.GetSize() + 1) * 20 + mBGChorePriority;
}

void DialogDialogInstance::PushBranch(const Ptr<DialogBranch>& branch) {
  DialogBranchInstance* instance = new DialogBranchInstance(branch, String(), mDialogInstanceID, GetBranchPriority());
  const Ptr<DialogBranchInstance> entry(instance);
  const int32_t size = mBranchStack.GetSize();
  mBranchStack.AddElement(size, nullptr, &entry, nullptr);
  if (mBranchStack.GetSize() == size) delete instance;  // the stack could not grow
}
