// Engine-wide script functions: running further scripts, the engine's
// shutdown and suspend callbacks, text resources, the per-user registry
// values, the program's paths, and starting other programs. See
// LuaEngineFunctions.h for the conventions.
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Shell/Shell.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "resources/DataStream.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"
#include "script/LuaReference.h"
#include "script/ScriptManager.h"

namespace LuaEngine {

namespace {

constexpr int32_t kShowNormal = 1;
constexpr int32_t kExecuteFailed = -1;
constexpr int32_t kShellSuccessMin = 33;   // results above 32 mean the program started

struct ShowMode {
  const char* mName;
  int32_t mValue;
};
constexpr ShowMode kShowModes[] = {
    {"SW_HIDE", 0},          {"SW_MAXIMIZE", 3},       {"SW_MINIMIZE", 6},
    {"SW_RESTORE", 9},       {"SW_SHOW", 5},           {"SW_SHOWDEFAULT", 10},
    {"SW_SHOWMAXIMIZED", 3}, {"SW_SHOWMINIMIZED", 2},  {"SW_SHOWMINNOACTIVE", 7},
    {"SW_SHOWNA", 8},        {"SW_SHOWNOACTIVATE", 4},
};

// Exact, case-sensitive; any other text (or a value that is not one) is 1.
int32_t ShowModeArg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return kShowNormal;
  const String name = TextArg(L, index);
  for (const ShowMode& mode : kShowModes) {
    if (name == mode.mName) return mode.mValue;
  }
  return kShowNormal;
}

// The canonical form of an existing path (links resolved), or empty.
std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// The folders a script may start programs from: the game's data folder (the
// working folder, where the data folders are collected) and the engine's own.
std::vector<std::string> ExecuteRoots() {
  std::vector<std::string> roots;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof(folder))) roots.push_back(RealPath(folder));
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  const std::string module = program.mGetModulePath ? program.mGetModulePath().c_str() : "";
  const size_t slash = module.rfind('/');
  if (slash != std::string::npos) roots.push_back(RealPath(module.substr(0, slash + 1)));
  return roots;
}

bool IsInsideRoots(const std::string& path, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    if (path == root) return true;
    const std::string prefix = root.back() == '/' ? root : root + "/";
    if (path.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// A path relative to the working folder, or absolute; its canonical form
// when it exists inside the roots, else empty.
std::string ResolveInsideRoots(const String& text, const std::vector<std::string>& roots) {
  if (text.empty() || std::string(text.c_str()).size() != text.size()) return std::string();
  const std::string resolved = RealPath(text.c_str());
  return IsInsideRoots(resolved, roots) ? resolved : std::string();
}

// The parameters as an argument vector: blanks separate, double quotes group
// (and are dropped). Nothing else is special: no shell ever reads them.
std::vector<std::string> SplitParameters(const String& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false, started = false;
  for (uint32_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      started = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

// Where a stored registry text becomes a boolean, a number or stays a text.
void PushRegistryValue(lua_State* L, const String& value) {
  if (value == "true" || value == "false") {
    lua_pushboolean(L, value == "true");
    return;
  }
  if (value.empty()) {
    lua_pushinteger(L, 0);
    return;
  }
  bool numeric = true, point = false;
  for (uint32_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    numeric = numeric && ((c >= '0' && c <= '9') || c == '-' || c == '.');
    point = point || c == '.';
  }
  if (!numeric) {
    lua_pushlstring(L, value.c_str(), value.size());
  } else if (point) {
    lua_pushnumber(L, static_cast<lua_Number>(std::strtod(value.c_str(), nullptr)));
  } else {
    lua_pushinteger(L, static_cast<lua_Integer>(std::strtol(value.c_str(), nullptr, 10)));
  }
}

// The location and resource a name gives: a full resource address, or a
// location's name ("<User>/") followed by the resource's name.
Ptr<ResourceConcreteLocation> FindTextResource(const String& name, Symbol& resource) {
  const ResourceAddress address = ResourceAddress(name).ResolveToConcrete();
  if (const ResourceAddress* root = address.GetRootAddress()) {
    resource = address.GetResourceName();
    if (Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::FindByAddress(*root)) return location;
  }
  const uint32_t slash = name.find('/');
  if (name.empty() || name[0] != '<' || slash == String::npos || slash < 2 || name[slash - 1] != '>') return nullptr;
  resource = Symbol(name.Substr(slash + 1));
  return ResourceConcreteLocation::Find(Symbol(name.Substr(0, slash + 1)));
}

String ReadTextResource(const String& name) {
  Symbol resource;
  Ptr<ResourceConcreteLocation> location = FindTextResource(name, resource);
  if (!location) return String();
  Ptr<DataStream> stream = location->OpenStream(resource, eResourceAccess_Read, 0);
  if (!stream) return String();
  const uint64_t size = stream->GetSize();
  if (size == 0 || size > INT32_MAX) return String();
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  DataStreamCursor cursor(stream);
  if (!cursor.ReadExact(buffer.data(), static_cast<uint32_t>(size))) return String();
  return String(buffer.data());  // up to the first zero byte
}

}  // namespace

int luaLoadScript(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  ScriptManager::SetPendingStartupScript(name, false);
  return 0;
}

int luaDoLoad(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  ScriptManager::RunScriptFile(name);
  return 0;
}

int luaDoString(lua_State* L) {
  const String chunk = TextArg(L, 1);
  lua_settop(L, 0);
  const DCArray<String> results = ScriptManager::DoString(chunk);
  if (!lua_checkstack(L, results.GetSize())) return 0;
  for (const String& text : results) lua_pushlstring(L, text.c_str(), text.size());
  return results.GetSize();
}

int luaScriptManagerGetCurrentScriptName(lua_State* L) {
  const String& name = ScriptManager::GetCurrentScriptName();
  lua_pushlstring(L, name.c_str(), name.size());
  return ReturnArguments(L);
}

int luaScriptManagerSetCurrentScriptName(lua_State* L) {
  ScriptManager::SetCurrentScriptName(TextArg(L, 1));
  return ReturnNothing(L);
}

// The global is looked up now: an empty name or a nil global leaves no callback.
int luaRegisterShutdownCallback(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  bool defined = false;
  if (!name.empty()) {
    lua_getglobal(L, name.c_str());
    defined = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  ProgramServices::RegisterShutdownCallback(defined ? name.c_str() : "");
  return 0;
}

int luaRegisterSuspendCallback(lua_State* L) {
  auto callback = std::make_shared<LuaReference>();
  callback->SetFunctionFromScriptArg(L, 1);
  lua_settop(L, 0);
  ProgramServices::RegisterSuspendCallback(std::move(callback));
  return 0;
}

int luaSetDoPostUpdateScriptCall(lua_State* L) {
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (program.mSetPostUpdateEnabled) program.mSetPostUpdateEnabled(BoolArg(L, 1));
  return ReturnNothing(L);
}

// Unless the second argument is true, the line breaks at the end are dropped.
int luaGetTextFileContents(lua_State* L) {
  const String name = TextArg(L, 1);
  const bool keepLineEnds = BoolArg(L, 2);
  String text = ReadTextResource(name);
  if (!keepLineEnds) text.TrimLineEnds();
  return ReturnText(L, text);
}

int luaGetExecutable(lua_State* L) { return ReturnText(L, String(ProgramServices::GetExecutablePath())); }

int luaGetSynchFSLocation(lua_State* L) {
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  const String name = String(ProgramServices::GetExecutablePath()).FileName();
  String path = program.mGetUserDataPath ? program.mGetUserDataPath(name) : String();
  path += "SyncFs/";
  return ReturnText(L, path);
}

int luaGetPreferences(lua_State* L) {
  lua_settop(L, 0);
  Ptr<ScriptObject> object = ScriptManager::GetScriptObjectForHandle(ProgramServices::GetPreferences());
  if (!object) return 0;
  object->PushTable(L);
  return 1;
}

int luaRegistryKeyExists(lua_State* L) { return ReturnBool(L, false); }

// A value that does not exist reads as the empty text, so as 0.
int luaRegistryGetValue(lua_State* L) {
  const String section = TextArg(L, 1);
  const String name = TextArg(L, 2);
  lua_settop(L, 0);
  String value;
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (program.mGetRegistryValue) program.mGetRegistryValue(section, name, value);
  PushRegistryValue(L, value);
  return 1;
}

int luaRegistrySetValue(lua_State* L) {
  const String section = TextArg(L, 1);
  const String name = TextArg(L, 2);
  String value;
  if (lua_type(L, 3) == LUA_TBOOLEAN) value = BoolArg(L, 3) ? "true" : "false";
  else if (lua_type(L, 3) == LUA_TNUMBER) value = TextArg(L, 3);
  lua_settop(L, 0);
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (program.mSetRegistryValue) program.mSetRegistryValue(section, name, value);
  return 0;
}

// This platform keeps no machine-wide record of installed programs' folders,
// so no program is found: nil, as for a program the record does not name.
int luaGetInstallPath(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

// Starts a program inside the game's data folder or the engine's own folder,
// with the parameters as its argument vector; never through a shell. Any
// other program, a verb other than "open", or a working folder outside those
// folders is refused: a script error and -1.
int luaExecute(lua_State* L) {
  const int count = lua_gettop(L);
  const String file = count >= 1 ? TextArg(L, 1) : String();
  const String parameters = count >= 2 ? TextArg(L, 2) : String();
  const String verb = count >= 3 ? TextArg(L, 3) : String();
  const String folder = count >= 4 ? TextArg(L, 4) : String();
  const int32_t show = count >= 5 ? ShowModeArg(L, 5) : kShowNormal;
  lua_settop(L, 0);

  const std::vector<std::string> roots = ExecuteRoots();
  ShellProgramStart start;
  start.mProgram = ResolveInsideRoots(file, roots);
  start.mArguments = SplitParameters(parameters);
  start.mShowMode = show;
  bool allowed = !start.mProgram.empty() && access(start.mProgram.c_str(), X_OK) == 0 &&
                 (verb.empty() || verb == "open");
  struct stat info = {};
  allowed = allowed && stat(start.mProgram.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (allowed && !folder.empty()) {
    start.mFolder = ResolveInsideRoots(folder, roots);
    allowed = !start.mFolder.empty() && stat(start.mFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  for (const std::string& argument : start.mArguments) allowed = allowed && argument.find('\0') == std::string::npos;
  if (!allowed) {
    ScriptManager::ReportScriptError();
    lua_pushinteger(L, kExecuteFailed);
    return 1;
  }
  const int id = ShellStartProgram(start);
  lua_pushinteger(L, id <= 0 ? kExecuteFailed : id < kShellSuccessMin ? kShellSuccessMin : id);
  return 1;
}

}  // namespace LuaEngine
