// The engine-wide script functions (group 16, ScriptFunctionGroups::gEngine):
// the Lua globals every game script may call whatever area it works in.
//
// The bodies live in one file per area (LuaEngineState, LuaEngineTime,
// LuaEngineMemory, LuaEngineScripts, LuaEngineSymbols, LuaEngineScreen);
// LuaEngine.cpp alone registers them, in this header's order, so the group's
// order never depends on the order in which the linker takes the files.
//
// Conventions of every function here:
//   - arguments are read by position with Lua's own conversions, never
//     type-checked (a text reads as empty, a number as 0, a boolean as false
//     when the value is of another kind); arguments beyond those used are
//     ignored;
//   - the function empties the stack and pushes its results, except those
//     that answer their own arguments: they leave the stack and push on top;
//   - no function raises a Lua error; refused input is reported on
//     "ScriptError" (ScriptManager::ReportScriptError) with the fallback
//     result.
// Threads: main thread only, as every script function.
#pragma once
#include <cstdint>

#include "core/String.h"
#include "script/ScriptArguments.h"

struct lua_State;

namespace LuaEngine {

// --- Argument readers and results shared by the areas --------------------------------------
using ScriptArguments::BoolArg;
using ScriptArguments::IntArg;
using ScriptArguments::NumberArg;
using ScriptArguments::TextArg;
int ReturnArguments(lua_State* L);             // answers the whole stack (functions returning their arguments)
// Each empties the stack, then pushes its one result (none for ReturnNothing).
int ReturnNothing(lua_State* L);
int ReturnBool(lua_State* L, bool value);
int ReturnNumber(lua_State* L, double value);  // as the 32-bit script number
int ReturnText(lua_State* L, const String& text);

// --- State the group owns ------------------------------------------------------------------
int32_t GetProjectID();                        // ProjectSetID's value; 0 at program start
void SetProjectID(int32_t id);

// --- The functions, in registration order ----------------------------------------------------
// Engine state, modes and resets (LuaEngineState.cpp).
int luaGetProjectName(lua_State* L);
int luaIsSafeMode(lua_State* L);
int luaIsToolBuild(lua_State* L);
int luaIsToolBuildRaw(lua_State* L);
int luaIsRunningFromCommandLine(lua_State* L);
int luaIsEnginePC(lua_State* L);
int luaIsEngineWii(lua_State* L);
int luaIsEngineXbox360(lua_State* L);
int luaIsEngineXBOne(lua_State* L);
int luaIsEnginePS3(lua_State* L);
int luaIsEngineMac(lua_State* L);
int luaIsEngineIPhone(lua_State* L);
int luaIsEngineAndroid(lua_State* L);
int luaIsEngineVita(lua_State* L);
int luaIsEnginePS4(lua_State* L);
int luaIsShipping(lua_State* L);
int luaIsRunningFromMaya(lua_State* L);
int luaIsRunningSteam(lua_State* L);
int luaIsEditorMode(lua_State* L);
int luaGameMode(lua_State* L);
int luaEditorMode(lua_State* L);
int luaGameGetName(lua_State* L);
int luaGameSetName(lua_State* L);
int luaGameSetPermitsManualSaves(lua_State* L);
int luaProjectSetID(lua_State* L);
int luaSetSubProject(lua_State* L);
int luaGetSubProjectExists(lua_State* L);
int luaFullScreen(lua_State* L);
int luaIsFullScreen(lua_State* L);
int luaEngineQuit(lua_State* L);
int luaResetEngine(lua_State* L);
int luaResetSystemHardware(lua_State* L);
int luaGetNeedResetEngine(lua_State* L);
int luaGetResetCode(lua_State* L);
int luaSetResetUserBit(lua_State* L);
int luaGetResetUserBit(lua_State* L);

// Time, random numbers and system services (LuaEngineTime.cpp).
int luaGetFrameNumber(lua_State* L);
int luaGetFrameTime(lua_State* L);
int luaGetAverageFrameTime(lua_State* L);
int luaGetTotalTime(lua_State* L);
int luaSetTimeScale(lua_State* L);
int luaEnableControllerTimeCheats(lua_State* L);
int luaPerfReset(lua_State* L);
int luaPerfElapsed(lua_State* L);
int luaPerfElapsedAndReset(lua_State* L);
int luaRandomSeed(lua_State* L);
int luaRandomInt(lua_State* L);
int luaRandomFloat(lua_State* L);
int luaGetDateTimeWii(lua_State* L);
int luaRegionGetGeo(lua_State* L);
int luaRegionGetLocale(lua_State* L);
int luaGetUserSystemLanguage(lua_State* L);
int luaMouseClick(lua_State* L);
int luaDeveloperKeyPressed(lua_State* L);
int luaActivateSystemHUD(lua_State* L);
int luaCanActivateSystemHUD(lua_State* L);
int luaSystemHUDSetBGTexture(lua_State* L);
int luaSuspendSystemExits(lua_State* L);
int luaScreenBurnInProtectionEnable(lua_State* L);
int luaSystemInterruptionEnable(lua_State* L);
int luaSetSystemInterruptionDelayTime(lua_State* L);
int luaSetSystemInterruptionDelayTimeToDefault(lua_State* L);
int luaPointerEnable(lua_State* L);
int luaSendQueuedTaskNotifications(lua_State* L);

// Memory, garbage collection and diagnostics (LuaEngineMemory.cpp).
int luaGetHeapSizeMB(lua_State* L);
int luaMemoryReclaimHeap(lua_State* L);
int luaMemoryReclaimVram(lua_State* L);
int luaGarbageCollect(lua_State* L);
int luaToolModeSet(lua_State* L);
int luaToolModeGet(lua_State* L);
int luaConsoleSetVerbosity(lua_State* L);
int luaUpdateUsagePrefs(lua_State* L);
int luaWalkAnimatorUseCurrentPriorities(lua_State* L);
int luaWalkAnimatorUsePrioritiesVer2(lua_State* L);
int luaValidateR7Object(lua_State* L);
int luaLuaSetTrace(lua_State* L);
int luaLuaNotTrace(lua_State* L);
int luaLuaSTFU(lua_State* L);
int luaPrint(lua_State* L);
int luaDbgSetAssertLevel(lua_State* L);
int luaDbgSetFakeSlowIOFactors(lua_State* L);
int luaDbgTracePropChanges(lua_State* L);
int luaResetSourceSafe(lua_State* L);
int luaSetSourceSafeNoToAll(lua_State* L);
int luaQafFunc(lua_State* L);
int luaQafFunc3(lua_State* L);
int luaQafFunc2(lua_State* L);

// Scripts, files, registry and programs (LuaEngineScripts.cpp).
int luaLoadScript(lua_State* L);
int luaDoLoad(lua_State* L);
int luaDoString(lua_State* L);
int luaScriptManagerGetCurrentScriptName(lua_State* L);
int luaScriptManagerSetCurrentScriptName(lua_State* L);
int luaRegisterShutdownCallback(lua_State* L);
int luaRegisterSuspendCallback(lua_State* L);
int luaSetDoPostUpdateScriptCall(lua_State* L);
int luaGetTextFileContents(lua_State* L);
int luaGetExecutable(lua_State* L);
int luaGetSynchFSLocation(lua_State* L);
int luaGetPreferences(lua_State* L);
int luaRegistryKeyExists(lua_State* L);
int luaRegistryGetValue(lua_State* L);
int luaRegistrySetValue(lua_State* L);
int luaGetInstallPath(lua_State* L);
int luaExecute(lua_State* L);

// Symbols, hashes, types and script enumerations (LuaEngineSymbols.cpp).
int luaStringToSymbol(lua_State* L);
int luaSymbolToString(lua_State* L);
int luaCRCToSymbol(lua_State* L);
int luaHex64ToDec(lua_State* L);
int luagic(lua_State* L);
int luaTamrickHashString(lua_State* L);
int luaTypeName(lua_State* L);
int luaIsScriptObject(lua_State* L);
int luaScriptEnumSetValues(lua_State* L);
int luaNoteAddCategory(lua_State* L);
int luaVKTSendTracking(lua_State* L);

// Screen coordinates and agent queries (LuaEngineScreen.cpp).
int luaDeviceToViewport(lua_State* L);
int luaViewportToDevice(lua_State* L);
int luaScreenToViewport(lua_State* L);
int luaViewportToScreen(lua_State* L);
int luaGetViewportDimensions(lua_State* L);
int luaGetDeviceDimensions(lua_State* L);
int luaGetDevicePhysicalSize(lua_State* L);
int luaAgentSetWalkAnimatorPrevPos(lua_State* L);
int luaAgentGetWalkAnimatorIdleController(lua_State* L);
int luaAgentGetWalkAnimatorForwardController(lua_State* L);
int luaAgentGetForwardAnimVelocity(lua_State* L);
int luaAgentGetLookAtPosition(lua_State* L);

}  // namespace LuaEngine
