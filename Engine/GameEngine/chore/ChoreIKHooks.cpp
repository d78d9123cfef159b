// ChoreIKHooks: the one record, empty until the simulation fills it, and the
// calls through it (ChoreIKHooks.h).
#include "chore/ChoreIKHooks.h"

namespace {

// Constant-initialised, so the record already reads as empty while other static objects are being
// constructed.
constinit ChoreIKHooks gChoreIKHooks;

}  // namespace

ChoreIKHooks& GetChoreIKHooks() { return gChoreIKHooks; }

namespace ChoreIK {

IKChain* AddChain(IKSkeleton* ik, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) {
  return ik && gChoreIKHooks.mpAddChain ? gChoreIKHooks.mpAddChain(ik, endBone, boneCount, applyGoalRotation) : nullptr;
}

// When the skeleton or the entry is missing this returns false without writing to out, so callers
// must test the result before reading it.
bool GetBoneTransform(IKSkeleton* ik, const Symbol& bone, Transform* out) {
  return ik && gChoreIKHooks.mpGetBoneTransform && gChoreIKHooks.mpGetBoneTransform(ik, bone, out);
}

void SetGoal(IKChain* chain, const Transform& goal) {
  if (chain && gChoreIKHooks.mpSetGoal) gChoreIKHooks.mpSetGoal(chain, goal);
}

void RefreshFromPose(IKChain* chain) {
  if (chain && gChoreIKHooks.mpRefreshFromPose) gChoreIKHooks.mpRefreshFromPose(chain);
}

// The pointer is passed by value: the caller's own copy still has to be cleared afterwards.
void DeleteChain(IKChain* chain) {
  if (chain && gChoreIKHooks.mpDeleteChain) gChoreIKHooks.mpDeleteChain(chain);
}

}  // namespace ChoreIK
