// DialogManager: the manager of the older ("dlg") dialog system. There is one,
// made of static members that live from program start to exit.
//
// A script asks it to run a named dialog or a solo item of a DialogResource;
// the request gets an id at once and starts in the next Update. A dialog is
// exclusive: it becomes the current dialog and finishes the one that ran. Solo
// items run side by side with each other and with the current dialog. Each
// Update advances every running DialogInstance, deletes the finished ones in
// ascending id order (the dialog-end notice only for a spoken one) and then
// starts what was requested.
//
// The manager also holds what the element instances read while they play: the
// behaviour switches, the chore agent remap, the exchange-repeated callback,
// the id of the instance on whose behalf a chore or line is being started,
// and the run-time dialog state "runtime_dialog_logic.prop" (a save-game set)
// with the state keys queued for pruning.
//
// Beside that it keeps the process-wide global property set of the dialog
// code (settings such as the resource-conflict choice, dialog/DialogSystemInfo.h).
//
// While the node-dialog system is on, Update returns at once: requests get
// ids but nothing starts.
//
// Ownership: the manager owns every instance it lists (running, start request,
// pending) and the global property set. Threads: main thread only; no lock.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"

class DialogInstance;
class DialogItem;
class DialogResource;

class DialogManager {
 public:
  // A solo item requested and not yet started.
  struct Pending {
    DialogInstance* mpInstance = nullptr;          // owned while pending
    String mItemName;
    String mBranchName;                             // always empty for a solo item
  };

  // mBehaviorFlags bits; each is set by a script function and never cleared.
  enum : uint32_t {
    eBehavior_BCEnterItem = 0x1,                    // a branch enters through its first enter item, untested
    eBehavior_BCItemExecute = 0x2,                  // an item counts as entered before its start check
    eBehavior_BGChoreVersion2 = 0x4,                // background chore requests always pushed
    eBehavior_AllowDispTextForEmptyExchanges = 0x8, // an exchange without lines still gives its text
  };

  DialogManager() = delete;

  // --- Lifetime and frame -------------------------------------------------------------------
  static void Update();                             // once per frame, after the script update
  // Deletes everything that runs or waits, without any interface callback,
  // and empties the remap. Ids, behaviour switches, the repeated callback,
  // the prune queue and the run-time state stay. With releaseWaiters (the
  // scenes removed while the game goes on) the scripts waiting for those
  // dialogs are woken, after everything is off the lists; without it (a game
  // load, shutdown) they are not, as their Lua state goes too.
  static void Clear(bool releaseWaiters = false);
  // Engine shutdown: the run-time state marked dirty, Clear, then the state emptied.
  static void Shutdown();
  static void ClearRuntimeState();                  // keys and parents; instances untouched
  static void QueueStateKeyPrune(const String& keyName);

  // --- Requests -----------------------------------------------------------------------------
  // The new id, or -1 when the resource does not load or the name is not
  // exactly one of a dialog and a solo item.
  static int32_t RunDialog(const Handle<DialogResource>& resource, const String& name, const String& branchName);
  static bool Continue(int32_t id, const String& dialogName, const String& branchName);  // false: id not running
  // A request that has not started yet is deleted at once; its script waits
  // are woken first, as a running instance's are by its finish.
  static bool Stop(int32_t id);                     // false when the id is nowhere
  static void StopAll();

  // --- Queries ------------------------------------------------------------------------------
  static DialogInstance* GetInstance(int32_t id);   // running, start request, then pending; null
  static int32_t GetInstanceID(const DialogInstance* instance);  // same order; -1
  static DialogInstance* GetCurrentInstance();
  static bool IsAnyRunning();
  static bool IsPendingSoloItem(int32_t id);
  static Ptr<DialogItem> GetPendingSoloItem(int32_t id);  // visible items only
  static void GetSoloItemInstanceIDs(DCArray<int32_t>& ids);  // ascending
  static int32_t CountSoloItemInstances();
  static int32_t GetActiveInstanceID();             // current, else the only solo item, else -1

  // --- Lines and state ----------------------------------------------------------------------
  static void AdvanceCurrentLine(int32_t id);
  static void AdvanceAllCurrentLines();             // ascending id order
  static void SetChoreAgentRemap(const Map<String, String>& remap);
  static void SetExchangeRepeatedCallback(const String& functionName);  // empty: off
  static void CallExchangeRepeatedCallback(uint32_t id);
  static Handle<PropertySet> GetRuntimeState();     // "runtime_dialog_logic.prop"

  // The next free id (skipping running ids, 1 after 2147483647).
  static int32_t NextInstanceID();

  // --- The global property set --------------------------------------------------------------
  // The set's handle to itself; the set is made on the first call. Empty while
  // no handle can be made for it (before the handle table exists).
  static Handle<PropertySet> GetGlobalPropertySet();
  static void ReleaseGlobalPropertySet();           // destroys the set; engine shutdown

  // --- State, in this order ----------------------------------------------------------------
  static Map<int32_t, DialogInstance*> mInstances;  // running, by id; owned
  static Map<int32_t, Pending> mPending;            // solo items not yet started, by id
  static DCArray<String> mStateKeysToPrune;
  static int32_t mStartID;                          // dialog waiting to start or continue; -1 none
  static DialogInstance* mpStartInstance;           // owned until started (unless it continues)
  static String mStartDialogName;
  static String mStartBranchName;
  static bool mbStartContinues;                     // the request continues a running instance
  static uint32_t mBehaviorFlags;
  static int32_t mCurrentID;                        // the current dialog's instance; -1 none
  static int32_t mNextID;
  // The instance on whose behalf a chore or line is being started at this
  // moment; -1 at any other time. Line playback tags the line's controller
  // with it ("dialog_instance").
  static int32_t mPlayingInstanceID;
  static Map<String, String> mChoreAgentRemap;      // agent names replaced in dialog chores and lines
  static String mExchangeRepeatedCallback;          // Lua function name; empty when none

 private:
  static void StartRequested();
  static void DropStartRequest();                   // forgets the request; deletes nothing
  // A request taken off the lists before it ran: its waiters woken, deleted.
  static void DiscardRequest(DialogInstance* instance);
};
