// ScriptArguments: the plain argument readers and result pushers that script
// functions share. Each reads with Lua's own conversions and never raises a
// Lua error: a missing or unconvertible argument reads as the empty text, 0
// or false.
//
// Threads: main thread only (the Lua state's thread).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/String.h"
#include "script/Lua.h"

namespace ScriptArguments {

// A string or a number as its text; anything else, or nothing, the empty text.
inline String Text(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return text ? String(text, text + length) : String();
}

// A number, or a text that reads as one; anything else 0.
inline float Number(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }

// A number truncated toward zero; 0 for anything else and for values that
// are not finite or do not fit 32 bits.
inline int32_t Int(lua_State* L, int index) {
  const double value = static_cast<double>(lua_tonumberx(L, index, nullptr));
  if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

inline bool Bool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

inline void PushText(lua_State* L, const String& text) { lua_pushlstring(L, text.c_str(), text.size()); }

}  // namespace ScriptArguments
