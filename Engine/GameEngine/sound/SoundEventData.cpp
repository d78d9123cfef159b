#include "sound/SoundEventData.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<SoundAmbience::EventContext>::BuildTypeDescription(MetaClassDescription& d) {
  using T = SoundAmbience::EventContext;
  static MetaMemberDescription sMembers[6];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mEventname", &T::mEventname);
  members.Add("mPlayChance", &T::mPlayChance);
  members.Add("mSilentTimeRange", &T::mSilentTimeRange);
  members.Add("mPlayTimeRange", &T::mPlayTimeRange);
  members.Add("mVolumeRangedB", &T::mVolumeRangedB);
  members.Add("mVolumeFadeTimeRange", &T::mVolumeFadeTimeRange);
}

Handle<SoundEventData> GetSoundEventDataHandle(const Symbol&) { return Handle<SoundEventData>(); }
