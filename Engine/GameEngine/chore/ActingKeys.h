// ActingKeys: the names through which acting is tuned. The project-wide
// acting defaults ("project_auto_acting.prop", read through the game
// preferences and their parents), the eleven keys of the overridable acting
// values (ActingOverridablePropOwner), the keys of the agent module
// "module_style.prop" and the preference that names the style-guide override
// map. Each is a process-wide Symbol made from its text before main.
//
// WriteDefaultAutoActingSettings writes the project defaults file.
// Threads: the Symbols are constants; the writer runs on the main thread.
#pragma once

#include "core/Symbol.h"
#include "handles/Ptr.h"

class PropertySet;
class ResourceConcreteLocation;

namespace ActingKeys {

// --- Overridable acting values (read defaults in ActingOverridablePropOwner) ----------------
extern const Symbol kPriority;                          // int32
extern const Symbol kFadeTime;                          // float
extern const Symbol kPreDelay;                          // float
extern const Symbol kPostDelay;                         // float
extern const Symbol kScaleRange;                        // TRange<float>
extern const Symbol kBlending;                          // EnumeTangentModes
extern const Symbol kContributionRange;                 // TRange<float>
extern const Symbol kResourceGroups;                    // ResourceGroups
extern const Symbol kTimeBetweenActionsMultiplierRange; // TRange<float>
extern const Symbol kContributionMultiplierRange;       // TRange<float>
extern const Symbol kScaleMultiplierRange;              // TRange<float>

// --- Project acting defaults, in the order the defaults file holds them ---------------------
extern const Symbol kLookAtBasePriority;                // int32 50
extern const Symbol kLookPriorityIncrement;             // int32 10
extern const Symbol kLookAtFadeTime;                    // float 0.3
extern const Symbol kFadeTimeDefault;                   // float 0.25
extern const Symbol kLookAtStrength;                    // float 1.0
extern const Symbol kPreDelayDefault;                   // float 0
extern const Symbol kPostDelayDefault;                  // float 0
extern const Symbol kPriorityDefault;                   // int32 30
extern const Symbol kScaleRangeDefault;                 // TRange<float> {1, 1}
extern const Symbol kContributionRangeDefault;          // TRange<float> {1, 1}
extern const Symbol kPauseDefaultLength;                // float 2.0 (readers fall back to 1.0)
extern const Symbol kTalkingGestureDelayMin;            // float 0
extern const Symbol kTalkingGestureDelayMax;            // float 1.0
extern const Symbol kListeningGestureDelayMin;          // float 0
extern const Symbol kListeningGestureDelayMax;          // float 1.0
extern const Symbol kAlwaysGestureDelayMin;             // float 0
extern const Symbol kAlwaysGestureDelayMax;             // float 1.0
extern const Symbol kValidateEmbeddedCommands;          // bool true
extern const Symbol kStyleIdleTransitionTime;           // float 0.5
extern const Symbol kStyleIdleTransitionInOverride;     // float -1
extern const Symbol kStyleIdleTransitionOutOverride;    // float -1
extern const Symbol kStyleBaseIdleTransitionTime;       // float 0.5
extern const Symbol kTalkingIdleTransitionTime;         // float 0.1
extern const Symbol kValidateVoice;                     // bool true
extern const Symbol kPreviewAgent;                      // String ""
extern const Symbol kPreviewLipSync;                    // String ""
extern const Symbol kUseNewAutoActing;                  // bool false
extern const Symbol kFixPopInAdditiveIdles;             // bool false
extern const Symbol kBlendingDefault;                   // EnumeTangentModes; never written
extern const Symbol kIdleTransitionTimeOverride;        // used by no engine code
extern const Symbol kMumbleMouth;                       // used by no engine code
extern const Symbol kApplyConflictToAll;                // bool; used by no engine code
extern const Symbol kConflictAction;                    // int32; used by no engine code

// --- The agent module "module_style.prop" -------------------------------------------------
extern const Symbol kStyleIdlesOn;                      // bool false
extern const Symbol kStyleBaseIdle;                     // AnimOrChore
extern const Symbol kStyleIdle[5];                      // "Style Idle", "Style Idle2" ... "Style Idle5"
extern const Symbol kStyleGuide[5];                     // "Style Guide", "Style Guide2" ... "Style Guide5"
extern const Symbol kUserIdle[5];                       // "User Idle 1" ... "User Idle 5"

// --- The style-guide override map -----------------------------------------------------------
extern const Symbol kStyleGuideOverrideMap;             // preference: the mapper's resource name
extern const char* const kCustomaryOverrideMapName;     // "_styleOverrides.sgm"; nothing refers to it

}  // namespace ActingKeys

// The game preferences (whose parents hold the project settings) when they
// are loaded, else null: every reader then keeps its own fallback.
PropertySet* GetActingPreferences();

// Writes "project_auto_acting.prop" with the 28 project acting defaults into
// the location; false when nothing could be written.
bool WriteDefaultAutoActingSettings(const Ptr<ResourceConcreteLocation>& location);
