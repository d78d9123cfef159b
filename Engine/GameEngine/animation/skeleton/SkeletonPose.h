// SkeletonPose: the record into which skeleton animation values write a
// whole pose for one skeleton: bones in groups of four stored component by
// component (translation x, y, z, rotation x, y, z, w; four lanes each), an
// absolute and an additive pose, a weight and a pass-through share per bone
// and how much of the skeleton the absolute pose and the pass-through cover.
//
// The arrays live in the calling thread's scratch stack: Allocate and
// AllocateValue take them above the current mark and the caller gives them
// back by rewinding to a mark it took before (ScratchMark); the record never
// frees scratch memory. Only when the stack is full or missing does a record
// take one heap block of its own, freed with the record.
//
// ScratchPose: pose scratch memory from the calling thread's scratch stack,
// or from the heap when the stack is full or missing.
//
// Threads: owned by the caller of the evaluation.
#pragma once

#include <cstdint>

#include "core/Transform.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/OnesTable.h"

class Skeleton;

// The pose buffer of pose values and of the skeleton-pose mixer
// (AnimationMixer<SkeletonPose>): the skeleton, its bone mask, the two
// poses, the per-bone contributions and pass-through shares, the full weight
// and the two coverage summaries, laid out in the grouped form the values
// write. Not copyable: a record points into memory its caller manages.
struct SkeletonPose {
  enum Coverage : int32_t { eCoverage_None = 0, eCoverage_Full = 1, eCoverage_Partial = 2 };

  // Four bones, component by component.
  struct Group {
    float mValues[7][4];                            // tx, ty, tz, rx, ry, rz, rw; one lane per bone
  };

  SkeletonPose() = default;
  ~SkeletonPose();                                  // frees the heap block of a record that needed one
  SkeletonPose(const SkeletonPose&) = delete;
  SkeletonPose& operator=(const SkeletonPose&) = delete;

  // Sizes the absolute pose and the weights for the skeleton's joints
  // (rounded up to four): every bone zero (translation and rotation, which
  // no reader takes as a rotation while its weight is 0), weights 0; no
  // additive part.
  // False, and no pose, for a skeleton of more joints than the full-weight
  // table holds: the values and mixers read one weight per bone from it.
  bool AllocateValue(Skeleton* skeleton);
  // AllocateValue and the additive part: identity additive pose,
  // pass-through 1 in every bone.
  bool Allocate(Skeleton* skeleton);
  // A bone of a pose; a pose that is not allocated reads as the identity
  // and ignores writes.
  Transform GetBone(const Group* pose, int32_t bone) const;
  void SetBone(Group* pose, int32_t bone, const Transform& t);
  // Writes one sampled bone at contribution w: into the additive pose scaled
  // by w (slerp from the identity, translation times w), else into the
  // absolute pose with weight w added to *total.
  void WriteSampledBone(int32_t bone, Transform t, float w, bool additive, float* total);
  // The coverage after a value wrote its bones: none for an additive pose,
  // else full or partial by the weight total.
  void FinishCoverage(bool additive, float total);
  // Whether bone lies in the allocated groups.
  bool HasBone(int32_t bone) const { return bone >= 0 && bone < mBoneCount; }
  // The summary of mBoneCount weights (the padded lanes included): full when
  // they sum to the bone count, partial above 0, else none.
  static int32_t CoverageOf(const float* weights, int32_t count);

  // Named for what they hold, with the mask and the full weight the mixer
  // needs: a run-time record, never stored, described or seen by scripts, so
  // its fields owe no outside order.
  Skeleton* mpSkeleton = nullptr;                   // the skeleton posed
  const float* mpBoneMask = nullptr;                // per joint: used when above 0; null: every joint
  int32_t mBoneCount = 0;                           // joints rounded up to four
  float mFullWeight = 0.0f;                         // weight total of a pose that covers every joint
  int32_t mCoverage = eCoverage_None;               // summary of mWeights
  int32_t mPassThroughCoverage = eCoverage_Full;    // summary of mPassThrough
  Group* mAbsolute = nullptr;                       // mBoneCount / 4 groups
  Group* mAdditive = nullptr;                       // as mAbsolute; null without the additive part
  // The weight array of the mixer entry being evaluated (one per bone), set
  // by the skeleton-pose mixer before each value computes; the full weight
  // table until then.
  const float* mpEntryWeights = OnesTable;
  float* mWeights = nullptr;                        // per bone: the say of mAbsolute
  float* mPassThrough = nullptr;                    // per bone: share of lower additive poses let through; null
                                                    // without the additive part

 private:
  bool Reserve(Skeleton* skeleton, bool additive);
  void* mpHeapBlock = nullptr;                      // only when the scratch stack had no room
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
