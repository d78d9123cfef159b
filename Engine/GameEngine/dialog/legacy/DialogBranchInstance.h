// DialogBranchInstance: one branch of a legacy dialog as a dialog instance
// plays it: at most one enter item on entering, then the choices the player
// picks from until one leads out, at most one exit item, then the branch's
// exit script and its end.
//
// Items play one at a time through a DialogItemInstance (priority: the
// branch's + 10). When an item ends, its branch link and exit trigger decide
// what follows: a non-zero trigger starts the exit, a link asks the dialog
// instance to jump (mState 2), otherwise the choices are laid out again. The
// dialog instance reads mState and mFinalExitTrigger (0 or 1: pop the
// branch, 2: end the dialog).
//
// Item tests: visible is DialogItem::IsVisible; a fallback item has
// mbFallbackModeOn; playable is visible and not a fallback item. A fallback
// item is offered only when its fallback list (mFallbackInput: 1 enter, 2
// ordinary, 3 exit items; 0 the list it is in) has nothing playable.
//
// Choice operations take 0-based indexes below GetNumChoices.
//
// Ownership: the dialog instance's branch stack owns the instance; the
// instance owns its running item instance. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/legacy/DialogBaseInstance.h"
#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogItem.h"
#include "handles/Handle.h"
#include "render/device/R7Texture.h"

class DialogItemInstance;

class DialogBranchInstance : public DialogBaseInstance<DialogBranch> {
 public:
  // mState values.
  enum : int32_t { eState_Running = 0, eState_Ended = 1, eState_Jump = 2 };
  // mPlayingItemKind values, and the list kinds of mFallbackInput (1 .. 3).
  enum : int32_t { eItemKind_Enter = 0, eItemKind_Choice = 1, eItemKind_Exit = 2 };
  enum : int32_t { eList_Enter = 1, eList_Items = 2, eList_Exit = 3 };

  // The branch (may be null), the state key name, the DialogInstance's id
  // and the background-chore priority.
  DialogBranchInstance(const Ptr<DialogBranch>& branch, const String& stateKeyName, int32_t dialogInstanceID,
                       int32_t bgChorePriority);
  // StopBGChore, the choices emptied, the running item instance deleted.
  ~DialogBranchInstance() override;

  // Pause: the branch's chore stops. Resume: it starts again.
  void Pause() override;
  void Resume() override;
  MetaClassDescription* GetMetaClassDescription() override;

  // --- Play ----------------------------------------------------------------------------------
  // The entry step: items reset once, branch-begin and enter script once, the
  // enter item, then the choices (or the exit when there are none).
  void Advance();
  // The per-frame step: the running item, what its end asks for, and a jump
  // requested from outside.
  void Update();
  // The exit item, or the exit script, branch-end callbacks and the end.
  void ExitStep();
  // Ends the line of the running item instance.
  void EndCurrentLine();
  // Stops the branch's own background chore before a jump away from it,
  // unless the branch keeps it playing (mPersistBGChore).
  void LeaveForJump();
  // Replaces the running item instance by a new one for the item, begun.
  void PlayItem(const Ptr<DialogItem>& item);
  // Resets the item's exchange state through a temporary item instance.
  void ResetItem(const Ptr<DialogItem>& item);
  // A jump to the named branch asked for from outside: taken when the
  // running item ends, or at the next Update when none runs.
  void RequestJump(const String& branchName) { mPendingJump = branchName; }

  // --- Choices (0-based indexes below GetNumChoices) -----------------------------------------
  int32_t GetNumChoices() const { return mChoices.GetSize(); }
  void SelectChoice(int32_t index);
  String GetChoiceDispText(int32_t index);
  String GetChoiceFirstLine(int32_t index);
  String GetChoiceName(int32_t index);
  Handle<R7Texture> GetChoiceTexture(int32_t index);
  Symbol* GetChoiceUserdata(int32_t index);          // null outside the choices
  // The running item instance, or null.
  DialogItemInstance* GetItemInstance() const { return mpItemInstance; }
  // Lets go of the running item (deleted through DialogRunScope), popping
  // its background chore when it has not ended; called before the branch
  // itself goes, so an item whose begin is running stops with its branch.
  void DeleteItemInstance();

  // --- Item choice ---------------------------------------------------------------------------
  Ptr<DialogItem> GetPlayableEnterItem();
  Ptr<DialogItem> GetFallbackEnterItem();
  Ptr<DialogItem> GetPlayableExitItem();
  Ptr<DialogItem> GetFallbackExitItem();
  // True when list kind 1, 2 or 3 has no playable item; false for any other.
  bool ListHasNoPlayableItem(int32_t listKind);

  // --- Fields, in declaration order ----------------------------------------------------------
  bool mbItemsReset = false;
  bool mbEntered = false;
  bool mbExitScriptRun = false;
  bool mbEnterItemsDone = false;
  bool mbExitItemsDone = false;
  int32_t mState = eState_Running;
  int32_t mExitTrigger = 0;                          // of the last item that ended
  int32_t mFinalExitTrigger = 0;                     // mExitTrigger when the branch ended
  String mJumpBranchName;
  int32_t mPlayingItemKind = eItemKind_Enter;
  DialogItemInstance* mpItemInstance = nullptr;      // owned; null between items
  DCArray<Ptr<DialogItem>> mChoices;                 // in the order of the branch's mItems
  String mPendingJump;
};

template <> struct MetaTypeName<DialogBranchInstance> {
  static constexpr MetaName kName{"DialogBranchInstance"};
};
template <> struct MetaBuilder<DialogBranchInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
