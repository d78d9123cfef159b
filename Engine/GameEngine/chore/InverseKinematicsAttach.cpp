/*
 * Keeps a bone chain's goal on a node that may belong to another agent. SetUpForAgent loads the
 * track's settings through key callbacks, then BuildChain registers the chain bones' values and
 * requests the chain. UpdateTargets asks ComputeTarget for the node's place relative to the
 * chain's own agent and passes it on only when both ends were found. The agent and node are held
 * as names and resolved on each call, so no pointer to the followed agent is kept between updates.
 */
#include "chore/InverseKinematicsAttach.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/ChoreIKHooks.h"
#include "chore/ChoreInst.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

template <class A>
void AddKey(PropertySet* set, const char* key, InverseKinematicsAttach* ik, void (InverseKinematicsAttach::*method)(A)) {
  set->AddKeyCallback(Symbol(key), new IKKeyCallback<InverseKinematicsAttach, A>(ik, method, set));
}

// Compared with the attach names at run time and also written to the module file, so both uses
// agree on the same word.
const Symbol kDefault("default");

}  // namespace

// Copies names and length but not the chain, so the copy drives nothing until its own
// SetUpForAgent has run.
InverseKinematicsAttach::InverseKinematicsAttach(const InverseKinematicsAttach& other)
    : InverseKinematicsBase(other),
      mTargetNodeName(other.mTargetNodeName),
      mAttachAgent(other.mAttachAgent),
      mAttachNode(other.mAttachNode),
      mChainLength(other.mChainLength) {}

MetaClassDescription* InverseKinematicsAttach::GetTypeDescription() const {
  return ::GetTypeDescription<InverseKinematicsAttach>();
}

InverseKinematicsBase* InverseKinematicsAttach::Copy() const { return new (std::nothrow) InverseKinematicsAttach(*this); }

void InverseKinematicsAttach::SetUpForAgent(Agent*) {
  if (PropertySet* props = mpResourceProperties) {
    AddKey<const Symbol&>(props, kTargetNodeKey, this, &InverseKinematicsAttach::SetTargetNode);
    AddKey<int32_t>(props, kChainLengthKey, this, &InverseKinematicsAttach::SetChainLength);
    AddKey<const Symbol&>(props, kAttachAgentKey, this, &InverseKinematicsAttach::SetAttachAgent);
    AddKey<const Symbol&>(props, kAttachNodeKey, this, &InverseKinematicsAttach::SetAttachNode);
    // Runs the setters with the present key values. BuildChain reads the target name and length
    // straight afterwards, so calling it earlier would build from "root" and 1.
    props->CallCallbacks(this);
  }
  BuildChain();
}

void InverseKinematicsAttach::BuildChain() {
  // Rejecting lengths below 1 here also protects the cast in the loop, where a negative length
  // would turn into a huge unsigned number.
  if (!mpSkeleton || mChainLength < 1) return;
  const std::vector<SklNodeData*> path = ChainPath(mTargetNodeName);
  if (path.empty()) return;
  // Stops at whichever ends first: a length of 5 on a path of three bones adds three values.
  for (size_t i = 0; i < path.size() && i < static_cast<size_t>(mChainLength); ++i) AddChainValue(path[i]->GetNode()->mName);
  // The final argument is the one InverseKinematics fills from its "Match Rotation" key. This
  // resource has no such key and passes false, so the end bone is not asked to take the goal's
  // rotation.
  if (IKSkeleton* ik = mpSkeleton->GetIKSkeleton()) mpChain = ChoreIK::AddChain(ik, mTargetNodeName, mChainLength, false);
}

bool InverseKinematicsAttach::ComputeTarget(Transform* target) {
  Agent* self = mpSkeleton ? mpSkeleton->mpAgent.get() : nullptr;
  if (!self) return false;
  // Looking the agent up by name on each call means one that appears later is followed from then
  // on, and one that is gone gives false instead of a stale pointer.
  Agent* other = mAttachAgent == kDefault ? self : Agent::FindAgent(mAttachAgent);
  Node* attach = nullptr;
  if (other) attach = mAttachNode == kDefault ? other->GetNode() : other->FindNode(mAttachNode);
  Node* own = self->GetNode();
  // On failure the output is left untouched.
  if (!attach || !own) return false;
  const Transform a = own->GetGlobalTransform();
  const Transform n = attach->GetGlobalTransform();
  // The conjugate equals the inverse only for a unit quaternion, so the agent's rotation has to be
  // normalised.
  const Quaternion inverse = a.mRot.Conjugate();
  // The difference is taken in world space and then turned into the agent's axes. With the agent
  // at (10,0,0), turned so that x points along y, and the node at (10,2,0), the difference (0,2,0)
  // becomes (2,0,0). When both names are "default" the node is the agent's own, and the goal is
  // zero translation with no rotation.
  target->mTrans = Quaternion::RotateVector(n.mTrans - a.mTrans, inverse);
  target->mRot = inverse * n.mRot;
  return true;
}

void InverseKinematicsAttach::UpdateTargets() {
  Transform target;
  // When the target can't be computed no goal is sent, rather than one at the default Transform.
  if (mpChain && ComputeTarget(&target)) ChoreIK::SetGoal(mpChain, target);
}

void InverseKinematicsAttach::FillModuleDefaults(PropertySet& set) {
  // The root name and the length of 1 mirror the header's member initialisers, which stand in
  // until the keys are read, so the two places must stay equal.
  const Symbol root("root");
  const int32_t length = 1;
  set.SetKeyValue<Symbol>(Symbol(kTargetNodeKey), &root, true);
  set.SetKeyValue<int32_t>(Symbol(kChainLengthKey), &length, true);
  set.SetKeyValue<Symbol>(Symbol(kAttachAgentKey), &kDefault, true);
  set.SetKeyValue<Symbol>(Symbol(kAttachNodeKey), &kDefault, true);
}

bool InverseKinematicsAttach::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleDefaults(set);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// --- Meta-operations ----------------------------------------------------------------------------

int32_t InverseKinematicsAttach::GetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  // The object is not looked at, so a null pObj gets the same length; a null pFloat still reports
  // success.
  if (pFloat) *static_cast<float*>(pFloat) = 1.0f;
  return eMetaOpResult_Succeeded;
}

int32_t InverseKinematicsAttach::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                              void* pContext) {
  if (!pObj || !pContext) return eMetaOpResult_Failed;
  // The cast from void* adjusts nothing, so pObj must point to an InverseKinematicsAttach itself
  // and not to some other base of it.
  return static_cast<InverseKinematicsAttach*>(pObj)->AddToChore(*static_cast<AddToChoreContext*>(pContext));
}

namespace {

void* NewAttach() { return new (std::nothrow) InverseKinematicsAttach(); }
void DeleteAttach(void* pObj) { delete static_cast<InverseKinematicsAttach*>(pObj); }
void ConstructAttach(void* pMemory) {
  if (pMemory) ::new (pMemory) InverseKinematicsAttach();
}
void CopyConstructAttach(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  // A null source falls back to default construction, so the memory holds an object in both cases.
  if (pSource) {
    ::new (pMemory) InverseKinematicsAttach(*static_cast<const InverseKinematicsAttach*>(pSource));
  } else {
    ::new (pMemory) InverseKinematicsAttach();
  }
}
void DestroyAttach(void* pObj) {
  if (pObj) static_cast<InverseKinematicsAttach*>(pObj)->~InverseKinematicsAttach();
}
void CastAttachToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* ik = static_cast<InverseKinematicsAttach*>(*ppObj);
  // The description comes from a virtual call, so the type and the complete-object pointer both
  // describe the actual object, even when ppObj was given as a less derived type.
  MetaClassDescription* type = ik->GetTypeDescription();
  *ppObj = ik->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// The order must follow the fields of MetaObjectOperations; three of these functions have the same
// signature and could be swapped unnoticed.
const MetaObjectOperations MetaBuilder<InverseKinematicsAttach>::kOperations = {
    &NewAttach, &DeleteAttach, &ConstructAttach, &CopyConstructAttach, &DestroyAttach, &CastAttachToConcrete};

void MetaBuilder<InverseKinematicsAttach>::BuildTypeDescription(MetaClassDescription& d) {
  // The arrays are static because the description keeps using them, and they are sized to the two
  // operations and one base added here. No serialising operation or file extension is set.
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_GetLength, &InverseKinematicsAttach::GetLength);
  ops.Add(eMetaOp_AddToChore, &InverseKinematicsAttach::AddToChoreOp);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<InverseKinematicsAttach>(d, sMembers).AddBase<InverseKinematicsBase>("Baseclass_InverseKinematicsBase");
}
