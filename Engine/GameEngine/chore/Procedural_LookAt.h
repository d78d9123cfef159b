// Procedural_LookAt: the look-at resource (extension "look"), an animation
// that turns one joint of a character towards a target while a chore plays,
// limited by angle constraints.
//
// Loaded through its handle and owned by the object cache like every
// animation. Threads: main thread.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

// Provisional: the look-at value (Procedural_LookAt_Value), the property-key
// bindings, the chore set-up (AddToChore), the host-node splicing and the
// look computation are missing until animation playback, skeletons and chore
// instances exist.
class Procedural_LookAt : public Animation {
 public:
  // Angle limits in degrees: left-right is the yaw about the host frame's
  // vertical axis, up the pitch; equal minimum and maximum leave that angle free.
  struct Constraint {
    float mMaxLeftRight = 30.0f;
    float mMinLeftRight = -30.0f;
    float mMaxUp = 35.0f;
    float mMinUp = -20.0f;
    float mLeftRightFixedOffsset = 0.0f;            // added to the yaw of the constraint chosen
    float mUpDownFixedOffsset = 0.0f;               // added to the pitch of the constraint chosen
  };

  Procedural_LookAt();                              // length 1.0, private node on, no constraint

  MetaClassDescription* GetTypeDescription() override;  // the "look" description
  void SetHostNode(const String& hostNode);         // mHostNode and both node Symbols

  // Meta-operations: 74 (the animation part and the members, then the node
  // Symbols from mHostNode; a failed member's answer, else 1) and 2 (answers
  // 1: no default set-up).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t SetupChoreResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);

  String mHostNode;                                 // the joint that turns
  Symbol mHostNodeSymbol;                           // Symbol of mHostNode
  Symbol mPrivateNodeName;                          // mHostNode followed by ":procedural look"
  String mTargetAgent;                              // the agent looked at; "cam" is the camera
  String mTargetNode;                               // optional node of the target agent
  bool mbUsePrivateNode = true;                     // drive a node spliced above the host joint
  Vector3 mTargetOffset;                            // in the target node's frame
  int32_t mForcedConstraint = -1;                   // the only constraint used; -1 uses all
  DCArray<Constraint> mConstraints;                 // angle limits
};

template <> struct MetaTypeName<Procedural_LookAt> { static constexpr MetaName kName{"Procedural_LookAt"}; };
template <> struct MetaTypeName<Procedural_LookAt::Constraint> {
  static constexpr MetaName kName{"Procedural_LookAt::Constraint"};
};

// Extension "look"; members Baseclass_Animation, mHostNode, mTargetAgent,
// mTargetNode, mTargetOffset, mbUsePrivateNode; ids 74, 11, 2.
template <> struct MetaBuilder<Procedural_LookAt> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Six floats in member order; no operations.
template <> struct MetaBuilder<Procedural_LookAt::Constraint> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
