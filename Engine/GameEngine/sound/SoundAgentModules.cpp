#include "sound/SoundAgentModules.h"

#include "scene/AgentModules.h"
#include "sound/Sound3dInstance.h"
#include "sound/VoiceSpeaker.h"

// Provisional: the sound-effects, music, ambience, listener, reverb, event
// emitter and snapshot modules are not built yet; their steps attach nothing.
void RegisterSoundAgentModules() {
  SetAgentModuleCreateFunction(eStep_Sound3d, &Sound3dInstance::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_VoiceSpeaker, &VoiceSpeaker::CreateForAgent);
}
