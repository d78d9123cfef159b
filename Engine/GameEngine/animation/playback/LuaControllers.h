// Argument and result helpers shared by the controller and animation script
// functions (LuaControllers.cpp, LuaAnimation.cpp). Main thread only.
#pragma once

#include <cstdint>

struct lua_State;
class PlaybackController;

namespace LuaControllers {
PlaybackController* ControllerArgument(lua_State* L, int index);  // the controller named, or null
int32_t PriorityArgument(lua_State* L, int index);                // truncated, held to int32; NaN 0
void PushController(lua_State* L, PlaybackController* controller); // its script object, or nil
// The running script thread waits for the controller's end (yields); outside
// a script thread of L: a Lua error and no wait. Answers the results.
int WaitFor(lua_State* L, PlaybackController* controller);
}  // namespace LuaControllers
