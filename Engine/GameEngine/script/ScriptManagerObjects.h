// The metamethods the script manager gives the tables of engine objects
// ("__tostring") and the userdata of records Lua owns ("__gc"). Called by
// ScriptManager::Initialize with each metatable on the stack top.
// Threads: main thread only.
#pragma once
#include <cstdint>

struct lua_State;

namespace ScriptManagerObjects {
void InstallMetamethods(lua_State* L, int32_t metatableIndex);  // ScriptManager::MetatableIndex
}  // namespace ScriptManagerObjects
