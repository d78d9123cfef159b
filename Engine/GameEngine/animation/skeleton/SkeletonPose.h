// SkeletonPose: the record into which skeleton animation values write a
// whole pose for one skeleton: bones in groups of four stored component by
// component (translation x, y, z, rotation x, y, z, w; four lanes each), an
// absolute and an additive pose, a weight per bone and how much of the
// skeleton the absolute pose covers.
//
// ScratchPose: pose scratch memory from the calling thread's scratch stack,
// or from the heap when the stack is full or missing.
//
// Threads: owned by the caller of the evaluation.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Transform.h"
#include "meta/MetaClassDescription.h"

class Skeleton;

// The pose buffer of pose values and of the skeleton-pose mixer
// (AnimationMixer<SkeletonPose>): the skeleton, its bone mask, the two
// poses, the per-bone contributions, the full weight and the coverage. The
// arrays are the record's own (it is a value the mixer keeps several of per
// call), laid out in the grouped form the values write.
struct SkeletonPose {
  enum Coverage : int32_t { eCoverage_None = 0, eCoverage_Full = 1, eCoverage_Partial = 2 };

  // Four bones, component by component.
  struct Group {
    float mValues[7][4];                            // tx, ty, tz, rx, ry, rz, rw; one lane per bone
  };

  // Sizes both poses and the weights for the skeleton's joints (rounded up
  // to four): identity poses, weights 0, full weight = the joint count.
  bool Allocate(Skeleton* skeleton);
  Transform GetBone(const DCArray<Group>& pose, int32_t bone) const;
  void SetBone(DCArray<Group>& pose, int32_t bone, const Transform& t);
  // Writes one sampled bone at contribution w: into the additive pose scaled
  // by w (slerp from the identity, translation times w), else into the
  // absolute pose with weight w added to *total.
  void WriteSampledBone(int32_t bone, Transform t, float w, bool additive, float* total);
  // The coverage after a value wrote its bones: none for an additive pose,
  // else full or partial by the weight total.
  void FinishCoverage(bool additive, float total);
  // Whether bone lies in the allocated groups.
  bool HasBone(int32_t bone) const { return bone >= 0 && bone < mBoneCount; }

  Skeleton* mpSkeleton = nullptr;                   // the skeleton posed
  const float* mpBoneMask = nullptr;                // per joint: used when above 0; null: every joint
  int32_t mBoneCount = 0;                           // joints rounded up to four
  float mFullWeight = 0.0f;                         // weight total of a pose that covers every joint
  int32_t mCoverage = eCoverage_None;
  DCArray<Group> mAbsolute;
  DCArray<Group> mAdditive;
  DCArray<float> mWeights;                          // per bone
};

class ScratchPose {
 public:
  explicit ScratchPose(uint32_t bytes);             // 16-byte aligned; null only without any memory
  ~ScratchPose();                                   // rewinds the scratch stack, or frees the heap block
  ScratchPose(const ScratchPose&) = delete;
  ScratchPose& operator=(const ScratchPose&) = delete;
  void* Get() const { return mpBlock; }

 private:
  void* mpBlock = nullptr;
  uint32_t mMark = 0;
  bool mbHeap = false;
};

template <> struct MetaTypeName<SkeletonPose> { static constexpr MetaName kName{"SkeletonPose"}; };
// No members and no operations: a run-time record only.
template <> struct MetaBuilder<SkeletonPose> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
