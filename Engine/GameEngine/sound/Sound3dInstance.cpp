// The sound 3D module: its keys, its queue and its frame (Sound3dInstance.h).
#include "sound/Sound3dInstance.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundModuleKeys.h"

namespace {

// Plays a sound file in 3D as an agent's property keys say. The constructor binds each key to a
// setter, which stores the value and marks how much must be redone; the generic driver uses the
// hooks to get the resource, the play parameters and each channel's distances and pitch. No setter
// touches a channel itself. WriteModuleDefaults writes the pair of property sets that give the
// keys their starting values.
const Symbol kFilename("Sound3d: Filename");
const Symbol kPlay("Sound3d: Play");
const Symbol kLoop("Sound3d: Loop");
const Symbol kVolume("Sound3d: Volume");
const Symbol kPitch("Sound3d: Pitch");
const Symbol kStream("Sound3d: Stream");
const Symbol kDrawSpheres("Sound3d: Draw Min/Max Spheres");
const Symbol kMinDistance("Sound3d: Min distance");   // = SoundKeys::kSound3dMinDistance, with its text
const Symbol kMaxDistance("Sound3d: Max distance");

void DeleteInstance(void* p) { delete static_cast<Sound3dInstance*>(p); }
void Nothing(void*) {}
void NothingCopied(void*, const void*) {}
void DestroyInstance(void* p) {
  if (p) static_cast<Sound3dInstance*>(p)->~Sound3dInstance();
}

}  // namespace

// Entries are matched by position, so their order must follow the fields of MetaObjectOperations.
// DeleteInstance destroys the object and frees it, while DestroyInstance only runs the destructor
// and leaves the memory to its owner.
const MetaObjectOperations MetaBuilder<Sound3dInstance>::kOperations = {
    nullptr, &DeleteInstance, &Nothing, &NothingCopied, &DestroyInstance, nullptr};

// --- Life ----------------------------------------------------------------------------------------

void Sound3dInstance::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachSoundModule<Sound3dInstance>(agent, moduleProps);
}

bool Sound3dInstance::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet params;
  const float minDistance = 5.0f, maxDistance = 30.0f, one = 1.0f;
  const bool off = false;
  params.SetKeyValue<float>(SoundKeys::kSound3dMinDistance, &minDistance, true);
  params.SetKeyValue<float>(SoundKeys::kSound3dMaxDistance, &maxDistance, true);
  params.SetKeyValue<bool>(kDrawSpheres, &off, true);
  // The parent file is written first; if that fails, the method returns before writing a module
  // file that refers to it.
  if (!WritePropertySetToLocation(location, String(kParamsFileName), params)) return false;
  PropertySet module;
  const Handle<SoundData> noSound;
  module.SetKeyValue<Handle<SoundData>>(kFilename, &noSound, true);
  module.SetKeyValue<bool>(kPlay, &off, true);
  module.SetKeyValue<bool>(kLoop, &off, true);
  module.SetKeyValue<float>(kVolume, &one, true);
  module.SetKeyValue<float>(kPitch, &one, true);
  module.SetKeyValue<bool>(kStream, &off, true);
  Handle<PropertySet> parent;
  // The parent is given by its file name, so the module inherits the two distances and the sphere
  // switch from the params file instead of repeating them.
  parent.SetObject(ResourceAddress(Symbol(kParamsFileName)));
  module.AddParent(parent, false, true, false, false);
  return WritePropertySetToLocation(location, String(kModuleFileName), module);
}

Sound3dInstance::Sound3dInstance(Agent* agent) : SoundGenericPlaybackModuleInstance(agent) {
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props) return;
  using S = Sound3dInstance;
  BindSoundModuleKey(*props, kFilename, this, &S::SetFilename, kModuleFileName);
  BindSoundModuleKey(*props, kPlay, this, &S::SetPlay, kModuleFileName);
  BindSoundModuleKey(*props, kMinDistance, this, &S::SetMinDistance, kModuleFileName);
  BindSoundModuleKey(*props, kMaxDistance, this, &S::SetMaxDistance, kModuleFileName);
  BindSoundModuleKey(*props, kLoop, this, &S::SetLoop, kModuleFileName);
  BindSoundModuleKey(*props, kVolume, this, &S::SetVolume, kModuleFileName);
  BindSoundModuleKey(*props, kPitch, this, &S::SetPitch, kModuleFileName);
  BindSoundModuleKey(*props, kStream, this, &S::SetStream, kModuleFileName);
  BindSoundModuleKey(*props, kDrawSpheres, this, &S::SetDrawSpheres, kModuleFileName);
  // Comes after all the bindings so that each setter runs with the agent's current value; a key
  // bound later would miss this first pass.
  props->CallCallbacks(this);
}

Sound3dInstance::~Sound3dInstance() {
  mhSound.Clear();
  ReleasePlayback();
}

// --- Key callbacks -------------------------------------------------------------------------------

void Sound3dInstance::SetFilename(const Handle<SoundData>& sound) { Change(mhSound, sound, 3); }
void Sound3dInstance::SetPlay(bool play) { Change(mbPlay, play, 2); }
void Sound3dInstance::SetLoop(bool loop) { Change(mbLooping, loop, 2); }
void Sound3dInstance::SetStream(bool stream) { Change(mbStream, stream, 2); }
void Sound3dInstance::SetVolume(float volume) { Change(mfVolume, volume, 1); }
void Sound3dInstance::SetPitch(float pitch) { Change(mPitch, pitch, 1); }
void Sound3dInstance::SetMinDistance(float distance) { Change(mMinDistance, distance, 1); }
void Sound3dInstance::SetMaxDistance(float distance) { Change(mMaxDistance, distance, 1); }
void Sound3dInstance::SetDrawSpheres(bool draw) {
  mbDrawSpheres = draw;
  // Bypasses Change: a pending value below 0 becomes 0, while a higher one stays, so a waiting
  // restart at level 3 is not lowered.
  if (mPendingChange < 0) mPendingChange = 0;
}

// --- Hooks ---------------------------------------------------------------------------------------

void Sound3dInstance::GetPlayResource(SoundSystem::AudioResource& out) {
  // All three fields are written, so nothing from an earlier use of out remains. The event name is
  // emptied because the file handle alone identifies the sound.
  out.mHandle = mhSound;
  out.mEventName = SoundEventName<0>();
  out.mKind = SoundSystem::eAudioResource_SoundData;
}

// The stream choice is this play's own: the SoundData is shared by every
// user of the file, so its "Play as Stream" is left as loaded.
void Sound3dInstance::PreparePlayParams(SoundSystem::PlayParams& params) {
  params.mbPlayIn3d = true;
  params.mStream = mbStream ? 1 : 0;
}

void Sound3dInstance::ApplyChannelParameters(const ControllerEntry& entry) {
  SoundSystem* system = SoundSystem::Get();
  if (!system) return;
  // Acts on the channel of this one entry, with the values the setters stored last. Volume is not
  // applied here; SetVolume only stores it in the inherited mfVolume.
  system->SetChannel3dDistances(entry.mChannelId, mMinDistance, mMaxDistance);
  system->SetChannelPitch(entry.mChannelId, mPitch);
}
