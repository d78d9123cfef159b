// DialogBaseInstance<T>: what the run-time instances of the legacy dialog
// elements share (T = DialogDialog, DialogBranch, DialogItem): the element,
// the element's state property set in the run-time dialog state, and the
// background-chore requests made to the running DialogInstance.
//
// State set: the run-time dialog state (DialogManager::GetRuntimeState, the
// saved "runtime_dialog_logic.prop") holds one embedded PropertySet per
// element under the key mStateKeyName: the name given at construction, or
// the element's mUID in decimal. Every instance of one element therefore
// shares one set, in any DialogInstance, and the set outlives them. It is
// made on first use with the kind's default set ("Default_Dialog_<Kind>
// .prop", looked up by name only) as its parent; when an instance goes away,
// keys equal to the defaults are dropped and an emptied set is pruned.
//
// Background chore: the element's own chore (not inherited) is requested from
// the DialogInstance with mBGChorePriority once per activation; the
// DialogInstance counts the requests per chore name. Without behaviour bit 4
// of the manager an element whose chore already plays requests nothing and so
// pops nothing.
//
// Ownership: the resource owns the element (its Ptr counts nothing); the
// owner of an instance deletes it. Threads: main thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class DialogDialog;
class DialogBranch;
class DialogItem;

template <class T>
class DialogBaseInstance {
 public:
  // The element, the state key name (empty: the element's mUID in decimal),
  // the id of the DialogInstance worked for and the background-chore
  // priority. The three flags start clear.
  DialogBaseInstance(const Ptr<T>& element, const String& stateKeyName, int32_t dialogInstanceID,
                     int32_t bgChorePriority);
  DialogBaseInstance(const DialogBaseInstance&) = delete;
  DialogBaseInstance& operator=(const DialogBaseInstance&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual ~DialogBaseInstance();                     // ReleaseStateProps
  virtual void Pause() {}
  virtual void Resume() {}
  virtual MetaClassDescription* GetMetaClassDescription();
  virtual DialogBaseInstance* GetInstance() { return this; }

  // --- Other operations ----------------------------------------------------------------------
  Ptr<T> GetElement() const { return mpElement; }
  // The state set, made on first use (its parent the kind's default set when
  // the object cache knows it). Null when there is no run-time state.
  Ptr<PropertySet> GetStateProps();
  // Drops the keys that equal the defaults and queues the key for pruning,
  // or removes an empty state set at once. Nothing when there is no set.
  void ReleaseStateProps();
  // Requests the element's own background chore once per activation; false
  // when it was already started or the chore does not load.
  bool StartBGChore();
  // Pops this instance's outstanding request, if it has one.
  void StopBGChore();

  // --- Fields, in declaration order ----------------------------------------------------------
  Ptr<T> mpElement;
  String mStateKeyName;
  int32_t mDialogInstanceID = -1;
  bool mbBGChoreStarted = false;                     // the start step ran in this activation
  bool mbPaused = false;
  int32_t mBGChorePriority = 0;
  bool mbOwnsBGChore = false;                        // a request is outstanding that this instance pops
};

extern template class DialogBaseInstance<DialogDialog>;
extern template class DialogBaseInstance<DialogBranch>;
extern template class DialogBaseInstance<DialogItem>;

template <class T> struct MetaTypeName<DialogBaseInstance<T>> {
  static constexpr auto kName = MetaTemplateName<T>("DialogBaseInstance");
};
// No members; registered on first request like every type.
template <class T> struct MetaBuilder<DialogBaseInstance<T>> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
