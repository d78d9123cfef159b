/*
 * Connects navigation code to the agent-module, chore and scene systems through function pointers,
 * so those systems can call it without naming it. The helpers find what they need through the
 * agent: its node for the navigation camera, its scene for the footstep walk boxes. An agent
 * lacking either is normal, and each helper then falls back to a neutral result.
 */
#include "navigation/NavigationAgentModules.h"

#include "chore/ChoreNavCamHooks.h"
#include "chore/ChoreNavigationHooks.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "navigation/NavCam.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathTo.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneNavigationHooks.h"

namespace {

// Scripts may choose the modes up to this one; names compare exactly (case and length).
constexpr int32_t kLastScriptNavMode = NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt;

NavCam* GetAgentNavCam(const Agent& agent) {
  return agent.GetNode() ? agent.GetNode()->GetObjData<NavCam>(Symbol()) : nullptr;
}

// Without a navigation camera this does nothing.
void SettleNavCam(const Agent& agent, bool settle) {
  if (NavCam* navCam = GetAgentNavCam(agent)) navCam->Settle(settle);
}

// An agent without a navigation camera counts as settled, so a caller that waits for settling is
// not held up by it.
bool IsNavCamSettled(const Agent& agent) {
  const NavCam* navCam = GetAgentNavCam(agent);
  return navCam ? navCam->IsSettled() : true;
}

void SetNavModeKey(PropertySet& props, const Symbol& key, const String& name) {
  for (const EnumValueName& mode : NavCam::EnumMode::kNames) {
    // Stopping here relies on kNames being in ascending order of value. A name beyond the limit,
    // like an unknown one, leaves the key as it was.
    if (mode.mValue > kLastScriptNavMode) break;
    if (name != mode.mpName) continue;
    NavCam::EnumMode value;
    value.mVal = mode.mValue;
    props.SetKeyValue<NavCam::EnumMode>(key, &value, true);
    break;
  }
}

// The material of the scene's footstep walk boxes under the agent; Default
// without them.
SoundFootsteps::EnumMaterial MaterialUnderAgent(Agent* agent) {
  Scene* scene = agent ? agent->GetScene() : nullptr;
  if (!scene || !agent->GetNode()) return SoundFootsteps::EnumMaterial();
  Handle<WalkBoxes> boxes(scene->mhFootstepWalkBoxes);
  // The handle can name walk boxes that are not loaded, so this check must come before Get.
  if (!boxes.IsLoaded()) return SoundFootsteps::EnumMaterial();
  return boxes.Get()->GetMaterialAt(agent->GetNode()->GetGlobalTransform().mTrans);
}

}  // namespace

void RegisterNavigationAgentModules() {
  GetChoreNavigationHooks().mpGetMaterialUnder = &MaterialUnderAgent;
  SetAgentModuleCreateFunction(eStep_PathTo, &PathTo::CreateForAgent);
  SceneNavigationHooks& hooks = GetSceneNavigationHooks();
  hooks.mpSettleNavCam = &SettleNavCam;
  hooks.mpIsNavCamSettled = &IsNavCamSettled;
  hooks.mpSetNavModeKey = &SetNavModeKey;
  SetAgentModuleCreateFunction(eStep_NavCam, &NavCam::CreateForAgent);
  GetChoreNavCamHooks().mpResetAll = &NavCam::ResetAll;
}
