// The editing functions of the node-dialog group. Dialogs are read-only at
// run time, so each one reads its arguments (the dialog and the object may
// be loaded on the way), drops them and answers a fixed empty value: nil for
// the three that would make or fill a node, false for the setters. Nothing
// is created, renamed or assigned an id.
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"

namespace LuaDlg {
namespace {

enum class EditArg { kText, kBool, kInt, kNumber };

// Reads the dialog (1), the object (2, unless withObject is false) and the
// further arguments as the function declares them, then empties the stack.
template <size_t N>
void ReadEditArgs(lua_State* L, bool withObject, const EditArg (&rest)[N]) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  int next = 2;
  if (withObject) {
    DlgNode* node = nullptr;
    DlgChild* child = nullptr;
    DlgResolveNodeArg(L, next++, dlg, node, child);
  }
  for (const EditArg kind : rest) {
    switch (kind) {
      case EditArg::kText: (void)ScriptArguments::TextArg(L, next); break;
      case EditArg::kBool: (void)ScriptArguments::BoolArg(L, next); break;
      case EditArg::kInt: (void)ScriptArguments::IntArg(L, next); break;
      case EditArg::kNumber: (void)ScriptArguments::NumberArg(L, next); break;
    }
    ++next;
  }
  lua_settop(L, 0);
}

int AnswerNil(lua_State* L) {
  lua_pushnil(L);
  return lua_gettop(L);
}

int AnswerFalse(lua_State* L) {
  lua_pushboolean(L, 0);
  return lua_gettop(L);
}

constexpr EditArg kText1[] = {EditArg::kText};
constexpr EditArg kText2[] = {EditArg::kText, EditArg::kText};
constexpr EditArg kText3[] = {EditArg::kText, EditArg::kText, EditArg::kText};
constexpr EditArg kRuleBool[] = {EditArg::kText, EditArg::kText, EditArg::kBool};
constexpr EditArg kRuleInt[] = {EditArg::kText, EditArg::kText, EditArg::kInt};
constexpr EditArg kRuleNumber[] = {EditArg::kText, EditArg::kText, EditArg::kNumber};
constexpr EditArg kNumber1[] = {EditArg::kNumber};

}  // namespace

int luaDlgAddNode(lua_State* L) {
  ReadEditArgs(L, false, kText3);
  return AnswerNil(L);
}
int luaDlgInsertNode(lua_State* L) {
  ReadEditArgs(L, true, kText1);
  return AnswerNil(L);
}
int luaDlgTextNodeSetText(lua_State* L) {
  ReadEditArgs(L, true, kText1);
  return AnswerNil(L);
}
int luaDlgSetJumpData(lua_State* L) {
  ReadEditArgs(L, true, kText2);
  return AnswerFalse(L);
}
int luaDlgSetChore(lua_State* L) {
  ReadEditArgs(L, true, kText1);
  return AnswerFalse(L);
}
int luaDlgSetBoolRuleCondition(lua_State* L) {
  ReadEditArgs(L, true, kRuleBool);
  return AnswerFalse(L);
}
int luaDlgNodeSetBoolRuleVisibility(lua_State* L) {
  ReadEditArgs(L, true, kRuleBool);
  return AnswerFalse(L);
}
int luaDlgNodeSetIntRuleVisibility(lua_State* L) {
  ReadEditArgs(L, true, kRuleInt);
  return AnswerFalse(L);
}
int luaDlgNodeSetFloatRuleVisibility(lua_State* L) {
  ReadEditArgs(L, true, kRuleNumber);
  return AnswerFalse(L);
}
int luaDlgSetNodeName(lua_State* L) {
  ReadEditArgs(L, true, kText1);
  return AnswerFalse(L);
}
int luaDlgSetScriptText(lua_State* L) {
  ReadEditArgs(L, true, kText1);
  return AnswerFalse(L);
}
int luaDlgAddExchangeText(lua_State* L) {
  ReadEditArgs(L, true, kText2);
  return AnswerFalse(L);
}
int luaDlgSetTimeCondition(lua_State* L) {
  ReadEditArgs(L, true, kNumber1);
  return AnswerFalse(L);
}
int luaDlgSetSequenceNodeData(lua_State* L) {
  ReadEditArgs(L, true, kText2);
  return AnswerFalse(L);
}

}  // namespace LuaDlg
