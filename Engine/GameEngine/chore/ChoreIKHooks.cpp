// ChoreIKHooks: the one record, empty until the simulation fills it, and the
// calls through it (ChoreIKHooks.h).
#include "chore/ChoreIKHooks.h"

namespace {

constinit ChoreIKHooks gHooks;

}  // namespace

ChoreIKHooks& GetChoreIKHooks() { return gHooks; }

namespace ChoreIK {

IKChain* AddChain(IKSkeleton* ik, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) {
  return ik && gHooks.mpAddChain ? gHooks.mpAddChain(ik, endBone, boneCount, applyGoalRotation) : nullptr;
}

bool GetBoneTransform(IKSkeleton* ik, const Symbol& bone, Transform* out) {
  return ik && gHooks.mpGetBoneTransform && gHooks.mpGetBoneTransform(ik, bone, out);
}

void SetGoal(IKChain* chain, const Transform& goal) {
  if (chain && gHooks.mpSetGoal) gHooks.mpSetGoal(chain, goal);
}

void RefreshFromPose(IKChain* chain) {
  if (chain && gHooks.mpRefreshFromPose) gHooks.mpRefreshFromPose(chain);
}

void DeleteChain(IKChain* chain) {
  if (chain && gHooks.mpDeleteChain) gHooks.mpDeleteChain(chain);
}

}  // namespace ChoreIK
