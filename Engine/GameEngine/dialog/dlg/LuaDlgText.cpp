// The node-dialog functions over a dialog's language side: a Text node's
// text, an Exchange node's chore and lines (text, ids, speakers), the display
// properties of a Choices node's choices, the agents of all speakers, and
// preloading what a dialog needs from a node on.
//
// Lines are read in the current game language through their proxies. The
// three line lists take a line only when its flags hold kLineListed, and
// leave out those that hold kLineHidden unless every line is asked for.
#include <string>

#include "chore/Chore.h"
#include "containers/Set.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeText.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "dialog/dlg/DlgVisitorPropCollector.h"
#include "dialog/dlg/LuaDlgGroup.h"
#include "handles/PropertySet.h"
#include "resources/PreloadPackage.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptPropertyValues.h"

namespace LuaDlg {
namespace {

// Bits of a line's flags word (the line's "Is Voiced" and "Is Silent").
constexpr uint32_t kLineListed = 0x8;   // the line may be listed
constexpr uint32_t kLineHidden = 0x10;  // listed only when every line is asked for

// Tells ListLines which part of a kept line goes into the result; the filtering is the same for
// all three.
enum class LineValue { kText, kID, kSpeaker };

// The exchange an object argument names, or null.
DlgNodeExchange* ExchangeArg(lua_State* L, const Handle<Dlg>& dlg, int index) {
  DlgNode* node = nullptr;
  DlgChild* child = nullptr;
  DlgResolveNodeArg(L, index, dlg, node, child);
  // The cast gives null for a null node as well as for a node of another kind, so callers need
  // only one test.
  return dynamic_cast<DlgNodeExchange*>(node);
}

// The three line lists: arguments dialog, object and (unless the function
// has none) the all-lines flag.
int ListLines(lua_State* L, LineValue value, bool hasAllFlag) {
  // Every argument has to be read before the stack is emptied below. A function without the flag
  // never looks at argument 3 and so always leaves hidden lines out.
  const bool all = hasAllFlag && ScriptArguments::BoolArg(L, 3);
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNodeExchange* exchange = ExchangeArg(L, dlg, 2);
  lua_settop(L, 0);
  DCArray<int32_t> ids;
  // Without a manager or an exchange the id list stays empty and the function answers nil just
  // below, so the loop can use exchange without testing it again.
  if (HasManager() && exchange) exchange->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, &ids);
  if (ids.GetSize() == 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 0);
  const int table = lua_gettop(L);
  int32_t count = 0;
  for (const int32_t id : ids) {
    const DlgLine* line = exchange->FindLine(id);
    if (!line) continue;
    const LanguageResProxy& proxy = line->mLangResProxy;
    const uint32_t flags = proxy.GetFlags(true);
    // Flags 0x8 are always listed, 0x18 only when all is set, and 0x10 or 0 never, because the
    // all-lines flag lifts the hidden bit but not the need for the listed bit.
    if (!(flags & kLineListed) || (!all && (flags & kLineHidden))) continue;
    switch (value) {
      case LineValue::kText: ScriptArguments::PushText(L, proxy.GetText(true)); break;
      // The id goes out as decimal text, so a script gets "1234" and not a number.
      case LineValue::kID: lua_pushstring(L, std::to_string(proxy.mID).c_str()); break;
      case LineValue::kSpeaker: ScriptArguments::PushText(L, proxy.GetPrefix(true)); break;
    }
    // Storing pops the value, which leaves the table on top for the next line. The counter moves
    // only for kept lines, so the list runs 1, 2, 3 without gaps even when lines in between are
    // skipped.
    lua_rawseti(L, table, ++count);
  }
  // If the filter dropped every line, the empty table is replaced by nil, so scripts see the same
  // answer as for an exchange without lines.
  if (count == 0) {
    lua_settop(L, 0);
    lua_pushnil(L);
  }
  return lua_gettop(L);
}

// Leaves exactly one new table on the stack, an empty one for an empty set. The texts come in the
// set's order, each once.
void PushTextList(lua_State* L, const Set<String>& texts) {
  lua_createtable(L, static_cast<int>(texts.size()), 0);
  const int table = lua_gettop(L);
  int32_t count = 0;
  for (const String& text : texts) {
    ScriptArguments::PushText(L, text);
    lua_rawseti(L, table, ++count);
  }
}

}  // namespace

int luaDlgGetTextNodeText(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNode* node = nullptr;
  DlgChild* child = nullptr;
  DlgResolveNodeArg(L, 2, dlg, node, child);
  lua_settop(L, 0);
  // A missing manager, an unresolved node and a node of another kind all end as null here, and the
  // script then gets an empty string, not nil.
  auto* text = HasManager() ? dynamic_cast<DlgNodeText*>(node) : nullptr;
  ScriptArguments::PushText(L, text ? text->mLangResProxy.GetText(true) : String());
  return lua_gettop(L);
}

int luaDlgExchangeGetChore(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNodeExchange* exchange = ExchangeArg(L, dlg, 2);
  lua_settop(L, 0);
  Chore* chore = HasManager() && exchange ? exchange->mhChore.Get() : nullptr;
  if (chore)
    ScriptArguments::PushText(L, chore->mName);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDlgGetExchangeNodeText(lua_State* L) { return ListLines(L, LineValue::kText, true); }
int luaDlgGetExchangeNodeTextIDs(lua_State* L) { return ListLines(L, LineValue::kID, true); }
int luaDlgGetExchangeNodeSpeakers(lua_State* L) { return ListLines(L, LineValue::kSpeaker, false); }

// Unlike the speaker list made by ListLines, this one ignores the line flags, names each speaker
// once however many lines they have, and answers an empty table instead of nil when there is
// nothing to list.
int luaDlgGetExchangeNodeSpeakerNames(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNodeExchange* exchange = ExchangeArg(L, dlg, 2);
  lua_settop(L, 0);
  Set<String> speakers;
  if (HasManager() && exchange && !exchange->GetID().IsNull()) {
    DCArray<int32_t> ids;
    exchange->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, &ids);
    for (const int32_t id : ids) {
      if (const DlgLine* line = exchange->FindLine(id)) speakers.insert(line->mLangResProxy.GetPrefix(true));
    }
  }
  PushTextList(L, speakers);
  return lua_gettop(L);
}

// Answers a table keyed by the choice's object id, whose values are tables holding the display
// text and icon properties found for that choice. Each choice is walked twice: first to see
// whether it leads anywhere, then to collect. The answer is nil when no choice gets through.
int luaDlgChoicesGetDisplayProps(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  DlgNode* node = nullptr;
  DlgChild* child = nullptr;
  DlgResolveNodeArg(L, 2, dlg, node, child);
  lua_settop(L, 0);
  DlgManager* manager = DlgManager::Get();
  if (!manager || !node || !dlg.Get()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  const Symbol displayTextKey(kChoiceDisplayTextKey);
  const Symbol iconKey(kChoiceIconKey);
  const Handle<PropertySet> presentation = GetChoicePresentationModule();
  // Reachability: the choice must lead to a node of a kind that holds
  // control (class flag 1). Collection: the walk through the choice up to a
  // Jump gathers the display properties met on the way.
  DlgNodeCriteria reach;
  reach.mClassFlags.mFlags = 1;
  DlgNodeCriteria collect;
  collect.mClassIDs.insert(DlgNodeJump::kClassID);
  collect.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent;

  DlgChildSetPtrSet sets;
  node->CollectChildSets(&sets);
  lua_createtable(L, 0, 0);
  const int table = lua_gettop(L);
  bool any = false;
  for (const Ptr<DlgChildSet>& set : sets) {
    MetaClassDescription* childType = set->GetChildTypeDescription();
    // The pre and post children of a Choices node are not choices a player could take, so their
    // whole sets are passed over.
    if (childType == GetTypeDescription<DlgChoicesChildPre>() || childType == GetTypeDescription<DlgChoicesChildPost>())
      continue;
    for (int32_t i = 0; i < set->GetNumChildren(); ++i) {
      const Ptr<DlgChild> choice = set->GetChild(i);
      // A child without a linked node has nowhere to start the reachability walk, so it is dropped
      // before any evaluation.
      if (!choice || choice->mLink.GetID().IsNull() || !IsChildVisible(dlg, node, choice.get())) continue;
      DlgStructs::DlgObjIDAndDlg reached;
      manager->EvaluateToNode(reached, NewProbeContext(dlg, DlgContext::eModeEvaluate), Handle<Dlg>(), reach,
                              choice->mLink.GetID(), false);
      if (reached.mID.IsNull()) continue;

      // The collecting walk gets a context of its own, so the visitor added here sees nothing of
      // the reachability walk above and nothing of other choices.
      const Ptr<DlgContext> context = NewProbeContext(dlg, DlgContext::eModeEvaluate);
      const Ptr<DlgContextVisitor> visitor = context->AddVisitor(&DlgVisitorPropCollectorFactory::sFactory);
      auto* collector = dynamic_cast<DlgVisitorPropCollector*>(visitor.get());
      if (!collector) continue;
      collector->mPropsKind = DlgObjectProps::eUserProps;
      // The presentation defaults go in before the walk, so they are there even for a choice whose
      // path brings no properties of its own.
      if (PropertySet* defaults = presentation.Get())
        collector->mCollectedProps.ImportKeyValues(*defaults, false, false, Handle<PropertySet>(), true);
      DlgStructs::DlgObjIDAndDlg ignored;
      // This walk starts from the child, not from its linked node as the first one did, so that
      // the choice itself is passed through. Where it ends does not matter; only what the
      // collector gathered is used.
      manager->EvaluateToNodeFromChild(ignored, context, Handle<Dlg>(), collect, node->GetID(), choice->GetID(),
                                       false);

      // The id is pushed first because lua_settable further down expects the key beneath the
      // value. Everything between must leave the stack balanced, with the entry table on top.
      PushDlgObjIDToScript(L, choice->GetID());
      lua_createtable(L, 0, 2);
      const int entry = lua_gettop(L);
      Set<Symbol> keys;
      collector->mCollectedProps.GetKeys(keys, false);
      for (const Symbol& key : keys) {
        // Only these two keys are passed on, as the field name is taken from the matching text
        // constant. Any other collected property is skipped.
        const String* name = key == displayTextKey ? &kChoiceDisplayTextKey : key == iconKey ? &kChoiceIconKey : nullptr;
        if (!name) continue;
        PushPropertyValue(L, &collector->mCollectedProps, key, false);
        lua_setfield(L, entry, name->c_str());
      }
      // Pops both the id and the entry table, leaving the result table on top for the next choice.
      lua_settable(L, table);
      any = true;
    }
  }
  if (!any) {
    lua_settop(L, 0);
    lua_pushnil(L);
  }
  return lua_gettop(L);
}

int luaDlgFindAliases(lua_State* L) {
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (Dlg* dialog = HasManager() ? dlg.Get() : nullptr) dialog->GetLangDB();
  return 0;
}

int luaDlgGetActorAgentNames(lua_State* L) {
  if (lua_gettop(L) > 1) (void)ScriptArguments::BoolArg(L, 2);  // changes nothing
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  lua_settop(L, 0);
  Dlg* dialog = HasManager() ? dlg.Get() : nullptr;
  // No dialog gives no result at all, while a dialog without agents gives an empty table.
  if (!dialog) return 0;
  Set<String> names;
  dialog->CollectActorAgentNames(names);
  PushTextList(L, names);
  return lua_gettop(L);
}

int luaDlgPreload(lua_State* L) {
  const int count = lua_gettop(L);
  // Arguments 4 and 5 are optional and are read only when the count says they are there; both fall
  // back to zero.
  const float window = count > 3 ? ScriptArguments::NumberArg(L, 4) : 0.0f;
  const int32_t priority = count > 4 ? ScriptArguments::IntArg(L, 5) : 0;
  const Handle<Dlg> dlg = GetDlgHandleFromScriptArg(L, 1);
  const float offset = ScriptArguments::NumberArg(L, 3);
  Dlg* dialog = HasManager() ? dlg.Get() : nullptr;
  if (dialog) {
    DlgNode* node = nullptr;
    DlgChild* child = nullptr;
    // The node argument is resolved only once the dialog is known to be there, so the stack must
    // stay filled until after this block.
    DlgResolveNodeArg(L, 2, dlg, node, child);
    PreloadPackage::RuntimeDataDialog* data = dialog->mhPreloadData.Get();
    // The script's priority is lowered by one: the default 0 is passed as -1, and 3 as 2. A dialog
    // without preload data, or an object that resolves to no node, does nothing.
    if (node && data) data->Preload(node->GetID(), offset, window, priority - 1);
  }
  lua_settop(L, 0);
  return 0;
}

}  // namespace LuaDlg
