// Engine-wide script functions: the frame timer, the performance timer,
// random numbers, the user's region and language, a click into the engine's
// own input, the developer key, and console-platform services that do
// nothing on this platform. See LuaEngineFunctions.h for the conventions.
#include "core/Random.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Timer.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"

namespace LuaEngine {

namespace {

constexpr float kMaxTimeScale = 10.0f;
constexpr int32_t kGeoNotAvailable = -1;     // the desktop's answer when no location is known
constexpr int32_t kVirtualKeyShift = 0x10;   // input codes are virtual-key numbers
constexpr int32_t kVirtualKeyControl = 0x11;
constexpr int32_t kVirtualKeyD = 'D';

// The performance stamp: set before the program's entry, so a first
// PerfElapsed measures from start-up.
uint64_t gPerfStamp = static_cast<uint64_t>(PerformanceTimer::ReadCounter());

// Seconds since the stamp; with reset the stamp becomes now.
double PerfSeconds(bool reset) {
  const uint64_t now = static_cast<uint64_t>(PerformanceTimer::ReadCounter());
  const uint64_t ticks = now - gPerfStamp;
  if (reset) gPerfStamp = now;
  return static_cast<double>(ticks) * SecondsPerTick();
}

}  // namespace

// Past frame 16,777,216 (2^24) the float that scripts receive is inexact.
int luaGetFrameNumber(lua_State* L) { return ReturnNumber(L, FrameTimer::Get().GetFrameNumber()); }
int luaGetFrameTime(lua_State* L) { return ReturnNumber(L, FrameTimer::Get().GetFrameTime()); }
int luaGetAverageFrameTime(lua_State* L) { return ReturnNumber(L, FrameTimer::Get().GetAverageFrameTime()); }
int luaGetTotalTime(lua_State* L) { return ReturnNumber(L, FrameTimer::Get().GetTotalTime()); }

// Clamped to 0..10; a value that is not a number counts as 0. Setting the
// scale also clears the frame-time ring at the next positive frame.
int luaSetTimeScale(lua_State* L) {
  float scale = NumberArg(L, 1);
  lua_settop(L, 0);
  if (!(scale >= 0.0f)) scale = 0.0f;
  if (scale - kMaxTimeScale >= 0.0f) scale = kMaxTimeScale;
  FrameTimer::Get().SetTimeScale(scale);
  return 0;
}

// The switch's answer is not passed on.
int luaEnableControllerTimeCheats(lua_State* L) {
  SetControllerTimeCheatsEnabled(BoolArg(L, 1));
  return ReturnNothing(L);
}

int luaPerfReset(lua_State* L) {
  gPerfStamp = static_cast<uint64_t>(PerformanceTimer::ReadCounter());
  return ReturnArguments(L);
}

int luaPerfElapsed(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(PerfSeconds(false)));
  return ReturnArguments(L);
}

int luaPerfElapsedAndReset(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(PerfSeconds(true)));
  return ReturnArguments(L);
}

// Seeds the generator behind math.random; the engine's generator is untouched.
int luaRandomSeed(lua_State* L) {
  const int32_t seed = IntArg(L, 1);
  lua_settop(L, 0);
  RandomSeed(static_cast<uint32_t>(seed));
  return 0;
}

// One draw of the engine generator per call. Over the full 32-bit range the
// count of values wraps to 0: the raw draw is used, never a division by it.
int luaRandomInt(lua_State* L) {
  const int32_t a = IntArg(L, 1);
  const int32_t b = IntArg(L, 2);
  lua_settop(L, 0);
  lua_pushinteger(L, RandomInt(a, b));
  return 1;
}

int luaRandomFloat(lua_State* L) {
  const float a = NumberArg(L, 1);
  const float b = NumberArg(L, 2);
  return ReturnNumber(L, RandomFloat(a, b));
}

int luaGetDateTimeWii(lua_State* L) { return ReturnText(L, String()); }

// This platform keeps no geographical location for the user.
int luaRegionGetGeo(lua_State* L) { return ReturnNumber(L, kGeoNotAvailable); }
int luaRegionGetLocale(lua_State* L) { return ReturnNumber(L, kGeoNotAvailable); }

int luaGetUserSystemLanguage(lua_State* L) {
  lua_settop(L, 0);
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  const String name = program.mGetSystemLanguageName ? program.mGetSystemLanguageName() : String();
  if (name.empty()) return 0;
  lua_pushlstring(L, name.c_str(), name.size());
  return 1;
}

// A press and a release of the left mouse button at the pointer, queued into
// the engine's own input; the desktop never sees a click.
int luaMouseClick(lua_State* L) {
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (program.mQueueMouseClick) program.mQueueMouseClick();
  return ReturnArguments(L);
}

int luaDeveloperKeyPressed(lua_State* L) {
  bool (*pressed)(int32_t) = ProgramServices::GetScriptQueries().mIsKeyPressed;
  const bool down = pressed && pressed(kVirtualKeyShift) && pressed(kVirtualKeyControl) && pressed(kVirtualKeyD);
  lua_settop(L, 0);
  lua_pushboolean(L, down);
  return 1;
}

int luaActivateSystemHUD(lua_State* L) { return ReturnNothing(L); }
int luaCanActivateSystemHUD(lua_State* L) { return ReturnNothing(L); }
int luaSystemHUDSetBGTexture(lua_State* L) { return ReturnNothing(L); }
int luaSuspendSystemExits(lua_State* L) { return ReturnNothing(L); }
int luaScreenBurnInProtectionEnable(lua_State* L) { return ReturnNothing(L); }
int luaSystemInterruptionEnable(lua_State* L) { return ReturnNothing(L); }
int luaSetSystemInterruptionDelayTime(lua_State* L) { return ReturnNothing(L); }
int luaSetSystemInterruptionDelayTimeToDefault(lua_State* L) { return ReturnArguments(L); }
int luaPointerEnable(lua_State* L) { return ReturnNothing(L); }
int luaSendQueuedTaskNotifications(lua_State* L) { return ReturnNothing(L); }

}  // namespace LuaEngine
