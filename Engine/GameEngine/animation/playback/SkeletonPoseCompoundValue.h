// SkeletonPoseCompoundValue: one animated skeleton pose gathered from values
// of single joints, so that a skeleton's pose mixer mixes them as a whole
// pose. Absolute and additive contributions are kept apart.
//
// Ownership: the compound holds its joint values without owning them, except
// those flagged eFlag_OwnedByHolder, which it deletes when it dies; a
// contributing mixer loses its parent link then. Compounds take their blocks
// from the "SkeletonPoseCompoundValue" pool: new answers null when it has none.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/values/AnimationValueInterfaceBase.h"
#include "containers/DCArray.h"
#include "containers/Set.h"
#include "meta/MetaClassDescription.h"

class Skeleton;

// All the joint values of one compound carry homogeneous data
// (eAnimValue_NameHidden): the first value added decides, and a compound
// without that flag refuses further values with a console line.
class SkeletonPoseCompoundValue : public AnimationValueInterfaceBase {
 public:
  struct Entry {
    AnimationValueInterfaceBase* mpValue = nullptr;  // the joint value, or null
    float mContribution = 0.0f;
    int32_t mJointIndex = -1;                        // in the resolved skeleton; -1: no such joint
  };

  SkeletonPoseCompoundValue() = default;
  // The copy shares the borrowed values; a value the original owns stays
  // its own alone (both would delete it), so the copy leaves it out.
  SkeletonPoseCompoundValue(const SkeletonPoseCompoundValue& other);
  SkeletonPoseCompoundValue& operator=(const SkeletonPoseCompoundValue&) = delete;
  ~SkeletonPoseCompoundValue() override;            // releases the absolute entries, then the additive ones

  // Cuts a contributing mixer's parent link and deletes a value the entry owns.
  static void ReleaseEntry(Entry& entry);

  // Adds one joint value at a contribution: false for a null or
  // non-homogeneous value; true without a new entry for a name already held
  // or a contribution of 1e-5 or less.
  bool AddEntry(AnimationValueInterfaceBase* value, float contribution);
  bool HasValueNamed(const Symbol& name) const;     // in either array
  void ResolveJoints(const Skeleton* skeleton);     // joint indices by name, once per skeleton

  void CollectNames(Set<Symbol, std::less<Symbol>>* names) const override;  // absolute entries first
  MetaClassDescription* GetValueType() const override;                      // SkeletonPose
  MetaClassDescription* GetTypeDescription() const override;               // the compound's own
  // Writes each entry's joint into the SkeletonPose at *pRecord; contribution
  // points at one mask weight per joint (null: 1 for every joint).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  DCArray<Entry> mEntries;                          // absolute joint values
  DCArray<Entry> mAdditiveEntries;                  // additive joint values
  const Skeleton* mpResolvedSkeleton = nullptr;     // the skeleton the joint indices belong to

  static void* operator new(size_t size) noexcept;  // a pool block, or null
  static void operator delete(void* block) noexcept;
};

template <> struct MetaTypeName<SkeletonPoseCompoundValue> {
  static constexpr MetaName kName{"SkeletonPoseCompoundValue"};
};
template <> struct MetaTypeName<SkeletonPoseCompoundValue::Entry> {
  static constexpr MetaName kName{"SkeletonPoseCompoundValue::Entry"};
};

// One member, "Baseclass_AnimationValueInterfaceBase"; no meta-operations;
// the object operations make compounds from the pool, copy them (sharing the
// values) and delete them through the virtual destructor.
template <> struct MetaBuilder<SkeletonPoseCompoundValue> {
  static const MetaObjectOperations* const kObjectOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No members; the standard object operations of a plain value (a default
// entry is {null, 0, -1}).
template <> struct MetaBuilder<SkeletonPoseCompoundValue::Entry> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
