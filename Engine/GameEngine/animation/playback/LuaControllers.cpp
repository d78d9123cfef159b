// The playback-controller script functions (group "Controllers", globals).
// Each reads its arguments, clears the stack, calls the controller and pushes
// at most one result. Argument 1 is a controller's script object, or a
// resource's whose object is a controller; anything else is no controller,
// and then setters do nothing and getters answer their no-controller value.
//
// Script input never crashes: a name that is no text finds nothing and
// names nothing, priorities saturate at the int32 range, and the waiting
// functions outside a script thread raise a Lua error instead of yielding.
#include <cmath>
#include <cstdint>

#include "animation/playback/AnimationChoreHooks.h"
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "handles/HandleBase.h"
#include "handles/HandleObjectInfo.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "scene/LuaScenes.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Controllers = true;

namespace LuaControllers {

// The controller that argument index names, or null.
PlaybackController* ControllerArgument(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  Ptr<ScriptObject> object;
  GetScriptObjectFromScriptArg(object, L, index, true);
  if (!object || !object->mpObject) return nullptr;
  if (object->mpDescription == GetTypeDescription<PlaybackController>())
    return static_cast<PlaybackController*>(object->mpObject);
  if (object->mpDescription == GetTypeDescription<HandleObjectInfo>()) {
    HandleBase handle(static_cast<HandleObjectInfo*>(object->mpObject));
    void* target = handle.GetHandleObjectPointer();  // stamps the frame; loads when it may
    HandleObjectInfo* info = handle.GetHandleObjectInfo();
    if (target && info && info->mpObjectDescription == GetTypeDescription<PlaybackController>())
      return static_cast<PlaybackController*>(target);
    ScriptManager::ReportScriptError();
  }
  return nullptr;
}

namespace {
// A number argument as a float; anything that is not a number reads 0.
float NumberArgument(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }
}  // namespace

// A priority: truncated toward zero, held to the int32 range; NaN is 0.
int32_t PriorityArgument(lua_State* L, int index) {
  const double v = lua_tonumberx(L, index, nullptr);
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

namespace {
// A name argument's symbol; false (and no symbol) for a value with no text.
bool NameArgument(lua_State* L, int index, Symbol* out) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  const char* text = lua_tolstring(L, index, nullptr);
  if (!text) return false;
  *out = Symbol(text);
  return true;
}

}  // namespace

// Pushes the controller's script object (made on first use), or nil.
void PushController(lua_State* L, PlaybackController* controller) {
  if (!controller) {
    lua_pushnil(L);
    return;
  }
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, controller, GetTypeDescription<PlaybackController>());
}

// Waits for the controller from the running script thread: the thread
// sleeps until the controller reaches its end or is killed; an end without
// either (an immediate fade-out, the end of a parent it follows) leaves it
// sleeping, though what plays under the controller lets go. Outside a script
// thread of this state nothing can wait: yielding there would unwind the
// caller, so a Lua error is raised instead (Lua unwinds engine frames as C++
// exceptions, and every engine call into Lua is protected).
int WaitFor(lua_State* L, PlaybackController* controller) {
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (!thread || ScriptManager::GetCurrentThreadState() != L) {
    ScriptManager::ReportScriptError();
    return luaL_error(L, "a controller can only be waited for from a script thread");
  }
  ScriptManager::WaitForController(thread, Ptr<PlaybackController>(controller));
  if (!thread->IsSleeping()) return 0;
  return lua_yieldk(L, 0, 0, nullptr);
}

}  // namespace LuaControllers

namespace {

using namespace LuaControllers;
using ScriptFunctionGroups::gControllers;
using PC = PlaybackController;

// The shape of most functions: the controller, then the action.
template <class Action>
int WithController(lua_State* L, Action action) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  if (c) action(c);
  return 0;
}

// A flag setter: argument 2 sets or clears the bits.
template <uint32_t kBits>
int SetFlagFunction(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  const bool on = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  if (c) c->SetFlag(kBits, on);
  return 0;
}

int luaControllerPlay(lua_State* L) { return WithController(L, [](PC* c) { c->Play(); }); }
int luaControllerPause(lua_State* L) { return WithController(L, [](PC* c) { c->Pause(); }); }
int luaControllerStop(lua_State* L) { return WithController(L, [](PC* c) { c->Stop(); }); }
int luaControllerKill(lua_State* L) { return WithController(L, [](PC* c) { c->Kill(); }); }

int luaControllerWait(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  if (!c || !c->HasFlag(PC::eActive | PC::eStartPending)) return 0;
  return WaitFor(L, c);
}

int luaControllerFadeIn(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  const float duration = NumberArgument(L, 2);
  const int32_t curve = lua_toboolean(L, 3) ? PC::eFadeSmooth : PC::eFadeLinear;
  lua_settop(L, 0);
  if (c) c->FadeIn(duration, curve);
  return 0;
}

int luaControllerFadeOut(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  const float duration = NumberArgument(L, 2);
  const int32_t curve = lua_toboolean(L, 3) ? PC::eFadeSmooth : PC::eFadeLinear;
  lua_settop(L, 0);
  if (c) c->FadeOut(duration, curve);
  return 0;
}

// Fades run in own-contribution space, so the fade starts from the
// controller's own contribution.
int luaControllerFadeTo(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  const float duration = NumberArgument(L, 2);
  const float target = NumberArgument(L, 3);
  const bool pauseAtEnd = lua_toboolean(L, 4) != 0;
  lua_settop(L, 0);
  if (c) c->FadeTo(duration, c->mContribution, target, pauseAtEnd, PC::eFadeLinear);
  return 0;
}

int luaControllerSetTimeScale(lua_State* L) {
  const float scale = NumberArgument(L, 2);
  return WithController(L, [scale](PC* c) { c->mTimeScale = scale; });
}

int luaControllerGetLength(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  if (c)
    lua_pushnumber(L, c->mLength);
  else
    lua_pushnil(L);
  return 1;
}

int luaControllerSetLength(lua_State* L) {
  const float length = NumberArgument(L, 2);
  return WithController(L, [length](PC* c) { c->SetLength(length); });
}

int luaControllerIsPlaying(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, c && c->HasFlag(PC::eActive | PC::eStartPending));
  return 1;
}

int luaControllerIsPaused(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, c && c->IsPaused());
  return 1;
}

// The volume that scripts set is the contribution, not the sound volume.
int luaControllerSetVolume(lua_State* L) {
  const float value = NumberArgument(L, 2);
  return WithController(L, [value](PC* c) { c->SetContribution(value); });
}

int luaControllerSetSoundVolume(lua_State* L) {
  const float value = NumberArgument(L, 2);
  return WithController(L, [value](PC* c) { c->SetSoundVolume(value); });
}

int luaControllerGetTime(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, c ? c->mEffectiveTime : 0.0f);
  return 1;
}

int luaControllerSetTime(lua_State* L) {
  const float time = NumberArgument(L, 2);
  return WithController(L, [time](PC* c) {
    c->SetTime(time);
    c->SetFlag(PC::eTimeSet);
  });
}

int luaControllerSetTimePercent(lua_State* L) {
  const float fraction = NumberArgument(L, 2);
  return WithController(L, [fraction](PC* c) { c->SetTimePercent(fraction); });
}

int luaControllerGetContribution(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, c ? c->mEffectiveContribution : 0.0f);
  return 1;
}

int luaControllerSetContribution(lua_State* L) {
  const float value = NumberArgument(L, 2);
  return WithController(L, [value](PC* c) { c->SetContribution(value); });
}

int luaControllerSetName(lua_State* L) {
  Symbol name;
  const bool named = NameArgument(L, 2, &name);
  return WithController(L, [named, &name](PC* c) {
    if (named) c->SetName(name);
  });
}

// The last controller of that name in creation order.
int luaControllerFind(lua_State* L) {
  Symbol name;
  const bool named = NameArgument(L, 1, &name);
  lua_settop(L, 0);
  Ptr<PlaybackController> found;
  if (named) {
    LinkedList<PC, 0>& list = PC::GetList();
    for (PC* c = list.GetHead(); c; c = LinkedList<PC, 0>::Next(c))
      if (c->mName == name) found = c;
  }
  PushController(L, found.get());
  return 1;
}

int luaControllerSetPriority(lua_State* L) {
  const int32_t priority = PriorityArgument(L, 2);
  return WithController(L, [priority](PC* c) { c->SetPriority(priority); });
}

int luaControllerGetPriority(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  if (c)
    lua_pushinteger(L, c->mPriority);
  else
    lua_pushnil(L);
  return 1;
}

int luaControllerSetScene(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  Scene* scene = c ? GetSceneFromScriptArg(L, 2) : nullptr;
  lua_settop(L, 0);
  if (c && scene) c->SetScene(scene);
  return 0;
}

// The chore of the instance the controller carries; nil without one, and
// nothing for a chore that has no cache record.
int luaControllerGetChore(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  lua_settop(L, 0);
  auto choreOf = GetAnimationChoreHooks().mpChoreOfController;
  const HandleBase* chore = c && choreOf ? choreOf(c) : nullptr;
  if (!chore) {
    lua_pushnil(L);
    return 1;
  }
  return ScriptManager::PushHandle(L, *chore);
}

int luaControllerGetParent(lua_State* L) {
  PlaybackController* c = ControllerArgument(L, 1);
  const bool root = lua_isnoneornil(L, 2) || lua_toboolean(L, 2);
  lua_settop(L, 0);
  if (!c) {
    lua_pushnil(L);
    return 1;
  }
  const Ptr<PlaybackController> answer = root ? c->GetRoot() : c->GetParent();
  PushController(L, answer.get());
  return 1;
}

SCRIPT_FUNCTION(gControllers, "ControllerPlay", luaControllerPlay);
SCRIPT_FUNCTION(gControllers, "ControllerPause", luaControllerPause);
SCRIPT_FUNCTION(gControllers, "ControllerStop", luaControllerStop);
SCRIPT_FUNCTION(gControllers, "ControllerWait", luaControllerWait);
SCRIPT_FUNCTION(gControllers, "ControllerFadeIn", luaControllerFadeIn);
SCRIPT_FUNCTION(gControllers, "ControllerFadeOut", luaControllerFadeOut);
SCRIPT_FUNCTION(gControllers, "ControllerFadeTo", luaControllerFadeTo);
SCRIPT_FUNCTION(gControllers, "ControllerSetTimeScale", luaControllerSetTimeScale);
SCRIPT_FUNCTION(gControllers, "ControllerKill", luaControllerKill);
SCRIPT_FUNCTION(gControllers, "ControllerGetLength", luaControllerGetLength);
SCRIPT_FUNCTION(gControllers, "ControllerSetLength", luaControllerSetLength);
SCRIPT_FUNCTION(gControllers, "ControllerIsPlaying", luaControllerIsPlaying);
SCRIPT_FUNCTION(gControllers, "ControllerIsPaused", luaControllerIsPaused);
SCRIPT_FUNCTION(gControllers, "ControllerSetVolume", luaControllerSetVolume);
SCRIPT_FUNCTION(gControllers, "ControllerSetSoundVolume", luaControllerSetSoundVolume);
static ScriptFunctionRegistration sSetLooping(&gControllers, &SetFlagFunction<PC::eLooping>, "ControllerSetLooping");
static ScriptFunctionRegistration sSetEndPause(&gControllers, &SetFlagFunction<PC::eEndPause>, "ControllerSetEndPause");
SCRIPT_FUNCTION(gControllers, "ControllerGetTime", luaControllerGetTime);
SCRIPT_FUNCTION(gControllers, "ControllerSetTime", luaControllerSetTime);
SCRIPT_FUNCTION(gControllers, "ControllerSetTimePercent", luaControllerSetTimePercent);
SCRIPT_FUNCTION(gControllers, "ControllerGetContribution", luaControllerGetContribution);
SCRIPT_FUNCTION(gControllers, "ControllerSetContribution", luaControllerSetContribution);
static ScriptFunctionRegistration sDisableTimeSync(&gControllers, &SetFlagFunction<PC::eTimeSyncDisabled>,
                                                   "ControllerDisableTimeSync");
static ScriptFunctionRegistration sSetVoice(&gControllers, &SetFlagFunction<PC::eVoice>, "ControllerSetVoice");
static ScriptFunctionRegistration sSetMusic(&gControllers, &SetFlagFunction<PC::eMusic>, "ControllerSetMusic");
static ScriptFunctionRegistration sSetAmbient(&gControllers, &SetFlagFunction<PC::eAmbient>, "ControllerSetAmbient");
// The language flag is the voice flag.
static ScriptFunctionRegistration sSetLanguage(&gControllers, &SetFlagFunction<PC::eVoice>, "ControllerSetLanguage");
SCRIPT_FUNCTION(gControllers, "ControllerSetName", luaControllerSetName);
SCRIPT_FUNCTION(gControllers, "ControllerFind", luaControllerFind);
static ScriptFunctionRegistration sDrift(&gControllers, &SetFlagFunction<PC::eDrift>, "ControllerDrift");
SCRIPT_FUNCTION(gControllers, "ControllerSetPriority", luaControllerSetPriority);
SCRIPT_FUNCTION(gControllers, "ControllerGetPriority", luaControllerGetPriority);
SCRIPT_FUNCTION(gControllers, "ControllerSetScene", luaControllerSetScene);
SCRIPT_FUNCTION(gControllers, "ControllerGetChore", luaControllerGetChore);
SCRIPT_FUNCTION(gControllers, "ControllerGetParent", luaControllerGetParent);

}  // namespace
