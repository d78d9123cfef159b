// AnimationMixer<SkeletonPose>: the mixer of whole skeleton poses. Each
// frame a skeleton instance asks it for the blended pose of all its bones;
// it walks its entries by priority group as the plain mixers do, but per
// bone: each entry's weight per bone is its adder's weight array times the
// controller's contribution (remapped per resource group by a transition
// map the entry was added with) times the incoming weight. Entries of one
// priority are combined by contribution, groups are blended from the lowest
// priority up, and additive poses are composed on top, each let through per
// bone by the pass-through of the entries above it. The output's
// pass-through tells a parent mixer what this one lets through in turn.
//
// Single-bone Transform values added to it are gathered into one
// SkeletonPoseCompoundValue per controller and additive-ness, which the
// entry owns.
//
// Ownership and threads: as AnimationMixerBase. An evaluation allocates
// nothing on the heap: its pose records and per-bone arrays come from the
// calling thread's scratch stack in one block, released when it returns
// (only a thread whose stack is full or missing falls back to the heap).
#pragma once

#include "animation/playback/AnimationMixer.h"
#include "animation/skeleton/SkeletonPose.h"

class Skeleton;
class TransitionMap;

template <>
class AnimationMixer<SkeletonPose> : public AnimationMixerBase {
 public:
  AnimationMixer() = default;
  AnimationMixer(const AnimationMixer& other) : AnimationMixerBase(other) {}  // no entries

  void CollectNames(Set<Symbol, std::less<Symbol>>* names) const override;  // every entry's value's names
  MetaClassDescription* GetValueType() const override;                      // SkeletonPose
  MetaClassDescription* GetTypeDescription() const override;                // AnimationMixer<SkeletonPose>
  // Fills the SkeletonPose at pRecord (allocated for its skeleton by the
  // caller); contribution points at one incoming weight per bone (null: 1).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  // A Transform value joins its controller's compound (made on the first
  // one); any other value becomes an entry. contributionScale points at one
  // weight per bone (null: every bone 1).
  void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value, const HandleBase& resource,
                const float* contributionScale) override;

  // The group weights of the four bones of group `group` for an entry with
  // default weight L and a transition map; lanes past the skeleton's bones
  // take L.
  static void GetGroupWeights(const Skeleton* skeleton, int32_t group, float L, TransitionMap* map, float out[4]);

  static void* operator new(size_t size) noexcept { return PoolNew(size); }
  static void operator delete(void* block) noexcept { PoolDelete(block); }
};
