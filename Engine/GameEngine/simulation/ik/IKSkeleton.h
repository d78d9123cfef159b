// IKSkeleton and IKChain: what a skeleton instance and its IK controllers see
// of inverse kinematics. A controller adds a chain (an end bone and how many
// bones up it spans), sets the chain's goal every frame; the instance's update
// calls Solve and the controller reads the solved local transforms back.
//
// IKSkeleton_OpenTissue / IKChain_OpenTissue: the implementation over the
// solver of IKSolver.h. The solver skeleton mirrors only the bones on the
// paths from the instance's root node to the chains' end bones and is rebuilt
// only after a chain was added or deleted.
//
// Ownership: a skeleton instance owns its IK skeleton (made through its
// factory, CreateIKSkeleton once installed); an IK controller owns its chains.
// Either may go first: a deleted skeleton leaves its chains without owner, a
// deleted chain leaves its skeleton's list. The IK skeleton does not keep the
// instance alive. Threads: main thread only; nothing here locks or throws.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/LinkedList.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "simulation/ik/IKOptimizer.h"
#include "simulation/ik/IKSolver.h"

class Node;
class Skeleton;
class SkeletonInstance;

class IKChain {
 public:
  virtual ~IKChain() = default;
  virtual void SetGoal(const Transform& goal) = 0;    // translation: the optimiser's goal
  virtual void RefreshFromPose() = 0;                 // the next solve starts from the pose
};

class IKSkeleton {
 public:
  virtual ~IKSkeleton() = default;
  virtual void SetSkeletonInstance(SkeletonInstance* instance) = 0;
  virtual IKChain* AddChain(const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) = 0;  // caller owns
  virtual void Solve(SkeletonInstance* instance) = 0;
  virtual bool GetBoneTransform(const Symbol& bone, Transform* out) = 0;  // false: no such solver bone
};

// The engine's maker of IK skeletons (an IKSkeleton_OpenTissue; null when
// memory runs out).
IKSkeleton* CreateIKSkeleton();

// Makes CreateIKSkeleton the skeleton instances' maker of IK skeletons and
// answers their and the chore IK controllers' calls on IK skeletons and
// chains (SkeletonIKHooks, ChoreIKHooks); the program calls it at start-up.
void InstallIKSkeletonHooks();

class IKSkeleton_OpenTissue;

class IKChain_OpenTissue : public IKChain, public ListNode<IKChain_OpenTissue, 0> {
 public:
  IKChain_OpenTissue(IKSkeleton_OpenTissue* owner, const Symbol& endBone, int32_t boneCount, bool applyGoalRotation);
  ~IKChain_OpenTissue() override;                     // leaves the owner's list, marking it dirty
  IKChain_OpenTissue(const IKChain_OpenTissue&) = delete;
  IKChain_OpenTissue& operator=(const IKChain_OpenTissue&) = delete;

  // A goal with a non-finite or huge (1e30 or more) component is ignored:
  // the chain keeps its previous goal.
  void SetGoal(const Transform& goal) override;
  void RefreshFromPose() override { mbRefreshRequested = true; }

  IKSkeleton_OpenTissue* mpOwner = nullptr;           // null once the skeleton is gone
  Symbol mEndBone;
  int32_t mBoneCount = 0;
  bool mbApplyGoalRotation = false;
  bool mbRefreshRequested = false;
  Transform mGoal;
  IKSolverChain* mpSolverChain = nullptr;             // inside the solver; null until a rebuild takes it
};

class IKSkeleton_OpenTissue : public IKSkeleton {
 public:
  static const IKSolverSettings kSettings;            // 10, 0.001, 0.00001, 0.00001, 0.0001, 0.5, current pose
  static constexpr float kSnapDistanceSquared = 0.00001f;

  IKSkeleton_OpenTissue() = default;
  ~IKSkeleton_OpenTissue() override;                  // chains lose their owner and stay alive
  IKSkeleton_OpenTissue(const IKSkeleton_OpenTissue&) = delete;
  IKSkeleton_OpenTissue& operator=(const IKSkeleton_OpenTissue&) = delete;

  void SetSkeletonInstance(SkeletonInstance* instance) override { mpInstance = instance; }
  IKChain* AddChain(const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) override;
  // Rebuilds when dirty, takes the pose, runs the optimiser, then turns and
  // snaps the chain ends. A run that ends with a non-finite parameter is
  // undone (the bones keep the pose taken).
  void Solve(SkeletonInstance* instance) override;
  bool GetBoneTransform(const Symbol& bone, Transform* out) override;

  void Rebuild();
  void DetachChain(IKChain_OpenTissue* chain);        // a chain's destructor
  const IKSolverResult& GetLastResult() const { return mLastResult; }

  SkeletonInstance* mpInstance = nullptr;             // not kept alive
  LinkedList<IKChain_OpenTissue, 0> mChains;          // AddChain order; not owned
  IKSolverSkeleton mSolverSkeleton;
  IKSolver mSolver;
  bool mbDirty = false;

 private:
  IKSolverBone* AddBoneForNode(const Skeleton* resource, Node* node);
  void TakePose(SkeletonInstance* instance);
  IKSolverResult mLastResult;
  std::vector<IKRigid> mTaken;                        // the bones' relative transforms of the pose taken
};
