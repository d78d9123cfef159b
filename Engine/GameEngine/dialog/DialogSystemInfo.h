// DialogSystemInfo: the settings that the two dialog systems keep outside
// their own objects, as process-wide values:
//   - the cached dialog-system version, which decides whether the node-dialog
//     system is on (Dlg::Is20SystemEnabled fills it, Dlg::Enable20System sets
//     it to 2, Dlg::ResetSystemVersionCache forgets it);
//   - the blocking flag that every newly constructed script node takes
//     (DlgNodeScript::SetBlockingDefault and GetBlockingDefault);
//   - the conflict choice: the keys "apply conflict to all" (bool) and
//     "conflict action" (int32) of the older dialog system's global property
//     set, which CheckResourceConflict resets.
//
// Ownership: plain globals that live for the program; the conflict keys live
// in the global property set (DialogManager).
// Threads: main thread; the values have no lock.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"

// The dialog-system version as last read: -1 (not read yet) at program start.
extern int32_t gDialogSystemVersion;
// The blocking flag of new script nodes: false at program start.
extern bool gDlgNodeScriptBlockingDefault;

extern const Symbol kApplyConflictToAllKey;   // Symbol of "apply conflict to all" (bool)
extern const Symbol kConflictActionKey;       // Symbol of "conflict action" (int32)

// Whether some resource location holds a resource of that name. When one does
// and "apply conflict to all" is not true in the global property set (or one
// of its parents), the set is left holding "apply conflict to all" = false and
// "conflict action" = -1.
bool CheckResourceConflict(const String& name);
