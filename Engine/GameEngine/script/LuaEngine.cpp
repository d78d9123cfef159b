// Registration of the engine-wide script functions (group 16), in the order
// of their areas: engine state, time, memory, scripts, symbols, screen. One
// file registers all of them, so the group's order is fixed by this file
// alone (see LuaEngineFunctions.h).
#include "script/LuaEngineFunctions.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Engine = true;

namespace {
using ScriptFunctionGroups::gEngine;
using namespace LuaEngine;
}  // namespace

// Engine state, modes and resets.
SCRIPT_FUNCTION(gEngine, "GetProjectName", luaGetProjectName);
SCRIPT_FUNCTION(gEngine, "IsSafeMode", luaIsSafeMode);
SCRIPT_FUNCTION(gEngine, "IsToolBuild", luaIsToolBuild);
SCRIPT_FUNCTION(gEngine, "IsToolBuildRaw", luaIsToolBuildRaw);
SCRIPT_FUNCTION(gEngine, "IsRunningFromCommandLine", luaIsRunningFromCommandLine);
SCRIPT_FUNCTION(gEngine, "IsEnginePC", luaIsEnginePC);
SCRIPT_FUNCTION(gEngine, "IsEngineWii", luaIsEngineWii);
SCRIPT_FUNCTION(gEngine, "IsEngineXbox360", luaIsEngineXbox360);
SCRIPT_FUNCTION(gEngine, "IsEngineXBOne", luaIsEngineXBOne);
SCRIPT_FUNCTION(gEngine, "IsEnginePS3", luaIsEnginePS3);
SCRIPT_FUNCTION(gEngine, "IsEngineMac", luaIsEngineMac);
SCRIPT_FUNCTION(gEngine, "IsEngineIPhone", luaIsEngineIPhone);
SCRIPT_FUNCTION(gEngine, "IsEngineAndroid", luaIsEngineAndroid);
SCRIPT_FUNCTION(gEngine, "IsEngineVita", luaIsEngineVita);
SCRIPT_FUNCTION(gEngine, "IsEnginePS4", luaIsEnginePS4);
SCRIPT_FUNCTION(gEngine, "IsShipping", luaIsShipping);
SCRIPT_FUNCTION(gEngine, "IsRunningFromMaya", luaIsRunningFromMaya);
SCRIPT_FUNCTION(gEngine, "IsRunningSteam", luaIsRunningSteam);
SCRIPT_FUNCTION(gEngine, "IsEditorMode", luaIsEditorMode);
SCRIPT_FUNCTION(gEngine, "GameMode", luaGameMode);
SCRIPT_FUNCTION(gEngine, "EditorMode", luaEditorMode);
SCRIPT_FUNCTION(gEngine, "GameGetName", luaGameGetName);
SCRIPT_FUNCTION(gEngine, "GameSetName", luaGameSetName);
SCRIPT_FUNCTION(gEngine, "GameSetPermitsManualSaves", luaGameSetPermitsManualSaves);
SCRIPT_FUNCTION(gEngine, "ProjectSetID", luaProjectSetID);
SCRIPT_FUNCTION(gEngine, "SetSubProject", luaSetSubProject);
SCRIPT_FUNCTION(gEngine, "GetSubProjectExists", luaGetSubProjectExists);
SCRIPT_FUNCTION(gEngine, "FullScreen", luaFullScreen);
SCRIPT_FUNCTION(gEngine, "IsFullScreen", luaIsFullScreen);
SCRIPT_FUNCTION(gEngine, "EngineQuit", luaEngineQuit);
SCRIPT_FUNCTION(gEngine, "ResetEngine", luaResetEngine);
SCRIPT_FUNCTION(gEngine, "ResetSystemHardware", luaResetSystemHardware);
SCRIPT_FUNCTION(gEngine, "GetNeedResetEngine", luaGetNeedResetEngine);
SCRIPT_FUNCTION(gEngine, "GetResetCode", luaGetResetCode);
SCRIPT_FUNCTION(gEngine, "SetResetUserBit", luaSetResetUserBit);
SCRIPT_FUNCTION(gEngine, "GetResetUserBit", luaGetResetUserBit);

// Time, random numbers and system services.
SCRIPT_FUNCTION(gEngine, "GetFrameNumber", luaGetFrameNumber);
SCRIPT_FUNCTION(gEngine, "GetFrameTime", luaGetFrameTime);
SCRIPT_FUNCTION(gEngine, "GetAverageFrameTime", luaGetAverageFrameTime);
SCRIPT_FUNCTION(gEngine, "GetTotalTime", luaGetTotalTime);
SCRIPT_FUNCTION(gEngine, "SetTimeScale", luaSetTimeScale);
SCRIPT_FUNCTION(gEngine, "EnableControllerTimeCheats", luaEnableControllerTimeCheats);
SCRIPT_FUNCTION(gEngine, "PerfReset", luaPerfReset);
SCRIPT_FUNCTION(gEngine, "PerfElapsed", luaPerfElapsed);
SCRIPT_FUNCTION(gEngine, "PerfElapsedAndReset", luaPerfElapsedAndReset);
SCRIPT_FUNCTION(gEngine, "RandomSeed", luaRandomSeed);
SCRIPT_FUNCTION(gEngine, "RandomInt", luaRandomInt);
SCRIPT_FUNCTION(gEngine, "RandomFloat", luaRandomFloat);
SCRIPT_FUNCTION(gEngine, "GetDateTimeWii", luaGetDateTimeWii);
SCRIPT_FUNCTION(gEngine, "RegionGetGeo", luaRegionGetGeo);
SCRIPT_FUNCTION(gEngine, "RegionGetLocale", luaRegionGetLocale);
SCRIPT_FUNCTION(gEngine, "GetUserSystemLanguage", luaGetUserSystemLanguage);
SCRIPT_FUNCTION(gEngine, "MouseClick", luaMouseClick);
SCRIPT_FUNCTION(gEngine, "DeveloperKeyPressed", luaDeveloperKeyPressed);
SCRIPT_FUNCTION(gEngine, "ActivateSystemHUD", luaActivateSystemHUD);
SCRIPT_FUNCTION(gEngine, "CanActivateSystemHUD", luaCanActivateSystemHUD);
SCRIPT_FUNCTION(gEngine, "SystemHUDSetBGTexture", luaSystemHUDSetBGTexture);
SCRIPT_FUNCTION(gEngine, "SuspendSystemExits", luaSuspendSystemExits);
SCRIPT_FUNCTION(gEngine, "ScreenBurnInProtectionEnable", luaScreenBurnInProtectionEnable);
SCRIPT_FUNCTION(gEngine, "SystemInterruptionEnable", luaSystemInterruptionEnable);
SCRIPT_FUNCTION(gEngine, "SetSystemInterruptionDelayTime", luaSetSystemInterruptionDelayTime);
SCRIPT_FUNCTION(gEngine, "SetSystemInterruptionDelayTimeToDefault", luaSetSystemInterruptionDelayTimeToDefault);
SCRIPT_FUNCTION(gEngine, "PointerEnable", luaPointerEnable);
SCRIPT_FUNCTION(gEngine, "SendQueuedTaskNotifications", luaSendQueuedTaskNotifications);

// Memory, garbage collection and diagnostics.
SCRIPT_FUNCTION(gEngine, "GetHeapSizeMB", luaGetHeapSizeMB);
SCRIPT_FUNCTION(gEngine, "MemoryReclaimHeap", luaMemoryReclaimHeap);
SCRIPT_FUNCTION(gEngine, "MemoryReclaimVram", luaMemoryReclaimVram);
SCRIPT_FUNCTION(gEngine, "GarbageCollect", luaGarbageCollect);
SCRIPT_FUNCTION(gEngine, "ToolModeSet", luaToolModeSet);
SCRIPT_FUNCTION(gEngine, "ToolModeGet", luaToolModeGet);
SCRIPT_FUNCTION(gEngine, "ConsoleSetVerbosity", luaConsoleSetVerbosity);
SCRIPT_FUNCTION(gEngine, "UpdateUsagePrefs", luaUpdateUsagePrefs);
SCRIPT_FUNCTION(gEngine, "WalkAnimatorUseCurrentPriorities", luaWalkAnimatorUseCurrentPriorities);
SCRIPT_FUNCTION(gEngine, "WalkAnimatorUsePrioritiesVer2", luaWalkAnimatorUsePrioritiesVer2);
SCRIPT_FUNCTION(gEngine, "ValidateR7Object", luaValidateR7Object);
SCRIPT_FUNCTION(gEngine, "LuaSetTrace", luaLuaSetTrace);
SCRIPT_FUNCTION(gEngine, "LuaNotTrace", luaLuaNotTrace);
SCRIPT_FUNCTION(gEngine, "LuaSTFU", luaLuaSTFU);
SCRIPT_FUNCTION(gEngine, "Print", luaPrint);
SCRIPT_FUNCTION(gEngine, "DbgSetAssertLevel", luaDbgSetAssertLevel);
SCRIPT_FUNCTION(gEngine, "DbgSetFakeSlowIOFactors", luaDbgSetFakeSlowIOFactors);
SCRIPT_FUNCTION(gEngine, "DbgTracePropChanges", luaDbgTracePropChanges);
SCRIPT_FUNCTION(gEngine, "ResetSourceSafe", luaResetSourceSafe);
SCRIPT_FUNCTION(gEngine, "SetSourceSafeNoToAll", luaSetSourceSafeNoToAll);
SCRIPT_FUNCTION(gEngine, "QafFunc", luaQafFunc);
SCRIPT_FUNCTION(gEngine, "QafFunc3", luaQafFunc3);
SCRIPT_FUNCTION(gEngine, "QafFunc2", luaQafFunc2);

// Scripts, files, registry and programs.
SCRIPT_FUNCTION(gEngine, "LoadScript", luaLoadScript);
SCRIPT_FUNCTION(gEngine, "DoLoad", luaDoLoad);
SCRIPT_FUNCTION(gEngine, "DoString", luaDoString);
SCRIPT_FUNCTION(gEngine, "ScriptManagerGetCurrentScriptName", luaScriptManagerGetCurrentScriptName);
SCRIPT_FUNCTION(gEngine, "ScriptManagerSetCurrentScriptName", luaScriptManagerSetCurrentScriptName);
SCRIPT_FUNCTION(gEngine, "RegisterShutdownCallback", luaRegisterShutdownCallback);
SCRIPT_FUNCTION(gEngine, "RegisterSuspendCallback", luaRegisterSuspendCallback);
SCRIPT_FUNCTION(gEngine, "SetDoPostUpdateScriptCall", luaSetDoPostUpdateScriptCall);
SCRIPT_FUNCTION(gEngine, "GetTextFileContents", luaGetTextFileContents);
SCRIPT_FUNCTION(gEngine, "GetExecutable", luaGetExecutable);
SCRIPT_FUNCTION(gEngine, "GetSynchFSLocation", luaGetSynchFSLocation);
SCRIPT_FUNCTION(gEngine, "GetPreferences", luaGetPreferences);
SCRIPT_FUNCTION(gEngine, "RegistryKeyExists", luaRegistryKeyExists);
SCRIPT_FUNCTION(gEngine, "RegistryGetValue", luaRegistryGetValue);
SCRIPT_FUNCTION(gEngine, "RegistrySetValue", luaRegistrySetValue);
SCRIPT_FUNCTION(gEngine, "GetInstallPath", luaGetInstallPath);
SCRIPT_FUNCTION(gEngine, "Execute", luaExecute);

// Symbols, hashes, types and script enumerations.
SCRIPT_FUNCTION(gEngine, "StringToSymbol", luaStringToSymbol);
SCRIPT_FUNCTION(gEngine, "SymbolToString", luaSymbolToString);
SCRIPT_FUNCTION(gEngine, "CRCToSymbol", luaCRCToSymbol);
SCRIPT_FUNCTION(gEngine, "Hex64ToDec", luaHex64ToDec);
SCRIPT_FUNCTION(gEngine, "gic", luagic);
SCRIPT_FUNCTION(gEngine, "TamrickHashString", luaTamrickHashString);
SCRIPT_FUNCTION(gEngine, "TypeName", luaTypeName);
SCRIPT_FUNCTION(gEngine, "IsScriptObject", luaIsScriptObject);
SCRIPT_FUNCTION(gEngine, "ScriptEnumSetValues", luaScriptEnumSetValues);
SCRIPT_FUNCTION(gEngine, "NoteAddCategory", luaNoteAddCategory);
SCRIPT_FUNCTION(gEngine, "VKTSendTracking", luaVKTSendTracking);

// Screen coordinates and agent queries.
SCRIPT_FUNCTION(gEngine, "DeviceToViewport", luaDeviceToViewport);
SCRIPT_FUNCTION(gEngine, "ViewportToDevice", luaViewportToDevice);
SCRIPT_FUNCTION(gEngine, "ScreenToViewport", luaScreenToViewport);
SCRIPT_FUNCTION(gEngine, "ViewportToScreen", luaViewportToScreen);
SCRIPT_FUNCTION(gEngine, "GetViewportDimensions", luaGetViewportDimensions);
SCRIPT_FUNCTION(gEngine, "GetDeviceDimensions", luaGetDeviceDimensions);
SCRIPT_FUNCTION(gEngine, "GetDevicePhysicalSize", luaGetDevicePhysicalSize);
SCRIPT_FUNCTION(gEngine, "AgentSetWalkAnimatorPrevPos", luaAgentSetWalkAnimatorPrevPos);
SCRIPT_FUNCTION(gEngine, "AgentGetWalkAnimatorIdleController", luaAgentGetWalkAnimatorIdleController);
SCRIPT_FUNCTION(gEngine, "AgentGetWalkAnimatorForwardController", luaAgentGetWalkAnimatorForwardController);
SCRIPT_FUNCTION(gEngine, "AgentGetForwardAnimVelocity", luaAgentGetForwardAnimVelocity);
SCRIPT_FUNCTION(gEngine, "AgentGetLookAtPosition", luaAgentGetLookAtPosition);
