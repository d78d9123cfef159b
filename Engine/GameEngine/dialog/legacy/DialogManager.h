// DialogManager: the manager of the older dialog system. Here only its global
// property set: a process-wide set, created empty on first use and kept until
// engine shutdown, which the dialog code uses for settings such as the
// resource-conflict choice (dialog/DialogSystemInfo.h), and the running
// dialog instances found by id.
//
// Provisional: the manager's dialogs, its per-frame update and its clearing
// do not exist yet, nor does the engine shutdown that releases the set; only
// the global property set and the list of running instances are here. Until
// the manager starts instances itself, whoever makes one adds and removes it.
//
// Ownership: the manager owns the set (a block of the "PropertySet" pool).
// Threads: main thread (property sets are main-thread only).
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "handles/PropertySet.h"

class DialogInstance;

class DialogManager {
 public:
  // The set's handle to itself; the set is made on the first call. Empty while
  // no handle can be made for it (before the handle table exists).
  static Handle<PropertySet> GetGlobalPropertySet();
  static void ReleaseGlobalPropertySet();        // destroys the set; engine shutdown

  // The running instance with that id, or null (also for -1).
  static DialogInstance* FindDialogInstance(int32_t id);
  static void AddRunningInstance(DialogInstance* instance);     // not owned; found by its mID
  static void RemoveRunningInstance(DialogInstance* instance);

  // The id of the instance whose line is being started; -1 at any other time.
  // Provisional: the manager does not start lines yet; whoever starts one on
  // an instance's behalf sets the id around the start and puts back -1.
  static int32_t GetCurrentDialogInstanceID();
  static void SetCurrentDialogInstanceID(int32_t id);
};
