// The skeleton pose record and pose scratch memory (SkeletonPose.h).
#include "animation/skeleton/SkeletonPose.h"

#include "animation/skeleton/Skeleton.h"
#include "core/MainHeap.h"
#include "core/ScratchStack.h"

bool SkeletonPose::Allocate(Skeleton* skeleton) {
  mpSkeleton = skeleton;
  const int32_t joints = skeleton ? skeleton->GetNumEntries() : 0;
  const int32_t groups = (joints + 3) / 4;
  mBoneCount = groups * 4;
  mFullWeight = static_cast<float>(joints);
  mCoverage = eCoverage_None;
  Group identity{};
  for (int lane = 0; lane < 4; ++lane) identity.mValues[6][lane] = 1.0f;
  mAbsolute.ClearElements();
  mAdditive.ClearElements();
  mWeights.ClearElements();
  for (int32_t g = 0; g < groups; ++g) {
    if (!mAbsolute.Add(identity) || !mAdditive.Add(identity)) return false;
  }
  for (int32_t b = 0; b < mBoneCount; ++b) {
    if (!mWeights.Add(0.0f)) return false;
  }
  return true;
}

Transform SkeletonPose::GetBone(const DCArray<Group>& pose, int32_t bone) const {
  const Group& g = pose[bone / 4];
  const int lane = bone % 4;
  return Transform(Quaternion(g.mValues[3][lane], g.mValues[4][lane], g.mValues[5][lane], g.mValues[6][lane]),
                   Vector3(g.mValues[0][lane], g.mValues[1][lane], g.mValues[2][lane]));
}

void SkeletonPose::SetBone(DCArray<Group>& pose, int32_t bone, const Transform& t) {
  Group& g = pose[bone / 4];
  const int lane = bone % 4;
  const float v[7] = {t.mTrans.x, t.mTrans.y, t.mTrans.z, t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w};
  for (int c = 0; c < 7; ++c) g.mValues[c][lane] = v[c];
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
