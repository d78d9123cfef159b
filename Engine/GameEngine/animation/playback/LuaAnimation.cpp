// The animation script functions (group "Animations", globals): look at an
// animation, clear it, and play it on an agent under a new controller.
//
// An animation argument is a resource name, a resource's script object or
// nil; it is available when its handle loads. An agent argument is a name or
// an agent's script object. Missing agents and animations answer nil (play
// functions, AnimationGetName), 0 (AnimationGetLength) or false.
//
// Playing applies the animation through the agent's animation manager,
// whose references keep the new controller alive until it ends.
#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/LuaAnimatedValueBase.h"
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Animations = true;

namespace {

using ScriptFunctionGroups::gAnimations;

// The animation of argument index when it is available (loads it), or null.
Animation* AnimationArgument(lua_State* L, int index) {
  const Handle<Animation> handle = GetHandleFromScriptArg<Animation>(L, index);
  return handle.GetHandleObjectPointer();
}

// Steps common to the three play functions: a new controller with the
// animation's length, started, named like the animation.
Ptr<PlaybackController> Play(Agent* agent, Animation* animation, const int32_t* priority, int looping) {
  Ptr<PlaybackController> controller(new PlaybackController());
  if (!controller) return controller;
  controller->SetLength(animation->mLength);
  if (priority) controller->SetPriority(*priority);
  if (looping >= 0) controller->SetFlag(PlaybackController::eLooping, looping != 0);
  Node* node = agent->GetNode();
  if (AnimationManager* manager = node ? node->GetOrCreateObjData<AnimationManager>(Symbol()) : nullptr) {
    manager->mpAgent = Ptr<Agent>(agent);
    manager->ApplyAnimation(controller, animation, -1);
  }
  controller->SetName(animation->mName);
  controller->Play();
  return controller;
}

int luaAnimationCreate(lua_State* L) {
  lua_pushboolean(L, false);
  return lua_gettop(L);
}

int luaAnimationGetName(lua_State* L) {
  Animation* animation = AnimationArgument(L, 1);
  lua_settop(L, 0);
  if (!animation) {
    lua_pushnil(L);
    return 1;
  }
  Symbol name = animation->mName;
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, &name, GetTypeDescription<Symbol>());
  return 1;
}

int luaAnimationGetLength(lua_State* L) {
  Animation* animation = AnimationArgument(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, animation ? animation->mLength : 0.0f);
  return 1;
}

int luaAnimationClear(lua_State* L) {
  Animation* animation = AnimationArgument(L, 1);
  lua_settop(L, 0);
  if (animation) animation->Clear();
  lua_pushboolean(L, animation != nullptr);
  return 1;
}

int luaPlayAnimationAndWait(lua_State* L) {
  const bool hasPriority = lua_gettop(L) == 3;
  const int32_t priority = hasPriority ? LuaControllers::PriorityArgument(L, 3) : 0;
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Animation* animation = agent ? AnimationArgument(L, 2) : nullptr;
  lua_settop(L, 0);
  if (!agent || !animation) {
    lua_pushnil(L);
    return 1;
  }
  Ptr<PlaybackController> controller = Play(agent.get(), animation, &priority, -1);
  if (!controller) return 0;
  return LuaControllers::WaitFor(L, controller.get());
}

int luaPlayAnimation(lua_State* L) {
  const int32_t priority = LuaControllers::PriorityArgument(L, 3);
  const int looping = lua_toboolean(L, 4) ? 1 : 0;
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Animation* animation = agent ? AnimationArgument(L, 2) : nullptr;
  lua_settop(L, 0);
  Ptr<PlaybackController> controller;
  if (agent && animation) controller = Play(agent.get(), animation, &priority, looping);
  LuaControllers::PushController(L, controller.get());
  return 1;
}

int luaPlayAnimationLooping(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Animation* animation = agent ? AnimationArgument(L, 2) : nullptr;
  lua_settop(L, 0);
  Ptr<PlaybackController> controller;
  if (agent && animation) {
    controller = Play(agent.get(), animation, nullptr, -1);
    if (controller) controller->SetFlag(PlaybackController::eLooping);  // after the start
  }
  LuaControllers::PushController(L, controller.get());
  return 1;
}

// An animation that cannot be had answers false and adds nothing; so does a
// second argument that is no table (also a script error). A table whose
// "data_type" names no registered type adds a value without a type.
int luaAnimationAddLuaEntry(lua_State* L) {
  Animation* animation = AnimationArgument(L, 1);
  bool added = false;
  if (animation) {
    auto* value = new LuaAnimatedValueBase();
    if (value->InitFromTable(L, 2)) {
      added = animation->AddValue(value);  // the list's count owns it, also when it cannot grow
    } else {
      delete value;
      ScriptManager::ReportScriptError();
    }
  }
  lua_settop(L, 0);
  lua_pushboolean(L, added);
  return 1;
}

SCRIPT_FUNCTION(gAnimations, "AnimationCreate", luaAnimationCreate);
SCRIPT_FUNCTION(gAnimations, "AnimationGetName", luaAnimationGetName);
SCRIPT_FUNCTION(gAnimations, "AnimationGetLength", luaAnimationGetLength);
SCRIPT_FUNCTION(gAnimations, "AnimationClear", luaAnimationClear);
SCRIPT_FUNCTION(gAnimations, "PlayAnimationAndWait", luaPlayAnimationAndWait);
SCRIPT_FUNCTION(gAnimations, "PlayAnimation", luaPlayAnimation);
SCRIPT_FUNCTION(gAnimations, "PlayAnimationLooping", luaPlayAnimationLooping);
SCRIPT_FUNCTION(gAnimations, "AnimationAddLuaEntry", luaAnimationAddLuaEntry);

}  // namespace
