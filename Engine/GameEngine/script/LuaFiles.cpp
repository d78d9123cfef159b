// Script functions of files (group gFiles) and of resource bundles (group
// gBundles), all Lua globals. Despite their names the file functions work on
// resources of the resource system (names found through the locations);
// only FileExistsGlobal asks the operating system. Names that reach a
// location's files are single names (LuaResourceArgs.h): a name with a
// separator, ':' or ".." is refused with a script error and nothing is
// touched.
//
// The file search (FileFindFirst, FileFindNext) is one cursor for the whole
// program, used only from Lua.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceBundle.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "script/LuaResourceArgs.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"

// Script calls arrive through the registrations at the bottom, and most handlers follow one order:
// copy the arguments into C++ values, empty the Lua stack, do the work, push the result. File
// handlers turn a name into a Symbol and ask the logical location which concrete location holds
// it, then act on that location. Bundle handlers first turn their argument into a handle, then
// into a loaded bundle object, and give nil, false or an empty table when either step fails. The
// only state kept between calls is the search cursor, which FileFindFirst fills and FileFindNext
// advances.
extern const bool kScriptAreaLinked_Files = true;

using namespace LuaResourceArgs;
using ScriptFunctionGroups::gBundles;
using ScriptFunctionGroups::gFiles;

namespace {

// --- The file search ----------------------------------------------------------------------

struct FileSearch {
  Set<String> mNames;        // found names, in text order
  // Points into mNames, so it has to be set again whenever the set is cleared or refilled.
  Set<String>::iterator mNext;  // the next name to hand out
  String mMask;              // the mask of the search
};
// Null means no search is running; FileFindNext then answers nil.
FileSearch* sSearch = nullptr;

// Resetting the pointer after the delete makes repeated calls harmless, which PushNextFound and
// the exit-time release rely on.
void DropSearch() {
  delete sSearch;
  sSearch = nullptr;
}

// Drops the search at program exit.
struct FileSearchRelease {
  ~FileSearchRelease() { DropSearch(); }
} sFileSearchRelease;

// Shared last step of both search functions: pushes one name and moves the cursor past it. With
// two matches, the calls give the first name, the second, then nil. The search is freed on that
// third call, not when the last name is handed out, and later calls keep giving nil.
int PushNextFound(lua_State* L) {
  if (sSearch == nullptr || sSearch->mNext == sSearch->mNames.end()) {
    DropSearch();
    lua_pushnil(L);
    return 1;
  }
  PushText(L, *sSearch->mNext);
  ++sSearch->mNext;
  return 1;
}

int luaFileFindFirst(lua_State* L) {
  const String mask = Text(L, 1);
  String folder = Text(L, 2);
  lua_settop(L, 0);
  // An unfinished search is reused rather than replaced, so a new FileFindFirst ends the old one
  // even if other script code was still stepping through it.
  if (sSearch == nullptr) sSearch = new FileSearch;
  sSearch->mNames.clear();
  folder.BackslashesToSlashes();
  // The address is built from a folder path ending in '/': "a\b" becomes "a/b/". An empty folder
  // stays empty and does not turn into the root "/".
  if (!folder.empty() && folder[folder.size() - 1] != '/') folder += "/";
  const ResourceAddress address(Symbol(ResourceAddress::NormalizeFolderPath(folder)), eResourceAddressScheme_File);
  // An unknown folder leaves the set empty, so the script gets nil at once, just as when nothing
  // matches.
  if (const Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::FindByAddress(address))
    location->GetResourceNameStrings(sSearch->mNames, &mask);
  sSearch->mMask = mask;
  // Must come after the names are collected; an iterator taken before the clear would no longer be
  // valid.
  sSearch->mNext = sSearch->mNames.begin();
  return PushNextFound(L);
}

int luaFileFindNext(lua_State* L) {
  const String mask = Text(L, 1);
  lua_settop(L, 0);
  // The mask serves as the identity of the search: continuing with a different one ends it and
  // returns nil instead of names from the earlier mask. The folder is not compared.
  if (sSearch != nullptr && !(sSearch->mMask == mask)) DropSearch();
  return PushNextFound(L);
}

// --- Resources by name ----------------------------------------------------------------------

int luaFileExists(lua_State* L) {
  // Folders are cut off before the lookup, so "a/b.txt" asks for "b.txt". FileDelete and FileCopy
  // refuse such a name instead.
  const String name = Text(L, 1).FileName();
  lua_settop(L, 0);
  lua_pushboolean(L, ResourceLogicalLocation::ResourceExists(Symbol(name)));
  return 1;
}

// Whether the path names a file or folder; a last part with '*' or '?' is a
// pattern matched against the entries of its folder. Only the existence
// question reaches the file system.
bool PathExists(const String& text) {
  String path(text);
  path.BackslashesToSlashes();
  if (path.empty()) return false;
  // Control characters make the path count as missing. The cast matters where char is signed:
  // bytes of 0x80 and above, as in UTF-8 text, would otherwise be negative and be rejected too.
  for (uint32_t i = 0; i < path.size(); ++i)
    if (static_cast<unsigned char>(path[i]) < 0x20) return false;
  const String name = path.FileName();
  // Only the last part is tested for wildcards; a '*' in a folder name is taken literally.
  if (name.find('*') == String::npos && name.find('?') == String::npos) {
    struct stat info;
    // lstat does not follow a link in the last part, so a link whose target is gone still counts
    // as existing.
    return lstat(path.c_str(), &info) == 0;
  }
  String folder = path.Path();
  // A bare pattern such as "*.txt" has no folder, and opendir fails on an empty string, so the
  // current directory is named explicitly.
  if (folder.empty()) folder = "./";
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    // Without this skip, "*" would match in an empty folder.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Case is ignored here, so "*.TXT" finds "notes.txt", while the plain-name branch above
    // follows the file system's own rules. No flag protects a leading dot, so "*" also matches
    // hidden entries.
    if (fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD) == 0) {
      found = true;
      break;
    }
  }
  // The loop leaves by break rather than return so that the listing is closed on a match as well.
  closedir(listing);
  return found;
}

int luaFileExistsGlobal(lua_State* L) {
  const String path = Text(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, PathExists(path));
  return 1;
}

// Gives the script no result, so a deleted resource, an unknown one and one without a location
// look alike to the caller.
int luaFileDelete(lua_State* L) {
  const String name = Text(L, 1);
  lua_settop(L, 0);
  if (!CheckResourceName(name)) return 0;
  const Symbol key(name);
  if (!ResourceLogicalLocation::ResourceExists(key)) return 0;
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(key, location);
  if (location) location->DeleteResource(key);
  return 0;
}

// Shared handler for script functions whose answer is fixed; it ignores its arguments.
int luaReturnFalse(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, false);
  return 1;
}

int luaDoNothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaReturnEmptyText(lua_State* L) {
  lua_settop(L, 0);
  lua_pushliteral(L, "");
  return 1;
}

// --- Text of paths --------------------------------------------------------------------------

int luaFileGetFileName(lua_State* L) {
  const String name = Text(L, 1).FileName();
  lua_settop(L, 0);
  PushText(L, name);
  return 1;
}

// Works on the text alone: no resource is renamed, and the changed path is the return value.
int luaFileSetExtension(lua_State* L) {
  String path = Text(L, 1);
  const String extension = Text(L, 2);
  lua_settop(L, 0);
  path.SetExtension(extension.c_str());
  PushText(L, path);
  return 1;
}

int luaFileStripExtension(lua_State* L) {
  String path = Text(L, 1);
  lua_settop(L, 0);
  path.RemoveExtension();
  PushText(L, path);
  return 1;
}

// --- Copies and access ----------------------------------------------------------------------

int luaFileCopy(lua_State* L) {
  const String source = Text(L, 1);
  const String destination = Text(L, 2);
  lua_settop(L, 0);
  if (!CheckResourceName(source) || !CheckResourceName(destination)) return 0;
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(source), location);
  if (!location) return 0;
  const Ptr<DataStream> in = location->OpenStream(Symbol(source), eResourceAccess_Read, 0);
  // The destination is created only once the source is open, so a source that cannot be read
  // leaves no new resource behind.
  const Ptr<DataStream> out = in ? location->CreateResource(destination, eResourceAccess_Write) : nullptr;
  if (in && out) in->Copy(out, 0, 0, 0);
  return 0;
}

// Replaces the access of the resource named by argument 1. It needs a handle with object info, an
// object name and a location; if one is absent, nothing changes.
void SetAccess(lua_State* L, uint32_t access) {
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, 1);
  lua_settop(L, 0);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  if (!info || !handle.HasObjectName()) return;
  if (const Ptr<ResourceConcreteLocation> location = info->GetLocation())
    location->SetResourceAccess(handle.GetObjectName(), access);
}

int luaFileMakeWriteable(lua_State* L) {
  SetAccess(L, eResourceAccess_Read | eResourceAccess_Write);
  return 0;
}

int luaFileMakeReadOnly(lua_State* L) {
  SetAccess(L, eResourceAccess_Read);
  return 0;
}

// --- Bundles --------------------------------------------------------------------------------

// A bundle argument: a name (the bundle extension added when it has none), a
// Symbol, or a resource's script object; otherwise the empty handle.
HandleBase GetBundleFromScriptArg(lua_State* L, int index) {
  MetaClassDescription* type = GetTypeDescription<ResourceBundle>();
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    String name = Text(L, index);
    // A name that already has an extension is kept, even a different one. A Symbol, handled below,
    // is used as it stands.
    if (name.Extension().empty() && type->mpExt) name.SetExtension(type->mpExt);
    return HandleBase::CreateForAddress(ResourceAddress(name), type);
  }
  if (IsSymbolScriptArg(L, index)) return HandleBase::CreateForAddress(ResourceAddress(Name(L, index)), type);
  if (!lua_istable(L, index)) return HandleBase();
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, index);
  return handle;
}

// The bundle object when the handle's object is (or can now be) loaded.
ResourceBundle* UsableBundle(const HandleBase& handle) {
  // The type is compared before the cast because a script object passed as the bundle may refer to
  // a resource of another type, and static_cast would not notice.
  if (!handle.GetHandleObjectInfo() || handle.GetTypeDescription() != GetTypeDescription<ResourceBundle>())
    return nullptr;
  return static_cast<ResourceBundle*>(handle.GetHandleObjectPointer());
}

int luaBundleCreateResource(lua_State* L) {
  const HandleBase handle = GetBundleFromScriptArg(L, 1);
  const String name = Text(L, 2);
  lua_settop(L, 0);
  // The new entry's type comes from its name's extension; an unknown extension gives nil.
  MetaClassDescription* type = MetaClassDescription::FindByExtension(name.Extension().c_str());
  // The type is checked first, so a name of unknown type does not cause the bundle to be loaded.
  ResourceBundle* bundle = type ? UsableBundle(handle) : nullptr;
  if (!bundle) {
    lua_pushnil(L);
    return 1;
  }
  return PushHandleToScript(L, bundle->CreateResource(name, type));
}

int luaBundleRemoveResource(lua_State* L) {
  const HandleBase handle = GetBundleFromScriptArg(L, 1);
  const Symbol name = Name(L, 2);
  lua_settop(L, 0);
  ResourceBundle* bundle = UsableBundle(handle);
  // False covers both an unusable bundle and a removal that did not succeed.
  lua_pushboolean(L, bundle && bundle->RemoveResource(name));
  return 1;
}

int luaBundleGetResource(lua_State* L) {
  const HandleBase handle = GetBundleFromScriptArg(L, 1);
  const Symbol name = Name(L, 2);
  lua_settop(L, 0);
  HandleBase entry;
  if (ResourceBundle* bundle = UsableBundle(handle)) entry = bundle->GetResourceHandle(name);
  // An entry that is found but not loaded is reported as nil, like a missing one.
  if (entry.GetHandleObjectInfo() && entry.IsLoaded()) return PushHandleToScript(L, entry);
  lua_pushnil(L);
  return 1;
}

// A type argument that names no type lists no entry (rather than every one).
int luaBundleGetResources(lua_State* L) {
  // Counts arguments rather than testing for nil, so an explicit nil as second argument still
  // counts as a filter.
  const bool filtered = lua_gettop(L) >= 2;
  const HandleBase handle = GetBundleFromScriptArg(L, 1);
  MetaClassDescription* type = nullptr;
  if (filtered) {
    // A string is tried as a file extension first and then as a type name; other values go
    // straight to the type lookup by Symbol.
    if (lua_type(L, 2) == LUA_TSTRING) type = MetaClassDescription::FindByExtension(Text(L, 2).c_str());
    if (!type) type = MetaClassDescription::FindBySymbol(Name(L, 2));
  }
  lua_settop(L, 0);
  Set<Symbol> names;
  ResourceBundle* bundle = UsableBundle(handle);
  if (bundle && (!filtered || type)) bundle->CollectNames(names, type);
  // The script receives a table in every case, empty when the bundle is unusable, so it can loop
  // over the result without a nil test.
  return PushNameTable(L, names);
}

}  // namespace

SCRIPT_FUNCTION(gFiles, "FileFindFirst", luaFileFindFirst);
SCRIPT_FUNCTION(gFiles, "FileFindNext", luaFileFindNext);
SCRIPT_FUNCTION(gFiles, "FileExists", luaFileExists);
SCRIPT_FUNCTION(gFiles, "FileExistsGlobal", luaFileExistsGlobal);
SCRIPT_FUNCTION(gFiles, "FileDelete", luaFileDelete);
static ScriptFunctionRegistration sRegisterIsLastErrorCorrupt(&gFiles, &luaReturnFalse, "FileIsLastErrorCorruptSaveFile");
static ScriptFunctionRegistration sRegisterClearLastErrorCorrupt(&gFiles, &luaDoNothing,
                                                                 "FileClearLastErrorCorruptSaveFile");
SCRIPT_FUNCTION(gFiles, "FileGetFileName", luaFileGetFileName);
// Both spellings are bound to the same handler, here and for FileStripExtension, so scripts may
// use either; removing one breaks its callers.
static ScriptFunctionRegistration sRegisterSetExtention(&gFiles, &luaFileSetExtension, "FileSetExtention");
static ScriptFunctionRegistration sRegisterSetExtension(&gFiles, &luaFileSetExtension, "FileSetExtension");
static ScriptFunctionRegistration sRegisterStripExtention(&gFiles, &luaFileStripExtension, "FileStripExtention");
static ScriptFunctionRegistration sRegisterStripExtension(&gFiles, &luaFileStripExtension, "FileStripExtension");
SCRIPT_FUNCTION(gFiles, "FileCopy", luaFileCopy);
SCRIPT_FUNCTION(gFiles, "FileMakeWriteable", luaFileMakeWriteable);
SCRIPT_FUNCTION(gFiles, "FileMakeReadOnly", luaFileMakeReadOnly);
// Scripts can call this, but the working directory stays as it is.
static ScriptFunctionRegistration sRegisterSetCWD(&gFiles, &luaDoNothing, "FileSetCWD");
SCRIPT_FUNCTION(gFiles, "FileGetHomeDirectory", luaReturnEmptyText);

SCRIPT_FUNCTION(gBundles, "BundleCreateResource", luaBundleCreateResource);
SCRIPT_FUNCTION(gBundles, "BundleRemoveResource", luaBundleRemoveResource);
SCRIPT_FUNCTION(gBundles, "BundleGetResource", luaBundleGetResource);
SCRIPT_FUNCTION(gBundles, "BundleGetResources", luaBundleGetResources);
