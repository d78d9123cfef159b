// The engine-wide script functions (group "Engine"): engine state, modes and
// resets. Every function reads its arguments with Lua's own conversions and
// never raises a Lua error.
//
// Provisional: only the functions the engine program can serve today are
// registered (quitting); the rest of the group comes with the engine-wide
// script functions.
#include "platform/GameWindow.h"
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Engine = true;

namespace {

using ScriptFunctionGroups::gEngine;

// Posts the quit message (code 1) to the main thread; the main loop ends at
// its next message pump. Answers its own arguments.
int luaEngineQuit(lua_State* L) {
  GameWindow::PostQuitMessage(1);
  return lua_gettop(L);
}

}  // namespace

SCRIPT_FUNCTION(gEngine, "EngineQuit", luaEngineQuit);
