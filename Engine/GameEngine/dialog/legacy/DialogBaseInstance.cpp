/*
 * Keeps an element's state set and its background-chore request for the run-time instances of
 * dialogs, branches and items. GetStateProps makes the set in the shared run-time state under
 * mStateKeyName, and the destructor gives it up through ReleaseStateProps. The chore calls pair up
 * through two flags: mbBGChoreStarted refuses a second start, while mbOwnsBGChore remembers that a
 * request still has to be popped. The destructor here pops no chore, and StopBGChore leaves
 * mbBGChoreStarted set, so a derived class must see to both.
 */
#include "dialog/legacy/DialogBaseInstance.h"

#include "chore/Chore.h"
#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogDialog.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogItem.h"
#include "dialog/legacy/DialogManager.h"

template <class T>
DialogBaseInstance<T>::DialogBaseInstance(const Ptr<T>& element, const String& stateKeyName, int32_t dialogInstanceID,
                                          int32_t bgChorePriority)
    : mpElement(element),
      mStateKeyName(stateKeyName),
      mDialogInstanceID(dialogInstanceID),
      mBGChorePriority(bgChorePriority) {
  // An element with mUID 1234 gets the key "1234". With neither a name nor an element the key
  // stays empty, and both state-set methods then do nothing.
  if (mStateKeyName.empty() && mpElement) mStateKeyName = String(mpElement->mUID);
}

template <class T>
DialogBaseInstance<T>::~DialogBaseInstance() {
  // Must run before the key name is cleared, since the set is found by that name.
  ReleaseStateProps();
  mStateKeyName = String();
  mpElement = nullptr;
}

template <class T>
MetaClassDescription* DialogBaseInstance<T>::GetMetaClassDescription() {
  return GetTypeDescription<DialogBaseInstance<T>>();
}

template <class T>
Ptr<PropertySet> DialogBaseInstance<T>::GetStateProps() {
  const Handle<PropertySet> runtime = DialogManager::GetRuntimeState();
  PropertySet* state = runtime.GetHandleObjectPointer();
  if (!state || mStateKeyName.empty()) return nullptr;
  const Symbol key(mStateKeyName);
  if (PropertySet* set = state->GetEmbeddedPropertySet(key, false)) return set;
  // An own key of another type gives way to the state set.
  if (state->ExistKey(key, false)) state->RemoveKey(key);
  state->CreateKey(key, GetTypeDescription<PropertySet>());
  PropertySet* set = state->GetEmbeddedPropertySet(key, false);
  if (!set) return nullptr;
  // Keys never written read the kind's defaults; an unknown default set
  // gives an empty handle, which adds nothing.
  if (mpElement) set->AddParent(mpElement->GetDefaultProps(), false, true, false, false);
  return set;
}

template <class T>
void DialogBaseInstance<T>::ReleaseStateProps() {
  if (mStateKeyName.empty()) return;
  const Handle<PropertySet> runtime = DialogManager::GetRuntimeState();
  PropertySet* state = runtime.GetHandleObjectPointer();
  if (!state) return;
  const Symbol key(mStateKeyName);
  if (!state->ExistKey(key, false)) return;
  PropertySet* set = state->GetEmbeddedPropertySet(key, false);
  // A set whose single key equals its default takes this path and is left empty for the queue; one
  // never written to, or a key that holds no property set, is removed at once.
  if (set && set->GetNumKeys(false) != 0) {
    // What the defaults say goes now; the set itself goes at the manager's
    // next update once nothing of its own is left.
    set->RemoveKeysMatchingParents();
    DialogManager::QueueStateKeyPrune(mStateKeyName);
  } else {
    state->RemoveKey(key);
  }
}

template <class T>
bool DialogBaseInstance<T>::StartBGChore() {
  if (mbBGChoreStarted || !mpElement) return false;
  const Handle<Chore> chore = mpElement->GetBackgroundChore(false);
  if (!chore.IsLoaded()) return false;  // tried again at the next activation
  const Symbol name = chore.GetObjectName();
  DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID);
  if (instance &&
      ((DialogManager::mBehaviorFlags & DialogManager::eBehavior_BGChoreVersion2) || !instance->HasBGChore(name))) {
    instance->PlayBGChore(name, mBGChorePriority);
    mbOwnsBGChore = true;
  }
  // Set even when no request was made; mbOwnsBGChore then stays clear and StopBGChore pops
  // nothing.
  mbBGChoreStarted = true;
  return true;
}

template <class T>
void DialogBaseInstance<T>::StopBGChore() {
  if (!mbOwnsBGChore) return;
  DialogInstance* instance = DialogManager::GetInstance(mDialogInstanceID);
  if (instance && mpElement) instance->StopBGChore(mpElement->GetBackgroundChore(false).GetObjectName());
  mbOwnsBGChore = false;
}

// The method bodies are visible only here, so another element kind needs its own instantiation in
// this list.
template class DialogBaseInstance<DialogDialog>;
template class DialogBaseInstance<DialogBranch>;
template class DialogBaseInstance<DialogItem>;
