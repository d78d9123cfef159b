// SceneDialogHooks: the calls the scene step makes into the dialog layer,
// kept in the scene's folder so that the scene needs no dialog header. The
// node-dialog manager fills them when it is made and empties them when it
// goes; while they are empty, removing every scene stops no dialog.
//
// Threads: main thread only.
#pragma once

struct SceneDialogHooks {
  // Removing every scene stops every running dialog at once (without their
  // own end callbacks) and forgets the exchange chore agent remap.
  void (*mpResetDialogs)() = nullptr;
};

SceneDialogHooks& GetSceneDialogHooks();
