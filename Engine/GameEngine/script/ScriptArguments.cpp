/*
 * Converts Lua stack slots to engine values and pushes text with an explicit length.
 */
#include "script/ScriptArguments.h"

#include <cmath>

#include "script/Lua.h"

namespace ScriptArguments {

String TextArg(lua_State* L, int index) {
  size_t length = 0;
  // A number is turned into a string in its own stack slot, which would confuse lua_next if the
  // slot held a traversal key.
  const char* text = lua_tolstring(L, index, &length);
  return text ? String(text, text + length) : String();
}

float NumberArg(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }

int32_t IntArg(lua_State* L, int index) {
  const double value = static_cast<double>(lua_tonumberx(L, index, nullptr));
  // Casting an out-of-range double is undefined, so 2147483648 answers 0 here while -2147483648
  // passes.
  if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
  return static_cast<int32_t>(value);  // towards zero
}

bool BoolArg(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

void PushText(lua_State* L, const String& text) { lua_pushlstring(L, text.c_str(), text.size()); }

}  // namespace ScriptArguments
