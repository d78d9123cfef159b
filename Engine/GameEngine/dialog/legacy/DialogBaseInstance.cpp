#include "dialog/legacy/DialogBaseInstance.h"

#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogDialog.h"
#include "dialog/legacy/DialogItem.h"

template <class T>
DialogBaseInstance<T>::DialogBaseInstance(const Ptr<T>& element, const String& stateKeyName, int32_t dialogInstanceID,
                                          int32_t bgChorePriority)
    : mpElement(element),
      mStateKeyName(stateKeyName),
      mDialogInstanceID(dialogInstanceID),
      mBGChorePriority(bgChorePriority) {
  if (mStateKeyName.empty() && mpElement) mStateKeyName = String(mpElement->mUID);
}

template <class T>
DialogBaseInstance<T>::~DialogBaseInstance() {
  ReleaseStateProps();
}

template <class T>
MetaClassDescription* DialogBaseInstance<T>::GetMetaClassDescription() {
  return GetTypeDescription<DialogBaseInstance<T>>();
}

template <class T>
Ptr<PropertySet> DialogBaseInstance<T>::GetStateProps() {
  return nullptr;  // TODO(rt): the state set in the run-time dialog state
}

template <class T>
void DialogBaseInstance<T>::ReleaseStateProps() {}  // TODO(rt): prune the state set

template <class T>
bool DialogBaseInstance<T>::StartBGChore() {
  return false;  // TODO(rt): the background-chore request
}

template <class T>
void DialogBaseInstance<T>::StopBGChore() {
  mbOwnsBGChore = false;  // TODO(rt): pop the request
}

template class DialogBaseInstance<DialogDialog>;
template class DialogBaseInstance<DialogBranch>;
template class DialogBaseInstance<DialogItem>;
