// The legacy dialog script-function group: the shared converters and the
// registration of all 58 functions in their fixed order.
#include "dialog/legacy/LuaDialogGroup.h"

#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "text/language/DirectorsComments.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_LegacyDialogs = true;

namespace LuaDialog {

// The script value is read straight from the stack, so callers run this before lua_settop(L, 0),
// which would discard the argument. The handle may name a resource that is not loaded, so the
// functions here test IsLoaded before they call Get.
Handle<DialogResource> ResourceArg(lua_State* L, int index) { return GetHandleFromScriptArg<DialogResource>(L, index); }

// Serves choice texts, first lines and the text of DialogGetText. Names, user data and note
// entries go to scripts without it, so a bracket in a dialog's name survives and the name can
// still be used for a lookup.
String TextForScripts(const String& text) {
  // The stripping edits the string in place, so it works on a copy and the caller's text keeps its
  // comments.
  String result = text;
  // The preference is asked on each call, so a change shows in the next text a script reads.
  if (ShouldStripDirectorsComments()) result.RemoveBracketedText();
  return result;
}

}  // namespace LuaDialog

namespace {

using namespace LuaDialog;
using ScriptFunctionGroups::gLegacyDialogs;

// The fixed registration order.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogRun", luaDialogRun);
// Takes the same arguments as DialogRun, but the new id is used for the wait and does not reach
// the script.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogRunAndWait", luaDialogRunAndWait);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogContinue", luaDialogContinue);
// If the manager refuses to continue the instance, this returns at once without a yield, so a
// script cannot count on a frame having passed.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogContinueAndWait", luaDialogContinueAndWait);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogWait", luaDialogWait);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogStop", luaDialogStop);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogStopAll", luaDialogStopAll);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogExists", luaDialogExists);
// Takes a dialog and a branch name after the instance, while DialogJumpToBranch takes a branch
// name alone and needs an active branch. In both, nil as the first argument means the current
// dialog's instance.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetBranch", luaDialogSetBranch);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogJumpToBranch", luaDialogJumpToBranch);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetSoloItemNotes", luaDialogGetSoloItemNotes);

SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetNewChoiceCallback", luaDialogUISetNewChoiceCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetDlgBeginCallback", luaDialogUISetDlgBeginCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetDlgEndCallback", luaDialogUISetDlgEndCallback);
// The branch, item and exchange callbacks, begin and end, are handed to the interface's Add
// functions despite the "Set" in their script names. The new-choice, dialog begin, dialog end and
// test callbacks go to Set functions.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetBranchBeginCallback", luaDialogUISetBranchBeginCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetBranchEndCallback", luaDialogUISetBranchEndCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetItemBeginCallback", luaDialogUISetItemBeginCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetItemEndCallback", luaDialogUISetItemEndCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetExchangeBeginCallback", luaDialogUISetExchangeBeginCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetExchangeEndCallback", luaDialogUISetExchangeEndCallback);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogUISetDlgTestCallback", luaDialogUISetDlgTestCallback);

// Scripts count choices from 1 and the instance counts from 0, so n is checked against 1 to the
// number of choices and passed on as n - 1.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSelectChoice", luaDialogSelectChoice);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetNumChoices", luaDialogGetNumChoices);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetChoiceDispText", luaDialogGetChoiceDispText);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetChoiceFirstLine", luaDialogGetChoiceFirstLine);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetChoiceName", luaDialogGetChoiceName);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetChoiceUserdata", luaDialogGetChoiceUserdata);
// Looks the item up by resource and name, unlike DialogGetChoiceUserdata above, which takes an
// instance id and a choice number.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetSoloItemUserdata", luaDialogGetSoloItemUserdata);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetChoiceTexture", luaDialogGetChoiceTexture);

SCRIPT_FUNCTION(gLegacyDialogs, "DialogIsRunning", luaDialogIsRunning);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetCurrentID", luaDialogGetCurrentID);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogLineIsRunning", luaDialogLineIsRunning);
// Sets a flag of TimedText, whereas the behaviour switches below set bits in DialogManager.
SCRIPT_FUNCTION(gLegacyDialogs, "TimedTextUseCreateChores", luaTimedTextUseCreateChores);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetCurPlaybackController", luaDialogGetCurPlaybackController);
// Given an unknown id, this falls back to the current instance. DialogGetCurPlaybackController
// does not, but it also looks at the timed text's controller.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetPlaybackController", luaDialogGetPlaybackController);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetInstanceActiveDlgName", luaDialogGetInstanceActiveDlgName);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogIsSoloItemRunning", luaDialogIsSoloItemRunning);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogIsSoloItemCutscene", luaDialogIsSoloItemCutscene);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetSoloItemChore", luaDialogGetSoloItemChore);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetText", luaDialogGetText);

SCRIPT_FUNCTION(gLegacyDialogs, "DialogClearRuntimeState", luaDialogClearRuntimeState);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogAdvanceCurrentLine", luaDialogAdvanceCurrentLine);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSanityCheck", luaDialogSanityCheck);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetChoreAgentRemap", luaDialogSetChoreAgentRemap);
// This switch and the next three each OR one bit into the manager's flags, so calling one twice
// changes nothing more and their order does not matter.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetBCItemExecuteBehavior", luaDialogSetBCItemExecuteBehavior);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetBCEnterItemBehavior", luaDialogSetBCEnterItemBehavior);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetBGChoreBehaviorVersion2", luaDialogSetBGChoreBehaviorVersion2);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetAllowDispTextForEmptyExchangesBehavior", luaDialogSetAllowDispTextForEmptyExchangesBehavior);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetExchangeRepeatedCallback", luaDialogSetExchangeRepeatedCallback);

SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetSoloItemNumExchanges", luaDialogGetSoloItemNumExchanges);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetAllNames", luaDialogGetAllNames);
// The exchange functions here and in the next entry take a resource and the exchange's unique id,
// not an item name and a position.
SCRIPT_FUNCTION(gLegacyDialogs, "DialogExchangeGetNumLines", luaDialogExchangeGetNumLines);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogExchangeGetChore", luaDialogExchangeGetChore);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogGetMissingChores", luaDialogGetMissingChores);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetBranchBackgroundChore", luaDialogSetBranchBackgroundChore);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogSetDialogBackgroundChore", luaDialogSetDialogBackgroundChore);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogItemExitsDialog", luaDialogItemExitsDialog);
SCRIPT_FUNCTION(gLegacyDialogs, "DialogExchangeExitsDialog", luaDialogExchangeExitsDialog);
}  // namespace
