/*
 * Aims a bone chain at the pose of a target animation, worked out afresh for each goal.
 * SetUpForAgent pulls the track's settings in through key callbacks and then runs BuildChain,
 * which fills mChainEntries for the whole path to the root and asks for the IK chain.
 * UpdateTargets later turns those entries into a goal through ComputeTarget. The skeleton must be
 * bound before set-up, and the entries hold raw pointers into it and into the animation. The
 * remaining functions let the meta system create, copy, measure and add the resource through plain
 * function pointers.
 */
#include "chore/InverseKinematics.h"

#include <cmath>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/ChoreIKHooks.h"
#include "chore/ChoreInst.h"
#include "handles/ComputedValue.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "platform/base/OnesTable.h"
#include "platform/base/ProgramServices.h"
#include "scene/Node.h"

namespace {

template <class A>
void AddKey(PropertySet* set, const char* key, InverseKinematics* ik, void (InverseKinematics::*method)(A)) {
  set->AddKeyCallback(Symbol(key), new IKKeyCallback<InverseKinematics, A>(ik, method, set));
}

// `parent` carrying `local`: the local translation rotated into the parent,
// the rotations composed.
Transform Carry(const Transform& parent, const Transform& local) {
  // With the parent at (1,0,0) and turned so that x points along y, a local translation of (2,0,0)
  // becomes (0,2,0) and ends at (1,2,0).
  return Transform(parent.mRot * local.mRot, parent.mTrans + Quaternion::RotateVector(local.mTrans, parent.mRot));
}

}  // namespace

// The copied entries still point at the source's joints and animation values until BuildChain
// clears and refills them. The chain is not copied here, so the copy needs its own SetUpForAgent.
InverseKinematics::InverseKinematics(const InverseKinematics& other)
    : InverseKinematicsBase(other),
      mhTargetAnimation(other.mhTargetAnimation),
      mTargetNodeName(other.mTargetNodeName),
      mChainLength(other.mChainLength),
      mbMatchRotation(other.mbMatchRotation),
      mChainEntries(other.mChainEntries) {}

MetaClassDescription* InverseKinematics::GetTypeDescription() const { return ::GetTypeDescription<InverseKinematics>(); }

// Null when the allocation fails, so a caller has to test the result.
InverseKinematicsBase* InverseKinematics::Copy() const { return new (std::nothrow) InverseKinematics(*this); }

void InverseKinematics::SetUpForAgent(Agent*) {
  if (PropertySet* props = mpResourceProperties) {
    AddKey<const Symbol&>(props, kTargetNodeKey, this, &InverseKinematics::SetTargetNode);
    AddKey<int32_t>(props, kChainLengthKey, this, &InverseKinematics::SetChainLength);
    AddKey<bool>(props, kMatchRotationKey, this, &InverseKinematics::SetMatchRotation);
    // Adding a callback does not itself run the setter here; this call brings the present key
    // values into the members. It has to come before BuildChain, which would otherwise work with
    // "root", 1 and false. Without properties those initial values stand and the chain is still
    // built.
    props->CallCallbacks(this);
  }
  BuildChain();
}

void InverseKinematics::BuildChain() {
  // Set-up can run again, and without this the new path would be appended to the old one. The
  // early returns below then leave no entries, which makes UpdateTargets do nothing.
  Clear();
  Animation* target = mhTargetAnimation.Get();
  Skeleton* skeleton = mpSkeleton ? mpSkeleton->GetSkeleton() : nullptr;
  if (!target || !skeleton) return;
  const std::vector<SklNodeData*> path = ChainPath(mTargetNodeName);
  if (path.empty()) return;
  for (size_t i = 0; i < path.size(); ++i) {
    const Symbol& name = path[i]->GetNode()->mName;
    ChainEntry entry;
    entry.mpValue = target->FindValue(name, ::GetTypeDescription<Transform>(), Animation::kKindBone);
    entry.mpNode = path[i];
    // A bone without a skeleton entry keeps the default Transform as its rest.
    const int32_t index = skeleton->FindEntryIndex(name);
    if (index >= 0) {
      const Skeleton::Entry& rest = skeleton->mEntries[index];
      entry.mRestTransform = Transform(rest.mLocalQuat, rest.mLocalPos);
    }
    mChainEntries.push_back(entry);
    // Entries cover the whole path because the end bone's place depends on each parent, while
    // chain values go to the first mChainLength bones. For a path of hand, forearm, arm, root and
    // a length of 2, four entries are made but only hand and forearm get a value.
    if (i < static_cast<size_t>(mChainLength)) AddChainValue(name);
  }
  if (mChainLength < 1) return;
  if (IKSkeleton* ik = mpSkeleton->GetIKSkeleton()) mpChain = ChoreIK::AddChain(ik, mTargetNodeName, mChainLength, mbMatchRotation);
}

Transform InverseKinematics::ComputeTarget(float time) const {
  Transform g;
  // Entries are stored end bone first, so the walk runs backwards to start at the root: three
  // entries are visited as 2, 1, 0. Testing before the decrement lets the unsigned index stop at
  // zero, and an empty list returns the default Transform.
  for (size_t i = mChainEntries.size(); i-- > 0;) {
    const ChainEntry& entry = mChainEntries[i];
    Transform local = entry.mRestTransform;
    if (entry.mpValue) {
      // A fresh record for each bone keeps the zero-rotation test below from seeing the previous
      // bone's result.
      ComputedValue<Transform> record;
      entry.mpValue->ComputeValue(&record, nullptr, time, OnesTable);
      const Quaternion& r = record.mValue.mRot;
      // A value that wrote nothing (its rotation still all zero) keeps the rest.
      if (r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w > 1e-12f) {
        Transform animated = Carry(record.mValue, record.mAdditiveValue);
        // Bone values are in the joint's data space: scaled and turned back here.
        const Vector3& scale = entry.mpNode->mBoneLength;
        // Scaling must precede the turn because the factors belong to the unturned axes. With
        // scale (2,1,1) and a turn taking x to y, (1,1,0) becomes (2,1,0) and then (-1,2,0); the
        // other order would give (-2,1,0). Rest transforms skip this step.
        const Vector3 t(animated.mTrans.x * scale.x, animated.mTrans.y * scale.y, animated.mTrans.z * scale.z);
        animated.mTrans = Quaternion::RotateVector(t, entry.mpNode->mJointRotation);
        local = animated;
      }
    }
    g = Carry(g, local);
  }
  return g;
}

void InverseKinematics::UpdateTargets() {
  // With no entries ComputeTarget would yield a default Transform, and the chain would be pulled
  // there instead of being left alone.
  if (!mpChain || mChainEntries.empty()) return;
  ChoreIK::SetGoal(mpChain, ComputeTarget(mpController ? mpController->mTime : 0.0f));
}

void InverseKinematics::FillModuleDefaults(PropertySet& set) {
  // These values repeat the member initialisers in the header and have to be changed together with
  // them.
  const Symbol root("root");
  const int32_t length = 1;
  const bool match = false;
  set.SetKeyValue<Symbol>(Symbol(kTargetNodeKey), &root, true);
  set.SetKeyValue<int32_t>(Symbol(kChainLengthKey), &length, true);
  set.SetKeyValue<bool>(Symbol(kMatchRotationKey), &match, true);
}

bool InverseKinematics::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleDefaults(set);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// --- Meta-operations ----------------------------------------------------------------------------

int32_t InverseKinematics::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::SerializeMembers(pObj, d, m, pStream);
}

int32_t InverseKinematics::GetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  // Success with a null pFloat means nothing was written.
  if (!pFloat) return eMetaOpResult_Succeeded;
  const Animation* target = pObj ? static_cast<InverseKinematics*>(pObj)->mhTargetAnimation.Get() : nullptr;
  *static_cast<float*>(pFloat) = target ? target->mLength : 1.0f;
  return eMetaOpResult_Succeeded;
}

int32_t InverseKinematics::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  if (!pObj || !pContext) return eMetaOpResult_Failed;
  return static_cast<InverseKinematics*>(pObj)->AddToChore(*static_cast<AddToChoreContext*>(pContext));
}

namespace {

void* NewIK() { return new (std::nothrow) InverseKinematics(); }
void DeleteIK(void* pObj) { delete static_cast<InverseKinematics*>(pObj); }
void ConstructIK(void* pMemory) {
  if (pMemory) ::new (pMemory) InverseKinematics();
}
void CopyConstructIK(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  // Without a source the memory still receives a default object, so DestroyIK can be run on it
  // either way.
  if (pSource) {
    ::new (pMemory) InverseKinematics(*static_cast<const InverseKinematics*>(pSource));
  } else {
    ::new (pMemory) InverseKinematics();
  }
}
// Ends the object but leaves its memory to the caller, as the counterpart of ConstructIK; DeleteIK
// pairs with NewIK.
void DestroyIK(void* pObj) {
  if (pObj) static_cast<InverseKinematics*>(pObj)->~InverseKinematics();
}
void CastIKToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* ik = static_cast<InverseKinematics*>(*ppObj);
  MetaClassDescription* type = ik->GetTypeDescription();
  *ppObj = ik->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// Filled by position. The delete, construct and destroy functions share one signature, so swapping
// them would still compile.
const MetaObjectOperations MetaBuilder<InverseKinematics>::kOperations = {&NewIK,           &DeleteIK,  &ConstructIK,
                                                                          &CopyConstructIK, &DestroyIK, &CastIKToConcrete};

void MetaBuilder<InverseKinematics>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "ik";
  // Static because the description refers to these arrays after this function returns. Their sizes
  // match the additions below and must grow with them. The chain settings are not listed as
  // members, since they come from the track's properties.
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &InverseKinematics::Serialize);
  ops.Add(eMetaOp_GetLength, &InverseKinematics::GetLength);
  ops.Add(eMetaOp_AddToChore, &InverseKinematics::AddToChoreOp);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<InverseKinematics> members(d, sMembers);
  members.AddBase<InverseKinematicsBase>("Baseclass_InverseKinematicsBase");
  members.Add("mhTargetAnimation", &InverseKinematics::mhTargetAnimation);
}
