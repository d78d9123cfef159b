// The console-profile script functions (group "PlayingState"): one interface
// to console-style user profiles (storage devices, sign-in, online status,
// achievements, statistics, friends, rich presence, the joystick). On this
// platform most have nothing to do and answer fixed values; the few with a
// counterpart forward to the platform or to the controller cursor.
//
// Each reads its arguments, clears the stack and pushes its results. None
// raises a Lua error.
#include <cmath>
#include <cstdlib>

#include "core/Vector.h"
#include "handles/PropertySet.h"
#include "platform/program/GameEngine.h"
#include "platform/program/InputDevices.h"
#include "platform/program/PlatformScriptSupport.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_PlayingState = true;

namespace {

using PlatformScript::AnswerBoolean;
using PlatformScript::AnswerNil;
using PlatformScript::AnswerText;
using PlatformScript::FinishWaitingCall;
using PlatformScript::NoResults;
using PlatformScript::Platform;
using PlatformScript::WaitingThread;
using ScriptFunctionGroups::gPlayingState;

// --- Platform, achievements and input ----------------------------------------------------

int luaStartPlayingGame(lua_State* L) {
  lua_settop(L, 0);
  Platform().RequestSignIn(true, WaitingThread());
  return FinishWaitingCall(L);
}

int luaStopPlayingGame(lua_State* L) {
  lua_settop(L, 0);
  Platform().RequestSignIn(false, WaitingThread());
  return FinishWaitingCall(L);
}

int luaShowAchievementsUI(lua_State* L) {
  lua_settop(L, 0);
  Platform().OpenAchievementUI();
  return FinishWaitingCall(L);
}

int luaGetAchievements(lua_State* L) {
  lua_settop(L, 0);
  PlatformScript::GetAchievementsOnto(L, nullptr);
  return FinishWaitingCall(L);
}

int luaWriteAchievement(lua_State* L) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  Platform().UnlockAchievement(name);
  return 0;
}

int luaSetRichPresenceGameState(lua_State* L) {
  const String state = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  Platform().SetRichPresence(String("GameState"), state);
  return 0;
}

int luaInputEnableJoystick(lua_State* L) {
  const bool enable = ScriptArguments::BoolArg(L, 1);
  lua_settop(L, 0);
  ControllerCursor::SetJoystickEnabled(enable);
  return 0;
}

int luaInputIsJoystickEnabled(lua_State* L) { return AnswerBoolean(L, ControllerCursor::IsJoystickEnabled()); }
int luaInputSetJoystickDeadzone(lua_State* L) { return NoResults(L); }  // the dead zone is fixed

// A fraction of the screen: below 0 and not-a-number give 0, 1 or more 1.
float Fraction(lua_State* L, int index) {
  const float value = ScriptArguments::NumberArg(L, index);
  if (std::isnan(value) || value < 0.0f) return 0.0f;
  return value >= 1.0f ? 1.0f : value;
}

// The controller cursor's limits as fractions of the "Fullscreen Size"
// preference ((0, 0) when the preference is missing or holds no Vector2).
int luaInputSetCursorLimits(lua_State* L) {
  const float x0 = Fraction(L, 1), y0 = Fraction(L, 2), x1 = Fraction(L, 3), y1 = Fraction(L, 4);
  lua_settop(L, 0);
  Vector2 size;
  Handle<PropertySet> preferences = GameEngine::GetPreferences();
  if (PropertySet* set = preferences.Get()) {
    if (!set->GetKeyValue(Symbol("Fullscreen Size"), &size, 1)) size = Vector2();
  }
  ControllerCursor::SetLimits(size.x * x0, size.y * y0, size.x * x1, size.y * y1);
  return 0;
}

// --- Profile, storage and system interface -----------------------------------------------

int luaIsStorageSelected(lua_State* L) { return AnswerBoolean(L, Platform().IsUserSpaceAvailable()); }
int luaGetPrefsLoaded(lua_State* L) { return AnswerBoolean(L, Platform().IsUserSpaceAvailable()); }
int luaIsUserSignedIn(lua_State* L) { return AnswerBoolean(L, Platform().IsUserSignedIn()); }
int luaIsUserOnline(lua_State* L) { return AnswerBoolean(L, true); }
int luaGetConnectionStatus(lua_State* L) { return AnswerText(L, "Connected"); }
int luaGetCurrentUserXUID(lua_State* L) { return AnswerText(L, ""); }
int luaIsSaveGameCorrupt(lua_State* L) { return AnswerBoolean(L, false); }
int luaIsSystemUIShowing(lua_State* L) { return AnswerBoolean(L, false); }
int luaGameRelaunched(lua_State* L) { return AnswerBoolean(L, false); }
int luaShowSystemMessageUI(lua_State* L) { return AnswerBoolean(L, false); }
int luaGetStats(lua_State* L) { return AnswerNil(L); }
int luaGetStatsMeta(lua_State* L) { return AnswerNil(L); }
int luaGetProfile(lua_State* L) { return AnswerNil(L); }
int luaGetFriends(lua_State* L) { return AnswerNil(L); }
int luaSetMessagesWhileLoading(lua_State* L) { return NoResults(L); }
int luaSetContentName(lua_State* L) { return NoResults(L); }
int luaSetContentSize(lua_State* L) { return NoResults(L); }
int luaStorageDeviceErrorOnRemoval(lua_State* L) { return NoResults(L); }
int luaShowStorageDeviceSelectionUI(lua_State* L) { return NoResults(L); }
int luaShowSignInUI(lua_State* L) { return NoResults(L); }
int luaSetNotifyPositionUI(lua_State* L) { return NoResults(L); }
int luaWriteGamerPicture(lua_State* L) { return NoResults(L); }
int luaUpdateStatsAndWait(lua_State* L) { return NoResults(L); }
int luaUpdateAchievementsAndWait(lua_State* L) { return NoResults(L); }
int luaUpdateProfileAndWait(lua_State* L) { return NoResults(L); }

int luaUpdateFriendsAndWait(lua_State* L) {
  // Read (the second first when there are two) and dropped: there are no friends lists here.
  if (lua_gettop(L) >= 2) (void)ScriptArguments::NumberArg(L, 2);
  (void)ScriptArguments::NumberArg(L, 1);
  return NoResults(L);
}

// A statistic identifier: a text as an unsigned number in any base, or a number.
uint32_t StatisticId(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    return static_cast<uint32_t>(std::strtoul(ScriptArguments::TextArg(L, index).c_str(), nullptr, 0));
  }
  return static_cast<uint32_t>(ScriptArguments::IntArg(L, index));
}

int luaUpdateStatInt64(lua_State* L) {
  // Read and dropped: no statistics service takes them here.
  (void)StatisticId(L, 1);
  (void)StatisticId(L, 2);
  (void)ScriptArguments::TextArg(L, 3);
  (void)ScriptArguments::NumberArg(L, 4);
  return NoResults(L);
}

}  // namespace

SCRIPT_FUNCTION(gPlayingState, "StartPlayingGame", luaStartPlayingGame);
SCRIPT_FUNCTION(gPlayingState, "StopPlayingGame", luaStopPlayingGame);
SCRIPT_FUNCTION(gPlayingState, "ShowAchievementsUI", luaShowAchievementsUI);
SCRIPT_FUNCTION(gPlayingState, "GetAchievements", luaGetAchievements);
SCRIPT_FUNCTION(gPlayingState, "WriteAchievement", luaWriteAchievement);
SCRIPT_FUNCTION(gPlayingState, "SetRichPresenceGameState", luaSetRichPresenceGameState);
SCRIPT_FUNCTION(gPlayingState, "InputEnableJoystick", luaInputEnableJoystick);
SCRIPT_FUNCTION(gPlayingState, "InputIsJoystickEnabled", luaInputIsJoystickEnabled);
SCRIPT_FUNCTION(gPlayingState, "InputSetJoystickDeadzone", luaInputSetJoystickDeadzone);
SCRIPT_FUNCTION(gPlayingState, "InputSetCursorLimits", luaInputSetCursorLimits);

SCRIPT_FUNCTION(gPlayingState, "IsStorageSelected", luaIsStorageSelected);
SCRIPT_FUNCTION(gPlayingState, "GetPrefsLoaded", luaGetPrefsLoaded);
SCRIPT_FUNCTION(gPlayingState, "IsUserSignedIn", luaIsUserSignedIn);
SCRIPT_FUNCTION(gPlayingState, "IsUserOnline", luaIsUserOnline);
SCRIPT_FUNCTION(gPlayingState, "GetConnectionStatus", luaGetConnectionStatus);
SCRIPT_FUNCTION(gPlayingState, "GetCurrentUserXUID", luaGetCurrentUserXUID);
SCRIPT_FUNCTION(gPlayingState, "IsSaveGameCorrupt", luaIsSaveGameCorrupt);
SCRIPT_FUNCTION(gPlayingState, "IsSystemUIShowing", luaIsSystemUIShowing);
SCRIPT_FUNCTION(gPlayingState, "GameRelaunched", luaGameRelaunched);
SCRIPT_FUNCTION(gPlayingState, "ShowSystemMessageUI", luaShowSystemMessageUI);
SCRIPT_FUNCTION(gPlayingState, "GetStats", luaGetStats);
SCRIPT_FUNCTION(gPlayingState, "GetStatsMeta", luaGetStatsMeta);
SCRIPT_FUNCTION(gPlayingState, "GetProfile", luaGetProfile);
SCRIPT_FUNCTION(gPlayingState, "GetFriends", luaGetFriends);
SCRIPT_FUNCTION(gPlayingState, "SetMessagesWhileLoading", luaSetMessagesWhileLoading);
SCRIPT_FUNCTION(gPlayingState, "SetContentName", luaSetContentName);
SCRIPT_FUNCTION(gPlayingState, "SetContentSize", luaSetContentSize);
SCRIPT_FUNCTION(gPlayingState, "StorageDeviceErrorOnRemoval", luaStorageDeviceErrorOnRemoval);
SCRIPT_FUNCTION(gPlayingState, "ShowStorageDeviceSelectionUI", luaShowStorageDeviceSelectionUI);
SCRIPT_FUNCTION(gPlayingState, "ShowSignInUI", luaShowSignInUI);
SCRIPT_FUNCTION(gPlayingState, "SetNotifyPositionUI", luaSetNotifyPositionUI);
SCRIPT_FUNCTION(gPlayingState, "WriteGamerPicture", luaWriteGamerPicture);
SCRIPT_FUNCTION(gPlayingState, "UpdateStatsAndWait", luaUpdateStatsAndWait);
SCRIPT_FUNCTION(gPlayingState, "UpdateAchievementsAndWait", luaUpdateAchievementsAndWait);
SCRIPT_FUNCTION(gPlayingState, "UpdateProfileAndWait", luaUpdateProfileAndWait);
SCRIPT_FUNCTION(gPlayingState, "UpdateFriendsAndWait", luaUpdateFriendsAndWait);
SCRIPT_FUNCTION(gPlayingState, "UpdateStatInt64", luaUpdateStatInt64);
