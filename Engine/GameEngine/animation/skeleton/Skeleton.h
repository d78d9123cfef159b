// Skeleton: the bone hierarchy resource (extension "skl") that a character's
// meshes are skinned to: one entry per joint with its parent, rest pose,
// translation scales, resource-group weights and constraints. A skeleton
// file is the default member pass over mEntries.
//
// BoneContraints: the limits of one joint (hinge or ball, axis ranges).
//
// Loading refuses a skeleton of more than kMaxJoints joints, or one whose
// parent indices point outside the entry list, with a console line: the
// pose code sizes its per-bone weight tables to kMaxJoints and follows the
// parent indices unchecked.
//
// Ownership: loaded through Handle<Skeleton> and owned by the object cache;
// skeleton instances hold it locked. Threads: main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/SArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/TRange.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "scene/SceneForward.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

struct BoneContraints {
  enum BoneType : int32_t { eBoneType_Hinge = 0, eBoneType_Ball = 1 };

  BoneContraints();                                 // ball joint, axis (0, 1, 0), every range -pi to pi

  int32_t mBoneType = eBoneType_Ball;
  Vector3 mHingeAxis;                               // hinge axis
  SArray<TRange<float>, 3> mAxisRange;              // allowed range per axis
};

class SkeletonInstance;

class Skeleton {
 public:
  static constexpr int32_t kMaxJoints = 512;        // size of the pose code's full-weight table

  // One joint.
  struct Entry {
    Entry() = default;
    Entry(const Entry&) = default;                  // every member; the membership map node by node
    Entry& operator=(const Entry&) = default;

    Symbol mJointName;
    Symbol mParentName;
    int32_t mParentIndex = -1;                      // index of the parent entry; -1: a root
    float mBoneLength = 1.0f;                       // not stored in files
    Vector3 mLocalPos;
    Quaternion mLocalQuat;                          // identity
    Transform mRestXform;                           // the rest pose
    Vector3 mGlobalTranslationScale = Vector3(1.0f, 1.0f, 1.0f);
    Vector3 mLocalTranslationScale = Vector3(1.0f, 1.0f, 1.0f);
    Vector3 mAnimTranslationScale = Vector3(1.0f, 1.0f, 1.0f);
    Map<String, float> mResourceGroupMembership;    // weight of the joint in each named resource group
    BoneContraints mConstraints;
    Flags mFlags;
    // Derived from the rest pose by the skeleton code; not described.
    Vector3 mBoneOffset;
    Quaternion mSpaceRotation;
  };

  Skeleton() = default;
  Skeleton(const Skeleton&) = default;              // independent entries
  Skeleton& operator=(const Skeleton&) = default;

  // One joint's weight in a resource group.
  struct GroupJoint {
    int32_t mJointIndex = -1;
    float mWeight = 0.0f;
  };

  // Index of the first entry named `name`, or -1.
  int32_t FindEntryIndex(const Symbol& name) const;
  int32_t GetNumEntries() const { return mEntries.GetSize(); }

  // Meta-operation 74: the default member pass; a read then refuses (answers
  // 0, console line) more than kMaxJoints entries or a parent index outside
  // [-1, count).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  // Fills every entry's rest transform, bone length, bone offset and space
  // rotation from its local pose, once per skeleton.
  void ComputeDerivedData();
  // A new instance of this skeleton below parent (agent may be null; the
  // handle may be empty, then the instance reads this skeleton directly).
  // Null when memory runs out or the skeleton has more than kMaxJoints joints.
  SkeletonInstance* CreateInstance(Agent* agent, const Ptr<Node>& parent, const Handle<Skeleton>& handle);

  DCArray<Entry> mEntries;                          // the joints, parents before children
  bool mbDerivedDataComputed = false;               // not stored
  // Group name to its joints; built by the first instance. Run-time only,
  // so plain standard containers without descriptions.
  std::map<Symbol, std::vector<GroupJoint>> mResourceGroupJoints;
};

template <> struct MetaTypeName<BoneContraints> { static constexpr MetaName kName{"BoneContraints"}; };
template <> struct MetaTypeName<Skeleton> { static constexpr MetaName kName{"Skeleton"}; };
template <> struct MetaTypeName<Skeleton::Entry> { static constexpr MetaName kName{"Skeleton::Entry"}; };

// Members mBoneType (int32, enumeration "eBoneType_Hinge" 0, "eBoneType_Ball"
// 1), mHingeAxis, mAxisRange; no operations.
template <> struct MetaBuilder<BoneContraints> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "skl"; member mEntries; operation 74 (Skeleton::Serialize).
template <> struct MetaBuilder<Skeleton> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// The thirteen described members in file order (mBoneLength flagged not
// serialised); no operations.
template <> struct MetaBuilder<Skeleton::Entry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The sanitizer builds compile a skeleton's joints once, in Skeleton.cpp (see
// the end of containers/DCArray.h).
#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_EXTERN_DCARRAY(Skeleton::Entry)
#endif
