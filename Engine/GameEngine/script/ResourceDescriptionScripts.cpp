#include "script/ResourceDescriptionScripts.h"

#include "resources/ResourceDescriptionHooks.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace {

// Sets the three globals a description script reads. The values are pushed
// as Lua strings, never pasted into Lua text, so a folder or file name
// holding quotes or brackets cannot run as code.
void AnnounceScript(const String& directory, const String& file) {
  lua_State* L = ScriptManager::GetCurrentThreadState();
  if (!L) L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 3)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushliteral(L, "_currentDirectory");
  lua_pushlstring(L, directory.c_str(), directory.size());
  lua_rawset(L, -3);
  lua_pushliteral(L, "_currentFile");
  lua_pushlstring(L, file.c_str(), file.size());
  lua_rawset(L, -3);
  lua_pushliteral(L, "_registerCollections");
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void RunDescriptionScripts(const char* prelude, const ResourceDescriptionScript* scripts, int32_t count) {
  const bool madeState = !ScriptManager::IsInitialized();
  if (madeState) ScriptManager::Initialize(false, false);
  // Description scripts leave the current script name as it was: a save
  // names that script to run again on load, and a folder injected later in
  // the game would otherwise make the loaded game run only its own script.
  const String currentScript = ScriptManager::GetCurrentScriptName();
  ScriptManager::DoString(String(prelude));
  for (int32_t i = 0; i < count; ++i) {
    AnnounceScript(scripts[i].mDirectory, scripts[i].mFile);
    ScriptManager::RunScriptFile(scripts[i].mFullPath);
  }
  ScriptManager::CallFunctionByNameProtected(String("AssembleResources"));
  ScriptManager::SetCurrentScriptName(currentScript);
  if (madeState) ScriptManager::Shutdown();
}

constexpr ResourceDescriptionHooks kDescriptionScripts = {&RunDescriptionScripts};

}  // namespace

void InstallResourceDescriptionScripts() { SetResourceDescriptionHooks(&kDescriptionScripts); }
