// The path-agent script functions: send an agent somewhere and get or wait
// for its path mover controller, stop it, ask about its path, turn it towards
// things and find where to stand to use another agent.
//
// Each reads its arguments, clears the stack and pushes its results; none
// raises a script error of its own or prints. Without the agent a function
// does nothing or answers nil, false, 0 or (0, 0, 0). The functions that use
// the agent's path mover make it when it is missing.
#include <cmath>

#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathMover.h"
#include "navigation/paths/PathTo.h"
#include "navigation/paths/WalkPath.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LuaAgents.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptObject.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_PathAgents = true;

namespace {

using ScriptFunctionGroups::gPaths;

// Argument readers: each reads the function's arguments by position and
// empties the stack; a missing point reads (0, 0, 0) and a missing number 0.
Ptr<Agent> AgentArg(lua_State* L) {
  // The agent is read before the stack is emptied, as its position is gone afterwards. Callers
  // then push onto an empty stack.
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  return agent;
}

Ptr<Agent> AgentAndPointArgs(lua_State* L, Vector3& point) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  // Set first, so that a value the caller left in point cannot pass for an argument.
  point = Vector3(0, 0, 0);
  GetVector3FromScriptArg(L, 2, point);
  lua_settop(L, 0);
  return agent;
}

Ptr<Agent> AgentAndNumberArgs(lua_State* L, float& number) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  number = ScriptArguments::NumberArg(L, 2);
  lua_settop(L, 0);
  return agent;
}

// Returns the first agent and hands the second out through other; callers check each one they
// need.
Ptr<Agent> TwoAgentArgs(lua_State* L, Ptr<Agent>& other) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  other = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  return agent;
}

// Used where a function starts a move or waits for one; it gives the mover its agent again before
// use. Null means there is no mover, and the callers test for it.
PathMover* BoundMover(Agent* agent) {
  PathMover* mover = PathMover::GetOrCreate(agent);
  if (mover) mover->SetAgent(Ptr<Agent>(agent));
  return mover;
}

// Null stands both for no mover and for a mover without a path. Even a plain question asked
// through here can create the mover.
WalkPath* MoverPath(Agent* agent) {
  PathMover* mover = PathMover::GetOrCreate(agent);
  return mover ? mover->GetPath() : nullptr;
}

// Turns the agent about its own up axis so that it faces the target.
void FaceAgentTowards(Agent* agent, const Vector3& target) {
  Node* node = agent ? agent->GetNode() : nullptr;
  if (!node) return;
  const Transform global = node->GetGlobalTransform();
  // The offset is taken into the agent's own frame, so that dropping y below removes the part
  // along the agent's up axis, not the world's.
  Vector3 local = Quaternion::RotateVector(target - global.mTrans, global.mRot.Conjugate());
  local.y = 0.0f;
  // A target at the agent's position, or straight above or below it, gives no heading, so the
  // rotation stays as it is.
  if (local.LengthSquared() < 1e-12f) return;
  // Forward is +z, hence x before z. A target at local (1, 0, 1) gives a yaw of about 0.785, and
  // the quaternion below, built from half that angle, has y of about 0.383 and w of about 0.924.
  const float yaw = std::atan2(local.x, local.z);
  const Quaternion turn(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
  // Multiplied on the right, the turn happens in the agent's own frame before its present
  // rotation; the other order would turn it about the world's y axis.
  const Quaternion wanted = global.mRot * turn;
  Node* parent = node->GetParent();
  // The node stores its rotation relative to its parent, so the parent's world rotation is taken
  // out first.
  node->SetLocalRotation(parent ? parent->GetGlobalTransform().mRot.Conjugate() * wanted : wanted);
}

Vector3 WorldPosition(Agent* agent) {
  return agent && agent->GetNode() ? agent->GetNode()->GetGlobalTransform().mTrans : Vector3();
}

// Pushes one value in either case, so the script can test the result for nil.
int PushPathController(lua_State* L, const Ptr<PlaybackController>& controller) {
  if (controller)
    LuaControllers::PushController(L, controller.get());
  else
    lua_pushnil(L);
  return 1;
}

int PathAgentTo(lua_State* L) {
  Vector3 destination;
  Ptr<Agent> agent = AgentAndPointArgs(L, destination);
  PathMover* mover = BoundMover(agent.get());
  return PushPathController(L, mover ? mover->PathTo(destination) : nullptr);
}
SCRIPT_FUNCTION(gPaths, "PathAgentTo", PathAgentTo);

int PathAgentToAndWait(lua_State* L) {
  Vector3 destination;
  Ptr<Agent> agent = AgentAndPointArgs(L, destination);
  PathMover* mover = BoundMover(agent.get());
  Ptr<PlaybackController> controller = mover ? mover->PathTo(destination) : nullptr;
  // With no controller there is nothing to wait for, and the script carries on at once.
  if (!controller) return 0;
  return LuaControllers::WaitFor(L, controller.get());
}
SCRIPT_FUNCTION(gPaths, "PathAgentToAndWait", PathAgentToAndWait);

int PathAgentWait(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  PathMover* mover = BoundMover(agent.get());
  // Waits on the controller the mover already has; no new path is requested.
  Ptr<PlaybackController> controller = mover ? mover->GetController() : nullptr;
  if (!controller) return 0;
  return LuaControllers::WaitFor(L, controller.get());
}
SCRIPT_FUNCTION(gPaths, "PathAgentWait", PathAgentWait);

int PathAgentStop(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  // Taking the path away is what stops the agent; the mover itself stays for the next move.
  if (PathMover* mover = PathMover::GetOrCreate(agent.get())) mover->SetPath(nullptr);
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentStop", PathAgentStop);

int PathAgentIsPathing(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  PathMover* mover = PathMover::GetOrCreate(agent.get());
  lua_pushboolean(L, mover && mover->IsPathing());
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentIsPathing", PathAgentIsPathing);

int PathAgentGetSpeedScale(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  PathMover* mover = PathMover::GetOrCreate(agent.get());
  lua_pushnumber(L, mover ? mover->mScale : 0.0f);
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentGetSpeedScale", PathAgentGetSpeedScale);

int PathAgentSetSpeedScale(lua_State* L) {
  float scale = 0.0f;
  Ptr<Agent> agent = AgentAndNumberArgs(L, scale);
  PathMover* mover = PathMover::GetOrCreate(agent.get());
  // Zero and non-finite scales are ignored and the old one stays. A call without a number reads as
  // 0 and so changes nothing, while a negative scale is stored.
  if (mover && scale != 0.0f && std::isfinite(scale)) mover->mScale = scale;
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentSetSpeedScale", PathAgentSetSpeedScale);

int PathAgentSetMaxPathLength(lua_State* L) {
  float length = 0.0f;
  Ptr<Agent> agent = AgentAndNumberArgs(L, length);
  // The limit goes into the agent's properties and not to the mover, so none is created here. The
  // number is stored unchecked; a missing one stores 0.
  if (PropertySet* props = agent ? agent->GetAgentProperties() : nullptr)
    props->SetKeyValue<float>(Symbol("Max Path Length"), &length, true);
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentSetMaxPathLength", PathAgentSetMaxPathLength);

int PathAgentGetWalkBoxes(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  if (!agent) {
    lua_pushnil(L);
    return 1;
  }
  Handle<WalkBoxes> boxes;
  if (PropertySet* props = agent->GetAgentProperties()) {
    if (const Handle<WalkBoxes>* own =
            props->GetKeyValuePtr<Handle<WalkBoxes>>(Symbol("Walk Animator - Walk Boxes"), true))
      boxes = *own;
  }
  // Reached both when the agent has no walk boxes of its own and when those it names are not
  // loaded. Without a scene the handle stays empty; nil is pushed here only when the agent is
  // missing.
  if (!boxes.IsLoaded()) boxes = agent->GetScene() ? Handle<WalkBoxes>(agent->GetScene()->mhWalkBoxes) : Handle<WalkBoxes>();
  Ptr<ScriptObject> object;
  PushValueToScript(object, L, &boxes, GetTypeDescription<Handle<WalkBoxes>>());
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentGetWalkBoxes", PathAgentGetWalkBoxes);

int PathAgentDoesPathReachDestination(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  WalkPath* path = MoverPath(agent.get());
  lua_pushboolean(L, path && path->ReachesDestination());
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentDoesPathReachDestination", PathAgentDoesPathReachDestination);

int PathAgentIsBlocked(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  bool blocked = false;
  if (WalkPath* path = MoverPath(agent.get())) {
    Handle<WalkBoxes> boxes = path->GetWalkBoxes();
    if (WalkBoxes* walkBoxes = boxes.IsLoaded() ? boxes.Get() : nullptr) {
      // The path's triangles are checked against the flags as they are now, so a triangle switched
      // off after the path was found counts. The range test covers indices that no longer fit the
      // set.
      for (int32_t tri : path->GetTriangles()) {
        if (tri >= 0 && tri < walkBoxes->mTris.GetSize() &&
            walkBoxes->mTris[tri].mFlags.Test(WalkBoxes::kBlockedMask))
          blocked = true;
      }
    }
  }
  lua_pushboolean(L, blocked);
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentIsBlocked", PathAgentIsBlocked);

int PathAgentGetPathDistanceRemaining(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  PathMover* mover = PathMover::GetOrCreate(agent.get());
  lua_pushnumber(L, mover ? mover->GetDistanceRemaining() : 0.0f);
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentGetPathDistanceRemaining", PathAgentGetPathDistanceRemaining);

int PathAgentSamplePath(lua_State* L) {
  float distance = 0.0f;
  Ptr<Agent> agent = AgentAndNumberArgs(L, distance);
  WalkPath* path = MoverPath(agent.get());
  // Without a path the answer is (0, 0, 0), which a script cannot tell from a real point at the
  // origin.
  PushVector3ToScript(L, path ? path->GetPointAtDistance(distance) : Vector3(0, 0, 0));
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentSamplePath", PathAgentSamplePath);

int PathAgentGetUsePosition(lua_State* L) {
  Ptr<Agent> target;
  Ptr<Agent> agent = TwoAgentArgs(L, target);
  // The first agent contributes only its radius, so it needs no node; the target's node supplies
  // position and rotation.
  if (!agent || !target || !target->GetNode()) {
    PushVector3ToScript(L, Vector3(0, 0, 0));
    return 1;
  }
  const PathTo* own = PathTo::FindOn(agent.get());
  const PathTo* other = PathTo::FindOn(target.get());
  // An agent without a PathTo counts as radius 0.
  const float r = (own ? own->mRadius : 0.0f) + (other ? other->mRadius : 0.0f);
  const Transform global = target->GetNode()->GetGlobalTransform();
  // The use direction is stored in the target's frame and turns with it; a target without a PathTo
  // is used from its front, +z.
  const Vector3 d = Quaternion::RotateVector(other ? other->mUseDir : Vector3(0, 0, 1), global.mRot);
  // Dividing by the length makes the stored direction's size irrelevant: radii 0.5 and 0.3 with d
  // = (0, 0, 2) scale d by 0.4, which is 0.8 from the target. A direction of almost no length
  // divides by 1 instead of 0 and leaves the point practically at the target.
  const float length = d.LengthSquared() < 1e-20f ? 1.0f : d.Length();
  PushVector3ToScript(L, global.mTrans + d * (r / length));
  return 1;
}
SCRIPT_FUNCTION(gPaths, "PathAgentGetUsePosition", PathAgentGetUsePosition);

int PathAgentFacePos(lua_State* L) {
  Vector3 position;
  Ptr<Agent> agent = AgentAndPointArgs(L, position);
  FaceAgentTowards(agent.get(), position);
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentFacePos", PathAgentFacePos);

int PathAgentFaceAgent(lua_State* L) {
  Ptr<Agent> other;
  Ptr<Agent> agent = TwoAgentArgs(L, other);
  // The node is checked first because WorldPosition answers a default point without one, and the
  // agent would turn towards that.
  if (agent && other && other->GetNode()) FaceAgentTowards(agent.get(), WorldPosition(other.get()));
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentFaceAgent", PathAgentFaceAgent);

int PathAgentFaceCamera(lua_State* L) {
  Ptr<Agent> agent = AgentArg(L);
  Camera* camera = agent ? agent->GetCamera() : nullptr;
  Ptr<Agent> cameraAgent = camera ? camera->GetAgent() : nullptr;
  if (cameraAgent && cameraAgent->GetNode()) FaceAgentTowards(agent.get(), WorldPosition(cameraAgent.get()));
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentFaceCamera", PathAgentFaceCamera);

int PathAgentMatchAgent(lua_State* L) {
  Ptr<Agent> other;
  Ptr<Agent> agent = TwoAgentArgs(L, other);
  Node* node = agent ? agent->GetNode() : nullptr;
  Node* otherNode = other ? other->GetNode() : nullptr;
  if (!node || !otherNode) return 0;
  // Copied before anything moves, so the goal holds even if the other node is attached below this
  // one.
  const Transform target = otherNode->GetGlobalTransform();
  if (Node* parent = node->GetParent()) {
    const Transform p = parent->GetGlobalTransform();
    const Quaternion inverse = p.mRot.Conjugate();
    // World position expressed in the parent's frame: with an unrotated parent at (10, 0, 0), a
    // target at (12, 0, 0) becomes (2, 0, 0).
    node->mLocalXform.mTrans = Quaternion::RotateVector(target.mTrans - p.mTrans, inverse);
    node->mLocalXform.mRot = inverse * target.mRot;
  } else {
    node->mLocalXform = target;
  }
  // The local transform was written directly, not through a setter such as SetLocalRotation, so
  // the node has to be told of the change.
  node->Invalidate();
  return 0;
}
SCRIPT_FUNCTION(gPaths, "PathAgentMatchAgent", PathAgentMatchAgent);

}  // namespace
