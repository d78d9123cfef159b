/*
 * Maintains a tree of pooled, reference-counted nodes with a local and a cached world transform,
 * and turns animated bone poses into those local transforms. Code that changes mLocalXform calls
 * Invalidate, which drops the cached value down the subtree and tells listeners; the next
 * GetGlobalTransform recomputes it through the parents. SklNodeData holds the node of one bone:
 * PrepareForData settles how incoming data is scaled and seeds the current pose, then
 * ApplyTransform blends data into it and writes the node. Siblings and listeners are chained
 * through pointers inside the objects, so destructors unlink them.
 */
#include "scene/Node.h"

#include <cmath>

#include "core/MemoryPool.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// --- NodeListener ------------------------------------------------------------------------------

NodeListener::~NodeListener() { StopListening(); }

void NodeListener::StopListening() {
  if (mpListenedNode) mpListenedNode->RemoveListener(this);
}

// --- Life --------------------------------------------------------------------------------------

Ptr<Node> Node::CreateNode() {
  Node* node = new Node;
  return Ptr<Node>(node);
}

static_assert(sizeof(Node) <= kPoolBlockSize_Node, "a node fits one pool block");

// Being noexcept, a null block makes the new expression yield null without running the
// constructor.
void* Node::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolNode, size, "Node"); }
void Node::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolNode, block, size); }

// The release that brings the count to zero deletes the node, so a caller must not touch it after
// giving up its own count.
void PtrRefCountHook(Node* node, int delta) {
  node->mRefCount += delta;
  if (node->mRefCount == 0) delete node;
}

Node::~Node() {
  if (mpParent) Detach(false);
  while (mpFirstChild) mpFirstChild->Detach(false);
  // Listeners outlive the node here, so their back pointers are cleared; otherwise a later
  // StopListening would reach into freed memory. They get no call for this.
  while (NodeListener* listener = mpFirstListener) {
    mpFirstListener = listener->mpNextListener;
    listener->mpListenedNode = nullptr;
    listener->mpNextListener = nullptr;
  }
  mpAgent = nullptr;
  DestroyAll();
}

// --- World transform ---------------------------------------------------------------------------

const Transform& Node::GetGlobalTransform() {
  if (!IsGlobalValid()) UpdateGlobalTransform();
  return mGlobalXform;
}

// Asking the parent through GetGlobalTransform validates the whole chain above first. A valid node
// therefore has valid ancestors, which Invalidate relies on.
void Node::UpdateGlobalTransform() {
  if (mpParent) {
    const Transform& parent = mpParent->GetGlobalTransform();
    mGlobalXform.mRot = parent.mRot * mLocalXform.mRot;
    mGlobalXform.mTrans = parent.mTrans + Quaternion::RotateVector(mLocalXform.mTrans, parent.mRot);
  } else {
    mGlobalXform = mLocalXform;
  }
  mFlags |= eFlag_GlobalValid;
}

void Node::Invalidate() {
  // An invalid node has no valid descendants, so the walk can stop here. Listeners thus hear of
  // the first change after a read of the world transform, not of each further one.
  if (!IsGlobalValid()) return;
  mFlags &= ~eFlag_GlobalValid;
  for (NodeListener* listener = mpFirstListener; listener;) {
    NodeListener* next = listener->mpNextListener;  // the listener may leave the list
    listener->OnNodeChanged();
    listener = next;
  }
  for (Node* child = mpFirstChild; child; child = child->mpNextSibling) child->Invalidate();
}

void Node::SetLocalPosition(const Vector3& position) {
  mLocalXform.mTrans = position;
  Invalidate();
}

void Node::SetLocalRotation(const Quaternion& rotation) {
  mLocalXform.mRot = rotation;
  Invalidate();
}

// --- Hierarchy ---------------------------------------------------------------------------------

bool Node::IsAncestorOf(const Node* node) const {
  for (const Node* at = node ? node->mpParent : nullptr; at; at = at->mpParent) {
    if (at == this) return true;
  }
  return false;
}

// Returns true when the node ends up under parent, including when it was there already; null,
// itself or a descendant is refused and changes nothing. Without keepWorld the local transform
// stays, so the node moves with its new parent.
bool Node::SetParent(Node* parent, bool keepWorld) {
  if (parent == mpParent) return parent != nullptr;
  // A node under itself would make every world-transform walk endless.
  if (!parent || parent == this || IsAncestorOf(parent)) return false;
  if (mpParent) Detach(keepWorld);
  Transform world;
  // Detach(keepWorld) has already put the world placement into the local transform, so this still
  // reads the original placement.
  if (keepWorld) world = GetGlobalTransform();

  mpNextSibling = parent->mpFirstChild;
  if (mpNextSibling) mpNextSibling->mpPrevSibling = this;
  mpPrevSibling = nullptr;
  parent->mpFirstChild = this;
  mpParent = parent;
  Invalidate();
  if (!keepWorld) return true;

  // Expresses the saved placement in the parent's space: with an unrotated parent at (10,0,0) and
  // a world position of (12,0,0), the local position becomes (2,0,0).
  const Transform& p = parent->GetGlobalTransform();
  const Quaternion inverse = p.mRot.Conjugate();
  mLocalXform.mTrans = Quaternion::RotateVector(world.mTrans - p.mTrans, inverse);
  Invalidate();
  mLocalXform.mRot = inverse * world.mRot;
  Invalidate();
  return true;
}

// Requires a parent, since a first child has to move the parent's head pointer. Transforms and the
// cached flag are left to the caller.
void Node::UnlinkFromParent() {
  if (mpPrevSibling) {
    mpPrevSibling->mpNextSibling = mpNextSibling;
  } else {
    mpParent->mpFirstChild = mpNextSibling;
  }
  if (mpNextSibling) mpNextSibling->mpPrevSibling = mpPrevSibling;
  mpPrevSibling = nullptr;
  mpNextSibling = nullptr;
  mpParent = nullptr;
}

void Node::Detach(bool keepWorld) {
  if (!mpParent) return;
  Transform world;
  // Must be read before unlinking, while the old parent still contributes to it.
  if (keepWorld) world = GetGlobalTransform();
  UnlinkFromParent();
  Invalidate();
  if (!keepWorld) return;
  mLocalXform.mTrans = world.mTrans;
  Invalidate();
  mLocalXform.mRot = world.mRot;
  Invalidate();
}

// The local rotation lives in the parent's space, so the point is brought there first. With an
// unrotated parent at (5,0,0), a local position of (1,0,0) and the point (6,0,3), the target is
// (1,0,3) and the direction (0,0,1).
void Node::FacePoint(const Vector3& worldPoint) {
  Vector3 target = worldPoint;
  if (mpParent) {
    const Transform& p = mpParent->GetGlobalTransform();
    target = Quaternion::RotateVector(worldPoint - p.mTrans, p.mRot.Conjugate());
  }
  Vector3 d = target - mLocalXform.mTrans;
  const float s = d.x * d.x + d.y * d.y + d.z * d.z;
  // A point practically at the node's own position is not normalised, which avoids dividing by
  // zero.
  if (s - 1e-20f >= 0.0f) d = d * (1.0f / std::sqrt(s));
  Quaternion rotation;
  rotation.SetDirection(d);
  mLocalXform.mRot = rotation;
  Invalidate();
}

// Called on a node that has later siblings, this searches their subtrees too, not just its own.
// The first match in that order wins when names repeat.
Node* Node::FindNode(const Symbol& name) {
  // Pre-order: this node, its first child's subtree, then its next sibling's.
  for (Node* at = this; at; at = at->mpNextSibling) {
    if (at->mName == name) return at;
    if (at->mpFirstChild) {
      if (Node* found = at->mpFirstChild->FindNode(name)) return found;
    }
  }
  return nullptr;
}

bool Node::Contains(const Node* node) const {
  for (const Node* at = this; at; at = at->mpNextSibling) {
    if (at == node) return true;
    if (at->mpFirstChild && at->mpFirstChild->Contains(node)) return true;
  }
  return false;
}

// --- Listeners ---------------------------------------------------------------------------------

void Node::AddListener(NodeListener* listener) {
  if (!listener) return;
  // A listener has a single next link, so it must leave its old list before joining another.
  // Adding it again to the same node moves it to the front.
  listener->StopListening();
  listener->mpListenedNode = this;
  listener->mpNextListener = mpFirstListener;
  mpFirstListener = listener;
}

void Node::RemoveListener(NodeListener* listener) {
  // Walking the links rather than the listeners lets the head and a middle entry be removed alike.
  // A listener not on this list is left untouched.
  NodeListener** link = &mpFirstListener;
  while (*link && *link != listener) link = &(*link)->mpNextListener;
  if (!*link) return;
  *link = listener->mpNextListener;
  listener->mpListenedNode = nullptr;
  listener->mpNextListener = nullptr;
}

// --- Description -------------------------------------------------------------------------------

namespace {
void* NewNothing() { return nullptr; }
void DoNothing(void*) {}
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}
}  // namespace

// Creating a node through its description yields null, and copying or destroying one that way does
// nothing; CreateNode is the way to make one.
const MetaObjectOperations MetaBuilder<Node>::kOperations = {&NewNothing, &DoNothing, &ConstructNothing,
                                                             &CopyNothing, &DoNothing, nullptr};

void MetaBuilder<Node>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  MetaMemberList<Node> members(d, sMembers);
  members.Add("mName", &Node::mName);
  members.Add("mFlags", &Node::mFlags);
  members.Add("mLocalXform", &Node::mLocalXform);
  members.Add("mGlobalXform", &Node::mGlobalXform);
}

SklNodeData::SklNodeData() : mpNode(Node::CreateNode()) {}

// Other holders may keep the node alive, so it is emptied and cut from parent and children before
// this count is dropped.
SklNodeData::~SklNodeData() {
  Node* node = mpNode.get();
  if (!node) return;
  node->DestroyAll();
  if (node->GetParent()) node->Detach(false);
  while (Node* child = node->GetFirstChild()) child->Detach(false);
  mpNode = nullptr;
}

SklNodeData& SklNodeData::operator=(const SklNodeData& other) {
  if (this == &other) return *this;
  // Copies the node's contents, not the pointer: each side keeps its own node, with its own place
  // in the tree and its listeners.
  if (mpNode && other.mpNode) {
    mpNode->mName = other.mpNode->mName;
    mpNode->mLocalXform = other.mpNode->mLocalXform;
    mpNode->Invalidate();
  }
  mCurrentPose = other.mCurrentPose;
  mBindPose = other.mBindPose;
  mBoneLength = other.mBoneLength;
  mJointRotation = other.mJointRotation;
  mBoneFlags = other.mBoneFlags;
  return *this;
}

namespace {

Vector3 DivideGuarded(const Vector3& a, const Vector3& b) {
  // A zero scale component counts as 1, so no division by zero.
  return Vector3(b.x != 0.0f ? a.x / b.x : a.x, b.y != 0.0f ? a.y / b.y : a.y, b.z != 0.0f ? a.z / b.z : a.z);
}

// q and -q are the same rotation, so a is negated when the dot product is negative, to take the
// shorter way. For a = (0,0,0,-1) and b = (0,0,0,1) at w = 0.5 this gives b, where a plain mix
// would cancel to zero. A result too short to normalise becomes identity.
Quaternion BlendRotation(const Quaternion& a, const Quaternion& b, float w) {
  const float s = Dot(b, a) < 0.0f ? -1.0f : 1.0f;
  Quaternion q((b.x - s * a.x) * w + s * a.x, (b.y - s * a.y) * w + s * a.y, (b.z - s * a.z) * w + s * a.z,
               (b.w - s * a.w) * w + s * a.w);
  const float k = q.LengthSquared();
  if (k - kNormalizeEpsilon < 0.0f) return Quaternion();
  const float inv = 1.0f / std::sqrt(k);
  return Quaternion(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

}  // namespace

// The first call fixes the bone's kind; later calls change nothing and return whether they ask for
// that same kind, ignoring scale. In the non-homogeneous case a local x of 4 with scale 2 gives a
// pose x of 2, which ApplyTransform multiplies back to 4.
bool SklNodeData::PrepareForData(bool homogeneous, const Vector3& scale) {
  if (mBoneFlags & eHomogeneous) return homogeneous;
  if (mBoneFlags & eNonHomogeneous) return !homogeneous;
  const Transform local = mpNode ? mpNode->mLocalXform : Transform();
  if (homogeneous) {
    mBoneFlags |= eHomogeneous;
    mCurrentPose = Transform(local.mRot,
                             Quaternion::RotateVector(DivideGuarded(local.mTrans, mBoneLength), mJointRotation.Conjugate()));
  } else {
    mBoneFlags |= eNonHomogeneous;
    mBoneLength = scale;
    mJointRotation = Quaternion();
    mCurrentPose = Transform(local.mRot, DivideGuarded(local.mTrans, mBoneLength));
  }
  return true;
}

// Translation is blended from the current pose: from 4 towards 8 at weight 0.25 gives 5. Rotation
// starts from the pose only with eBlendFromBase, otherwise from identity.
void SklNodeData::ApplyTransform(const Transform& absolute, const Transform& additive, float translationWeight,
                                 float rotationWeight, bool ikPass) {
  const bool ikDriven = (mBoneFlags & eIKDriven) != 0;
  if (ikPass && !ikDriven) return;
  const Vector3 t = (absolute.mTrans - mCurrentPose.mTrans) * translationWeight + mCurrentPose.mTrans;
  Quaternion r = absolute.mRot;
  if (!(rotationWeight > 0.999999f)) {
    r = BlendRotation((mBoneFlags & eBlendFromBase) ? mCurrentPose.mRot : Quaternion(), absolute.mRot, rotationWeight);
  }
  // An IK-driven bone stores its pose in the IK pass alone, though its node is written in both.
  // The additive part stays out of the pose, so it does not build up from call to call.
  if (ikPass || !ikDriven) mCurrentPose = Transform(r, t);
  if (!mpNode) return;
  const Vector3 p = Quaternion::RotateVector(additive.mTrans, r) + t;
  mpNode->mLocalXform = Transform(r * additive.mRot,
                                  Quaternion::RotateVector(Vector3(mBoneLength.x * p.x, mBoneLength.y * p.y,
                                                                   mBoneLength.z * p.z),
                                                           mJointRotation));
  mpNode->Invalidate();
}

void SklNodeData::ApplyAbsoluteTransform(const Transform& absolute, float translationWeight, float rotationWeight,
                                         bool ikPass) {
  ApplyTransform(absolute, Transform(), translationWeight, rotationWeight, ikPass);
}

void MetaBuilder<SklNodeData>::BuildTypeDescription(MetaClassDescription&) {}
