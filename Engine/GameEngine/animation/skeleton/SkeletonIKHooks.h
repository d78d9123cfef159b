// SkeletonIKHooks: how a skeleton instance reaches the inverse kinematics
// that stands above it: the IK skeleton it owns (made, handed the instance,
// solved and deleted by the simulation subsystem) and the IK controllers in
// its list (run by the chore subsystem). Each subsystem fills its own entries
// at start-up (InstallIKSkeletonHooks, InstallIKControllerHooks).
//
// A null entry answers as if its service did not exist: without the maker or
// the deleter an instance makes no IK skeleton, so nothing is solved; without
// the controller entries an instance lists no IK controller (only the chore
// subsystem makes them), so AddIKChain adds nothing.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read by the
// skeleton instances' updates.
#pragma once

class IKSkeleton;
class InverseKinematicsBase;
class PlaybackController;
class SkeletonInstance;

struct SkeletonIKHooks {
  // --- The IK skeleton ---------------------------------------------------------------------
  IKSkeleton* (*mpMakeSkeleton)() = nullptr;                              // a new IK skeleton; null: none
  void (*mpSetSkeletonInstance)(IKSkeleton* ik, SkeletonInstance* instance) = nullptr;
  void (*mpSolve)(IKSkeleton* ik, SkeletonInstance* instance) = nullptr;
  void (*mpDeleteSkeleton)(IKSkeleton* ik) = nullptr;

  // --- The IK controllers: their links in the instance's list ----------------------------------
  InverseKinematicsBase* (*mpPrevController)(InverseKinematicsBase* c) = nullptr;
  InverseKinematicsBase* (*mpNextController)(InverseKinematicsBase* c) = nullptr;
  void (*mpSetLinks)(InverseKinematicsBase* c, InverseKinematicsBase* prev, InverseKinematicsBase* next) = nullptr;
  PlaybackController* (*mpControllerOf)(InverseKinematicsBase* c) = nullptr;  // the track's controller, or null

  // --- The IK controllers: the frame protocol and leaving -------------------------------------
  void (*mpUpdate)(InverseKinematicsBase* c) = nullptr;                   // targets, before the solve
  void (*mpCollectSolution)(InverseKinematicsBase* c) = nullptr;          // after the solve
  void (*mpResetWeights)(InverseKinematicsBase* c) = nullptr;             // after the second pass
  void (*mpMarkDrivenNodes)(InverseKinematicsBase* c) = nullptr;          // IK-driven flags on its joints
  void (*mpDetach)(InverseKinematicsBase* c) = nullptr;                   // it leaves the instance

  bool HasSkeletonMaker() const { return mpMakeSkeleton && mpDeleteSkeleton; }
  bool HasControllers() const {
    return mpPrevController && mpNextController && mpSetLinks && mpControllerOf && mpUpdate && mpCollectSolution &&
           mpResetWeights && mpMarkDrivenNodes && mpDetach;
  }
};

SkeletonIKHooks& GetSkeletonIKHooks();   // the one record
