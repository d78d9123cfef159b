#include "sound/SoundAgentModules.h"

#include "scene/AgentModules.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundSfxInterface.h"
#include "sound/SoundSnapshotInstance.h"
#include "sound/VoiceSpeaker.h"

// Provisional: the music, ambience, listener and reverb modules are not
// built yet; their steps attach nothing.
void RegisterSoundAgentModules() {
  SetAgentModuleCreateFunction(eStep_Sound3d, &Sound3dInstance::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundSnapshot, &CreateSoundSnapshotModule);
  SetAgentModuleCreateFunction(eStep_SoundEventEmitter, &CreateSoundEventEmitterModule);
  SetAgentModuleCreateFunction(eStep_SoundSfxInterface, &CreateSoundSfxInterfaceModule);
  SetAgentModuleCreateFunction(eStep_VoiceSpeaker, &VoiceSpeaker::CreateForAgent);
}
