// AnimationMixerBase: entries, their removal and the paused-controller skip.
#include "animation/playback/AnimationMixerBase.h"

#include <algorithm>
#include <iterator>

void AnimationMixerBase::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  if (!value) return;
  mEntries.push_back(Entry{Ptr<PlaybackController>(controller), Ptr<AnimationValueInterfaceBase>(value)});
}

void AnimationMixerBase::RemoveValuesOf(PlaybackController* controller) {
  // Entries are moved out before they are released: releasing the last
  // count of a controller may call back into this mixer.
  std::vector<Entry> removed;
  auto keep = std::stable_partition(mEntries.begin(), mEntries.end(),
                                    [controller](const Entry& e) { return e.mpController.get() != controller; });
  std::move(keep, mEntries.end(), std::back_inserter(removed));
  mEntries.erase(keep, mEntries.end());
}

bool AnimationMixerBase::Counts(const Entry& entry) const {
  if (!(mMixerFlags & eMixerFlag_SkipPausedControllers) || !entry.mpController) return true;
  return !entry.mpController->IsPaused();
}

// --- AnimationMixerValueInfo --------------------------------------------------------------------

namespace {
void MarkDirty(AnimationMixerBase* mixer) {
  for (int32_t depth = 0; mixer && depth < 64; ++depth, mixer = mixer->mpParentMixer)
    mixer->mFlags |= AnimationValueInterfaceBase::eAnimValue_MixerDirty;
}
}  // namespace

void AnimationMixerValueInfo::ContributionChanged(float, float) { MarkDirty(mpMixer); }
void AnimationMixerValueInfo::PriorityChanged(int32_t, int32_t) { MarkDirty(mpMixer); }
void AnimationMixerValueInfo::AdditiveMixChanged(float, float) { MarkDirty(mpMixer); }
