// EngineServiceHooks: the hook defaults and the step trace.
#include "platform/EngineServiceHooks.h"

#include "handles/PropertySet.h"

namespace {

// Provisional defaults, until the script manager and the type registration
// are connected.
void RegisterTypesDefault() { RegisterPropertySetTypes(); }
bool ScriptInitializeDefault(bool, bool) { return true; }
void NothingDefault() {}
void ScriptUpdateDefault(float) {}
void SetPendingStartupScriptDefault(const char*, bool) {}
bool RunScriptFileDefault(const char*) { return false; }
bool FalseDefault() { return false; }
bool FunctionExistsDefault(const char*) { return false; }
void CallFunctionDefault(const char*) {}
void SuspendCallbackDefault(bool) {}

constexpr EngineServiceHooks kDefaults = {
    &RegisterTypesDefault,  &ScriptInitializeDefault, &NothingDefault,        &ScriptUpdateDefault,
    &SetPendingStartupScriptDefault, &RunScriptFileDefault, &FalseDefault,   &FunctionExistsDefault,
    &CallFunctionDefault,   &SuspendCallbackDefault,  &NothingDefault,        &CallFunctionDefault,
    &NothingDefault,        &NothingDefault,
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
