#include "sound/SoundEventData.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/MainHeap.h"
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

SoundAmbience::AmbienceDefinition* SoundAmbience::AmbienceDefinition::CopyToHeap(const AmbienceDefinition& source) {
  void* block = MainHeap::Alloc(sizeof(AmbienceDefinition), alignof(AmbienceDefinition));
  if (block == nullptr) return nullptr;
  AmbienceDefinition* copy = new (block) AmbienceDefinition();
  // A copy that could not take every event is refused whole.
  if (!copy->mEvents.Reserve(source.mEvents.GetSize())) {
    FreeHeapCopy(copy);
    return nullptr;
  }
  for (const EventContext& context : source.mEvents) copy->mEvents.Add(context);
  return copy;
}

void SoundAmbience::AmbienceDefinition::FreeHeapCopy(AmbienceDefinition* copy) {
  if (copy == nullptr) return;
  copy->~AmbienceDefinition();
  MainHeap::Free(copy);
}

namespace {
std::vector<Symbol>& UnloadableEvents() {
  static std::vector<Symbol> sEvents;
  return sEvents;
}
}  // namespace

bool CanLoadSoundEvent(const Symbol& event) {
  const std::vector<Symbol>& events = UnloadableEvents();
  return std::find(events.begin(), events.end(), event) == events.end();
}

void SetSoundEventUnloadable(const Symbol& event, bool unloadable) {
  std::erase(UnloadableEvents(), event);
  if (unloadable) UnloadableEvents().push_back(event);
}
