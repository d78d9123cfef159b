// EngineServiceHooks: the hook defaults and the step trace.
#include "platform/EngineServiceHooks.h"

#include "core/String.h"
#include "handles/FunctionBase.h"
#include "script/LuaReference.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

// The engine's own services behind the hooks.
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

// Provisional defaults, until the suspend callback (a LuaReference set by
// the script function RegisterSuspendCallback) exists.
void NothingDefault() {}
void SuspendCallbackDefault(bool) {}

constexpr EngineServiceHooks kDefaults = {
    &RegisterEngineTypes,     &ScriptInitialize, &ScriptShutdown,  &ScriptUpdate,
    &SetPendingStartupScript, &RunScriptFile,    &HasLuaState,     &FunctionExists,
    &CallFunctionByName,      &SuspendCallbackDefault, &NothingDefault, &CallShutdownCallback,
    &ReleaseLuaFunctions,     &ReleaseLuaReferences,
};

EngineServiceHooks gHooks = kDefaults;

}  // namespace

namespace EngineTraceDetail {
EngineStepObserver gObserver = nullptr;
void* gContext = nullptr;
}  // namespace EngineTraceDetail

EngineServiceHooks& GetEngineServiceHooks() { return gHooks; }

void ResetEngineServiceHooks() { gHooks = kDefaults; }

void SetEngineStepObserver(EngineStepObserver observer, void* context) {
  EngineTraceDetail::gObserver = observer;
  EngineTraceDetail::gContext = observer ? context : nullptr;
}
