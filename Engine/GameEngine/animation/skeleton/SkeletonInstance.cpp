// The skeleton instance: creation, lookups, routing of animated values,
// updates, pose application, bone matrices and IK chains (SkeletonInstance.h).
#include "animation/skeleton/SkeletonInstance.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonIKHooks.h"
#include "animation/skeleton/SkeletonPose.h"
#include "containers/Set.h"
#include "core/MainHeap.h"
#include "core/ScratchStack.h"
#include "handles/ComputedValue.h"
#include "handles/FrameCounters.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/PtrDescription.h"
#include "platform/base/OnesTable.h"
#include "scene/Agent.h"

namespace SkeletonMath {

// Turns animated values into joint transforms and bone matrices for one agent's skeleton.
// CreateInstance builds a node per joint under a root node, and AddAnimatedValue sorts incoming
// values into the pose mixer, the root mixer or the mixer of an added node. An update brings the
// parent agent's instance up to date, evaluates mixers onto the joints, and rebuilds matrices from
// the resulting global transforms; a full update can run IK and a second pose pass in between. The
// frame number limits unforced updates, and a new pose stamp marks changed matrices. IK is reached
// only through the global hook record.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float w) {
  // q and -q are the same rotation, so a is negated when the two lie on opposite sides, which
  // makes the blend take the shorter way. Weight 0 then gives a or -a, and weight 1 gives b.
  const float s = Dot(b, a) < 0.0f ? -1.0f : 1.0f;
  const Quaternion q((b.x - s * a.x) * w + s * a.x, (b.y - s * a.y) * w + s * a.y, (b.z - s * a.z) * w + s * a.z,
                     (b.w - s * a.w) * w + s * a.w);
  const float k = q.LengthSquared();
  // Two unit quaternions cannot get here with a weight from 0 to 1: after the sign choice their
  // blend has a squared length of at least 0.5. The identity is for degenerate input, which would
  // otherwise be divided by nearly zero.
  if (k - kNormalizeEpsilon < 0.0f) return Quaternion();
  const float inv = 1.0f / std::sqrt(k);
  return Quaternion(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

Vector3 NormalizeGuarded(const Vector3& v) { return v * (1.0f / v.LengthOrOne()); }

// Applies b first and a second, so a is the outer (parent) frame. Without rotation, a at (1, 0, 0)
// and b at (0, 2, 0) give (1, 2, 0).
Transform Multiply(const Transform& a, const Transform& b) {
  return Transform(a.mRot * b.mRot, Quaternion::RotateVector(b.mTrans, a.mRot) + a.mTrans);
}

// The conjugate is the inverse only of a unit quaternion, so mRot must be normalised. The
// translation is negated and turned into the inverse frame, so that multiplying by the original
// cancels both parts.
Transform Inverse(const Transform& a) {
  const Quaternion c = a.mRot.Conjugate();
  return Transform(c, Quaternion::RotateVector(-a.mTrans, c));
}

}  // namespace SkeletonMath

namespace {

using Value = AnimationValueInterfaceBase;
using SkeletonMath::Inverse;
using SkeletonMath::Multiply;

// The kind bytes that AddAnimatedValue accepts; it refuses a value of any other kind.
constexpr uint32_t kKindBone = 3;
constexpr uint32_t kKindSkeletonPose = 8;
constexpr uint32_t kKindRootBone = 9;
const Symbol kRootNodeName("Skeleton Instance");
// Shared by all instances, so two instances never receive the same stamp. It is raised before use,
// which makes the first stamp given out 1.
uint64_t gLastSkeletonPoseStamp = 0;  // main thread, like every instance
const Symbol kPoseMixerName("SkeletonPose");
const Symbol kRootPoseMixerName("RootNodeSkeletonPose");

// constinit fills the record at compile time, so start-up code in other translation units can
// install hooks without depending on the order of static initialisation.
constinit SkeletonIKHooks gIKHooks;

// A zero component in b leaves that component of a as it is: (4, 6, 8) by (2, 0, 4) gives (2, 6,
// 2).
Vector3 DivideGuarded(const Vector3& a, const Vector3& b) {
  return Vector3(b.x != 0.0f ? a.x / b.x : a.x, b.y != 0.0f ? a.y / b.y : a.y, b.z != 0.0f ? a.z / b.z : a.z);
}

// Translation scale and space rotation of a joint as the skeleton sets them up.
void SetupJointSpace(SklNodeData& joint, const Skeleton::Entry& entry) {
  const float length = entry.mBoneLength;
  // Animated translations are in units of this length, and CreateInstance divides by it. A joint
  // that sits on its parent has no usable length or direction, so it gets unit scale and no
  // rotation.
  if (length > 1e-6f) {
    joint.mBoneLength = Vector3(length, length, length);
    joint.mJointRotation = entry.mSpaceRotation;
  } else {
    joint.mBoneLength = Vector3(1.0f, 1.0f, 1.0f);
    joint.mJointRotation = Quaternion();
  }
}

// The Transform record as the skeleton prepares it before an evaluation.
ComputedValue<Transform> PreparedRecord() { return ComputedValue<Transform>(); }

// The finished-callback that removes a controller's IK chains from one instance.
using RemoveChainsCallback = MethodOptimizedImpl<SkeletonInstance, void (*)(PlaybackController*)>;

}  // namespace

SkeletonIKHooks& GetSkeletonIKHooks() { return gIKHooks; }

// Replaces the maker alone and returns the previous one so that a caller can put it back.
// GetIKSkeleton still makes nothing unless the deleter hook is filled too.
IKSkeletonFactory SetIKSkeletonFactory(IKSkeletonFactory factory) {
  IKSkeletonFactory old = gIKHooks.mpMakeSkeleton;
  gIKHooks.mpMakeSkeleton = factory;
  return old;
}

// --- Skeleton: derived data and instances -------------------------------------------------------

void Skeleton::ComputeDerivedData() {
  // Runs once per skeleton: changes made to mEntries after the flag is set do not reach the
  // derived members.
  if (mbDerivedDataComputed) return;
  Ptr<Node> root = Node::CreateNode();
  // The temporary instance lets the node tree compose the local poses. Its root has no parent, so
  // the global transforms come out in skeleton space, and with a null agent it is not attached to
  // anything and must be deleted here.
  SkeletonInstance* temp = CreateInstance(nullptr, root, Handle<Skeleton>());
  if (temp) {
    for (int32_t i = 0; i < mEntries.GetSize() && i < temp->mNodes.GetSize(); ++i) {
      Entry& entry = mEntries[i];
      Node* node = temp->mNodes[i].GetNode();
      if (!node) continue;
      entry.mRestXform = node->GetGlobalTransform();
      entry.mBoneLength = entry.mLocalPos.Length();
      entry.mBoneOffset = entry.mLocalPos * (entry.mBoneLength / entry.mLocalPos.LengthOrOne());
      Vector3 d = node->GetGlobalTransform().mTrans;
      if (Node* parent = node->GetParent()) {
        const Transform& p = parent->GetGlobalTransform();
        // Brings the offset from the parent into the parent's own frame, so the direction does not
        // depend on how the parents are turned.
        d = Quaternion::RotateVector(d - p.mTrans, p.mRot.Conjugate());
      }
      const Vector3 n = SkeletonMath::NormalizeGuarded(d);
      // n is the bone's direction and m the same direction with the animation scale divided out. A
      // uniform scale leaves the two equal; an uneven one tilts m.
      const Vector3 m = SkeletonMath::NormalizeGuarded(DivideGuarded(n, entry.mAnimTranslationScale));
      const float c = Dot(m, n);
      // Builds the rotation that turns m onto n. With n = (0.6, 0.8, 0) and scale (2, 1, 1), m is
      // about (0.35, 0.94, 0) and the angle about 16.3 degrees. At a cosine of 1 or more there is
      // nothing to turn and mSpaceRotation stays as it was.
      if (c < 1.0f) {
        // Clamped: rounding can leave a dot product of unit vectors just past -1.
        const float a = std::acos(c < -1.0f ? -1.0f : c);
        const Vector3 axis = SkeletonMath::NormalizeGuarded(Cross(m, n));
        const float s = std::sin(a * 0.5f);
        const Quaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f));
        // A weight of 1 from the identity yields q itself, so this call serves to normalise it.
        entry.mSpaceRotation = SkeletonMath::Nlerp(Quaternion(), q, 1.0f);
      }
    }
    delete temp;
  }
  mbDerivedDataComputed = true;
}

SkeletonInstance* Skeleton::CreateInstance(Agent* agent, const Ptr<Node>& parent, const Handle<Skeleton>& handle) {
  // The pose code reads per-joint weights from the 512-entry full-weight
  // table; loading refuses bigger skeletons, and so does this for one built
  // in memory.
  if (mEntries.GetSize() > kMaxJoints) return nullptr;
  // Built once from the memberships of that moment, with the joint indices ascending in each
  // group. A skeleton without memberships leaves the map empty and is simply scanned again next
  // time.
  if (mResourceGroupJoints.empty()) {
    for (int32_t i = 0; i < mEntries.GetSize(); ++i) {
      for (const auto& [group, weight] : mEntries[i].mResourceGroupMembership) {
        mResourceGroupJoints[Symbol(group)].push_back(GroupJoint{i, weight});
      }
    }
  }
  auto* instance = new (std::nothrow) SkeletonInstance;
  if (!instance) return nullptr;
  instance->mpAgent = Ptr<Agent>(agent);
  instance->mhSkeleton = handle;
  // A plain pointer that GetSkeleton falls back on when the handle is empty; in that case this
  // skeleton must outlive the instance.
  instance->mpSkeletonData = this;
  Agent* nodeAgent = parent ? parent->GetAgent() : nullptr;
  instance->mpRootNode = Node::CreateNode();
  if (Node* root = instance->mpRootNode.get()) {
    root->mName = kRootNodeName;
    root->SetAgent(nodeAgent);
    if (parent) root->SetParent(parent.get(), false);
  }
  const int32_t count = mEntries.GetSize();
  // Joints are never copied: the array is sized once, then filled.
  if (count > 0 && !instance->mNodes.Reserve(count)) {
    // Deleting is enough at any stage of construction, because the destructor copes with missing
    // nodes, mixers and matrices.
    delete instance;
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    SklNodeData* joint = instance->mNodes.AddDefault();
    if (!joint || !joint->GetNode()) {
      delete instance;
      return nullptr;
    }
    joint->GetNode()->SetAgent(nodeAgent);
    joint->mBoneFlags = SklNodeData::eBlendFromBase;
  }
  // A second pass, because a parent may have a higher index than its child, and its node must
  // exist before the link is made.
  for (int32_t i = 0; i < count; ++i) {
    const Entry& entry = mEntries[i];
    SklNodeData& joint = instance->mNodes[i];
    Node* node = joint.GetNode();
    node->mName = entry.mJointName;
    node->SetLocalPosition(entry.mLocalPos);
    node->SetLocalRotation(entry.mLocalQuat);
    // mRestXform and the length and rotation used below are meaningful only after
    // ComputeDerivedData, which is why OnSetupAgent calls it first.
    joint.mBindPose = entry.mRestXform;
    SetupJointSpace(joint, entry);
    // Expresses the local position in bone-length units with the joint rotation undone: a position
    // of (0, 2, 0) on a bone of length 2 with no rotation becomes (0, 1, 0).
    joint.mCurrentPose = Transform(entry.mLocalQuat, Quaternion::RotateVector(DivideGuarded(entry.mLocalPos, joint.mBoneLength),
                                                                           joint.mJointRotation.Conjugate()));
    // Parent indices were checked when the skeleton loaded; a skeleton built
    // in memory is checked here.
    const int32_t p = entry.mParentIndex;
    // A root joint, a parent index outside the array and a joint naming itself all fall back to
    // the instance's root node.
    Node* parentNode = p >= 0 && p < count && p != i ? instance->mNodes[p].GetNode() : instance->mpRootNode.get();
    if (parentNode && !node->SetParent(parentNode, false) && instance->mpRootNode) {
      node->SetParent(instance->mpRootNode.get(), false);  // a cycle in the parent indices
    }
  }
  // With both an agent and a parent the instance becomes object data of the parent node, under the
  // same default Symbol that FindOn uses. Otherwise the caller owns the result and must delete it,
  // as ComputeDerivedData does.
  if (agent && parent && !parent->AddObjData(instance, Symbol())) {
    delete instance;
    return nullptr;
  }
  return instance;
}

// --- Life ---------------------------------------------------------------------------------------

SkeletonInstance::AddedNode::~AddedNode() {
  // Frees the mixer but leaves the list links alone, so a node must be out of the list, or the
  // list on its way down, before it is deleted.
  delete mpMixer;
  mpMixer = nullptr;
}

SkeletonInstance::SkeletonInstance(const SkeletonInstance& other)
    : WeakPointerID(other),
      mpAgent(other.mpAgent),
      mhSkeleton(other.mhSkeleton),
      mNodes(other.mNodes),
      mpSkeletonData(other.mpSkeletonData) {
  // The copied joints carry their names, transforms, flags and pose data on
  // new, unlinked nodes; they are linked here as the source's are (by joint
  // index), under a new root of their own. The owned bone matrices, IK data
  // and pose mixers are not copied: the destructor frees them, so a shared
  // pointer would be freed twice, and the copy remakes them as it updates.
  const Node* sourceRoot = other.mpRootNode.get();
  Agent* nodeAgent = sourceRoot ? sourceRoot->GetAgent() : nullptr;
  // The new root has no parent, so until someone links it, HolderWorldTransform answers the
  // identity and the matrices are relative to the world.
  mpRootNode = Node::CreateNode();
  if (Node* root = mpRootNode.get()) {
    root->mName = kRootNodeName;
    root->SetAgent(nodeAgent);
  }
  // If the joint array was not copied in full, no joints are linked, as the indices would no
  // longer pair up with the source.
  const int32_t count = mNodes.GetSize() == other.mNodes.GetSize() ? mNodes.GetSize() : 0;
  for (int32_t i = 0; i < count; ++i) {
    Node* node = mNodes[i].GetNode();
    if (!node) continue;
    node->SetAgent(nodeAgent);
    const Node* sourceNode = other.mNodes[i].GetNode();
    const Node* sourceParent = sourceNode ? sourceNode->GetParent() : nullptr;
    Node* parent = mpRootNode.get();
    // Finds the source parent by address and takes the joint at the same index here: if joint 5
    // hung on joint 2 in the source, it hangs on the copy's joint 2. A source parent that is not a
    // joint leaves the new root as parent.
    for (int32_t p = 0; sourceParent && p < count; ++p) {
      if (p != i && other.mNodes[p].GetNode() == sourceParent && mNodes[p].GetNode()) {
        parent = mNodes[p].GetNode();
        break;
      }
    }
    if (parent && !node->SetParent(parent, false) && mpRootNode) node->SetParent(mpRootNode.get(), false);
  }
}

SkeletonInstance::~SkeletonInstance() {
  MainHeap::Free(mpBoneMatrices);
  mpBoneMatrices = nullptr;
  DestroyAddedNodes();
  delete mpPoseMixer;
  delete mpRootPoseMixer;
  mpPoseMixer = mpRootPoseMixer = nullptr;
  const SkeletonIKHooks& ik = gIKHooks;
  // A chain can be listed only after AddIKChain has seen every controller hook filled, so the
  // hooks are called unchecked; they must stay installed while chains are listed. The next chain
  // is read before the links are cleared.
  while (InverseKinematicsBase* chain = mpIKHead) {
    mpIKHead = ik.mpNextController(chain);
    ik.mpSetLinks(chain, nullptr, nullptr);
    if (PlaybackController* controller = ik.mpControllerOf(chain)) {
      // The callback holds this instance as its target. Left in place, it would call into a
      // destroyed object when the controller finishes.
      controller->mFinishedCallbacks.RemoveCallback(RemoveChainsCallback(this, &SkeletonInstance::RemoveIKChainsOf));
    }
    ik.mpDetach(chain);
  }
  mpIKTail = nullptr;
  mIKChainCount = 0;
  DeleteIKSkeleton();
  mNodes.ClearElements();
  mhSkeleton = HandleBase();
  mpRootNode = nullptr;
  mpAgent = nullptr;
}

void SkeletonInstance::DestroyAddedNodes() {
  while (AddedNode* node = mpAddedHead) {
    // The head moves on before the delete, since the node's own link goes with it.
    mpAddedHead = node->mpNext;
    delete node;
  }
  mpAddedTail = nullptr;
  mAddedNodeCount = 0;
}

void SkeletonInstance::OnSetupAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // Only agents whose properties inherit from the skeleton module's property set get an instance.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* handle = props->GetKeyValuePtr<Handle<Skeleton>>(Symbol("Skeleton File"), true);
  if (!handle) return;
  Skeleton* skeleton = handle->Get();
  if (!skeleton) return;
  skeleton->ComputeDerivedData();
  Ptr<Node> node(agent->GetNode());
  // The result can be dropped: on success the agent's node holds the instance, and on failure
  // CreateInstance has already deleted it.
  skeleton->CreateInstance(agent, node, *handle);
}

SkeletonInstance* SkeletonInstance::FindOn(const Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<SkeletonInstance>(Symbol()) : nullptr;
}

Skeleton* SkeletonInstance::GetSkeleton() {
  // A handle with a record takes precedence even if Get answers null; the plain pointer is used
  // only when the handle is empty.
  if (mhSkeleton.GetHandleObjectInfo()) return mhSkeleton.Get();
  return mpSkeletonData;
}

// --- Lookups ------------------------------------------------------------------------------------

SklNodeData* SkeletonInstance::FindNode(const Symbol& name) {
  const int32_t i = FindNodeIndex(name);
  return i >= 0 ? &mNodes[i] : nullptr;
}

SklNodeData* SkeletonInstance::FindAnyNode(const Symbol& name) {
  // Skeleton joints come first, so an added node with the name of a joint is hidden by it.
  if (SklNodeData* joint = FindNode(name)) return joint;
  AddedNode* added = GetAddedNode(name, false);
  return added ? &added->mJoint : nullptr;
}

int32_t SkeletonInstance::FindNodeIndex(const Symbol& name) const {
  for (int32_t i = 0; i < mNodes.GetSize(); ++i) {
    if (mNodes[i].GetNode() && mNodes[i].GetNode()->mName == name) return i;
  }
  return -1;
}

// With create set, returns the existing node of that name or appends a new one, so a name is added
// only once. A new node gets the agent and the name but no parent; linking it is left to the
// caller. Null means not found, or that no memory was left.
SkeletonInstance::AddedNode* SkeletonInstance::GetAddedNode(const Symbol& name, bool create) {
  for (AddedNode* n = mpAddedHead; n; n = n->mpNext) {
    if (n->mJoint.GetNode() && n->mJoint.GetNode()->mName == name) return n;
  }
  if (!create) return nullptr;
  auto* added = new (std::nothrow) AddedNode;
  if (!added || !added->mJoint.GetNode()) {
    delete added;
    return nullptr;
  }
  added->mpPrev = mpAddedTail;
  if (mpAddedTail) {
    mpAddedTail->mpNext = added;
  } else {
    mpAddedHead = added;
  }
  mpAddedTail = added;
  ++mAddedNodeCount;
  added->mJoint.GetNode()->SetAgent(mpAgent.get());
  added->mJoint.GetNode()->mName = name;
  return added;
}

// Moves ancestors in front of their descendants, because updates walk this list from the head. The
// search starts over after each move: with A above B above C, the list C, B, A becomes B, C, A and
// then A, B, C. It ends because a node tree has no cycles.
void SkeletonInstance::SortAddedNodes() {
  bool moved = true;
  while (moved) {
    moved = false;
    for (AddedNode* q = mpAddedHead; q && !moved; q = q->mpNext) {
      for (AddedNode* n = q->mpNext; n; n = n->mpNext) {
        if (!n->mJoint.GetNode()->IsAncestorOf(q->mJoint.GetNode())) continue;
        // Unlink n and push it to the front.
        n->mpPrev->mpNext = n->mpNext;
        // n comes after q, so it has a predecessor and is never the head; only the tail needs
        // separate handling.
        if (n->mpNext) {
          n->mpNext->mpPrev = n->mpPrev;
        } else {
          mpAddedTail = n->mpPrev;
        }
        n->mpPrev = nullptr;
        n->mpNext = mpAddedHead;
        mpAddedHead->mpPrev = n;
        mpAddedHead = n;
        moved = true;
        break;
      }
    }
  }
}

// --- Routing --------------------------------------------------------------------------------------

bool SkeletonInstance::AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  Skeleton* skeleton = GetSkeleton();
  if (!value) return false;
  const uint32_t kind = static_cast<uint8_t>(value->GetKindByte());
  // Points at the member that will hold the mixer, so the shared code at the end can create it in
  // place whichever route was taken.
  AnimationMixerBase** target = &mpPoseMixer;
  Symbol mixerName = kPoseMixerName;
  MetaClassDescription* mixerType = GetTypeDescription<SkeletonPose>();
  if (kind == kKindSkeletonPose) {
    Set<Symbol, std::less<Symbol>> names;
    value->CollectNames(&names);
    for (int32_t i = 0; i < mNodes.GetSize(); ++i) {
      // Joints that the pose does not name are still prepared, as homogeneous ones, because one
      // pose value covers the whole skeleton.
      const bool named = mNodes[i].GetNode() && names.find(mNodes[i].GetNode()->mName) != names.end();
      const Vector3 scale = skeleton && i < skeleton->GetNumEntries() ? skeleton->mEntries[i].mAnimTranslationScale
                                                                      : Vector3(1.0f, 1.0f, 1.0f);
      if (!mNodes[i].PrepareForData(!named, scale)) return false;
    }
  } else if (kind == kKindBone || kind == kKindRootBone) {
    const bool homogeneous = value->HasFlags(Value::eAnimValue_NameHidden);
    // The entry index is also used as the joint index, which holds because CreateInstance makes
    // one joint per entry in the same order.
    const int32_t index = skeleton ? skeleton->FindEntryIndex(value->mName) : -1;
    if (index >= 0 && index < mNodes.GetSize()) {
      if (!mNodes[index].PrepareForData(homogeneous, skeleton->mEntries[index].mAnimTranslationScale)) return false;
      if (kind == kKindRootBone) {
        target = &mpRootPoseMixer;
        mixerName = kRootPoseMixerName;
        mixerType = GetTypeDescription<Transform>();
      }
    } else {
      // Values do not create added nodes: GetAddedNode must have made the node earlier, or the
      // value is refused.
      AddedNode* added = GetAddedNode(value->mName, false);
      // An added node has no bone length, so bone-length units mean nothing
      // for it: homogeneous data is refused.
      if (!added || homogeneous || !added->mJoint.PrepareForData(false, Vector3(1.0f, 1.0f, 1.0f))) return false;
      target = &added->mpMixer;
      mixerName = value->mName;
      // An added node's mixer takes the type of its first value, whereas the two skeleton mixers
      // have fixed types.
      mixerType = value->GetValueType();
    }
  } else {
    return false;
  }
  // Mixers are made on the first value for their target and kept, even when RemoveValuesOf later
  // leaves them without values.
  if (!*target) {
    *target = CreateMixerForType(mixerType);
    if (!*target) return false;
    (*target)->mName = mixerName;
  }
  (*target)->AddValue(controller, value, HandleBase(), OnesTable);
  return true;
}

void SkeletonInstance::RemoveValuesOf(PlaybackController* controller) {
  if (mpPoseMixer) mpPoseMixer->RemoveValuesOf(controller);
  if (mpRootPoseMixer) mpRootPoseMixer->RemoveValuesOf(controller);
  for (AddedNode* n = mpAddedHead; n; n = n->mpNext) {
    if (n->mpMixer) n->mpMixer->RemoveValuesOf(controller);
  }
}

// Joints are matched by name, not by index, so the given skeleton may order its joints differently
// or lack some; joints it does not name keep their settings.
void SkeletonInstance::ResetHomogenousInfo(const Handle<Skeleton>& handle) {
  Skeleton* skeleton = handle.Get();
  if (!skeleton) return;
  skeleton->ComputeDerivedData();
  for (const Skeleton::Entry& entry : skeleton->mEntries) {
    SklNodeData* joint = FindNode(entry.mJointName);
    if (!joint) continue;
    joint->mBindPose = entry.mRestXform;
    // Replaces the whole flag word, including the eBlendFromBase that CreateInstance set, with
    // what the entry carries.
    joint->mBoneFlags = entry.mFlags.mFlags;
    SetupJointSpace(*joint, entry);
  }
}

// --- Updates --------------------------------------------------------------------------------------

void SkeletonInstance::Update(bool rootOnly, bool force) {
  const int32_t frame = FrameCounters::GetEngineFrameNumber();
  // Within one frame an update can only be raised from root-only to full. A full request after a
  // root-only one runs, a root-only request after a full one returns, and force repeats the work
  // in either case.
  if (mLastUpdateFrame == frame && !force) {
    if (rootOnly || mbLastUpdateFull) return;
    FullUpdate();
  } else if (rootOnly) {
    RootOnlyUpdate();
  } else {
    FullUpdate();
  }
  mLastUpdateFrame = frame;
}

void SkeletonInstance::UpdateIfNeeded() {
  const int32_t frame = FrameCounters::GetEngineFrameNumber();
  if (mLastUpdateFrame == frame) return;
  // Repeats the kind of update that ran last, so an instance reduced to root-only work is not
  // raised to a full update here.
  if (mbLastUpdateFull) {
    FullUpdate();
  } else {
    RootOnlyUpdate();
  }
  mLastUpdateFrame = frame;
}

void SkeletonInstance::UpdateParentFirst(bool full) {
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  Node* parent = node ? node->GetParent() : nullptr;
  // Joint nodes carry the agent of the node they were built under, so an agent attached to another
  // character's bone finds that character's instance. It has to be posed first, because this
  // agent's world transform depends on that bone.
  Agent* parentAgent = parent ? parent->GetAgent() : nullptr;
  SkeletonInstance* other = parentAgent && parentAgent != mpAgent.get() ? FindOn(parentAgent) : nullptr;
  if (!other || other == this) return;
  if (full) {
    // The first argument means root-only, so the negation keeps the parent at the kind of update
    // it last had.
    other->Update(!other->mbLastUpdateFull, false);
  } else {
    other->UpdateIfNeeded();
  }
}

void SkeletonInstance::FullUpdate() {
  mbLastUpdateFull = true;
  UpdateParentFirst(true);
  // The animated pose goes on first, so that the IK targets and the solve start from this frame's
  // joints.
  ApplyPose(false);
  if (mpIKSkeleton) {
    const SkeletonIKHooks& ik = gIKHooks;
    const bool solve = mbIKSolveRequested;
    if (solve) {
      // Three separate walks: every chain sets its targets before the one shared solve, and
      // results are collected only after it.
      for (InverseKinematicsBase* c = mpIKHead; c; c = ik.mpNextController(c)) ik.mpUpdate(c);
      if (ik.mpSolve) ik.mpSolve(mpIKSkeleton, this);
      for (InverseKinematicsBase* c = mpIKHead; c; c = ik.mpNextController(c)) ik.mpCollectSolution(c);
    }
    // Runs whenever an IK skeleton exists, even without a solve. The weights are reset after this
    // pass, not before it.
    ApplyPose(true);
    if (solve) {
      for (InverseKinematicsBase* c = mpIKHead; c; c = ik.mpNextController(c)) ik.mpResetWeights(c);
    }
    // A request lasts for one full update; whoever wants IK in the next frame must ask again.
    mbIKSolveRequested = false;
  }
  if (!AllocateBoneMatrices()) return;
  const Transform agentInverse = Inverse(HolderWorldTransform());
  bool changed = false;
  // BuildBoneMatrix stands on the left of the || on purpose. The other way round, the first
  // changed joint would short-circuit the call and leave the later matrices stale.
  for (int32_t i = 0; i < mNodes.GetSize(); ++i) changed = BuildBoneMatrix(i, agentInverse) || changed;
  if (changed) NewPoseStamp();
}

// The reduced update: it evaluates the root mixer onto joint 0 and the mixers of the added nodes,
// and skips the pose mixer and IK.
void SkeletonInstance::RootOnlyUpdate() {
  mbLastUpdateFull = false;
  UpdateParentFirst(false);
  // Kept as a flag rather than an early return, so the joint and the added nodes still move when
  // there is no memory for matrices.
  const bool matrices = AllocateBoneMatrices();
  if (mpRootPoseMixer && mNodes.GetSize() > 0) {
    ComputedValue<Transform> record = PreparedRecord();
    mpRootPoseMixer->ComputeValue(&record, nullptr, 0.0f, OnesTable);
    mNodes[0].ApplyTransform(record.mValue, record.mAdditiveValue, record.mTranslationContribution,
                             record.mRotationContribution, false);
    // Only matrix 0 is rebuilt; the others keep the values of the last full update, or the
    // identity they were created with.
    if (matrices && BuildBoneMatrix(0, Inverse(HolderWorldTransform()))) NewPoseStamp();
  }
  for (AddedNode* n = mpAddedHead; n; n = n->mpNext) {
    if (!n->mpMixer) continue;
    ComputedValue<Transform> record = PreparedRecord();
    n->mpMixer->ComputeValue(&record, nullptr, 0.0f, OnesTable);
    n->mJoint.ApplyTransform(record.mValue, record.mAdditiveValue, record.mTranslationContribution,
                             record.mRotationContribution, false);
  }
}

Transform SkeletonInstance::HolderWorldTransform() const {
  // The agent's node for an agent's skeleton: the node the root hangs on.
  Node* holder = mpRootNode ? mpRootNode->GetParent() : nullptr;
  return holder ? holder->GetGlobalTransform() : Transform();
}

bool SkeletonInstance::AllocateBoneMatrices() {
  // Allocated once, on the first update, and not resized, so the joint count must not grow
  // afterwards. An instance without joints has no matrices and answers false.
  if (mpBoneMatrices || mNodes.GetSize() == 0) return mpBoneMatrices != nullptr;
  void* block = MainHeap::Alloc(sizeof(Matrix4) * static_cast<size_t>(mNodes.GetSize()), 16);
  if (!block) return false;
  mpBoneMatrices = static_cast<Matrix4*>(block);
  // Each matrix starts as the identity, so a joint that has no node, or that no full update has
  // reached, still has a defined matrix.
  for (int32_t i = 0; i < mNodes.GetSize(); ++i) ::new (&mpBoneMatrices[i]) Matrix4(MatrixRotationTranslation(Quaternion(), Vector3()));
  NewPoseStamp();
  return true;
}

void SkeletonInstance::NewPoseStamp() { mPoseStamp = ++gLastSkeletonPoseStamp; }

// Rebuilds one matrix and tells whether its bits changed; the matrices must be allocated. The
// inverse bind pose takes a vertex into the joint's space, the global transform poses it, and
// agentInverse makes it relative to the holder. Without rotation, a joint bound at (0, 1, 0) and
// now at (0, 3, 0) from its holder gives a translation of (0, 2, 0).
bool SkeletonInstance::BuildBoneMatrix(int32_t joint, const Transform& agentInverse) {
  Node* node = mNodes[joint].GetNode();
  if (!node) return false;
  const Transform bone = Multiply(Multiply(agentInverse, node->GetGlobalTransform()), Inverse(mNodes[joint].mBindPose));
  const Matrix4 matrix = MatrixRotationTranslation(bone.mRot, bone.mTrans);
  // Bit for bit: a matrix that only compares equal (-0 for 0) is still new.
  if (std::memcmp(&matrix, &mpBoneMatrices[joint], sizeof matrix) == 0) return false;
  mpBoneMatrices[joint] = matrix;
  return true;
}

void SkeletonInstance::ApplyPose(bool ikPass) {
  Skeleton* skeleton = GetSkeleton();
  // Without a skeleton nothing is applied, added nodes included.
  if (!skeleton) return;
  if (mpPoseMixer) {
    // The pose lives in scratch memory until this block ends.
    const ScratchMark mark;
    SkeletonPose pose;
    // If the scratch pose cannot be allocated, the joints keep their last transforms and only the
    // added nodes below are updated.
    if (pose.Allocate(skeleton)) {
      mpPoseMixer->ComputeValue(&pose, nullptr, 0.0f, OnesTable);
      mpPoseMixer->Sort();
      const bool additive = mpPoseMixer->HasFlags(Value::eAnimValue_Additive);
      // The pose is sized from the skeleton and the joints from the instance, so the shorter of
      // the two bounds the loop.
      const int32_t count = mNodes.GetSize() < pose.mBoneCount ? mNodes.GetSize() : pose.mBoneCount;
      for (int32_t i = 0; i < count; ++i) {
        // A whole pose has one weight per bone, used for both translation and rotation; the
        // Transform records of added nodes keep the two apart.
        const float c = pose.mWeights[i];
        const Transform absolute = pose.GetBone(pose.mAbsolute, i);
        if (additive) {
          mNodes[i].ApplyTransform(absolute, pose.GetBone(pose.mAdditive, i), c, c, ikPass);
        } else {
          mNodes[i].ApplyAbsoluteTransform(absolute, c, c, ikPass);
        }
      }
    }
  }
  for (AddedNode* n = mpAddedHead; n; n = n->mpNext) {
    if (!n->mpMixer) continue;
    // A fresh record for each node, so no value or contribution carries over from the one before.
    ComputedValue<Transform> record = PreparedRecord();
    n->mpMixer->ComputeValue(&record, nullptr, 0.0f, OnesTable);
    n->mJoint.ApplyTransform(record.mValue, record.mAdditiveValue, record.mTranslationContribution,
                             record.mRotationContribution, ikPass);
  }
}

// --- IK chains ------------------------------------------------------------------------------------

IKSkeleton* SkeletonInstance::GetIKSkeleton() {
  const SkeletonIKHooks& ik = gIKHooks;
  // Made on first request, and only if it can also be deleted. Null is a normal answer when no IK
  // service is installed, and FullUpdate then skips the whole IK part.
  if (!mpIKSkeleton && ik.HasSkeletonMaker()) {
    mpIKSkeleton = ik.mpMakeSkeleton();
    if (mpIKSkeleton && ik.mpSetSkeletonInstance) ik.mpSetSkeletonInstance(mpIKSkeleton, this);
  }
  return mpIKSkeleton;
}

void SkeletonInstance::DeleteIKSkeleton() {
  // Only a filled deleter ever lets an IK skeleton be made.
  if (mpIKSkeleton) gIKHooks.mpDeleteSkeleton(mpIKSkeleton);
  mpIKSkeleton = nullptr;
}

// Only sets flags; RemoveIKChainsOf clears them first when a chain leaves.
void SkeletonInstance::MarkIKJoints() {
  const SkeletonIKHooks& ik = gIKHooks;
  for (InverseKinematicsBase* c = mpIKHead; c; c = ik.mpNextController(c)) ik.mpMarkDrivenNodes(c);
}

void SkeletonInstance::AddIKChain(InverseKinematicsBase* chain) {
  const SkeletonIKHooks& ik = gIKHooks;
  if (!chain || !ik.HasControllers()) return;
  ik.mpSetLinks(chain, mpIKTail, nullptr);
  if (mpIKTail) {
    // The hook writes both links at once, so the old tail's previous link is read and handed back
    // unchanged. This must happen before mpIKTail moves on.
    ik.mpSetLinks(mpIKTail, ik.mpPrevController(mpIKTail), chain);
  } else {
    mpIKHead = chain;
  }
  mpIKTail = chain;
  ++mIKChainCount;
  MarkIKJoints();
  if (PlaybackController* controller = ik.mpControllerOf(chain)) {
    // One callback per chain, even when a controller drives several; RemoveIKChainsOf takes one
    // away for each chain it unlinks, which keeps the two in balance.
    controller->mFinishedCallbacks.AddCallback(new RemoveChainsCallback(this, &SkeletonInstance::RemoveIKChainsOf));
  }
}

void SkeletonInstance::RemoveIKChainsOf(PlaybackController* controller) {
  const SkeletonIKHooks& ik = gIKHooks;
  bool removed = false;
  InverseKinematicsBase* c = mpIKHead;
  while (c) {
    // Read ahead, because the links of c are cleared below when it is removed.
    InverseKinematicsBase* next = ik.mpNextController(c);
    if (ik.mpControllerOf(c) == controller) {
      if (controller) controller->mFinishedCallbacks.RemoveCallback(RemoveChainsCallback(this, &SkeletonInstance::RemoveIKChainsOf));
      InverseKinematicsBase* prev = ik.mpPrevController(c);
      // Closes the gap from both sides: removing B from A, B, C makes C the next of A and A the
      // previous of C. At either end of the list the head or tail moves instead.
      if (prev) {
        ik.mpSetLinks(prev, ik.mpPrevController(prev), next);
      } else {
        mpIKHead = next;
      }
      if (next) {
        ik.mpSetLinks(next, prev, ik.mpNextController(next));
      } else {
        mpIKTail = prev;
      }
      ik.mpSetLinks(c, nullptr, nullptr);
      --mIKChainCount;
      ik.mpDetach(c);
      removed = true;
    }
    c = next;
  }
  if (!removed) return;
  // Two chains may drive the same joint, so the flag cannot be cleared chain by chain. It is
  // dropped from every joint, and the remaining chains set theirs again.
  for (SklNodeData& joint : mNodes) joint.mBoneFlags &= ~uint32_t(SklNodeData::eIKDriven);
  if (mpIKHead) {
    MarkIKJoints();
  } else {
    // Without an IK skeleton, later full updates need only one pose pass; GetIKSkeleton makes a
    // new one if it is asked again.
    DeleteIKSkeleton();
  }
}

// --- Description ----------------------------------------------------------------------------------

namespace {
void* NewInstance() { return new (std::nothrow) SkeletonInstance; }
void DeleteInstance(void* p) { delete static_cast<SkeletonInstance*>(p); }
// Construct, copy and destroy work in memory that the caller provides and do not free it, unlike
// NewInstance and DeleteInstance.
void ConstructInstance(void* p) {
  if (p) ::new (p) SkeletonInstance;
}
void CopyInstance(void* p, const void* source) {
  if (!p) return;
  // A missing source yields a default instance, so the memory holds a live object that
  // DestroyInstance can take apart.
  if (source) {
    ::new (p) SkeletonInstance(*static_cast<const SkeletonInstance*>(source));
  } else {
    ::new (p) SkeletonInstance;
  }
}
void DestroyInstance(void* p) {
  if (p) static_cast<SkeletonInstance*>(p)->~SkeletonInstance();
}
// The operation that gathers the handle records an object uses; its
// argument is the caller's Set<HandleObjectInfo*>.
constexpr int32_t kMetaOpCollectResources = 62;

// Passes the caller's priority to the skeleton's handle record. An empty handle or a missing
// argument counts as success, since there is nothing to touch.
int32_t TouchSkeletonHandle(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  auto* instance = static_cast<SkeletonInstance*>(pObj);
  if (!instance || !pFloat) return eMetaOpResult_Succeeded;
  if (HandleObjectInfo* info = instance->mhSkeleton.GetHandleObjectInfo()) {
    info->SetPriority(*static_cast<const float*>(pFloat));
  }
  return eMetaOpResult_Succeeded;
}

int32_t CollectSkeletonHandle(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSet) {
  auto* instance = static_cast<SkeletonInstance*>(pObj);
  if (!instance || !pSet) return eMetaOpResult_Succeeded;
  if (HandleObjectInfo* info = instance->mhSkeleton.GetHandleObjectInfo()) {
    // The set keeps one copy of each record, so instances that share a skeleton contribute it
    // once.
    static_cast<Set<HandleObjectInfo*>*>(pSet)->insert(info);
  }
  return eMetaOpResult_Succeeded;
}
}  // namespace

const MetaObjectOperations MetaBuilder<SkeletonInstance>::kOperations = {&NewInstance,     &DeleteInstance,
                                                                         &ConstructInstance, &CopyInstance,
                                                                         &DestroyInstance, nullptr};

void MetaBuilder<SkeletonInstance>::BuildTypeDescription(MetaClassDescription& d) {
  // Only the agent, the skeleton handle and the joints are described. Mixers, added nodes, IK
  // chains and matrices are run-time state that the meta system does not see.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<SkeletonInstance> members(d, sMembers);
  members.Add("mpAgent", &SkeletonInstance::mpAgent);
  members.Add("mhSkeleton", &SkeletonInstance::mhSkeleton);
  members.Add("mNodes", &SkeletonInstance::mNodes);
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_TouchHandles, &TouchSkeletonHandle);
  ops.Add(kMetaOpCollectResources, &CollectSkeletonHandle);
}
