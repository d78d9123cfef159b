// The legacy dialog functions that start, continue, wait for, stop and steer
// dialogs, select choices, register the interface's callbacks, set the
// chore agent remap and the behaviour switches, and change the background
// chores of a loaded resource.
#include "chore/Chore.h"
#include "containers/Map.h"
#include "dialog/legacy/DialogBranchInstance.h"
#include "dialog/legacy/DialogDialogInstance.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/LuaDialogGroup.h"
#include "dialog/legacy/TimedText.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace LuaDialog {
namespace {

// A request from the arguments (resource, name, branch name when more than
// two arguments are given), after the stack is emptied; the new id, or -1.
int32_t RunFromArgs(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  const String branch = lua_gettop(L) > 2 ? ScriptArguments::TextArg(L, 3) : String();
  lua_settop(L, 0);
  return DialogManager::RunDialog(resource, name, branch);
}

// The calling script thread waits until the instance of the id finishes,
// and the function yields it. Without an id (-1) nothing is waited for, but
// the thread still yields once and goes on at the next frame. A call outside
// a script thread of this state (nothing there can wait) returns at once.
int WaitAndYield(lua_State* L, int32_t id) {
  lua_settop(L, 0);
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (!thread || ScriptManager::GetCurrentThreadState() != L) return 0;
  if (id != -1) ScriptManager::WaitForDialog(thread, id, -1);
  return lua_yieldk(L, 0, 0, nullptr);
}

// The instance the first argument names: nil gives the current dialog's.
DialogInstance* InstanceOrCurrentArg(lua_State* L) {
  if (lua_isnil(L, 1)) return DialogManager::GetCurrentInstance();
  return DialogManager::GetInstance(ScriptArguments::IntArg(L, 1));
}

// Hands the Lua function name the first argument gives to the interface.
int SetUICallback(lua_State* L, void (*set)(const String&)) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  set(name);
  return 0;
}

// Sets one behaviour bit; the stack is left as it was.
int SetBehavior(lua_State* L, uint32_t bit) {
  DialogManager::mBehaviorFlags |= bit;
  return lua_gettop(L);
}

}  // namespace

// --- Starting and continuing ----------------------------------------------------------------------

int luaDialogRun(lua_State* L) {
  const int32_t id = RunFromArgs(L);
  lua_pushinteger(L, id);
  return lua_gettop(L);
}

int luaDialogRunAndWait(lua_State* L) { return WaitAndYield(L, RunFromArgs(L)); }

int luaDialogContinue(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const String dialog = ScriptArguments::TextArg(L, 2);
  const String branch = ScriptArguments::TextArg(L, 3);
  lua_settop(L, 0);
  lua_pushboolean(L, DialogManager::Continue(id, dialog, branch) ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogContinueAndWait(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const String dialog = ScriptArguments::TextArg(L, 2);
  const String branch = ScriptArguments::TextArg(L, 3);
  lua_settop(L, 0);
  if (!DialogManager::Continue(id, dialog, branch)) return 0;
  return WaitAndYield(L, id);
}

int luaDialogWait(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  if (!DialogManager::GetInstance(id)) return 0;
  return WaitAndYield(L, id);
}

// --- Stopping -----------------------------------------------------------------------------------

int luaDialogStop(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, DialogManager::Stop(id) ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogStopAll(lua_State* L) {
  lua_settop(L, 0);
  DialogManager::StopAll();
  return 0;
}

// --- Steering a running instance ------------------------------------------------------------------

int luaDialogSetBranch(lua_State* L) {
  DialogInstance* instance = InstanceOrCurrentArg(L);
  const String dialog = ScriptArguments::TextArg(L, 2);
  const String branch = ScriptArguments::TextArg(L, 3);
  lua_settop(L, 0);
  if (instance) instance->SetBranch(dialog, branch);
  return 0;
}

int luaDialogJumpToBranch(lua_State* L) {
  DialogInstance* instance = InstanceOrCurrentArg(L);
  const String branch = ScriptArguments::TextArg(L, 2);
  lua_settop(L, 0);
  DialogDialogInstance* dialog = instance ? instance->GetActiveDialogInstance() : nullptr;
  DialogBranchInstance* active = dialog ? dialog->GetActiveBranchInstance() : nullptr;
  const bool jumps = active && !branch.empty();
  if (jumps) active->RequestJump(branch);
  lua_pushboolean(L, jumps ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogSelectChoice(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const int32_t n = ScriptArguments::IntArg(L, 2);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  const bool selected = instance && n >= 1 && n <= instance->GetNumChoices();
  if (selected) instance->SelectChoice(n - 1);
  lua_pushboolean(L, selected ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogAdvanceCurrentLine(lua_State* L) {
  const bool all = lua_gettop(L) == 0 || ScriptArguments::IntArg(L, 1) == -1;
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  if (all)
    DialogManager::AdvanceAllCurrentLines();
  else
    DialogManager::AdvanceCurrentLine(id);
  return 0;
}

// --- State, remap and callbacks -------------------------------------------------------------------

int luaDialogClearRuntimeState(lua_State* L) {
  DialogManager::ClearRuntimeState();
  return lua_gettop(L);
}

int luaDialogSetChoreAgentRemap(lua_State* L) {
  Map<String, String> remap;
  const int count = lua_gettop(L);
  if (count % 2 == 0) {
    for (int index = 1; index < count; index += 2)
      remap[ScriptArguments::TextArg(L, index)] = ScriptArguments::TextArg(L, index + 1);
  }
  lua_settop(L, 0);
  DialogManager::SetChoreAgentRemap(remap);
  return 0;
}

int luaDialogSetExchangeRepeatedCallback(lua_State* L) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  DialogManager::SetExchangeRepeatedCallback(name);
  return 0;
}

int luaDialogUISetNewChoiceCallback(lua_State* L) { return SetUICallback(L, &DialogUI::SetNewChoiceCallback); }
int luaDialogUISetDlgBeginCallback(lua_State* L) { return SetUICallback(L, &DialogUI::SetDlgBeginCallback); }
int luaDialogUISetDlgEndCallback(lua_State* L) { return SetUICallback(L, &DialogUI::SetDlgEndCallback); }
int luaDialogUISetBranchBeginCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddBranchBeginCallback); }
int luaDialogUISetBranchEndCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddBranchEndCallback); }
int luaDialogUISetItemBeginCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddItemBeginCallback); }
int luaDialogUISetItemEndCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddItemEndCallback); }
int luaDialogUISetExchangeBeginCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddExchangeBeginCallback); }
int luaDialogUISetExchangeEndCallback(lua_State* L) { return SetUICallback(L, &DialogUI::AddExchangeEndCallback); }
int luaDialogUISetDlgTestCallback(lua_State* L) { return SetUICallback(L, &DialogUI::SetDlgTestCallback); }

// --- Behaviour switches -----------------------------------------------------------------------------

int luaDialogSetBCEnterItemBehavior(lua_State* L) { return SetBehavior(L, DialogManager::eBehavior_BCEnterItem); }
int luaDialogSetBCItemExecuteBehavior(lua_State* L) { return SetBehavior(L, DialogManager::eBehavior_BCItemExecute); }
int luaDialogSetBGChoreBehaviorVersion2(lua_State* L) { return SetBehavior(L, DialogManager::eBehavior_BGChoreVersion2); }
int luaDialogSetAllowDispTextForEmptyExchangesBehavior(lua_State* L) {
  return SetBehavior(L, DialogManager::eBehavior_AllowDispTextForEmptyExchanges);
}

int luaTimedTextUseCreateChores(lua_State* L) {
  TimedText::sTimedTextFlags |= TimedText::eUseCreateChores;
  return lua_gettop(L);
}

int luaDialogSanityCheck(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

// --- Background chores of a loaded resource -----------------------------------------------------------

int luaDialogSetDialogBackgroundChore(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String dialogName = ScriptArguments::TextArg(L, 2);
  const Handle<Chore> chore = GetHandleFromScriptArg<Chore>(L, 3);
  lua_settop(L, 0);
  DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  if (!res || !chore.IsLoaded()) return 0;
  if (const Ptr<DialogDialog> dialog = res->FindDialogByName(dialogName)) dialog->mhBackgroundChore = chore;
  return 0;
}

int luaDialogSetBranchBackgroundChore(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String dialogName = ScriptArguments::TextArg(L, 2);
  const String branchName = ScriptArguments::TextArg(L, 3);
  const Handle<Chore> chore = GetHandleFromScriptArg<Chore>(L, 4);
  lua_settop(L, 0);
  DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  if (!res || !chore.IsLoaded()) return 0;
  const Ptr<DialogDialog> dialog = res->FindDialogByName(dialogName);
  if (const Ptr<DialogBranch> branch = dialog ? dialog->FindBranchByName(branchName) : Ptr<DialogBranch>())
    branch->mhBackgroundChore = chore;
  return 0;
}

}  // namespace LuaDialog
