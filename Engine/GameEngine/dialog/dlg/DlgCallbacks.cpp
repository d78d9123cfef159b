/*
 * Gives the shared callback containers their single definition, which every includer of the header
 * reaches.
 */
#include "dialog/dlg/DlgCallbacks.h"

Callbacks gDlgChoicesAvailableCallbacks;
Callbacks gDlgChoicesChangedCallbacks;
Callbacks gDlgDialogBeginCallbacks;
Callbacks gDlgDialogEndCallbacks;
Map<int32_t, String> gDlgNodeBeginCallbacks;
Map<int32_t, String> gDlgNodeEndCallbacks;
