// The sound snapshot module (SoundSnapshotInstance.h).
#include "sound/SoundSnapshotInstance.h"

#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "sound/SoundEventData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundModuleKeys.h"

using Snapshot = SoundSnapshotInstance;

void CreateSoundSnapshotModule(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachSoundModule<SoundSnapshotInstance>(agent, moduleProps);
}

bool SoundSnapshotInstance::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  // The defaults name no snapshot, at full intensity and inactive, so a newly added module plays
  // nothing until its keys are set.
  const SoundEventName<1> noSnapshot;
  const float one = 1.0f;
  const bool off = false;
  set.SetKeyValue<SoundEventName<1>>(SoundKeys::kSnapshotEvent, &noSnapshot, true);
  set.SetKeyValue<float>(SoundKeys::kSnapshotIntensity, &one, true);
  set.SetKeyValue<bool>(SoundKeys::kSnapshotActive, &off, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

SoundSnapshotInstance::SoundSnapshotInstance(Agent* agent) : SoundGenericPlaybackModuleInstance(agent) {
  mbLooping = true;
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  // Without properties no key is bound, and the instance keeps its initial values.
  if (!props) return;
  BindSoundModuleKey(*props, SoundKeys::kSnapshotEvent, this, &Snapshot::SetSnapshotEvent, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kSnapshotIntensity, this, &Snapshot::SetIntensity, kModuleFileName);
  BindSoundModuleKey(*props, SoundKeys::kSnapshotActive, this, &Snapshot::SetActive, kModuleFileName);
  // Comes after all three bindings, so that the setters receive the values the keys already hold;
  // a key bound later would miss this call.
  props->CallCallbacks(this);
}

SoundSnapshotInstance::~SoundSnapshotInstance() {
  // The release has to happen in this destructor: the base class destructor runs only after
  // mSnapshotEvent is gone, and GetPlayResource reads that member.
  mSnapshotEvent = SoundEventName<1>();
  ReleasePlayback();
}

// Names are equal when their GUIDs are: another display name alone restarts nothing.
void SoundSnapshotInstance::SetSnapshotEvent(const SoundEventName<1>& name) {
  if (name.mEventGuid == mSnapshotEvent.mEventGuid) return;
  mSnapshotEvent = name;
  RaisePendingChange(3);
}

// The intensity lives in the base's mfVolume, and the active flag in its mbPlay.
void SoundSnapshotInstance::SetIntensity(float intensity) { Change(mfVolume, intensity, 1); }
void SoundSnapshotInstance::SetActive(bool active) { Change(mbPlay, active, 2); }

void SoundSnapshotInstance::GetPlayResource(SoundSystem::AudioResource& out) {
  if (mSnapshotEvent.IsEmpty()) {
    out = SoundSystem::AudioResource();
    return;
  }
  // The lookup uses the GUID alone, in line with the comparison in SetSnapshotEvent.
  out = GetSoundEventSnapshotDataHandle(mSnapshotEvent.mEventGuid);
}
