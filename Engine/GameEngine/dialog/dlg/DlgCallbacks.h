// The node-dialog runtime's callback lists and maps, which scripts fill:
//   - four lists of function objects, called when choices become available,
//     when they change, when a dialog begins and when it ends
//     (DlgAddCallbackChoicesAvailable, ...ChoicesChanged, ...DialogBegin,
//     ...DialogEnd);
//   - two maps from a kind code (Dlg::NodeClassIDFromName) to the name of a
//     script function, called when a node of that kind begins or ends
//     (DlgSetCallbackNodeBegin, DlgSetCallbackNodeEnd).
// All six are empty at program start; the runtime fills, calls and empties
// them (its shutdown empties all six).
//
// Ownership: process-wide; each list owns its function objects and deletes
// those still in it at exit. Threads: main thread only; no lock.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "handles/Callbacks.h"

extern Callbacks gDlgChoicesAvailableCallbacks;
extern Callbacks gDlgChoicesChangedCallbacks;
extern Callbacks gDlgDialogBeginCallbacks;
extern Callbacks gDlgDialogEndCallbacks;
extern Map<int32_t, String> gDlgNodeBeginCallbacks;
extern Map<int32_t, String> gDlgNodeEndCallbacks;
