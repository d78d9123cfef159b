// The rollover script functions: scripts name the Lua functions a cursor
// calls when it rolls onto or off an agent, restart the rollover tracking,
// and read or swap an agent's rollover presentation keys (its rollover text,
// text colours and mesh).
//
// Every function reads its arguments by position, clears the stack, pushes
// its results and answers the stack height; none raises a Lua error or
// prints a message.
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/SceneRenderHooks.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Rollovers = true;

namespace {

using ScriptFunctionGroups::gRollovers;

// Argument 1 names the Lua function (no text form gives the empty name) the
// cursor of argument 2 (0 when not given) calls when it rolls onto or off an
// agent; an index that names no cursor changes nothing.
void SetRolloverCallback(lua_State* L, bool rolledOn) {
  size_t length = 0;
  const char* text = lua_tolstring(L, 1, &length);
  const String name = text ? String(text, text + length) : String();
  lua_Integer index = 0;
  if (lua_gettop(L) >= 2) index = lua_tointegerx(L, 2, nullptr);
  lua_settop(L, 0);
  if (index < 0 || index >= ProgramServices::GetCursorCount()) return;
  ProgramServices::SetCursorRolloverCallback(static_cast<int32_t>(index), rolledOn, name);
}

// Copies the value of type T under `from` in source (own keys, then parents)
// to `to` on target, creating the key; false when source has no such value.
template <class T>
bool CopyKey(PropertySet& source, const Symbol& from, PropertySet& target, const Symbol& to) {
  T value{};
  if (!source.GetKeyValue<T>(from, &value, 1)) return false;
  target.SetKeyValue<T>(to, &value, true);
  return true;
}

using KeyCopier = bool (*)(PropertySet& source, const Symbol& from, PropertySet& target, const Symbol& to);

// Enable: the rollover key's value (own keys, then parents); disable: the
// plain key's value from the agent's scene properties. Found, it becomes the
// plain key's value on the agent's property set. Without a copier (meshes
// without the render layer) nothing changes.
void SwapRolloverKey(lua_State* L, const char* rolloverKey, const char* plainKey, KeyCopier copy) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool enable = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  if (!agent) return;
  Handle<PropertySet> sceneProps;
  PropertySet* source = nullptr;
  if (enable) {
    source = agent->GetAgentProperties();
  } else {
    sceneProps = agent->GetSceneProperties();
    source = sceneProps.Get();
  }
  PropertySet* props = agent->GetAgentProperties();
  if (!source || !props || !copy) return;
  copy(*source, Symbol(enable ? rolloverKey : plainKey), *props, Symbol(plainKey));
}

int RolloverResetStatus(lua_State* L) {
  lua_settop(L, 0);
  ProgramServices::ResetRollovers();
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverResetStatus", RolloverResetStatus);

int RolloverSetRolledOnCallback(lua_State* L) {
  SetRolloverCallback(L, true);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverSetRolledOnCallback", RolloverSetRolledOnCallback);

int RolloverSetRolledOffCallback(lua_State* L) {
  SetRolloverCallback(L, false);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverSetRolledOffCallback", RolloverSetRolledOffCallback);

int RolloverGetText(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  String text;
  if (props && props->GetKeyValue<String>(Symbol("Rollover Text"), &text, 1)) {
    lua_pushlstring(L, text.c_str(), text.size());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverGetText", RolloverGetText);

int RolloverEnableTextColor(lua_State* L) {
  SwapRolloverKey(L, "Rollover Text Color", "Text Color", &CopyKey<Color>);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverEnableTextColor", RolloverEnableTextColor);

int RolloverEnableTextBackgroundColor(lua_State* L) {
  SwapRolloverKey(L, "Rollover Text Background Color", "Text Background Color", &CopyKey<Color>);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverEnableTextBackgroundColor", RolloverEnableTextBackgroundColor);

int RolloverEnableRolloverMesh(lua_State* L) {
  SwapRolloverKey(L, "Rollover Mesh", "D3D Mesh", GetSceneRenderHooks().mpCopyMeshKey);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gRollovers, "RolloverEnableRolloverMesh", RolloverEnableRolloverMesh);

}  // namespace
