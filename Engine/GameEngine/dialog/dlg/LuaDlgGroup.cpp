// The node-dialog script-function group: the shared converters and the
// registration of all 70 functions in their fixed order.
#include "dialog/dlg/LuaDlgGroup.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "handles/HandleObjectInfo.h"
#include "resources/ResourceAddress.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_NodeDialogs = true;

namespace LuaDlg {

bool HasManager() { return DlgManager::Get() != nullptr; }

Handle<Dlg> GetDlgHandleFromScriptArg(lua_State* L, int index) {
  MetaClassDescription* type = GetTypeDescription<Dlg>();
  const int valueType = lua_type(L, index);
  if (valueType == LUA_TSTRING || valueType == LUA_TNUMBER) {
    String name = ScriptArguments::TextArg(L, index);
    const uint32_t dot = name.rfind('.');
    if (dot == String::npos)
      name += ".dlog";
    else if (dot + 1 == name.size())
      name += "dlog";
    return Handle<Dlg>(HandleBase::CreateForAddress(ResourceAddress(name), type));
  }
  if (IsSymbolScriptArg(L, index)) {
    Symbol name;
    GetSymbolFromScriptArg(name, L, index);
    return Handle<Dlg>(HandleBase::CreateForAddress(ResourceAddress(name), type));
  }
  if (!IsScriptObjectTable(L, index)) return Handle<Dlg>();
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, index, true);
  if (!record || record->mpDescription != GetTypeDescription<HandleObjectInfo>() || !record->mpObject)
    return Handle<Dlg>();
  auto* info = static_cast<HandleObjectInfo*>(record->mpObject);
  // Only a dialog is read as a dialog: another resource must never be.
  if (info->mpObjectDescription != type) return Handle<Dlg>();
  return Handle<Dlg>(info);
}

void GetDlgObjIDOrNameFromScriptArg(lua_State* L, int index, DlgObjID& id, Symbol& name) {
  id = DlgObjID::Null;
  name = Symbol();
  uint64_t value = 0;
  Symbol read;
  GetDlgIdFromScriptArg(L, index, value, read);
  if (read != Symbol()) {
    name = read;
    return;
  }
  // The id text (a number is always a name); no digits read as the null id.
  if (lua_type(L, index) == LUA_TSTRING && value != 0) id = DlgObjID(Symbol(value));
}

void DlgResolveNodeArg(lua_State* L, int index, const Handle<Dlg>& dlg, DlgNode*& node, DlgChild*& child) {
  node = nullptr;
  child = nullptr;
  DlgObjID id;
  Symbol name;
  GetDlgObjIDOrNameFromScriptArg(L, index, id, name);
  Dlg* dialog = dlg.Get();
  if (!dialog) return;
  if (name != Symbol()) {
    node = dialog->FirstNodeNamed(name);
    if (!node) child = dialog->FindChildByName(name);
    return;
  }
  if (id.IsNull()) return;
  node = dialog->FindNode(id);
  if (!node) child = dialog->FindChild(id);
}

void PushDlgObjIDToScript(lua_State* L, const DlgObjID& id) { PushDlgIdToScript(L, id.mID.GetCRC()); }

bool PushDialogObject(lua_State* L, const Handle<Dlg>& dlg) {
  if (!dlg.GetHandleObjectInfo()) return false;
  Ptr<ScriptObject> object = ScriptManager::GetScriptObjectForHandle(dlg);
  return object && object->PushTable(L) > 0;
}

void DlgPushNodeTable(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg) {
  lua_createtable(L, 0, 4);
  const int table = lua_gettop(L);
  PushDlgObjIDToScript(L, id);
  lua_setfield(L, table, "Node ID");
  PushDlgObjIDToScript(L, id);
  lua_setfield(L, table, "NodeID");
  if (PushDialogObject(L, dlg)) lua_setfield(L, table, "Dlog");
  Symbol type;
  if (Dlg* dialog = dlg.Get()) {
    if (DlgNode* node = dialog->FindNode(id)) {
      if (Ptr<DlgNodeClassInfo> info = node->GetClassName()) type = info->mName;
    } else if (DlgChild* child = dialog->FindChild(id)) {
      if (Ptr<DlgChildClassInfo> info = child->GetClassName()) type = info->mName;
    }
  }
  PushSymbolToScript(L, type);
  lua_setfield(L, table, "Type");
}

int32_t KindArg(lua_State* L, int index) { return Dlg::NodeClassIDFromName(ScriptArguments::TextArg(L, index)); }

Symbol SymbolArg(lua_State* L, int index) {
  Symbol symbol;
  const int valueType = lua_type(L, index);
  if (valueType == LUA_TSTRING || valueType == LUA_TNUMBER || IsSymbolScriptArg(L, index))
    GetSymbolFromScriptArg(symbol, L, index);
  return symbol;
}

}  // namespace LuaDlg

namespace {

using namespace LuaDlg;
using ScriptFunctionGroups::gNodeDialogs;

// The fixed registration order.
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetBehaviorAllowEndlessLangAliasChain", luaDlgSetBehaviorAllowEndlessLangAliasChain);
SCRIPT_FUNCTION(gNodeDialogs, "DlgEnable20System", luaDlgEnable20System);
SCRIPT_FUNCTION(gNodeDialogs, "DlgIs20SystemEnabled", luaDlgIs20SystemEnabled);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddCallbackChoicesAvailable", luaDlgAddCallbackChoicesAvailable);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddCallbackChoicesChanged", luaDlgAddCallbackChoicesChanged);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddCallbackDialogBegin", luaDlgAddCallbackDialogBegin);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddCallbackDialogEnd", luaDlgAddCallbackDialogEnd);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetCallbackNodeBegin", luaDlgSetCallbackNodeBegin);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetCallbackNodeEnd", luaDlgSetCallbackNodeEnd);
SCRIPT_FUNCTION(gNodeDialogs, "DlgRun", luaDlgRun);
SCRIPT_FUNCTION(gNodeDialogs, "DlgRunAndWait", luaDlgRunAndWait);
SCRIPT_FUNCTION(gNodeDialogs, "DlgWait", luaDlgWait);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetCurPlaybackController", luaDlgGetCurPlaybackController);
SCRIPT_FUNCTION(gNodeDialogs, "DlgIsRunning", luaDlgIsRunning);
SCRIPT_FUNCTION(gNodeDialogs, "DlgStop", luaDlgStop);
SCRIPT_FUNCTION(gNodeDialogs, "DlgStopAfterNodeCompletes", luaDlgStopAfterNodeCompletes);
SCRIPT_FUNCTION(gNodeDialogs, "DlgPause", luaDlgPause);
SCRIPT_FUNCTION(gNodeDialogs, "DlgResume", luaDlgResume);
SCRIPT_FUNCTION(gNodeDialogs, "DlgClearRuntimeState", luaDlgClearRuntimeState);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetTrace", luaDlgSetTrace);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetChoices", luaDlgGetChoices);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSelectChoice", luaDlgSelectChoice);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetCurrentDialog", luaDlgGetCurrentDialog);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetCurrentNode", luaDlgGetCurrentNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgChoiceLeadsToUnplayedNode", luaDlgChoiceLeadsToUnplayedNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgFindNode", luaDlgFindNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeGetNextNode", luaDlgNodeGetNextNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeGetPrevNode", luaDlgNodeGetPrevNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeGetParentNode", luaDlgNodeGetParentNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeGetChildNodes", luaDlgNodeGetChildNodes);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeGetJumpTarget", luaDlgNodeGetJumpTarget);
SCRIPT_FUNCTION(gNodeDialogs, "DlgObjectLeadsToUnplayedNode", luaDlgObjectLeadsToUnplayedNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgEvaluateToNode", luaDlgEvaluateToNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgEvaluateToNodeMultiType", luaDlgEvaluateToNodeMultiType);
SCRIPT_FUNCTION(gNodeDialogs, "DlgCollectNodesOfType", luaDlgCollectNodesOfType);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetChainHeadNodes", luaDlgGetChainHeadNodes);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetNodeName", luaDlgGetNodeName);
SCRIPT_FUNCTION(gNodeDialogs, "DlgIsObjVisible", luaDlgIsObjVisible);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetObjUserPropsValue", luaDlgGetObjUserPropsValue);
SCRIPT_FUNCTION(gNodeDialogs, "DlgUserPropIsLocal", luaDlgUserPropIsLocal);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetTextNodeText", luaDlgGetTextNodeText);
SCRIPT_FUNCTION(gNodeDialogs, "DlgExchangeGetChore", luaDlgExchangeGetChore);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetExchangeNodeText", luaDlgGetExchangeNodeText);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetExchangeNodeTextIDs", luaDlgGetExchangeNodeTextIDs);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetExchangeNodeSpeakers", luaDlgGetExchangeNodeSpeakers);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetExchangeNodeSpeakerNames", luaDlgGetExchangeNodeSpeakerNames);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetExchangeChoreAgentRemap", luaDlgSetExchangeChoreAgentRemap);
SCRIPT_FUNCTION(gNodeDialogs, "DlgClearExchangeChoreAgentRemap", luaDlgClearExchangeChoreAgentRemap);
SCRIPT_FUNCTION(gNodeDialogs, "DlgChoicesGetDisplayProps", luaDlgChoicesGetDisplayProps);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetJumpBehavior", luaDlgGetJumpBehavior);
SCRIPT_FUNCTION(gNodeDialogs, "DlgStartGetOutputIndex", luaDlgStartGetOutputIndex);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetScriptNodeBlockingDefault", luaDlgSetScriptNodeBlockingDefault);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddNode", luaDlgAddNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetJumpData", luaDlgSetJumpData);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetChore", luaDlgSetChore);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetBoolRuleCondition", luaDlgSetBoolRuleCondition);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeSetBoolRuleVisibility", luaDlgNodeSetBoolRuleVisibility);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeSetIntRuleVisibility", luaDlgNodeSetIntRuleVisibility);
SCRIPT_FUNCTION(gNodeDialogs, "DlgNodeSetFloatRuleVisibility", luaDlgNodeSetFloatRuleVisibility);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetNodeName", luaDlgSetNodeName);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetScriptText", luaDlgSetScriptText);
SCRIPT_FUNCTION(gNodeDialogs, "DlgAddExchangeText", luaDlgAddExchangeText);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetTimeCondition", luaDlgSetTimeCondition);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetSequenceNodeData", luaDlgSetSequenceNodeData);
SCRIPT_FUNCTION(gNodeDialogs, "DlgInsertNode", luaDlgInsertNode);
SCRIPT_FUNCTION(gNodeDialogs, "DlgTextNodeSetText", luaDlgTextNodeSetText);
SCRIPT_FUNCTION(gNodeDialogs, "DlgSetObjUserPropsValue", luaDlgSetObjUserPropsValue);
SCRIPT_FUNCTION(gNodeDialogs, "DlgFindAliases", luaDlgFindAliases);
SCRIPT_FUNCTION(gNodeDialogs, "DlgGetActorAgentNames", luaDlgGetActorAgentNames);
SCRIPT_FUNCTION(gNodeDialogs, "DlgPreload", luaDlgPreload);

}  // namespace
