/*
 * Makes Rollover::CreateIfKeyed the create function of the rollover step, and gives start-up a
 * single call that runs this registration along with those of seven other subsystems, one after
 * another in the order written below.
 */
#include "platform/program/ProgramAgentModules.h"

#include "animation/AnimationAgentModules.h"
#include "chore/ChoreAgentModules.h"
#include "navigation/NavigationAgentModules.h"
#include "platform/program/Rollover.h"
#include "render/scene/RenderAgentModules.h"
#include "scene/AgentModules.h"
#include "simulation/ParticleEmitter.h"
#include "sound/SoundAgentModules.h"
#include "text/render/RenderObject_Text2.h"

void RegisterProgramAgentModules() { SetAgentModuleCreateFunction(eStep_Rollover, &Rollover::CreateIfKeyed); }

void RegisterEngineAgentModules() {
  RegisterRenderAgentModules();
  RegisterAnimationAgentModules();
  RegisterChoreAgentModules();
  RegisterNavigationAgentModules();
  RegisterProgramAgentModules();
  RegisterTextAgentModules();
  RegisterParticleAgentModules();
  RegisterSoundAgentModules();
}
