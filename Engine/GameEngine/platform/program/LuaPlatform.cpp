// The platform script functions (group "Platform"; the password and text box
// functions of the same group live in LuaTextBoxes.cpp): the outside
// platform's services, achievements and statistics, identity and device
// facts, web addresses, small registry settings and folders of the user's
// documents mounted as resource locations. On this platform many of them
// have nothing to do and answer fixed values, so scripts run unchanged.
//
// Each reads its arguments, clears the stack, calls the platform and pushes
// its results. Texts read with Lua's conversion (a number is text; anything
// else the empty text). No function raises a Lua error. Two refusals report
// a script error: a web address that is not an http or https page, and a
// folder name that is not one plain folder.
#include <cstdio>

#include "gamelogic/EventLogMgr.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/PlatformFolders.h"
#include "platform/program/PlatformScriptSupport.h"
#include "resources/ResourceDirectory.h"
#include "script/Lua.h"
#include "script/LuaReference.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Platform = true;

namespace {

using PlatformScript::AnswerBoolean;
using PlatformScript::AnswerNil;
using PlatformScript::AnswerText;
using PlatformScript::FinishWaitingCall;
using PlatformScript::NoResults;
using PlatformScript::Platform;
using PlatformScript::WaitingThread;
using ScriptArguments::PushText;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gPlatform;

constexpr int32_t kEventLevel = 10;

// "int" chooses the statistic's integer form; "float", any other text and no
// kind choose the float form.
bool IsIntegerKind(lua_State* L, int index) { return TextArg(L, index) == "int"; }

// --- Registry data and external user spaces ---------------------------------------------

int luaPlatformGlobalData_Set(lua_State* L) {
  const String section = TextArg(L, 1);
  const String name = TextArg(L, 2);
  const int type = lua_type(L, 3);
  const bool storable = type == LUA_TSTRING || type == LUA_TNUMBER;
  const String value = storable ? TextArg(L, 3) : String();  // a number as its Lua text: 3 gives "3"
  lua_settop(L, 0);
  lua_pushboolean(L, storable && Platform().SetRegistryValue(section, name, value));
  return 1;
}

int luaPlatformGlobalData_Get(lua_State* L) {
  const String section = TextArg(L, 1);
  const String name = TextArg(L, 2);
  lua_settop(L, 0);
  String value;
  if (!Platform().GetRegistryValue(section, name, value)) value.Clear();
  PushText(L, value);
  return 1;
}

// Calls the function held by the reference, when it is one, with true. A
// direct call leaves its results on the stack, for the script function to
// answer ahead of its own boolean; a call started as a script thread has
// none to leave. A failed direct call leaves nothing (its error is dropped).
void CallWithTrue(lua_State* L, const LuaReference& callback) {
  if (!lua_checkstack(L, 2)) return;
  const int index = lua_gettop(L) + 1;
  callback.Push(L);
  if (!lua_isfunction(L, index)) {
    lua_settop(L, index - 1);
    return;
  }
  lua_pushboolean(L, 1);
  if (ScriptManager::GetRunAsThread()) {
    ScriptManager::CallFunction(L, index);
    lua_settop(L, index - 1);
    return;
  }
  if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) lua_settop(L, index - 1);
}

int luaPlatformMountExternalUserSpace(lua_State* L) {
  Symbol space;
  GetSymbolFromScriptArg(space, L, 1);
  LuaReference callback;
  callback.SetFromStack(L, 3);
  String folderName;
  if (lua_istable(L, 2)) {
    lua_getfield(L, 2, "directory_name");
    folderName = TextArg(L, -1);
  }
  lua_settop(L, 0);

  // The folder is one name inside the vendor folder; a path of its own could
  // mount any folder of the machine for scripts to read and write.
  if (!PlatformScript::IsSingleFolderName(folderName)) {
    ScriptManager::ReportScriptError();
    return AnswerBoolean(L, false);
  }
  String documents = PlatformGetDocumentsFolder();
  if (documents.empty()) return AnswerBoolean(L, false);
  for (uint32_t i = 0; i < documents.size(); ++i) {
    if (documents[i] == '\\') documents[i] = '/';
  }
  const String path = documents + "/Kestrove Games/" + folderName + "/";
  const bool mounted = ResourceConcreteLocation_Directory::FindOrCreate(space, path, false) != nullptr;
  if (mounted) CallWithTrue(L, callback);
  lua_pushboolean(L, mounted);
  return lua_gettop(L);
}

int luaPlatformRequestExternalUserResource(lua_State* L) {
  LuaReference callback;
  callback.SetFromStack(L, 3);
  lua_settop(L, 0);
  CallWithTrue(L, callback);  // nothing is fetched here: the resource is there at once
  lua_pushboolean(L, 1);
  return lua_gettop(L);
}

// --- External platforms, sign-in, sessions and reports ----------------------------------

int luaStartExternalPlatforms(lua_State* L) {
  lua_settop(L, 0);
  Platform().StartExternalPlatforms();
  return 0;
}

int luaPlatformRequestSignIn(lua_State* L) {
  const bool flag = ScriptArguments::BoolArg(L, 1);
  lua_settop(L, 0);
  Platform().RequestSignIn(flag, WaitingThread());
  return FinishWaitingCall(L);
}

int luaPlatformIsUserSignedIn(lua_State* L) { return AnswerBoolean(L, Platform().IsUserSignedIn()); }
int luaPlatformIsUserSpaceAvailable(lua_State* L) { return AnswerBoolean(L, Platform().IsUserSpaceAvailable()); }
int luaPlatformIsAgeRestricted(lua_State* L) { return AnswerBoolean(L, Platform().IsAgeRestricted()); }
int luaIsRunningFromPack(lua_State* L) { return AnswerBoolean(L, Platform().IsRunningFromPack()); }
int luaPlatformIsDiscBootGame(lua_State* L) { return AnswerBoolean(L, Platform().IsDiscBootGame()); }

int luaPlatformPlayerSessionStart(lua_State* L) {
  lua_settop(L, 0);
  Platform().SetPlayerSessionActive(true);
  return 0;
}

int luaPlatformPlayerSessionEnd(lua_State* L) {
  lua_settop(L, 0);
  Platform().SetPlayerSessionActive(false);
  return 0;
}

int luaPlatformPlayerSessionPause(lua_State* L) {
  lua_settop(L, 0);
  Platform().SetPlayerSessionPaused(true);
  return 0;
}

int luaPlatformPlayerSessionResume(lua_State* L) {
  lua_settop(L, 0);
  Platform().SetPlayerSessionPaused(false);
  return 0;
}

int luaPlatformReportProgress(lua_State* L) {
  const float progress = ScriptArguments::NumberArg(L, 1);
  lua_settop(L, 0);
  Platform().ReportProgress(progress);
  return 0;
}

int luaPlatformReportEpisodesCompleted(lua_State* L) {
  const int32_t count = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  Platform().ReportEpisodesCompleted(count);
  return 0;
}

int luaPlatformReportIncrementChoiceMade(lua_State* L) {
  lua_settop(L, 0);
  Platform().ReportIncrementChoiceMade();
  return 0;
}

int luaPlatformReportIncrementTimesDied(lua_State* L) {
  lua_settop(L, 0);
  Platform().ReportIncrementTimesDied();
  return 0;
}

// --- Achievements, statistics, presence and platform screens ----------------------------

int luaPlatformUnlockAchievement(lua_State* L) {
  const String id = TextArg(L, 1);
  lua_settop(L, 0);
  EventLogMgr::BeginEvent("LuaPlatform", __LINE__);
  EventLogMgr::AddEventDatumSymbol("Achievement", Symbol(id), kEventLevel, 0);
  Platform().UnlockAchievement(id);
  EventLogMgr::EndEvent();
  return 0;
}

int luaPlatformGetAchievements(lua_State* L) {
  DCArray<String> ids;
  if (lua_istable(L, 1)) {
    const int count = static_cast<int>(lua_rawlen(L, 1));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 1, i);
      ids.Add(TextArg(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_settop(L, 0);
  PlatformScript::GetAchievementsOnto(L, &ids);
  return FinishWaitingCall(L);
}

int luaPlatformResetStatsAndAchievements(lua_State* L) {
  const bool achievementsToo = ScriptArguments::BoolArg(L, 1);
  lua_settop(L, 0);
  Platform().ResetStatsAndAchievements(achievementsToo);
  return 0;
}

int luaPlatformGetStat(lua_State* L) {
  const String name = TextArg(L, 1);
  const bool integer = lua_gettop(L) > 1 && IsIntegerKind(L, 2);
  lua_settop(L, 0);
  if (integer) {
    int32_t value = 0;
    if (Platform().GetStat(name, value)) {
      lua_pushinteger(L, value);
    } else {
      lua_pushnil(L);
    }
  } else {
    float value = 0.0f;
    if (Platform().GetStat(name, value)) {
      lua_pushnumber(L, value);
    } else {
      lua_pushnil(L);
    }
  }
  return 1;
}

// A number as a 32-bit integer, truncated toward zero; 0 when it does not fit.
int32_t TruncatedInt(float number) {
  return (number > -2147483649.0f && number < 2147483648.0f) ? static_cast<int32_t>(number) : 0;  // NaN: 0
}

int luaPlatformSetStat(lua_State* L) {
  const String name = TextArg(L, 1);
  const bool integer = lua_gettop(L) > 2 && IsIntegerKind(L, 3);
  const int type = lua_type(L, 2);
  int32_t intValue = 0;
  float floatValue = 0.0f;
  if (type == LUA_TNUMBER) {
    floatValue = ScriptArguments::NumberArg(L, 2);
    intValue = TruncatedInt(floatValue);
  } else if (type == LUA_TSTRING) {
    // The text's own number, read as the chosen form reads it; 0 when none.
    const String text = TextArg(L, 2);
    if (integer && std::sscanf(text.c_str(), "%i", &intValue) != 1) intValue = 0;
    if (!integer && std::sscanf(text.c_str(), "%f", &floatValue) != 1) floatValue = 0.0f;
  }
  lua_settop(L, 0);
  if (type != LUA_TNUMBER && type != LUA_TSTRING) return 0;  // nothing is set
  if (integer) {
    Platform().SetStat(name, intValue);
  } else {
    Platform().SetStat(name, floatValue);
  }
  return 0;
}

int luaPlatformSetUserContext(lua_State* L) {
  const String key = TextArg(L, 1);
  const String value = TextArg(L, 2);
  lua_settop(L, 0);
  Platform().SetRichPresence(key, value);
  return 0;
}

int luaPlatformOpenAchievementUI(lua_State* L) {
  lua_settop(L, 0);
  Platform().OpenAchievementUI();
  return FinishWaitingCall(L);
}

int luaPlatformOpenHelpUI(lua_State* L) {
  lua_settop(L, 0);
  Platform().OpenHelpUI();
  return FinishWaitingCall(L);
}

int luaPlatformOpenAccountPickerUI(lua_State* L) {
  lua_settop(L, 0);
  Platform().OpenAccountPickerUI(WaitingThread());
  return FinishWaitingCall(L);
}

int luaShowGamerCardUI(lua_State* L) { return NoResults(L); }
int luaPlatformGetFriends(lua_State* L) { return NoResults(L); }
int luaPlatformGetStatsByRank(lua_State* L) { return AnswerNil(L); }
int luaPlatformGetStatsByXUID(lua_State* L) { return AnswerNil(L); }
int luaPlatformGetStatsByXUIDList(lua_State* L) { return AnswerNil(L); }
int luaPlatformUpdateStats(lua_State* L) { return AnswerBoolean(L, false); }
int luaPlatformFlushStats(lua_State* L) { return AnswerBoolean(L, false); }

// --- Identity, device and system ---------------------------------------------------------

int AnswerString(lua_State* L, const String& text) {
  lua_settop(L, 0);
  PushText(L, text);
  return 1;
}

KVPlatform::DeviceInfo DeviceInfo() {
  KVPlatform::DeviceInfo info;
  Platform().GetDeviceInfo(info);
  return info;
}

int luaPlatformGetMachineID(lua_State* L) { return AnswerString(L, Platform().GetMachineID()); }
int luaPlatformGetRegion(lua_State* L) { return AnswerString(L, Platform().GetRegion()); }
int luaPlatformGetUserID(lua_State* L) { return AnswerString(L, Platform().GetUserID()); }
int luaPlatformGetUserName(lua_State* L) { return AnswerText(L, ""); }
int luaPlatformGetOsString(lua_State* L) { return AnswerString(L, Platform().GetOSString()); }
int luaPlatformGetDeviceType(lua_State* L) { return AnswerString(L, DeviceInfo().mDeviceType); }
int luaPlatformGetDeviceModel(lua_State* L) { return AnswerString(L, DeviceInfo().mDeviceModel); }
int luaPlatformGetDeviceName(lua_State* L) { return AnswerString(L, DeviceInfo().mDeviceName); }
int luaPlatformIsConnectedToInternet(lua_State* L) { return AnswerBoolean(L, Platform().IsConnectedToInternet()); }

int luaPlatformGetFreeDiskSpace(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnumber(L, static_cast<float>(Platform().GetFreeDiskSpace()));
  return 1;
}

int luaPlatformGetTextureFormat(lua_State* L) { return AnswerText(L, "unknown"); }
int luaIOSGetCountryCode(lua_State* L) { return AnswerText(L, "US"); }

// --- URLs, notifications, keyboard, indicators, ratings, screen cut-off ------------------

int luaPlatformOpenURL(lua_State* L) {
  const String url = TextArg(L, 1);
  lua_settop(L, 0);
  // Only web pages: any other address could start a program or open a local
  // file for whoever wrote the script or the data it read the address from.
  if (!KVPlatform::IsOpenableURL(url)) {
    ScriptManager::ReportScriptError();
    return 0;
  }
  EventLogMgr::BeginEvent("LuaPlatform", __LINE__);
  EventLogMgr::AddEventDatumSymbol("Platform Open URL", Symbol(url), kEventLevel, 0);
  EventLogMgr::AddEventDatumInt("Time", static_cast<int64_t>(FrameTimer::Get().GetTotalTime()), kEventLevel, 2);
  EventLogMgr::EndEvent();
  Platform().OpenURL(url);
  return 0;
}

int luaPlatformCanOpenURL(lua_State* L) { return AnswerBoolean(L, false); }
int luaPlatformGetLaunchURL(lua_State* L) { return AnswerText(L, ""); }
int luaPlatformRegisterNotification(lua_State* L) { return NoResults(L); }
int luaPlatformUpdateNotification(lua_State* L) { return AnswerBoolean(L, false); }
int luaPlatformShowKeyboard(lua_State* L) { return NoResults(L); }
int luaPlatformHideKeyboard(lua_State* L) { return NoResults(L); }
int luaPlatformUpdateActivityIndicator(lua_State* L) { return NoResults(L); }
int luaPlatformShowActivityIndicator(lua_State* L) { return NoResults(L); }
int luaPlatformHideActivityIndicator(lua_State* L) { return NoResults(L); }
int luaPlatformRatingSetStrings(lua_State* L) { return NoResults(L); }
int luaPlatformRatingSetParameters(lua_State* L) { return NoResults(L); }
int luaPlatformRatingEventNotify(lua_State* L) { return NoResults(L); }
int luaPlatformEnableExternalScreenCutoff(lua_State* L) { return NoResults(L); }
int luaPlatformSetExternalScreenCutoff(lua_State* L) { return NoResults(L); }

}  // namespace

// Registry data and user spaces come first: the group's declaration order.
SCRIPT_FUNCTION(gPlatform, "PlatformGlobalData_Set", luaPlatformGlobalData_Set);
static ScriptFunctionRegistration sScriptRegistration_pgds(&gPlatform, luaPlatformGlobalData_Set, "pgds");
SCRIPT_FUNCTION(gPlatform, "PlatformGlobalData_Get", luaPlatformGlobalData_Get);
static ScriptFunctionRegistration sScriptRegistration_pgdg(&gPlatform, luaPlatformGlobalData_Get, "pgdg");
SCRIPT_FUNCTION(gPlatform, "PlatformMountExternalUserSpace", luaPlatformMountExternalUserSpace);
SCRIPT_FUNCTION(gPlatform, "PlatformRequestExternalUserResource", luaPlatformRequestExternalUserResource);

SCRIPT_FUNCTION(gPlatform, "StartExternalPlatforms", luaStartExternalPlatforms);
SCRIPT_FUNCTION(gPlatform, "PlatformRequestSignIn", luaPlatformRequestSignIn);
SCRIPT_FUNCTION(gPlatform, "PlatformIsUserSignedIn", luaPlatformIsUserSignedIn);
SCRIPT_FUNCTION(gPlatform, "PlatformIsUserSpaceAvailable", luaPlatformIsUserSpaceAvailable);
SCRIPT_FUNCTION(gPlatform, "PlatformIsAgeRestricted", luaPlatformIsAgeRestricted);
SCRIPT_FUNCTION(gPlatform, "IsRunningFromPack", luaIsRunningFromPack);
SCRIPT_FUNCTION(gPlatform, "PlatformIsDiscBootGame", luaPlatformIsDiscBootGame);
SCRIPT_FUNCTION(gPlatform, "PlatformPlayerSessionStart", luaPlatformPlayerSessionStart);
SCRIPT_FUNCTION(gPlatform, "PlatformPlayerSessionEnd", luaPlatformPlayerSessionEnd);
SCRIPT_FUNCTION(gPlatform, "PlatformPlayerSessionPause", luaPlatformPlayerSessionPause);
SCRIPT_FUNCTION(gPlatform, "PlatformPlayerSessionResume", luaPlatformPlayerSessionResume);
SCRIPT_FUNCTION(gPlatform, "PlatformReportProgress", luaPlatformReportProgress);
SCRIPT_FUNCTION(gPlatform, "PlatformReportEpisodesCompleted", luaPlatformReportEpisodesCompleted);
SCRIPT_FUNCTION(gPlatform, "PlatformReportIncrementChoiceMade", luaPlatformReportIncrementChoiceMade);
SCRIPT_FUNCTION(gPlatform, "PlatformReportIncrementTimesDied", luaPlatformReportIncrementTimesDied);

SCRIPT_FUNCTION(gPlatform, "PlatformUnlockAchievement", luaPlatformUnlockAchievement);
SCRIPT_FUNCTION(gPlatform, "PlatformGetAchievements", luaPlatformGetAchievements);
SCRIPT_FUNCTION(gPlatform, "PlatformResetStatsAndAchievements", luaPlatformResetStatsAndAchievements);
SCRIPT_FUNCTION(gPlatform, "PlatformGetStat", luaPlatformGetStat);
SCRIPT_FUNCTION(gPlatform, "PlatformSetStat", luaPlatformSetStat);
SCRIPT_FUNCTION(gPlatform, "PlatformSetUserContext", luaPlatformSetUserContext);
SCRIPT_FUNCTION(gPlatform, "PlatformOpenAchievementUI", luaPlatformOpenAchievementUI);
static ScriptFunctionRegistration sScriptRegistration_PlatformOpenAchivementUI(&gPlatform,
                                                                               luaPlatformOpenAchievementUI,
                                                                               "PlatformOpenAchivementUI");
SCRIPT_FUNCTION(gPlatform, "PlatformOpenHelpUI", luaPlatformOpenHelpUI);
SCRIPT_FUNCTION(gPlatform, "PlatformOpenAccountPickerUI", luaPlatformOpenAccountPickerUI);
SCRIPT_FUNCTION(gPlatform, "ShowGamerCardUI", luaShowGamerCardUI);
SCRIPT_FUNCTION(gPlatform, "PlatformGetFriends", luaPlatformGetFriends);
SCRIPT_FUNCTION(gPlatform, "PlatformGetStatsByRank", luaPlatformGetStatsByRank);
SCRIPT_FUNCTION(gPlatform, "PlatformGetStatsByXUID", luaPlatformGetStatsByXUID);
SCRIPT_FUNCTION(gPlatform, "PlatformGetStatsByXUIDList", luaPlatformGetStatsByXUIDList);
SCRIPT_FUNCTION(gPlatform, "PlatformUpdateStats", luaPlatformUpdateStats);
SCRIPT_FUNCTION(gPlatform, "PlatformFlushStats", luaPlatformFlushStats);

SCRIPT_FUNCTION(gPlatform, "PlatformGetMachineID", luaPlatformGetMachineID);
SCRIPT_FUNCTION(gPlatform, "PlatformGetRegion", luaPlatformGetRegion);
SCRIPT_FUNCTION(gPlatform, "PlatformGetUserID", luaPlatformGetUserID);
SCRIPT_FUNCTION(gPlatform, "PlatformGetUserName", luaPlatformGetUserName);
SCRIPT_FUNCTION(gPlatform, "PlatformGetOsString", luaPlatformGetOsString);
SCRIPT_FUNCTION(gPlatform, "PlatformGetDeviceType", luaPlatformGetDeviceType);
SCRIPT_FUNCTION(gPlatform, "PlatformGetDeviceModel", luaPlatformGetDeviceModel);
SCRIPT_FUNCTION(gPlatform, "PlatformGetDeviceName", luaPlatformGetDeviceName);
SCRIPT_FUNCTION(gPlatform, "PlatformIsConnectedToInternet", luaPlatformIsConnectedToInternet);
SCRIPT_FUNCTION(gPlatform, "PlatformGetFreeDiskSpace", luaPlatformGetFreeDiskSpace);
SCRIPT_FUNCTION(gPlatform, "PlatformGetTextureFormat", luaPlatformGetTextureFormat);
SCRIPT_FUNCTION(gPlatform, "IOSGetCountryCode", luaIOSGetCountryCode);

SCRIPT_FUNCTION(gPlatform, "PlatformOpenURL", luaPlatformOpenURL);
SCRIPT_FUNCTION(gPlatform, "PlatformCanOpenURL", luaPlatformCanOpenURL);
SCRIPT_FUNCTION(gPlatform, "PlatformGetLaunchURL", luaPlatformGetLaunchURL);
SCRIPT_FUNCTION(gPlatform, "PlatformRegisterNotification", luaPlatformRegisterNotification);
SCRIPT_FUNCTION(gPlatform, "PlatformUpdateNotification", luaPlatformUpdateNotification);
SCRIPT_FUNCTION(gPlatform, "PlatformShowKeyboard", luaPlatformShowKeyboard);
SCRIPT_FUNCTION(gPlatform, "PlatformHideKeyboard", luaPlatformHideKeyboard);
SCRIPT_FUNCTION(gPlatform, "PlatformUpdateActivityIndicator", luaPlatformUpdateActivityIndicator);
SCRIPT_FUNCTION(gPlatform, "PlatformShowActivityIndicator", luaPlatformShowActivityIndicator);
SCRIPT_FUNCTION(gPlatform, "PlatformHideActivityIndicator", luaPlatformHideActivityIndicator);
SCRIPT_FUNCTION(gPlatform, "PlatformRatingSetStrings", luaPlatformRatingSetStrings);
SCRIPT_FUNCTION(gPlatform, "PlatformRatingSetParameters", luaPlatformRatingSetParameters);
SCRIPT_FUNCTION(gPlatform, "PlatformRatingEventNotify", luaPlatformRatingEventNotify);
SCRIPT_FUNCTION(gPlatform, "PlatformEnableExternalScreenCutoff", luaPlatformEnableExternalScreenCutoff);
SCRIPT_FUNCTION(gPlatform, "PlatformSetExternalScreenCutoff", luaPlatformSetExternalScreenCutoff);
