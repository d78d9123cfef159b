// SceneDialogHooks: the calls the scene step makes into the dialog layer,
// kept in the scene's folder so that the scene needs no dialog header. The
// node-dialog manager fills its hook when it is made and empties it when it
// goes; the legacy dialogs' hook is filled when the program starts them
// (InstallLegacyDialogHooks) and does nothing while the node dialogs are on.
// While they are empty, removing every scene stops no dialog.
//
// Threads: main thread only.
#pragma once

struct SceneDialogHooks {
  // Removing every scene stops every running dialog at once (without their
  // own end callbacks) and forgets the exchange chore agent remap.
  void (*mpResetDialogs)() = nullptr;
  // The legacy dialogs: the interface's timed texts deleted, then everything
  // that runs or waits deleted without callbacks, and the remap emptied.
  void (*mpResetLegacyDialogs)() = nullptr;
};

SceneDialogHooks& GetSceneDialogHooks();
