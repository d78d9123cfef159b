#include "chore/ChoreAgentModules.h"

#include "chore/FootSteps.h"
#include "chore/Footsteps2.h"
#include "chore/LipSync.h"
#include "chore/LipSync2.h"
#include "chore/Style.h"
#include "chore/WalkAnimator.h"
#include "scene/AgentModules.h"

void RegisterChoreAgentModules() {
  SetAgentModuleCreateFunction(eStep_Footsteps, &FootSteps::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Footsteps2, &Footsteps2::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_WalkAnimator, &WalkAnimator::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Style, &Style::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LipSync, &LipSync::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LipSync2, &LipSync2::CreateForAgent);
}
