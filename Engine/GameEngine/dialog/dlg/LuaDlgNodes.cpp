// The node-dialog functions that walk a dialog's graph without playing it:
// finding an object, following its links (next, previous, parent, children,
// jump target, chain heads), simple node facts, and the executor's two
// searches. Nothing here changes the dialog.
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeStart.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"

namespace LuaDlg {
namespace {

const Symbol kCutFolderName("cut");

// The arguments every function here starts with: the dialog (1) and the
// object (2), resolved.
struct DlgObjectArgs {
  Handle<Dlg> mDlg;
  DlgNode* mpNode = nullptr;
  DlgChild* mpChild = nullptr;

  DlgObjectArgs(lua_State* L, int dlgIndex, int objectIndex) : mDlg(GetDlgHandleFromScriptArg(L, dlgIndex)) {
    DlgResolveNodeArg(L, objectIndex, mDlg, mpNode, mpChild);
  }
};

// Pushes the descriptor of the node with that id in the dialog, or nil.
int PushNodeOrNil(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg) {
  Dlg* dialog = dlg.Get();
  if (!id.IsNull() && dialog && dialog->FindNode(id))
    DlgPushNodeTable(L, id, dlg);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int PushNil(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

// The top of the chain holding the node: the object its first node hangs
// under (normally a child). A chain whose links loop gives the null id.
DlgObjID FindChainHead(const Dlg& dlg, const DlgObjID& nodeID) {
  DlgObjID current = nodeID;
  for (int32_t steps = 0; steps <= dlg.GetNumNodes(); ++steps) {
    const DlgObjID previous = dlg.GetPrevNodeID(current);
    if (previous.IsNull()) return current;
    current = previous;
  }
  return DlgObjID::Null;
}

}  // namespace

int luaDlgFindNode(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  if (!HasManager()) return PushNil(L);
  DlgObjID id;
  if (args.mpNode)
    id = args.mpNode->GetID();
  else if (args.mpChild)
    id = args.mpChild->GetID();
  if (id.IsNull()) return PushNil(L);
  DlgPushNodeTable(L, id, args.mDlg);
  return lua_gettop(L);
}

int luaDlgNodeGetNextNode(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  if (!HasManager()) return PushNil(L);
  if (args.mpNode && !args.mpNode->GetID().IsNull()) return PushNodeOrNil(L, args.mpNode->mNext.GetID(), args.mDlg);
  if (args.mpChild && !args.mpChild->GetID().IsNull()) return PushNodeOrNil(L, args.mpChild->mLink.GetID(), args.mDlg);
  return PushNil(L);
}

int luaDlgNodeGetPrevNode(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  if (!HasManager() || !args.mpNode || args.mpNode->GetID().IsNull()) return PushNil(L);
  const DlgObjID previous = args.mpNode->mPrev.GetID();
  Dlg* dialog = args.mDlg.Get();
  if (previous.IsNull() || !dialog) return PushNil(L);
  if (dialog->FindNode(previous)) return PushNodeOrNil(L, previous, args.mDlg);
  // The first node of a chain: its previous link names the child the chain
  // hangs under, which is answered only for a child kind without a name.
  DlgChild* child = dialog->FindChild(previous);
  const Ptr<DlgChildClassInfo> kind = child ? child->GetClassName() : nullptr;
  if (!kind || kind->mName != Symbol()) return PushNil(L);
  DlgPushNodeTable(L, previous, args.mDlg);
  return lua_gettop(L);
}

int luaDlgNodeGetParentNode(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  if (!HasManager() || args.mpNode || !args.mpChild || args.mpChild->GetID().IsNull()) return PushNil(L);
  return PushNodeOrNil(L, args.mpChild->mParent.GetID(), args.mDlg);
}

int luaDlgNodeGetChildNodes(lua_State* L) {
  const bool visibleOnly = lua_gettop(L) == 3 && ScriptArguments::BoolArg(L, 3);
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  DlgNode* node = args.mpNode;
  if (!HasManager() || !node || node->GetID().IsNull() || !args.mDlg.Get()) return PushNil(L);
  DlgChildSetPtrSet sets;
  node->CollectChildSets(&sets);
  lua_createtable(L, 0, 0);
  const int table = lua_gettop(L);
  int32_t count = 0;
  bool any = false;
  for (const Ptr<DlgChildSet>& set : sets) {
    MetaClassDescription* childType = set->GetChildTypeDescription();
    const char* key = childType == GetTypeDescription<DlgChoicesChildPre>()    ? "PreChoice"
                      : childType == GetTypeDescription<DlgChoicesChildPost>() ? "PostChoice"
                                                                               : nullptr;
    for (int32_t i = 0; i < set->GetNumChildren(); ++i) {
      const Ptr<DlgChild> child = set->GetChild(i);
      if (!child) continue;
      if (visibleOnly && !IsChildVisible(args.mDlg, node, child.get())) continue;
      DlgPushNodeTable(L, child->GetID(), args.mDlg);
      if (key) {
        lua_setfield(L, table, key);
      } else {
        lua_rawseti(L, table, ++count);
      }
      any = true;
    }
  }
  if (!any) return PushNil(L);
  return lua_gettop(L);
}

int luaDlgNodeGetJumpTarget(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  auto* jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
  Dlg* dialog = args.mDlg.Get();
  if (!HasManager() || !jump || !dialog) return PushNil(L);
  if (jump->mJumpTargetClass == DlgNodeJump::eToParent) {
    const DlgObjID head = FindChainHead(*dialog, jump->GetID());
    if (head.IsNull()) return PushNil(L);
    return PushNodeOrNil(L, dialog->GetOwnerNodeID(head), args.mDlg);
  }
  if (jump->mJumpTargetClass != DlgNodeJump::eToName || jump->mJumpToName == Symbol()) return PushNil(L);
  const Handle<Dlg> target = jump->mhJumpToDlg.HasObjectName() ? jump->mhJumpToDlg : args.mDlg;
  Dlg* targetDialog = target.Get();
  DlgNode* found = targetDialog ? targetDialog->FirstNodeNamed(jump->mJumpToName) : nullptr;
  if (!found) return PushNil(L);
  DlgPushNodeTable(L, found->GetID(), target);
  return lua_gettop(L);
}

int luaDlgObjectLeadsToUnplayedNode(lua_State* L) {
  const int32_t kind = KindArg(L, 1);
  const DlgObjectArgs args(L, 2, 3);
  const int32_t depth = ScriptArguments::IntArg(L, 4);
  lua_settop(L, 0);
  bool leads = false;
  Dlg* dialog = args.mDlg.Get();
  if (HasManager() && kind != 20 && dialog && depth >= 0) {
    DlgObjID start;
    if (args.mpNode)
      start = args.mpNode->GetID();
    else if (args.mpChild)
      start = dialog->GetOwnerNodeID(args.mpChild->GetID());
    if (!start.IsNull()) leads = ProbeLeadsToUnplayedNode(args.mDlg, kind, start, DlgObjID::Null, depth);
  }
  lua_pushboolean(L, leads ? 1 : 0);
  return lua_gettop(L);
}

int luaDlgCollectNodesOfType(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  const int32_t kind = KindArg(L, 3);
  const bool textMode = ScriptArguments::BoolArg(L, 4);
  lua_settop(L, 0);
  Dlg* dialog = args.mDlg.Get();
  if (!HasManager() || !dialog || kind == 20) return PushNil(L);
  DlgObjID nodeID;
  DlgObjID childID;
  if (args.mpNode) {
    nodeID = args.mpNode->GetID();
  } else if (args.mpChild) {
    childID = args.mpChild->GetID();
    if (childID.IsNull()) return PushNil(L);
    nodeID = dialog->GetOwnerNodeID(childID);
  }
  if (nodeID.IsNull()) return PushNil(L);
  DCArray<DlgStructs::DlgObjIDAndDlg> found;
  ProbeCollectNodes(args.mDlg, kind, nodeID, childID, textMode, found);
  if (found.GetSize() == 0) return PushNil(L);
  lua_createtable(L, found.GetSize(), 0);
  const int table = lua_gettop(L);
  for (int32_t i = 0; i < found.GetSize(); ++i) {
    DlgPushNodeTable(L, found[i].mID, found[i].mDlg);
    lua_rawseti(L, table, i + 1);
  }
  return lua_gettop(L);
}

int luaDlgGetChainHeadNodes(lua_State* L) {
  const String filter = lua_gettop(L) > 1 ? ScriptArguments::TextArg(L, 2) : String();
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  lua_settop(L, 0);
  Dlg* dialog = HasManager() ? dlg.Get() : nullptr;
  if (!dialog) return 0;
  const Symbol filterName = filter.empty() ? Symbol() : Symbol(filter);
  lua_createtable(L, 0, 0);
  const int table = lua_gettop(L);
  int32_t count = 0;
  for (int32_t f = 0; f < dialog->GetNumFolders(); ++f) {
    DlgFolder* folder = dialog->GetFolder(f);
    if (!folder || folder->mName == kCutFolderName) continue;
    if (!filter.empty() && folder->mName != filterName) continue;
    for (int32_t i = 0; i < folder->GetNumChildren(); ++i) {
      const Ptr<DlgChild> child = folder->GetChild(i);
      if (!child || child->mLink.GetID().IsNull()) continue;
      PushDlgObjIDToScript(L, child->mLink.GetID());
      lua_rawseti(L, table, ++count);
    }
  }
  return lua_gettop(L);
}

int luaDlgGetNodeName(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  // Node names are kept only as Symbols, whose text is gone.
  lua_pushstring(L, "?anonymous?");
  return lua_gettop(L);
}

int luaDlgGetJumpBehavior(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  auto* jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
  const char* behavior = nullptr;
  if (HasManager() && jump) {
    switch (jump->mJumpBehavior) {
      case DlgNodeJump::eJumpAndExecute: behavior = "Jump"; break;
      case DlgNodeJump::eJumpExecuteAndReturn: behavior = "JumpAndReturn"; break;
      case DlgNodeJump::eReturn: behavior = "Return"; break;
      default: break;
    }
  }
  if (behavior)
    lua_pushstring(L, behavior);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDlgStartGetOutputIndex(lua_State* L) {
  const DlgObjectArgs args(L, 1, 2);
  lua_settop(L, 0);
  auto* start = HasManager() ? dynamic_cast<DlgNodeStart*>(args.mpNode) : nullptr;
  lua_pushinteger(L, start ? start->GetOutputIndex() : -1);
  return lua_gettop(L);
}

}  // namespace LuaDlg
