// The trace, debugging and SQL script functions (groups "Trace" and "SQL").
// None has an effect: there is no database, trace output, debugger break,
// memory check, object tracking or statistics switch behind them. They exist
// so that scripts which call them run unchanged, and they answer what those
// scripts expect (their own arguments, or false for a connection).
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Trace = true;

namespace {

using ScriptFunctionGroups::gSql;
using ScriptFunctionGroups::gTrace;

int ReturnArguments(lua_State* L) { return lua_gettop(L); }
int NoResults(lua_State*) { return 0; }

int luaTrace(lua_State* L) {
  if (lua_isstring(L, 1)) {
    // Trace output is switched off: the text and flag are read and dropped.
    (void)ScriptArguments::BoolArg(L, 2);
    (void)ScriptArguments::TextArg(L, 1);
  }
  return 0;
}

int luaBreakIntoDebugger(lua_State* L) { return ReturnArguments(L); }
int luaValidateMemory(lua_State* L) { return ReturnArguments(L); }
int luaTrackR7Object(lua_State* L) { return NoResults(L); }
int luaDisableStats(lua_State* L) { return NoResults(L); }

// No connection is ever made: the arguments come back followed by false.
int luaSQLConnect(lua_State* L) {
  lua_pushboolean(L, 0);
  return lua_gettop(L);
}

int luaSQLDisconnect(lua_State* L) { return ReturnArguments(L); }
int luaSQLSetLanguage(lua_State* L) { return NoResults(L); }

int luaSQLSetProjectName(lua_State* L) {
  (void)ScriptArguments::TextArg(L, 1);
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gTrace, "Trace", luaTrace);
SCRIPT_FUNCTION(gTrace, "BreakIntoDebugger", luaBreakIntoDebugger);
SCRIPT_FUNCTION(gTrace, "ValidateMemory", luaValidateMemory);
SCRIPT_FUNCTION(gTrace, "TrackR7Object", luaTrackR7Object);
SCRIPT_FUNCTION(gTrace, "DisableStats", luaDisableStats);

SCRIPT_FUNCTION(gSql, "SQLConnect", luaSQLConnect);
SCRIPT_FUNCTION(gSql, "SQLDisconnect", luaSQLDisconnect);
SCRIPT_FUNCTION(gSql, "SQLSetLanguage", luaSQLSetLanguage);
SCRIPT_FUNCTION(gSql, "SQLSetProjectName", luaSQLSetProjectName);
