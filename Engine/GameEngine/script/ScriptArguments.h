// Plain script-function argument readers shared by the script-function
// areas: numbers read as whole numbers and texts, never raising a Lua error.
//
// Threads: main thread only (the Lua state's thread).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/String.h"
#include "script/Lua.h"

// A number truncated toward zero; 0 for a value that is no number, not finite
// or outside the int32 range.
inline int32_t GetInt32FromScriptArg(lua_State* L, int index) {
  const double value = static_cast<double>(lua_tonumberx(L, index, nullptr));
  if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

// The text of a string (or a number, as Lua writes it), every byte kept; the
// empty text for anything else.
inline String GetStringFromScriptArg(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return text ? String(text, text + length) : String();
}
