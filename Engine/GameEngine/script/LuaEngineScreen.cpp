// Engine-wide script functions: points between the window, the render
// device's window area and the letter-boxed viewport, the viewport's size,
// and an agent's walk animator and look-at target. See LuaEngineFunctions.h
// for the conventions.
#include "core/Vector.h"
#include "platform/base/ProgramServices.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"
#include "script/ScriptHooks.h"
#include "script/ScriptValueConversion.h"

namespace LuaEngine {

namespace {

// The figures every conversion reads, in pixels.
struct ScreenFigures {
  int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;  // the game window's rectangle
  int32_t mWindowWidth = 0, mWindowHeight = 0;
  int32_t mOffsetX = 0, mOffsetY = 0;
  int32_t mViewportWidth = 0, mViewportHeight = 0;
};

// The render device's figures; 0 without a device.
void ReadDeviceFigures(ScreenFigures& f) {
  const ScriptHooks::Screen& screen = ScriptHooks::GetScreen();
  if (screen.mGetWindowSize) screen.mGetWindowSize(f.mWindowWidth, f.mWindowHeight);
  if (screen.mGetViewportOffset) screen.mGetViewportOffset(f.mOffsetX, f.mOffsetY);
  if (screen.mGetViewportSize) screen.mGetViewportSize(f.mViewportWidth, f.mViewportHeight);
}

// False without a game window.
bool ReadFigures(ScreenFigures& f) {
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (!program.mGetWindowRect || !program.mGetWindowRect(f.mLeft, f.mTop, f.mRight, f.mBottom)) return false;
  ReadDeviceFigures(f);
  return true;
}

// A pixel span times a fraction, truncated to a whole pixel.
int32_t Pixels(int32_t span, float fraction) { return static_cast<int32_t>(static_cast<float>(span) * fraction); }

float Ratio(int32_t pixels, int32_t span) { return static_cast<float>(pixels) / static_cast<float>(span); }

enum class Conversion { kDeviceToViewport, kViewportToDevice, kScreenToViewport, kViewportToScreen };

// The point of the first argument converted; nil without a game window.
int Convert(lua_State* L, Conversion conversion) {
  Vector2 p(0.0f, 0.0f);
  if (!GetVector2FromScriptArg(L, 1, p)) p = Vector2(0.0f, 0.0f);
  lua_settop(L, 0);
  ScreenFigures f;
  if (!ReadFigures(f)) return 0;
  const int32_t deviceWidth = f.mRight - f.mLeft;
  const int32_t deviceHeight = f.mBottom - f.mTop;
  Vector3 out(0.0f, 0.0f, 0.0f);
  switch (conversion) {
    case Conversion::kDeviceToViewport:
      out.x = Ratio(Pixels(deviceWidth, p.x) - f.mOffsetX, f.mViewportWidth);
      out.y = Ratio(Pixels(deviceHeight, p.y) - f.mOffsetY, f.mViewportHeight);
      break;
    case Conversion::kScreenToViewport:
      out.x = Ratio(Pixels(f.mWindowWidth, p.x) - f.mOffsetX, f.mViewportWidth);
      out.y = Ratio(Pixels(f.mWindowHeight, p.y) - f.mOffsetY, f.mViewportHeight);
      break;
    case Conversion::kViewportToDevice:
    case Conversion::kViewportToScreen:
      out.x = Ratio(Pixels(f.mViewportWidth, p.x) + f.mOffsetX, f.mWindowWidth);
      out.y = Ratio(Pixels(f.mViewportHeight, p.y) + f.mOffsetY, f.mWindowHeight);
      break;
  }
  PushVector3ToScript(L, out);
  return 1;
}

int PushViewportDimensions(lua_State* L) {
  ScreenFigures f;
  ReadDeviceFigures(f);
  lua_settop(L, 0);
  PushVector3ToScript(L, Vector3(static_cast<float>(f.mViewportWidth), static_cast<float>(f.mViewportHeight), 0.0f));
  return 1;
}

const ScriptHooks::WalkAnimators& Walk() { return ScriptHooks::GetWalkAnimators(); }

// The agent's idle or forward controller; nil without it.
int ReturnController(lua_State* L, bool forward) {
  if (Walk().mPushController) {
    Walk().mPushController(L, 1, forward);
  } else {
    lua_settop(L, 0);
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace

int luaDeviceToViewport(lua_State* L) { return Convert(L, Conversion::kDeviceToViewport); }
int luaViewportToDevice(lua_State* L) { return Convert(L, Conversion::kViewportToDevice); }
int luaScreenToViewport(lua_State* L) { return Convert(L, Conversion::kScreenToViewport); }
int luaViewportToScreen(lua_State* L) { return Convert(L, Conversion::kViewportToScreen); }
int luaGetViewportDimensions(lua_State* L) { return PushViewportDimensions(L); }
int luaGetDeviceDimensions(lua_State* L) { return PushViewportDimensions(L); }

int luaGetDevicePhysicalSize(lua_State* L) {
  lua_settop(L, 0);
  PushVector3ToScript(L, Vector3(0.0f, 0.0f, 0.0f));
  return 1;
}

// Nothing when the agent or its walk animator is missing.
int luaAgentSetWalkAnimatorPrevPos(lua_State* L) {
  if (Walk().mSetPrevPos) {
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (!GetVector3FromScriptArg(L, 2, position)) position = Vector3(0.0f, 0.0f, 0.0f);
    Walk().mSetPrevPos(L, 1, position);
  }
  return ReturnNothing(L);
}

// nil when the agent, its walk animator or the controller is missing.
int luaAgentGetWalkAnimatorIdleController(lua_State* L) { return ReturnController(L, false); }
int luaAgentGetWalkAnimatorForwardController(lua_State* L) { return ReturnController(L, true); }

// 0 when the agent or its walk animator is missing.
int luaAgentGetForwardAnimVelocity(lua_State* L) {
  return ReturnNumber(L, Walk().mGetForwardAnimSpeed ? Walk().mGetForwardAnimSpeed(L, 1) : 0.0);
}

// nil when the agent, its skeleton or its "Look-at Target Node Name" key is
// missing (ScriptHooks::Agents::mGetLookAtPosition).
int luaAgentGetLookAtPosition(lua_State* L) {
  Vector3 position(0.0f, 0.0f, 0.0f);
  bool (*lookAt)(lua_State*, int, Vector3&) = ScriptHooks::GetAgents().mGetLookAtPosition;
  const bool found = lookAt && lookAt(L, 1, position);
  lua_settop(L, 0);
  if (!found) return 0;
  PushVector3ToScript(L, position);
  return 1;
}

}  // namespace LuaEngine
