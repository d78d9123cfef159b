// The agent script functions for placement and transforms: scripts read and
// set where an agent stands and how it is turned (in its parent's frame or in
// the world), convert points and directions between the agent's space and the
// world, turn an agent towards a point, measure angles and distances, and ask
// for screen positions and the agent's selection box.
//
// Every function reads its arguments by position, clears the stack, pushes
// its results and answers the stack height; none raises a Lua error or
// prints. Angles cross the script boundary in degrees. Euler angles are
// composed X, then Y, then Z about fixed axes and read back X, then Z, then
// Y, so a triple with both a Y and a Z angle generally reads back differently.
//
// The screen functions work through the scene camera (the active camera of
// the agent's scene) or, where a function takes a camera agent, through the
// Camera attached to that agent's node.
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/BoundingBox.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneRenderHooks.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "scene/LuaCameras.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_AgentPlacement = true;

namespace {

using ScriptFunctionGroups::gAgents;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// strict asks the skeleton resource to know the joint too; otherwise any
// node of the instance (bones, then added nodes) counts. A script that reads
// a joint asks for the whole pose, so the skeleton is brought fully up to
// date first (at most once a frame).
Node* FindSkeletonNode(Agent* agent, const String& name, bool strict) {
  const SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  if (!agent || name.empty() || !hooks.mpFindPoseNode) return nullptr;
  return hooks.mpFindPoseNode(*agent, Symbol(name), strict);
}

// The agent's selection box (agent space); false when it has no selectable.
bool GetSelectionBox(Agent* agent, BoundingBox* box) {
  const Selectable* selectable = Selectable::FindForAgent(agent);
  if (!selectable) return false;
  *box = selectable->GetBoundingBox();
  return true;
}

// The agent node for an empty name, else the skeleton node of that name
// (null when there is none).
Node* ChooseNode(Agent* agent, const String& name, bool strict) {
  if (name.empty()) return agent->GetNode();
  return FindSkeletonNode(agent, name, strict);
}

Vector3 EulerDegrees(const Quaternion& rotation) {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  rotation.GetEuler(&x, &y, &z);
  return Vector3(x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees);
}

Quaternion FromEulerDegrees(const Vector3& degrees) {
  Quaternion rotation;
  rotation.SetEuler(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians);
  return rotation;
}

void SetWorldPosition(Node* node, const Vector3& world) {
  Vector3 local = world;
  if (Node* parent = node->GetParent()) {
    const Transform& p = parent->GetGlobalTransform();
    local = Quaternion::RotateVector(world - p.mTrans, p.mRot.Conjugate());
  }
  node->SetLocalPosition(local);
}

void SetWorldRotation(Node* node, const Quaternion& world) {
  Quaternion local = world;
  if (Node* parent = node->GetParent()) local = parent->GetGlobalTransform().mRot.Conjugate() * world;
  node->SetLocalRotation(local);
}

Vector3 ToWorld(Agent* agent, const Vector3& point) {
  const Transform& world = agent->GetNode()->GetGlobalTransform();
  return Quaternion::RotateVector(point, world.mRot) + world.mTrans;
}

Vector3 ToLocal(Agent* agent, const Vector3& point) {
  const Transform& world = agent->GetNode()->GetGlobalTransform();
  return Quaternion::RotateVector(point - world.mTrans, world.mRot.Conjugate());
}

int PushNil(lua_State* L) {
  lua_pushnil(L);
  return lua_gettop(L);
}

int PushVector(lua_State* L, const Vector3& value) {
  PushVector3ToScript(L, value);
  return lua_gettop(L);
}

// --- Local and world transforms -----------------------------------------------------------------

int AgentGetPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  Node* node = ChooseNode(agent.get(), name, true);
  if (!node) return PushNil(L);
  return PushVector(L, node->mLocalXform.mTrans);
}
SCRIPT_FUNCTION(gAgents, "AgentGetPos", AgentGetPos);

int AgentGetRot(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  Node* node = ChooseNode(agent.get(), name, true);
  return PushVector(L, node ? EulerDegrees(node->mLocalXform.mRot) : Vector3(0, 0, 0));
}
SCRIPT_FUNCTION(gAgents, "AgentGetRot", AgentGetRot);

int AgentGetQuat(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  if (Node* node = ChooseNode(agent.get(), name, true)) PushQuaternionToScript(L, node->mLocalXform.mRot);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetQuat", AgentGetQuat);

int AgentSetRot(lua_State* L) {
  Vector3 degrees(0, 0, 0);
  GetVector3FromScriptArg(L, 2, degrees);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 3);
  lua_settop(L, 0);
  if (!agent) return 0;
  if (Node* node = ChooseNode(agent.get(), name, true)) node->SetLocalRotation(FromEulerDegrees(degrees));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetRot", AgentSetRot);

int AgentSetRotFromQuat(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Quaternion rotation;
  GetQuaternionFromScriptArg(L, 2, rotation);
  const String name = GetScriptArgText(L, 3);
  lua_settop(L, 0);
  if (!agent) return 0;
  if (Node* node = ChooseNode(agent.get(), name, true)) node->SetLocalRotation(rotation);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetRotFromQuat", AgentSetRotFromQuat);

int AgentGetWorldPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  Node* node = ChooseNode(agent.get(), name, false);
  if (!node) return PushNil(L);
  return PushVector(L, node->GetGlobalTransform().mTrans);
}
SCRIPT_FUNCTION(gAgents, "AgentGetWorldPos", AgentGetWorldPos);

int AgentGetWorldRot(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  return PushVector(L, EulerDegrees(agent->GetWorldRotation()));
}
SCRIPT_FUNCTION(gAgents, "AgentGetWorldRot", AgentGetWorldRot);

int AgentGetWorldRotQuat(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  PushQuaternionToScript(L, agent->GetWorldRotation());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetWorldRotQuat", AgentGetWorldRotQuat);

int AgentSetWorldRot(lua_State* L) {
  Vector3 degrees(0, 0, 0);
  GetVector3FromScriptArg(L, 2, degrees);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) SetWorldRotation(agent->GetNode(), FromEulerDegrees(degrees));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldRot", AgentSetWorldRot);

int AgentSetWorldRotFromQuat(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Quaternion rotation;
  GetQuaternionFromScriptArg(L, 2, rotation);
  lua_settop(L, 0);
  if (agent) SetWorldRotation(agent->GetNode(), rotation);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldRotFromQuat", AgentSetWorldRotFromQuat);

int AgentSetWorldPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 position(0, 0, 0);
  GetVector3FromScriptArg(L, 2, position);
  lua_settop(L, 0);
  if (agent) SetWorldPosition(agent->GetNode(), position);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldPos", AgentSetWorldPos);

// --- Facing and turning -------------------------------------------------------------------------

int AgentFacePos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 point(0, 0, 0);
  GetVector3FromScriptArg(L, 2, point);
  lua_settop(L, 0);
  if (agent) agent->GetNode()->FacePoint(point);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentFacePos", AgentFacePos);

// Turns about the agent's own Y axis towards the point by at most the rate
// (degrees per second) times the game frame time; true once it faces it.
int AgentTurnTowards(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const float rate = static_cast<float>(lua_tonumber(L, 2));
  Vector3 target(0, 0, 0);
  GetVector3FromScriptArg(L, 3, target);
  lua_settop(L, 0);
  if (!agent) {
    lua_pushboolean(L, false);
    return lua_gettop(L);
  }
  const float step = rate * kDegreesToRadians * FrameTimer::Get().GetFrameTime();
  const Vector3 d = ToLocal(agent.get(), target);
  const float angle = std::atan2(d.x, d.z);
  bool facing = false;
  float turn = 0.0f;
  if (step > std::fabs(angle)) {
    turn = angle;
    facing = true;
  } else if (angle != 0.0f) {
    turn = angle < 0.0f ? -step : step;
  }
  Quaternion increment;
  increment.SetEuler(0.0f, turn, 0.0f);
  Node* node = agent->GetNode();
  node->SetLocalRotation(node->mLocalXform.mRot * increment);
  lua_pushboolean(L, facing);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentTurnTowards", AgentTurnTowards);

// --- Conversions between the agent's space and the world ----------------------------------------

// Reads the agent and the vector argument, clears the stack and pushes the
// vector converted through the agent (nil without an agent).
template <class Convert>
int ConvertThroughAgent(lua_State* L, Convert convert) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 value(0, 0, 0);
  GetVector3FromScriptArg(L, 2, value);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  return PushVector(L, convert(agent.get(), value));
}

int AgentLocalToWorld(lua_State* L) { return ConvertThroughAgent(L, &ToWorld); }
SCRIPT_FUNCTION(gAgents, "AgentLocalToWorld", AgentLocalToWorld);

int AgentWorldToLocal(lua_State* L) { return ConvertThroughAgent(L, &ToLocal); }
SCRIPT_FUNCTION(gAgents, "AgentWorldToLocal", AgentWorldToLocal);

int AgentRotateToWorld(lua_State* L) {
  return ConvertThroughAgent(L, [](Agent* agent, const Vector3& direction) {
    return Quaternion::RotateVector(direction, agent->GetWorldRotation());
  });
}
SCRIPT_FUNCTION(gAgents, "AgentRotateToWorld", AgentRotateToWorld);

int AgentRotateToLocal(lua_State* L) {
  return ConvertThroughAgent(L, [](Agent* agent, const Vector3& direction) {
    return Quaternion::RotateVector(direction, agent->GetWorldRotation().Conjugate());
  });
}
SCRIPT_FUNCTION(gAgents, "AgentRotateToLocal", AgentRotateToLocal);

// --- Angles and distances -----------------------------------------------------------------------

// The horizontal and vertical angle (degrees) of the point as seen from the
// agent's position plus the offset, in the agent's frame; up is negative.
int AgentGetAnglesTo(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 target(0, 0, 0);
  GetVector3FromScriptArg(L, 2, target);
  Vector3 offset(0, 0, 0);
  GetVector3FromScriptArg(L, 3, offset);
  lua_settop(L, 0);
  float theta = 0.0f;
  float phi = 0.0f;
  if (agent) {
    const Transform& world = agent->GetNode()->GetGlobalTransform();
    const Vector3 d = Quaternion::RotateVector(target - (world.mTrans + offset), world.mRot.Conjugate());
    const Polar polar = Vector3::ToPolar(d);
    theta = polar.mTheta * kRadiansToDegrees;
    phi = polar.mPhi * kRadiansToDegrees;
  }
  lua_pushnumber(L, theta);
  lua_pushnumber(L, phi);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetAnglesTo", AgentGetAnglesTo);

int AgentDistanceToAgent(lua_State* L) {
  Ptr<Agent> first = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> second = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  float distance = 0.0f;
  if (first && second) distance = (first->GetWorldPosition() - second->GetWorldPosition()).Length();
  lua_pushnumber(L, distance);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentDistanceToAgent", AgentDistanceToAgent);

// --- Screen positions ---------------------------------------------------------------------------

// Depths below this are "none given" when an agent is placed at a screen point.
constexpr float kMinScreenDepth = 0.001f;

// The camera of the agent argument at index, or null.
Camera* CameraOfAgentArg(lua_State* L, int index) {
  Ptr<Agent> cameraAgent = GetAgentFromScriptArg(L, index);
  return GetAgentCamera(cameraAgent.get());
}

// The agent's depth in the camera's space.
float CameraDepth(Camera* camera, Agent* agent) { return camera->WorldToScreen(agent->GetWorldPosition()).z; }

int AgentGetScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  Camera* camera = agent->GetCamera();
  return PushVector(L, camera ? camera->WorldToScreenInGameWindow(agent->GetWorldPosition()) : Vector3(0, 0, 0));
}
SCRIPT_FUNCTION(gAgents, "AgentGetScreenPos", AgentGetScreenPos);

// Through the camera of argument 2 when it is given, else the scene camera;
// no game window is needed.
int AgentGetLogicalScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Camera* camera = nullptr;
  if (agent) camera = lua_gettop(L) >= 2 ? CameraOfAgentArg(L, 2) : agent->GetCamera();
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  return PushVector(L, camera ? camera->WorldToScreen(agent->GetWorldPosition()) : Vector3(0, 0, 0));
}
SCRIPT_FUNCTION(gAgents, "AgentGetLogicalScreenPos", AgentGetLogicalScreenPos);

// The selection box's centre, or the agent's position without a box.
int AgentGetSelectionScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) return PushNil(L);
  Camera* camera = agent->GetCamera();
  if (!camera) return PushVector(L, Vector3(0, 0, 0));
  BoundingBox box;
  const Vector3 point = GetSelectionBox(agent.get(), &box) ? ToWorld(agent.get(), (box.mMin + box.mMax) * 0.5f)
                                                           : agent->GetWorldPosition();
  return PushVector(L, camera->WorldToScreenInGameWindow(point));
}
SCRIPT_FUNCTION(gAgents, "AgentGetSelectionScreenPos", AgentGetSelectionScreenPos);

// Moves the agent to the screen point: at the given depth, or at its own
// camera depth when the depth is (nearly) 0, never nearer than the near clip.
void PlaceAtScreenPos(Agent* agent, Camera* camera, const Vector2& screen, float depth) {
  if (depth < kMinScreenDepth) depth = CameraDepth(camera, agent);
  if (depth < camera->mNearClip) depth = camera->mNearClip;
  SetWorldPosition(agent->GetNode(), camera->ScreenToWorld(screen.x, screen.y, depth));
}

// Argument 4, when given, names the camera agent; else the scene camera.
int AgentSetWorldPosFromLogicalScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector2 screen(0, 0);
  GetVector2FromScriptArg(L, 2, screen);
  const int count = lua_gettop(L);
  const float depth = count >= 3 ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
  Camera* camera = nullptr;
  if (agent) camera = count >= 4 ? CameraOfAgentArg(L, 4) : agent->GetCamera();
  lua_settop(L, 0);
  if (camera) PlaceAtScreenPos(agent.get(), camera, screen, depth);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldPosFromLogicalScreenPos", AgentSetWorldPosFromLogicalScreenPos);

int AgentSetWorldPosFromScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector2 screen(0, 0);
  GetVector2FromScriptArg(L, 2, screen);
  const float depth = lua_gettop(L) >= 3 ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  if (camera) PlaceAtScreenPos(agent.get(), camera, screen, depth);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldPosFromScreenPos", AgentSetWorldPosFromScreenPos);

// The depth is used as given (the near clip when absent); the agent moves there too.
int AgentGetWorldPosFromScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector2 screen(0, 0);
  GetVector2FromScriptArg(L, 2, screen);
  const bool hasDepth = lua_gettop(L) >= 3;
  const float depth = hasDepth ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  if (!camera) return PushNil(L);
  const Vector3 world = camera->ScreenToWorld(screen.x, screen.y, hasDepth ? depth : camera->mNearClip);
  SetWorldPosition(agent->GetNode(), world);
  return PushVector(L, world);
}
SCRIPT_FUNCTION(gAgents, "AgentGetWorldPosFromScreenPos", AgentGetWorldPosFromScreenPos);

// The point under the mouse cursor (cursor 0, clamped to the viewport) at
// the agent's camera depth.
Vector3 WorldPosUnderCursor(Agent* agent, Camera* camera) {
  const float depth = CameraDepth(camera, agent);
  int32_t x = 0, y = 0, width = 0, height = 0;
  ProgramServices::GetCursorPosition(0, x, y);
  GetSceneViewportSize(width, height);
  x = x < 0 ? 0 : (x > width ? width : x);
  y = y < 0 ? 0 : (y > height ? height : y);
  return camera->ViewportToWorld(x, y, depth);
}

int AgentSetWorldPosFromCursorPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  if (camera) SetWorldPosition(agent->GetNode(), WorldPosUnderCursor(agent.get(), camera));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSetWorldPosFromCursorPos", AgentSetWorldPosFromCursorPos);

int AgentGetWorldPosFromCursorPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  if (!camera) return PushNil(L);
  // Only the setter places the agent; the getter just answers the point.
  return PushVector(L, WorldPosUnderCursor(agent.get(), camera));
}
SCRIPT_FUNCTION(gAgents, "AgentGetWorldPosFromCursorPos", AgentGetWorldPosFromCursorPos);

// Points nearer the camera than this are clipped off an edge of the box.
constexpr float kMinOutlineDepth = 0.001f;

// The screen point of a world point, its depth dropped.
Vector3 FlatScreenPoint(Camera* camera, const Vector3& world) {
  Vector3 s = camera->WorldToScreen(world);
  s.z = 0.0f;
  return s;
}

// The 2D cross product that tells on which side of the line through s along
// d the point q lies (negative: to the right in screen terms).
float Side(const Vector3& s, const Vector3& d, const Vector3& q) { return (s.y - q.y) * d.x - d.y * (s.x - q.x); }

// The screen distance from p to the convex outline of the agent's selection
// box as the camera sees it: 0 inside (or when the whole box is behind the
// camera), else the distance to the nearest outline edge p lies outside.
// The box's edges are clipped at the near depth; all in fixed arrays.
float DistanceToOutline(Agent* agent, Camera* camera, const BoundingBox& box, const Vector3& p) {
  const Vector3& lo = box.mMin;
  const Vector3& hi = box.mMax;
  const Vector3 corners[8] = {Vector3(lo.x, lo.y, lo.z), Vector3(lo.x, lo.y, hi.z), Vector3(lo.x, hi.y, hi.z),
                              Vector3(lo.x, hi.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, lo.y, hi.z),
                              Vector3(hi.x, hi.y, hi.z), Vector3(hi.x, hi.y, lo.z)};
  Vector3 world[8];
  Vector3 screen[8];
  float depth[8];
  for (int i = 0; i < 8; ++i) {
    world[i] = ToWorld(agent, corners[i]);
    const Vector3 s = camera->WorldToScreen(world[i]);
    depth[i] = s.z;
    screen[i] = Vector3(s.x, s.y, 0.0f);
  }
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  Vector3 points[24];
  int count = 0;
  for (const auto& edge : kEdges) {
    const int a = edge[0], b = edge[1];
    const bool aFront = depth[a] > kMinOutlineDepth, bFront = depth[b] > kMinOutlineDepth;
    if (aFront && bFront) {
      points[count++] = screen[a];
      points[count++] = screen[b];
    } else if (aFront || bFront) {
      const int f = aFront ? a : b, g = aFront ? b : a;
      // The camera maps world points affinely, so the point at the near depth
      // lies at the same fraction along the world edge.
      const float t = (depth[f] - kMinOutlineDepth) / (depth[f] - depth[g]);
      points[count++] = screen[f];
      points[count++] = FlatScreenPoint(camera, world[f] + (world[g] - world[f]) * t);
    }
  }
  if (count == 0) return 0.0f;
  Vector3 centre(0, 0, 0);
  for (int i = 0; i < count; ++i) centre = centre + points[i];
  centre = centre * (1.0f / static_cast<float>(count));
  float result = 0.0f;
  bool found = false;
  for (int i = 0; i + 1 < count; i += 2) {
    Vector3 s = points[i];
    Vector3 d = points[i + 1] - s;
    const Vector3 sc = s - centre;
    if (1e-6f * (sc.x * sc.x + sc.y * sc.y) > d.x * d.x + d.y * d.y) continue;
    if (Side(s, d, centre) < 0.0f) {
      s = points[i + 1];
      d = Vector3(-d.x, -d.y, 0.0f);
    }
    bool outline = true;
    for (int q = 0; q < count && outline; ++q) outline = Side(s, d, points[q]) >= -1e-6f;
    if (!outline || Side(s, d, p) >= 0.0f) continue;
    const float length2 = d.x * d.x + d.y * d.y;
    const float u = d.x * (p.x - s.x) + d.y * (p.y - s.y);
    const Vector3 closest = u < 0.0f ? s : (u > length2 ? s + d : s + d * (u / length2));
    const float dx = p.x - closest.x, dy = p.y - closest.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (!found || dist < result) {
      result = dist;
      found = true;
    }
  }
  return result;
}

int AgentDistanceToScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 point(0, 0, 0);
  GetVector3FromScriptArg(L, 2, point);
  point.z = 0.0f;
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  BoundingBox box;
  const bool measurable = camera && GetSelectionBox(agent.get(), &box);
  lua_pushnumber(L, measurable ? DistanceToOutline(agent.get(), camera, box, point)
                               : std::numeric_limits<float>::infinity());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentDistanceToScreenPos", AgentDistanceToScreenPos);

// --- Selection box ------------------------------------------------------------------------------

int AgentGetSelectionCenter(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool world = lua_gettop(L) == 2 && lua_toboolean(L, 2);
  lua_settop(L, 0);
  BoundingBox box;
  if (!agent || !GetSelectionBox(agent.get(), &box)) return PushNil(L);
  const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
  return PushVector(L, world ? ToWorld(agent.get(), centre) : centre);
}
SCRIPT_FUNCTION(gAgents, "AgentGetSelectionCenter", AgentGetSelectionCenter);

// A number truncated toward zero; NaN reads 0 and the ends of the range clamp.
int32_t TruncatedInt(double value) {
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Bit 0, 1 and 2 of the number pick the minimum x, y and z; a clear bit the maximum.
int AgentGetCorner(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const int32_t bits = TruncatedInt(lua_tonumber(L, 2));
  lua_settop(L, 0);
  BoundingBox box;
  if (!agent || !GetSelectionBox(agent.get(), &box)) return PushVector(L, Vector3(0, 0, 0));
  return PushVector(L, Vector3((bits & 1) ? box.mMin.x : box.mMax.x, (bits & 2) ? box.mMin.y : box.mMax.y,
                               (bits & 4) ? box.mMin.z : box.mMax.z));
}
SCRIPT_FUNCTION(gAgents, "AgentGetCorner", AgentGetCorner);

// The world size of a pixel at the agent's camera depth; 1 without agent or scene camera.
int AgentGetPixelScale(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  lua_pushnumber(L, camera ? camera->GetPixelScale(agent->GetWorldPosition()) : 1.0f);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetPixelScale", AgentGetPixelScale);

// Whether the scene camera sees the agent's selection box, placed by the
// agent's world transform at unit scale; false without agent, camera or box.
int AgentIsOnScreen(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  BoundingBox box;
  const bool visible = camera && GetSelectionBox(agent.get(), &box) &&
                       camera->IsBoxVisible(box, agent->GetWorldTransform(), Vector3(1.0f, 1.0f, 1.0f));
  lua_pushboolean(L, visible);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsOnScreen", AgentIsOnScreen);

}  // namespace
