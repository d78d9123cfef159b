// Lua.h: the one include of the engine's Lua 5.2 (32-bit float numbers, chunk
// names of up to 120 characters), built by the project from Lua's own sources
// and compiled as C++ so that a Lua error unwinds engine frames.
#pragma once
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>

static_assert(sizeof(lua_Number) == 4, "the engine's Lua keeps numbers as 32-bit floats");
static_assert(LUA_IDSIZE == 120, "the engine's Lua keeps chunk names of 120 characters");
