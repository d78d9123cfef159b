// SoundSystem::AudioResource: classification by the resource's type, and
// equality.
#include "sound/SoundSystem.h"

#include "sound/SoundData.h"
#include "sound/SoundEventData.h"

// Types are matched by the address of their description, so exactly these four are recognised.
// Another type, or a handle without one, gives kind None. mEventName is left as it was, which
// equality does not notice, since it reads that name for kind EventName alone.
SoundSystem::AudioResource& SoundSystem::AudioResource::operator=(const HandleBase& handle) {
  const MetaClassDescription* type = handle.GetTypeDescription();
  int32_t kind = eAudioResource_None;
  if (!type) {
    kind = eAudioResource_None;
  } else if (type == GetTypeDescriptionAddress<SoundData>()) {
    kind = eAudioResource_SoundData;
  } else if (type == GetTypeDescriptionAddress<SoundEventData>()) {
    kind = eAudioResource_SoundEventData;
  } else if (type == GetTypeDescriptionAddress<SoundEventSnapshotData>()) {
    kind = eAudioResource_SoundEventSnapshotData;
  } else if (type == GetTypeDescriptionAddress<SoundAmbience::AmbienceDefinition>()) {
    kind = eAudioResource_AmbienceDefinition;
  }
  // Handle and kind change together: kind None is stored with an empty handle, never with the
  // rejected one.
  mHandle = kind == eAudioResource_None ? HandleBase() : handle;
  mKind = kind;
  return *this;
}

bool SoundSystem::AudioResource::operator==(const AudioResource& other) const {
  if (mKind != other.mKind) return false;
  // An event name is identified by its GUID; the handle plays no part in this case.
  if (mKind == eAudioResource_EventName) return mEventName.mEventGuid == other.mEventName.mEventGuid;
  return mHandle == other.mHandle;
}
