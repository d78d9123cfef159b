/*
 * Fills the agent set-up's steps with the sound layer's create functions, one for each step.
 * Nothing is attached here: an interface attachment is made only when its function is later called
 * with an agent that has a node and inherits the module's property set.
 */
#include "sound/SoundAgentModules.h"

#include "scene/AgentModules.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundSfxInterface.h"
#include "sound/SoundSnapshotInstance.h"
#include "sound/VoiceSpeaker.h"

void RegisterSoundAgentModules() {
  SetAgentModuleCreateFunction(eStep_Sound3d, &Sound3dInstance::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundSnapshot, &CreateSoundSnapshotModule);
  SetAgentModuleCreateFunction(eStep_SoundEventEmitter, &CreateSoundEventEmitterModule);
  SetAgentModuleCreateFunction(eStep_SoundSfxInterface, &CreateSoundSfxInterfaceModule);
  // The CreateIfKeyed functions of the four interface attachments are static members, so they
  // register like the free functions above.
  SetAgentModuleCreateFunction(eStep_SoundAmbienceInterface, &SoundAmbienceInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundListenerInterface, &SoundListenerInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundMusicInterface, &SoundMusicInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_SoundReverbInterface, &SoundReverbInterface::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_VoiceSpeaker, &VoiceSpeaker::CreateForAgent);
}
