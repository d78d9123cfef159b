// The legacy dialog script functions: 58 Lua globals of the group
// ScriptFunctionGroups::gLegacyDialogs. LuaDialogGroup.cpp registers them in
// their fixed order; their bodies live by area:
//   LuaDialogRun.cpp      starting, continuing, waiting for, stopping and
//                         steering dialogs, selecting choices, the interface
//                         callbacks, the chore agent remap, the behaviour
//                         switches and the background-chore edits
//   LuaDialogQueries.cpp  what runs, the choices on offer, the controllers of
//                         the current line, the current item, and the
//                         contents of a dialog resource (names, texts, user
//                         data, exchanges, missing chores, notes)
//
// Every function reads its arguments by position, empties the Lua stack,
// pushes its results and answers their count; the six that take no
// arguments ("DialogClearRuntimeState", "TimedTextUseCreateChores" and the
// four behaviour switches) leave the stack alone and so answer their
// arguments unchanged. None raises a Lua error or writes a message: a
// number argument that is missing or not a number reads as 0 (never an
// instance id), a text argument as the empty string, and a failure is an
// empty answer (nil, false, -1, the empty string or no value).
//
// How scripts name things:
//   an instance   the id "DialogRun" answered; a request that waits for the
//                 next frame counts as existing;
//   a resource    its name (".dlg" added when it has none), a Symbol of the
//                 name or its script object;
//   a chore       likewise (".chore").
//
// Threads: main thread only, inside Lua calls.
#pragma once

#include "core/String.h"
#include "dialog/legacy/DialogResource.h"
#include "handles/Handle.h"

struct lua_State;

namespace LuaDialog {

// --- Shared converters (LuaDialogGroup.cpp) ------------------------------------------------------
// The dialog resource the argument names; the empty handle for anything else.
Handle<DialogResource> ResourceArg(lua_State* L, int index);
// A text as scripts receive dialog text: without its bracketed director's
// comments unless the preference "Strip director's comments" is false.
String TextForScripts(const String& text);

// --- Starting, steering and switches (LuaDialogRun.cpp) -----------------------------------------
int luaDialogRun(lua_State* L);
int luaDialogRunAndWait(lua_State* L);
int luaDialogContinue(lua_State* L);
int luaDialogContinueAndWait(lua_State* L);
int luaDialogWait(lua_State* L);
int luaDialogStop(lua_State* L);
int luaDialogStopAll(lua_State* L);
int luaDialogSetBranch(lua_State* L);
int luaDialogJumpToBranch(lua_State* L);
int luaDialogUISetNewChoiceCallback(lua_State* L);
int luaDialogUISetDlgBeginCallback(lua_State* L);
int luaDialogUISetDlgEndCallback(lua_State* L);
int luaDialogUISetBranchBeginCallback(lua_State* L);
int luaDialogUISetBranchEndCallback(lua_State* L);
int luaDialogUISetItemBeginCallback(lua_State* L);
int luaDialogUISetItemEndCallback(lua_State* L);
int luaDialogUISetExchangeBeginCallback(lua_State* L);
int luaDialogUISetExchangeEndCallback(lua_State* L);
int luaDialogUISetDlgTestCallback(lua_State* L);
int luaDialogSelectChoice(lua_State* L);
int luaTimedTextUseCreateChores(lua_State* L);
int luaDialogClearRuntimeState(lua_State* L);
int luaDialogAdvanceCurrentLine(lua_State* L);
int luaDialogSanityCheck(lua_State* L);
int luaDialogSetChoreAgentRemap(lua_State* L);
int luaDialogSetBCItemExecuteBehavior(lua_State* L);
int luaDialogSetBCEnterItemBehavior(lua_State* L);
int luaDialogSetBGChoreBehaviorVersion2(lua_State* L);
int luaDialogSetAllowDispTextForEmptyExchangesBehavior(lua_State* L);
int luaDialogSetExchangeRepeatedCallback(lua_State* L);
int luaDialogSetBranchBackgroundChore(lua_State* L);
int luaDialogSetDialogBackgroundChore(lua_State* L);

// --- Queries and reports (LuaDialogQueries.cpp) -------------------------------------------------
int luaDialogExists(lua_State* L);
int luaDialogGetSoloItemNotes(lua_State* L);
int luaDialogGetNumChoices(lua_State* L);
int luaDialogGetChoiceDispText(lua_State* L);
int luaDialogGetChoiceFirstLine(lua_State* L);
int luaDialogGetChoiceName(lua_State* L);
int luaDialogGetChoiceUserdata(lua_State* L);
int luaDialogGetSoloItemUserdata(lua_State* L);
int luaDialogGetChoiceTexture(lua_State* L);
int luaDialogIsRunning(lua_State* L);
int luaDialogGetCurrentID(lua_State* L);
int luaDialogLineIsRunning(lua_State* L);
int luaDialogGetCurPlaybackController(lua_State* L);
int luaDialogGetPlaybackController(lua_State* L);
int luaDialogGetInstanceActiveDlgName(lua_State* L);
int luaDialogIsSoloItemRunning(lua_State* L);
int luaDialogIsSoloItemCutscene(lua_State* L);
int luaDialogGetSoloItemChore(lua_State* L);
int luaDialogGetText(lua_State* L);
int luaDialogGetSoloItemNumExchanges(lua_State* L);
int luaDialogGetAllNames(lua_State* L);
int luaDialogExchangeGetNumLines(lua_State* L);
int luaDialogExchangeGetChore(lua_State* L);
int luaDialogGetMissingChores(lua_State* L);
int luaDialogItemExitsDialog(lua_State* L);
int luaDialogExchangeExitsDialog(lua_State* L);

}  // namespace LuaDialog
