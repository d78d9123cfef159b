// SaveLoadManager: the save system's two bundle handles. The source bundle is
// the one carried-over bundle entries take their bytes from when a bundle is
// written; the second handle, when it refers to a loaded bundle after a bundle
// has been written to memory, replaces the source bundle and is cleared.
//
// Provisional: the save system itself (saving and loading games, the entries
// it creates, links and carries over, the resource sets it records) is not
// built yet; only the two handles that bundle writes read exist.
//
// Ownership: both handles hold one lock on their records while set; Shutdown
// releases them (before the handle table goes).
// Threads: main thread.
#pragma once

#include "handles/Handle.h"
#include "resources/ResourceBundle.h"

class SaveLoadManager {
 public:
  static Handle<ResourceBundle> GetSourceBundle();        // may be null
  static void SetSourceBundle(const HandleBase& bundle);  // locked while held; null clears
  static Handle<ResourceBundle> GetSecondBundle();        // may be null
  static void SetSecondBundle(const HandleBase& bundle);  // locked while held; null clears
  static bool PromoteSecondBundle();                      // a loaded second bundle becomes the source
  static void Shutdown();                                 // releases both handles
};
