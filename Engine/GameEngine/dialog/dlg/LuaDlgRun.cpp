// The node-dialog functions that switch the system on, start, wait for,
// stop, pause and resume runs, look at what a run plays, read and take its
// offered choices, and register the scripts' callbacks. A run is named by
// the id DlgRun answered.
//
// The switch, the callbacks, the chore agent remap, the Script nodes'
// blocking default and the trace switch work without the node-dialog
// manager; everything else answers as for an unknown run when there is none.
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgCallbacks.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "handles/FunctionBase.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"

namespace LuaDlg {
namespace {

// Appends a call of the global function the first argument names.
int AddLuaCallback(lua_State* L, Callbacks& list) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  list.AddCallback(new LUAFunction(name));
  return 0;
}

// Stores the function (argument 1) for the node kind (argument 2, "all" for
// every kind); an unknown kind stores nothing.
int SetNodeCallback(lua_State* L, Map<int32_t, String>& callbacks) {
  const String name = ScriptArguments::TextArg(L, 1);
  const int32_t kind = KindArg(L, 2);
  lua_settop(L, 0);
  if (kind != 20) callbacks[kind] = name;
  return 0;
}

}  // namespace

// --- Waits ------------------------------------------------------------------------------------------

// TODO(rt): the run's waiter list.
bool AddRunWaiter(ScriptObject*, int32_t) { return false; }
void RemoveRunWaiter(ScriptObject*, int32_t) {}

// --- The system switch and behaviour ------------------------------------------------------------------

int luaDlgSetBehaviorAllowEndlessLangAliasChain(lua_State* L) {
  if (DlgManager* manager = DlgManager::Get())
    manager->SetBehavior(DlgManager::eBehavior_AllowEndlessLangAliasChain, true);
  return lua_gettop(L);
}

int luaDlgEnable20System(lua_State* L) {
  lua_settop(L, 0);
  Dlg::Enable20System(true);
  return 0;
}

int luaDlgIs20SystemEnabled(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, Dlg::Is20SystemEnabled() ? 1 : 0);
  return 1;
}

int luaDlgSetTrace(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgSetScriptNodeBlockingDefault(lua_State* L) {
  const bool blocking = ScriptArguments::BoolArg(L, 1);
  lua_settop(L, 0);
  DlgNodeScript::SetBlockingDefault(blocking);
  return 0;
}

// --- Callbacks --------------------------------------------------------------------------------------

int luaDlgAddCallbackChoicesAvailable(lua_State* L) { return AddLuaCallback(L, gDlgChoicesAvailableCallbacks); }
int luaDlgAddCallbackChoicesChanged(lua_State* L) { return AddLuaCallback(L, gDlgChoicesChangedCallbacks); }
int luaDlgAddCallbackDialogBegin(lua_State* L) { return AddLuaCallback(L, gDlgDialogBeginCallbacks); }
int luaDlgAddCallbackDialogEnd(lua_State* L) { return AddLuaCallback(L, gDlgDialogEndCallbacks); }
int luaDlgSetCallbackNodeBegin(lua_State* L) { return SetNodeCallback(L, gDlgNodeBeginCallbacks); }
int luaDlgSetCallbackNodeEnd(lua_State* L) { return SetNodeCallback(L, gDlgNodeEndCallbacks); }

// --- The exchange chore agent remap -------------------------------------------------------------------

int luaDlgSetExchangeChoreAgentRemap(lua_State* L) {
  Map<String, String> remap;
  const int count = lua_gettop(L);
  if (count % 2 == 0) {
    for (int index = 1; index < count; index += 2)
      remap[ScriptArguments::TextArg(L, index)] = ScriptArguments::TextArg(L, index + 1);
  }
  lua_settop(L, 0);
  DlgNodeExchange::SetChoreAgentRemap(&remap);
  return 0;
}

int luaDlgClearExchangeChoreAgentRemap(lua_State* L) {
  lua_settop(L, 0);
  DlgNodeExchange::ClearChoreAgentRemap();
  return 0;
}

// --- Runs -------------------------------------------------------------------------------------------
// TODO(rt): the manager's runs; until they land no run exists.

int luaDlgRun(lua_State* L) {
  lua_settop(L, 0);
  lua_pushinteger(L, -1);
  return 1;
}

int luaDlgRunAndWait(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgWait(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgIsRunning(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  return 1;
}

int luaDlgStop(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgStopAfterNodeCompletes(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgPause(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgResume(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgClearRuntimeState(lua_State* L) { return lua_gettop(L); }

int luaDlgGetCurrentNode(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int luaDlgGetCurrentDialog(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int luaDlgGetCurPlaybackController(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int luaDlgGetChoices(lua_State* L) {
  lua_settop(L, 0);
  lua_createtable(L, 0, 0);
  return 1;
}

int luaDlgSelectChoice(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaDlgChoiceLeadsToUnplayedNode(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  return 1;
}

}  // namespace LuaDlg
