/*
 * Gathers values of single joints into two lists, absolute and additive, and plays them back as
 * one pose. AddEntry filters what comes in and forgets the resolved skeleton; ComputeValue then
 * has ResolveJoints look the names up again before it evaluates an entry. Each evaluation hands
 * one joint value its weight, writes the resulting transform into the caller's pose and adds to a
 * sum of weights, from which the pose's coverage follows. Entries flagged as owned are deleted
 * with the compound, and the others are only borrowed.
 */
#include "animation/playback/SkeletonPoseCompoundValue.h"

#include "animation/playback/AnimationMixer.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonPose.h"
#include "core/MemoryPool.h"
#include "handles/ComputedValue.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"

namespace {
constexpr float kContributionThreshold = 1e-5f;
constexpr float kStateThreshold = 1e-6f;
}  // namespace

static_assert(sizeof(SkeletonPoseCompoundValue) <= kPoolBlockSize_SkeletonPoseCompoundValue,
              "a compound must fit its pool's block");

// Because this is noexcept, a null answer makes the new expression yield null without running the
// constructor, so callers have to test the pointer. The size test turns away a derived class too
// large for the pool's block.
void* SkeletonPoseCompoundValue::operator new(size_t size) noexcept {
  if (size > kPoolBlockSize_SkeletonPoseCompoundValue) return nullptr;
  return PoolAlloc(&gPoolSkeletonPoseCompoundValue, size, "SkeletonPoseCompoundValue");
}

void SkeletonPoseCompoundValue::operator delete(void* block) noexcept {
  if (block) PoolFree(&gPoolSkeletonPoseCompoundValue, block);
}

const MetaObjectOperations* const MetaBuilder<SkeletonPoseCompoundValue>::kObjectOperations =
    &AnimationMixerObjectOps<SkeletonPoseCompoundValue>::kTable;

void MetaBuilder<SkeletonPoseCompoundValue>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<SkeletonPoseCompoundValue>(d, sMembers)
      .AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
}

// A copied entry keeps its joint index, which stays valid because mpResolvedSkeleton is copied
// with it.
SkeletonPoseCompoundValue::SkeletonPoseCompoundValue(const SkeletonPoseCompoundValue& other)
    : AnimationValueInterfaceBase(other), mpResolvedSkeleton(other.mpResolvedSkeleton) {
  for (int32_t i = 0; i < other.mEntries.GetSize(); ++i) {
    const Entry& entry = other.mEntries[i];
    if (!entry.mpValue || !entry.mpValue->HasFlags(eFlag_OwnedByHolder)) mEntries.Add(entry);
  }
  for (int32_t i = 0; i < other.mAdditiveEntries.GetSize(); ++i) {
    const Entry& entry = other.mAdditiveEntries[i];
    if (!entry.mpValue || !entry.mpValue->HasFlags(eFlag_OwnedByHolder)) mAdditiveEntries.Add(entry);
  }
}

SkeletonPoseCompoundValue::~SkeletonPoseCompoundValue() {
  for (int32_t i = 0; i < mEntries.GetSize(); ++i) ReleaseEntry(mEntries[i]);
  for (int32_t i = 0; i < mAdditiveEntries.GetSize(); ++i) ReleaseEntry(mAdditiveEntries[i]);
  mEntries.ClearElements();
  mAdditiveEntries.ClearElements();
}

void SkeletonPoseCompoundValue::ReleaseEntry(Entry& entry) {
  AnimationValueInterfaceBase* value = entry.mpValue;
  if (!value) return;
  // The link is cut for borrowed values too, since a mixer may outlive this parent. It has to
  // happen before the delete below, after which value must not be touched.
  if (AnimationMixerBase* mixer = value->GetMixer()) mixer->mpParentMixer = nullptr;
  if (value->HasFlags(eFlag_OwnedByHolder)) {
    entry.mpValue = nullptr;
    delete value;
  }
}

bool SkeletonPoseCompoundValue::AddEntry(AnimationValueInterfaceBase* value, float contribution) {
  if (!value || !value->HasFlags(eAnimValue_NameHidden)) return false;
  if (mEntries.GetSize() == 0 && mAdditiveEntries.GetSize() == 0) {
    // An empty compound takes the flag from its first value, even if that value's contribution is
    // then too small to be stored.
    mFlags |= eAnimValue_NameHidden;
  } else if (!HasFlags(eAnimValue_NameHidden)) {
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->Printf("Animation %s: Attempt to mix homogenous and non homogenous data in skeleton for bone %s\n", "",
                      value->mName.AsString().c_str());
    }
    return false;
  }
  // Names are compared across both lists, so an additive value cannot join a joint that already
  // has an absolute one. The first stays and the second is dropped, which still counts as success.
  // The negated comparison drops a NaN contribution too.
  if (!(contribution > kContributionThreshold) || HasValueNamed(value->mName)) return true;
  if (AnimationMixerBase* mixer = value->GetMixer()) mixer->Sort();
  const Entry entry{value, contribution, -1};
  if (value->HasFlags(eAnimValue_Additive)) {
    if (!mAdditiveEntries.Add(entry)) return false;
    mFlags |= eAnimValue_Additive;
  } else if (!mEntries.Add(entry)) {
    return false;
  }
  // The new entry has index -1 until it is looked up; clearing this makes the next ResolveJoints
  // do so, even for the same skeleton as before.
  mpResolvedSkeleton = nullptr;
  return true;
}

bool SkeletonPoseCompoundValue::HasValueNamed(const Symbol& name) const {
  for (const DCArray<Entry>* list : {&mEntries, &mAdditiveEntries}) {
    for (const Entry& e : *list) {
      if (e.mpValue && e.mpValue->mName == name) return true;
    }
  }
  return false;
}

void SkeletonPoseCompoundValue::ResolveJoints(const Skeleton* skeleton) {
  if (skeleton == mpResolvedSkeleton) return;
  for (DCArray<Entry>* list : {&mEntries, &mAdditiveEntries}) {
    for (Entry& e : *list) e.mJointIndex = skeleton && e.mpValue ? skeleton->FindEntryIndex(e.mpValue->mName) : -1;
  }
  mpResolvedSkeleton = skeleton;
}

void SkeletonPoseCompoundValue::CollectNames(Set<Symbol, std::less<Symbol>>* names) const {
  for (const DCArray<Entry>* list : {&mEntries, &mAdditiveEntries}) {
    for (const Entry& e : *list) {
      if (e.mpValue) e.mpValue->CollectNames(names);
    }
  }
}

MetaClassDescription* SkeletonPoseCompoundValue::GetValueType() const { return ::GetTypeDescription<SkeletonPose>(); }

MetaClassDescription* SkeletonPoseCompoundValue::GetTypeDescription() const {
  return ::GetTypeDescription<SkeletonPoseCompoundValue>();
}

void SkeletonPoseCompoundValue::ComputeValue(void* pRecord, PlaybackController* controller, float time,
                                             const float* contribution) {
  auto* pose = static_cast<SkeletonPose*>(pRecord);
  if (!pose) return;
  ResolveJoints(pose->mpSkeleton);
  float sum = 0.0f;
  const auto evaluate = [&](const Entry& e, bool additive) {
    const int32_t joint = e.mJointIndex;
    if (joint < 0 || !e.mpValue || !pose->HasBone(joint)) return;
    const float mask = contribution ? contribution[joint] : 1.0f;
    if (!(mask > kContributionThreshold)) return;
    ComputedValue<Transform> record;
    // An entry stored at 0.5 under a joint mask of 0.4 evaluates at 0.2. The joint value gets a
    // pointer to this one float, not to the per-joint array.
    float c = e.mContribution * mask;
    e.mpValue->ComputeValue(&record, controller, time, &c);
    // The pose keeps one weight per joint, so the larger counts: 0.3 for translation and 0.8 for
    // rotation give 0.8.
    const float weight = record.mTranslationContribution > record.mRotationContribution
                             ? record.mTranslationContribution
                             : record.mRotationContribution;
    if (additive) pose->SetBone(pose->mAdditive, joint, record.mAdditiveValue);
    pose->SetBone(pose->mAbsolute, joint, record.mValue);
    pose->mWeights[joint] = weight;
    sum += weight;
  };
  for (const Entry& e : mEntries) evaluate(e, false);
  for (const Entry& e : mAdditiveEntries) evaluate(e, true);
  // The full test counts the padded joints, as the pose mixer's summaries do.
  if (sum >= static_cast<float>(pose->mBoneCount) - kStateThreshold) {
    // With mBoneCount 8, eight joints at weight 1 give Full, while six give a sum of 6 and
    // Partial. A sum near zero leaves the coverage as the caller set it.
    pose->mCoverage = SkeletonPose::eCoverage_Full;
  } else if (sum > kStateThreshold) {
    pose->mCoverage = SkeletonPose::eCoverage_Partial;
  }
}
