// Helpers of the script-function tests: run "return <call>" and read every
// result as one comparable line.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "script/Lua.h"
#include "script/ScriptValueConversion.h"

namespace luatest {

// Two decimals, no negative zero; infinities as "inf" and "-inf".
inline std::string Number(float value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  const std::string s = text;
  return s == "-0.00" ? "0.00" : s;
}

// The value at index: nil, true/false, a number, a Vector3 as (x y z), a
// quaternion table as q(x y z w), a string in quotes, else its type name.
inline std::string Format(lua_State* L, int index) {
  if (lua_isnil(L, index)) return "nil";
  if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? "true" : "false";
  if (lua_type(L, index) == LUA_TNUMBER) return Number(static_cast<float>(lua_tonumber(L, index)));
  if (lua_type(L, index) == LUA_TSTRING) return std::string("'") + lua_tostring(L, index) + "'";
  if (IsVector3ScriptArg(L, index)) {
    Vector3 v;
    GetVector3FromScriptArg(L, index, v);
    return "(" + Number(v.x) + " " + Number(v.y) + " " + Number(v.z) + ")";
  }
  if (lua_istable(L, index)) {
    Quaternion q(9, 9, 9, 9);
    GetQuaternionFromScriptArg(L, index, q);
    return "q(" + Number(q.x) + " " + Number(q.y) + " " + Number(q.z) + " " + Number(q.w) + ")";
  }
  return lua_typename(L, lua_type(L, index));
}

// "return <call>": every result, comma-separated; "error: ..." when it fails.
inline std::string Results(lua_State* L, const std::string& call) {
  lua_settop(L, 0);
  if (luaL_dostring(L, ("return " + call).c_str()) != 0) {
    std::string error = std::string("error: ") + lua_tostring(L, -1);
    lua_settop(L, 0);
    return error;
  }
  std::string out;
  for (int i = 1; i <= lua_gettop(L); ++i) {
    if (i > 1) out += ",";
    out += Format(L, i);
  }
  lua_settop(L, 0);
  return out;
}

}  // namespace luatest
