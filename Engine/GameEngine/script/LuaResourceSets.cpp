// Script functions of resource locations and resource sets: Lua builds the
// resource layout with them (concrete locations over folders and archives,
// logical locations, resource sets that mount locations into logical ones)
// and hands the resource framer its configurations. The framer's prelude
// ("AssembleResources") is their main caller; game scripts query, enable and
// disable sets at run time.
//
// Two groups, both Lua globals: the location group (gResourceLocations) and
// the set group (gResourceSets). Set names and location names reach scripts
// as the decimal text of their Symbols.
#include "core/ScopedCriticalSection.h"
#include "platform/base/Console.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceLocation_KVArchive.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"
#include "resources/ResourceUserSpace.h"
#include "script/LuaResourceArgs.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"

// A const at namespace scope is local to its file unless declared extern. With external linkage
// another file can refer to this one, and such a reference makes a linker take this object out of
// a static library, together with the static registrations at its end.
extern const bool kScriptAreaLinked_ResourceSets = true;

using namespace LuaResourceArgs;
using ScriptFunctionGroups::gResourceLocations;
using ScriptFunctionGroups::gResourceSets;

namespace {

// --- Locations --------------------------------------------------------------------------

// Folder locations are made only over the game's own data (a folder the
// resource framer was given, or one inside it) or the user's folder for the
// game; anywhere else (the home folder, the system) is refused with a
// console line and a script error, so scripts cannot list or open files there.
bool CheckFolderIsTheGames(const String& folder) {
  // The checks below see the path in directory form, while the console line prints the folder as
  // the script wrote it.
  const String path = ResourceDirectory::MakeDirectoryPath(folder);
  const ResourceFramer* framer = ResourceFramer::Get();
  // Without a framer no data folder is known, so only the user's folder can pass.
  if ((framer && framer->HoldsDataFolder(path)) || ResourceIsUserSpaceFolder(path)) return true;
  ConsoleErrorPrintf("ResourceCreateConcreteDirectoryLocation: '%s' is outside the game's data and the user's "
                     "folder for the game; refused\n", folder.c_str());
  ScriptManager::ReportScriptError();
  return false;
}

// Answers true only when this call made the location. A name already in use gives false without a
// script error and leaves the existing location as it was; a refused folder gives false with one.
int luaResourceCreateConcreteDirectoryLocation(lua_State* L) {
  const String name = Text(L, 1);
  const String folder = Text(L, 2);
  lua_settop(L, 0);
  const Symbol key(name);
  bool made = false;
  // The order matters: CheckFolderPath turns away paths such as "/data/../other" before
  // CheckFolderIsTheGames asks which folder the path lies in, so that question is never put for a
  // path with ".." parts.
  if (!ResourceConcreteLocation::Find(key) && CheckFolderPath(folder) && CheckFolderIsTheGames(folder))
    made = ResourceConcreteLocation_Directory::FindOrCreate(key, folder, false) != nullptr;
  lua_pushboolean(L, made);
  return 1;
}

// Opens the archive as a resource of an existing location (the third argument) and makes a new
// location over its stream. It returns nothing to Lua on success or failure, so a script cannot
// tell from the call whether the name was taken, the holder was unknown or the archive did not
// open.
int luaResourceCreateConcreteArchiveLocation(lua_State* L) {
  const int count = lua_gettop(L);
  const Symbol name = Name(L, 1);
  const Symbol archive = Name(L, 2);
  const Symbol holder = Name(L, 3);
  // Must be worked out before the stack is emptied; a call with three arguments means not cached.
  const bool cached = count >= 4 && Bool(L, 4);
  lua_settop(L, 0);
  if (ResourceConcreteLocation::Find(name)) return 0;
  const Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(holder);
  if (!location) return 0;
  const Ptr<DataStream> stream = location->OpenStream(archive, eResourceAccess_Read, 0);
  if (!stream) return 0;
  // An archive in user space is user space: no script is loaded from it.
  if (const Ptr<ResourceConcreteLocation> made = CreateArchiveLocation(name, stream, cached))
    made->SetHeldByUserSpace(ResourceIsUserSpaceLocation(location.get()));
  return 0;
}

// Repeating the call with the same name changes nothing. The argument is read as text and then
// hashed, so anything but a string or number ends up as the Symbol of the empty text, without a
// script error.
int luaResourceCreateLogicalLocation(lua_State* L) {
  const Symbol name(Text(L, 1));
  lua_settop(L, 0);
  if (!ResourceLogicalLocation::Find(name)) new ResourceLogicalLocation(name);  // the global list owns it
  return 0;
}

int luaResourceExistsLogicalLocation(lua_State* L) {
  const Symbol name = Name(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, ResourceLogicalLocation::Find(name) != nullptr);
  return 1;
}

// Injected folders run their own description scripts, so only an absolute
// path without "." or ".." parts is taken: a relative one would be read
// against the working folder.
int luaResourceLocationInjectIntoResourceSystem(lua_State* L) {
  const String folder = Text(L, 1);
  lua_settop(L, 0);
  ResourceDirectory* directory = CheckFolderPath(folder) ? ResourceDirectory::GetOrCreate(folder, false) : nullptr;
  ResourceFramer* framer = ResourceFramer::Get();
  // The folder is queued before Startup is called, so it is already pending when the framer runs.
  if (directory && framer) {
    framer->AddPendingDirectory(directory);
    framer->Startup();
  }
  // Startup can run scripts, so the stack is emptied again to leave the boolean as the single
  // result. True says that the folder was handed to a framer, not that its scripts succeeded.
  lua_settop(L, 0);
  lua_pushboolean(L, directory != nullptr && framer != nullptr);
  return 1;
}

// --- Configurations ---------------------------------------------------------------------

// Every value of the table at index, as text.
Set<String> TextSet(lua_State* L, int index) {
  // The index must be absolute, because the key pushed for lua_next shifts relative ones. Keys are
  // ignored, equal texts collapse into one, and a value that is neither string nor number enters
  // as the empty text: {"a", 5, "a", true} gives "a", "5" and "".
  Set<String> out;
  if (!lua_istable(L, index)) return out;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    out.insert(Text(L, -1));
    lua_pop(L, 1);
  }
  return out;
}

// Expects the field's value on top of the stack and leaves it there for the caller to pop. A key
// that matches no field is ignored, and so is the empty key that stands for a non-string one.
void ReadConfigurationField(lua_State* L, const String& key, ResourceFramer::ResourceLocationConfiguration& c) {
  const int value = lua_gettop(L);
  // This array and textKeys are matched by position, so a new text field needs an entry at the
  // same place in both and a higher loop bound. For example, "setName" at 1 writes mSetName at 1.
  String* const texts[] = {&c.mName, &c.mSetName, &c.mDescriptionFilenameOverride, &c.mLogicalName,
                           &c.mLogicalDestination};
  const char* const textKeys[] = {"name", "setName", "descriptionFilenameOverride", "logicalName",
                                  "logicalDestination"};
  for (int i = 0; i < 5; ++i)
    if (key == textKeys[i]) {
      *texts[i] = Text(L, value);
      return;
    }
  // Values are not converted between kinds: priority = "10" is a string, so Int gives 0 rather
  // than 10. Fields the table does not mention keep the configuration's defaults.
  if (key == "priority") c.mPriority = Int(L, value);
  else if (key == "localDir") c.mLocalDir = Text(L, value);
  else if (key == "enableMode") c.mEnableMode = Text(L, value);
  else if (key == "version") c.mVersion = Text(L, value);
  else if (key == "descriptionPriority") c.mDescriptionPriority = Int(L, value);
  else if (key == "gameDataName") c.mGameDataName = Text(L, value);
  else if (key == "gameDataPriority") c.mGameDataPriority = Int(L, value);
  else if (key == "gameDataEnableMode") c.mGameDataEnableMode = Text(L, value);
  else if (key == "localDirIncludeBase") c.mbLocalDirIncludeBase = Bool(L, value);
  else if (key == "localDirRecurse") c.mbLocalDirRecurse = Bool(L, value);
  else if (key == "localDirIncludeOnly") c.mLocalDirIncludeOnly = TextSet(L, value);
  else if (key == "localDirExclude") c.mLocalDirExclude = TextSet(L, value);
  else if (key == "gameDataArchives") c.mGameDataArchives = TextSet(L, value);
}

int luaRegisterResourceDescriptionWithEngine(lua_State* L) {
  ResourceFramer::ResourceLocationConfiguration configuration;
  if (lua_istable(L, 1)) {
    // Nil starts the walk. Each lua_next then leaves the key below its value; the loop pops just
    // the value, since the next step needs the key.
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
      // Only string keys name fields; reading a number key as text would
      // confuse lua_next.
      const String key = lua_type(L, -2) == LUA_TSTRING ? Text(L, -2) : String();
      ReadConfigurationField(L, key, configuration);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, 0);
  // The configuration is handed over even when the argument was no table, then with its defaults
  // alone. With no framer it is dropped.
  if (ResourceFramer* framer = ResourceFramer::Get()) framer->AddConfiguration(configuration);
  return 0;
}

// --- Sets -------------------------------------------------------------------------------

int luaResourceSetCreate(lua_State* L) {
  // Taken before the stack is emptied, because the defaults depend on how many arguments were
  // passed. ResourceSetCreate("x", 10) makes a set of priority 10 that is dynamic but neither
  // bootable nor sticky; an explicit nil or false as third argument makes it not dynamic.
  const int count = lua_gettop(L);
  const Symbol name = Name(L, 1);
  const int32_t priority = count >= 2 ? Int(L, 2) : 0;
  const bool dynamic = count >= 3 ? Bool(L, 3) : true;
  const bool bootable = count >= 4 && Bool(L, 4);
  const bool sticky = count >= 5 && Bool(L, 5);
  lua_settop(L, 0);
  // An existing set keeps its priority and flags; creating it again is not a way to change them.
  if (name == Symbol::EmptySymbol || ResourcePatchSet::Find(name)) return 0;
  ResourcePatchSet* set = new ResourcePatchSet;  // the global list owns it
  set->SetName(name);
  set->SetPriority(priority);
  // A reference into the set, so the lines below change its flags directly and only add bits.
  uint32_t& flags = set->GetFlags();
  if (dynamic) flags |= ResourcePatchSet::eFlag_Dynamic;
  if (bootable) flags |= ResourcePatchSet::eFlag_Bootable;
  if (sticky) flags |= ResourcePatchSet::eFlag_Sticky;
  return 0;
}

int luaResourceSetChangePriority(lua_State* L) {
  const Symbol name = Name(L, 1);
  const int32_t priority = Int(L, 2);
  lua_settop(L, 0);
  // Applies whether or not the set is enabled, unlike the priority argument of ResourceSetEnable.
  if (const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name)) set->SetPriority(priority);
  return 0;
}

int luaResourceSetMapLocation(lua_State* L) {
  const Symbol name = Name(L, 1);
  const Symbol destination = Name(L, 2);
  const Symbol source = Name(L, 3);
  lua_settop(L, 0);
  // Scripts pass the destination before the source, while AddSetData takes the source first, so
  // the two swap places here.
  if (const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name)) set->AddSetData(source, destination);
  return 0;
}

int luaResourceSetExists(lua_State* L) {
  const Symbol name = Name(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, ResourcePatchSet::Find(name) != nullptr);
  return 1;
}

int luaResourceSetEnabled(lua_State* L) {
  const Symbol name = Name(L, 1);
  lua_settop(L, 0);
  const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name);
  // A missing set answers false just like a disabled one; ResourceSetExists tells them apart.
  lua_pushboolean(L, set && set->IsEnabled());
  return 1;
}

// One flag of a set; nothing for a missing set.
int PushSetFlag(lua_State* L, uint32_t flag) {
  const Symbol name = Name(L, 1);
  lua_settop(L, 0);
  const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name);
  // With no result pushed, a script that uses the call as a value sees nil, which counts as false
  // in a condition yet differs from the false of an existing set.
  if (!set) return 0;
  lua_pushboolean(L, (set->GetFlags() & flag) != 0);
  return 1;
}

int luaResourceSetIsBootable(lua_State* L) { return PushSetFlag(L, ResourcePatchSet::eFlag_Bootable); }
int luaResourceSetIsDynamic(lua_State* L) { return PushSetFlag(L, ResourcePatchSet::eFlag_Dynamic); }
int luaResourceSetIsSticky(lua_State* L) { return PushSetFlag(L, ResourcePatchSet::eFlag_Sticky); }

int luaResourceSetEnable(lua_State* L) {
  const int count = lua_gettop(L);
  const Symbol name = Name(L, 1);
  const int32_t priority = count >= 2 ? Int(L, 2) : 0;
  lua_settop(L, 0);
  const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name);
  // An enabled set is left before the priority is looked at, so calling this again with another
  // priority has no effect; ResourceSetChangePriority does that.
  if (!set || set->IsEnabled()) return 0;
  // Set before Enable, so the set is enabled under its new priority. Without a second argument it
  // keeps the one it has.
  if (count >= 2) set->SetPriority(priority);
  set->Enable(true, true);
  return 0;
}

int luaResourceSetDisable(lua_State* L) {
  const int count = lua_gettop(L);
  const Symbol name = Name(L, 1);
  const bool force = count >= 2 && Bool(L, 2);
  lua_settop(L, 0);
  const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name);
  // Three answers are possible: nil for an unknown set, otherwise the true or false that Disable
  // returned. A script that only tests for truth cannot tell an unknown set from a refusal.
  if (set)
    lua_pushboolean(L, set->Disable(force, nullptr));
  else
    lua_pushnil(L);
  return 1;
}

// A missing set holds no resource: the answer is false.
int luaResourceSetResourceExists(lua_State* L) {
  const Symbol name = Name(L, 1);
  const Symbol resource = Name(L, 2);
  lua_settop(L, 0);
  bool exists = false;
  if (const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name)) {
    ResourceAddress address;
    set->GetResourceAddress(address, resource);
    // The lookup reports through the address: one that is still empty afterwards means the set did
    // not find the resource.
    exists = !address.IsEmpty();
  }
  lua_pushboolean(L, exists);
  return 1;
}

int luaResourceSetResourceGetURL(lua_State* L) {
  const Symbol name = Name(L, 1);
  const Symbol resource = Name(L, 2);
  lua_settop(L, 0);
  // Starts empty and stays so when the set is missing, so an unknown set and an unknown resource
  // both give nil.
  ResourceAddress address;
  if (const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name)) set->GetResourceAddress(address, resource);
  if (address.IsEmpty())
    lua_pushnil(L);
  else
    PushText(L, address.AsString());
  return 1;
}

int luaResourceSetResourceGetLocationID(lua_State* L) {
  const Symbol name = Name(L, 1);
  const Symbol resource = Name(L, 2);
  lua_settop(L, 0);
  // Stays null for a missing set, so this too answers nil both for an unknown set and for a
  // resource without a location.
  Ptr<ResourceConcreteLocation> location;
  if (const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name)) location = set->LocateConcreteLocation(resource);
  if (location)
    PushText(L, location->GetName().AsString());
  else
    lua_pushnil(L);
  return 1;
}

// The optional arguments narrow the result: first a name mask, then three switches that must all
// be met. ResourceSetGetAll("", true, true) lists the sets that are both dynamic and bootable; a
// switch that is false or left out does not exclude anything.
int luaResourceSetGetAll(lua_State* L) {
  const int count = lua_gettop(L);
  const String mask = count >= 1 ? Text(L, 1) : String();
  const bool onlyDynamic = count >= 2 && Bool(L, 2);
  const bool onlyBootable = count >= 3 && Bool(L, 3);
  const bool onlySticky = count >= 4 && Bool(L, 4);
  lua_settop(L, 0);
  Map<Symbol, Ptr<ResourcePatchSet>> sets;
  // A missing mask and an empty one are treated alike: both are passed as null.
  ResourcePatchSet::CollectAll(sets, mask.empty() ? nullptr : &mask);
  lua_newtable(L);
  int index = 0;
  for (const auto& [name, set] : sets) {
    const uint32_t flags = set->GetFlags();
    if ((onlyDynamic && !(flags & ResourcePatchSet::eFlag_Dynamic)) ||
        (onlyBootable && !(flags & ResourcePatchSet::eFlag_Bootable)) ||
        (onlySticky && !(flags & ResourcePatchSet::eFlag_Sticky)))
      continue;
    PushText(L, name.AsString());
    // The index grows only for sets that are kept, so the table runs from 1 without holes even
    // when sets are skipped. With nothing kept the script gets an empty table, not nil.
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

int luaResourceSetDefaultLocation(lua_State* L) {
  String name = Text(L, 1);
  lua_settop(L, 0);
  // Done before hashing, because the Symbol depends on the exact text: "a\b" must become "a/b" to
  // find a location named with slashes.
  name.BackslashesToSlashes();
  // An unknown name leaves the present default in place and reports nothing.
  if (const Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol(name))) {
    // Held until the end of this block, so the default changes under the system lock that the
    // logical locations share.
    ScopedCriticalSection lock(ResourceLogicalLocation::GetSystemLock());
    ResourceConcreteLocation::SetDefault(location);
  }
  return 0;
}

}  // namespace

// The quoted text is the global name scripts call, so changing it breaks them, while the C++
// function may be renamed freely.
SCRIPT_FUNCTION(gResourceLocations, "ResourceCreateConcreteDirectoryLocation", luaResourceCreateConcreteDirectoryLocation);
SCRIPT_FUNCTION(gResourceLocations, "ResourceCreateConcreteArchiveLocation", luaResourceCreateConcreteArchiveLocation);
SCRIPT_FUNCTION(gResourceLocations, "ResourceCreateLogicalLocation", luaResourceCreateLogicalLocation);
SCRIPT_FUNCTION(gResourceLocations, "ResourceExistsLogicalLocation", luaResourceExistsLogicalLocation);
SCRIPT_FUNCTION(gResourceLocations, "ResourceLocationInjectIntoResourceSystem", luaResourceLocationInjectIntoResourceSystem);

SCRIPT_FUNCTION(gResourceSets, "RegisterResourceDescriptionWithEngine", luaRegisterResourceDescriptionWithEngine);
// This name and the next two share ReturnArguments, so calling them does no work:
// ResourceInitializeSubprojects("a", 2) simply returns "a", 2.
static ScriptFunctionRegistration sRegisterLegacySubproject(&gResourceSets, &ReturnArguments,
                                                            "ResourceInitializeLegacySubproject");
static ScriptFunctionRegistration sRegisterSubprojects(&gResourceSets, &ReturnArguments,
                                                       "ResourceInitializeSubprojects");
static ScriptFunctionRegistration sRegisterWritebackCache(&gResourceSets, &ReturnArguments,
                                                          "ResourceInitializeWritebackCache");
SCRIPT_FUNCTION(gResourceSets, "ResourceSetCreate", luaResourceSetCreate);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetChangePriority", luaResourceSetChangePriority);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetMapLocation", luaResourceSetMapLocation);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetExists", luaResourceSetExists);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetEnabled", luaResourceSetEnabled);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetIsBootable", luaResourceSetIsBootable);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetIsDynamic", luaResourceSetIsDynamic);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetIsSticky", luaResourceSetIsSticky);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetEnable", luaResourceSetEnable);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetDisable", luaResourceSetDisable);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetResourceExists", luaResourceSetResourceExists);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetResourceGetURL", luaResourceSetResourceGetURL);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetResourceGetLocationID", luaResourceSetResourceGetLocationID);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetGetAll", luaResourceSetGetAll);
SCRIPT_FUNCTION(gResourceSets, "ResourceSetDefaultLocation", luaResourceSetDefaultLocation);
