#include "animation/playback/SkeletonPoseCompoundValue.h"

#include "animation/playback/AnimationMixerBase.h"

SkeletonPoseCompoundValue::~SkeletonPoseCompoundValue() {
  for (int32_t i = 0; i < mEntries.GetSize(); ++i) ReleaseEntry(mEntries[i]);
  for (int32_t i = 0; i < mAdditiveEntries.GetSize(); ++i) ReleaseEntry(mAdditiveEntries[i]);
  mEntries.ClearElements();
  mAdditiveEntries.ClearElements();
}

void SkeletonPoseCompoundValue::ReleaseEntry(Entry& entry) {
  AnimationValueInterfaceBase* value = entry.mpValue;
  if (!value) return;
  if (AnimationMixerBase* mixer = value->GetMixer()) mixer->mpParentMixer = nullptr;
  if (value->HasFlags(eFlag_OwnedByHolder)) {
    entry.mpValue = nullptr;
    delete value;
  }
}
