#include "sound/SoundAgentModules.h"

#include "scene/AgentModules.h"
#include "sound/Sound3dInstance.h"

void RegisterSoundAgentModules() { SetAgentModuleCreateFunction(eStep_Sound3d, &Sound3dInstance::CreateIfKeyed); }
