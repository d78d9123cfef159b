/*
 * Mirrors the part of an engine skeleton that the IK chains reach into solver bones, runs the
 * optimiser on it and keeps the result in those bones. Adding or detaching a chain only marks the
 * mirror dirty; the next Solve rebuilds it before use. Solve then takes the nodes' pose, copies
 * the goals, optimises, and corrects the end bones. The engine's nodes are only read here: callers
 * fetch the outcome per bone through GetBoneTransform after Solve.
 */
#include "simulation/ik/IKSkeleton.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "core/Geometry.h"
#include "scene/Node.h"

// Positional values, so their order must follow the fields of IKSolverSettings. The final true
// makes each run start from the bones' mRelative, which is why Solve fills that first.
const IKSolverSettings IKSkeleton_OpenTissue::kSettings{10, 0.001f, 0.00001f, 0.00001f, 0.0001f, 0.5f, true};

namespace {
// A goal rotation as a unit quaternion (a zero one is the identity), so that
// an unnormalised goal cannot scale the bone.
IKQuat UnitRotation(const Quaternion& rot) {
  // Dividing by the largest component first keeps the squares in range: a component of 1e30 would
  // overflow when squared, but becomes 1 here. The length is then between 1 and 2, never 0.
  const float big = std::max(std::max(std::fabs(rot.x), std::fabs(rot.y)), std::max(std::fabs(rot.z), std::fabs(rot.w)));
  if (!(big > 0.0f) || !std::isfinite(big)) return IKQuat();
  const IKQuat q(rot.w / big, IKVec3(rot.x / big, rot.y / big, rot.z / big));
  const float length = std::sqrt(q.s * q.s + Dot(q.v, q.v));
  return IKQuat(q.s / length, (1.0f / length) * q.v);
}
}  // namespace

// The solver's sparse matrix takes its first row start when it is made;
// without memory for it there is no IK skeleton either.
IKSkeleton* CreateIKSkeleton() {
  // The nothrow form covers only the object's own storage; a member that allocates in the
  // constructor can still throw, hence the catch.
  try {
    return new (std::nothrow) IKSkeleton_OpenTissue;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// --- IKChain_OpenTissue -----------------------------------------------------------------------------

IKChain_OpenTissue::IKChain_OpenTissue(IKSkeleton_OpenTissue* owner, const Symbol& endBone, int32_t boneCount,
                                       bool applyGoalRotation)
    : mpOwner(owner), mEndBone(endBone), mBoneCount(boneCount), mbApplyGoalRotation(applyGoalRotation) {}

IKChain_OpenTissue::~IKChain_OpenTissue() {
  if (mpOwner) mpOwner->DetachChain(this);
}

void IKChain_OpenTissue::SetGoal(const Transform& goal) {
  const Vector3& t = goal.mTrans;
  // One component that is not finite rejects the whole goal, and the previous one stays in force.
  if (!IsFiniteFloat(t.x) || !IsFiniteFloat(t.y) || !IsFiniteFloat(t.z) || !IsFiniteFloat4(goal.mRot)) return;
  mGoal = goal;
}

// --- IKSkeleton_OpenTissue ----------------------------------------------------------------------------

IKSkeleton_OpenTissue::~IKSkeleton_OpenTissue() {
  // Chains are not deleted with the skeleton. Clearing mpOwner lets a chain that outlives it be
  // destroyed later without calling DetachChain on a dead owner.
  while (IKChain_OpenTissue* chain = mChains.GetHead()) {
    mChains.Remove(chain);
    chain->mpOwner = nullptr;
    chain->mpSolverChain = nullptr;
  }
}

IKChain* IKSkeleton_OpenTissue::AddChain(const Symbol& endBone, int32_t boneCount, bool applyGoalRotation) {
  IKChain_OpenTissue* chain = new (std::nothrow) IKChain_OpenTissue(this, endBone, boneCount, applyGoalRotation);
  if (!chain) return nullptr;
  mChains.InsertBefore(nullptr, chain);
  mbDirty = true;
  return chain;
}

void IKSkeleton_OpenTissue::DetachChain(IKChain_OpenTissue* chain) {
  mChains.Remove(chain);
  chain->mpOwner = nullptr;
  chain->mpSolverChain = nullptr;
  mbDirty = true;
}

// Climbs to the nearest ancestor already mirrored, then creates bones on the way back down, so a
// parent exists before its child. Rebuild makes the root bone first, which ends the climb. Chains
// with common ancestors share those bones, because a name already present is returned as it is.
// Null means that no mirrored ancestor was found or a bone could not be made.
IKSolverBone* IKSkeleton_OpenTissue::AddBoneForNode(const Skeleton* resource, Node* node) {
  if (IKSolverBone* bone = mSolverSkeleton.FindBone(node->mName)) return bone;
  Node* parentNode = node->GetParent();
  IKSolverBone* parent = parentNode ? mSolverSkeleton.FindBone(parentNode->mName) : nullptr;
  if (!parent && parentNode) parent = AddBoneForNode(resource, parentNode);
  if (!parent) return nullptr;
  IKSolverBone* bone = mSolverSkeleton.CreateChildBone(parent);
  if (!bone) return nullptr;
  mSolverSkeleton.RenameBone(bone, node->mName);
  // Without a resource entry the bone keeps the joint type, limits and bind pose it was created
  // with.
  const int32_t index = resource ? resource->FindEntryIndex(node->mName) : -1;
  if (index >= 0) {
    const Skeleton::Entry& e = resource->mEntries[index];
    bone->mBindPose = IKRigid{ToIK(e.mLocalPos), ToIK(e.mLocalQuat)};
    if (e.mConstraints.mBoneType == BoneContraints::eBoneType_Hinge) {
      bone->mJointType = eIKJointType_Hinge;
    } else {
      bone->mJointType = eIKJointType_Ball;
    }
    for (int i = 0; i < 3; ++i) {
      const TRange<float>& range = e.mConstraints.mAxisRange[i];
      // Sorted so that lower never exceeds upper: a range given as (30, -10) becomes -10 to 30.
      bone->mLowerLimits[i] = range.min < range.max ? range.min : range.max;
      bone->mUpperLimits[i] = range.min < range.max ? range.max : range.min;
    }
    bone->mAxis = ToIK(e.mConstraints.mHingeAxis);
  }
  bone->mRelative = ToIK(node->mLocalXform);
  return bone;
}

// The order matters: the root bone first, then the bones on each chain's path, then Init on the
// finished skeleton, and only then the solver chains, which point at bones.
void IKSkeleton_OpenTissue::Rebuild() {
  Skeleton* resource = mpInstance ? mpInstance->GetSkeleton() : nullptr;
  Node* rootNode = mpInstance ? mpInstance->mpRootNode.get() : nullptr;
  mSolverSkeleton.Clear();
  IKSolverBone* root = mSolverSkeleton.CreateBone();
  mSolverSkeleton.SetRoot(root);
  if (root && rootNode) mSolverSkeleton.RenameBone(root, rootNode->mName);
  for (IKChain_OpenTissue* chain = mChains.GetHead(); chain; chain = mChains.Next(chain)) {
    // An end bone that names no node below the root node has no path to
    // mirror: the chain is left out of the problem.
    SklNodeData* joint = mpInstance && root && rootNode ? mpInstance->FindNode(chain->mEndBone) : nullptr;
    Node* node = joint ? joint->GetNode() : nullptr;
    if (node && rootNode->IsAncestorOf(node)) AddBoneForNode(resource, node);
  }
  for (int32_t b = 0; b < mSolverSkeleton.GetBoneCount(); ++b) {
    IKSolverBone* bone = mSolverSkeleton.GetBone(b);
    bone->SetParametersFromFrame(bone->mBindPose);
  }
  mSolver.Init(&mSolverSkeleton);
  for (IKChain_OpenTissue* chain = mChains.GetHead(); chain; chain = mChains.Next(chain)) {
    chain->mpSolverChain = nullptr;
    IKSolverBone* end = mSolverSkeleton.FindBone(chain->mEndBone);
    // With no mirrored end bone, or with the root as the end, the chain keeps a null mpSolverChain
    // and Solve passes over it.
    if (!end || end == root) continue;
    IKSolverBone* first = end;
    // The count includes the end bone: 3 climbs two parents, while 1 or less leaves first at the
    // end bone itself. A count longer than the path stops at the root.
    for (int32_t i = 1; i < chain->mBoneCount; ++i) {
      first = first->mpParent;
      if (!first) {
        first = root;
        break;
      }
    }
    IKSolverChain solverChain;
    solverChain.Setup(first, end);
    chain->mpSolverChain = mSolver.AddChain(solverChain);
  }
  mbDirty = false;
}

void IKSkeleton_OpenTissue::TakePose(SkeletonInstance* instance) {
  for (int32_t b = 0; b < mSolverSkeleton.GetBoneCount(); ++b) {
    IKSolverBone* bone = mSolverSkeleton.GetBone(b);
    SklNodeData* joint = instance->FindNode(bone->mName);
    Node* node = joint ? joint->GetNode() : nullptr;
    if (!node) continue;
    // For joints driven by IK only the translation follows the node. The rotation stays as the
    // last solve left it, so the next run continues from its own earlier result.
    if (joint->mBoneFlags & SklNodeData::eIKDriven) {
      bone->mRelative.T = ToIK(node->mLocalXform.mTrans);
    } else {
      bone->mRelative = ToIK(node->mLocalXform);
    }
  }
}

void IKSkeleton_OpenTissue::Solve(SkeletonInstance* instance) {
  if (mbDirty) Rebuild();
  if (!instance) return;
  if (mpInstance && mpInstance->mpRootNode) mpInstance->mpRootNode->GetGlobalTransform();
  TakePose(instance);
  for (IKChain_OpenTissue* chain = mChains.GetHead(); chain; chain = mChains.Next(chain)) {
    IKSolverChain* solverChain = chain->mpSolverChain;
    if (!solverChain) {
      chain->mbRefreshRequested = false;
      continue;
    }
    solverChain->mGoal = ToIK(chain->mGoal.mTrans);
    // A refresh, honoured once, also takes the rotations from the nodes, so the chain's bones drop
    // the earlier result. It must follow TakePose, which leaves those rotations alone, and precede
    // UpdateAbsolute, which works from mRelative.
    if (chain->mbRefreshRequested) {
      for (IKSolverBone* bone : solverChain->mBones) {
        SklNodeData* joint = instance->FindNode(bone->mName);
        if (joint && joint->GetNode()) bone->mRelative = ToIK(joint->GetNode()->mLocalXform);
      }
      chain->mbRefreshRequested = false;
    }
  }
  mSolverSkeleton.UpdateAbsolute();
  const int32_t count = mSolverSkeleton.GetBoneCount();
  if (mTaken.size() != static_cast<size_t>(count)) mTaken.resize(static_cast<size_t>(count));
  // A copy of the starting pose, taken before the run overwrites the bones, for the fallback
  // below.
  for (int32_t b = 0; b < count; ++b) mTaken[static_cast<size_t>(b)] = mSolverSkeleton.GetBone(b)->mRelative;

  mLastResult = RunIKSolver(mSolver, kSettings);

  if (!IKAllFinite(mSolver.mX)) {
    // Degenerate input drove a parameter out of the numbers: keep the pose taken.
    for (int32_t b = 0; b < count; ++b) {
      IKSolverBone* bone = mSolverSkeleton.GetBone(b);
      bone->mRelative = mTaken[static_cast<size_t>(b)];
      // Parameters are reloaded as well, so that they agree with the restored transforms.
      bone->SetParametersFromFrame(bone->mRelative);
    }
    mSolverSkeleton.UpdateAbsolute();
  }
  for (IKChain_OpenTissue* chain = mChains.GetHead(); chain; chain = mChains.Next(chain)) {
    IKSolverBone* end = chain->mpSolverChain ? chain->mpSolverChain->GetEnd() : nullptr;
    if (!end) continue;
    const IKVec3 d = ToIK(chain->mGoal.mTrans) - end->mAbsolute.T;
    if (chain->mbApplyGoalRotation) {
      // The absolute rotation is the parent's times the relative one, so multiplying by its
      // conjugate leaves the inverse of the parent's; times the goal, that gives the relative
      // rotation which puts the bone exactly at the goal's.
      end->mRelative.Q = end->mRelative.Q * Conj(end->mAbsolute.Q) * UnitRotation(chain->mGoal.mRot);
    }
    // The error is in the skeleton's space; the translation is in the parent's frame.
    if (Dot(d, d) < kSnapDistanceSquared) {
      // Only a small remaining error is closed by shifting the bone; a goal further off leaves its
      // length alone. With the parent turned 90 degrees about Z, an error of (0, 0.01, 0) becomes
      // (0.01, 0, 0) in the parent's frame.
      end->mRelative.T = end->mRelative.T + (end->mpParent ? Rotate(Conj(end->mpParent->mAbsolute.Q), d) : d);
    }
  }
}

// The transform is relative to the parent bone. A bone outside the mirrored part gives false and
// leaves out untouched; a null out merely asks whether the bone is there.
bool IKSkeleton_OpenTissue::GetBoneTransform(const Symbol& bone, Transform* out) {
  const IKSolverBone* b = mSolverSkeleton.FindBone(bone);
  if (!b) return false;
  if (out) *out = FromIK(b->mRelative);
  return true;
}
