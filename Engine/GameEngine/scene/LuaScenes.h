// Scenes in Lua: reading a scene from a script argument, and the quoting
// that turns a script's text into a Lua string literal for a set-up call.
// Threads: main thread only. Nothing here raises a Lua error.
#pragma once

#include "core/String.h"
#include "scene/SceneForward.h"

struct lua_State;

// The scene an argument names: a scene name (".scene" added when the name
// has no extension; loaded on demand), a scene handle's table, a scene's
// table, or an agent's table (its scene); null for anything else.
Scene* GetSceneFromScriptArg(lua_State* L, int index);
// text as a Lua string literal, escaped as Lua's "%q" does.
String QuoteLuaString(const String& text);
