// The node-dialog functions that switch the system on, start, wait for,
// stop, pause and resume runs, look at what a run plays, read and take its
// offered choices, and register the scripts' callbacks. A run is named by
// the id DlgRun answered.
//
// The switch, the callbacks, the chore agent remap, the Script nodes'
// blocking default and the trace switch work without the node-dialog
// manager; everything else answers as for an unknown run when there is none.
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChoiceInstance.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgNodeInstanceChore.h"
#include "dialog/dlg/DlgNodeInstanceExchange.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "handles/FunctionBase.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptWakeCallback.h"

namespace LuaDlg {
namespace {

// Appends a call of the global function the first argument names.
int AddLuaCallback(lua_State* L, Callbacks& list) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  list.AddLuaCallback(name);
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

// The manager's run with the id, or null (also without a manager).
Ptr<DlgInstance> FindRun(int32_t id) {
  DlgManager* manager = DlgManager::Get();
  return manager ? manager->FindInstance(id) : Ptr<DlgInstance>();
}

// DlgRun's steps: the dialog (1) and the object (2) read, the stack
// emptied, a run started at the node or at the chain the child heads; the
// run's id, or -1.
int32_t StartRunFromArgs(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNode* node = nullptr;
  DlgChild* child = nullptr;
  DlgResolveNodeArg(L, 2, dlg, node, child);
  lua_settop(L, 0);
  DlgManager* manager = DlgManager::Get();
  Dlg* dialog = dlg.Get();
  if (!manager || !dialog || (!node && !child)) return -1;
  const Ptr<DlgContext> context(new DlgContext(dlg, DlgContext::eModeRun, manager, Ptr<PropertySet>()));
  if (node) return manager->RunDialog(context, node->GetID(), false);
  return manager->RunDialogFromChild(context, dialog->GetOwnerNodeID(child->GetID()), child->GetID(), false);
}

// The calling script thread waits until the run with the id goes away and
// the function yields it. No run (-1), or a call outside a script thread of
// this state (nothing there can wait), returns at once with no results.
int WaitForRun(lua_State* L, int32_t id) {
  lua_settop(L, 0);
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (id == -1 || !thread || ScriptManager::GetCurrentThreadState() != L) return 0;
  ScriptManager::WaitForDialog(thread, -1, id);
  if (!thread->IsSleeping()) return 0;
  return lua_yieldk(L, 0, 0, nullptr);
}

// The node instance that plays for the run the first argument names (the
// current node instance's active instance), after the stack is emptied; null
// when there is none.
// A helper of these functions rather than a run's accessor: only the script
// functions ask for it, and they read the run id from the stack first.
Ptr<DlgNodeInstance> ActiveNodeInstanceArg(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  const Ptr<DlgInstance> run = FindRun(id);
  Ptr<DlgNodeInstance> active;
  if (run && run->mpCurrentNodeInstance) run->mpCurrentNodeInstance->GetActiveInstance(active);
  return active;
}

// The controller a chore or exchange node instance plays on, or null.
// Here rather than on the node instances: only these functions ask, and the
// two kinds that hold a controller keep it in their own members.
PlaybackController* HeldPlaybackController(DlgNodeInstance* instance) {
  if (auto* chore = dynamic_cast<DlgNodeInstanceChore*>(instance)) return chore->mpController.get();
  if (auto* exchange = dynamic_cast<DlgNodeInstanceExchange*>(instance)) return exchange->mpController.get();
  return nullptr;
}

// The choices the run of that id offers, in offering order.
void ActiveChoices(int32_t id, DCArray<Ptr<DlgChoiceInstance>>& out) {
  if (const Ptr<DlgInstance> run = FindRun(id)) DlgNodeInstanceChoices::GetActiveChoices(Ptr<DlgContext>(run.get()), out);
}

// The offered choice of the run whose input condition has that id, or null.
Ptr<DlgChoiceInstance> FindChoice(int32_t id, int32_t choiceID) {
  DCArray<Ptr<DlgChoiceInstance>> choices;
  ActiveChoices(id, choices);
  for (const Ptr<DlgChoiceInstance>& choice : choices) {
    int32_t inputID = 0;
    if (choice->GetInputConditionID(&inputID) && inputID == choiceID) return choice;
  }
  return Ptr<DlgChoiceInstance>();
}

}  // namespace

// --- Waits ------------------------------------------------------------------------------------------

bool AddRunWaiter(ScriptObject* thread, int32_t runID) {
  const Ptr<DlgInstance> run = FindRun(runID);
  if (!run || !thread) return false;
  run->mWaiterCallbacks.AddCallback(new ScriptDialogWakeCallback(thread, &ScriptObject::OnDlgFinished));
  return true;
}

void RemoveRunWaiter(ScriptObject* thread, int32_t runID) {
  if (const Ptr<DlgInstance> run = FindRun(runID)) run->mWaiterCallbacks.RemoveCallbacksForTarget(thread);
}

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

int luaDlgAddCallbackChoicesAvailable(lua_State* L) { return AddLuaCallback(L, DlgManager::sChoicesAvailableCallbacks); }
int luaDlgAddCallbackChoicesChanged(lua_State* L) { return AddLuaCallback(L, DlgManager::sChoicesChangedCallbacks); }
int luaDlgAddCallbackDialogBegin(lua_State* L) { return AddLuaCallback(L, DlgManager::sDialogBeginCallbacks); }
int luaDlgAddCallbackDialogEnd(lua_State* L) { return AddLuaCallback(L, DlgManager::sDialogEndCallbacks); }
int luaDlgSetCallbackNodeBegin(lua_State* L) { return SetNodeCallback(L, DlgManager::sNodeBeginCallbacks); }
int luaDlgSetCallbackNodeEnd(lua_State* L) { return SetNodeCallback(L, DlgManager::sNodeEndCallbacks); }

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

int luaDlgRun(lua_State* L) {
  const int32_t id = StartRunFromArgs(L);
  lua_pushinteger(L, id);
  return lua_gettop(L);
}

int luaDlgRunAndWait(lua_State* L) { return WaitForRun(L, StartRunFromArgs(L)); }

int luaDlgWait(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  return WaitForRun(L, FindRun(id) ? id : -1);
}

int luaDlgIsRunning(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, FindRun(id) ? 1 : 0);
  return lua_gettop(L);
}

int luaDlgStop(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const bool fireEndCallbacks = lua_gettop(L) == 2 ? ScriptArguments::BoolArg(L, 2) : true;
  lua_settop(L, 0);
  if (DlgManager* manager = DlgManager::Get()) manager->Stop(id, true, fireEndCallbacks);
  return 0;
}

int luaDlgStopAfterNodeCompletes(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  if (DlgManager* manager = DlgManager::Get()) manager->StopAfterNodeCompletes(id);
  return 0;
}

int luaDlgPause(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  if (DlgManager* manager = DlgManager::Get()) manager->Pause(id);
  return 0;
}

int luaDlgResume(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  if (DlgManager* manager = DlgManager::Get()) manager->Resume(id);
  return 0;
}

int luaDlgClearRuntimeState(lua_State* L) {
  if (HasManager()) DlgManager::ClearRuntimeState();
  return lua_gettop(L);
}

int luaDlgGetCurrentNode(lua_State* L) {
  const Ptr<DlgNodeInstance> active = ActiveNodeInstanceArg(L);
  const WeakPtr<DlgNode> node = active ? active->GetNode() : WeakPtr<DlgNode>();
  if (DlgNode* playing = node.Get())
    PushDlgObjIDToScript(L, playing->GetID());
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDlgGetCurrentDialog(lua_State* L) {
  const Ptr<DlgNodeInstance> active = ActiveNodeInstanceArg(L);
  const Handle<Dlg> dlg = active ? Handle<Dlg>(active->mhDlg) : Handle<Dlg>();
  if (!dlg.IsLoaded() || !PushDialogObject(L, dlg)) lua_pushnil(L);
  return lua_gettop(L);
}

int luaDlgGetCurPlaybackController(lua_State* L) {
  const Ptr<DlgNodeInstance> active = ActiveNodeInstanceArg(L);
  PlaybackController* controller = HeldPlaybackController(active.get());
  if (controller)
    LuaControllers::PushController(L, controller);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDlgGetChoices(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const bool timed = lua_gettop(L) == 2 && ScriptArguments::BoolArg(L, 2);
  lua_settop(L, 0);
  // Everything is read before anything is pushed: reading a choice's text
  // walks the dialog, which may run Lua on this state.
  struct Listed {
    Ptr<DlgChoiceInstance> mChoice;
    int32_t mID = 0;
    float mRemaining = 0.0f;
    float mDuration = 0.0f;
    String mText;
  };
  DCArray<Listed> listed;
  DCArray<Ptr<DlgChoiceInstance>> choices;
  ActiveChoices(id, choices);
  for (const Ptr<DlgChoiceInstance>& choice : choices) {
    Listed entry;
    entry.mChoice = choice;
    if (timed ? !choice->GetTimeCondition(&entry.mID, &entry.mRemaining, &entry.mDuration)
              : !choice->GetInputConditionID(&entry.mID))
      continue;
    entry.mText = choice->GetText();
    entry.mText.RemoveBracketedText();
    listed.Add(entry);
  }
  lua_settop(L, 0);
  lua_createtable(L, listed.GetSize(), 0);
  const int table = lua_gettop(L);
  int32_t count = 0;
  for (const Listed& item : listed) {
    DlgChoiceInstance* choice = item.mChoice.get();
    lua_createtable(L, 0, 8);
    const int entry = lua_gettop(L);
    lua_pushinteger(L, item.mID);
    lua_setfield(L, entry, "Choice ID");
    PushDlgObjIDToScript(L, choice->mChoiceID);
    lua_setfield(L, entry, "Choice Object ID");
    ScriptArguments::PushText(L, item.mText);
    lua_setfield(L, entry, "First Line");
    if (PushDialogObject(L, Handle<Dlg>(choice->mhDlg))) lua_setfield(L, entry, "Dlog");
    if (timed) {
      lua_pushnumber(L, item.mDuration);
      lua_setfield(L, entry, "Total");
      lua_pushnumber(L, item.mRemaining);
      lua_setfield(L, entry, "Remaining");
    }
    for (const String* key : {&kChoiceDisplayTextKey, &kChoiceIconKey}) {
      if (!choice->mDisplayProps.ExistKey(Symbol(*key), true)) continue;
      PushPropertyValue(L, &choice->mDisplayProps, Symbol(*key), false);
      lua_setfield(L, entry, key->c_str());
    }
    lua_rawseti(L, table, ++count);
  }
  return lua_gettop(L);
}

int luaDlgSelectChoice(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const int32_t choiceID = ScriptArguments::IntArg(L, 2);
  lua_settop(L, 0);
  if (FindChoice(id, choiceID)) DlgConditionInstanceInput::SetInputState(choiceID, true);
  return 0;
}

int luaDlgChoiceLeadsToUnplayedNode(lua_State* L) {
  const int32_t kind = KindArg(L, 1);
  const int32_t id = ScriptArguments::IntArg(L, 2);
  const int32_t choiceID = ScriptArguments::IntArg(L, 3);
  const int32_t depth = ScriptArguments::IntArg(L, 4);
  lua_settop(L, 0);
  bool leads = false;
  if (const Ptr<DlgChoiceInstance> choice = FindChoice(id, choiceID)) {
    const Handle<Dlg> dlg(choice->mhDlg);
    if (kind != 20 && dlg.IsLoaded() && !choice->mChoicesNodeID.IsNull() && !choice->mChoiceID.IsNull() && depth >= 0)
      leads = ProbeLeadsToUnplayedNode(dlg, kind, choice->mChoicesNodeID, choice->mChoiceID, depth);
  }
  lua_pushboolean(L, leads ? 1 : 0);
  return lua_gettop(L);
}

}  // namespace LuaDlg
