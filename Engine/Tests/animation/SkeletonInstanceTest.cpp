// Skeleton instances: their joints and added nodes, the skeleton's derived
// data, the joints' data spaces and blending, the bone matrices, the routing
// of animated values and the update schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MixerTestSupport.h"
#include "SkeletonInstanceFixture.h"
#include "SkeletonTestSupport.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/skeleton/SkeletonPose.h"
#include "handles/FrameCounters.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"

namespace {

using Value = AnimationValueInterfaceBase;
using PC = PlaybackController;

using skeltest::JointSpec;
using skeltest::AxisAngle;
using skeltest::BoneValue;
using skeltest::Leg;
using skeltest::MakeSkeleton;

// The checks are non-fatal, so one failure reports every component that is off. Failures point at
// this helper's lines, so callers in a loop use SCOPED_TRACE to tell which case failed.
void ExpectNear(const Vector3& got, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
}

// Compares component by component, so q and -q count as different although they turn alike. The
// hemisphere case of the blending test relies on this to tell the base from its negation.
void ExpectNear(const Quaternion& got, const Quaternion& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
  EXPECT_NEAR(got.w, expected.w, tolerance);
}

// The normalised linear blend half way from a to b (same hemisphere).
Quaternion HalfWay(const Quaternion& a, const Quaternion& b) {
  // For the identity and a turn of 0.5 about x this gives (sin 0.25 / 2, 0, 0, (1 + cos 0.25) /
  // 2). That is shorter than 1, and normalising makes it the turn of 0.25 about x.
  Quaternion q((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f);
  q.Normalize();
  return q;
}

// A whole-pose value: writes one transform for each named joint of the
// skeleton evaluated at weight 1 times the mask, and counts its evaluations.
class FixedPose : public AnimationValueInterfaceBase {
 public:
  // The flags are assigned, not ORed in as BoneValue does, so passing 0 leaves the value with its
  // names visible.
  FixedPose(std::vector<std::pair<const char*, Transform>> joints, uint32_t flags) : mJoints(std::move(joints)) {
    mFlags = flags;
    SetKind(8);
  }
  // ComputeValue casts its untyped record to SkeletonPose, so the type reported here has to stay
  // in step with that cast.
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<SkeletonPose>(); }
  // A value with hidden names reports no joints. With visible names, the joints reported here are
  // the ones the instance switches to non-homogeneous data when the value is added.
  void CollectNames(Set<Symbol, std::less<Symbol>>* names) const override {
    if (HasFlags(eAnimValue_NameHidden)) return;
    for (const auto& [name, t] : mJoints) names->insert(Symbol(name));
  }
  // The contribution array is indexed by skeleton entry, not by position in mJoints, and null
  // means full weight. Names the skeleton lacks are skipped. The running total is passed to each
  // write and has to be complete before FinishCoverage takes it.
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) override {
    // Counted before any work, so even a pose that matches no joint shows that its mixer was
    // evaluated.
    ++mEvaluations;
    auto* pose = static_cast<SkeletonPose*>(pRecord);
    float total = 0.0f;
    for (const auto& [name, t] : mJoints) {
      const int32_t i = pose->mpSkeleton->FindEntryIndex(Symbol(name));
      if (i < 0) continue;
      pose->WriteSampledBone(i, t, contribution ? contribution[i] : 1.0f, false, &total);
    }
    pose->FinishCoverage(false, total);
  }
  std::vector<std::pair<const char*, Transform>> mJoints;
  int mEvaluations = 0;
};

// The flag that hides a value's names also marks its translations as homogeneous, that is,
// measured in bone lengths. The alias lets the tests say which of the two they mean.
constexpr uint32_t kHomogeneous = Value::eAnimValue_NameHidden;

// --- Fixture ------------------------------------------------------------------------------------

class SkeletonInstanceTest : public skeltest::InstanceFixture {};

// --- Creation and lookups -----------------------------------------------------------------------

TEST_F(SkeletonInstanceTest, JointsHangBelowTheirParentsOrTheRootNodeWhateverTheOrder) {
  // The knee's parent (the hip) stands after it.
  Skeleton s = MakeSkeleton({{"knee", 2, Vector3(0, -1, 0)}, {"free", -1, Vector3(3, 0, 0)}, {"hip", -1, Vector3(0, 2, 0)}});
  // The fixture owns the instance and keeps just the latest one, so this pointer is good until the
  // next call of Instance().
  SkeletonInstance* instance = Instance(s);
  ASSERT_EQ(instance->GetJointCount(), 3);
  Node* root = instance->mpRootNode.get();
  EXPECT_EQ(root->mName, Symbol("Skeleton Instance"));
  EXPECT_EQ(root->GetParent(), mParent.get());
  EXPECT_EQ(instance->FindNode(Symbol("knee"))->GetNode()->GetParent(), instance->FindNode(Symbol("hip"))->GetNode());
  EXPECT_EQ(instance->FindNode(Symbol("free"))->GetNode()->GetParent(), root);
  // The hip at (0, 2, 0) plus the knee's offset (0, -1, 0) gives (0, 1, 0). The sum only comes out
  // if the knee was hung below the hip, although the hip is listed later.
  ExpectNear(instance->FindNode(Symbol("knee"))->GetNode()->GetGlobalTransform().mTrans, Vector3(0, 1, 0));
  // Indices follow the skeleton's own list and are not reordered parents first, so the hip stays
  // at 2. An unknown name gives -1.
  EXPECT_EQ(instance->FindNodeIndex(Symbol("hip")), 2);
  EXPECT_EQ(instance->FindNodeIndex(Symbol("toe")), -1);
  // No data space is chosen at creation. The homogeneous or non-homogeneous flag arrives with the
  // first data.
  for (const SklNodeData& joint : instance->mNodes) EXPECT_EQ(joint.mBoneFlags, SklNodeData::eBlendFromBase);

  Skeleton empty;
  // This replaces both the fixture's instance and mParent, so the earlier instance and its root
  // are not to be used below.
  SkeletonInstance* none = Instance(empty);
  EXPECT_EQ(none->GetJointCount(), 0);
  EXPECT_NE(none->mpRootNode, nullptr);
}

// A copy has the source's joints on nodes of its own: found by name, with
// their transforms, pose data and parents, under a new root.
TEST_F(SkeletonInstanceTest, ACopyFindsItsJointsByNameWithTheirTransformsAndParents) {
  Skeleton s = MakeSkeleton({{"knee", 2, Vector3(0, -1, 0)}, {"free", -1, Vector3(3, 0, 0)}, {"hip", -1, Vector3(0, 2, 0)}});
  SkeletonInstance* source = Instance(s);
  // A flag that a new joint does not have, so the comparison of flags below can tell a copied
  // value from a default one.
  source->FindNode(Symbol("hip"))->mBoneFlags |= SklNodeData::eHomogeneous;
  SkeletonInstance copy(*source);
  ASSERT_EQ(copy.GetJointCount(), 3);
  Node* root = copy.mpRootNode.get();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root, source->mpRootNode.get());
  EXPECT_EQ(root->mName, Symbol("Skeleton Instance"));
  // The source's root hangs below mParent, while the copy's root hangs below nothing. Placing the
  // copy in a scene is left to whoever made it.
  EXPECT_EQ(root->GetParent(), nullptr);
  for (const char* name : {"knee", "free", "hip"}) {
    SklNodeData* joint = copy.FindNode(Symbol(name));
    SklNodeData* original = source->FindNode(Symbol(name));
    ASSERT_NE(joint, nullptr) << name;
    EXPECT_NE(joint->GetNode(), original->GetNode()) << name;
    ExpectNear(joint->GetNode()->mLocalXform.mTrans, original->GetNode()->mLocalXform.mTrans);
    ExpectNear(joint->mCurrentPose.mTrans, original->mCurrentPose.mTrans);
    EXPECT_EQ(joint->mBoneLength, original->mBoneLength) << name;
    EXPECT_EQ(joint->mBoneFlags, original->mBoneFlags) << name;
  }
  EXPECT_EQ(copy.FindNode(Symbol("knee"))->GetNode()->GetParent(), copy.FindNode(Symbol("hip"))->GetNode());
  EXPECT_EQ(copy.FindNode(Symbol("free"))->GetNode()->GetParent(), root);
  EXPECT_EQ(copy.FindNode(Symbol("hip"))->GetNode()->GetParent(), root);
  // Again (0, 2, 0) + (0, -1, 0), now summed through the copy's own nodes.
  ExpectNear(copy.FindNode(Symbol("knee"))->GetNode()->GetGlobalTransform().mTrans, Vector3(0, 1, 0));
  EXPECT_EQ(copy.mpBoneMatrices, nullptr) << "made again by the copy's first update";
}

TEST_F(SkeletonInstanceTest, AddedNodesAreFoundAfterJointsMadeOnceAndSortedParentsFirst) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  // With false the call is a plain lookup: it returns null for an unknown name and adds nothing,
  // as the count of 3 below confirms.
  EXPECT_EQ(instance->GetAddedNode(Symbol("hat"), false), nullptr);
  SkeletonInstance::AddedNode* hat = instance->GetAddedNode(Symbol("hat"), true);
  SkeletonInstance::AddedNode* head = instance->GetAddedNode(Symbol("head"), true);
  // An added node may carry a joint's name. It gets a node of its own, but FindAnyNode still
  // answers with the joint.
  SkeletonInstance::AddedNode* knee = instance->GetAddedNode(Symbol("knee"), true);
  EXPECT_EQ(instance->GetAddedNode(Symbol("hat"), true), hat);
  EXPECT_EQ(instance->mAddedNodeCount, 3);
  EXPECT_EQ(instance->FindAnyNode(Symbol("knee")), instance->FindNode(Symbol("knee"))) << "joints come first";
  EXPECT_EQ(instance->FindAnyNode(Symbol("hat")), &hat->mJoint);
  EXPECT_NE(&knee->mJoint, instance->FindNode(Symbol("knee")));

  // The hat hangs below the head, which stands later in the list.
  hat->mJoint.GetNode()->SetParent(head->mJoint.GetNode(), false);
  // The list was made as hat, head, knee. Sorting moves the head in front of its child and leaves
  // the unrelated knee last, so the tail has to be the knee afterwards.
  instance->SortAddedNodes();
  std::vector<SkeletonInstance::AddedNode*> order;
  for (auto* n = instance->mpAddedHead; n; n = n->mpNext) order.push_back(n);
  EXPECT_EQ(order, (std::vector<SkeletonInstance::AddedNode*>{head, hat, knee}));
  EXPECT_EQ(instance->mpAddedTail, knee);
}

TEST_F(SkeletonInstanceTest, AHeldJointNodeOutlivesItsInstanceDetached) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  Ptr<Node> knee(instance->FindNode(Symbol("knee"))->GetNode());
  Ptr<Node> below = Node::CreateNode();
  // A child that does not belong to the skeleton, to show that foreign children are let go
  // together with the foot.
  below->SetParent(knee.get(), false);
  mOwned.reset();
  // The local pointer is the only owner left: the instance, the parent node and the children have
  // all given up their references.
  EXPECT_EQ(knee->GetRefCount(), 1);
  EXPECT_EQ(knee->GetParent(), nullptr);
  EXPECT_EQ(knee->GetFirstChild(), nullptr);
  EXPECT_EQ(below->GetParent(), nullptr);
  EXPECT_EQ(knee->mName, Symbol("knee"));
}

// --- Derived data and data spaces -----------------------------------------------------------------

TEST_F(SkeletonInstanceTest, DerivedDataGivesRestPosesLengthsAndSpaceRotationsOnce) {
  Skeleton s = Leg();
  // Scales and rotations have to be set before ComputeDerivedData, because it does its work once
  // per skeleton.
  s.mEntries[2].mAnimTranslationScale = Vector3(2, 1, 1);
  s.mEntries[1].mLocalQuat = AxisAngle(Vector3(0, 0, 1), 1.5707964f);
  s.ComputeDerivedData();
  // A bone's length is the length of its local offset: 1 for the hip's (0, 1, 0) and 0.5 for the
  // knee's (0, -0.5, 0).
  EXPECT_FLOAT_EQ(s.mEntries[0].mBoneLength, 1.0f);
  EXPECT_FLOAT_EQ(s.mEntries[1].mBoneLength, 0.5f);
  // Rest poses are accumulated from the root: the hip's height 1 less 0.5. The knee's own turn
  // does not move the knee, only what hangs below it.
  ExpectNear(s.mEntries[1].mRestXform.mTrans, Vector3(0, 0.5f, 0));
  // The knee's quarter turn about z swings the foot's offset (0, -0.5, 0) to (0.5, 0, 0).
  ExpectNear(s.mEntries[2].mRestXform.mTrans, Vector3(0.5f, 0.5f, 0));
  {
    SCOPED_TRACE("scale (1, 1, 1): identity");
    ExpectNear(s.mEntries[0].mSpaceRotation, Quaternion());
  }
  // Down the bone the scale (2, 1, 1) changes nothing of the direction.
  ExpectNear(s.mEntries[2].mSpaceRotation, Quaternion());
  EXPECT_TRUE(s.mbDerivedDataComputed);

  Skeleton slanted = MakeSkeleton({{"arm", -1, Vector3(1, 1, 0)}});
  slanted.mEntries[0].mAnimTranslationScale = Vector3(2, 1, 1);
  slanted.ComputeDerivedData();
  // m = (0.5, 1, 0) normalised turned onto n = (1, 1, 0) normalised: about -z.
  const Quaternion q = slanted.mEntries[0].mSpaceRotation;
  // The offset (1, 1, 0) is divided by the scale (2, 1, 1), axis by axis. The space rotation makes
  // up for the direction that the uneven scale would otherwise bend.
  const Vector3 m = Vector3(0.5f, 1, 0).Normalized();
  ExpectNear(Quaternion::RotateVector(m, q), Vector3(1, 1, 0).Normalized());
  // Were the data derived again, the length would become 5. It stays the square root of 2, the
  // length of (1, 1, 0), so edits after the first run have no effect on derived values.
  slanted.mEntries[0].mLocalPos = Vector3(0, 5, 0);
  slanted.ComputeDerivedData();
  EXPECT_FLOAT_EQ(slanted.mEntries[0].mBoneLength, std::sqrt(2.0f)) << "a second run does nothing";
}

TEST_F(SkeletonInstanceTest, TranslationsLandInTheJointsDataSpace) {
  struct Case {
    const char* mWhat;
    Vector3 mLocalPos;
    Vector3 mAnimScale;
    bool mHomogeneous;
    Vector3 mAnimated;
    Vector3 mExpected;
  };
  // The factors at work are the bone length 3, giving 1 * 3 = 3 on z, then the animation scale (2,
  // 1, 1) taken per axis. A bone of length 0 would wipe out every translation, so it uses the
  // factor 1 and (0, 4, 0) passes unchanged.
  const Case cases[] = {
      {"homogeneous: bone-length units", Vector3(0, 0, 3), Vector3(1, 1, 1), true, Vector3(0, 0, 1), Vector3(0, 0, 3)},
      {"non-homogeneous: per-axis scale", Vector3(0, 0, 3), Vector3(2, 1, 1), false, Vector3(1, 1, 1), Vector3(2, 1, 1)},
      {"a zero-length bone keeps unit scale", Vector3(0, 0, 0), Vector3(1, 1, 1), true, Vector3(0, 4, 0), Vector3(0, 4, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Skeleton s = MakeSkeleton({{"bone", -1, c.mLocalPos}});
    s.mEntries[0].mAnimTranslationScale = c.mAnimScale;
    SkeletonInstance* instance = Instance(s);
    SklNodeData& joint = instance->mNodes[0];
    ExpectNear(joint.GetNode()->mLocalXform.mTrans, c.mLocalPos);
    // Has to come before any transform is applied: it fixes the joint's data space and converts
    // mCurrentPose to it. In the first case the offset (0, 0, 3) becomes (0, 0, 1), one bone
    // length.
    ASSERT_TRUE(joint.PrepareForData(c.mHomogeneous, c.mAnimScale));
    // The base pose re-expresses the current local transform: applying it unchanged keeps it.
    joint.ApplyAbsoluteTransform(joint.mCurrentPose, 1.0f, 1.0f, false);
    ExpectNear(joint.GetNode()->mLocalXform.mTrans, c.mLocalPos);
    // Both weights are 1, so nothing of the base is left and the node shows the converted
    // translation alone.
    joint.ApplyAbsoluteTransform(Transform(Quaternion(), c.mAnimated), 1.0f, 1.0f, false);
    ExpectNear(joint.GetNode()->mLocalXform.mTrans, c.mExpected);
  }
}

TEST_F(SkeletonInstanceTest, RotationsBlendFromTheBaseOrTheIdentityTheShortWay) {
  Skeleton s = MakeSkeleton({{"bone", -1, Vector3(0, 0, 0)}});
  SkeletonInstance* instance = Instance(s);
  SklNodeData& joint = instance->mNodes[0];
  // Base and target turn about different axes, so a result taken from the wrong one of them cannot
  // pass by chance.
  const Quaternion base = AxisAngle(Vector3(0, 1, 0), 1.0f);
  const Quaternion target = AxisAngle(Vector3(1, 0, 0), 0.5f);
  struct Case {
    const char* mWhat;
    uint32_t mFlags;
    Quaternion mBase;
    float mWeight;
    Quaternion mExpected;
  };
  const Case cases[] = {
      {"above 0.999999: the value exactly", SklNodeData::eBlendFromBase, base, 0.9999995f, target},
      {"weight 0 from the base", SklNodeData::eBlendFromBase, base, 0.0f, base},
      {"weight 0 from the identity", 0, base, 0.0f, Quaternion()},
      // The base is negated toward the value: at weight 0 the negated base remains.
      {"a base in the other hemisphere", SklNodeData::eBlendFromBase, -base, 0.0f, base},
      {"half way, normalised", SklNodeData::eBlendFromBase, Quaternion(), 0.5f, HalfWay(Quaternion(), target)},
  };
  // Flags and base are set afresh for each case because applying a transform writes its result
  // back to mCurrentPose. Without that, a case would blend from the outcome of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    joint.mBoneFlags = c.mFlags;
    joint.mCurrentPose = Transform(c.mBase, Vector3(1, 2, 3));
    // The first weight is for the translation and the second for the rotation. Here 0 keeps the
    // translation (1, 2, 3) while the rotation blends by the case's weight.
    joint.ApplyAbsoluteTransform(Transform(target, Vector3(5, 5, 5)), 0.0f, c.mWeight, false);
    ExpectNear(joint.mCurrentPose.mRot, c.mExpected);
    ExpectNear(joint.GetNode()->mLocalXform.mRot, c.mExpected);
    {
    SCOPED_TRACE("translation weight 0 keeps the base");
    ExpectNear(joint.mCurrentPose.mTrans, Vector3(1, 2, 3));
  }
  }
  // An additive transform goes on top: its rotation after, its translation turned by the blend.
  joint.mBoneFlags = SklNodeData::eBlendFromBase;
  const Quaternion quarter = AxisAngle(Vector3(0, 0, 1), 1.5707964f);
  // The quarter turn about z carries the additive (1, 0, 0) to (0, 1, 0), and the two quarter
  // turns add up to a half turn. The absolute weights of 1 drop whatever the last case left in the
  // base.
  joint.ApplyTransform(Transform(quarter, Vector3(0, 0, 0)), Transform(quarter, Vector3(1, 0, 0)), 1.0f, 1.0f, false);
  ExpectNear(joint.GetNode()->mLocalXform.mTrans, Vector3(0, 1, 0));
  ExpectNear(joint.GetNode()->mLocalXform.mRot, quarter * quarter);
  {
    SCOPED_TRACE("the base keeps the absolute part only");
    // If the additive part were stored too, it would become part of the base and pile up with
    // repeated updates.
    ExpectNear(joint.mCurrentPose.mRot, quarter);
  }
}

TEST_F(SkeletonInstanceTest, IKPassesTouchOnlyIKJointsAndTheNormalPassLeavesTheirBase) {
  Skeleton s = MakeSkeleton({{"bone", -1, Vector3(0, 0, 0)}});
  SkeletonInstance* instance = Instance(s);
  SklNodeData& joint = instance->mNodes[0];
  joint.PrepareForData(false, Vector3(1, 1, 1));
  // The last argument selects the IK pass. The joint lacks eIKDriven, so even full weights must
  // leave the node where it was.
  joint.ApplyAbsoluteTransform(Transform(Quaternion(), Vector3(1, 0, 0)), 1.0f, 1.0f, true);
  {
    SCOPED_TRACE("not IK-driven: the IK pass skips it");
    ExpectNear(joint.GetNode()->mLocalXform.mTrans, Vector3(0, 0, 0));
  }
  joint.mBoneFlags |= SklNodeData::eIKDriven;
  joint.ApplyAbsoluteTransform(Transform(Quaternion(), Vector3(1, 0, 0)), 1.0f, 1.0f, true);
  ExpectNear(joint.mCurrentPose.mTrans, Vector3(1, 0, 0));
  // The normal pass still moves the node of an IK-driven joint. The distinct value 7 shows which
  // of the two passes wrote the node and which wrote the pose.
  joint.ApplyAbsoluteTransform(Transform(Quaternion(), Vector3(7, 0, 0)), 1.0f, 1.0f, false);
  ExpectNear(joint.GetNode()->mLocalXform.mTrans, Vector3(7, 0, 0));
  {
    SCOPED_TRACE("the base keeps the last IK result");
    ExpectNear(joint.mCurrentPose.mTrans, Vector3(1, 0, 0));
  }
}

// --- Routing and updates --------------------------------------------------------------------------

TEST_F(SkeletonInstanceTest, ValuesReachTheMixerOfTheirKind) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  SkeletonInstance::AddedNode* prop = instance->GetAddedNode(Symbol("prop"), true);
  PC* c = Controller();
  struct Case {
    const char* mName;
    uint32_t mKind;
    uint32_t mFlags;
    bool mTaken;
  };
  const Case cases[] = {
      {"hip", 3, kHomogeneous, true},    // one joint: the pose mixer
      {"hip", 9, kHomogeneous, true},    // the root: its own mixer
      {"prop", 3, 0, true},              // an added node: the node's mixer
      {"prop", 3, 0, true},              // the same mixer again
      {"prop", 3, kHomogeneous, false},  // bone-length units mean nothing on an added node
      {"nobody", 3, 0, false},
      {"hip", 5, 0, false},              // not a skeleton kind
  };
  // Refused values stay here as well, so this list owns each value whatever the instance answers.
  std::vector<Ptr<Value>> kept;  // mixer entries count their values too
  for (const Case& c2 : cases) {
    kept.emplace_back(BoneValue(c2.mName, Transform(), c2.mKind, c2.mFlags));
    EXPECT_EQ(instance->AddAnimatedValue(c, kept.back().get()), c2.mTaken) << c2.mName << " kind " << c2.mKind;
  }
  // Its space matches the homogeneous data the hip has already taken, so the pose is accepted next
  // to it in the same mixer.
  kept.emplace_back(new FixedPose({{"knee", Transform()}}, kHomogeneous));
  EXPECT_TRUE(instance->AddAnimatedValue(c, kept.back().get()));
  ASSERT_NE(instance->mpPoseMixer, nullptr);
  ASSERT_NE(instance->mpRootPoseMixer, nullptr);
  ASSERT_NE(prop->mpMixer, nullptr);
  EXPECT_EQ(instance->mpPoseMixer->mName, Symbol("SkeletonPose"));
  EXPECT_EQ(instance->mpRootPoseMixer->mName, Symbol("RootNodeSkeletonPose"));
  EXPECT_EQ(prop->mpMixer->mName, Symbol("prop"));
  // Two of the three values for the prop were taken. The homogeneous one was refused and must not
  // be counted.
  EXPECT_EQ(prop->mpMixer->GetValueCount(), 2);
  EXPECT_EQ(instance->mpPoseMixer->GetValueCount(), 2) << "the hip's compound and the pose";
  EXPECT_EQ(instance->mpRootPoseMixer->GetValueCount(), 1);
  // One call clears the controller out of the pose mixer, the root's mixer and the added node's
  // mixer. The mixers themselves remain and can be asked for their counts.
  instance->RemoveValuesOf(c);
  EXPECT_EQ(instance->mpPoseMixer->GetValueCount(), 0);
  EXPECT_EQ(prop->mpMixer->GetValueCount(), 0);
  EXPECT_EQ(instance->mpRootPoseMixer->GetValueCount(), 0);
}

TEST_F(SkeletonInstanceTest, AJointKeepsTheDataSpaceOfItsFirstDataUntilReset) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  PC* c = Controller();
  std::vector<Ptr<Value>> values;
  // The value is put into the list before it is offered, so a refused one has an owner too.
  auto add = [&](Value* v) {
    values.emplace_back(v);
    return instance->AddAnimatedValue(c, v);
  };
  // A pose that names the knee: the knee non-homogeneous, the others homogeneous.
  EXPECT_TRUE(add(new FixedPose({{"knee", Transform()}}, 0)));
  // The mask 0xC keeps the two data-space flags and drops eBlendFromBase, which a new joint also
  // carries.
  EXPECT_EQ(instance->mNodes[1].mBoneFlags & 0xC, SklNodeData::eNonHomogeneous);
  EXPECT_EQ(instance->mNodes[0].mBoneFlags & 0xC, SklNodeData::eHomogeneous);
  // The pose never writes the hip, yet adding it settled the hip's space. A later value in the
  // other space is refused, not converted.
  EXPECT_FALSE(add(BoneValue("hip", Transform(), 9, 0))) << "the hip took homogeneous data";
  EXPECT_FALSE(add(BoneValue("knee", Transform(), 9, kHomogeneous)));
  EXPECT_TRUE(add(BoneValue("knee", Transform(), 9, 0)));
  // The values go before the reset, so no mixer still holds data meant for the old spaces.
  instance->RemoveValuesOf(c);

  Handle<Skeleton> handle;
  // The cache gets a heap copy, since s lives on the stack of this test.
  auto* copy = new Skeleton(s);
  handle = Handle<Skeleton>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("leg.skl")), copy,
                                                                  GetTypeDescription<Skeleton>()));
  instance->ResetHomogenousInfo(handle);
  EXPECT_EQ(instance->mNodes[1].mBoneFlags, 0u) << "the entry's flags replace the joint's";
  // The same kind of value was refused above. With its space cleared, the knee takes whichever
  // space comes first again.
  EXPECT_TRUE(add(BoneValue("knee", Transform(), 9, kHomogeneous)));
}

// Handle gathering (62) adds the skeleton's record once, beside what the
// caller's set holds; touching (54) answers 1 with or without a skeleton.
TEST_F(SkeletonInstanceTest, HandleGatheringAddsTheSkeletonsRecordOnlyWhenThereIsOne) {
  constexpr int32_t kCollectHandles = 62;
  Skeleton s = Leg();
  // CreateInstance is called directly below, without the fixture's Instance(), so the derived data
  // has to be computed here.
  s.ComputeDerivedData();
  Handle<Skeleton> file(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("leg.skl")), new Skeleton(s),
                                                             GetTypeDescription<Skeleton>()));
  Handle<Skeleton> other(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("arm.skl")), new Skeleton(s),
                                                              GetTypeDescription<Skeleton>()));
  // The counts below look this record up, and they would mean little if it were null.
  ASSERT_NE(file.GetHandleObjectInfo(), nullptr);
  mParent = Node::CreateNode();
  struct Case {
    const char* mWhat;
    bool mWithSkeleton;
    size_t mExpected;  // records in the set afterwards, "arm.skl" being there first
  } cases[] = {{"with a skeleton", true, 2}, {"without one", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    std::unique_ptr<SkeletonInstance> instance(
        s.CreateInstance(nullptr, mParent, c.mWithSkeleton ? file : Handle<Skeleton>()));
    ASSERT_NE(instance, nullptr);
    Set<HandleObjectInfo*> infos;
    // A record already in the set shows that gathering adds to the caller's set and does not clear
    // it.
    infos.insert(other.GetHandleObjectInfo());
    MetaClassDescription* d = GetTypeDescription<SkeletonInstance>();
    EXPECT_EQ(Meta::PerformOperation(instance.get(), d, nullptr, kCollectHandles, &infos), 1);
    // The second run offers the same record again. The set holds it once, so the size stays 2 and
    // not 3.
    EXPECT_EQ(Meta::PerformOperation(instance.get(), d, nullptr, kCollectHandles, &infos), 1);
    EXPECT_EQ(infos.size(), c.mExpected);
    // Leaving out the record put in first, this is 1 with a skeleton and 0 without one.
    EXPECT_EQ(infos.count(file.GetHandleObjectInfo()), c.mExpected - 1);
    float priority = 3.0f;
    EXPECT_EQ(Meta::PerformOperation(instance.get(), d, nullptr, eMetaOp_TouchHandles, &priority), 1);
  }
}

TEST_F(SkeletonInstanceTest, UpdatesRunOncePerFrameAndAFullOneFollowsARootOnlyOne) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  PC* c = Controller();
  auto* posePtr = new FixedPose({{"knee", Transform(Quaternion(), Vector3(0, -2, 0))}}, 0);
  const Ptr<Value> held(posePtr);
  FixedPose& pose = *posePtr;
  // The pose names the knee with flags 0, so the knee becomes non-homogeneous and the hip
  // homogeneous. The root value below has to be homogeneous to be accepted.
  ASSERT_TRUE(instance->AddAnimatedValue(c, posePtr));
  const Ptr<Value> root(BoneValue("hip", Transform(Quaternion(), Vector3(4, 0, 0)), 9, kHomogeneous));
  ASSERT_TRUE(instance->AddAnimatedValue(c, root.get()));

  FrameCounters::AdvanceEngineFrame();
  instance->UpdateIfNeeded();  // a new instance repeats a root-only update
  EXPECT_EQ(pose.mEvaluations, 0);
  // The hip's bone length is 1, so (4, 0, 0) in bone lengths is also (4, 0, 0) in the node. The
  // root moves although the pose was not evaluated.
  ExpectNear(instance->mNodes[0].GetNode()->mLocalXform.mTrans, Vector3(4, 0, 0));
  instance->Update(true, false);
  EXPECT_EQ(pose.mEvaluations, 0);
  instance->Update(false, false);
  EXPECT_EQ(pose.mEvaluations, 1) << "a full update after a root-only one in the same frame";
  // The knee's data is non-homogeneous with scale 1, so -2 arrives as it is. In bone lengths of
  // 0.5 it would have come out as -1.
  ExpectNear(instance->mNodes[1].GetNode()->mLocalXform.mTrans, Vector3(0, -2, 0));
  instance->Update(false, false);
  // Neither call does anything: a full update has already run in this frame.
  instance->UpdateIfNeeded();
  EXPECT_EQ(pose.mEvaluations, 1);
  instance->Update(false, true);
  EXPECT_EQ(pose.mEvaluations, 2) << "forced";
  FrameCounters::AdvanceEngineFrame();
  // The forced update before it was a full one, and that kind is now repeated in the new frame.
  instance->UpdateIfNeeded();
  EXPECT_EQ(pose.mEvaluations, 3) << "repeats the full kind";
  instance->RemoveValuesOf(c);
}

// Poses start all zero; a bone that no value writes has weight 0, so its
// joint keeps a sound transform (a unit rotation, its translation) with one
// entry and with several.
TEST_F(SkeletonInstanceTest, JointsNoValueWritesKeepASoundTransform) {
  Skeleton s = Leg();
  // A turn other than the identity, so the foot shows whether its own rotation was kept or merely
  // replaced by a unit one.
  s.mEntries[2].mLocalQuat = AxisAngle(Vector3(0, 0, 1), 0.7f);
  SkeletonInstance* instance = Instance(s);
  for (SklNodeData& joint : instance->mNodes) joint.mBoneFlags |= SklNodeData::eBlendFromBase;
  const Ptr<Value> knee(new FixedPose({{"knee", Transform(Quaternion(), Vector3(0, -2, 0))}}, 0));
  const Ptr<Value> kneeAgain(new FixedPose({{"knee", Transform(Quaternion(), Vector3(0, -3, 0))}}, 0));
  // The first value plays at priority 1 and the second, added in round two, at priority 0. The
  // knee is expected at -2 in both rounds, so the lower value's -3 must not show through.
  ASSERT_TRUE(instance->AddAnimatedValue(Controller(1), knee.get()));
  for (int entries = 1; entries <= 2; ++entries) {
    SCOPED_TRACE(entries);
    if (entries == 2) {
      ASSERT_TRUE(instance->AddAnimatedValue(Controller(0), kneeAgain.get()));
    }
    FrameCounters::AdvanceEngineFrame();
    instance->Update(false, true);
    // The hip and the foot are the joints that neither pose writes.
    for (int32_t joint : {0, 2}) {
      const Transform local = instance->mNodes[joint].GetNode()->mLocalXform;
      EXPECT_NEAR(local.mRot.LengthSquared(), 1.0f, 1e-5f) << joint;
      ExpectNear(local.mRot, joint == 2 ? AxisAngle(Vector3(0, 0, 1), 0.7f) : Quaternion());
      ExpectNear(local.mTrans, s.mEntries[joint].mLocalPos);
    }
    ExpectNear(instance->mNodes[1].GetNode()->mLocalXform.mTrans, Vector3(0, -2, 0));
  }
  // Each value was added under its own controller, so both have to be removed.
  for (const Ptr<PC>& c : mControllers) instance->RemoveValuesOf(c.get());
}

TEST_F(SkeletonInstanceTest, RestPoseBoneMatricesAreTheIdentityAndFollowTheJoints) {
  Skeleton s = Leg();
  // With the knee turned, the matrices are the identity only if the rest rotation is undone along
  // with the rest position.
  s.mEntries[1].mLocalQuat = AxisAngle(Vector3(0, 0, 1), 0.7f);
  SkeletonInstance* instance = Instance(s);
  mParent->SetLocalPosition(Vector3(10, 0, 0));  // the matrices are relative to the node the skeleton hangs on
  FrameCounters::AdvanceEngineFrame();
  instance->Update(false, false);
  ASSERT_NE(instance->GetBoneMatrices(), nullptr);
  const Matrix4 identity = MatrixRotationTranslation(Quaternion(), Vector3());
  for (int32_t i = 0; i < 3; ++i) {
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(instance->GetBoneMatrices()[i].m[r][k], identity.m[r][k], 1e-5f) << i;
    }
  }
  // Turning the hip carries the knee's matrix along.
  instance->mNodes[0].GetNode()->SetLocalRotation(AxisAngle(Vector3(1, 0, 0), 1.0f));
  // The frame has had its full update, so this one must be forced. No value plays on the instance,
  // so nothing overwrites the rotation set by hand.
  instance->Update(false, true);
  const Vector3 kneeRest = s.mEntries[1].mRestXform.mTrans;
  // A bone matrix takes a point of the rest pose to where the joint carries it now. The knee's
  // rest point is (0, 0.5, 0).
  const Vector3 moved = TransformPoint(instance->GetBoneMatrices()[1], kneeRest);
  // The knee turns about the hip at (0, 1, 0), not about the origin. Its offset (0, -0.5, 0)
  // becomes about (0, -0.270, -0.421), which puts it near (0, 0.730, -0.421).
  const Vector3 expected = Quaternion::RotateVector(kneeRest - Vector3(0, 1, 0), AxisAngle(Vector3(1, 0, 0), 1.0f)) +
                           Vector3(0, 1, 0);
  ExpectNear(moved, expected, 1e-4f);
}

// --- Agents ---------------------------------------------------------------------------------------

TEST_F(SkeletonInstanceTest, AnAgentWithASkeletonFileGetsAnInstanceUpdatedAfterItsParentsOne) {
  // The module's property set has to exist before the module properties are loaded, or the handle
  // checked below would have nothing to refer to.
  scenetest::MakeSet(GetAgentModuleFileName(eModule_Skeleton));
  LoadAgentModuleProps();
  const Handle<PropertySet>& module = GetAgentModuleProps(eModule_Skeleton);
  ASSERT_NE(module.Get(), nullptr);
  auto* skeleton = new Skeleton(Leg());
  Handle<Skeleton> file(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("leg.skl")), skeleton,
                                                             GetTypeDescription<Skeleton>()));
  // The order matters: the module's properties become a parent and the file is set before
  // OnSetupAgent, which decides from them whether the agent gets an instance.
  auto make = [&](const char* name, bool withFile) {
    Ptr<Agent> agent = MakeAgent(name);
    agent->GetAgentProperties()->AddParent(module, false, false, false, false);
    if (withFile) scenetest::SetKey<Handle<Skeleton>>(agent->GetAgentPropertiesHandle(), "Skeleton File", file);
    SkeletonInstance::OnSetupAgent(agent.get(), module);
    return agent;
  };
  Ptr<Agent> rider = make("rider", true);
  Ptr<Agent> horse = make("horse", true);
  Ptr<Agent> plain = make("plain", false);
  EXPECT_EQ(SkeletonInstance::FindOn(plain.get()), nullptr);
  SkeletonInstance* r = SkeletonInstance::FindOn(rider.get());
  SkeletonInstance* h = SkeletonInstance::FindOn(horse.get());
  ASSERT_NE(r, nullptr);
  ASSERT_NE(h, nullptr);
  // The test does not compute the derived data itself, so setting up the agents must have done it.
  EXPECT_TRUE(skeleton->mbDerivedDataComputed);
  EXPECT_EQ(r->mpRootNode->GetParent(), rider->GetNode());
  EXPECT_EQ(r->mNodes[0].GetNode()->GetAgent(), rider.get());

  // The horse was set up after the rider, so updating in order of creation would not put the
  // parent first. The link between the nodes has to decide.
  rider->GetNode()->SetParent(horse->GetNode(), false);
  FrameCounters::AdvanceEngineFrame();
  // Forced and full, so that the horse has a full update to repeat in the next frame.
  h->Update(false, true);  // the horse's last update was full
  FrameCounters::AdvanceEngineFrame();
  // Only the rider is asked to update, yet the horse's frame number must move on too. The rider's
  // root gets its place from the horse's node, so a late horse would leave it one frame behind.
  r->Update(false, false);
  EXPECT_EQ(h->mLastUpdateFrame, FrameCounters::GetEngineFrameNumber()) << "the parent's skeleton first";
  EXPECT_TRUE(h->mbLastUpdateFull);
  ReleaseAgentModuleProps();
}

}  // namespace
