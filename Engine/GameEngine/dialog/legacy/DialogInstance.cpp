/*
 * Runs one dialog request from start to finish: StartDialog or StartSoloItem makes an element
 * instance, Update steps it, and Finish marks the end and calls the end callbacks. A started solo
 * item shuts out StartDialog, and existing dialog instances shut out StartSoloItem. Choice queries
 * reach the playing branch through mActiveDialogName and mDialogInstances, looked up afresh on
 * each call because a script may have changed both. Element instances go to
 * DialogRunScope::Delete, so one whose step is still on the call stack is not freed under it.
 * Background chores are kept separately, one controller and one priority stack per chore name.
 */
#include "dialog/legacy/DialogInstance.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "chore/ActingPaletteClass.h"
#include "chore/Chore.h"
#include "containers/ContainerDescriptions.h"
#include "dialog/legacy/DialogBranchInstance.h"
#include "dialog/legacy/DialogDialog.h"
#include "dialog/legacy/DialogDialogInstance.h"
#include "dialog/legacy/DialogItem.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "dialog/legacy/DialogRunScope.h"
#include "handles/FunctionBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"

DialogInstance::DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceNotifier)
    : mhDialogResource(resource), mpNewChoiceNotifier(newChoiceNotifier) {}

DialogInstance::~DialogInstance() {
  if (mInstanceID.mID != -1) ActingPaletteClass::StopStatusesOfDialog(mInstanceID.mID);
  StopAllBGChores();
  DeleteDialogInstances();
  DialogRunScope::Delete(mpSoloItemInstance);
  mpSoloItemInstance = nullptr;
  // Element instances whose deletion waits for a running step still read the
  // resource when they go: a copy of the lock waits behind them.
  if (DialogRunScope::IsOpen() && !mhDialogResource.IsNull())
    DialogRunScope::Delete(new (std::nothrow) HandleLock<DialogResource>(mhDialogResource));
  delete mpNewChoiceNotifier;
  mpNewChoiceNotifier = nullptr;
  mBGChores.clear();
  mEndCallbacks.Clear();
}

void DialogInstance::Finish() {
  // From here on GetActiveDialogInstance returns null, so the choice queries give their empty
  // answers even while the end callbacks run.
  mActiveDialogName = String();
  // Script waits are told once: a later stop of a finished, not yet deleted
  // instance does not wake them again.
  if (mbFinished) return;
  // The mark is set before the callbacks run, so a callback that leads back into Finish returns
  // above instead of calling the list a second time.
  mbFinished = true;
  // A woken script may clear the dialogs while the list is calling.
  const DialogRunScope scope;
  int32_t id = DialogManager::GetInstanceID(this);
  if (id == -1) id = mInstanceID.mID;  // already taken off the manager's lists
  mEndCallbacks.Call(&id, GetTypeDescription<int32_t>());
}

// Every entry into the element instances opens a DialogRunScope: what their
// callbacks and scripts delete (a branch set, a choice selected, every
// dialog cleared) stays allocated until the step that called them returns.
void DialogInstance::Update() {
  const DialogRunScope scope;
  if (DialogDialogInstance* dialog = GetActiveDialogInstance()) {
    dialog->Update();
    // The update may have deleted the dialog instances (a callback that
    // cleared or stopped this instance): look it up again.
    dialog = GetActiveDialogInstance();
    if (dialog && dialog->mbFinished) {
      // The dialog instances go before Finish calls out. In the other order, a dialog that an end
      // callback starts on this instance would be deleted right after it was made.
      DeleteDialogInstances();
      Finish();
    }
  }
  if (DialogItemInstance* item = mpSoloItemInstance) {
    item->Update();
    String link;
    // The item's update may have removed or replaced the solo item, so the member is compared with
    // the pointer taken before it. A true result from GetBranchLink is what ends a solo item; the
    // link text itself is not followed here.
    if (mpSoloItemInstance == item && item->GetBranchLink(link)) {
      // Cleared before the deletion and before Finish, so that callbacks find no solo item and the
      // destructor does not delete it again.
      mpSoloItemInstance = nullptr;
      DialogRunScope::Delete(item);
      Finish();
    }
  }
}

// --- Starting ---------------------------------------------------------------------------------

void DialogInstance::StartDialog(const String& dialogName, const String& branchName) {
  if (mpSoloItemInstance) return;
  const DialogRunScope scope;
  DialogResource* resource = mhDialogResource.Get();
  // A dialog the resource lacks finishes the instance, as an unloadable
  // resource does: nothing may be read through the missing dialog.
  if (!resource || !resource->FindDialogByName(dialogName)) {
    Finish();
    return;
  }
  mActiveDialogName = dialogName;
  DialogDialogInstance* dialog = nullptr;
  // A dialog visited before is continued where its instance stands, and branchName then has no
  // effect. After StartDialog("intro", "a"), a call StartDialog("intro", "b") finds the stored
  // instance and continues it without looking at "b".
  auto found = mDialogInstances.find(dialogName);
  if (found != mDialogInstances.end()) dialog = found->second;
  if (!dialog) dialog = CreateDialogInstance(dialogName, branchName);
  if (dialog) dialog->Continue();
}

void DialogInstance::StartSoloItem(const String& itemName) {
  // SetBranch also fills mDialogInstances, so a solo item is refused after it even when
  // StartDialog was never called.
  if (!mDialogInstances.empty() || mpSoloItemInstance) return;
  const DialogRunScope scope;
  DialogResource* resource = mhDialogResource.Get();
  if (!resource) {
    Finish();
    return;
  }
  Ptr<DialogItem> item = resource->FindSoloItemByName(itemName, true);
  if (!item) {
    Finish();
    return;
  }
  mpSoloItemInstance = new DialogItemInstance(item, String(), mInstanceID.mID, kBGChorePriority);
  // Begin runs only after the member is set, so code called from it can already find the item
  // through GetActiveItemInstance.
  mpSoloItemInstance->Begin();
}

void DialogInstance::SetBranch(const String& dialogName, const String& branchName) {
  DialogResource* resource = mhDialogResource.Get();
  Ptr<DialogDialog> element = resource ? resource->FindDialogByName(dialogName) : Ptr<DialogDialog>();
  // A dialog the resource lacks changes nothing; a branch it lacks is the
  // dialog instance's to handle.
  if (!element) return;
  const DialogRunScope scope;
  // This search compares the element's own name and ignores case, whereas the map is keyed by the
  // name as it was requested. The two can differ, so a lookup by key alone could miss an instance
  // that exists.
  DialogDialogInstance* dialog = FindDialogInstance(dialogName);
  if (!dialog) dialog = CreateDialogInstance(dialogName, String());
  if (dialog) dialog->SetBranch(branchName);
}

// Stores the new instance under the requested name, and the map owns it. An entry already under
// that key is replaced and its old instance given to DialogRunScope. Without a loaded resource or
// a matching dialog the result is null and the map stays as it was.
DialogDialogInstance* DialogInstance::CreateDialogInstance(const String& dialogName, const String& branchName) {
  DialogResource* resource = mhDialogResource.Get();
  Ptr<DialogDialog> element = resource ? resource->FindDialogByName(dialogName) : Ptr<DialogDialog>();
  if (!element) return nullptr;
  auto* dialog = new DialogDialogInstance(element, String(), mInstanceID.mID, kBGChorePriority, branchName);
  auto found = mDialogInstances.find(dialogName);
  if (found != mDialogInstances.end()) {
    DialogRunScope::Delete(found->second);
    found->second = dialog;
  } else {
    mDialogInstances[dialogName] = dialog;
  }
  return dialog;
}

void DialogInstance::DeleteDialogInstances() {
  Map<String, DialogDialogInstance*> dialogs;
  // The map is emptied before the first deletion, so anything that looks up a dialog meanwhile
  // finds none, and a nested call has nothing left to delete twice. mActiveDialogName is left
  // alone; clearing it is up to Finish.
  dialogs.swap(mDialogInstances);
  for (auto& entry : dialogs) DialogRunScope::Delete(entry.second);
}

// --- Finding elements -------------------------------------------------------------------------

DialogDialogInstance* DialogInstance::GetActiveDialogInstance() {
  // The result is also null when a name is set but its instance is gone, as between
  // DeleteDialogInstances and Finish in Update. Look the instance up again after any call that may
  // run scripts rather than keeping the pointer.
  if (mActiveDialogName.empty()) return nullptr;
  auto found = mDialogInstances.find(mActiveDialogName);
  return found == mDialogInstances.end() ? nullptr : found->second;
}

DialogDialogInstance* DialogInstance::FindDialogInstance(const String& dialogName) {
  for (auto& entry : mDialogInstances) {
    DialogDialogInstance* dialog = entry.second;
    Ptr<DialogDialog> element = dialog ? dialog->GetElement() : Ptr<DialogDialog>();
    if (element && element->mName.EqualsIgnoreCase(dialogName)) return dialog;
  }
  return nullptr;
}

DialogItemInstance* DialogInstance::GetActiveItemInstance() {
  if (mpSoloItemInstance) return mpSoloItemInstance;
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetItemInstance() : nullptr;
}

DialogBranchInstance* DialogInstance::ActiveBranch() {
  DialogDialogInstance* dialog = GetActiveDialogInstance();
  return dialog ? dialog->GetActiveBranchInstance() : nullptr;
}

// --- Choices ----------------------------------------------------------------------------------

int32_t DialogInstance::GetNumChoices() {
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetNumChoices() : 0;
}

// The choice texts ask temporary item instances, whose visibility rules may
// run scripts.
String DialogInstance::GetChoiceDispText(int32_t index) {
  const DialogRunScope scope;
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetChoiceDispText(index) : String();
}

String DialogInstance::GetChoiceFirstLine(int32_t index) {
  const DialogRunScope scope;
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetChoiceFirstLine(index) : String();
}

String DialogInstance::GetChoiceName(int32_t index) {
  const DialogRunScope scope;
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetChoiceName(index) : String();
}

Handle<R7Texture> DialogInstance::GetChoiceTexture(int32_t index) {
  const DialogRunScope scope;
  DialogBranchInstance* branch = ActiveBranch();
  return branch ? branch->GetChoiceTexture(index) : Handle<R7Texture>();
}

// Never returns null: a missing branch and a branch without user data both give the shared empty
// Symbol, which is static and so outlives the call.
const Symbol* DialogInstance::GetChoiceUserdata(int32_t index) {
  static const Symbol sEmpty;
  DialogBranchInstance* branch = ActiveBranch();
  const Symbol* userdata = branch ? branch->GetChoiceUserdata(index) : nullptr;
  return userdata ? userdata : &sEmpty;
}

void DialogInstance::SelectChoice(int32_t index) {
  const DialogRunScope scope;
  if (DialogBranchInstance* branch = ActiveBranch()) branch->SelectChoice(index);
}

void DialogInstance::NotifyNewChoice() {
  const DialogRunScope scope;
  const int32_t id = mInstanceID.mID;
  if (mpNewChoiceNotifier) mpNewChoiceNotifier->Call(&id, GetTypeDescription<int32_t>());
}

void DialogInstance::EndCurrentLine() {
  const DialogRunScope scope;
  if (mpSoloItemInstance) {
    mpSoloItemInstance->EndLine(true);
  } else if (DialogDialogInstance* dialog = GetActiveDialogInstance()) {
    dialog->EndCurrentLine();
  }
}

// --- Background chores ------------------------------------------------------------------------

void DialogInstance::PlayBGChore(const Symbol& choreName, int32_t priority) {
  // The first request for a chore makes its controller; later ones only push a priority, and the
  // latest wins, not the highest. Requests at -998 and then 5 leave the stack at -998, 5 with the
  // controller at 5. One StopBGChore pops the 5 and sets -998 again; the second empties the stack
  // and ends the chore.
  auto found = mBGChores.find(choreName);
  if (found == mBGChores.end()) {
    // The entry is made before the chore is looked up, so requests are counted, and must be
    // matched by stops, even when no chore of that name is found.
    BGChoreState& state = mBGChores[choreName];
    Handle<Chore> handle;
    handle.SetObject(choreName);
    Chore* chore = handle.Get();
    const float fade = chore && chore->mFlags.Test(Chore::eFlag_BackgroundFade) ? Chore::GetBackgroundFadeTime() : 0.0f;
    // The manager's playing id names this instance only while the controller and the chore
    // instance are made. It returns to -1 before playback starts, so a return added in between
    // would leave it set.
    DialogManager::mPlayingInstanceID = mInstanceID.mID;
    state.mChorePBC = PlaybackController::New();
    if (state.mChorePBC) {
      if (chore) chore->CreateInstance(priority, nullptr, state.mChorePBC.get());
      state.mChorePBC->SetFlag(PlaybackController::eLooping,
                               chore && chore->mFlags.Test(Chore::eFlag_BackgroundLoop));
    }
    DialogManager::mPlayingInstanceID = -1;
    if (state.mChorePBC) {
      // Without the fade flag the time is 0, and the chore starts at once through Play.
      if (fade > 0.0f) {
        state.mChorePBC->FadeIn(fade, 0);
      } else {
        state.mChorePBC->Play();
      }
    }
    state.mPriorityStack.Add(priority);
    return;
  }
  if (found->second.mChorePBC) found->second.mChorePBC->SetPriority(priority);
  found->second.mPriorityStack.Add(priority);
}

void DialogInstance::StopBGChore(const Symbol& choreName) {
  auto found = mBGChores.find(choreName);
  if (found == mBGChores.end()) return;
  BGChoreState& state = found->second;
  if (state.mPriorityStack.mSize > 0) --state.mPriorityStack.mSize;  // the top popped
  // Other requests are still outstanding, so the chore keeps playing at the priority of the one
  // now on top.
  if (state.mPriorityStack.GetSize() > 0) {
    if (state.mChorePBC) state.mChorePBC->SetPriority(state.mPriorityStack[state.mPriorityStack.GetSize() - 1]);
    return;
  }
  // Erasing the entry destroys what state refers to, including its Ptr. This copy keeps the
  // controller alive for the fade or the kill below, and state must not be used after the erase.
  Ptr<PlaybackController> controller = state.mChorePBC;
  mBGChores.erase(found);
  if (!controller) return;
  Handle<Chore> handle;
  handle.SetObject(choreName);
  Chore* chore = handle.Get();
  if (chore && chore->mFlags.Test(Chore::eFlag_BackgroundFade)) {
    // The entry is already gone while the chore fades, so HasBGChore says false, and a new
    // PlayBGChore makes a fresh controller beside the fading one.
    controller->FadeOut(Chore::GetBackgroundFadeTime(), 0);
  } else {
    controller->Kill();
  }
}

void DialogInstance::StopAllBGChores() {
  // The names are copied first because StopBGChore may erase the entry it is given, which would
  // invalidate an iterator walking the map.
  DCArray<Symbol> names;
  for (const auto& entry : mBGChores) names.Add(entry.first);
  for (const Symbol& name : names) StopBGChore(name);
}

// True from the first request until the last one is popped, since the entry lives exactly as long
// as its stack has requests or until the destructor clears the map.
bool DialogInstance::HasBGChore(const Symbol& choreName) const { return mBGChores.find(choreName) != mBGChores.end(); }

// --- Type descriptions ------------------------------------------------------------------------

void MetaBuilder<DialogInstance::InstanceID>::BuildTypeDescription(MetaClassDescription& d) {
  // The array has one slot for each Add below, so a new member needs a larger array as well as its
  // own Add. The same holds for the builder after this one.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DialogInstance::InstanceID> members(d, sMembers);
  members.Add("mID", &DialogInstance::InstanceID::mID);
}

void MetaBuilder<DialogInstance::BGChoreState>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DialogInstance::BGChoreState> members(d, sMembers);
  members.Add("mPriorityStack", &DialogInstance::BGChoreState::mPriorityStack);
  members.Add("mChorePBC", &DialogInstance::BGChoreState::mChorePBC);
}
