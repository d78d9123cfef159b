// InverseKinematicsAttach: a chore resource that makes the end of a chain of
// an agent's bones follow a node of another (or the same) agent. Its keys,
// read from the track's properties at set-up and followed afterwards:
//   "Target Node"  the chain's end bone                 (module file: "root")
//   "Chain Length" bones from the end up                 (1)
//   "Attach Agent" the agent followed; "default": its own (the Symbol "default")
//   "Attach Node"  that agent's node; "default": its root (the Symbol "default")
// Every frame before the solve the chain's goal is the attach node's world
// transform relative to the agent's node.
//
// Not a resource file; its length in a chore is 1 second. Ownership and
// threads as InverseKinematicsBase.
#pragma once

#include <cstdint>

#include "chore/InverseKinematicsBase.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

class ResourceConcreteLocation;

class InverseKinematicsAttach : public InverseKinematicsBase {
 public:
  static constexpr const char* kTargetNodeKey = "Target Node";
  static constexpr const char* kChainLengthKey = "Chain Length";
  static constexpr const char* kAttachAgentKey = "Attach Agent";
  static constexpr const char* kAttachNodeKey = "Attach Node";
  static constexpr const char* kModuleFileName = "module_inversekinematicsattach.prop";

  InverseKinematicsAttach() = default;
  InverseKinematicsAttach(const InverseKinematicsAttach& other);  // the settings; unbound
  ~InverseKinematicsAttach() override = default;

  void UpdateTargets() override;                         // the attach node relative to the agent, as the goal
  void SetUpForAgent(Agent* agent) override;             // keys, then values and chain
  MetaClassDescription* GetTypeDescription() const override;
  InverseKinematicsBase* Copy() const override;

  // --- Key callbacks --------------------------------------------------------------------------
  void SetTargetNode(const Symbol& name) { mTargetNodeName = name; }
  void SetChainLength(int32_t length) { mChainLength = length; }
  void SetAttachAgent(const Symbol& name) { mAttachAgent = name; }
  void SetAttachNode(const Symbol& name) { mAttachNode = name; }

  void BuildChain();                                     // one value per chain bone, then the chain
  // The goal for the chain: the attach node relative to the agent's node;
  // false when the agent, node or skeleton is missing.
  bool ComputeTarget(Transform* target);

  static void FillModuleDefaults(PropertySet& set);
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);  // false: nothing written

  // Meta-operations: 11 (1.0 seconds), 3 (AddToChore).
  static int32_t GetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pContext);

  // Until the keys are read: the module file's values.
  Symbol mTargetNodeName = Symbol("root");
  Symbol mAttachAgent = Symbol("default");
  Symbol mAttachNode = Symbol("default");
  int32_t mChainLength = 1;
};

template <> struct MetaTypeName<InverseKinematicsAttach> { static constexpr MetaName kName{"InverseKinematicsAttach"}; };

// No flags; member Baseclass_InverseKinematicsBase (0x10); ids 11, 3; all
// five object operations and the cast through the accessors.
template <> struct MetaBuilder<InverseKinematicsAttach> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
