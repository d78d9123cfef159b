// ResourceFramer: mount points, the description-script run and the prelude.
#include "resources/ResourceFramer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDescriptionHooks.h"
#include "resources/ResourceUserSpace.h"

namespace {

// Turns folders into mount points plus one ordered list of Lua scripts, and holds the Lua text
// that turns the tables registered by those scripts into locations and sets. Folders collect
// through AddPendingDirectory; Startup empties that collection, names the mount points, sorts the
// scripts and passes prelude and list to the script hook in a single call. The data folders, the
// script exclusions and the mount counter outlast a run, so Startup can be called again for
// folders that arrive later. Create comes first, because Get returns null until then.
ResourceFramer* sFramer = nullptr;

// The built-in prelude. Messages keep their wording (scripters search for
// them). Two things differ from a literal reading of the assembly rules:
// localDir is escaped before it serves as a pattern, so folder names holding
// '-', '.' or '%' still map to the logical name; and Print, IsToolBuild and
// IsToolBuildRaw are looked up at call time, so a state without them still
// assembles (no print, never a tool build).
const char kPrelude[] = R"LUA(
_resourceRegistry = {}

local function kvPrint(text)
  if type(Print) == "function" then Print(text) end
end

local function kvToolBuild()
  return type(IsToolBuild) == "function" and IsToolBuild() == true
end

local function kvEscapePattern(text)
  return (string.gsub(text, "[%^%$%(%)%%%.%[%]%*%+%-%?]", "%%%0"))
end

local function kvEndsWithEntry(path, list)
  if type(list) ~= "table" then return false end
  local lower = string.lower(path)
  for _, entry in pairs(list) do
    local suffix = "/" .. string.lower(tostring(entry))
    if #lower >= #suffix and string.sub(lower, -#suffix) == suffix then return true end
  end
  return false
end

function AssembleResourcesStart() end
function AssembleResourcesEnd() end

function UnRegisterResourceDescription(name) UnRegisterResourceLocationConfiguration(name) end
function CreateSetDescription(name) return CreateResourceLocationConfiguration(name) end
function CreateDevSetDescriptionFromBaseSet(name) return CreateDevConfigFromBaseConfig(name) end
function RegisterSetDescription(name) RegisterResourceLocationConfiguration(name) end
function RegisterDescriptionWithResourceAssembler(set)
  print("Using legacy description file '" .. tostring(_currentDirectory) .. tostring(_currentFile) ..
        "'. Please remove and update _Project directory")
end

function UnRegisterResourceLocationConfiguration(name)
  if type(name) == "string" and name ~= "" and _resourceRegistry[name] ~= nil then
    _resourceRegistry[name] = nil
  end
end

function CreateResourceLocationConfiguration(name)
  if name == nil or name == "" then
    print("cannot create set descriptions, missing name")
  end
  return {
    name = name,
    setName = name,
    logicalName = "<" .. name .. ">",
    priority = 0,
    localDir = _currentDirectory,
    enableMode = "bootable",
    version = "trunk",
    descriptionPriority = 0,
    gameDataName = name .. " Game Data",
    gameDataPriority = 0,
    gameDataEnableMode = "constant",
    localDirIncludeBase = true,
    localDirRecurse = true,
    localDirExclude = { "_dev/" },
    gameDataArchives = {},
  }
end

function CreateDevConfigFromBaseConfig(baseSet)
  local set = CreateSetDescription(baseSet.name .. " Dev")
  set.setName = "Dev"
  set.logicalDestination = nil
  set.priority = -9999
  set.enableMode = "localization"
  set.gameDataName = "Dev"
  set.gameDataEnableMode = "localization"
  set.logicalName = baseSet.logicalName
  set.localDir = baseSet.localDir
  set.localDirIncludeBase = false
  set.localDirIncludeOnly = { "_dev/" }
  set.localDirExclude = nil
  return set
end

function RegisterResourceLocationConfiguration(set)
  if type(set) ~= "table" or type(set.name) ~= "string" or set.name == "" then return end
  if not rawget(_G, "_registerCollections") then return end
  local existing = _resourceRegistry[set.name]
  if existing == nil or (existing.descriptionPriority or 0) < (set.descriptionPriority or 0) then
    _resourceRegistry[set.name] = set
  else
    kvPrint("Cannot apply set " .. set.name .. " from " .. tostring(_currentDirectory) .. tostring(_currentFile) ..
            " at priority " .. tostring(set.priority))
    kvPrint("The existing resource set from " .. tostring(existing.localDir) .. " is applied at higher priority " ..
            tostring(existing.priority))
  end
end

local function kvMapDirectory(set, path)
  local excluded = false
  if set.localDirIncludeOnly ~= nil and not kvEndsWithEntry(path, set.localDirIncludeOnly) then excluded = true end
  if kvEndsWithEntry(path, set.localDirExclude) then excluded = true end
  local replacement = string.gsub(set.logicalName .. "/", "%%", "%%%%")
  local logicalPath = string.gsub(path, kvEscapePattern(set.localDir), replacement)
  if logicalPath == set.logicalName .. "/" and not set.localDirIncludeBase then excluded = true end
  if excluded then return end
  if ResourceCreateConcreteDirectoryLocation(logicalPath, path) then
    ResourceSetMapLocation(set.gameDataName, set.logicalName, logicalPath)
  else
    print("Attempting to create concrete location " .. logicalPath .. " from directory " .. path ..
          " but it already has been defined.  Ignoring this assignment. Please fix!")
  end
  -- Sub-folders are mapped only by tool builds; this engine never is one.
end

local function kvMapDirectories(set)
  if type(set.localDir) == "string" and set.localDir ~= "" then kvMapDirectory(set, set.localDir) end
end

local function kvMapArchives(set)
  if type(set.gameDataArchives) ~= "table" then return end
  for _, address in pairs(set.gameDataArchives) do
    local location = ResourceResolveAddressToConcreteLocationID(address)
    local resource = ResourceAddressGetResourceName(address)
    if location ~= nil and resource ~= nil then
      local archive = location .. resource .. "/"
      local cached = string.find(string.lower(resource), "_mem", 1, true) ~= nil
      ResourceCreateConcreteArchiveLocation(archive, resource, location, cached)
      ResourceSetMapLocation(set.gameDataName, set.logicalName, archive)
    end
  end
end

local kvSetFlags = {
  constant = { false, false, false },
  bootable = { true, true, false },
  localization = { true, false, true },
}

function AssembleResources()
  AssembleResourcesStart()
  local apply = {}
  for _, set in pairs(_resourceRegistry) do
    ResourceCreateLogicalLocation(set.logicalName)
    local flags = kvSetFlags[set.enableMode]
    if flags ~= nil then
      ResourceSetCreate(set.setName, set.priority, flags[1], flags[2], flags[3])
      if type(set.logicalDestination) == "string" and set.logicalDestination ~= "" then
        ResourceSetMapLocation(set.setName, set.logicalDestination, set.logicalName)
      end
    end
    local gameFlags = kvSetFlags[set.gameDataEnableMode] or kvSetFlags.constant
    ResourceSetCreate(set.gameDataName, set.gameDataPriority, gameFlags[1], gameFlags[2], gameFlags[3])
    if kvToolBuild() then
      kvMapArchives(set)
      kvMapDirectories(set)
    else
      kvMapDirectories(set)
      kvMapArchives(set)
    end
    if not kvToolBuild() or set.version == nil or set.version == "trunk" then
      apply[#apply + 1] = set.gameDataName
      if flags ~= nil and set.enableMode == "constant" then apply[#apply + 1] = set.setName end
    end
    RegisterResourceDescriptionWithEngine(set)
  end
  for _, name in ipairs(apply) do ResourceSetEnable(name) end
  AssembleResourcesEnd()
end
)LUA";

// One script waiting to run. The bare name is kept beside the full path so that sorting ignores
// the folder: "_res_a.lua" from "/z/" runs before "_res_b.lua" from "/a/".
struct RunEntry {
  String mFile;      // the script's file name (the sort key)
  String mFullPath;  // folder path + file name
};

}  // namespace

// Asks for the configuration's type description on each call, but a framer that already exists is
// kept with its pending folders and configurations.
void ResourceFramer::Create() {
  GetTypeDescription<ResourceLocationConfiguration>();
  if (sFramer == nullptr) sFramer = new ResourceFramer;
}

// Harmless without a framer, since deleting null does nothing. Clearing the pointer lets a later
// Create start over with empty sets and a mount count of 0.
void ResourceFramer::Destroy() {
  delete sFramer;
  sFramer = nullptr;
}

ResourceFramer* ResourceFramer::Get() { return sFramer; }

// Needs no framer: the text is a constant with static lifetime, the same one Startup hands to the
// script hook.
const char* ResourceFramer::GetPrelude() { return kPrelude; }

// Stores the directory by identity and without counting it, so the object has to stay alive until
// Startup has scanned it. Once a run has emptied the pending set, the same directory can be added
// again and returns true.
bool ResourceFramer::AddPendingDirectory(ResourceDirectory* directory) {
  if (directory == nullptr) return false;
  // Recorded before the duplicate test and not removed by Startup, so HoldsDataFolder still knows
  // the folder after its scan.
  mDataFolders.insert(directory->GetPath());
  return mPending.insert(Ptr<ResourceDirectory>(directory)).second;
}

// A plain prefix test that relies on the closing '/' of the stored paths: "/game/data/" holds
// "/game/data/sub/" but not "/game/data2/". The path "/game/data" without its slash is not held
// either.
bool ResourceFramer::HoldsDataFolder(const String& path) const {
  if (path.empty()) return false;
  for (const String& folder : mDataFolders)
    if (path.StartsWith(folder)) return true;
  return false;
}

void ResourceFramer::AddConfiguration(const ResourceLocationConfiguration& configuration) {
  // Grows in steps of ten: with 10 of 10 places used it reserves 20, so the 11th to 20th copies
  // need no further reserve. Growth may move the elements, so keep no pointer to one across a
  // call.
  if (mConfigurations.GetSize() == mConfigurations.mCapacity) mConfigurations.Reserve(mConfigurations.mCapacity + 10);
  mConfigurations.Add(configuration);
}

// Brings the path into directory spelling, because Startup compares it as a prefix of GetPath. It
// affects only scans that come after the call; scripts already run are not undone.
void ResourceFramer::ExcludeDescriptionScripts(const String& folderPath) {
  const String folder = ResourceDirectory::MakeDirectoryPath(folderPath);
  // An empty entry would be a prefix of every path and would silence the scripts of all folders.
  if (!folder.empty()) mScriptlessFolders.insert(folder);
}

// Works in two phases: the scan fills a local run list, then the hook receives it. The hook is
// called even when the list is empty, and the result is true whatever the scan found.
bool ResourceFramer::Startup() {
  // Scan: a mount point over every folder with a "_res*" entry; its "lua"
  // entries join the run list.
  std::vector<RunEntry> runList;
  const String mask(kDescriptionMask);
  // The set is ordered by object address, so mount numbers need not follow the order in which
  // folders were added.
  for (const Ptr<ResourceDirectory>& directory : mPending) {
    Set<String> names;
    directory->GetResourceNames(names, &mask);
    // The mask does not look at the extension: a folder holding only "_res_notes.txt" still gets a
    // mount point, though it adds no script.
    if (names.empty()) continue;
    char mountName[48];
    // The fixed text takes 21 characters and an int at most 11, so the name and its terminator fit
    // in 48.
    std::snprintf(mountName, sizeof(mountName), "<GameDataMountPoint%d>/", mMountCount);
    // Advances only for folders that matched, so the numbers have no gaps:
    // "<GameDataMountPoint0>/", then 1, and so on across runs.
    ++mMountCount;
    ResourceConcreteLocation_Directory::FindOrCreate(Symbol(mountName), directory.get());
    // Downloaded and player-written folders never run scripts.
    bool scriptless = ResourceIsUserSpaceFolder(directory->GetPath());
    for (const String& folder : mScriptlessFolders)
      if (directory->GetPath().StartsWith(folder)) scriptless = true;
    // Comes after the mount point is made, so a scriptless folder still has its location and only
    // its scripts are left out.
    if (scriptless) continue;
    // The mask ignores case but this comparison does not, so "_res_a.LUA" is listed and then
    // passed over. The directory path ends with '/', so adding the name gives a full path.
    for (const String& name : names)
      if (std::strcmp(name.Extension().c_str(), kDescriptionExtension) == 0)
        runList.push_back(RunEntry{name, directory->GetPath() + name});
  }
  // Must happen before the hook runs, because a script may inject a folder and start another run
  // from inside it. With the set still full, that inner run would scan these folders again and
  // give them second mount points.
  mPending.clear();
  // Byte-wise order of file names; equal names keep their scan order.
  std::stable_sort(runList.begin(), runList.end(), [](const RunEntry& a, const RunEntry& b) {
    // The order decides conflicts: for two configurations with the same name and equal
    // descriptionPriority, the prelude keeps the one registered first. Bytes are compared, not
    // numbers, so "_res_10.lua" runs before "_res_9.lua".
    return std::strcmp(a.mFile.c_str(), b.mFile.c_str()) < 0;
  });

  // The script layer runs the prelude, the scripts and the assembly.
  std::vector<ResourceDescriptionScript> scripts;
  scripts.reserve(runList.size());
  for (const RunEntry& entry : runList) {
    // Folder paths keep their case: on this system a lower-cased path names
    // another folder (or none).
    String directory = entry.mFullPath.Path();
    // The prelude matches entries such as "_dev/" as the suffix "/_dev/" of localDir, which
    // defaults to this directory; a '\' there would defeat the match.
    for (size_t i = 0; i < directory.size(); ++i)
      if (directory[i] == '\\') directory[i] = '/';
    scripts.push_back(ResourceDescriptionScript{directory, entry.mFullPath.FileName(), entry.mFullPath});
  }
  // The array is local to this call, so the hook has to finish with it before returning. The
  // prelude starts by emptying _resourceRegistry, so a run assembles only what its own scripts
  // register.
  GetResourceDescriptionHooks().mpRunDescriptionScripts(kPrelude, scripts.data(),
                                                        static_cast<int32_t>(scripts.size()));
  return true;
}
