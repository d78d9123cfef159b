// The install-record script functions (group "Install"): the values the
// game's installer leaves in the per-user settings store; and the engine-hook
// script functions (group "EngineHooks"): the frame number, a full flush of
// the object cache and a hook run for every agent set up.
//
// None raises a Lua error; a value that is not stored, or stored empty,
// answers nil.
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/PlatformScriptSupport.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Install = true;

namespace {

using ScriptFunctionGroups::gEngineHooks;
using ScriptFunctionGroups::gInstall;

// The value of the install record's `name` in the section the script names.
int AnswerInstallValue(lua_State* L, const char* name) {
  const String section = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  String value;
  if (PlatformScript::Platform().GetRegistryValue(section, String(name), value) && !value.empty()) {
    ScriptArguments::PushText(L, value);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int luaInstallGetPath(lua_State* L) { return AnswerInstallValue(L, "Install Location"); }
int luaInstallGetLanguage(lua_State* L) { return AnswerInstallValue(L, "Language"); }
int luaInstallGetManual(lua_State* L) { return AnswerInstallValue(L, "Manual"); }
int luaInstallGetReadme(lua_State* L) { return AnswerInstallValue(L, "Readme"); }
int luaInstallGetRegistration(lua_State* L) { return AnswerInstallValue(L, "Registration"); }
int luaInstallGetUninstaller(lua_State* L) { return AnswerInstallValue(L, "Uninstaller"); }

// Keeps the value on top (a function; nil keeps the no-reference value, which
// agent set-up skips) for every agent set up from now on.
int luaEngineAddOnAgentSetupCallback(lua_State* L) {
  if (lua_gettop(L) == 0) lua_pushnil(L);
  ScriptManager::AddAgentSetupCallback(luaL_ref(L, LUA_REGISTRYINDEX));
  lua_settop(L, 0);
  return 0;
}

int luaEngineGetFrameNumber(lua_State* L) {
  lua_settop(L, 0);
  // A Lua number is a 32-bit float: past frame 16,777,216 (2^24, about 78
  // hours at 60 frames a second) the number scripts see is inexact, rounded
  // to a neighbouring even frame. The float number type is the engine's.
  lua_pushinteger(L, FrameTimer::Get().GetFrameNumber());
  return 1;
}

// Unloads every cached object that can be; answers its own arguments.
int luaEngineFlushCache(lua_State* L) {
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->UnloadAll();
  return lua_gettop(L);
}

}  // namespace

SCRIPT_FUNCTION(gInstall, "InstallGetPath", luaInstallGetPath);
SCRIPT_FUNCTION(gInstall, "InstallGetLanguage", luaInstallGetLanguage);
SCRIPT_FUNCTION(gInstall, "InstallGetManual", luaInstallGetManual);
SCRIPT_FUNCTION(gInstall, "InstallGetReadme", luaInstallGetReadme);
SCRIPT_FUNCTION(gInstall, "InstallGetRegistration", luaInstallGetRegistration);
SCRIPT_FUNCTION(gInstall, "InstallGetUninstaller", luaInstallGetUninstaller);

SCRIPT_FUNCTION(gEngineHooks, "EngineAddOnAgentSetupCallback", luaEngineAddOnAgentSetupCallback);
SCRIPT_FUNCTION(gEngineHooks, "EngineGetFrameNumber", luaEngineGetFrameNumber);
SCRIPT_FUNCTION(gEngineHooks, "EngineFlushCache", luaEngineFlushCache);
