// The node-dialog system's fixed names: their texts and forms.
#include <gtest/gtest.h>

#include "dialog/dlg/DlgSystemNames.h"

namespace {

using namespace DlgSystemNames;

TEST(DlgSystemNames, TheModulePropertyFilesAreTheTwentyEightNamesInWriterOrder) {
  // The bound is the shared count, so too many names here do not compile, and too few leave null
  // entries that fail the comparison below. A new module file has to be added at the same index in
  // both lists.
  const char* const expected[kModulePropsFileCount] = {
      "module_dlgProps_all.prop",         "module_dlgProps_allNodes.prop",   "module_dlgProps_allChildren.prop",
      "module_dlgProps_CancelChoices.prop", "module_dlgProps_Choices.prop",  "module_dlgProps_Chore.prop",
      "module_dlgProps_Conditional.prop", "module_dlgProps_Exchange.prop",   "module_dlgProps_Exit.prop",
      "module_dlgProps_Idle.prop",        "module_dlgProps_Jump.prop",       "module_dlgProps_Logic.prop",
      "module_dlgProps_Notes.prop",       "module_dlgProps_Script.prop",     "module_dlgProps_Sequence.prop",
      "module_dlgProps_Start.prop",       "module_dlgProps_Text.prop",       "module_dlgProps_Wait.prop",
      "module_dlgProps_Marker.prop",      "module_dlgProps_Parallel.prop",   "module_dlgProps_StoryBoard.prop",
      "module_dlgProps_Choice.prop",      "module_dlgProps_PreChoice.prop",  "module_dlgProps_PostChoice.prop",
      "module_dlgProps_Case.prop",        "module_dlgProps_Element.prop",    "module_dlgProps_PElement.prop",
      "module_dlgProps_Folder.prop"};
  for (int32_t i = 0; i < kModulePropsFileCount; ++i) EXPECT_STREQ(kModulePropsFiles[i].c_str(), expected[i]) << i;
  // These three names stand apart from the array, so a loop over kModulePropsFiles does not reach
  // them.
  EXPECT_STREQ(kScriptOutputPropsFile.c_str(), "module_dlgProps_ScriptOutput.prop");
  EXPECT_STREQ(kOutputIndexPropsFile.c_str(), "module_dlgProps_OutputIndex.prop");
  EXPECT_STREQ(kOutdatedChorePropsFile.c_str(), "module_dlgProps_OutdatedChore.prop");
  EXPECT_STREQ(kSystemSettingsName.c_str(), "dialog_system_settings.dss");
}

// A Symbol compares by a hash that ignores letter case. The rows spell the texts in mixed case on
// purpose; spaces and underscores still have to match exactly.
TEST(DlgSystemNames, SymbolKeysMatchTheirTextInAnyLetterCase) {
  const struct {
    // A reference, so each row compares the constant itself and not a copy of it.
    const Symbol& key;
    const char* text;
  } rows[] = {
      {kChoicePresentationProperties, "CHOICE presentation properties"},
      {kEnableDialogSystem20, "enable dialog system 2.0"},
      {kIdExecutionCountMap, "ID_EXECUTION_COUNT_MAP"},
      {kNodeCountRemaining, "Node_Count_Remaining"},
      {kPostExitScriptCalls, "post_exit_script_calls"},
      {kActiveInstanceChoices, "DLG Active Instance Choices"},
      {kPendingInstanceChoices, "dlg pending instance CHOICES"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.key, Symbol(row.text)) << row.text;
  // These are compared as plain text, so here letter case does count.
  EXPECT_STREQ(kActorToAgentMap.c_str(), "Actor to Agent Map");
  EXPECT_STREQ(kOpenBrace.c_str(), "{");
  EXPECT_STREQ(kCloseBrace.c_str(), "}");
}

}  // namespace
