// InverseKinematicsBase: the common part of the chore IK objects. Bound to an
// agent's skeleton instance, a track's playback controller and the track's
// resource properties, it keeps one IKAnimatedValue per driven bone in its
// own animation; the skeleton instance runs it through the frame protocol:
//   1. mixing without IK: every value at weight 0 asks for a solve;
//   2. Update (targets; a rewind resets the solver state), the IK skeleton
//      solves, CollectSolution (solved bones to weight 1);
//   3. mixing again with the solution, then ResetWeights.
// So the values weigh 0 outside that window, and a solved value blocks lower
// priorities by its track's contribution.
//
// IKAnimatedValue: a bone's IK result as a homogeneous Transform value of
// kind 3 (bone-length units, as CollectSolution converts it).
// IKSolverState: a subclass's solver state, reset when time runs backwards.
//
// Ownership: the object owns its values and its solver state; the skeleton
// instance lists the object without owning it and detaches it when the
// controller ends or the instance dies. Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "core/Transform.h"
#include "handles/Ptr.h"
#include "scene/SceneForward.h"

class PlaybackController;
class PropertySet;
class SkeletonInstance;

class IKSolverState {
 public:
  virtual ~IKSolverState() = default;
  virtual void Reset() = 0;                              // time ran backwards
};

class InverseKinematicsBase {
 public:
  InverseKinematicsBase() = default;                     // unbound, no values, no solver state
  // When bound: the controller's values leave the skeleton's mixers and the
  // skeleton removes every IK object of the controller (this one included);
  // then the values and the solver state go.
  virtual ~InverseKinematicsBase();
  InverseKinematicsBase(const InverseKinematicsBase&) = delete;
  InverseKinematicsBase& operator=(const InverseKinematicsBase&) = delete;

  virtual void UpdateTargets() {}                        // per frame, before the solve
  virtual void DetachChains() {}                         // give the IK chains back
  virtual void SetUpForAgent(Agent*) {}                  // make chains and values, bind keys

  // Binds to the skeleton, controller and properties (leaving a skeleton it
  // was bound to first, and dropping this object's callbacks on them), lets the subclass set up, adds the values to the
  // skeleton's mixers and registers with the skeleton. False when unbound.
  bool Attach(SkeletonInstance* skeleton, PlaybackController* controller, PropertySet* resourceProperties);
  void Update();                                         // targets; a rewind resets the solver state
  void CollectSolution();                                // solved bones at weight 1, in the node's data space
  void ResetWeights();                                   // every value back to weight 0
  void MarkDrivenNodes();                                // flag 0x10 on the nodes of the values
  void Detach();                                         // chains, callbacks, properties, skeleton, controller

  SkeletonInstance* GetSkeleton() const { return mpSkeleton; }
  PlaybackController* GetController() const { return mpController.get(); }

  void LeaveSkeleton();                                   // the destructor's first step; nothing when unbound

  InverseKinematicsBase* mpPrevChain = nullptr;          // links in the skeleton instance's list
  InverseKinematicsBase* mpNextChain = nullptr;
  Animation mAnimation;                                  // IKAnimatedValues only
  SkeletonInstance* mpSkeleton = nullptr;                // the instance detaches this before it dies
  Ptr<PlaybackController> mpController;
  PropertySet* mpResourceProperties = nullptr;
  IKSolverState* mpSolverState = nullptr;                // owned
  float mLastTime = 0.0f;
};

class IKAnimatedValue : public AnimationValueInterfaceBase {
 public:
  IKAnimatedValue(InverseKinematicsBase* owner, const Symbol& bone);

  MetaClassDescription* GetValueType() const override;  // Transform
  // Weight 0 asks the owner's skeleton for a solve. The value is the solved
  // transform at contribution c x weight and lets 1 - weight through.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  InverseKinematicsBase* mpOwner = nullptr;
  Transform mTransform;
  float mWeight = 0.0f;
};
