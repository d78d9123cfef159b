// EngineServiceHooks: the points where start-up, the frame and shutdown reach the
// script manager and the engine type registration, and the step trace that
// names every step of start-up, shutdown and the frame as it runs.
//
// Each hook defaults to the engine's own service (the script manager, the
// engine type registration); tests replace them to trace or to run without
// scripts.
//
// Ownership: one global record of plain function pointers (GetEngineServiceHooks).
// Threads: main thread only; the record is read on every frame and written
// only before start-up (and by tests between runs).
#pragma once

#include <cstdint>

struct EngineServiceHooks {
  // RegisterEngineTypes, with the program's own types connected first.
  void (*mpRegisterEngineTypes)();
  // ScriptManager::Initialize (run system file, run engine script).
  bool (*mpScriptInitialize)(bool runSystemFile, bool runEngineScript);
  // ScriptManager::Shutdown.
  void (*mpScriptShutdown)();
  // ScriptManager::Update (game time step).
  void (*mpScriptUpdate)(float gameTimeStep);
  // ScriptManager::SetPendingStartupScript (name, loaded).
  void (*mpSetPendingStartupScript)(const char* name, bool loaded);
  // ScriptManager::RunScriptFile (name).
  bool (*mpRunScriptFile)(const char* name);
  // ScriptManager::GetLuaState is not null.
  bool (*mpHasLuaState)();
  // ScriptManager::FunctionExists (global name).
  bool (*mpFunctionExists)(const char* name);
  // ScriptManager::CallFunctionByNameProtected, no arguments.
  void (*mpCallFunctionByName)(const char* name);
  // The suspend callback (a LuaReference): called with the new pause state
  // when it is set and a function; reset at shutdown.
  void (*mpCallSuspendCallback)(bool paused);
  void (*mpResetSuspendCallback)();
  // The shutdown callback (a LUAFunction naming a global function): called
  // with one nil argument when it still holds its function.
  void (*mpCallShutdownCallback)(const char* functionName);
  // LUAFunction::ReleaseAll and LuaReference::ReleaseAll.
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
