// Uncompressed skeleton pose values (SkeletonPoseValue.h).
#include "animation/skeleton/SkeletonPoseValue.h"

#include <cmath>

#include "animation/skeleton/Skeleton.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/KeyInterpolation.h"
#include "containers/Set.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Turns stored per-bone samples into one skeleton pose at a given time. ComputeValue has
// ResolveBones match bone names to joints, picks or interpolates the samples around the time into
// scratch transforms, and ApplyPose writes those to the output with their weights. Bones have two
// numberings, their position in mBones and their joint index in the skeleton, and mSkeletonIndex
// links the two. A bone without a transform or tangent in a sample being used is left out of that
// evaluation.
bool HasBone(const SkeletonPoseValue::Sample& s, int32_t e) {
  return e < s.mValues.GetSize() && e < s.mTangents.GetSize();
}

}  // namespace

void SkeletonPoseValue::CollectNames(Set<Symbol, std::less<Symbol>>* names) const {
  if (!names) return;
  for (int32_t i = 0; i < mBones.GetSize(); ++i) {
    if (!(mBones[i].mFlags & eAnimValue_NameHidden)) names->insert(mBones[i].mName);
  }
}

MetaClassDescription* SkeletonPoseValue::GetValueType() const { return ::GetTypeDescription<SkeletonPose>(); }

// The leading :: is required: inside the class the plain name finds this member, which hides the
// global template.
MetaClassDescription* SkeletonPoseValue::GetTypeDescription() const {
  return ::GetTypeDescription<SkeletonPoseValue>();
}

void SkeletonPoseValue::ResolveBones(const Skeleton* skeleton) {
  const int32_t joints = skeleton ? skeleton->GetNumEntries() : 0;
  // The joint count is compared too, so a skeleton whose entry count changed under the same
  // pointer is looked up again.
  if (skeleton == mpResolvedSkeleton && joints == mResolvedJoints) return;
  for (int32_t i = 0; i < mBones.GetSize(); ++i) {
    mBones[i].mSkeletonIndex = skeleton ? skeleton->FindEntryIndex(mBones[i].mName) : -1;
  }
  mpResolvedSkeleton = skeleton;
  mResolvedJoints = joints;
}

void SkeletonPoseValue::RecomputeSamples() {
  mpResolvedSkeleton = nullptr;
  // No skeleton gives a count of -1, so the next ResolveBones call looks the names up even when it
  // is passed null, which counts as 0 joints.
  mResolvedJoints = -1;
  for (int32_t i = 0; i < mBones.GetSize(); ++i) mBones[i].mSkeletonIndex = i;
  const int32_t n = mSamples.GetSize();
  for (int32_t i = 0; i < n; ++i) {
    if (i == n - 1) {
      mSamples[i].mRecipTimeToNextSample = 1.0f;
    } else {
      const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
      // Samples at 1.0 and 1.5 s give 2, so time 1.25 becomes fraction 0.25 * 2 = 0.5. A zero
      // reciprocal keeps the fraction at 0 and avoids dividing by a tiny or negative gap.
      mSamples[i].mRecipTimeToNextSample = gap > 0.0001f ? 1.0f / gap : 0.0f;
    }
  }
}

void SkeletonPoseValue::ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) {
  auto* output = static_cast<SkeletonPose*>(pRecord);
  const int32_t n = mSamples.GetSize();
  const int32_t bones = mBones.GetSize();
  if (!output || n == 0 || bones == 0) return;
  ResolveBones(output->mpSkeleton);
  // One transform per bone, then one byte per bone: whether the samples
  // have data for it.
  ScratchPose scratch(static_cast<uint32_t>(bones * (sizeof(Transform) + 1)));
  auto* transforms = static_cast<Transform*>(scratch.Get());
  if (!transforms) return;
  // The flags follow the transforms because bytes need no alignment; the other order could
  // misalign the transforms.
  auto* present = reinterpret_cast<uint8_t*>(transforms + bones);
  const auto single = [&](const Sample& s) {
    for (int32_t e = 0; e < bones; ++e) {
      present[e] = HasBone(s, e);
      transforms[e] = present[e] ? s.mValues[e] : Transform();
    }
  };
  if (time < mSamples[0].mTime || n == 1) {
    single(mSamples[0]);
  } else if (time >= mSamples[n - 1].mTime) {
    single(mSamples[n - 1]);
  } else {
    int32_t lo = 0, hi = n - 1;
    // Keeps time at or after sample lo and before sample hi, which needs ascending times. With
    // times 0, 1, 2, 3 and time 1.5, the pair goes from (0, 3) to (1, 3) to (1, 2). Among equal
    // times the last one becomes lo.
    while (hi - lo > 1) {
      const int32_t mid = (lo + hi) / 2;
      if (time < mSamples[mid].mTime) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    const Sample& a = mSamples[lo];
    const Sample& b = mSamples[hi];
    const float u = (time - a.mTime) * a.mRecipTimeToNextSample;
    for (int32_t e = 0; e < bones; ++e) {
      present[e] = HasBone(a, e) && HasBone(b, e);
      transforms[e] = Transform();
      if (!present[e]) continue;
      const Transform& p1 = a.mValues[e];
      const Transform& p2 = b.mValues[e];
      const int32_t tlo = a.mTangents[e], thi = b.mTangents[e];
      if (tlo == eTangentKnot && thi == eTangentKnot) {
        transforms[e] = BlendKeys<Transform>(p1, p2, u);
      } else if (tlo == eTangentStepped) {
        transforms[e] = p1;
      } else {
        const Sample* before = lo > 0 ? &mSamples[lo - 1] : nullptr;
        const Sample* after = hi < n - 1 ? &mSamples[hi + 1] : nullptr;
        // The outer control point sets how the curve leaves p1. Flat reuses the opposite key,
        // smooth takes the neighbouring sample or repeats p1 when there is none for this bone, and
        // the other modes ask for fraction 2 from p2 through p1, a point beyond p1.
        const Transform p0 = tlo == eTangentFlat     ? p2
                             : tlo == eTangentSmooth ? (before && HasBone(*before, e) ? before->mValues[e] : p1)
                                                     : BlendKeys<Transform>(p2, p1, 2.0f);
        const Transform p3 = thi == eTangentFlat     ? p1
                             : thi == eTangentSmooth ? (after && HasBone(*after, e) ? after->mValues[e] : p2)
                                                     : BlendKeys<Transform>(p1, p2, 2.0f);
        transforms[e] = TransformSpline(p0, p1, p2, p3).Evaluate(KeyMath::ClampFraction(u));
      }
    }
  }
  ApplyPose(*output, transforms, present, contribution);
}

void SkeletonPoseValue::ApplyPose(SkeletonPose& output, const Transform* transforms, const uint8_t* present,
                                  const float* contributions) {
  const bool additive = IsAdditive();
  float total = 0.0f;
  for (int32_t i = 0; i < mBones.GetSize(); ++i) {
    const int32_t k = mBones[i].mSkeletonIndex;
    // Skips bones the skeleton lacks and indices outside the output's groups. Note that present is
    // indexed by bone position, while contributions is indexed by joint.
    if (k < 0 || !output.HasBone(k) || (present && !present[i])) continue;
    Transform t = transforms[i];
    const Quaternion q = t.mRot;
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Stored or splined rotations may not be unit length: (0, 0, 0, 2) has s = 4 and becomes (0,
    // 0, 0, 1). A near-zero one becomes the default rotation instead of dividing by zero.
    t.mRot = s - 1e-20f < 0.0f ? Quaternion() : Quaternion(q.x / std::sqrt(s), q.y / std::sqrt(s), q.z / std::sqrt(s),
                                                             q.w / std::sqrt(s));
    const float w = contributions ? contributions[k] : 1.0f;
    output.WriteSampledBone(k, t, w, additive, &total);
  }
  // Must follow the loop, since the coverage is judged from the finished weight total.
  output.FinishCoverage(additive, total);
}

const MetaObjectOperations MetaBuilder<SkeletonPoseValue>::kOperations =
    AnimatedValueMeta::WithCast<SkeletonPoseValue>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<SkeletonPoseValue>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<SkeletonPoseValue> members(d, sMembers);
  members.AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  members.Add("mBones", &SkeletonPoseValue::mBones);
  members.Add("mSamples", &SkeletonPoseValue::mSamples);
}

// mSkeletonIndex is left undescribed because it depends on the skeleton in use and ResolveBones
// works it out again.
void MetaBuilder<SkeletonPoseValue::BoneEntry>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<SkeletonPoseValue::BoneEntry> members(d, sMembers);
  members.Add("mName", &SkeletonPoseValue::BoneEntry::mName);
  members.AddAs<int32_t>("mFlags", &SkeletonPoseValue::BoneEntry::mFlags);
}

void MetaBuilder<SkeletonPoseValue::Sample>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  MetaMemberList<SkeletonPoseValue::Sample> members(d, sMembers);
  members.Add("mTime", &SkeletonPoseValue::Sample::mTime);
  members.Add("mRecipTimeToNextSample", &SkeletonPoseValue::Sample::mRecipTimeToNextSample);
  members.Add("mValues", &SkeletonPoseValue::Sample::mValues);
  members.Add("mTangents", &SkeletonPoseValue::Sample::mTangents);
}
