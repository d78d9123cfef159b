// SkeletonInstance: the run-time skeleton of one agent: one scene-graph node
// per joint of the agent's Skeleton resource (below a root node named
// "Skeleton Instance"), extra named nodes that other services attach to it,
// the mixers that collect the skeletal values playing on the agent, and the
// bone matrices that skinned meshes draw with.
//
// Data spaces. A joint's final local translation is Q(S ⊙ p), p being the
// translation in the joint's data space: homogeneous data (bone-length units
// in a frame turned by the skeleton's space rotation) or non-homogeneous
// data (animation units scaled per axis). The first data a joint receives
// chooses its space; ResetHomogenousInfo forgets the choice.
//
// Updates are stamped with the engine frame number: a full update (pose
// mixer, IK, every bone matrix) or a root-only one (the root pose mixer on
// joint 0, the added nodes); a parent agent's skeleton is updated first.
//
// Ownership: made by the skeleton agent module and owned by the agent's node
// (object data of this type under the empty name); it owns its joints, added
// nodes, mixers, IK skeleton and bone matrices, holds one lock on the
// skeleton and does not own its IK chains. Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/skeleton/Skeleton.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/Matrix4.h"
#include "core/String.h"
#include "core/Transform.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"

class AnimationMixerBase;
class AnimationValueInterfaceBase;
class InverseKinematicsBase;
class IKSkeleton;
class PlaybackController;

// Makes the IK skeleton for an instance: the maker of SkeletonIKHooks, which
// the simulation subsystem fills at start-up; null: none.
using IKSkeletonFactory = IKSkeleton* (*)();
IKSkeletonFactory SetIKSkeletonFactory(IKSkeletonFactory factory);   // answers the previous one

class SkeletonInstance : public WeakPointerID {
 public:
  // An extra node addressed by name.
  struct AddedNode {
    AddedNode() = default;
    ~AddedNode();                                   // the mixer, then the map, then the joint
    AddedNode(const AddedNode&) = delete;
    AddedNode& operator=(const AddedNode&) = delete;

    SklNodeData mJoint;
    AddedNode* mpPrev = nullptr;
    AddedNode* mpNext = nullptr;
    Map<String, float> mResourceGroupMembership;    // read by chores
    AnimationMixerBase* mpMixer = nullptr;          // values aimed at the node (owned); null until the first
  };

  SkeletonInstance() = default;                     // no joints, no skeleton
  ~SkeletonInstance() override;
  // The copy poses the same agent with the same skeleton (one more lock on
  // it) through new joint nodes, one per source joint, with the source
  // joints' names, transforms, flags and pose data, linked as the source's
  // under a new root node (attached to nothing); nothing else is shared:
  // bone matrices, added nodes, IK chains and pose mixers are made again as
  // the copy is updated.
  SkeletonInstance(const SkeletonInstance& other);
  SkeletonInstance& operator=(const SkeletonInstance&) = delete;

  // --- Creation and lookups ---------------------------------------------------------------
  // The skeleton module's create function: an instance when the agent
  // inherits the module and its "Skeleton File" names a loadable skeleton.
  static void OnSetupAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static SkeletonInstance* FindOn(const Agent* agent);            // the agent's instance, or null
  SklNodeData* FindNode(const Symbol& name);                      // a joint, or null
  SklNodeData* FindAnyNode(const Symbol& name);                   // joints first, then added nodes
  int32_t FindNodeIndex(const Symbol& name) const;                // joint index, or -1
  AddedNode* GetAddedNode(const Symbol& name, bool create);       // null when absent and not created
  void SortAddedNodes();                                          // a node before the nodes below it
  Skeleton* GetSkeleton();                                        // through the handle, loading on demand

  // --- Animation ----------------------------------------------------------------------------
  // Routes a value of kind 3, 8 or 9 to its mixer; false when refused.
  bool AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value);
  void RemoveValuesOf(PlaybackController* controller);            // from every mixer
  void ResetHomogenousInfo(const Handle<Skeleton>& skeleton);    // the joints forget their data space

  // --- Updates ------------------------------------------------------------------------------
  void Update(bool rootOnly, bool force);
  void UpdateIfNeeded();                                          // repeats the last kind, once a frame
  void ApplyPose(bool ikPass);                                    // the mixers into the joints
  const Matrix4* GetBoneMatrices() const { return mpBoneMatrices; }  // one per joint; null before an update
  // Changes whenever a bone matrix takes a new value, and is never the same
  // for two instances: a reader that saw this stamp before saw these very
  // matrices. 0 before the matrices are made.
  uint64_t GetPoseStamp() const { return mPoseStamp; }
  int32_t GetJointCount() const { return mNodes.GetSize(); }

  // --- IK chains ----------------------------------------------------------------------------
  IKSkeleton* GetIKSkeleton();                                    // made on the first call; null without a maker
  void AddIKChain(InverseKinematicsBase* chain);
  void RemoveIKChainsOf(PlaybackController* controller);
  void RequestIKSolve() { mbIKSolveRequested = true; }

  // --- Members, in the order of the object ----------------------------------------------------
  Ptr<Agent> mpAgent;                               // null for a skeleton's own temporary instance
  Ptr<Node> mpRootNode;                             // "Skeleton Instance"
  HandleLock<Skeleton> mhSkeleton;
  Matrix4* mpBoneMatrices = nullptr;                // 16-byte aligned, one per joint
  DCArray<SklNodeData> mNodes;                      // one per skeleton entry, same index
  int32_t mAddedNodeCount = 0;
  AddedNode* mpAddedHead = nullptr;
  AddedNode* mpAddedTail = nullptr;
  int32_t mIKChainCount = 0;
  InverseKinematicsBase* mpIKHead = nullptr;
  InverseKinematicsBase* mpIKTail = nullptr;
  AnimationMixerBase* mpPoseMixer = nullptr;        // "SkeletonPose"
  AnimationMixerBase* mpRootPoseMixer = nullptr;    // "RootNodeSkeletonPose"
  IKSkeleton* mpIKSkeleton = nullptr;
  bool mbIKSolveRequested = false;
  int32_t mLastUpdateFrame = -1;
  bool mbLastUpdateFull = false;
  Skeleton* mpSkeletonData = nullptr;               // the skeleton when made without a handle

 private:
  uint64_t mPoseStamp = 0;                          // see GetPoseStamp
  friend class Skeleton;
  void FullUpdate();
  void RootOnlyUpdate();
  void UpdateParentFirst(bool full);
  bool AllocateBoneMatrices();
  Transform HolderWorldTransform() const;          // the agent's world transform (the root's parent node)
  bool BuildBoneMatrix(int32_t joint, const Transform& agentInverse);  // whether the matrix changed
  void NewPoseStamp();
  void MarkIKJoints();
  void DeleteIKSkeleton();
  void DestroyAddedNodes();
};

template <> struct MetaTypeName<SkeletonInstance> { static constexpr MetaName kName{"SkeletonInstance"}; };
// Members mpAgent (Ptr<PtrBase>, skipped by the member pass), mhSkeleton
// and mNodes; meta-operations 54 (touch handles) and 62 (collect the
// skeleton's record). The object operations make, copy and delete instances.
template <> struct MetaBuilder<SkeletonInstance> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

namespace SkeletonMath {
// Normalised linear blend on the shorter arc; identity below 1e-20.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float w);
// v divided by its length, the length counting as 1 below 1e-20 squared.
Vector3 NormalizeGuarded(const Vector3& v);
Transform Multiply(const Transform& a, const Transform& b);  // a after b: (ra rb, ra(tb) + ta)
Transform Inverse(const Transform& a);
}  // namespace SkeletonMath
