// The camera script functions: scripts make an agent's camera active, push
// it on or pop it from its scene's default camera layer, read and set its
// field of view, convert between world and screen positions through it, and
// configure and query the navigation camera that moves the camera agent.
//
// Every function takes the camera's agent first, reads its arguments by
// position, clears the stack, pushes its results and answers the stack
// height; none raises a Lua error or prints. Without the agent, or without
// its camera (navigation camera), a function does nothing and gives its
// "missing" answer. The navigation setters only write the agent's
// "NavCam - ..." keys (creating them), so they need no navigation camera.
// Settling, the settled query and the mode names reach navigation through
// its scene hooks; without them nothing settles, every camera has settled
// and no mode name is stored.
#include "scene/LuaCameras.h"

#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneNavigationHooks.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Cameras = true;

Camera* GetAgentCamera(const Agent* agent) {
  if (!agent || !agent->GetNode()) return nullptr;
  return agent->GetNode()->GetObjData<Camera>(Symbol());
}

namespace {

using ScriptFunctionGroups::gCameras;

// Frames whose drawing is skipped after a camera is activated: the next one.
constexpr int32_t kActivateRenderSkip = 1;

// The agent argument 1 and its camera (null when either is missing).
struct CameraAgent {
  Ptr<Agent> mpAgent;
  Camera* mpCamera = nullptr;
  Scene* GetScene() const { return mpCamera ? mpAgent->GetScene() : nullptr; }
};
CameraAgent CameraArg(lua_State* L) {
  CameraAgent arg;
  arg.mpAgent = GetAgentFromScriptArg(L, 1);
  arg.mpCamera = GetAgentCamera(arg.mpAgent.get());
  return arg;
}

// Writes key on the agent's property set, creating the key.
template <class T>
void SetAgentKey(Agent* agent, const char* key, const T& value) {
  if (PropertySet* props = agent ? agent->GetAgentProperties() : nullptr) props->SetKeyValue<T>(Symbol(key), &value, true);
}

float NumberArg(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }

int PushVector(lua_State* L, const Vector3& value) {
  PushVector3ToScript(L, value);
  return lua_gettop(L);
}

// --- Camera layers -------------------------------------------------------------------------

int CameraActivate(lua_State* L) {
  const CameraAgent arg = CameraArg(L);
  lua_settop(L, 0);
  if (!arg.mpCamera) return 0;
  if (Scene* scene = arg.GetScene()) scene->ActivateCamera(arg.mpCamera);
  ProgramServices::RaiseRenderSkipCount(kActivateRenderSkip);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraActivate", CameraActivate);

// The screen position of the world position (argument 2) through the
// agent's camera; without a camera nil, or (0, 0, 0) when zeroWithoutCamera.
int PushScreenPos(lua_State* L, bool zeroWithoutCamera) {
  Camera* camera = CameraArg(L).mpCamera;
  Vector3 world(0, 0, 0);
  GetVector3FromScriptArg(L, 2, world);
  lua_settop(L, 0);
  if (camera) return PushVector(L, camera->WorldToScreen(world));
  if (zeroWithoutCamera) return PushVector(L, Vector3(0, 0, 0));
  lua_pushnil(L);
  return lua_gettop(L);
}

int CameraGetScreenPosFromWorldPos(lua_State* L) { return PushScreenPos(L, false); }
SCRIPT_FUNCTION(gCameras, "CameraGetScreenPosFromWorldPos", CameraGetScreenPosFromWorldPos);

// The default-layer operation of the agent's scene on the agent's camera.
int OnDefaultLayer(lua_State* L, void (Scene::*operation)(Camera*)) {
  const CameraAgent arg = CameraArg(L);
  lua_settop(L, 0);
  if (Scene* scene = arg.GetScene()) (scene->*operation)(arg.mpCamera);
  return lua_gettop(L);
}

int CameraPush(lua_State* L) { return OnDefaultLayer(L, &Scene::PushCamera); }
SCRIPT_FUNCTION(gCameras, "CameraPush", CameraPush);

int CameraPop(lua_State* L) { return OnDefaultLayer(L, &Scene::PopCamera); }
SCRIPT_FUNCTION(gCameras, "CameraPop", CameraPop);

// --- Navigation camera and lens ------------------------------------------------------------

// The flag is true unless exactly two arguments are given.
int CameraSettle(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool settle = lua_gettop(L) == 2 ? lua_toboolean(L, 2) != 0 : true;
  lua_settop(L, 0);
  const SceneNavigationHooks& hooks = GetSceneNavigationHooks();
  if (agent && hooks.mpSettleNavCam) hooks.mpSettleNavCam(*agent, settle);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSettle", CameraSettle);

// Degrees, with the camera's scale applied.
int CameraGetFOV(lua_State* L) {
  Camera* camera = CameraArg(L).mpCamera;
  lua_settop(L, 0);
  lua_pushnumber(L, camera ? camera->mHFOV * camera->mHFOVScale : 0.0f);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraGetFOV", CameraGetFOV);

// Sets the lens only: the agent's "Field of View" key keeps its value, so a
// later change of the key replaces this one.
int CameraSetFOV(lua_State* L) {
  Camera* camera = CameraArg(L).mpCamera;
  const float degrees = NumberArg(L, 2);
  lua_settop(L, 0);
  if (camera) camera->SetHFOV(degrees);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSetFOV", CameraSetFOV);

int CameraSetNavTarget(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> target = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  if (agent && target) SetAgentKey<String>(agent.get(), "NavCam - Target Agent", target->GetName());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSetNavTarget", CameraSetNavTarget);

// key = (argument 2, 3, 4); a non-number reads 0.
int SetVectorKey(lua_State* L, const char* key) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Vector3 value(NumberArg(L, 2), NumberArg(L, 3), NumberArg(L, 4));
  lua_settop(L, 0);
  SetAgentKey<Vector3>(agent.get(), key, value);
  return lua_gettop(L);
}

int CameraSetNavTargetOffset(lua_State* L) { return SetVectorKey(L, "NavCam - Target Offset"); }
SCRIPT_FUNCTION(gCameras, "CameraSetNavTargetOffset", CameraSetNavTargetOffset);

int CameraSetNavHome(lua_State* L) { return SetVectorKey(L, "NavCam - Home Position"); }
SCRIPT_FUNCTION(gCameras, "CameraSetNavHome", CameraSetNavHome);

int CameraSetNavMode(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  size_t length = 0;
  const char* text = lua_tolstring(L, 2, &length);
  const String name = text ? String(text, text + length) : String();
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  const SceneNavigationHooks& hooks = GetSceneNavigationHooks();
  if (!props || !hooks.mpSetNavModeKey) return 0;
  hooks.mpSetNavModeKey(*props, Symbol("NavCam - Mode"), name);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSetNavMode", CameraSetNavMode);

int CameraSetNavResetOnActivate(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool reset = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  SetAgentKey<bool>(agent.get(), "NavCam - Reset on Activate", reset);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSetNavResetOnActivate", CameraSetNavResetOnActivate);

// No animation and the given chore; an empty chore handle stores an empty
// value. Without the chore service there are no chores: nothing is stored.
int CameraSetNavChore(lua_State* L) {
  const SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  MetaClassDescription* choreType = hooks.mpChoreDescription ? hooks.mpChoreDescription() : nullptr;
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const HandleBase chore = choreType ? GetTypedHandleFromScriptArg(L, 2, choreType) : HandleBase();
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props || !choreType || !hooks.mpSetAnimOrChoreKey) return 0;
  hooks.mpSetAnimOrChoreKey(*props, Symbol("NavCam - Animation"), chore);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraSetNavChore", CameraSetNavChore);

// False only while the agent's navigation camera is still moving.
int CameraGetSettled(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  const SceneNavigationHooks& hooks = GetSceneNavigationHooks();
  lua_pushboolean(L, agent && hooks.mpIsNavCamSettled ? hooks.mpIsNavCamSettled(*agent) : true);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gCameras, "CameraGetSettled", CameraGetSettled);

// --- Screen conversions --------------------------------------------------------------------

int CameraGetLogicalScreenPos(lua_State* L) { return PushScreenPos(L, true); }
SCRIPT_FUNCTION(gCameras, "CameraGetLogicalScreenPos", CameraGetLogicalScreenPos);

// The world point at that camera depth under the screen position, never
// nearer than the near clip (a NaN depth is the near clip too).
int CameraGetWorldPosFromLogicalScreenPos(lua_State* L) {
  Camera* camera = CameraArg(L).mpCamera;
  Vector2 screen(0, 0);
  GetVector2FromScriptArg(L, 2, screen);
  const float depth = NumberArg(L, 3);
  lua_settop(L, 0);
  if (!camera) return PushVector(L, Vector3(0, 0, 0));
  const float clamped = depth >= camera->mNearClip ? depth : camera->mNearClip;
  return PushVector(L, camera->ScreenToWorld(screen.x, screen.y, clamped));
}
SCRIPT_FUNCTION(gCameras, "CameraGetWorldPosFromLogicalScreenPos", CameraGetWorldPosFromLogicalScreenPos);

}  // namespace
