// The physics script functions: simple moves of agents to or through a
// point, free moves, stopping them, the done-moving callbacks and the moving
// position.
//
// Arguments are read by position; a missing bool reads false and a missing
// number 0. Every function empties the stack before it acts; an argument
// that names no agent makes the function do nothing. Only
// PhysicsGetMovingAgentPos returns a value. Main thread only.
#include <strings.h>

#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"
#include "simulation/PhysicsMoves.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Physics = true;

namespace {

using ScriptFunctionGroups::gPhysics;
using namespace ScriptArguments;

constexpr float kDefaultBounce = 0.5f;

Vector3 VectorArg(lua_State* L, int index) {
  Vector3 value;
  if (!GetVector3FromScriptArg(L, index, value)) value = Vector3();
  return value;
}

// "time" (any case) ends the move at its duration; anything else, or nothing,
// when the agent comes to rest.
int32_t StopRuleArg(lua_State* L, int index) {
  const String text = TextArg(L, index);
  return strcasecmp(text.c_str(), "time") == 0 ? Physics::eStopRule_Time : Physics::eStopRule_Stopped;
}

// The two "To" functions share their arguments: agent, target, the time or
// speed, whether to apply the move and whether gravity pulls.
template <bool (*Move)(Agent*, const Vector3&, float, bool, bool)>
int MoveTo(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Vector3 target = VectorArg(L, 2);
  const float amount = NumberArg(L, 3);
  const bool apply = BoolArg(L, 4);
  const bool gravity = BoolArg(L, 5);
  lua_settop(L, 0);
  if (agent) Move(agent.get(), target, amount, apply, gravity);
  return 0;
}

int luaPhysicsMoveAgentToByTime(lua_State* L) { return MoveTo<&Physics::MoveAgentToByTime>(L); }
int luaPhysicsMoveAgentToBySpeed(lua_State* L) { return MoveTo<&Physics::MoveAgentToBySpeed>(L); }

// The two "Through" functions share their arguments: the seventh is a number
// that changes nothing; the floor comes eighth and the bounce factor ninth.
template <bool (*Move)(Agent*, const Vector3&, float, bool, bool, int32_t, bool, float)>
int MoveThrough(lua_State* L) {
  const int count = lua_gettop(L);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Vector3 target = VectorArg(L, 2);
  const float amount = NumberArg(L, 3);
  const bool apply = BoolArg(L, 4);
  const bool gravity = BoolArg(L, 5);
  const int32_t stopRule = StopRuleArg(L, 6);
  const bool floor = count > 7 && BoolArg(L, 8);
  const float bounce = count >= 9 ? NumberArg(L, 9) : kDefaultBounce;
  lua_settop(L, 0);
  if (agent) Move(agent.get(), target, amount, apply, gravity, stopRule, floor, bounce);
  return 0;
}

int luaPhysicsMoveAgentThroughByTime(lua_State* L) { return MoveThrough<&Physics::MoveAgentThroughByTime>(L); }
int luaPhysicsMoveAgentThroughBySpeed(lua_State* L) { return MoveThrough<&Physics::MoveAgentThroughBySpeed>(L); }

int luaPhysicsMoveAgent(lua_State* L) {
  const int count = lua_gettop(L);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Vector3 velocity = VectorArg(L, 2);
  const Vector3 acceleration = VectorArg(L, 3);
  const bool apply = BoolArg(L, 4);
  const int32_t stopRule = StopRuleArg(L, 5);
  const float time = NumberArg(L, 6);
  const bool floor = count > 6 && BoolArg(L, 7);
  const float bounce = count >= 8 ? NumberArg(L, 8) : kDefaultBounce;
  lua_settop(L, 0);
  if (agent) Physics::MoveAgent(agent.get(), velocity, acceleration, apply, stopRule, time, floor, bounce);
  return 0;
}

int luaPhysicsStopMovingAgent(lua_State* L) {
  const int count = lua_gettop(L);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool callCallbacks = count > 1 && BoolArg(L, 2);
  lua_settop(L, 0);
  if (agent) Physics::StopMovingAgent(agent.get(), callCallbacks);
  return 0;
}

int luaPhysicsStopAllMovingAgents(lua_State* L) {
  const bool callCallbacks = lua_gettop(L) >= 1 && BoolArg(L, 1);
  lua_settop(L, 0);
  Physics::StopAllMovingAgents(callCallbacks);
  return 0;
}

int luaPhysicsSetDoneMovingCallback(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  Physics::GetDoneMovingCallbacks().AddCallback(new LUAFunction(name));
  return 0;
}

int luaPhysicsGetMovingAgentPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushVector3ToScript(L, Physics::GetMovingAgentPos(agent.get()));
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gPhysics, "PhysicsMoveAgentToByTime", luaPhysicsMoveAgentToByTime);
SCRIPT_FUNCTION(gPhysics, "PhysicsMoveAgentToBySpeed", luaPhysicsMoveAgentToBySpeed);
SCRIPT_FUNCTION(gPhysics, "PhysicsMoveAgentThroughByTime", luaPhysicsMoveAgentThroughByTime);
SCRIPT_FUNCTION(gPhysics, "PhysicsMoveAgentThroughBySpeed", luaPhysicsMoveAgentThroughBySpeed);
SCRIPT_FUNCTION(gPhysics, "PhysicsMoveAgent", luaPhysicsMoveAgent);
SCRIPT_FUNCTION(gPhysics, "PhysicsStopMovingAgent", luaPhysicsStopMovingAgent);
SCRIPT_FUNCTION(gPhysics, "PhysicsStopAllMovingAgents", luaPhysicsStopAllMovingAgents);
SCRIPT_FUNCTION(gPhysics, "PhysicsSetDoneMovingCallback", luaPhysicsSetDoneMovingCallback);
SCRIPT_FUNCTION(gPhysics, "PhysicsGetMovingAgentPos", luaPhysicsGetMovingAgentPos);
