// DialogDialogInstance: one legacy dialog as a DialogInstance plays it: a
// stack of branch instances whose top is the active branch.
//
// The constructor pushes the start branch (the requested branch name, or the
// branch named "start" in any case) without starting it; Continue starts or
// resumes the active branch, or finishes the dialog when the stack is empty.
// Each Update steps the active branch and then follows what it asks for:
// exit trigger 1 or an ended branch pops one level (the branch below offers
// its choices again), exit trigger 2 ends the whole dialog, and a jump pushes
// the target branch above the one that jumped. A branch's background-chore
// priority is 20 per stack level above the dialog's own (-978, -958, ... for
// a dialog at -998).
//
// A dialog the resource lacks (a null element) has no branches and finishes
// on its first Continue; SetBranch with a branch name the dialog lacks
// replaces the stack by a branch instance without a branch, which ends as
// soon as it is advanced.
//
// Ownership: the DialogInstance owns its dialog instances; a dialog instance
// owns the branch instances of its stack. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "dialog/legacy/DialogBaseInstance.h"
#include "dialog/legacy/DialogDialog.h"

class DialogBranchInstance;

inline void PtrRefCountHook(DialogBranchInstance*, int) {}  // owned by the branch stack

class DialogDialogInstance : public DialogBaseInstance<DialogDialog> {
 public:
  // The dialog (may be null), the state key name, the DialogInstance's id,
  // the background-chore priority and the start branch name (empty: the
  // branch named "start").
  DialogDialogInstance(const Ptr<DialogDialog>& dialog, const String& stateKeyName, int32_t dialogInstanceID,
                       int32_t bgChorePriority, const String& startBranchName);
  // StopBGChore, then every branch instance is deleted.
  ~DialogDialogInstance() override;

  // Pause: the dialog's chore stops and every branch pauses, bottom first.
  // Resume: the dialog's chore starts again and every branch resumes.
  void Pause() override;
  void Resume() override;
  MetaClassDescription* GetMetaClassDescription() override;

  // The last branch instance of the stack, or null.
  DialogBranchInstance* GetActiveBranchInstance() const;
  // Starts or continues play: the dialog's background chore and the active
  // branch's Advance; without an active branch, Finish.
  void Continue();
  // The per-frame step (nothing without an active branch).
  void Update();
  // Replaces the stack by one new branch instance for the named branch
  // (ignoring case), one without a branch when the dialog has none of that
  // name; play starts at the next Continue.
  void SetBranch(const String& branchName);
  // Ends the line of the active branch's running item.
  void EndCurrentLine();
  // Deletes the top branch instance and continues the one below; on an
  // empty stack, Finish.
  void PopBranch();
  // StopBGChore, every branch instance deleted, mbFinished set.
  void Finish();
  // Deletes every branch instance, bottom first, and empties the stack.
  void DeleteBranchInstances();
  // The priority of a branch instance pushed now: (stack size + 1) * 20 plus
  // the dialog's own priority.
  int32_t GetBranchPriority() const;

  DCArray<Ptr<DialogBranchInstance>> mBranchStack;  // push order; the last is active; owned
  bool mbFinished = false;

 private:
  void PushBranch(const Ptr<DialogBranch>& branch);
};

template <> struct MetaTypeName<DialogDialogInstance> {
  static constexpr MetaName kName{"DialogDialogInstance"};
};
template <> struct MetaBuilder<DialogDialogInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
