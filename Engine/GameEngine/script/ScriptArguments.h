// ScriptArguments: how script functions read their arguments by position,
// with Lua's own conversions and no type checks, so a wrong argument gives the
// conversion's answer rather than an error.
//
// Threads: main thread only (the Lua state's thread). Nothing here raises a
// Lua error or allocates beyond the returned text.
#pragma once
#include <cstdint>

#include "core/String.h"

struct lua_State;

namespace ScriptArguments {
String TextArg(lua_State* L, int index);      // a text, or a number as its text; anything else, or none: empty
float NumberArg(lua_State* L, int index);     // a number or numeric text; anything else: 0
int32_t IntArg(lua_State* L, int index);      // NumberArg truncated towards zero; 0 outside the 32-bit range
bool BoolArg(lua_State* L, int index);        // false for nil, false and none; true for anything else
void PushText(lua_State* L, const String& text);  // every byte kept
}  // namespace ScriptArguments
