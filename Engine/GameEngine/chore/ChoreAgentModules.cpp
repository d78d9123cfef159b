/*
 * Connects the chore attachments to the scene's agents through two kinds of registration. Each
 * attachment class hands over a creation function under its own step, and a shared hook record
 * receives plain functions that the scene side calls back. The small functions in the unnamed
 * namespace adapt chore types to those hook signatures, so the caller needs no chore type of its
 * own. Registering only stores function addresses; no module is created here.
 */
#include "chore/ChoreAgentModules.h"

#include "chore/ActingPaletteClass.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/FootSteps.h"
#include "chore/Footsteps2.h"
#include "chore/LipSync.h"
#include "chore/LipSync2.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "chore/WalkAnimator.h"
#include "scene/AgentModules.h"
#include "scene/SceneAnimationHooks.h"

namespace {

void TellWalkAnimatorHidden(const Agent& agent, bool hidden) {
  // An agent without a walk animator is passed over, and none is created for it.
  if (WalkAnimator* walk = WalkAnimator::FindOn(&agent)) walk->OnHiddenChanged(hidden);
}

MetaClassDescription* StyleGuideDescription() { return GetTypeDescription<StyleGuide>(); }

MetaClassDescription* ChoreDescription() { return GetTypeDescription<Chore>(); }

void SetAnimOrChoreKey(PropertySet& props, const Symbol& key, const HandleBase& chore) {
  // The generic handle is narrowed to a chore handle and wrapped, so the key holds an AnimOrChore
  // and not a bare handle.
  AnimOrChore value;
  value.SetChore(Handle<Chore>(chore));
  props.SetKeyValue<AnimOrChore>(key, &value, true);
}

void BindModulePreferences() { LipSync2::RegisterEnableKey(); }

}  // namespace

void RegisterChoreAgentModules() {
  SetAgentModuleCreateFunction(eStep_Footsteps, &FootSteps::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Footsteps2, &Footsteps2::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_WalkAnimator, &WalkAnimator::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Style, &Style::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LipSync, &LipSync::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LipSync2, &LipSync2::CreateForAgent);
  SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  hooks.mpTellWalkAnimatorHidden = &TellWalkAnimatorHidden;
  hooks.mpStyleGuideDescription = &StyleGuideDescription;
  hooks.mpChoreDescription = &ChoreDescription;
  hooks.mpSetAnimOrChoreKey = &SetAnimOrChoreKey;
  hooks.mpClearActingStatuses = &ActingPaletteClass::ClearAllStatuses;
  hooks.mpBindModulePreferences = &BindModulePreferences;
}
