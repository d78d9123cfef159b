// ActingKeys (ActingKeys.h): the key Symbols and the defaults file writer.
#include "chore/ActingKeys.h"

#include "animation/values/EnumeTangentModes.h"
#include "core/String.h"
#include "core/TRange.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceConcreteLocation.h"

namespace ActingKeys {

// The quoted text is the key itself, so it must stay exactly as spelled: after a change, values
// stored under the old text are no longer found through the constant. The C++ name beside it can
// be renamed freely.
const Symbol kPriority("Priority");
const Symbol kFadeTime("Fade Time");
const Symbol kPreDelay("Pre-Delay");
const Symbol kPostDelay("Post-Delay");
const Symbol kScaleRange("Scale Range");
const Symbol kBlending("Blending");
const Symbol kContributionRange("Contribution Range");
const Symbol kResourceGroups("Resource Groups");
// The uneven hyphens and spaces in this key and the next two belong to the text and have to be
// kept.
const Symbol kTimeBetweenActionsMultiplierRange(
    "Act Tuning Play Anim Or Chore- Intensity- Time Between Actions Multiplier Range");
const Symbol kContributionMultiplierRange("Act Tuning Play Anim Or Chore- Intensity- Contribution Multiplier Range");
const Symbol kScaleMultiplierRange("Act Tuning Play Anim Or Chore- Intensity- Scale Multiplier Range");

// WriteDefaultAutoActingSettings puts a value for each key from here to kFixPopInAdditiveIdles, in
// this same order. A key added to this run needs a matching put there, or a newly written defaults
// file will lack it.
const Symbol kLookAtBasePriority("Procedural Look At Base Priority");
const Symbol kLookPriorityIncrement("Procedural Look Priority Increment");
const Symbol kLookAtFadeTime("Procedural Look At Fade Time");
// A separate key from kFadeTime, with its own text; the defaults writer fills this one and leaves
// kFadeTime alone.
const Symbol kFadeTimeDefault("Auto-acted Animation Fade Time Default");
const Symbol kLookAtStrength("Procedural Look At Strength");
const Symbol kPreDelayDefault("Auto-acted Animation Pre-delay Default");
const Symbol kPostDelayDefault("Auto-acted Animation Post-delay Default");
const Symbol kPriorityDefault("Auto-acted Animation Priority Default");
const Symbol kScaleRangeDefault("Auto-acted Animation Scale Range Default");
const Symbol kContributionRangeDefault("Auto-acted Contribution Scale Range Default");
const Symbol kPauseDefaultLength("Acting-Command Pause Default Length");
const Symbol kTalkingGestureDelayMin("Default min delay for first talking gesture");
const Symbol kTalkingGestureDelayMax("Default max delay for first talking gesture");
const Symbol kListeningGestureDelayMin("Default min delay for first listening gesture");
const Symbol kListeningGestureDelayMax("Default max delay for first listening gesture");
const Symbol kAlwaysGestureDelayMin("Default min delay for first always gesture");
const Symbol kAlwaysGestureDelayMax("Default max delay for first always gesture");
const Symbol kValidateEmbeddedCommands("Validate embedded commands on entry");
const Symbol kStyleIdleTransitionTime("Style Idle Transition Time");
const Symbol kStyleIdleTransitionInOverride("Style Idle Transition In Time Override");
const Symbol kStyleIdleTransitionOutOverride("Style Idle Transition Out Time Override");
const Symbol kStyleBaseIdleTransitionTime("Style Base Idle Transition Time");
const Symbol kTalkingIdleTransitionTime("Talking Idle Transition Time");
const Symbol kValidateVoice("Validate Voice before Auto-acting");
const Symbol kPreviewAgent("Style Guide Preview Agent");
const Symbol kPreviewLipSync("Style Guide Preview Lip Sync");
const Symbol kUseNewAutoActing("Use New Auto Acting");
const Symbol kFixPopInAdditiveIdles("Fix Pop In Additive Idle Transitions");
// The defaults writer puts nothing for this key or those after it, so a reader of a freshly
// written file has to cope with their absence.
const Symbol kBlendingDefault("Auto-acted Animation Blending Default");
const Symbol kIdleTransitionTimeOverride("Idle Transition Time Override");
const Symbol kMumbleMouth("MumbleMouth");
const Symbol kApplyConflictToAll("apply conflict to all");
const Symbol kConflictAction("conflict action");

const Symbol kStyleIdlesOn("Style Idles On");
const Symbol kStyleBaseIdle("Style Base Idle");
// The first slot has no number and the others append theirs without a space: index 0 is "Style
// Idle", index 1 is "Style Idle2", index 4 is "Style Idle5".
const Symbol kStyleIdle[5] = {Symbol("Style Idle"), Symbol("Style Idle2"), Symbol("Style Idle3"),
                              Symbol("Style Idle4"), Symbol("Style Idle5")};
const Symbol kStyleGuide[5] = {Symbol("Style Guide"), Symbol("Style Guide2"), Symbol("Style Guide3"),
                               Symbol("Style Guide4"), Symbol("Style Guide5")};
// Numbered from 1 with a space, unlike the two arrays above: index 0 is "User Idle 1". One naming
// rule cannot build all three.
const Symbol kUserIdle[5] = {Symbol("User Idle 1"), Symbol("User Idle 2"), Symbol("User Idle 3"),
                             Symbol("User Idle 4"), Symbol("User Idle 5")};

const Symbol kStyleGuideOverrideMap("Style Guide Override Map");
const char* const kCustomaryOverrideMapName = "_styleOverrides.sgm";

}  // namespace ActingKeys

// Hands out a plain pointer to the object behind the preferences handle; the caller does not own
// it and must not delete it.
PropertySet* GetActingPreferences() { return ProgramServices::GetPreferences().GetHandleObjectPointer(); }

// Builds the defaults in a local set and writes that out, so the live preferences from
// GetActingPreferences are neither read nor changed.
bool WriteDefaultAutoActingSettings(const Ptr<ResourceConcreteLocation>& location) {
  using namespace ActingKeys;
  PropertySet set;
  // SetKeyValue takes an address, so the value comes in by copy to give literals one. The
  // argument's type also picks the type handed on, which is why the calls spell int32_t{50} and
  // 0.3f: a bare 0.3 would go in as a double.
  auto put = [&set](const Symbol& key, auto value) { set.SetKeyValue(key, &value, true); };
  const TRange<float> one{1.0f, 1.0f};
  put(kLookAtBasePriority, int32_t{50});
  put(kLookPriorityIncrement, int32_t{10});
  put(kLookAtFadeTime, 0.3f);
  put(kFadeTimeDefault, 0.25f);
  put(kLookAtStrength, 1.0f);
  put(kPreDelayDefault, 0.0f);
  put(kPostDelayDefault, 0.0f);
  put(kPriorityDefault, int32_t{30});
  put(kScaleRangeDefault, one);
  put(kContributionRangeDefault, one);
  put(kPauseDefaultLength, 2.0f);
  // Each minimum and maximum is an independent key, and nothing here checks their order; keep the
  // minimum at or below the maximum when editing a pair, as with 0 and 1 here.
  put(kTalkingGestureDelayMin, 0.0f);
  put(kTalkingGestureDelayMax, 1.0f);
  put(kListeningGestureDelayMin, 0.0f);
  put(kListeningGestureDelayMax, 1.0f);
  put(kAlwaysGestureDelayMin, 0.0f);
  put(kAlwaysGestureDelayMax, 1.0f);
  put(kValidateEmbeddedCommands, true);
  put(kStyleIdleTransitionTime, 0.5f);
  put(kStyleIdleTransitionInOverride, -1.0f);
  put(kStyleIdleTransitionOutOverride, -1.0f);
  put(kStyleBaseIdleTransitionTime, 0.5f);
  put(kTalkingIdleTransitionTime, 0.1f);
  put(kValidateVoice, true);
  put(kPreviewAgent, String());
  put(kPreviewLipSync, String());
  put(kUseNewAutoActing, false);
  put(kFixPopInAdditiveIdles, false);
  // The file name is fixed and the location decides where it goes. The write's result is passed
  // straight back, so the caller has to check it to notice a failure.
  return WritePropertySetToLocation(location, String("project_auto_acting.prop"), set);
}
