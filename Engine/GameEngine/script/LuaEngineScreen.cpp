// Engine-wide script functions: points between the window, the render
// device's window area and the letter-boxed viewport, the viewport's size,
// and an agent's walk animator and look-at target. See LuaEngineFunctions.h
// for the conventions.
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/WalkAnimator.h"
#include "core/Vector.h"
#include "platform/program/GameWindow.h"
#include "render/device/RenderDevice.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/LuaEngineFunctions.h"
#include "script/ScriptValueConversion.h"

class Agent;

namespace LuaEngine {

namespace {

const Symbol kLookAtNodeNameKey("Look-at Target Node Name");  // the walk animator's look-at node

// The figures every conversion reads, in pixels.
struct ScreenFigures {
  GameWindow::Rect mWindow;          // the game window's rectangle
  int32_t mWindowWidth = 0, mWindowHeight = 0;
  int32_t mOffsetX = 0, mOffsetY = 0;
  int32_t mViewportWidth = 0, mViewportHeight = 0;
};

ScreenFigures ReadFigures(const GameWindow& window) {
  ScreenFigures f;
  f.mWindow = window.GetWindowRect();
  RenderDevice::GetWindowSize(f.mWindowWidth, f.mWindowHeight);
  RenderDevice::GetViewportOffset(f.mOffsetX, f.mOffsetY);
  RenderDevice::GetViewportSize(f.mViewportWidth, f.mViewportHeight);
  return f;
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
  GameWindow* window = GameWindow::GetCurrent();
  if (window == nullptr) return 0;
  const ScreenFigures f = ReadFigures(*window);
  const int32_t deviceWidth = f.mWindow.mRight - f.mWindow.mLeft;
  const int32_t deviceHeight = f.mWindow.mBottom - f.mWindow.mTop;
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
  int32_t width = 0, height = 0;
  RenderDevice::GetViewportSize(width, height);
  lua_settop(L, 0);
  PushVector3ToScript(L, Vector3(static_cast<float>(width), static_cast<float>(height), 0.0f));
  return 1;
}

Agent* AgentArg(lua_State* L, int index) { return GetAgentFromScriptArg(L, index).get(); }

WalkAnimator* WalkAnimatorArg(lua_State* L, int index) { return WalkAnimator::FindOn(AgentArg(L, index)); }

int ReturnController(lua_State* L, PlaybackController* controller) {
  lua_settop(L, 0);
  LuaControllers::PushController(L, controller);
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
  if (WalkAnimator* walk = WalkAnimatorArg(L, 1)) {
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (!GetVector3FromScriptArg(L, 2, position)) position = Vector3(0.0f, 0.0f, 0.0f);
    walk->mPrevPos = position;
  }
  return ReturnNothing(L);
}

// nil when the agent, its walk animator or the controller is missing.
int luaAgentGetWalkAnimatorIdleController(lua_State* L) {
  WalkAnimator* walk = WalkAnimatorArg(L, 1);
  return ReturnController(L, walk ? walk->GetIdleController().get() : nullptr);
}

int luaAgentGetWalkAnimatorForwardController(lua_State* L) {
  WalkAnimator* walk = WalkAnimatorArg(L, 1);
  return ReturnController(L, walk ? walk->GetForwardController().get() : nullptr);
}

// 0 when the agent or its walk animator is missing.
int luaAgentGetForwardAnimVelocity(lua_State* L) {
  WalkAnimator* walk = WalkAnimatorArg(L, 1);
  return ReturnNumber(L, walk ? walk->GetForwardAnimVelocity().Length() : 0.0);
}

// nil when the agent, its skeleton or its "Look-at Target Node Name" key is
// missing. The key names the skeleton's added node that the walk animator
// places; a value that is not a text names "LookHere". A node made here hangs
// below the skeleton's root until the walk animator moves it.
int luaAgentGetLookAtPosition(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  SkeletonInstance* skeleton = agent ? SkeletonInstance::FindOn(agent.get()) : nullptr;
  PropertySet* props = skeleton ? agent->GetAgentProperties() : nullptr;
  if (!props || !props->ExistKey(kLookAtNodeNameKey, true)) return 0;
  const String* text = props->GetKeyValuePtr<String>(kLookAtNodeNameKey, true);
  const Symbol name(text ? *text : String("LookHere"));
  const bool existed = skeleton->GetAddedNode(name, false) != nullptr;
  SkeletonInstance::AddedNode* added = skeleton->GetAddedNode(name, true);
  Node* node = added ? added->mJoint.GetNode() : nullptr;
  if (!node) return 0;
  if (!existed) node->SetParent(skeleton->mpRootNode.get(), false);
  PushVector3ToScript(L, node->GetGlobalTransform().mTrans);
  return 1;
}

}  // namespace LuaEngine
