// LegacyDialogHooks: connects the legacy dialogs to the layers below the
// dialog layer that must reach them: script waits (a thread waiting for a
// legacy dialog is woken by the instance's end callbacks) and the script
// manager's shutdown (the interface's test function is forgotten), the scene
// step (removing every scene resets the legacy dialogs while the node dialogs
// are off) and the style module (the active dialog instance). The program
// installs them when it starts and clears them at its shutdown; a test that
// needs one of these paths installs them the same way.
//
// Threads: main thread only.
#pragma once

void InstallLegacyDialogHooks();   // every hook table's legacy entries filled
void ClearLegacyDialogHooks();     // emptied: the lower layers see no legacy dialogs
