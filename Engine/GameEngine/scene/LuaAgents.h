// Agents in Lua: reading an agent from a script argument, and the metamethods
// of "AgentMetaTable", through which an agent's table reads and writes the
// keys of the agent's property set.
// Threads: main thread only. Nothing here raises a Lua error.
#pragma once

#include <vector>

#include "core/String.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "scene/SceneForward.h"

struct lua_State;

// The agent an argument names: a text is an agent name, an agent's table
// gives its agent; null for anything else or an agent that is gone.
Ptr<Agent> GetAgentFromScriptArg(lua_State* L, int index);
void InstallAgentMetamethods(lua_State* L);   // "__index" and "__newindex" on the table at the top
bool UseAgentMetatables();                    // the preference "Use Agent Metatables"
void PushAgentToScript(lua_State* L, Agent* agent);  // the agent's table; nil for none
// A table of the agents still alive, in order, from 1 (pushing may run Lua,
// so callers hand over weak references).
void PushAgentsAsTable(lua_State* L, const std::vector<WeakPtr<Agent>>& agents);
// A text argument (a number gives its text); the empty text for any other value.
String GetScriptArgText(lua_State* L, int index);
