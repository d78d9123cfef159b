// ResourceFramer: the start-up step that frames the game's resources: it
// keeps the set of folders that hold the game's data (the platform fills it
// during start-up) and runs the start-up scripts that build the location tree
// over them.
//
// Provisional: the script side (the built-in prelude, the "_res*" scripts and
// the Lua function "AssembleResources") needs the script manager, which is
// not connected yet. Until it is, RunStartupScripts assembles the least tree
// the engine needs: each registered folder becomes a concrete location named
// by its path, and the logical location "<Project>" holds them (in the set's
// order, at priority 0) under the master "<>" (key "Project", priority 0).
//
// Ownership: one framer (Initialize .. Shutdown); the directories belong to
// the directory registry, the locations to the location list.
// Threads: main thread (start-up and shutdown).
#pragma once

#include "resources/ResourceDirectory.h"

class ResourceFramer {
 public:
  static void Initialize();                         // makes the framer when missing
  static void Shutdown();                           // deletes it
  static ResourceFramer* Get();                     // the framer, or null

  bool AddDirectory(ResourceDirectory* directory);  // false for null or one already present
  const ResourceDirectorySet& GetDirectories() const { return mDirectories; }
  bool RunStartupScripts();                         // true

 private:
  ResourceDirectorySet mDirectories;                // ordered by identity
};
