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
// A chore track sets the object up for its agent (AddToChore, operation 3 of
// both IK resources): the values go to the chore agent's mixers through the
// embedded animation. An object still bound to a live controller, or set up
// before, is not bound again: a copy, owned by the new track's controller as
// object data under the empty name, is set up instead, so that one shared
// resource never holds two agents' values and never deletes values an
// earlier chore's mixers may still point at.
//
// Ownership: the object owns its values, its solver state and its chain (made
// by the skeleton instance's IK skeleton); the skeleton instance lists the
// object without owning it and detaches it when the controller ends or the
// instance dies. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "core/Transform.h"
#include "handles/FunctionBase.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class IKChain;
class MetaClassDescription;
class PropertySet;
class SkeletonInstance;
struct SklNodeData;
struct AddToChoreContext;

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
  InverseKinematicsBase& operator=(const InverseKinematicsBase&) = delete;

  virtual void UpdateTargets() {}                        // per frame, before the solve
  virtual void DetachChains() {}                         // give the IK chains back
  virtual void SetUpForAgent(Agent*) {}                  // make chains and values, bind keys
  virtual MetaClassDescription* GetTypeDescription() const;  // the concrete type's description
  virtual void* GetCompleteObject() { return this; }
  virtual InverseKinematicsBase* Copy() const { return nullptr; }  // an unbound copy of the settings; null: none

  // The chore set-up: binds to the agent's skeleton instance, the track's
  // controller and properties, lets the subclass set up, adds the values to
  // the chore agent's mixers and registers with the skeleton. While bound
  // (or once set up), sets up a copy owned by the track's controller
  // instead. Answers 1 (also when there is no agent or skeleton: unbound).
  int32_t AddToChore(AddToChoreContext& context);
  // The same set-up outside a chore: the values go to the skeleton's own
  // mixers on the controller. False when unbound.
  bool Attach(SkeletonInstance* skeleton, PlaybackController* controller, PropertySet* resourceProperties);
  void Update();                                         // targets; a rewind resets the solver state and chain
  void CollectSolution();                                // solved bones at weight 1, in the node's data space
  void ResetWeights();                                   // every value back to weight 0
  void MarkDrivenNodes();                                // flag 0x10 on the nodes of the values
  void Detach();                                         // chains (the chain deleted), callbacks, properties, skeleton, controller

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
  IKChain* mpChain = nullptr;                            // owned; made by the skeleton's IK skeleton
  float mLastTime = 0.0f;

 protected:
  // The joints from the end bone up to the skeleton's root, each parent
  // looked up by its name; empty without a skeleton or that bone.
  std::vector<SklNodeData*> ChainPath(const Symbol& endBone) const;
  void AddChainValue(const Symbol& bone);                // one IKAnimatedValue of this object

  // A copy is unbound: no links, values, skeleton, controller, properties,
  // solver state or chain.
  InverseKinematicsBase(const InverseKinematicsBase&) : InverseKinematicsBase() {}

 private:
  // Leaves the old skeleton, drops values, solver state and chain, binds and
  // lets the subclass set up. False without a skeleton.
  bool Bind(SkeletonInstance* skeleton, PlaybackController* controller, PropertySet* resourceProperties);
};

// Lets skeleton instances run the IK controllers in their lists (their
// SkeletonIKHooks); the program calls it at start-up.
void InstallIKControllerHooks();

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

// No members, never serialised (class flag 0x1); New answers null and
// Construct and CopyConstruct do nothing; Delete and Destroy through the
// virtual destructor; the cast through the two accessors.
template <> struct MetaTypeName<InverseKinematicsBase> { static constexpr MetaName kName{"InverseKinematicsBase"}; };
template <> struct MetaBuilder<InverseKinematicsBase> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// A key callback of an IK object on its track's properties. A value of
// another type changes nothing; when the set deletes its callbacks (the set
// dying, or the object leaving it) the object forgets that set, so it never
// reaches back into a dead one.
template <class C, class A>
class IKKeyCallback final : public MethodOptimizedImpl<C, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<C, void (*)(A)>;
  IKKeyCallback(C* object, typename Base::Method method, PropertySet* set) : Base(object, method), mpSet(set) {}
  ~IKKeyCallback() override {
    if (this->mpObject && this->mpObject->mpResourceProperties == mpSet) this->mpObject->mpResourceProperties = nullptr;
  }
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (valueType && valueType != this->GetArgumentDescription()) return;
    Base::Call(value, valueType);
  }

 private:
  PropertySet* mpSet;
};
