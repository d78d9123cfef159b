// EngineServiceHooks: the hook defaults and the step trace.
#include "platform/EngineServiceHooks.h"

#include "core/String.h"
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

// Provisional defaults, until the script callbacks (suspend, shutdown) and the
// Lua function objects exist.
void NothingDefault() {}
void CallFunctionDefault(const char*) {}
void SuspendCallbackDefault(bool) {}

constexpr EngineServiceHooks kDefaults = {
    &RegisterEngineTypes,     &ScriptInitialize, &ScriptShutdown,  &ScriptUpdate,
    &SetPendingStartupScript, &RunScriptFile,    &HasLuaState,     &FunctionExists,
    &CallFunctionByName,      &SuspendCallbackDefault, &NothingDefault, &CallFunctionDefault,
    &NothingDefault,          &NothingDefault,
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
