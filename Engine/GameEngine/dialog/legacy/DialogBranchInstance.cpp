/*
 * Plays one branch: entering, offering choices, playing the selected items and leaving. Advance
 * goes as far as it can and returns when an item starts or a choice is awaited; Update drives the
 * playing item and, at its end, picks a jump, ExitStep or another Advance. At most one item plays
 * at a time, in mpItemInstance, and mPlayingItemKind tells Update which phase it closes. The phase
 * flags let Advance and ExitStep be called again and continue where they stopped. Scripts and item
 * updates can replace the branch, hence the IsDeleted checks after them.
 */
#include "dialog/legacy/DialogBranchInstance.h"

#include <algorithm>

#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogRunScope.h"
#include "dialog/legacy/DialogUI.h"
#include "platform/base/ProgramServices.h"

namespace {

// The game whose exit items are taken without any test.
constexpr const char* kUntestedExitItemGame = "Dravo1";

// A visible item is either playable or a fallback, never both: this test and the next differ only
// in mbFallbackModeOn.
bool IsPlayable(const Ptr<DialogItem>& item) {
  if (!item) return false;
  const bool visible = item->IsVisible();
  return visible && !item->mbFallbackModeOn;
}

bool IsVisibleFallback(const Ptr<DialogItem>& item) {
  if (!item) return false;
  const bool visible = item->IsVisible();
  return visible && item->mbFallbackModeOn;
}

}  // namespace

DialogBranchInstance::DialogBranchInstance(const Ptr<DialogBranch>& branch, const String& stateKeyName,
                                           int32_t dialogInstanceID, int32_t bgChorePriority)
    : DialogBaseInstance<DialogBranch>(branch, stateKeyName, dialogInstanceID, bgChorePriority) {}

DialogBranchInstance::~DialogBranchInstance() {
  // The base destructor pops no chore, so the branch's request has to be given back here.
  StopBGChore();
  mChoices.ClearElements();
  DeleteItemInstance();
}

// An item normally pops its background chore at its end. One deleted before
// its end (a branch popped or set, a choice selected while it plays) pops it
// here instead: otherwise its request would stay on the dialog's stack,
// popped by nobody, and the chore would play on, at the item's priority,
// until the whole dialog ends. It is popped at once, before anything else
// starts, even when the item's memory waits for a running step.
void DialogBranchInstance::DeleteItemInstance() {
  DialogItemInstance* item = mpItemInstance;
  // The member is cleared before anything is stopped or deleted, so the branch no longer points at
  // an item that is going away.
  mpItemInstance = nullptr;
  if (item) item->StopBGChore();
  DialogRunScope::Delete(item);
}

void DialogBranchInstance::Pause() {
  if (mbPaused) return;
  mbPaused = true;
  StopBGChore();
  // Without this, the StartBGChore in Resume would be refused as already started.
  mbBGChoreStarted = false;
}

void DialogBranchInstance::Resume() {
  if (!mbPaused) return;
  StartBGChore();
  mbPaused = false;
}

MetaClassDescription* DialogBranchInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogBranchInstance>();
}

// --- Play -------------------------------------------------------------------------------------

void DialogBranchInstance::Advance() {
  mState = eState_Running;
  // Repeated on each pass; it does nothing once started, and tries again when the chore had not
  // loaded before.
  StartBGChore();
  if (!mpElement) {
    // Nothing to play without a branch: it ends as a branch without items.
    mFinalExitTrigger = mExitTrigger;
    mState = eState_Ended;
    return;
  }
  // The reset comes before the enter script and before any item is tested, so both already meet
  // the items' reset state.
  if (!mbItemsReset) {
    for (const DArray<int32_t>* list : {&mpElement->mItems, &mpElement->mEnterItems, &mpElement->mExitItems}) {
      for (int32_t i = 0; i < list->GetSize(); ++i) {
        const Ptr<DialogItem> item = mpElement->GetItemFromList(*list, i);
        if (item && item->mbResetCurExchangeOnBranchReEntry) ResetItem(item);
      }
    }
    mbItemsReset = true;
  }
  if (!mbEntered) {
    DialogUI::CallBranchBegin(mDialogInstanceID);
    DialogItemInstance::RunDialogScript(mpElement->mEnterScript);
    // Written before the check below, which relies on DialogRunScope keeping a deleted instance's
    // memory until the running step has returned.
    mbEntered = true;
    // A branch set meanwhile replaced this one: it plays and offers nothing.
    if (DialogRunScope::IsDeleted(this)) return;
  }
  Ptr<DialogItem> enter = GetPlayableEnterItem();
  if (!enter) enter = GetFallbackEnterItem();
  // Only one enter item plays. With A hidden and B and C playable, B plays, Update then sets
  // mbEnterItemsDone, and the next Advance goes on to the choices without C.
  if (!mbEnterItemsDone && enter) {
    mPlayingItemKind = eItemKind_Enter;
    PlayItem(enter);
    return;
  }
  mbEnterItemsDone = true;

  mChoices.ClearElements();
  for (int32_t i = 0; i < mpElement->mItems.GetSize(); ++i) {
    const Ptr<DialogItem> item = mpElement->GetItem(i);
    if (IsPlayable(item)) mChoices.Add(item);
  }
  // Fallback items are considered only when no ordinary choice is left. An mFallbackInput of 0
  // means the item's own list; another value names the list that must have nothing playable before
  // the item is offered.
  if (mChoices.GetSize() == 0) {
    for (int32_t i = 0; i < mpElement->mItems.GetSize(); ++i) {
      const Ptr<DialogItem> item = mpElement->GetItem(i);
      if (IsVisibleFallback(item) && ListHasNoPlayableItem(item->mFallbackInput ? item->mFallbackInput : eList_Items))
        mChoices.Add(item);
    }
  }
  // The state stays eState_Running while waiting. Update then does nothing until SelectChoice
  // starts an item or a jump is pending.
  if (mChoices.GetSize() > 0) {
    if (DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID)) instance->NotifyNewChoice();
    return;  // waits for a selection
  }
  ExitStep();
}

// Runs in up to two passes: the first starts an exit item and returns, and when that item ends
// Update sets mbExitItemsDone and calls again, which goes on to the script and the end.
void DialogBranchInstance::ExitStep() {
  Ptr<DialogItem> exit = GetPlayableExitItem();
  if (!exit) exit = GetFallbackExitItem();
  if (!mbExitItemsDone && exit) {
    mPlayingItemKind = eItemKind_Exit;
    PlayItem(exit);
    return;
  }
  if (!mbExitScriptRun) {
    if (mpElement) DialogItemInstance::RunDialogScript(mpElement->mExitScript);
    mbExitScriptRun = true;
    if (DialogRunScope::IsDeleted(this)) return;
  }
  DialogUI::CallBranchEnd(mDialogInstanceID);
  StopBGChore();
  mFinalExitTrigger = mExitTrigger;
  mState = eState_Ended;
}

void DialogBranchInstance::Update() {
  if (mpItemInstance) {
    mpItemInstance->Update();
    // The item's end may have set the branch or cleared every dialog.
    if (DialogRunScope::IsDeleted(this)) return;
    String link;
    if (mpItemInstance->GetBranchLink(link)) {
      // A jump requested while the item played takes the place of the item's own link.
      if (!mPendingJump.empty()) {
        link = mPendingJump;
        mPendingJump = String();
      }
      const Ptr<DialogItem> item = mpItemInstance->GetElement();
      // The larger of the running item's trigger and the element's own counts: 0 and 2 give 2.
      mExitTrigger = std::max(mpItemInstance->mExitTrigger, item ? item->mExitTrigger : 0);
      mJumpBranchName = link;
      mState = eState_Running;
      DialogItemInstance* ended = mpItemInstance;
      // No StopBGChore here, unlike in DeleteItemInstance: an item that reached its end has
      // already popped its own chore.
      mpItemInstance = nullptr;
      DialogRunScope::Delete(ended);
      mChoices.ClearElements();
      if (mPlayingItemKind == eItemKind_Enter) mbEnterItemsDone = true;
      if (mPlayingItemKind == eItemKind_Exit) mbExitItemsDone = true;

      // An exit trigger outranks a link: an item with trigger 1 and a link goes to ExitStep, not
      // to eState_Jump. With neither, a finished exit item leads on to the rest of the exit step.
      if (mExitTrigger != 0) {
        ExitStep();
      } else if (!link.empty()) {
        mState = eState_Jump;
      } else if (mbExitItemsDone && mState != eState_Ended) {
        ExitStep();
      }
      // Still running with no item means that nothing above jumped, ended the branch or started an
      // exit item.
      if (mState == eState_Running && !mpItemInstance) {
        DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID);
        if (instance && instance->IsFinished()) {
          mExitTrigger = 2;
          ExitStep();
        } else {
          // After a choice the choices are laid out again with what is
          // still playable.
          Advance();
        }
      }
    }
  }
  // A jump requested while no item plays, for instance while a choice is awaited, is taken at once
  // and withdraws the choices.
  if (!mpItemInstance && !mPendingJump.empty()) {
    mJumpBranchName = mPendingJump;
    mState = eState_Jump;
    mChoices.ClearElements();
    mPendingJump = String();
  }
}

void DialogBranchInstance::EndCurrentLine() {
  if (mpItemInstance) mpItemInstance->EndLine(true);
}

void DialogBranchInstance::LeaveForJump() {
  // A persisting chore keeps its request and its flags, so it plays on across the jump. Otherwise
  // the cleared start flag lets the next Advance request the chore again.
  if (!mpElement || mpElement->mPersistBGChore || !mbOwnsBGChore) return;
  StopBGChore();
  mbBGChoreStarted = false;
}

void DialogBranchInstance::PlayItem(const Ptr<DialogItem>& item) {
  // The item replaced may be the one whose begin selected this choice: it
  // goes when that begin has returned. Replaced before its end, it gives
  // back its background chore first (see DeleteItemInstance), so that the
  // new item requests its own afresh.
  DeleteItemInstance();
  mpItemInstance = new DialogItemInstance(item, String(), mDialogInstanceID, mBGChorePriority + 10);
  // Begin comes after the member is set, because it can itself select a choice and replace
  // mpItemInstance; nothing after it may assume that this item is still the current one.
  mpItemInstance->Begin();
}

void DialogBranchInstance::ResetItem(const Ptr<DialogItem>& item) {
  // A temporary instance is enough: its empty key name leads to the state set under the item's
  // mUID, the same one a later playing instance uses.
  DialogItemInstance instance(item, String(), mDialogInstanceID, mBGChorePriority + 10);
  instance.Reset();
}

// --- Choices ----------------------------------------------------------------------------------

void DialogBranchInstance::SelectChoice(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize()) return;
  // Held as a separate pointer, so the item stays at hand even if mChoices is refilled while it
  // begins.
  const Ptr<DialogItem> item = mChoices[index];
  mPlayingItemKind = eItemKind_Choice;
  PlayItem(item);
}

String DialogBranchInstance::GetChoiceDispText(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize()) return String();
  // The instance exists only to work out the text; it is never begun, so asking does not start the
  // item.
  DialogItemInstance instance(mChoices[index], String(), mDialogInstanceID, mBGChorePriority + 10);
  return instance.GetDisplayText();
}

String DialogBranchInstance::GetChoiceFirstLine(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize()) return String();
  DialogItemInstance instance(mChoices[index], String(), mDialogInstanceID, mBGChorePriority + 10);
  return instance.GetFirstLineText();
}

String DialogBranchInstance::GetChoiceName(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize() || !mChoices[index]) return String();
  DialogItemInstance instance(mChoices[index], String(), mDialogInstanceID, mBGChorePriority + 10);
  return instance.GetElement()->mName;
}

Handle<R7Texture> DialogBranchInstance::GetChoiceTexture(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize()) return Handle<R7Texture>();
  DialogItemInstance instance(mChoices[index], String(), mDialogInstanceID, mBGChorePriority + 10);
  return instance.GetTexture();
}

Symbol* DialogBranchInstance::GetChoiceUserdata(int32_t index) {
  if (index < 0 || index >= mChoices.GetSize() || !mChoices[index]) return nullptr;
  // Points into the element itself, not at a copy, so a write through it changes the item for
  // every later user.
  return &mChoices[index]->mUserData;
}

// --- Item choice ------------------------------------------------------------------------------

Ptr<DialogItem> DialogBranchInstance::GetPlayableEnterItem() {
  if (!mpElement) return nullptr;
  // With this flag the first enter item is taken even when it is hidden or a fallback. It then
  // also counts as playable in ListHasNoPlayableItem, which keeps back fallbacks that wait on the
  // enter list.
  if (DialogManager::mBehaviorFlags & DialogManager::eBehavior_BCEnterItem) return mpElement->GetEnterItem(0);
  for (int32_t i = 0; i < mpElement->mEnterItems.GetSize(); ++i) {
    const Ptr<DialogItem> item = mpElement->GetEnterItem(i);
    if (IsPlayable(item)) return item;
  }
  return nullptr;
}

Ptr<DialogItem> DialogBranchInstance::GetFallbackEnterItem() {
  if (!mpElement) return nullptr;
  for (int32_t i = 0; i < mpElement->mEnterItems.GetSize(); ++i) {
    const Ptr<DialogItem> item = mpElement->GetEnterItem(i);
    // A fallback with mFallbackInput 0 waits for the enter list to have nothing playable; one that
    // names eList_Items plays only when no item in mItems is playable.
    if (IsVisibleFallback(item) && ListHasNoPlayableItem(item->mFallbackInput ? item->mFallbackInput : eList_Enter))
      return item;
  }
  return nullptr;
}

Ptr<DialogItem> DialogBranchInstance::GetPlayableExitItem() {
  if (!mpElement) return nullptr;
  // The first exit item is taken untested for this game, and an empty list gives null, so the
  // caller still asks for a fallback.
  if (String(ProgramServices::GetGameName()).EqualsIgnoreCase(String(kUntestedExitItemGame)))
    return mpElement->GetExitItem(0);
  for (int32_t i = 0; i < mpElement->mExitItems.GetSize(); ++i) {
    const Ptr<DialogItem> item = mpElement->GetExitItem(i);
    if (IsPlayable(item)) return item;
  }
  return nullptr;
}

Ptr<DialogItem> DialogBranchInstance::GetFallbackExitItem() {
  if (!mpElement) return nullptr;
  for (int32_t i = 0; i < mpElement->mExitItems.GetSize(); ++i) {
    const Ptr<DialogItem> item = mpElement->GetExitItem(i);
    if (IsVisibleFallback(item) && ListHasNoPlayableItem(item->mFallbackInput ? item->mFallbackInput : eList_Exit))
      return item;
  }
  return nullptr;
}

// Enter and exit lists are judged by the same getters that pick the items, so their untested
// shortcuts apply here too. An empty list has nothing playable and answers true; an unknown list
// kind answers false, which keeps the fallback from being used.
bool DialogBranchInstance::ListHasNoPlayableItem(int32_t listKind) {
  switch (listKind) {
    case eList_Enter: return !GetPlayableEnterItem();
    case eList_Exit: return !GetPlayableExitItem();
    case eList_Items:
      if (!mpElement) return true;
      for (int32_t i = 0; i < mpElement->mItems.GetSize(); ++i) {
        if (IsPlayable(mpElement->GetItem(i))) return false;
      }
      return true;
    default: return false;
  }
}
