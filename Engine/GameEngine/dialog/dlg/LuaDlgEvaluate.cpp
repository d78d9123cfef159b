// The node-dialog functions that ask the run-time machinery about a dialog
// without playing it (where an evaluation from an object stops, whether an
// object is visible now), the user-property readers, and the run-time probes
// the other areas share. Every probe works in a temporary context drawn from
// the manager and releases all it made before it returns, so the game's
// dialog state is read, never changed.
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "handles/PropertySet.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptPropertyValues.h"

namespace LuaDlg {

// --- Probes ---------------------------------------------------------------------------------------

Ptr<DlgContext> NewProbeContext(const Handle<Dlg>& dlg, int32_t mode) {
  return Ptr<DlgContext>(new DlgContext(dlg, mode, DlgManager::Get(), Ptr<PropertySet>()));
}

namespace {

// The criteria of the script functions' searches: a node of any of the kinds.
DlgNodeCriteria KindCriteria(const DCArray<int32_t>& kinds) {
  DlgNodeCriteria criteria;
  for (const int32_t kind : kinds) criteria.mClassIDs.insert(kind);
  return criteria;
}

DlgNodeCriteria KindCriteria(int32_t kind) {
  DCArray<int32_t> kinds;
  kinds.Add(kind);
  return KindCriteria(kinds);
}

int32_t EvaluationMode(bool textMode) { return textMode ? DlgContext::eModeText : DlgContext::eModeEvaluate; }

}  // namespace

bool IsNodeVisible(const Handle<Dlg>& dlg, DlgNode* node) {
  const Ptr<DlgContext> context = NewProbeContext(dlg, DlgContext::eModeRun);
  Ptr<DlgNodeInstance> instance;
  node->CreateInstance(instance, context, Handle<Dlg>());
  return instance && instance->EvaluateVisibility(node, context);
}

bool IsChildVisible(const Handle<Dlg>& dlg, DlgNode* owner, DlgChild* child) {
  const Ptr<DlgContext> context = NewProbeContext(dlg, DlgContext::eModeRun);
  Ptr<DlgChildInstance> instance;
  child->CreateInstance(instance, context, Handle<Dlg>(), WeakPtr<DlgNode>(owner), child->GetID());
  return instance && instance->EvaluateVisibility(child, context);
}

bool ProbeLeadsToUnplayedNode(const Handle<Dlg>& dlg, int32_t kind, const DlgObjID& nodeID, const DlgObjID& childID,
                              int32_t depth) {
  DlgManager* manager = DlgManager::Get();
  if (!manager) return false;
  return manager->LeadsToUnplayedNode(NewProbeContext(dlg, DlgContext::eModeEvaluate), Handle<Dlg>(), KindCriteria(kind),
                                      nodeID, childID, depth, true);
}

void ProbeCollectNodes(const Handle<Dlg>& dlg, int32_t kind, const DlgObjID& nodeID, const DlgObjID& childID,
                       bool textMode, DCArray<DlgStructs::DlgObjIDAndDlg>& out) {
  if (DlgManager* manager = DlgManager::Get())
    manager->CollectNodes(out, NewProbeContext(dlg, EvaluationMode(textMode)), Handle<Dlg>(), KindCriteria(kind), nodeID,
                          childID, textMode);
}

bool ProbeEvaluateToNode(const Handle<Dlg>& dlg, const DCArray<int32_t>& kinds, bool textMode,
                         const DlgObjID& nodeID, const DlgObjID& childID, DlgStructs::DlgObjIDAndDlg& out) {
  DlgManager* manager = DlgManager::Get();
  if (!manager) return false;
  manager->EvaluateToNodeFromChild(out, NewProbeContext(dlg, EvaluationMode(textMode)), Handle<Dlg>(),
                                   KindCriteria(kinds), nodeID, childID, textMode);
  return !out.mID.IsNull();
}

namespace {

// The user property set of the object the arguments name, or null.
DlgObjectProps* UserPropsOf(DlgNode* node, DlgChild* child) {
  if (node) return &node->mDlgObjectProps;
  if (child) return &child->mDlgObjectProps;
  return nullptr;
}

// The evaluation's start: the node, or the node owning the child (entered
// through it); a folder child's owner is the null id.
void EvaluationStart(Dlg& dialog, DlgNode* node, DlgChild* child, DlgObjID& nodeID, DlgObjID& childID) {
  if (node) {
    nodeID = node->GetID();
    return;
  }
  childID = child->GetID();
  nodeID = dialog.GetOwnerNodeID(childID);
}

int PushFoundOrNil(lua_State* L, bool found, const DlgStructs::DlgObjIDAndDlg& object) {
  if (found)
    DlgPushNodeTable(L, object.mID, object.mDlg);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

// The dialog (argument 1) and the node or child (argument 2) a function is
// given, read after its other arguments; the stack is emptied.
struct ObjectArgs {
  Handle<Dlg> mhDlg;
  DlgNode* mpNode = nullptr;
  DlgChild* mpChild = nullptr;
};

ObjectArgs ReadObjectArgs(lua_State* L) {
  ObjectArgs args;
  args.mhDlg = GetDlgHandleFromScriptArg(L, 1);
  DlgResolveNodeArg(L, 2, args.mhDlg, args.mpNode, args.mpChild);
  lua_settop(L, 0);
  return args;
}

}  // namespace

// --- Script functions -----------------------------------------------------------------------------

int luaDlgEvaluateToNode(lua_State* L) {
  const int32_t kind = KindArg(L, 3);
  const bool textMode = ScriptArguments::BoolArg(L, 4);
  const ObjectArgs args = ReadObjectArgs(L);
  Dlg* dialog = args.mhDlg.Get();
  DlgStructs::DlgObjIDAndDlg found;
  bool any = false;
  if (HasManager() && dialog && (args.mpNode || args.mpChild)) {
    DCArray<int32_t> kinds;
    kinds.Add(kind);
    DlgObjID nodeID;
    DlgObjID childID;
    EvaluationStart(*dialog, args.mpNode, args.mpChild, nodeID, childID);
    any = ProbeEvaluateToNode(args.mhDlg, kinds, textMode, nodeID, childID, found);
  }
  return PushFoundOrNil(L, any, found);
}

int luaDlgEvaluateToNodeMultiType(lua_State* L) {
  DCArray<int32_t> kinds;
  for (int index = 3; index <= lua_gettop(L); ++index) {
    const int32_t kind = KindArg(L, index);
    bool known = false;
    for (const int32_t k : kinds) known = known || k == kind;
    if (!known) kinds.Add(kind);
  }
  const ObjectArgs args = ReadObjectArgs(L);
  Dlg* dialog = args.mhDlg.Get();
  DlgStructs::DlgObjIDAndDlg found;
  bool any = false;
  if (HasManager() && dialog && (args.mpNode || args.mpChild)) {
    DlgObjID nodeID;
    DlgObjID childID;
    EvaluationStart(*dialog, args.mpNode, args.mpChild, nodeID, childID);
    any = ProbeEvaluateToNode(args.mhDlg, kinds, false, nodeID, childID, found);
  }
  return PushFoundOrNil(L, any, found);
}

int luaDlgIsObjVisible(lua_State* L) {
  const ObjectArgs args = ReadObjectArgs(L);
  bool visible = false;
  Dlg* dialog = args.mhDlg.Get();
  if (HasManager() && dialog) {
    if (args.mpNode) {
      visible = IsNodeVisible(args.mhDlg, args.mpNode);
    } else if (args.mpChild) {
      // A folder child has no owning node and is never visible.
      if (DlgNode* owner = dialog->FindNode(dialog->GetOwnerNodeID(args.mpChild->GetID())))
        visible = IsChildVisible(args.mhDlg, owner, args.mpChild);
    }
  }
  lua_pushboolean(L, visible ? 1 : 0);
  return lua_gettop(L);
}

int luaDlgGetObjUserPropsValue(lua_State* L) {
  const Symbol key = SymbolArg(L, 3);
  const ObjectArgs args = ReadObjectArgs(L);
  DlgObjectProps* props = HasManager() && key != Symbol() ? UserPropsOf(args.mpNode, args.mpChild) : nullptr;
  if (!props || !props->HasProps(DlgObjectProps::eUserProps)) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  PushPropertyValue(L, props->GetProps(DlgObjectProps::eUserProps), key, false);
  return lua_gettop(L);
}

int luaDlgUserPropIsLocal(lua_State* L) {
  const Symbol key = SymbolArg(L, 3);
  const ObjectArgs args = ReadObjectArgs(L);
  bool local = false;
  DlgObjectProps* props = HasManager() && key != Symbol() ? UserPropsOf(args.mpNode, args.mpChild) : nullptr;
  if (props) {
    // Asking makes the (empty) user set of an object that had none.
    PropertySet* set = props->GetProps(DlgObjectProps::eUserProps);
    local = set && set->ExistKey(key, false);
  }
  lua_pushboolean(L, local ? 1 : 0);
  return lua_gettop(L);
}

int luaDlgSetObjUserPropsValue(lua_State* L) {
  (void)SymbolArg(L, 3);
  (void)ReadObjectArgs(L);
  lua_pushboolean(L, 0);
  return lua_gettop(L);
}

}  // namespace LuaDlg
