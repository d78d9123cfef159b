// EngineServiceHooks: the hook defaults and the step trace.
#include "platform/program/EngineServiceHooks.h"

#include "core/String.h"
#include "handles/FunctionBase.h"
#include "platform/program/GameEngine.h"
#include "platform/program/ProgramTypes.h"
#include "script/Lua.h"
#include "script/LuaReference.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

// The engine's own services behind the hooks.
void RegisterTypes() {
  ConnectProgramTypes();
  RegisterEngineTypes();
}
// The hook record holds plain function pointers, so each service gets a wrapper with the hook's
// exact signature; names arrive as C strings and become String here.
bool ScriptInitialize(bool runSystemFile, bool runEngineScript) {
  return ScriptManager::Initialize(runSystemFile, runEngineScript);
}
void ScriptShutdown() { ScriptManager::Shutdown(); }
void ScriptUpdate(float gameTimeStep) { ScriptManager::Update(gameTimeStep); }
void SetPendingStartupScript(const char* name, bool loaded) {
  ScriptManager::SetPendingStartupScript(String(name), loaded);
}
bool RunScriptFile(const char* name) { return ScriptManager::RunScriptFile(String(name)); }
bool HasLuaState() { return ScriptManager::IsInitialized(); }
bool FunctionExists(const char* name) { return ScriptManager::FunctionExists(String(name)); }
void CallFunctionByName(const char* name) { ScriptManager::CallFunctionByNameProtected(String(name)); }

// The shutdown callback names a global function, called with one nil value.
void CallShutdownCallback(const char* name) {
  LUAFunction function{String(name)};
  function.Call(nullptr, nullptr);
}
void ReleaseLuaFunctions() { LUAFunction::ReleaseAll(); }
void ReleaseLuaReferences() { LuaReference::ReleaseAll(); }

// The suspend callback (set by the script function RegisterSuspendCallback)
// gets the new pause state; nothing happens while it holds no function.
void CallSuspendCallback(bool paused) {
  lua_State* L = ScriptManager::GetLuaState();
  const LuaReference& callback = GameEngine::GetSuspendCallback();
  // L is tested first because lua_checkstack needs a state. The two slots are for the function and
  // its argument.
  if (!L || !callback.IsSet() || !lua_checkstack(L, 2)) return;
  callback.Push(L);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  // Marks the function's slot, with the argument just above it. Cutting the stack to index - 1
  // afterwards removes whatever the call left: with 3 values beforehand, the function sits at 4
  // and the stack returns to 3.
  const int index = lua_gettop(L);
  lua_pushboolean(L, paused);
  ScriptManager::CallFunction(L, index);
  lua_settop(L, index - 1);
}
void ResetSuspendCallback() { GameEngine::GetSuspendCallback().Reset(); }

// The initialisers are positional and must follow the member order of EngineServiceHooks. Several
// hooks share a signature, so swapping two of those would still compile.
constexpr EngineServiceHooks kDefaults = {
    &RegisterTypes,           &ScriptInitialize, &ScriptShutdown,  &ScriptUpdate,
    &SetPendingStartupScript, &RunScriptFile,    &HasLuaState,     &FunctionExists,
    &CallFunctionByName,      &CallSuspendCallback, &ResetSuspendCallback, &CallShutdownCallback,
    &ReleaseLuaFunctions,     &ReleaseLuaReferences,
};

// The working copy that callers may change; kDefaults stays intact for ResetEngineServiceHooks.
EngineServiceHooks gHooks = kDefaults;

}  // namespace

namespace EngineTraceDetail {
// These two have external linkage because the inline EngineStep in the header reads them.
EngineStepObserver gObserver = nullptr;
void* gContext = nullptr;
}  // namespace EngineTraceDetail

// The reference is writable: assigning a field replaces that hook for later calls through the
// record.
EngineServiceHooks& GetEngineServiceHooks() { return gHooks; }

void ResetEngineServiceHooks() { gHooks = kDefaults; }

void SetEngineStepObserver(EngineStepObserver observer, void* context) {
  EngineTraceDetail::gObserver = observer;
  // Stopping the trace also drops the context, so no pointer to the observer's data is kept.
  EngineTraceDetail::gContext = observer ? context : nullptr;
}
