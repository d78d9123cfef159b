#include "navigation/NavigationAgentModules.h"

#include "chore/ChoreNavCamHooks.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "navigation/NavCam.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneNavigationHooks.h"

namespace {

// Scripts may choose the modes up to this one; names compare exactly (case and length).
constexpr int32_t kLastScriptNavMode = NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt;

NavCam* GetAgentNavCam(const Agent& agent) {
  return agent.GetNode() ? agent.GetNode()->GetObjData<NavCam>(Symbol()) : nullptr;
}

void SettleNavCam(const Agent& agent, bool settle) {
  if (NavCam* navCam = GetAgentNavCam(agent)) navCam->Settle(settle);
}

bool IsNavCamSettled(const Agent& agent) {
  const NavCam* navCam = GetAgentNavCam(agent);
  return navCam ? navCam->IsSettled() : true;
}

void SetNavModeKey(PropertySet& props, const Symbol& key, const String& name) {
  for (const EnumValueName& mode : NavCam::EnumMode::kNames) {
    if (mode.mValue > kLastScriptNavMode) break;
    if (name != mode.mpName) continue;
    NavCam::EnumMode value;
    value.mVal = mode.mValue;
    props.SetKeyValue<NavCam::EnumMode>(key, &value, true);
    break;
  }
}

}  // namespace

void RegisterNavigationAgentModules() {
  SceneNavigationHooks& hooks = GetSceneNavigationHooks();
  hooks.mpSettleNavCam = &SettleNavCam;
  hooks.mpIsNavCamSettled = &IsNavCamSettled;
  hooks.mpSetNavModeKey = &SetNavModeKey;
  SetAgentModuleCreateFunction(eStep_NavCam, &NavCam::CreateForAgent);
  GetChoreNavCamHooks().mpResetAll = &NavCam::ResetAll;
}
