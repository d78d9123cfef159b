// DlgSystemNames: the fixed names through which the node-dialog system meets
// its configuration, its resources and its run-time state. Each is a global
// made before main: keys compared as Symbols are Symbol constants (lower-cased
// hash, so any letter case matches), names handed on as text are String
// globals (destroyed at exit; a String key is made a Symbol where it is used).
//
// Threads: constants; any thread may read them after start-up.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"

namespace DlgSystemNames {

// --- Preference keys ----------------------------------------------------------------------
extern const Symbol kChoicePresentationProperties;   // Handle<PropertySet>: the choice presentation module's parent
extern const Symbol kEnableDialogSystem20;           // bool: true switches the node-dialog system on
extern const String kActorToAgentMap;                // String: resource name of the project's actor-to-agent map

// --- Resources ----------------------------------------------------------------------------
extern const String kSystemSettingsName;             // "dialog_system_settings.dss"

// The property files that the dialog module's default writer creates when
// missing, in the writer's order: all, all nodes, all children, the 18 node
// kinds, the 6 child kinds and folders.
inline constexpr int32_t kModulePropsFileCount = 28;
extern const String kModulePropsFiles[kModulePropsFileCount];
// The property files that the same writer fills with their default keys.
extern const String kScriptOutputPropsFile;          // "module_dlgProps_ScriptOutput.prop"
extern const String kOutputIndexPropsFile;           // "module_dlgProps_OutputIndex.prop"
extern const String kOutdatedChorePropsFile;         // "module_dlgProps_OutdatedChore.prop"

// --- Keys of a running dialog's state -----------------------------------------------------
extern const Symbol kIdExecutionCountMap;            // "id_execution_count_map"
extern const Symbol kNodeCountRemaining;             // "node_count_remaining"
extern const Symbol kPostExitScriptCalls;            // "post_exit_script_calls"
extern const Symbol kActiveInstanceChoices;          // "dlg active instance choices"
extern const Symbol kPendingInstanceChoices;         // "dlg pending instance choices"

// --- Delimiters of the braced sections of a line's text -----------------------------------
extern const String kOpenBrace;                      // "{"
extern const String kCloseBrace;                     // "}"

}  // namespace DlgSystemNames
