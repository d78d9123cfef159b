// Node: one element of the scene graph: a named local transform under an
// optional parent, an ordered list of children, a lazily computed world
// transform and a list of listeners told when that world transform goes
// stale. A node is also an ObjOwner: an agent's module attachments hang on
// the object list of its node under the empty name.
//
// NodeListener: the base of objects that follow one node (cameras, lights,
// mesh render objects, particle emitters and affectors).
//
// Invariants: the global-valid bit (mFlags bit 0) is set only while the
// parent's bit is set too, so Invalidate may stop at a node that is already
// stale. The parent graph is a forest: SetParent refuses a parent that lies
// in the node's own subtree.
//
// Ownership: nodes come from the "Node" pool and live while a Ptr<Node>
// holds them (intrusive count); links between nodes and to listeners hold no
// reference. A node holds no reference on its agent.
// Threads: main thread only; nothing here locks, allocates (except
// CreateNode) or throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/ObjOwner.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class NodeListener {
 public:
  NodeListener() = default;                                 // listens to nothing
  NodeListener(const NodeListener&) : NodeListener() {}     // a copy listens to nothing
  NodeListener& operator=(const NodeListener&) { return *this; }
  virtual ~NodeListener();                                  // StopListening
  virtual void OnNodeChanged() {}                           // the node's world transform went stale

  void StopListening();                                     // leaves the node's list, if on one
  Node* GetListenedNode() const { return mpListenedNode; }

 private:
  friend class Node;
  Node* mpListenedNode = nullptr;                           // the node listened to, or null
  NodeListener* mpNextListener = nullptr;                   // next listener of that node
};

class Node : public ObjOwner {
 public:
  enum : uint32_t { eFlag_GlobalValid = 0x1 };

  static Ptr<Node> CreateNode();                            // pooled, count 1 in the answer; null without memory
  Node() = default;                                         // identity, no name, no links
  ~Node() override;                                         // detaches, frees children and listeners, then DestroyAll
  static void* operator new(size_t size) noexcept;          // "Node" pool
  static void operator delete(void* block, size_t size);

  const Transform& GetGlobalTransform();                    // recomputed first when stale
  void UpdateGlobalTransform();                             // recomputes unconditionally
  void Invalidate();                                        // marks this subtree stale; stops at stale nodes
  // Makes this node the first child of parent. Refused (false, nothing
  // changed) when parent is null, this node or one of its descendants.
  bool SetParent(Node* parent, bool keepWorld);
  void Detach(bool keepWorld);                              // becomes a root
  void FacePoint(const Vector3& worldPoint);                // forward axis aims at the point
  Node* FindNode(const Symbol& name);                       // pre-order, also through following siblings
  bool Contains(const Node* node) const;                    // the same walk, by identity
  bool IsAncestorOf(const Node* node) const;                // node's parent chain reaches this one
  void AddListener(NodeListener* listener);                 // pushed at the head
  void RemoveListener(NodeListener* listener);              // no effect when not listed

  void SetAgent(Agent* agent) { mpAgent = agent; }
  Agent* GetAgent() const { return mpAgent; }
  Node* GetParent() const { return mpParent; }
  Node* GetFirstChild() const { return mpFirstChild; }
  Node* GetNextSibling() const { return mpNextSibling; }
  Node* GetPrevSibling() const { return mpPrevSibling; }
  NodeListener* GetFirstListener() const { return mpFirstListener; }
  bool IsGlobalValid() const { return (mFlags & eFlag_GlobalValid) != 0; }
  int32_t GetRefCount() const { return mRefCount; }

  // Moving a node: write the local transform, then Invalidate.
  void SetLocalPosition(const Vector3& position);
  void SetLocalRotation(const Quaternion& rotation);

  // Described members.
  Symbol mName;                                             // the agent's or the bone's name
  uint32_t mFlags = 0;                                      // eFlag_GlobalValid
  Transform mLocalXform;                                    // relative to the parent (or the world)
  Transform mGlobalXform;                                   // cached world transform

 private:
  friend void PtrRefCountHook(Node* node, int delta);
  void UnlinkFromParent();

  int32_t mRefCount = 0;                                    // Ptr<Node> holders
  Agent* mpAgent = nullptr;                                 // owning agent; no count
  Node* mpParent = nullptr;
  Node* mpFirstChild = nullptr;
  Node* mpPrevSibling = nullptr;
  Node* mpNextSibling = nullptr;
  NodeListener* mpFirstListener = nullptr;
};

// Adds delta to the node's count; at 0 the node is deleted.
void PtrRefCountHook(Node* node, int delta);

// One joint of a skeleton instance: its own pooled node (the joint's single
// reference; a Ptr<Node> handed out elsewhere keeps the node alive once the
// instance has let it go) followed by the pose block that only the skeleton
// code reads and writes. Copying builds a fresh joint with a new, unlinked
// node that carries what assignment carries. Assignment (an array
// moving its joints) carries the node's name and local transform and the
// pose block over; the node's links, listeners, objects and count stay with
// the place assigned to, and its world transform goes stale. Destroying a
// joint frees its node's objects, detaches it and drops the reference.
struct SklNodeData {
  enum : uint32_t {
    eBlendFromBase = 0x2,                                   // rotations blend from the base pose, else from the identity
    eNonHomogeneous = 0x4,                                  // received data in animation units
    eHomogeneous = 0x8,                                     // received data in bone-length units
    eIKDriven = 0x10,                                       // an IK chain drives the joint
  };

  SklNodeData();                                            // a new node; identity poses, scale (0, 0, 0), flags 0
  SklNodeData(const SklNodeData& other) : SklNodeData() { *this = other; }
  SklNodeData& operator=(const SklNodeData& other);
  ~SklNodeData();

  Node* GetNode() const { return mpNode.get(); }            // null only when the pool had no block

  // Chooses the data space on the first data (false: the joint already
  // holds data of the other space; nothing changes). The base pose is
  // re-expressed so that applying it unchanged keeps the local transform.
  bool PrepareForData(bool homogeneous, const Vector3& scale);
  // Blends the base pose toward absolute by the two weights (stored back
  // unless the joint is IK-driven outside the IK pass), puts additive on top
  // and writes the node's local transform. The IK pass touches IK-driven
  // joints only.
  void ApplyTransform(const Transform& absolute, const Transform& additive, float translationWeight,
                      float rotationWeight, bool ikPass);
  void ApplyAbsoluteTransform(const Transform& absolute, float translationWeight, float rotationWeight,
                              bool ikPass);

  Ptr<Node> mpNode;
  Transform mCurrentPose;                                   // base pose in the joint's data space; identity
  Transform mBindPose;                                      // rest transform; identity
  Vector3 mBoneLength;                                      // translation scale; (0, 0, 0)
  Quaternion mJointRotation;                                // space rotation; identity
  uint32_t mBoneFlags = 0;
};

template <> struct MetaTypeName<Node> { static constexpr MetaName kName{"Node"}; };
template <> struct MetaTypeName<SklNodeData> { static constexpr MetaName kName{"SklNodeData"}; };

// No extension, no flags; members mName, mFlags, mLocalXform, mGlobalXform.
// The reflection system never makes, copies or frees a node: New answers
// null and the other object operations do nothing.
template <> struct MetaBuilder<Node> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No extension, no flags, no members (the node is the joint's own); no
// operations of its own.
template <> struct MetaBuilder<SklNodeData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
