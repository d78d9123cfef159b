/*
 * Turns script values into agents and agents into script values, and makes an agent's table a view
 * of its property set. Both metamethods find the agent again through GetAgentFromScriptArg on each
 * call, so a table whose agent can't be found reads nil for absent keys and drops writes. Raw
 * fields shadow properties in both directions.
 */
#include "platform/base/ProgramServices.h"
#include "scene/LuaAgents.h"

#include <string_view>

#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

namespace {

// "__index" (table, key): a raw field wins; "mProps" is the agent's property
// set (kept raw for later reads); any other key reads the agent's set.
int AgentIndex(lua_State* L) {
  lua_settop(L, 2);
  if (!lua_istable(L, 1)) return 0;
  lua_pushvalue(L, 2);
  // A raw read cannot trigger "__index" again, which an ordinary read here would do without end.
  lua_rawget(L, 1);
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  if (!agent) {
    lua_pushnil(L);
    return 1;
  }
  // The type test comes first because lua_tostring gives null for a table or boolean key, and
  // would turn a number key into a string in place.
  if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "mProps") {
    if (ScriptManager::PushHandle(L, agent->GetAgentPropertiesHandle()) == 0) {
      lua_pushnil(L);
      return 1;
    }
    // With table, key and handle at 1 to 3, this pushes key and handle copies as 4 and 5;
    // lua_rawset pops those two, leaving the handle at 3 as the result.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
  }
  Symbol key;
  PropertySet* props = agent->GetAgentProperties();
  if (!GetSymbolFromScriptArg(key, L, 2) || !props || !props->ExistKey(key, true)) {
    lua_pushnil(L);
    return 1;
  }
  const int top = lua_gettop(L);
  PushPropertyValue(L, props, key, false);
  // Comparing heights covers a value that pushed nothing, so the key is not returned in its place.
  if (lua_gettop(L) == top) lua_pushnil(L);
  return 1;
}

// "__newindex" (table, key, value): an existing raw field is replaced; a key
// of the agent's set is written there; anything else becomes a raw field.
int AgentNewIndex(lua_State* L) {
  lua_settop(L, 3);
  if (!lua_istable(L, 1)) return 0;
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  if (!agent) return 0;
  lua_pushvalue(L, 2);
  lua_rawget(L, 1);
  const bool raw = !lua_isnil(L, -1);
  lua_pop(L, 1);
  Symbol key;
  PropertySet* props = agent->GetAgentProperties();
  if (!raw && props && GetSymbolFromScriptArg(key, L, 2) && props->ExistKey(key, true)) {
    SetPropertyFromScriptArg(L, props, key, 3);
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  // Storing raw keeps this from calling "__newindex" again.
  lua_rawset(L, 1);
  return 0;
}

}  // namespace

Ptr<Agent> GetAgentFromScriptArg(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) return Agent::FindAgent(Symbol(lua_tostring(L, index)));
  ScriptObject* record = ScriptObject::FromScriptValue(L, index);
  // mpObject carries no type of its own, so the description must match before the cast.
  if (!record || record->mpDescription != GetTypeDescription<Agent>() || !record->mpObject) return nullptr;
  return static_cast<Agent*>(record->mpObject);
}

void InstallAgentMetamethods(lua_State* L) {
  lua_pushcfunction(L, &AgentIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &AgentNewIndex);
  lua_setfield(L, -2, "__newindex");
}

bool UseAgentMetatables() { return ProgramServices::GetPreferenceValues().mbUseAgentMetatables; }

void PushAgentToScript(lua_State* L, Agent* agent) {
  Ptr<ScriptObject> wrapper = agent ? ScriptManager::RetrieveScriptObject(agent, GetTypeDescription<Agent>()) : nullptr;
  if (wrapper) {
    wrapper->PushTable(L);
  } else {
    lua_pushnil(L);
  }
}

void PushAgentsAsTable(lua_State* L, const std::vector<WeakPtr<Agent>>& agents) {
  lua_createtable(L, static_cast<int>(agents.size()), 0);
  int32_t i = 0;
  for (const WeakPtr<Agent>& weak : agents) {
    Agent* agent = weak.Get();
    if (!agent) continue;
    // The index grows only for live agents: if the second of three is gone, the others get 1 and
    // 2, without a hole.
    lua_pushinteger(L, ++i);
    PushAgentToScript(L, agent);
    lua_settable(L, -3);
  }
}

String GetScriptArgText(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return String();
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  // Passing the length keeps any zero bytes inside the text.
  return String(text, text + length);
}
