// DlgSystemNames (DlgSystemNames.h): the texts of the dialog system's names.
#include "dialog/dlg/DlgSystemNames.h"

namespace DlgSystemNames {

// The constants here are built during static initialisation, whose order between source files is
// not fixed, so constructors of globals elsewhere must not read them.
const Symbol kChoicePresentationProperties("Choice Presentation Properties");
const Symbol kEnableDialogSystem20("Enable Dialog System 2.0");
const String kActorToAgentMap("Actor to Agent Map");

// The ending matches the "dss" that DlgSystemSettings registers as its extension; change both
// together.
const String kSystemSettingsName("dialog_system_settings.dss");

// 3 general files, 18 node kinds (CancelChoices to StoryBoard), 6 child kinds (Choice to PElement)
// and Folder make 28. With fewer texts than kModulePropsFileCount the array would still compile
// and end in default Strings, which WriteDialogModuleProps would take for file names.
const String kModulePropsFiles[kModulePropsFileCount] = {
    String("module_dlgProps_all.prop"),         String("module_dlgProps_allNodes.prop"),
    String("module_dlgProps_allChildren.prop"), String("module_dlgProps_CancelChoices.prop"),
    String("module_dlgProps_Choices.prop"),     String("module_dlgProps_Chore.prop"),
    String("module_dlgProps_Conditional.prop"), String("module_dlgProps_Exchange.prop"),
    String("module_dlgProps_Exit.prop"),        String("module_dlgProps_Idle.prop"),
    String("module_dlgProps_Jump.prop"),        String("module_dlgProps_Logic.prop"),
    String("module_dlgProps_Notes.prop"),       String("module_dlgProps_Script.prop"),
    String("module_dlgProps_Sequence.prop"),    String("module_dlgProps_Start.prop"),
    String("module_dlgProps_Text.prop"),        String("module_dlgProps_Wait.prop"),
    String("module_dlgProps_Marker.prop"),      String("module_dlgProps_Parallel.prop"),
    String("module_dlgProps_StoryBoard.prop"),  String("module_dlgProps_Choice.prop"),
    String("module_dlgProps_PreChoice.prop"),   String("module_dlgProps_PostChoice.prop"),
    String("module_dlgProps_Case.prop"),        String("module_dlgProps_Element.prop"),
    String("module_dlgProps_PElement.prop"),    String("module_dlgProps_Folder.prop"),
};
const String kScriptOutputPropsFile("module_dlgProps_ScriptOutput.prop");
const String kOutputIndexPropsFile("module_dlgProps_OutputIndex.prop");
const String kOutdatedChorePropsFile("module_dlgProps_OutdatedChore.prop");

// The exact spelling is the key, underscores here and spaces in the two below: another spelling
// hashes to another Symbol and no longer finds values kept under the old one.
const Symbol kIdExecutionCountMap("id_execution_count_map");
const Symbol kNodeCountRemaining("node_count_remaining");
const Symbol kPostExitScriptCalls("post_exit_script_calls");
const Symbol kActiveInstanceChoices("dlg active instance choices");
const Symbol kPendingInstanceChoices("dlg pending instance choices");

const String kOpenBrace("{");
const String kCloseBrace("}");

}  // namespace DlgSystemNames
