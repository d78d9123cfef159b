// Procedural_LookAt: the look-at resource (extension "look"), an animation
// that turns one joint of a character towards a target while a chore plays,
// limited by angle constraints. Its one animated value, a
// Procedural_LookAt_Value, computes the turn every time the agent's mixers
// evaluate it: as a Transform for a private node spliced above the host joint
// (kind 3), or as one bone of a skeleton pose (kind 8).
//
// A chore track sets the look-at up for one agent (AddToChore): the look-at
// binds itself to the track's property set (the keys below), and keeps the
// agent that looks as object data of the track's controller
// (Procedural_LookAt_InstanceData), so agents sharing one look-at each turn
// their own joint.
//
// Stored form: exactly the Animation part; the five reflected members are not
// stored. A "look" stream that does not hold exactly one
// Procedural_LookAt_Value is refused with a report on the stream.
//
// Ownership: loaded through its handle and owned by the object cache like
// every animation; it owns its value and the key callbacks it registers
// belong to the watched set. Threads: main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "animation/playback/Animation.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class ChoreInst;
class PlaybackController;
class PropertySet;
class ResourceConcreteLocation;
class Skeleton;
struct SklNodeData;
class Procedural_LookAt;

// What a chore track hands a procedural resource (look-at, eyes) when it sets
// the resource up for one agent of a chore instance.
// Meta-operation 3 fills it from the chore's set-up record (the chore agent
// instance's agent and chore instance, the track's property set and
// controller, and ChoreAgentInst::AddValue).
struct ProceduralChoreSetup {
  Agent* mpAgent = nullptr;                         // the agent the track plays on (may be null)
  ChoreInst* mpChoreInst = nullptr;                 // the chore instance (agent-name remapping); may be null
  PropertySet* mpResourceProperties = nullptr;      // the track's property set (the look-at's keys)
  PlaybackController* mpController = nullptr;       // the track's controller
  // Adds one value to the agent's mixers on the controller; true when taken.
  std::function<bool(AnimationValueInterfaceBase*)> mAddValue;
};

// The name of a chore agent as the chore instance maps it to a scene agent.
String MapChoreAgentName(ChoreInst* choreInst, const String& name);

// The set-up a chore track's record of meta-operation 3 stands for.
struct AddToChoreContext;
ProceduralChoreSetup MakeProceduralChoreSetup(AddToChoreContext& context);

// The per-agent state of a look-at (or eyes) track: object data with the
// empty name on the track's controller, living as long as the controller.
struct Procedural_LookAt_InstanceData {
  Procedural_LookAt_InstanceData() = default;
  Procedural_LookAt_InstanceData(const Procedural_LookAt_InstanceData&) = default;  // one more weak reference
  Procedural_LookAt_InstanceData& operator=(const Procedural_LookAt_InstanceData&) = default;
  virtual ~Procedural_LookAt_InstanceData() = default;

  // The data of that controller, or null.
  static Procedural_LookAt_InstanceData* FindOn(PlaybackController* controller);

  ChoreInst* mpChoreInst = nullptr;                 // the chore instance the agent plays in
  WeakPtr<Agent> mpHostAgent;                       // the agent that looks
};

// The look-at's value: a Transform for the private node, or one bone of a
// skeleton pose.
class Procedural_LookAt_Value : public AnimatedValueInterface<Transform> {
 public:
  Procedural_LookAt_Value() = default;
  Procedural_LookAt_Value(const Procedural_LookAt_Value& other) = default;  // the same look-at; bone looked up again
  Procedural_LookAt_Value& operator=(const Procedural_LookAt_Value&) = delete;

  MetaClassDescription* GetValueType() const override;   // Transform at kind 3, else SkeletonPose
  MetaClassDescription* GetTypeDescription() const override;
  // Writes the look transform: into a ComputedValue<Transform> (rotation at
  // the incoming contribution, no translation), or as one bone of the pose
  // at that bone's incoming contribution (the pose left Partial).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  // Operation 74: nothing is stored beside the name and flags the animation
  // keeps; answers 1.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  Procedural_LookAt* mpLookAt = nullptr;            // the owning look-at
  Symbol mBoneName;                                 // the bone written in pose mode
  const Skeleton* mpCachedSkeleton = nullptr;       // the skeleton mBoneIndex belongs to
  int32_t mBoneIndex = -1;
};

class Procedural_LookAt : public Animation {
 public:
  // Angle limits in degrees: left-right is the yaw about the host frame's
  // vertical axis, up the pitch; equal minimum and maximum leave that angle
  // to the other constraints.
  struct Constraint {
    float mMaxLeftRight = 30.0f;
    float mMinLeftRight = -30.0f;
    float mMaxUp = 35.0f;
    float mMinUp = -20.0f;
    float mLeftRightFixedOffsset = 0.0f;            // added to the yaw of the constraint chosen
    float mUpDownFixedOffsset = 0.0f;               // added to the pitch of the constraint chosen
  };

  // The property keys of a look-at track (and of the module file).
  static const String kTargetAgentKey;              // "Target Agent"
  static const String kTargetAgentNodeKey;          // "Target Agent Node"
  static const String kTargetAgentNodeOffsetKey;    // "Target Agent Node Offset"
  static const String kHostAgentNodeKey;            // "Host Agent Node"
  static const String kUsePrivateNodeKey;           // "Use Private Node"
  static const String kConstraintsKey;              // "Constraints"
  static constexpr float kDegreesPerRadian = 57.2957764f;
  static constexpr float kRadiansPerDegree = 0.0174532924f;

  // Length 1.0, private node on, no constraint, and its one value (a
  // Transform value for the private node of the empty host name).
  Procedural_LookAt();
  // The members and a copy of the value, owned by the copy; the copy watches
  // no property set.
  Procedural_LookAt(const Procedural_LookAt& other);
  ~Procedural_LookAt() override;                    // lets go of the watched set's callbacks

  MetaClassDescription* GetTypeDescription() override;  // the "look" description
  Procedural_LookAt_Value* GetLookValue() const;    // the first value, when it is a look-at value; or null

  // --- Key callbacks --------------------------------------------------------------------------
  void SetHostNode(const String& hostNode);         // the node names, then the value's kind and name
  void SetTargetAgent(const String& name) { mTargetAgent = name; }
  void SetTargetNode(const String& name) { mTargetNode = name; }
  void SetTargetOffset(const Vector3& offset) { mTargetOffset = offset; }
  void SetUsePrivateNode(bool use) { mbUsePrivateNode = use; }
  void SetConstraints(const DCArray<Constraint>& constraints);

  // --- Chore set-up and evaluation ------------------------------------------------------------
  // Binds to the track's property set, records the agent on the track's
  // controller, takes the keys' values, splices the private node and hands
  // the value to the agent. Answers 1.
  int32_t AddToChore(ProceduralChoreSetup& setup);
  // The host node (the private node, spliced when still loose, or the host
  // joint), or null.
  SklNodeData* FindHostNode(Procedural_LookAt_InstanceData* data);
  // Splices the private node above the host joint of the host agent's
  // skeleton when the skeleton has that joint.
  void AttachHostNode(Procedural_LookAt_InstanceData* data);
  // The local transform that turns the host node to the target: rotation
  // from the constrained yaw and pitch, translation the node's own.
  Transform ComputeLookTransform(Procedural_LookAt_InstanceData* data);
  // The constrained yaw and pitch (degrees) for a direction in the host's
  // neutral frame (forward +z, up +y).
  void ConstrainAngles(const Vector3& direction, float* yaw, float* pitch) const;

  // Writes "module_procedual_look_at.prop" into the location; false when
  // nothing could be written.
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);
  // The module file's keys and default values.
  static void FillModuleDefaults(PropertySet& set);

  // Meta-operations: 74 (the animation part, then the value's owner and the
  // node Symbols; refuses anything but exactly one look-at value), 2
  // (answers 1: no default set-up), 3 (AddToChore with a
  // ProceduralChoreSetup).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t SetupChoreResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pSetup);

  PropertySet* mpWatchedProps = nullptr;            // the set whose key callbacks drive this look-at
  String mHostNode;                                 // the joint that turns
  Symbol mHostNodeSymbol;                           // Symbol of mHostNode
  Symbol mPrivateNodeName;                          // mHostNode followed by ":procedural look"
  String mTargetAgent;                              // the agent looked at; "cam" is the camera
  String mTargetNode;                               // optional node of the target agent
  bool mbUsePrivateNode = true;                     // drive a node spliced above the host joint
  Vector3 mTargetOffset;                            // in the target node's frame
  Quaternion mLookRotation;                         // the host's local rotation while measuring
  int32_t mForcedConstraint = -1;                   // the only constraint used; -1 (or out of range) uses all
  DCArray<Constraint> mConstraints;                 // angle limits

 private:
  void ApplyHostNodeToValue();                      // the value's kind, name and bone by the two modes
  void BindToProperties(PropertySet* props);
  Agent* FindTargetAgent(Procedural_LookAt_InstanceData* data) const;
  Vector3 TargetPoint(Agent* target) const;
};

template <> struct MetaTypeName<Procedural_LookAt> { static constexpr MetaName kName{"Procedural_LookAt"}; };
template <> struct MetaTypeName<Procedural_LookAt::Constraint> {
  static constexpr MetaName kName{"Procedural_LookAt::Constraint"};
};
template <> struct MetaTypeName<Procedural_LookAt_Value> {
  static constexpr MetaName kName{"Procedural_LookAt_Value"};
};
template <> struct MetaTypeName<Procedural_LookAt_InstanceData> {
  static constexpr MetaName kName{"Procedural_LookAt_InstanceData"};
};

// Extension "look"; members Baseclass_Animation, mHostNode, mTargetAgent,
// mTargetNode, mTargetOffset, mbUsePrivateNode; ids 74, 11, 2, 3.
template <> struct MetaBuilder<Procedural_LookAt> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Six floats in member order; no operations.
template <> struct MetaBuilder<Procedural_LookAt::Constraint> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member "Baseclass_AnimatedValueInterface<Transform>" (0x10); id 74 (writes
// nothing); all five object operations and the cast.
template <> struct MetaBuilder<Procedural_LookAt_Value> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<Procedural_LookAt_Value>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mpChoreInst and mpHostAgent, run-time links that are never
// stored; the five object operations.
template <> struct MetaBuilder<Procedural_LookAt_InstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
