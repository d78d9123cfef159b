// SkeletonPoseCompoundValue: one animated skeleton pose gathered from values
// of single joints, so that a skeleton's pose mixer mixes them as a whole
// pose. Absolute and additive contributions are kept apart.
//
// Ownership: the compound holds its joint values without owning them, except
// those flagged eFlag_OwnedByHolder, which it deletes when it dies; a
// contributing mixer loses its parent link then.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/values/AnimationValueInterfaceBase.h"
#include "containers/DCArray.h"

class Skeleton;

// Provisional: only construction and release exist. Adding entries, joint
// resolution, evaluation into a pose buffer, the pool and the type
// description come with skeleton poses.
class SkeletonPoseCompoundValue : public AnimationValueInterfaceBase {
 public:
  struct Entry {
    AnimationValueInterfaceBase* mpValue = nullptr;  // the joint value, or null
    float mContribution = 0.0f;
    int32_t mJointIndex = -1;                        // in the resolved skeleton; -1: no such joint
  };

  SkeletonPoseCompoundValue() = default;
  SkeletonPoseCompoundValue(const SkeletonPoseCompoundValue&) = default;  // the copies share the values
  SkeletonPoseCompoundValue& operator=(const SkeletonPoseCompoundValue&) = delete;
  ~SkeletonPoseCompoundValue() override;            // releases the absolute entries, then the additive ones

  // Cuts a contributing mixer's parent link and deletes a value the entry owns.
  static void ReleaseEntry(Entry& entry);

  DCArray<Entry> mEntries;                          // absolute joint values
  DCArray<Entry> mAdditiveEntries;                  // additive joint values
  Skeleton* mpResolvedSkeleton = nullptr;           // the skeleton the joint indices belong to
};
