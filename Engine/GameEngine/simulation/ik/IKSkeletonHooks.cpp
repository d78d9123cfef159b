// The IK skeleton's answers to the layers below it: the skeleton instance
// makes, solves and deletes its IK skeleton, and the chore IK controllers make
// and drive chains, through the hook records their folders declare
// (InstallIKSkeletonHooks in IKSkeleton.h).
#include "animation/skeleton/SkeletonIKHooks.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/ChoreIKHooks.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

void SetSkeletonInstance(IKSkeleton* ik, SkeletonInstance* instance) { ik->SetSkeletonInstance(instance); }
void Solve(IKSkeleton* ik, SkeletonInstance* instance) { ik->Solve(instance); }
void DeleteSkeleton(IKSkeleton* ik) { delete ik; }

IKChain* AddChain(IKSkeleton* ik, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) {
  return ik->AddChain(endBone, boneCount, applyGoalRotation);
}
bool GetBoneTransform(IKSkeleton* ik, const Symbol& bone, Transform* out) { return ik->GetBoneTransform(bone, out); }
void SetGoal(IKChain* chain, const Transform& goal) { chain->SetGoal(goal); }
void RefreshFromPose(IKChain* chain) { chain->RefreshFromPose(); }
void DeleteChain(IKChain* chain) { delete chain; }

}  // namespace

void InstallIKSkeletonHooks() {
  SkeletonIKHooks& skeleton = GetSkeletonIKHooks();
  skeleton.mpMakeSkeleton = &CreateIKSkeleton;
  skeleton.mpSetSkeletonInstance = &SetSkeletonInstance;
  skeleton.mpSolve = &Solve;
  skeleton.mpDeleteSkeleton = &DeleteSkeleton;

  ChoreIKHooks& chore = GetChoreIKHooks();
  chore.mpAddChain = &AddChain;
  chore.mpGetBoneTransform = &GetBoneTransform;
  chore.mpSetGoal = &SetGoal;
  chore.mpRefreshFromPose = &RefreshFromPose;
  chore.mpDeleteChain = &DeleteChain;
}
