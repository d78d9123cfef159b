// SaveLoadManager: the save system's two bundle handles. The source bundle is
// the one carried-over bundle entries take their bytes from when a bundle is
// written; the second handle, when it refers to a loaded bundle after a bundle
// has been written to memory, replaces the source bundle and is cleared.
//
// Provisional: the save system itself (saving and loading games, the entries
// it creates, links and carries over, the resource sets it records) is not
// built yet; only the two handles that bundle writes read exist.
//
// The save indicator (the small animated picture shown while a game is being
// saved) is reached through the manager: the scene render frame asks whether
// it is visible and hands it a window-sized overlay pass to draw into.
//
// Ownership: both handles hold one lock on their records while set; Shutdown
// releases them (before the handle table goes).
// Threads: main thread.
#pragma once

#include "core/String.h"
#include "handles/Handle.h"
#include "resources/ResourceBundle.h"

class PropertySet;
class RenderPass;

// Provisional: the save indicator itself (its flip-book or spinner set-up,
// frames, show count, minimum display time and the quad it draws) is not
// built; until it is, whatever stands in for it plugs in here. Without one
// the indicator is never visible and draws nothing.
class SaveIndicatorSource {
 public:
  virtual ~SaveIndicatorSource() = default;
  virtual bool IsVisible() = 0;                           // not hidden
  virtual void Draw(RenderPass* pass) = 0;                // into the frame's overlay pass
};

class SaveLoadManager {
 public:
  static Handle<ResourceBundle> GetSourceBundle();        // may be null
  static void SetSourceBundle(const HandleBase& bundle);  // locked while held; null clears
  static Handle<ResourceBundle> GetSecondBundle();        // may be null
  static void SetSecondBundle(const HandleBase& bundle);  // locked while held; null clears
  static bool PromoteSecondBundle();                      // a loaded second bundle becomes the source
  static void Shutdown();                                 // releases both handles and the run-time sets

  // Provisional: the save system's run-time property sets (saved with a
  // game: "all_dlg_state.prop" of the node dialogs ...). Until the save
  // system keeps them, each is an empty in-memory set of that name, made and
  // registered in the handle table on its first request and kept until
  // Shutdown; the empty handle when no handle table exists.
  static Handle<PropertySet> GetRuntimeProperties(const String& name);

  // --- Save indicator ----------------------------------------------------------------------
  static bool IsSaveIndicatorVisible();                   // false without an indicator
  static void DrawSaveIndicator(RenderPass* pass);        // nothing without an indicator or pass
  static void SetSaveIndicatorSource(SaveIndicatorSource* source);  // not owned; null: none
};

// Lets the scene frame ask whether the save indicator shows and draw it
// (SaveIndicatorHooks); the program calls it at start-up.
void InstallSaveIndicatorHooks();
