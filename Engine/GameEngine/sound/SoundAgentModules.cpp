#include "sound/SoundAgentModules.h"

#include "scene/AgentModules.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/VoiceSpeaker.h"

// Provisional: the sound-effects, event emitter and snapshot modules are not
// built yet; their steps attach nothing.
void RegisterSoundAgentModules() {
  SetAgentModuleCreateFunction(eStep_Sound3d, &Sound3dInstance::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundAmbienceInterface, &SoundAmbienceInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundListenerInterface, &SoundListenerInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundMusicInterface, &SoundMusicInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundReverbInterface, &SoundReverbInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_VoiceSpeaker, &VoiceSpeaker::CreateForAgent);
}
