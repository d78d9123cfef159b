// The six synchronised-file-system script functions. Each reads its
// arguments, empties the stack, works on SyncFs::Manager::Get (made, and its
// folders built, on first use) and returns what it pushed. Callbacks are Lua
// functions named by text, called later on the main thread through queued
// script calls: the completion with (success, last error), the progress with
// (fraction 0 to 1, bytes done, bytes in total).
//
// Threads: main thread.
#include "online/SyncFs.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_SyncFs = true;

namespace {

using namespace ScriptArguments;
using ScriptFunctionGroups::gSyncFs;

int luaSyncFsLoad(lua_State* L) {
  (void)TextArg(L, 1);
  lua_settop(L, 0);
  return 0;
}

int luaSyncFsCancel(lua_State* L) {
  lua_settop(L, 0);
  SyncFs::Manager::Get().Cancel();
  return 0;
}

// The byte count as a script number (a 32-bit float: exact up to 2^24).
int luaSyncFsSize(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, static_cast<lua_Number>(SyncFs::Manager::Get().GetSize(name)));
  return 1;
}

int luaSyncFsAsync(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const String completion = count >= 2 ? TextArg(L, 2) : String();
  const String progress = count >= 3 ? TextArg(L, 3) : String();
  lua_settop(L, 0);
  SyncFs::Manager::Get().QueueRequest(name, completion, progress);
  return 0;
}

int luaSyncFsRefreshAsync(lua_State* L) { return luaSyncFsAsync(L); }

int luaSyncFsErase(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  SyncFs::Manager::Get().Erase(name);
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gSyncFs, "SyncFsLoad", luaSyncFsLoad);
SCRIPT_FUNCTION(gSyncFs, "SyncFsCancel", luaSyncFsCancel);
SCRIPT_FUNCTION(gSyncFs, "SyncFsSize", luaSyncFsSize);
SCRIPT_FUNCTION(gSyncFs, "SyncFsAsync", luaSyncFsAsync);
SCRIPT_FUNCTION(gSyncFs, "SyncFsRefreshAsync", luaSyncFsRefreshAsync);
SCRIPT_FUNCTION(gSyncFs, "SyncFsErase", luaSyncFsErase);
