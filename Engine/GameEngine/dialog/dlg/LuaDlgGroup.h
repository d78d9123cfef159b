// The node-dialog script functions: 70 Lua globals of the group
// ScriptFunctionGroups::gNodeDialogs. LuaDlgGroup.cpp registers them in
// their fixed order; their bodies live by area:
//   LuaDlgRun.cpp       running, waiting for and controlling runs, choices,
//                       callbacks, the exchange chore agent remap
//   LuaDlgNodes.cpp     walking a dialog's nodes and children without running it
//   LuaDlgEvaluate.cpp  evaluation, visibility and user properties
//   LuaDlgText.cpp      line text, exchanges, speakers, choice display, preloading
//   LuaDlgEdit.cpp      the editing functions, which change nothing here
//
// Every function reads its arguments by position, empties the Lua stack,
// pushes its results and answers their count; the exceptions say so. None
// raises a Lua error or writes a message: an argument of the wrong type reads
// as an empty value, and a failure is an empty answer (nil, false, -1, the
// empty string, an empty table or no result). Every function but the few
// that do not need the node-dialog manager gives that empty answer when no
// manager exists (the node-dialog system is off).
//
// How scripts name things:
//   a dialog    its resource name (".dlog" added when the name has no
//               extension), a Symbol of the name, or the table of a loaded
//               dialog's script object (a resource of another type gives the
//               empty handle);
//   an object   "dlg_id: " followed by the decimal 64-bit id, or a name (any
//               other text, a number read as its text, or a Symbol); a node
//               is looked for first, then a child;
//   answers     ids come back as the same "dlg_id: " text, objects as a
//               descriptor table {"Node ID", "NodeID", "Dlog", "Type"}.
//
// Threads: main thread only, inside Lua calls (script threads are coroutines
// of the main state).
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgStructs.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

struct lua_State;
class Dlg;
class DlgChild;
class DlgContext;
class DlgNode;
class ScriptObject;

namespace LuaDlg {

// --- Shared converters ----------------------------------------------------------------------
bool HasManager();                                        // the node-dialog manager exists
// The dialog an argument names (see the header block); the empty handle
// for anything else. Nothing is loaded yet.
Handle<Dlg> GetDlgHandleFromScriptArg(lua_State* L, int index);
// The object reference at index: an id text gives the id (0 digits: the
// null id), anything else a name; neither leaves the null id and the
// empty name.
void GetDlgObjIDOrNameFromScriptArg(lua_State* L, int index, DlgObjID& id, Symbol& name);
// The node the reference names in the dialog (loaded when its handle
// allows), else the child; both null when nothing matches.
void DlgResolveNodeArg(lua_State* L, int index, const Handle<Dlg>& dlg, DlgNode*& node, DlgChild*& child);
// Pushes the descriptor of a node or child of the dialog.
void DlgPushNodeTable(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg);
void PushDlgObjIDToScript(lua_State* L, const DlgObjID& id);  // "dlg_id: <decimal id>"
// Pushes the script object of the dialog's resource; false (nothing pushed)
// when there is none.
bool PushDialogObject(lua_State* L, const Handle<Dlg>& dlg);
int32_t KindArg(lua_State* L, int index);                 // a node-kind name's class id (20: unknown)
// A string (a number as its text) hashed, or a Symbol; the empty Symbol
// for anything else (no report).
Symbol SymbolArg(lua_State* L, int index);

// --- Run-time probes (LuaDlgEvaluate.cpp) ------------------------------------------------------
// Each works in a temporary context of the dialog on the manager's id
// generator and state, and lets go of everything it made before returning.
// The manager must exist.
// A new context for the dialog in the mode (1 run, 2 evaluate, 3 text).
Ptr<DlgContext> NewProbeContext(const Handle<Dlg>& dlg, int32_t mode);
bool IsNodeVisible(const Handle<Dlg>& dlg, DlgNode* node);
bool IsChildVisible(const Handle<Dlg>& dlg, DlgNode* owner, DlgChild* child);
// Whether an unplayed node of the kind lies behind the node (entered through
// the child when it is not null) within depth further Choices nodes.
bool ProbeLeadsToUnplayedNode(const Handle<Dlg>& dlg, int32_t kind, const DlgObjID& nodeID,
                              const DlgObjID& childID, int32_t depth);
// The nodes of the kind an evaluation (text mode when asked) from the node
// (through the child when it is not null) meets, in meeting order.
void ProbeCollectNodes(const Handle<Dlg>& dlg, int32_t kind, const DlgObjID& nodeID, const DlgObjID& childID,
                       bool textMode, DCArray<DlgStructs::DlgObjIDAndDlg>& out);
// The first node meeting any of the class ids that an evaluation (text mode
// when asked) from the node (through the child when it is not null) meets;
// false when none.
bool ProbeEvaluateToNode(const Handle<Dlg>& dlg, const DCArray<int32_t>& kinds, bool textMode,
                         const DlgObjID& nodeID, const DlgObjID& childID, DlgStructs::DlgObjIDAndDlg& out);

// --- The script-thread waits on runs (the script layer's dialog hooks) ------------------------
// Wakes the thread when the run of that id goes away; false when there is
// no such run (nothing registered).
bool AddRunWaiter(ScriptObject* thread, int32_t runID);
void RemoveRunWaiter(ScriptObject* thread, int32_t runID);  // a wait ended some other way

// --- Running and controlling dialogs (LuaDlgRun.cpp) ------------------------------------------
int luaDlgSetBehaviorAllowEndlessLangAliasChain(lua_State* L);
int luaDlgEnable20System(lua_State* L);
int luaDlgIs20SystemEnabled(lua_State* L);
int luaDlgAddCallbackChoicesAvailable(lua_State* L);
int luaDlgAddCallbackChoicesChanged(lua_State* L);
int luaDlgAddCallbackDialogBegin(lua_State* L);
int luaDlgAddCallbackDialogEnd(lua_State* L);
int luaDlgSetCallbackNodeBegin(lua_State* L);
int luaDlgSetCallbackNodeEnd(lua_State* L);
int luaDlgRun(lua_State* L);
int luaDlgRunAndWait(lua_State* L);
int luaDlgWait(lua_State* L);
int luaDlgGetCurPlaybackController(lua_State* L);
int luaDlgIsRunning(lua_State* L);
int luaDlgStop(lua_State* L);
int luaDlgStopAfterNodeCompletes(lua_State* L);
int luaDlgPause(lua_State* L);
int luaDlgResume(lua_State* L);
int luaDlgClearRuntimeState(lua_State* L);
int luaDlgSetTrace(lua_State* L);
int luaDlgGetChoices(lua_State* L);
int luaDlgSelectChoice(lua_State* L);
int luaDlgGetCurrentDialog(lua_State* L);
int luaDlgGetCurrentNode(lua_State* L);
int luaDlgChoiceLeadsToUnplayedNode(lua_State* L);
int luaDlgSetExchangeChoreAgentRemap(lua_State* L);
int luaDlgClearExchangeChoreAgentRemap(lua_State* L);
int luaDlgSetScriptNodeBlockingDefault(lua_State* L);

// --- Node navigation and queries (LuaDlgNodes.cpp) --------------------------------------------
int luaDlgFindNode(lua_State* L);
int luaDlgNodeGetNextNode(lua_State* L);
int luaDlgNodeGetPrevNode(lua_State* L);
int luaDlgNodeGetParentNode(lua_State* L);
int luaDlgNodeGetChildNodes(lua_State* L);
int luaDlgNodeGetJumpTarget(lua_State* L);
int luaDlgObjectLeadsToUnplayedNode(lua_State* L);
int luaDlgCollectNodesOfType(lua_State* L);
int luaDlgGetChainHeadNodes(lua_State* L);
int luaDlgGetNodeName(lua_State* L);
int luaDlgGetJumpBehavior(lua_State* L);
int luaDlgStartGetOutputIndex(lua_State* L);

// --- Evaluation, visibility and user properties (LuaDlgEvaluate.cpp) ---------------------------
int luaDlgEvaluateToNode(lua_State* L);
int luaDlgEvaluateToNodeMultiType(lua_State* L);
int luaDlgIsObjVisible(lua_State* L);
int luaDlgGetObjUserPropsValue(lua_State* L);
int luaDlgUserPropIsLocal(lua_State* L);
int luaDlgSetObjUserPropsValue(lua_State* L);

// --- Text, exchanges, speakers and preloading (LuaDlgText.cpp) ---------------------------------
int luaDlgGetTextNodeText(lua_State* L);
int luaDlgExchangeGetChore(lua_State* L);
int luaDlgGetExchangeNodeText(lua_State* L);
int luaDlgGetExchangeNodeTextIDs(lua_State* L);
int luaDlgGetExchangeNodeSpeakers(lua_State* L);
int luaDlgGetExchangeNodeSpeakerNames(lua_State* L);
int luaDlgChoicesGetDisplayProps(lua_State* L);
int luaDlgFindAliases(lua_State* L);
int luaDlgGetActorAgentNames(lua_State* L);
int luaDlgPreload(lua_State* L);

// --- Building and editing: no effect (LuaDlgEdit.cpp) ------------------------------------------
int luaDlgAddNode(lua_State* L);
int luaDlgSetJumpData(lua_State* L);
int luaDlgSetChore(lua_State* L);
int luaDlgSetBoolRuleCondition(lua_State* L);
int luaDlgNodeSetBoolRuleVisibility(lua_State* L);
int luaDlgNodeSetIntRuleVisibility(lua_State* L);
int luaDlgNodeSetFloatRuleVisibility(lua_State* L);
int luaDlgSetNodeName(lua_State* L);
int luaDlgSetScriptText(lua_State* L);
int luaDlgAddExchangeText(lua_State* L);
int luaDlgSetTimeCondition(lua_State* L);
int luaDlgSetSequenceNodeData(lua_State* L);
int luaDlgInsertNode(lua_State* L);
int luaDlgTextNodeSetText(lua_State* L);

}  // namespace LuaDlg
