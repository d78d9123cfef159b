// InverseKinematics: the "ik" chore resource. It bends a chain of an agent's
// bones so that the chain's end bone reaches where a target animation would
// put it. Its keys, read from the track's properties at set-up and followed
// afterwards:
//   "Target Node"    the chain's end bone                (module file: "root")
//   "Chain Length"   bones from the end up                (1)
//   "Match Rotation" the end bone also takes the goal's rotation (false)
// At set-up it records, for every bone from the end bone up to the root, the
// target animation's bone value (or none), the joint and its rest transform;
// every frame before the solve it composes those into the end bone's place
// at the controller's time (forward kinematics) and gives that to the chain.
//
// Stored form: the target animation handle alone (the base is never
// serialised). Its length in a chore is the target animation's, else 1
// second. Ownership and threads as InverseKinematicsBase; the handle locks
// the target animation while the resource holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/playback/Animation.h"
#include "chore/InverseKinematicsBase.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class ResourceConcreteLocation;

class InverseKinematics : public InverseKinematicsBase {
 public:
  static constexpr const char* kTargetNodeKey = "Target Node";
  static constexpr const char* kChainLengthKey = "Chain Length";
  static constexpr const char* kMatchRotationKey = "Match Rotation";
  static constexpr const char* kModuleFileName = "module_inversekinematics.prop";

  // One bone of the path from the end bone to the root.
  struct ChainEntry {
    AnimationValueInterfaceBase* mpValue = nullptr;     // the target animation's Transform value; may be null
    SklNodeData* mpNode = nullptr;                      // the joint in the bound skeleton instance
    Transform mRestTransform;                           // the skeleton entry's local rest transform
  };

  InverseKinematics() = default;
  InverseKinematics(const InverseKinematics& other);  // settings, handle and entries; unbound
  ~InverseKinematics() override = default;

  void UpdateTargets() override;                         // the target animation's end-bone place, as the goal
  void DetachChains() override { Clear(); }              // the entries point into the skeleton left
  void SetUpForAgent(Agent* agent) override;             // keys, then entries, values and chain
  MetaClassDescription* GetTypeDescription() const override;
  InverseKinematicsBase* Copy() const override;

  // --- Key callbacks --------------------------------------------------------------------------
  void SetTargetNode(const Symbol& name) { mTargetNodeName = name; }
  void SetChainLength(int32_t length) { mChainLength = length; }
  void SetMatchRotation(bool match) { mbMatchRotation = match; }

  void Clear() { mChainEntries.clear(); }
  void BuildChain();                                     // entries, one value per chain bone, then the chain
  Transform ComputeTarget(float time) const;             // forward kinematics of the entries at that time

  static void FillModuleDefaults(PropertySet& set);
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);  // false: nothing written

  // Meta-operations: 74 (member-wise), 11 (the target's length, else 1.0), 3 (AddToChore).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t GetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pContext);

  HandleLock<Animation> mhTargetAnimation;
  // Until the keys are read: the module file's values.
  Symbol mTargetNodeName = Symbol("root");
  int32_t mChainLength = 1;
  bool mbMatchRotation = false;
  std::vector<ChainEntry> mChainEntries;                 // end bone first
};

template <> struct MetaTypeName<InverseKinematics> { static constexpr MetaName kName{"InverseKinematics"}; };

// Extension "ik"; members Baseclass_InverseKinematicsBase (0x10) and
// mhTargetAnimation; ids 74, 11, 3; all five object operations and the cast
// through the accessors.
template <> struct MetaBuilder<InverseKinematics> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
