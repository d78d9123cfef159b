// ChoreDialogHooks: what the style module asks of the legacy dialogs, kept in
// the chore folder so that it needs no dialog header. The program fills it
// when it starts the legacy dialogs (InstallLegacyDialogHooks); while it is
// empty no dialog counts as active.
//
// Threads: main thread only.
#pragma once

#include <cstdint>

struct ChoreDialogHooks {
  // The id of the legacy dialog instance that style idles and guides belong
  // to: the current dialog's, else the only running solo item's; -1 none.
  int32_t (*mpActiveDialogInstanceID)() = nullptr;
};

ChoreDialogHooks& GetChoreDialogHooks();   // the one record
