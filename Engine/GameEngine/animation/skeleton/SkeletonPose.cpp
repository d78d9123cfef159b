// The skeleton pose record and pose scratch memory (SkeletonPose.h).
#include "animation/skeleton/SkeletonPose.h"

#include "animation/skeleton/Skeleton.h"
#include "core/MainHeap.h"
#include "core/ScratchStack.h"
#include "platform/base/OnesTable.h"

static_assert(Skeleton::kMaxJoints <= kOnesTableSize, "a pose reads one full weight per joint");

SkeletonPose::~SkeletonPose() { MainHeap::Free(mpHeapBlock); }

bool SkeletonPose::Reserve(Skeleton* skeleton, bool additive) {
  mpSkeleton = skeleton;
  const int32_t joints = skeleton ? skeleton->GetNumEntries() : 0;
  const int32_t groups = (joints + 3) / 4;
  mBoneCount = groups * 4;
  mFullWeight = static_cast<float>(joints);
  mCoverage = eCoverage_None;
  mPassThroughCoverage = eCoverage_Full;
  mAbsolute = mAdditive = nullptr;
  mWeights = mPassThrough = nullptr;
  // Loading and instancing refuse such a skeleton, but one built or grown in
  // memory reaches here too; its bones past the table have no weight to read.
  if (joints > Skeleton::kMaxJoints) {
    mBoneCount = 0;
    mFullWeight = 0.0f;
    return false;
  }
  // One part is the groups and one float per bone: 128 bytes per group, so
  // the additive part behind the absolute one stays 16-byte aligned.
  const size_t part = static_cast<size_t>(groups) * (sizeof(Group) + 4 * sizeof(float));
  const size_t bytes = part * (additive ? 2 : 1);
  if (bytes == 0) return true;
  void* block = ScratchStack::Alloc(bytes, 16);
  if (!block) {
    MainHeap::Free(mpHeapBlock);
    mpHeapBlock = MainHeap::Alloc(bytes, 16);
    block = mpHeapBlock;
    if (!block) return false;
  }
  Group identity{};
  for (int lane = 0; lane < 4; ++lane) identity.mValues[6][lane] = 1.0f;
  auto* bytesAt = static_cast<uint8_t*>(block);
  mAbsolute = reinterpret_cast<Group*>(bytesAt);
  mWeights = reinterpret_cast<float*>(mAbsolute + groups);
  // A bone nobody wrote keeps weight 0, and every reader blends by weight,
  // so its zero rotation is never used as one.
  for (int32_t g = 0; g < groups; ++g) mAbsolute[g] = Group{};
  for (int32_t b = 0; b < mBoneCount; ++b) mWeights[b] = 0.0f;
  if (additive) {
    mAdditive = reinterpret_cast<Group*>(bytesAt + part);
    mPassThrough = reinterpret_cast<float*>(mAdditive + groups);
    for (int32_t g = 0; g < groups; ++g) mAdditive[g] = identity;
    for (int32_t b = 0; b < mBoneCount; ++b) mPassThrough[b] = 1.0f;
  }
  return true;
}

bool SkeletonPose::AllocateValue(Skeleton* skeleton) { return Reserve(skeleton, false); }

bool SkeletonPose::Allocate(Skeleton* skeleton) { return Reserve(skeleton, true); }

Transform SkeletonPose::GetBone(const Group* pose, int32_t bone) const {
  if (!pose || !HasBone(bone)) return Transform();
  const Group& g = pose[bone / 4];
  const int lane = bone % 4;
  return Transform(Quaternion(g.mValues[3][lane], g.mValues[4][lane], g.mValues[5][lane], g.mValues[6][lane]),
                   Vector3(g.mValues[0][lane], g.mValues[1][lane], g.mValues[2][lane]));
}

void SkeletonPose::SetBone(Group* pose, int32_t bone, const Transform& t) {
  if (!pose || !HasBone(bone)) return;
  Group& g = pose[bone / 4];
  const int lane = bone % 4;
  const float v[7] = {t.mTrans.x, t.mTrans.y, t.mTrans.z, t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w};
  for (int c = 0; c < 7; ++c) g.mValues[c][lane] = v[c];
}

int32_t SkeletonPose::CoverageOf(const float* weights, int32_t count) {
  float sum = 0.0f;
  for (int32_t b = 0; b < count; ++b) sum += weights[b];
  if (sum >= static_cast<float>(count) - 1e-6f) return eCoverage_Full;
  if (sum > 1e-6f) return eCoverage_Partial;
  return eCoverage_None;
}

ScratchPose::ScratchPose(uint32_t bytes) : mMark(ScratchStack::GetMark()) {
  mpBlock = ScratchStack::Alloc(bytes, 16);
  if (!mpBlock) {
    mpBlock = MainHeap::Alloc(bytes, 16);
    mbHeap = true;
  }
}

ScratchPose::~ScratchPose() {
  if (mbHeap) {
    MainHeap::Free(mpBlock);
  } else {
    ScratchStack::SetMark(mMark);
  }
}

void SkeletonPose::WriteSampledBone(int32_t bone, Transform t, float w, bool additive, float* total) {
  if (additive) {
    t.mRot = Slerp(Quaternion(), t.mRot, w);
    t.mTrans = t.mTrans * w;
    SetBone(mAdditive, bone, t);
  } else {
    SetBone(mAbsolute, bone, t);
    mWeights[bone] = w;
    *total += w;
  }
}

void SkeletonPose::FinishCoverage(bool additive, float total) {
  if (additive) {
    mCoverage = eCoverage_None;
  } else if (total >= mFullWeight - 0.000001f) {
    mCoverage = eCoverage_Full;
  } else if (total > 0.000001f) {
    mCoverage = eCoverage_Partial;
  }
}
