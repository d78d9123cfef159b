// The sound event emitter module (SoundEventEmitterInstance.h).
#include "sound/SoundEventEmitterInstance.h"

#include <algorithm>

#include "containers/Set.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundModuleKeys.h"

namespace {

using Emitter = SoundEventEmitterInstance;
using ParameterCallback = TypedMethodImpl<Emitter, float>;

// These floats steer the emitter itself. ApplyChannelParameters uses this test to keep them from
// being sent to the playing event as parameters.
bool IsEmitterOwnFloat(const Symbol& key) {
  return key == SoundKeys::kEmitterVolume || key == SoundKeys::kEmitterMinDistance ||
         key == SoundKeys::kEmitterMaxDistance;
}

}  // namespace

void CreateSoundEventEmitterModule(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachSoundModule<SoundEventEmitterInstance>(agent, moduleProps);
}

// The set holds the same ten keys that the constructor binds, so a key added in one place belongs
// in the other too. The defaults name no event and no sound, leave every switch off, and use
// distances 5 and 10 and volume 1. The result is that of the write.
bool SoundEventEmitterInstance::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const SoundEventName<0> noEvent;
  const Handle<SoundData> noSound;
  const bool off = false;
  const float minimum = 5.0f, maximum = 10.0f, one = 1.0f;
  set.SetKeyValue<SoundEventName<0>>(SoundKeys::kEmitterEventName, &noEvent, true);
  set.SetKeyValue<Handle<SoundData>>(SoundKeys::kEmitterWavFileName, &noSound, true);
  set.SetKeyValue<bool>(SoundKeys::kEmitterPlayIn3d, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kEmitterStream, &off, true);
  set.SetKeyValue<float>(SoundKeys::kEmitterMinDistance, &minimum, true);
  set.SetKeyValue<float>(SoundKeys::kEmitterMaxDistance, &maximum, true);
  set.SetKeyValue<float>(SoundKeys::kEmitterVolume, &one, true);
  set.SetKeyValue<bool>(SoundKeys::kEmitterEventIsLooping, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kEmitterPlay, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kEmitterShow3dSpheres, &off, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

SoundEventEmitterInstance::SoundEventEmitterInstance(Agent* agent) : SoundGenericPlaybackModuleInstance(agent) {
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  // Without an agent or its properties no key is bound, and the emitter keeps its initial member
  // values.
  if (!props) return;
  BindSoundModuleKey(*props, SoundKeys::kEmitterEventName, this, &Emitter::SetEventName, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterWavFileName, this, &Emitter::SetLegacySound, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterPlayIn3d, this, &Emitter::SetLegacyPlayIn3d, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterStream, this, &Emitter::SetLegacyStream, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterMinDistance, this, &Emitter::SetLegacyMinDistance, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterMaxDistance, this, &Emitter::SetLegacyMaxDistance, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterVolume, this, &Emitter::SetVolume, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterEventIsLooping, this, &Emitter::SetLooping, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterPlay, this, &Emitter::SetPlay, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kEmitterShow3dSpheres, this, &Emitter::SetShow3dSpheres, kModuleFileName);
  // Comes after the last binding, so that the properties' present values can reach all ten
  // setters; called earlier, it would miss the keys bound after it.
  props->CallCallbacks(this);
}

SoundEventEmitterInstance::~SoundEventEmitterInstance() {
  // Both sources are emptied before playback is released, so GetPlayResource and UsesLegacySound
  // find neither an event nor a legacy sound from here on.
  mhLegacySound.Clear();
  mSoundEvent = SoundEventName<0>();
  ReleasePlayback();
}

// An event name wins over a legacy sound: with both set this is false. It is also false while the
// legacy handle has no loaded object.
bool SoundEventEmitterInstance::UsesLegacySound() { return mSoundEvent.IsEmpty() && mhLegacySound.IsLoaded(); }

// --- Key callbacks -------------------------------------------------------------------------------

// Names are equal when their GUIDs are: another display name alone restarts nothing.
void SoundEventEmitterInstance::SetEventName(const SoundEventName<0>& name) {
  // The early return also leaves the stored name as it was, so a new display name with the same
  // GUID is not taken over.
  if (name.mEventGuid == mSoundEvent.mEventGuid) return;
  mSoundEvent = name;
  RaisePendingChange(3);
}

void SoundEventEmitterInstance::SetLegacySound(const Handle<SoundData>& sound) { Change(mhLegacySound, sound, 3); }
void SoundEventEmitterInstance::SetLegacyPlayIn3d(bool on) { Change(mbLegacyPlayIn3d, on, 2); }
void SoundEventEmitterInstance::SetLegacyStream(bool on) { Change(mbLegacyStream, on, 2); }
void SoundEventEmitterInstance::SetLegacyMinDistance(float distance) { Change(mfLegacyMinDistance, distance, 1); }
void SoundEventEmitterInstance::SetLegacyMaxDistance(float distance) { Change(mfLegacyMaxDistance, distance, 1); }
void SoundEventEmitterInstance::SetVolume(float volume) { Change(mfVolume, volume, 1); }
void SoundEventEmitterInstance::SetLooping(bool looping) { Change(mbLooping, looping, 2); }
void SoundEventEmitterInstance::SetPlay(bool play) { Change(mbPlay, play, 2); }
void SoundEventEmitterInstance::SetShow3dSpheres(bool) {}
// The new value is ignored because ApplyChannelParameters reads the current value of each key from
// the properties.
void SoundEventEmitterInstance::OnEventParameterChanged(float) { RaisePendingChange(1); }

// --- Hooks ---------------------------------------------------------------------------------------

void SoundEventEmitterInstance::GetPlayResource(SoundSystem::AudioResource& out) {
  // An event name decides alone, and its handle creates the event object if the cache has none
  // yet.
  if (!mSoundEvent.IsEmpty()) {
    out = GetSoundEventDataHandle(mSoundEvent.mEventGuid);
    return;
  }
  // The legacy handle is handed out even when it is empty or not loaded, a case in which
  // UsesLegacySound answers false. All three fields are written, so nothing of the caller's
  // earlier resource remains.
  out.mHandle = mhLegacySound;
  out.mEventName = SoundEventName<0>();
  out.mKind = SoundSystem::eAudioResource_SoundData;
}

// The legacy sound's flags apply only when it is what plays; its stream
// choice is this play's own (the SoundData is shared by every user).
void SoundEventEmitterInstance::PreparePlayParams(SoundSystem::PlayParams& params) {
  // When an event is to play, the parameters stay as the caller filled them.
  if (!UsesLegacySound()) return;
  params.mbPlayIn3d = mbLegacyPlayIn3d;
  params.mStream = mbLegacyStream ? 1 : 0;
}

// Every float key is looked up once; a key this emitter already listens to
// is not searched for its callback again.
void SoundEventEmitterInstance::ApplyChannelParameters(const ControllerEntry& entry) {
  SoundSystem* system = SoundSystem::Get();
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!system || !props) return;
  // Refills the member list on each call, so float keys added to the agent since the last call are
  // found too.
  props->GetVisibleKeyInfos(mKeys);
  MetaClassDescription* floatType = GetTypeDescription<float>();
  for (PropertySet::KeyInfo* info : mKeys) {
    const Symbol key = info->mKeyName;
    // With an emitter volume of 1.0, a float "Intensity" of 0.3 and a bool key, only "Intensity"
    // goes on to the channel. The type test also guards the cast to float below.
    if (IsEmitterOwnFloat(key) || info->mValue.GetType() != floatType) continue;
    // Sent before the listener check, so a key that is already known still gets its current value
    // on this channel.
    system->SetChannelEventParameter(entry.mChannelId, key, *static_cast<const float*>(info->mValue.GetValuePtr()));
    if (std::find(mParameterKeys.begin(), mParameterKeys.end(), key) != mParameterKeys.end()) continue;
    // A temporary on the stack that names the same object and method is enough for the comparison;
    // a callback is allocated only when none is found.
    const ParameterCallback probe(this, &Emitter::OnEventParameterChanged);
    if (!props->HasKeyCallback(key, &probe)) props->AddKeyCallback(key, new ParameterCallback(this, &Emitter::OnEventParameterChanged));
    // Noted even if the callback already existed, so later calls skip the search for this key.
    mParameterKeys.push_back(key);
  }
  // The distances were left out of the loop above and reach the channel here, whether an event or
  // a legacy sound is playing.
  system->SetChannel3dDistances(entry.mChannelId, mfLegacyMinDistance, mfLegacyMaxDistance);
}
