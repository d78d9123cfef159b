// The skeleton resource: its descriptions, the defaults of a new joint, its
// stored form, the refusal of oversized or badly linked skeletons, copies,
// and how an array of skeleton node records moves its records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/HandleObjectInfo.h"
#include "scene/Node.h"
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

using namespace animtest;
using typetest::Bytes;

namespace {

// Checks the skeleton resource through its type descriptions, its binary stream form and its
// copies, then the node records and instances built on it. Joint makes entries with recognisable
// values, and ReadBack writes one skeleton to bytes and reads them into another, so the storage
// tests compare two separate objects. The later tests work through the descriptions' New,
// CopyConstruct, Destroy and Delete, which must be paired: Destroy ends an object and leaves its
// memory, while Delete goes with New. Lock and reference counts show who holds what after a copy
// or a move.
class SkeletonTest : public HandleWorld {};

// The parent's name and index are stored as given and not checked against each other, so a test
// can build a wrong link on purpose. A null parent gives the empty symbol. Members not set here,
// such as the local rotation and the scales, keep their defaults.
Skeleton::Entry Joint(const char* name, const char* parent, int32_t parentIndex) {
  Skeleton::Entry e;
  e.mJointName = Symbol(name);
  e.mParentName = parent ? Symbol(parent) : Symbol();
  e.mParentIndex = parentIndex;
  e.mLocalPos = Vector3(0.0f, 1.5f, 0.0f);
  // A unit rotation (0.36 + 0.64 = 1) that is not the identity, so a rest rotation lost in storage
  // would show.
  e.mRestXform = Transform(Quaternion(0.0f, 0.6f, 0.0f, 0.8f), Vector3(0.0f, 1.5f, 0.0f));
  return e;
}

// Returns the reader's own result, which the tests take as 1 for accepted and 0 for refused. The
// bytes sit in a named local, so the buffer stays alive until the read has finished.
int32_t ReadBack(Skeleton& source, Skeleton& out) {
  Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(source));
  return typetest::ReadBinary(CreateBufferStream(Symbol("skl.bin"), bytes.data(), bytes.size()), out);
}

}  // namespace

TEST_F(SkeletonTest, DescriptionsListTheJointMembersInFileOrder) {
  using typetest::DescriptionRow;
  // A joint's bone length is the one joint member with flag 0x1, and it is also the one that the
  // storage test finds back at its default. A change in the members' order or type names here
  // means a change in the described layout, so these rows should fail when that happens.
  const DescriptionRow rows[] = {
      {GetTypeDescription<Skeleton>(), "Skeleton", "skl", 0, {{"mEntries", 0, "DCArray<Skeleton::Entry>"}}, {74}},
      {GetTypeDescription<Skeleton::Entry>(), "Skeleton::Entry", nullptr, 0,
       {{"mJointName", 0, "Symbol"},
        {"mParentName", 0, "Symbol"},
        {"mParentIndex", 0, "int32"},
        {"mBoneLength", 0x1, "float"},
        {"mLocalPos", 0, "Vector3"},
        {"mLocalQuat", 0, "Quaternion"},
        {"mRestXform", 0, "Transform"},
        {"mGlobalTranslationScale", 0, "Vector3"},
        {"mLocalTranslationScale", 0, "Vector3"},
        {"mAnimTranslationScale", 0, "Vector3"},
        {"mResourceGroupMembership", 0, "Map<String,float,less<String>>"},
        {"mConstraints", 0, "BoneContraints"},
        {"mFlags", 0, "Flags"}},
       {}},
      {GetTypeDescription<BoneContraints>(), "BoneContraints", nullptr, 0,
       {{"mBoneType", 0x40, "int32"}, {"mHingeAxis", 0, "Vector3"}, {"mAxisRange", 0, "SArray<TRange<float>,3>"}},
       {}},
      {GetTypeDescription<SklNodeData>(), "SklNodeData", nullptr, 0, {}, {}},
      {GetTypeDescription<SkeletonInstance>(), "SkeletonInstance", nullptr, 0,
       {{"mpAgent", 0, "Ptr<PtrBase>"}, {"mhSkeleton", 0, "HandleLock<Skeleton>"}, {"mNodes", 0, "DCArray<SklNodeData>"}},
       {54, 62}},
  };
  for (const DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);
  // The bone types in their declared order (the list runs from the last added).
  const MetaMemberDescription* boneType = GetTypeDescription<BoneContraints>()->mpFirstMember;
  // Asserted rather than expected, because the lines below follow both pointers.
  ASSERT_NE(boneType->mpEnumDescriptions, nullptr);
  ASSERT_NE(boneType->mpEnumDescriptions->mpNext, nullptr);
  EXPECT_STREQ(boneType->mpEnumDescriptions->mpEnumName, "eBoneType_Ball");
  EXPECT_EQ(boneType->mpEnumDescriptions->mEnumIntValue, 1);
  EXPECT_STREQ(boneType->mpEnumDescriptions->mpNext->mpEnumName, "eBoneType_Hinge");
  EXPECT_EQ(boneType->mpEnumDescriptions->mpNext->mEnumIntValue, 0);
  // The null end proves that the two bone types are the whole list: Ball (1), added last, stands
  // first and Hinge (0) follows it.
  EXPECT_EQ(boneType->mpEnumDescriptions->mpNext->mpNext, nullptr);
  EXPECT_STREQ(GetTypeDescription<DCArray<Skeleton::Entry>>()->GetTypeName().c_str(), "DCArray<Skeleton::Entry>");
  EXPECT_STREQ(GetTypeDescription<DCArray<SklNodeData>>()->GetTypeName().c_str(), "DCArray<SklNodeData>");
  // The handle type is looked up by its name alone, so it must be registered and not merely usable
  // as a template.
  EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol("Handle<Skeleton>")), nullptr);
}

TEST_F(SkeletonTest, NewJointsStartAtTheDocumentedDefaults) {
  // The array's own growth and the description's New make the same joint.
  DCArray<Skeleton::Entry> grown;
  // With neither key nor value given, the array fills the new slot with a default joint.
  grown.AddElement(0, nullptr, nullptr, nullptr);
  // New returns an untyped pointer that the test owns until the Delete at the end.
  auto* made = static_cast<Skeleton::Entry*>(GetTypeDescription<Skeleton::Entry>()->New());
  ASSERT_NE(made, nullptr);
  const Skeleton::Entry* fromArray = &grown[0];
  for (const Skeleton::Entry* e : {fromArray, static_cast<const Skeleton::Entry*>(made)}) {
    EXPECT_EQ(e->mJointName, Symbol());
    // The same -1 that marks a root elsewhere in these tests, so a joint nobody has linked counts
    // as a root and not as a child of joint 0.
    EXPECT_EQ(e->mParentIndex, -1);
    EXPECT_EQ(e->mBoneLength, 1.0f);
    EXPECT_EQ(e->mLocalPos, Vector3());
    EXPECT_EQ(e->mLocalQuat, Quaternion());
    EXPECT_EQ(e->mRestXform.mRot, Quaternion());
    EXPECT_EQ(e->mRestXform.mTrans, Vector3());
    for (const Vector3& scale : {e->mGlobalTranslationScale, e->mLocalTranslationScale, e->mAnimTranslationScale}) {
      EXPECT_EQ(scale, Vector3(1, 1, 1));
    }
    EXPECT_TRUE(e->mResourceGroupMembership.empty());
    EXPECT_EQ(e->mConstraints.mBoneType, BoneContraints::eBoneType_Ball);
    EXPECT_EQ(e->mConstraints.mHingeAxis, Vector3(0, 1, 0));
    for (const TRange<float>& r : e->mConstraints.mAxisRange) {
      // The bounds are minus and plus pi as floats, so each axis starts with a full turn of
      // freedom.
      EXPECT_EQ(r.min, -3.14159274f);
      EXPECT_EQ(r.max, 3.14159274f);
    }
    EXPECT_EQ(e->mFlags.mFlags, 0u);
  }
  GetTypeDescription<Skeleton::Entry>()->Delete(made);
}

// The file holds the entry count and then every joint's members; the bone
// length is not among them, so a joint read back has the default 1.0.
TEST_F(SkeletonTest, StoredJointsReadBackWithTheDefaultBoneLength) {
  Skeleton source;
  source.mEntries.Add(Joint("root", nullptr, -1));
  source.mEntries.Add(Joint("spine", "root", 0));
  // Any length other than 1 would do: if the length were stored, 7 would come back and the check
  // below would fail.
  source.mEntries[1].mBoneLength = 7.0f;
  source.mEntries[1].mResourceGroupMembership[String("upper body")] = 0.75f;
  source.mEntries[1].mConstraints.mBoneType = BoneContraints::eBoneType_Hinge;
  source.mEntries[1].mFlags = Flags(0x10);

  Skeleton read;
  // Fatal on failure, like the count after it, because the checks below index the second joint.
  ASSERT_EQ(ReadBack(source, read), 1);
  ASSERT_EQ(read.GetNumEntries(), 2);
  EXPECT_EQ(read.mEntries[1].mJointName, Symbol("spine"));
  EXPECT_EQ(read.mEntries[1].mParentName, Symbol("root"));
  EXPECT_EQ(read.mEntries[1].mParentIndex, 0);
  EXPECT_EQ(read.mEntries[1].mBoneLength, 1.0f);
  EXPECT_EQ(read.mEntries[1].mRestXform.mRot, Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
  // Indexing a map by a missing key adds an entry, so a lost membership would show as a wrong
  // weight here.
  EXPECT_EQ(read.mEntries[1].mResourceGroupMembership[String("upper body")], 0.75f);
  EXPECT_EQ(read.mEntries[1].mConstraints.mBoneType, BoneContraints::eBoneType_Hinge);
  EXPECT_EQ(read.mEntries[1].mFlags.mFlags, 0x10u);
  // The lookup gives the joint's position in the array, or -1 for a name that no joint has.
  EXPECT_EQ(read.FindEntryIndex(Symbol("spine")), 1);
  EXPECT_EQ(read.FindEntryIndex(Symbol("tail")), -1);
}

TEST_F(SkeletonTest, OversizedOrBadlyLinkedSkeletonsAreRefusedWithALine) {
  struct Case {
    const char* mpWhat;
    int32_t mJoints;
    int32_t mBadParentAt;  // -1: none
    int32_t mBadParent;
    int32_t mExpected;
  };
  // The limit of 512 joints is inclusive. With three joints the valid parents are 0 to 2, so 3 is
  // the first index past the end; -1 means a root, so -2 is the first value too low. A joint may
  // not be its own parent, but a parent with a higher index is accepted, so code that reads a
  // skeleton cannot rely on parents coming first.
  const Case cases[] = {
      {"512 joints", 512, -1, 0, 1},
      {"513 joints", 513, -1, 0, 0},
      {"parent past the end", 3, 2, 3, 0},
      {"parent below -1", 3, 1, -2, 0},
      {"own parent", 3, 1, 1, 0},
      {"later parent", 3, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    Skeleton source;
    // Builds a chain: joint 0 gets -1 and is the root, joint 1 hangs on 0, joint 2 on 1. All
    // joints share one name, so the accepted cases also show that repeated names are no ground for
    // refusal.
    for (int32_t i = 0; i < c.mJoints; ++i) source.mEntries.Add(Joint("j", nullptr, i - 1));
    // Breaks one link after the chain is complete, which leaves that link as the sole difference
    // from a good skeleton.
    if (c.mBadParentAt >= 0) source.mEntries[c.mBadParentAt].mParentIndex = c.mBadParent;
    // Made after the source is filled, so it catches just the output of the write and the read.
    ConsoleCapture console;
    Skeleton read;
    EXPECT_EQ(ReadBack(source, read), c.mExpected);
    // Checks both directions: a refusal must print the line, and an accepted skeleton must not.
    EXPECT_EQ(console.Contains("Skeleton: refused"), c.mExpected == 0);
  }
}

TEST_F(SkeletonTest, CopiesHaveIndependentJoints) {
  Skeleton source;
  source.mEntries.Add(Joint("root", nullptr, -1));
  source.mEntries[0].mResourceGroupMembership[String("head")] = 1.0f;
  auto* copy = static_cast<Skeleton*>(GetTypeDescription<Skeleton>()->New());
  ASSERT_NE(copy, nullptr);
  // CopyConstruct builds a new object in raw storage. Without this Destroy it would overwrite a
  // live skeleton, whose own array would never be released.
  GetTypeDescription<Skeleton>()->Destroy(copy);
  GetTypeDescription<Skeleton>()->CopyConstruct(copy, &source);
  copy->mEntries[0].mResourceGroupMembership[String("head")] = 0.25f;
  copy->mEntries[0].mResourceGroupMembership[String("arm")] = 0.5f;
  // The copy now has two memberships. A shared map would show two here and a weight of 0.25 below.
  EXPECT_EQ(source.mEntries[0].mResourceGroupMembership.size(), 1u);
  EXPECT_EQ(source.mEntries[0].mResourceGroupMembership[String("head")], 1.0f);
  EXPECT_EQ(copy->mEntries[0].mJointName, Symbol("root"));
  GetTypeDescription<Skeleton>()->Delete(copy);
}

// Removing the first of two joints moves the second into its place: its
// name, local transform and pose block come along; the node's links and
// count stay those of the place it moved into.
TEST_F(SkeletonTest, NodeRecordsMovedByTheArrayCarryTheirValues) {
  DCArray<SklNodeData> nodes;
  nodes.AddElement(0, nullptr, nullptr, nullptr);
  nodes.AddElement(1, nullptr, nullptr, nullptr);
  nodes[1].GetNode()->mName = Symbol("forearm");
  nodes[1].GetNode()->mLocalXform.mTrans = Vector3(0, 2, 0);
  nodes[1].mCurrentPose.mTrans = Vector3(1, 2, 3);
  nodes[1].mBoneLength = Vector3(0, 0.5f, 0);
  nodes[1].mBoneFlags = 9;
  nodes.RemoveElement(0);
  ASSERT_EQ(nodes.GetSize(), 1);
  EXPECT_EQ(nodes[0].GetNode()->mName, Symbol("forearm"));
  EXPECT_EQ(nodes[0].GetNode()->mLocalXform.mTrans, Vector3(0, 2, 0));
  EXPECT_EQ(nodes[0].mCurrentPose.mTrans, Vector3(1, 2, 3));
  EXPECT_EQ(nodes[0].mBoneLength, Vector3(0, 0.5f, 0));
  EXPECT_EQ(nodes[0].mBoneFlags, 9u);
  // A move that left an extra reference behind would show 2 here, and the node would then outlive
  // its record.
  EXPECT_EQ(nodes[0].GetNode()->GetRefCount(), 1) << "the joint's own reference";
  // The moved node's global transform does not count as current, so it has to be worked out again
  // in the new place.
  EXPECT_FALSE(nodes[0].GetNode()->IsGlobalValid());
}

// A copy through the description poses the same skeleton, locked once more,
// with joint nodes of its own; the source keeps its own.
TEST_F(SkeletonTest, ASkeletonInstanceCopyLocksTheSkeletonAgainAndHasItsOwnJoints) {
  // Handed to the object cache below; the test never deletes it.
  auto* skeleton = new Skeleton();
  skeleton->mEntries.Add(Joint("root", nullptr, -1));
  const Handle<Skeleton> handle(
      ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("copy.skl")), skeleton, GetTypeDescription<Skeleton>()));
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  MetaClassDescription* d = GetTypeDescription<SkeletonInstance>();
  auto* source = static_cast<SkeletonInstance*>(d->New());
  ASSERT_NE(source, nullptr);
  source->mhSkeleton = HandleLock<Skeleton>(handle);
  source->mNodes.AddElement(0, nullptr, nullptr, nullptr);
  ASSERT_EQ(source->mNodes.GetSize(), 1);
  source->mNodes[0].GetNode()->mName = Symbol("root");
  // Taken while the source already holds its lock, so the later checks compare against this count
  // and do not depend on how many other locks exist.
  const int32_t locks = info->GetLockCount();
  EXPECT_GE(locks, 1);

  // Raw stack storage with the type's alignment, as CopyConstruct needs. The copy in it must end
  // with Destroy, since Delete would also try to free the block.
  alignas(SkeletonInstance) unsigned char block[sizeof(SkeletonInstance)];
  d->CopyConstruct(block, source);
  auto* copy = reinterpret_cast<SkeletonInstance*>(block);
  EXPECT_EQ(info->GetLockCount(), locks + 1);
  EXPECT_EQ(copy->mhSkeleton.GetHandleObjectInfo(), info);
  ASSERT_EQ(copy->mNodes.GetSize(), 1);
  ASSERT_NE(copy->mNodes[0].GetNode(), nullptr);
  // Different node pointers mean that posing the copy cannot move the source's joints.
  EXPECT_NE(copy->mNodes[0].GetNode(), source->mNodes[0].GetNode());
  d->Destroy(copy);
  // Destroying the copy gives back exactly the one lock it took; the source still holds its own.
  EXPECT_EQ(info->GetLockCount(), locks);
  EXPECT_EQ(source->mNodes[0].GetNode()->mName, Symbol("root"));
  d->Delete(source);
  // One below the baseline, because the baseline included the source's lock.
  EXPECT_EQ(info->GetLockCount(), locks - 1);
}
