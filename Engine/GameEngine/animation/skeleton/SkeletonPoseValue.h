// SkeletonPoseValue: the uncompressed form of a whole skeleton animation: a
// list of bones and a list of samples, each sample holding one Transform
// and one tangent mode per bone. Between samples each bone is interpolated
// by the two samples' tangent modes (two knots: slerp and lerp; a stepped
// earlier sample: held; otherwise the transform spline through the control
// points the modes choose). It writes the same grouped pose as
// CompressedSkeletonPoseKeys.
//
// Sample arrays come from files, so a bone that a sample has no transform
// or tangent for is skipped at that sample pair rather than read past the
// arrays. Bones are looked up in the output's skeleton when it changes.
//
// Ownership: samples belong to the value. Threads: main thread; per-bone
// scratch transforms from the calling thread's scratch stack (the heap when
// it is full).
#pragma once

#include <cstdint>

#include "animation/skeleton/SkeletonPose.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/Transform.h"

class SkeletonPoseValue : public AnimationValueInterfaceBase {
 public:
  struct BoneEntry {
    Symbol mName;                                   // the bone
    uint32_t mFlags = 0;                            // eAnimValue_NameHidden hides it from CollectNames
    int32_t mSkeletonIndex = -1;                    // in the resolved skeleton; -1: not there. Not stored
  };
  struct Sample {
    float mTime = 0.0f;                             // seconds
    float mRecipTimeToNextSample = 0.0f;
    DCArray<Transform> mValues;                     // one per bone, in mBones order
    DCArray<int32_t> mTangents;                     // one tangent mode per bone
  };

  SkeletonPoseValue() = default;
  SkeletonPoseValue(const SkeletonPoseValue&) = default;
  SkeletonPoseValue& operator=(const SkeletonPoseValue&) = delete;

  void CollectNames(Set<Symbol, std::less<Symbol>>* names) const override;
  MetaClassDescription* GetValueType() const override;
  MetaClassDescription* GetTypeDescription() const override;
  // Writes into a SkeletonPose; contribution points at one weight per
  // skeleton joint (null: 1 for every joint).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  // The base serialisation through the value's description.
  virtual int32_t LoadKeys(AnimationValueArena* arena, int32_t perTypeValue) { return Serialize(arena, perTypeValue); }

  // Looks every bone up in skeleton when it is not the resolved one.
  void ResolveBones(const Skeleton* skeleton);
  // Forgets the resolved skeleton, numbers the bones by position and
  // recomputes the samples' reciprocals (0 for gaps of 0.0001 s or less, 1
  // for the last sample).
  void RecomputeSamples();
  // Writes transforms (one per bone position; present: whether each has
  // data, null: all) into the output.
  void ApplyPose(SkeletonPose& output, const Transform* transforms, const uint8_t* present, const float* contributions);

  DCArray<BoneEntry> mBones;
  DCArray<Sample> mSamples;                         // ascending in time
  const Skeleton* mpResolvedSkeleton = nullptr;     // not stored
  int32_t mResolvedJoints = -1;                     // its joint count when resolved
};

template <> struct MetaTypeName<SkeletonPoseValue> { static constexpr MetaName kName{"SkeletonPoseValue"}; };
template <> struct MetaTypeName<SkeletonPoseValue::BoneEntry> {
  static constexpr MetaName kName{"SkeletonPoseValue::BoneEntry"};
};
template <> struct MetaTypeName<SkeletonPoseValue::Sample> {
  static constexpr MetaName kName{"SkeletonPoseValue::Sample"};
};
// Members Baseclass_AnimationValueInterfaceBase, mBones, mSamples.
template <> struct MetaBuilder<SkeletonPoseValue> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName and mFlags.
template <> struct MetaBuilder<SkeletonPoseValue::BoneEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mTime, mRecipTimeToNextSample, mValues, mTangents.
template <> struct MetaBuilder<SkeletonPoseValue::Sample> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
