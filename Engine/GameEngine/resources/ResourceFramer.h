// ResourceFramer: builds the tree of resource locations and resource sets
// from the game's own description scripts. Every data folder may carry Lua
// scripts named "_res*.lua"; the framer keeps the folders still to be scanned
// (pending directories) and, in Startup, gives each folder that holds any
// "_res*" entry a mount-point location "<GameDataMountPoint%d>/", runs a
// built-in Lua prelude (which defines "AssembleResources" and the functions
// that build configurations), runs each description script with the globals
// _currentDirectory and _currentFile announced, and finally calls
// "AssembleResources", which creates the locations and sets and enables them.
// The same run happens again whenever a script injects another folder.
// The scripts run in the script layer above, through the table of
// ResourceDescriptionHooks.h; without one installed Startup only scans the
// folders and makes their mount points.
//
// Description scripts are exactly the entries directly in a pending folder
// whose names match "_res*" (letters without regard to case) and whose
// extension is "lua" in lower case; they run in byte-wise order of their file
// names (equal names from several folders in the order they were scanned).
//
// Ownership: one framer (Create .. Destroy). Directories belong to the
// directory registry, locations to the location lists; the framer keeps the
// configurations that AssembleResources hands back until Destroy.
// Threads: main thread only (start-up, or inside a script call).
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceDirectory.h"

class ResourceFramer {
 public:
  // One registered configuration: the fields of the Lua configuration table
  // that RegisterResourceDescriptionWithEngine copies, in the table's key order.
  struct ResourceLocationConfiguration {
    String mName;                          // "name"
    String mSetName;                       // "setName"
    String mDescriptionFilenameOverride;   // "descriptionFilenameOverride"
    String mLogicalName;                   // "logicalName"
    String mLogicalDestination;            // "logicalDestination"
    int32_t mPriority = 0;                 // "priority"
    String mLocalDir;                      // "localDir"
    String mEnableMode;                    // "enableMode"
    String mVersion;                       // "version"
    int32_t mDescriptionPriority = 0;      // "descriptionPriority"
    String mGameDataName;                  // "gameDataName"
    int32_t mGameDataPriority = 0;         // "gameDataPriority"
    String mGameDataEnableMode;            // "gameDataEnableMode"
    bool mbLocalDirIncludeBase = false;    // "localDirIncludeBase"
    bool mbLocalDirRecurse = false;        // "localDirRecurse"
    Set<String> mLocalDirIncludeOnly;      // "localDirIncludeOnly"
    Set<String> mLocalDirExclude;          // "localDirExclude"
    Set<String> mGameDataArchives;         // "gameDataArchives"
  };

  static constexpr const char* kDescriptionMask = "_res*";      // names of description scripts
  static constexpr const char* kDescriptionExtension = "lua";   // compared exactly (case matters)

  static void Create();                                         // makes the framer when missing
  static void Destroy();                                        // drops configurations and pending set
  static ResourceFramer* Get();                                 // the framer, or null

  bool AddPendingDirectory(ResourceDirectory* directory);       // false for null or one already pending
  // Folders of downloaded content (and everything inside them) give data
  // only: their description scripts are never run. User space is never run
  // from either.
  void ExcludeDescriptionScripts(const String& folderPath);
  // The game's data: every folder ever handed to AddPendingDirectory, with
  // everything inside it (path in directory spelling, ending with '/').
  bool HoldsDataFolder(const String& path) const;
  void AddConfiguration(const ResourceLocationConfiguration& configuration);  // appends a copy
  bool Startup();                                               // scan, prelude, scripts, assembly; true

  const ResourceDirectorySet& GetPendingDirectories() const { return mPending; }
  const DCArray<ResourceLocationConfiguration>& GetConfigurations() const { return mConfigurations; }
  int32_t GetMountCount() const { return mMountCount; }         // mount points made so far
  static const char* GetPrelude();                              // the built-in Lua text

 private:
  ResourceDirectorySet mPending;                                // ordered by identity
  Set<String> mDataFolders;                                     // paths of every directory ever pending
  Set<String> mScriptlessFolders;                               // ExcludeDescriptionScripts, directory spelling
  DCArray<ResourceLocationConfiguration> mConfigurations;       // in registration order
  int32_t mMountCount = 0;                                      // never reset: names stay unique
};

// A configuration's description: object operations only, no members (nothing
// reads a configuration through reflection). Registered when the framer is made.
template <> struct MetaTypeName<ResourceFramer::ResourceLocationConfiguration> {
  static constexpr MetaName kName{"ResourceFramer::ResourceLocationConfiguration"};
};
template <> struct MetaBuilder<ResourceFramer::ResourceLocationConfiguration> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
