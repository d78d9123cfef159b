/*
 * Connects the legacy dialogs to the script, scene and chore code through function pointers in
 * their hook tables. Installing fills five pointers and clearing sets the same five to null.
 * Waiting threads are kept as end callbacks on the dialog instance itself, so this code holds no
 * state of its own.
 */
#include "dialog/legacy/LegacyDialogHooks.h"

#include "chore/ChoreDialogHooks.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "scene/SceneDialogHooks.h"
#include "script/ScriptHooks.h"
#include "script/ScriptWakeCallback.h"

namespace {

// A finished instance has called its end callbacks already: nothing would
// wake a thread registered now.
bool AddLegacyDialogWaiter(ScriptObject* thread, int32_t instanceID) {
  DialogInstance* instance = DialogManager::GetInstance(instanceID);
  if (!instance || !thread || instance->mbFinished) return false;
  // The thread is the callback's target, which is what RemoveLegacyDialogWaiter later matches on.
  instance->mEndCallbacks.AddCallback(new ScriptDialogWakeCallback(thread, &ScriptObject::OnLegacyDialogFinished));
  return true;
}

// An instance that is already gone needs no work, as its callback list went with it.
void RemoveLegacyDialogWaiter(ScriptObject* thread, int32_t instanceID) {
  if (DialogInstance* instance = DialogManager::GetInstance(instanceID))
    instance->mEndCallbacks.RemoveCallbacksForTarget(thread);
}

// Does nothing while the other dialog system is enabled. The timed texts go first, so one added
// while Clear runs is not caught by this reset.
void ResetLegacyDialogsForScenes() {
  if (Dlg::Is20SystemEnabled()) return;
  DialogUI::Reset();
  DialogManager::Clear(true);  // the game goes on: scripts waiting for a dialog resume
}

}  // namespace

void InstallLegacyDialogHooks() {
  ScriptHooks::Dialogs& dialogs = ScriptHooks::GetDialogs();
  dialogs.mAddLegacyWaiter = &AddLegacyDialogWaiter;
  dialogs.mRemoveLegacyWaiter = &RemoveLegacyDialogWaiter;
  dialogs.mForgetLegacyTestFunction = &DialogUI::ClearDlgTestCallback;
  GetSceneDialogHooks().mpResetLegacyDialogs = &ResetLegacyDialogsForScenes;
  GetChoreDialogHooks().mpActiveDialogInstanceID = &DialogManager::GetActiveInstanceID;
}

// Must mirror InstallLegacyDialogHooks: a hook added there needs its null here. Waiters already
// registered on instances are left in place.
void ClearLegacyDialogHooks() {
  ScriptHooks::Dialogs& dialogs = ScriptHooks::GetDialogs();
  dialogs.mAddLegacyWaiter = nullptr;
  dialogs.mRemoveLegacyWaiter = nullptr;
  dialogs.mForgetLegacyTestFunction = nullptr;
  GetSceneDialogHooks().mpResetLegacyDialogs = nullptr;
  GetChoreDialogHooks().mpActiveDialogInstanceID = nullptr;
}
