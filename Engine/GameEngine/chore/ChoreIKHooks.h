// ChoreIKHooks: what the chore IK controllers ask of the IK skeleton and its
// chains, which the simulation subsystem owns and fills in at start-up
// (InstallIKSkeletonHooks): a chain for an end bone, a bone's solved
// transform, a chain's goal and its refresh, and deleting a chain.
//
// A null entry answers as if there were no solver: no chain is made, no bone
// is solved; the chain calls have nothing to act on, since only a filled
// record makes chains.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests).
#pragma once

#include <cstdint>

class IKChain;
class IKSkeleton;
class Symbol;
struct Transform;

struct ChoreIKHooks {
  // A new chain ending at endBone and spanning boneCount bones (the caller owns it); null: none.
  IKChain* (*mpAddChain)(IKSkeleton* ik, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) = nullptr;
  // The solved local transform of a bone; false when the solver has no such bone.
  bool (*mpGetBoneTransform)(IKSkeleton* ik, const Symbol& bone, Transform* out) = nullptr;
  void (*mpSetGoal)(IKChain* chain, const Transform& goal) = nullptr;   // the end's goal, relative to the agent
  void (*mpRefreshFromPose)(IKChain* chain) = nullptr;                 // the next solve starts from the pose
  void (*mpDeleteChain)(IKChain* chain) = nullptr;
};

ChoreIKHooks& GetChoreIKHooks();   // the one record

// The calls the controllers make, each answering as above while unfilled.
namespace ChoreIK {
IKChain* AddChain(IKSkeleton* ik, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation);
bool GetBoneTransform(IKSkeleton* ik, const Symbol& bone, Transform* out);
void SetGoal(IKChain* chain, const Transform& goal);
void RefreshFromPose(IKChain* chain);
void DeleteChain(IKChain* chain);   // null: nothing
}  // namespace ChoreIK
