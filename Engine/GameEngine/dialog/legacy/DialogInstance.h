// DialogInstance: one running request of the legacy DialogManager: a dialog
// of a DialogResource, run through one DialogDialogInstance per dialog name it
// has visited (the active one plays), or a single solo item, run through one
// DialogItemInstance. It owns those element instances, answers the choice
// queries by asking the active branch, keeps the background chores that the
// elements request (counted per chore name by a priority stack), and calls
// its end callbacks (script waits) each time it finishes.
//
// A line started by an instance carries an InstanceID as object data named
// "dialog_instance" on its playback controller, so that the line's subtitle
// and the scripts can tell which instance plays it.
//
// The element instances read the resource's elements through pointers that
// count nothing, so an instance locks its resource for its whole life: a
// flush of the object cache (between chapters, under memory pressure)
// cannot free a dialog that still plays. A finished instance is deleted by
// the manager, and with it the lock.
//
// Ownership: the DialogManager owns instances; an instance owns its element
// instances and its new-choice notifier; a controller owns its InstanceID
// tag. Instances and element instances are deleted through DialogRunScope,
// so one whose step is calling Lua outlives that step. Threads: main thread
// only.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class DialogBranchInstance;
class DialogDialogInstance;
class DialogItemInstance;
class DialogResource;
class FunctionBase;
class PlaybackController;
class R7Texture;

class DialogInstance {
 public:
  // The controller tag of a line played for an instance.
  struct InstanceID {
    int32_t mID = -1;                               // the instance's id; -1 when none
  };

  // One background chore played for the elements: the priority of each
  // outstanding request (the last on top) and the chore's controller.
  struct BGChoreState {
    DArray<int32_t> mPriorityStack;
    Ptr<PlaybackController> mChorePBC;
  };

  // The notifier is called with the id when the active branch has new
  // choices; the instance owns it (null: none).
  DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceNotifier);
  DialogInstance(const DialogInstance&) = delete;
  DialogInstance& operator=(const DialogInstance&) = delete;
  // Ends the acting started for the id, stops the background chores and
  // deletes the element instances and the notifier.
  ~DialogInstance();

  // End callbacks with the id, finished mark set, no active dialog. May run
  // more than once; only the first run calls the callbacks, so a stop of a
  // finished instance does not wake its script waits again.
  void Finish();
  void Update();                                    // per frame, from DialogManager::Update
  bool IsFinished() const { return mbFinished; }

  // --- Starting -----------------------------------------------------------------------------
  void StartDialog(const String& dialogName, const String& branchName);  // ignored by a solo item
  void StartSoloItem(const String& itemName);       // ignored once dialogs were started
  // Makes the named branch active in that dialog's instance (made when not
  // visited yet); the active dialog does not change. Nothing when the
  // resource has no such dialog.
  void SetBranch(const String& dialogName, const String& branchName);

  // --- Finding elements ---------------------------------------------------------------------
  DialogDialogInstance* GetActiveDialogInstance();
  DialogDialogInstance* FindDialogInstance(const String& dialogName);  // ignoring case; first in key order
  DialogItemInstance* GetSoloItemInstance() { return mpSoloItemInstance; }
  // The solo item's instance, else the current item of the active branch.
  DialogItemInstance* GetActiveItemInstance();
  const String& GetActiveDialogName() const { return mActiveDialogName; }
  bool IsSpoken() const { return mbSpokenItem; }
  void SetSpoken(bool spoken) { mbSpokenItem = spoken; }
  int32_t GetID() const { return mInstanceID.mID; }

  // --- Choices of the active branch (0-based) -----------------------------------------------
  int32_t GetNumChoices();                          // 0 without an active branch
  String GetChoiceDispText(int32_t index);
  String GetChoiceFirstLine(int32_t index);
  String GetChoiceName(int32_t index);
  Handle<R7Texture> GetChoiceTexture(int32_t index);
  const Symbol* GetChoiceUserdata(int32_t index);   // an empty Symbol without an active branch
  void SelectChoice(int32_t index);
  void NotifyNewChoice();                           // the notifier with the id
  // The text time of the current line is up: the solo item's line, else the
  // current item line of the active dialog, is ended.
  void EndCurrentLine();

  // --- Background chores --------------------------------------------------------------------
  void PlayBGChore(const Symbol& choreName, int32_t priority);
  void StopBGChore(const Symbol& choreName);        // pops one request
  void StopAllBGChores();                           // one pop per chore name, ascending
  bool HasBGChore(const Symbol& choreName) const;

  // --- State, in this order ----------------------------------------------------------------
  bool mbSpokenItem = true;                         // the dialog-end notice is given only when set
  bool mbFinished = false;
  HandleLock<DialogResource> mhDialogResource;     // locked: its elements are read as long as this instance lives
  FunctionBase* mpNewChoiceNotifier = nullptr;      // owned
  Callbacks mEndCallbacks;                          // with the id at each Finish
  Map<String, DialogDialogInstance*> mDialogInstances;  // owned, by the requested dialog name
  String mActiveDialogName;                         // empty when none
  DialogItemInstance* mpSoloItemInstance = nullptr; // owned
  InstanceID mInstanceID;
  Map<Symbol, BGChoreState> mBGChores;

 private:
  // Priority of the background-chore requests of the elements it makes.
  static constexpr int32_t kBGChorePriority = -998;

  DialogDialogInstance* CreateDialogInstance(const String& dialogName, const String& branchName);
  void DeleteDialogInstances();
  DialogBranchInstance* ActiveBranch();             // of the active dialog instance, or null
};

template <> struct MetaTypeName<DialogInstance::InstanceID> {
  static constexpr MetaName kName{"DialogInstance::InstanceID"};
};
// Member "mID" (int32).
template <> struct MetaBuilder<DialogInstance::InstanceID> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaTypeName<DialogInstance::BGChoreState> {
  static constexpr MetaName kName{"DialogInstance::BGChoreState"};
};
// Members "mPriorityStack" (DArray<int>) and "mChorePBC" (Ptr<PlaybackController>).
template <> struct MetaBuilder<DialogInstance::BGChoreState> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
