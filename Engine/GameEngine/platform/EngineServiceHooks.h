// EngineServiceHooks: the points where start-up, the frame and shutdown reach the
// script manager and the engine type registration, and the step trace that
// names every step of start-up, shutdown and the frame as it runs.
//
// Provisional: the script manager (its state, the start-up scripts and the
// script-facing callbacks) and RegisterEngineTypes are built elsewhere. Until
// they are connected here, each hook keeps a default with the least
// behaviour the engine needs: the script hooks do nothing (and report that
// no script state exists), and the type registration registers only the
// property-set types that the preferences need. Whoever connects the real
// functions assigns the pointers once, before GameEngine::Initialize.
//
// Ownership: one global record of plain function pointers (GetEngineServiceHooks).
// Threads: main thread only; the record is read on every frame and written
// only before start-up (and by tests between runs).
#pragma once

#include <cstdint>

struct EngineServiceHooks {
  // Provisional: RegisterEngineTypes. Default: the property-set types only.
  void (*mpRegisterEngineTypes)();
  // Provisional: ScriptManager::Initialize (run system file, run engine script). Default: nothing, true.
  bool (*mpScriptInitialize)(bool runSystemFile, bool runEngineScript);
  // Provisional: ScriptManager::Shutdown. Default: nothing.
  void (*mpScriptShutdown)();
  // Provisional: ScriptManager::Update (game time step). Default: nothing.
  void (*mpScriptUpdate)(float gameTimeStep);
  // Provisional: ScriptManager::SetPendingStartupScript (name, loaded). Default: nothing.
  void (*mpSetPendingStartupScript)(const char* name, bool loaded);
  // Provisional: ScriptManager::RunScriptFile (name). Default: nothing, false.
  bool (*mpRunScriptFile)(const char* name);
  // Provisional: ScriptManager::GetLuaState is not null. Default: false.
  bool (*mpHasLuaState)();
  // Provisional: ScriptManager::FunctionExists (global name). Default: false.
  bool (*mpFunctionExists)(const char* name);
  // Provisional: ScriptManager::CallFunctionByNameProtected, no arguments. Default: nothing.
  void (*mpCallFunctionByName)(const char* name);
  // Provisional: the suspend callback (a LuaReference): called with the new
  // pause state when it is set and a function; reset at shutdown.
  void (*mpCallSuspendCallback)(bool paused);
  void (*mpResetSuspendCallback)();
  // Provisional: the shutdown callback (a LUAFunction naming a global
  // function): called with one nil argument when it still holds its function.
  void (*mpCallShutdownCallback)(const char* functionName);
  // Provisional: LUAFunction::ReleaseAll and LuaReference::ReleaseAll.
  void (*mpReleaseLuaFunctions)();
  void (*mpReleaseLuaReferences)();
};

EngineServiceHooks& GetEngineServiceHooks();     // the engine's hooks
void ResetEngineServiceHooks();           // every hook back to its default

// The step trace: when an observer is set, every named step of
// GameEngine::Initialize, GameEngine::Shutdown, GameEngine::Main and
// GameEngine::Loop passes its name to it, in the order the steps run.
using EngineStepObserver = void (*)(void* context, const char* step);
void SetEngineStepObserver(EngineStepObserver observer, void* context);  // null stops tracing

namespace EngineTraceDetail {
extern EngineStepObserver gObserver;
extern void* gContext;
}  // namespace EngineTraceDetail

// One named step; costs a test of one pointer when nobody traces.
inline void EngineStep(const char* step) {
  if (EngineTraceDetail::gObserver) EngineTraceDetail::gObserver(EngineTraceDetail::gContext, step);
}
