// SaveLoadManager: turns the world into a save bundle and back.
//
// Saving is immediate: the manager fills the bundle's "default.save" record
// (SaveGame) and adds the run-time property sets worth keeping, and the
// bundle's save operation serialises it into memory and writes it through a
// replacing file stream (a new file beside the old one, flushed and synced,
// renamed over it, the folder synced); the old save stays whole until the
// new one is complete. Loading and new games are queued: Update carries the
// request out at the next frame, between the agents' set-up and the script
// manager's update, tearing the world down, switching the dynamic patch
// sets, reading the saved run-time sets back, keeping the saved poses for
// the agents still to be set up and handing the saved script to a fresh Lua
// state with the global "loaded" set. A request that cannot be carried out
// is dropped after one attempt; a load whose bundle cannot be read is
// refused before anything is torn down.
//
// Run-time property sets are named sets that exist only in memory: the game
// logic, rules' one-shot switches, dialog state and agents' run-time
// properties. Each lives in the object cache on the "kvcache" record of its
// name, made on first request and marked dirty (non-purgeable) while the
// engine needs it; a save and a clear find them by walking the handle table.
//
// The source bundle is the bundle the current game came from (carried-over
// entries take their bytes from it); the last save bundle is the one filled
// last, which a bundle write promotes to source.
//
// Ownership: the manager instance exists between Initialize and Shutdown;
// the bundle handles hold one lock on their records while set.
// Threads: main thread (the indicator has its own lock).
#pragma once

#include "containers/DCArray.h"
#include "core/Color.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "resources/ResourceBundle.h"

class PropertySet;
class RenderPass;
class ResourceConcreteLocation;
class SaveIndicator;

// What the scene frame sees of the save indicator.
class SaveIndicatorSource {
 public:
  virtual ~SaveIndicatorSource() = default;
  virtual bool IsVisible() = 0;                           // not hidden
  virtual void Draw(RenderPass* pass) = 0;                // into the frame's overlay pass
};

class SaveLoadManager {
 public:
  static constexpr const char* kSaveExtension = "bundle";
  static constexpr const char* kDialogStateName = "all_dlg_state.prop";

  // --- Life ----------------------------------------------------------------------------------
  static void Initialize();                               // the instance, its indicator and the scene hooks
  static void Shutdown();                                 // instance, run-time sets and both bundles released
  static bool Exists();                                   // between Initialize and Shutdown

  // --- Saving, loading, new games --------------------------------------------------------------
  static bool SaveGame(const Ptr<ResourceConcreteLocation>& location, const String& name);  // found or made, filled, written
  static bool SaveGameToBundle(const HandleBase& bundle);  // fills the loaded bundle in memory
  static void LoadGame(const HandleBase& bundle);          // queued for the next Update
  static void NewGame(const String& scriptFile, const DCArray<Symbol>& patchSets);  // queued
  static bool Update();                                    // carries out a queued request; true when done
  static void ApplyPendingAgentInfo();                     // saved poses to the agents that exist now
  static bool HasPendingRequest();                         // a load or new game is queued
  static Handle<ResourceBundle> GetPendingLoad();          // or the empty handle

  // --- Run-time property sets ------------------------------------------------------------------
  static Handle<PropertySet> GetRuntimeProperties(const String& name);  // made empty when missing
  static void ClearRuntimeProperties(bool clearDirtyMark);              // unheld sets go, held ones are emptied
  static void MarkRuntimePropertiesDisposable(const Handle<PropertySet>& set);  // the cache may drop it
  static void DropRuntimeProperties(Handle<PropertySet>& set);          // handle cleared; gone unless held elsewhere
  static bool IsRuntimePropertySet(const PropertySet* set);             // on its cache record, run-time

  // --- Bundles ---------------------------------------------------------------------------------
  static Handle<ResourceBundle> GetSourceBundle();        // may be null
  static void SetSourceBundle(const HandleBase& bundle);  // locked while held; null clears
  static Handle<ResourceBundle> GetSecondBundle();        // the last save bundle; may be null
  static void SetSecondBundle(const HandleBase& bundle);  // locked while held; null clears
  static bool PromoteSecondBundle();                      // a loaded last save bundle becomes the source

  // --- Save indicator --------------------------------------------------------------------------
  static SaveIndicator* GetSaveIndicator();               // null without the manager
  static bool IsSaveIndicatorVisible();                   // false without an indicator
  static void DrawSaveIndicator(RenderPass* pass);        // nothing without an indicator or pass
  static void SetSaveIndicatorSource(SaveIndicatorSource* source);  // not owned; null: the manager's own
};

// Lets the scene frame ask whether the save indicator shows and draw it
// (SaveIndicatorHooks); the program calls it at start-up.
void InstallSaveIndicatorHooks();
