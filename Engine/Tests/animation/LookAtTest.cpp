// The look-at and eyes resources: the constrained look angles, a look-at set
// up on a track controller turning a joint of a skeleton (through a private
// node or as one bone of a pose), its property keys, its failure answers,
// its stored form, and the eyes' cone and weights.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "SkeletonTestSupport.h"
#include "AnimationTestSupport.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/skeleton/SkeletonPose.h"
#include "animation/values/SingleVector3Value.h"
#include "chore/ProceduralEyes.h"
#include "chore/Procedural_LookAt.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/OnesTable.h"
#include "scene/CameraSceneSupport.h"

namespace lookattest {

namespace {

using Value = AnimationValueInterfaceBase;
using PC = PlaybackController;
using Constraint = Procedural_LookAt::Constraint;

// Float precision is enough here, since the angle checks allow errors of 1e-3 degrees or more.
constexpr float kPi = 3.14159265f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Pitch is negated so that positive pitch means up, as in Direction: the look for Direction(-20,
// 10) is written Euler(10, -20). Note the swapped argument order: pitch comes first here, yaw
// first there.
Quaternion Euler(float pitchDegrees, float yawDegrees) {
  Quaternion q;
  q.SetEuler(-Radians(pitchDegrees), Radians(yawDegrees), 0.0f);
  return q;
}

// Same rotation (either sign of the quaternion).
void ExpectSameRotation(const Quaternion& got, const Quaternion& expected, float tolerance = 1e-4f) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations,
  // and q and -q give opposite signs, hence the fabs below.
  const float dot = got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w;
  // The tolerance is on that cosine, not on an angle. At 1e-4 the half angle may reach about 0.014
  // radians, so rotations up to roughly 1.6 degrees apart still pass. At 1e-3 it is about 5
  // degrees.
  EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << "got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
                                               << ") expected (" << expected.x << ", " << expected.y << ", "
                                               << expected.z << ", " << expected.w << ")";
}

// Compares each axis on its own, so a failure shows which coordinate is off.
void ExpectNear(const Vector3& got, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
}

// A horizontal direction at yaw degrees (+x is positive yaw), raised by pitch degrees.
Vector3 Direction(float yawDegrees, float pitchDegrees = 0.0f) {
  // The result has unit length, so a caller can scale it to a distance: Direction(50) is about
  // (0.77, 0, 0.64), and times 4 it is a point 4 away at yaw 50.
  const float y = Radians(yawDegrees), p = Radians(pitchDegrees);
  return Vector3(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
}

// --- Constrained angles ---------------------------------------------------------------------------

TEST(LookAtAngles, ConstraintsChooseClampAndOffsetTheLook) {
  const Constraint kDefault{};
  // The fields run: greatest and least yaw, greatest and least pitch, then the yaw and pitch
  // offsets, with angles in degrees. This one holds yaw between -10 and 10, so a look at 20 or 25
  // falls outside it.
  const Constraint narrow{10.0f, -10.0f, 35.0f, -20.0f, 0.0f, 0.0f};
  const Constraint wide{40.0f, -40.0f, 35.0f, -20.0f, 2.0f, 3.0f};
  const Constraint still{0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -4.0f};  // limits nothing, only offsets
  const Constraint free{90.0f, -90.0f, 80.0f, -80.0f, 0.0f, 0.0f};
  // Greatest and least yaw are equal, which makes the constraint stand aside for yaw instead of
  // pinning it to 5.
  const Constraint fixedYaw{5.0f, 5.0f, 35.0f, -20.0f, 0.0f, 0.0f};
  struct Case {
    const char* mWhat;
    Vector3 mDirection;
    std::vector<Constraint> mConstraints;
    // Index of the one constraint to use. -1 means none is forced, and an index past the end acts
    // the same way.
    int32_t mForced;
    float mYaw;
    float mPitch;
  };
  // Offsets are added after a constraint is chosen. With narrow and wide, yaw 25 is beyond
  // narrow's 10 but within wide's 40, so the result is 25 + 2 = 27 and pitch 0 + 3 = 3. With still
  // forced, its zero limits flatten the look and leave just the offsets, 5 and -4. An x of zero
  // gives yaw 0 both ahead and behind.
  const Case cases[] = {
      {"straight ahead", Vector3(0, 0, 1), {kDefault}, -1, 0.0f, 0.0f},
      {"yaw 50 clamps to 30", Direction(50.0f), {kDefault}, -1, 30.0f, 0.0f},
      {"yaw -50 clamps to -30", Direction(-50.0f), {kDefault}, -1, -30.0f, 0.0f},
      {"exactly behind: the sign of 0 is 0", Vector3(0, 0, -1), {kDefault}, -1, 0.0f, 0.0f},
      {"above clamps to 35", Direction(0.0f, 45.0f), {kDefault}, -1, 0.0f, 35.0f},
      {"below clamps to -20", Direction(0.0f, -45.0f), {kDefault}, -1, 0.0f, -20.0f},
      {"straight up: no yaw", Vector3(0, 1, 0), {kDefault}, -1, 0.0f, 35.0f},
      {"inside the range passes", Direction(12.0f, 8.0f), {kDefault}, -1, 12.0f, 8.0f},
      {"the second constraint holds yaw 25; its offsets", Direction(25.0f), {narrow, wide}, -1, 27.0f, 3.0f},
      {"forced 1 of 3 uses only it, offsets even unchanged", Direction(20.0f), {narrow, still, free}, 1, 5.0f,
       -4.0f},
      {"forced past the end counts as none", Direction(20.0f), {narrow, still, free}, 7, 20.0f, 0.0f},
      {"equal yaw limits leave yaw to the next", Direction(20.0f), {fixedYaw, wide}, -1, 22.0f, 3.0f},
      {"no constraint gives the neutral look", Direction(20.0f, 10.0f), {}, -1, 0.0f, 0.0f},
      {"the zero vector", Vector3(0, 0, 0), {kDefault}, -1, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // A new look-at per case starts with no constraints, which the case with the empty list relies
    // on: a leftover default constraint would let its 20 and 10 through.
    Procedural_LookAt lookAt;
    for (const Constraint& k : c.mConstraints) lookAt.mConstraints.Add(k);
    lookAt.mForcedConstraint = c.mForced;
    // Values no case expects, so a call that leaves an output unwritten fails the checks below.
    float yaw = -999.0f, pitch = -999.0f;
    lookAt.ConstrainAngles(c.mDirection, &yaw, &pitch);
    EXPECT_NEAR(yaw, c.mYaw, 1e-3f);
    EXPECT_NEAR(pitch, c.mPitch, 1e-3f);
  }
}

// --- Fixture ----------------------------------------------------------------------------------------


class LookAtTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    InitOnesTable();
    RegisterValueMixerFactories();
    // One set shared by Key, LookKeys and SetUp: a test writes its keys first, then sets the
    // resource up on them.
    mProps = scenetest::MakeSet("look track");
  }
  void TearDown() override {
    // The fixture drops its own references first, so that KillAll is not left with controllers the
    // fixture still holds. DeleteReleased comes last, so it also covers those let go while the
    // base class takes the scene down.
    mControllers.clear();
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // A playing controller.
  PC* Controller() {
    // The reference stored in mControllers keeps the controller alive until TearDown, so tests may
    // hold the raw pointer that is returned.
    Ptr<PC> c(new PC());
    c->SetLength(1.0f);
    c->SetActive(true);
    mControllers.push_back(c);
    return c.get();
  }

  // An agent at position with a root, a neck 1 above it and a head 0.5
  // above the neck.
  Agent* Character(const char* name, const Vector3& position) {
    Ptr<Agent> agent = MakeAgent(name);
    agent->GetNode()->SetLocalPosition(position);
    // The second entry of each joint is its parent's index, -1 for none, and the position is
    // relative to that parent. The head therefore stands at 1 + 0.5 = 1.5 above the agent, and its
    // bone index is 2.
    Skeleton& s = mSkeletons.emplace_back(skeltest::MakeSkeleton(
        {{"root", -1, Vector3(0, 0, 0)}, {"neck", 0, Vector3(0, 1, 0)}, {"head", 1, Vector3(0, 0.5f, 0)}}));
    // Derived data must be ready before an instance is made from the skeleton.
    s.ComputeDerivedData();
    s.CreateInstance(agent.get(), Ptr<Node>(agent->GetNode()), Handle<Skeleton>());
    return agent.get();
  }
  Agent* Prop(const char* name, const Vector3& position) {
    Ptr<Agent> agent = MakeAgent(name);
    agent->GetNode()->SetLocalPosition(position);
    return agent.get();
  }

  // Writes one key into the shared set. A look-at set up afterwards reads it in AddToChore; one
  // that is already watching the set learns of it when PropertySet::ProcessDeferredCallbacks runs,
  // so tests that change keys midway call that next.
  template <class T>
  void Key(const String& key, const T& value) {
    mProps.Get()->SetKeyValue<T>(Symbol(key), &value, true);
  }
  // The track keys of a look at target from host joint head.
  void LookKeys(const char* target, const char* host, bool privateNode) {
    Key<String>(Procedural_LookAt::kTargetAgentKey, String(target));
    Key<String>(Procedural_LookAt::kHostAgentNodeKey, String(host));
    Key<bool>(Procedural_LookAt::kUsePrivateNodeKey, privateNode);
    DCArray<Constraint> constraints;
    // A single default constraint, yaw -30 to 30 and pitch -20 to 35 without offsets. It is why
    // targets at 50 degrees are expected to end at 30.
    constraints.Add(Constraint{});
    Key<DCArray<Constraint>>(Procedural_LookAt::kConstraintsKey, constraints);
  }

  // Sets the resource up for agent on a new controller whose values go to
  // the agent's skeleton instance; answers the controller.
  template <class R>
  PC* SetUp(R& resource, Agent* agent) {
    PC* controller = Controller();
    // The setup lives just for this call. What the look-at needs later it finds through the
    // controller, as the tests do with Procedural_LookAt_InstanceData::FindOn.
    ProceduralChoreSetup setup;
    setup.mpAgent = agent;
    setup.mpResourceProperties = mProps.Get();
    setup.mpController = controller;
    SkeletonInstance* instance = SkeletonInstance::FindOn(agent);
    // The resource hands its values over through this callback, which ties them to the controller
    // on the agent's skeleton. For an agent without a skeleton instance it answers false instead
    // of using a null pointer.
    setup.mAddValue = [instance, controller](Value* v) {
      return instance && instance->AddAnimatedValue(controller, v);
    };
    EXPECT_EQ(resource.AddToChore(setup), 1);
    return controller;
  }

  // The agent must carry a skeleton instance, because the answer of FindOn is used unchecked. A
  // joint name that finds nothing gives null.
  static Node* JointNode(Agent* agent, const char* name) {
    SklNodeData* joint = SkeletonInstance::FindOn(agent)->FindNode(Symbol(name));
    return joint ? joint->GetNode() : nullptr;
  }
  // Evaluates the skeleton once so the values reach the joint nodes. Node transforms are read
  // after this call, not straight after SetUp.
  static void Pose(Agent* agent) { SkeletonInstance::FindOn(agent)->Update(false, true); }

  Handle<PropertySet> mProps;
  std::vector<Ptr<PC>> mControllers;
  // A deque, because adding at its end never moves the skeletons already in it. A vector could
  // relocate those that earlier characters' instances were created from.
  std::deque<Skeleton> mSkeletons;
};

// --- A look-at on a track -----------------------------------------------------------------------------

TEST_F(LookAtTest, APrivateNodeSplicedAboveTheHeadTurnsItThirtyDegreesForATargetAtFifty) {
  Agent* guard = Character("guard", Vector3(2, 0, 0));
  // The private node sits where the neck is: (2, 1, 0) in the world.
  Prop("cat", Vector3(2, 1, 0) + Direction(50.0f) * 4.0f);
  // Private node mode: the look drives an extra node placed between the host joint and its parent,
  // and the host inherits the turn.
  LookKeys("cat", "head", true);
  Procedural_LookAt lookAt;
  SetUp(lookAt, guard);

  Procedural_LookAt_Value* value = lookAt.GetLookValue();
  ASSERT_NE(value, nullptr);
  // The extra node and the value that drives it share one name, built from the host joint:
  // "head:procedural look".
  Symbol privateName("head");
  privateName.Concat(":procedural look");
  EXPECT_EQ(value->mName, privateName);
  // The value is an ordinary visible bone transform aimed at the extra node, unlike pose mode,
  // where it is a hidden whole-pose value.
  EXPECT_EQ(value->GetKindByte(), Animation::kKindBone);
  EXPECT_FALSE(value->HasFlags(Value::eAnimValue_NameHidden));
  EXPECT_EQ(value->GetValueType(), GetTypeDescription<Transform>());

  // The chain must now read neck, private node, head. The splice is already in place after SetUp,
  // before the skeleton is first evaluated.
  Node* head = JointNode(guard, "head");
  Node* spliced = head->GetParent();
  ASSERT_NE(spliced, nullptr);
  EXPECT_EQ(spliced->mName, privateName);
  EXPECT_EQ(spliced->GetParent(), JointNode(guard, "neck"));

  Pose(guard);
  ExpectSameRotation(head->GetGlobalTransform().mRot, Euler(0.0f, 30.0f));
  // The head hangs 0.5 straight above the turning node, so a pure yaw leaves its position at
  // height 1 + 0.5, with the agent's x of 2.
  ExpectNear(head->GetGlobalTransform().mTrans, Vector3(2, 1.5f, 0));

  // Setting the track up again neither splices a second node nor moves the first.
  SetUp(lookAt, guard);
  EXPECT_EQ(head->GetParent(), spliced);
  EXPECT_EQ(spliced->GetParent(), JointNode(guard, "neck"));
}

// Without a private node the look is written into the host joint's own bone of the pose, so the
// rotation must change while the joint's offset from its parent survives.
TEST_F(LookAtTest, InPoseModeTheHostJointItselfTurnsAndKeepsItsPlace) {
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  // The look starts from the head itself here, at height 1.5, not from the neck at 1. Yaw -20 and
  // pitch 10 both lie inside the default limits, so they come through unclamped.
  Prop("cat", Vector3(0, 1.5f, 0) + Direction(-20.0f, 10.0f) * 3.0f);
  LookKeys("cat", "head", false);
  Procedural_LookAt lookAt;
  SetUp(lookAt, guard);
  Procedural_LookAt_Value* value = lookAt.GetLookValue();
  EXPECT_EQ(value->mName, Symbol("SkeletonPose"));
  // The value's name says it yields a pose, so the joint to turn is kept separately in mBoneName.
  EXPECT_EQ(value->mBoneName, Symbol("head"));
  EXPECT_EQ(value->GetKindByte(), Animation::kKindSkeletonPose);
  EXPECT_TRUE(value->HasFlags(Value::eAnimValue_NameHidden));
  EXPECT_EQ(value->GetValueType(), GetTypeDescription<SkeletonPose>());

  Node* head = JointNode(guard, "head");
  Pose(guard);
  // Comparing the local rotation works because neck, root and agent are unrotated, so local and
  // world rotation agree.
  ExpectSameRotation(head->mLocalXform.mRot, Euler(10.0f, -20.0f));
  ExpectNear(head->mLocalXform.mTrans, Vector3(0, 0.5f, 0));
}

// Calls ComputeValue directly on a hand-made pose to see exactly which bones it touches and with
// what weight.
TEST_F(LookAtTest, APoseValueWritesOnlyItsBoneAtThatBonesContribution) {
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  Prop("cat", Vector3(0, 1.5f, 0) + Direction(50.0f) * 3.0f);
  LookKeys("cat", "head", false);
  Procedural_LookAt lookAt;
  PC* controller = SetUp(lookAt, guard);
  Skeleton& skeleton = mSkeletons.front();
  struct Case {
    const char* mWhat;
    const char* mHost;
    float mHeadContribution;
    float mHeadWeight;  // -1: untouched
  };
  const Case cases[] = {
      {"the bone at its contribution", "head", 0.25f, 0.25f},
      {"a contribution at the floor writes nothing", "head", 1e-5f, -1.0f},
      {"a joint the skeleton lacks writes nothing", "tail", 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Key<String>(Procedural_LookAt::kHostAgentNodeKey, String(c.mHost));
    // Delivers the changed host key to the look-at that is already set up. Without this the "tail"
    // case would still write the head.
    PropertySet::ProcessDeferredCallbacks();
    SkeletonPose pose;
    ASSERT_TRUE(pose.Allocate(&skeleton));
    // A marker no real weight can equal, so a bone left alone is told apart from one written with
    // weight 0.
    for (int32_t b = 0; b < pose.mBoneCount; ++b) pose.mWeights[b] = -1.0f;
    // One contribution per bone, indexed like the pose. The others stay at 1, so a write to the
    // wrong bone, or one that takes its weight from a wrong index, shows up.
    std::vector<float> contributions(static_cast<size_t>(pose.mBoneCount), 1.0f);
    contributions[2] = c.mHeadContribution;
    lookAt.GetLookValue()->ComputeValue(&pose, controller, 0.0f, contributions.data());
    // Coverage is partial even when no bone was written, so a mixer cannot take the pose for a
    // complete one.
    EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
    EXPECT_EQ(pose.mWeights[0], -1.0f);
    EXPECT_EQ(pose.mWeights[1], -1.0f);
    EXPECT_EQ(pose.mWeights[2], c.mHeadWeight);
    // The rotation is checked just where a bone was written. The cat is at yaw 50 from the head,
    // which the default constraint cuts to 30.
    if (c.mHeadWeight > 0.0f) ExpectSameRotation(pose.GetBone(pose.mAbsolute, 2).mRot, Euler(0.0f, 30.0f));
  }
}

// One look-at serves two agents. What differs between them is kept per controller, so the second
// SetUp must not redirect the first agent's look.
TEST_F(LookAtTest, KeyChangesReachTheLookAtAndAgentsSharingItTurnTheirOwnHeads) {
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  Agent* maid = Character("maid", Vector3(10, 0, 0));
  // Height 1 matches both necks, so pitch is 0. Seen from the guard's neck the offset is (5, 0,
  // 5), from the maid's (-5, 0, 5).
  Prop("cat", Vector3(5, 1, 5));
  LookKeys("cat", "head", true);
  Procedural_LookAt lookAt;
  SetUp(lookAt, guard);
  SetUp(lookAt, maid);
  Pose(guard);
  Pose(maid);
  // The cat is 45 degrees right of the guard and 45 degrees left of the maid.
  ExpectSameRotation(JointNode(guard, "head")->GetGlobalTransform().mRot, Euler(0.0f, 30.0f));
  ExpectSameRotation(JointNode(maid, "head")->GetGlobalTransform().mRot, Euler(0.0f, -30.0f));

  Key<String>(Procedural_LookAt::kTargetAgentKey, String("nobody"));
  // Key changes are delivered in a deferred pass. After it the look-at's own member holds the new
  // target name.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(lookAt.mTargetAgent, String("nobody"));
  Pose(guard);
  // A target that cannot be found turns the head back to neutral instead of leaving the last look
  // in place.
  ExpectSameRotation(JointNode(guard, "head")->GetGlobalTransform().mRot, Quaternion());
}

// The look-at registers callbacks on the property set it watches, so either side may be destroyed
// first and the other must be left without a dangling pointer.
TEST_F(LookAtTest, ALookAtOutlivesTheSetsItWatchedAndLeavesThoseItOutlives) {
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  // Allocated by hand so that it can be deleted in mid-test while the look-at lives on.
  auto* first = new PropertySet;
  Procedural_LookAt lookAt;
  ProceduralChoreSetup setup;
  setup.mpAgent = guard;
  setup.mpResourceProperties = first;
  setup.mpController = Controller();
  lookAt.AddToChore(setup);
  EXPECT_EQ(lookAt.mpWatchedProps, first);
  delete first;  // the track goes before the cached look-at
  EXPECT_EQ(lookAt.mpWatchedProps, nullptr);

  // Declared after lookAt, so this set also goes before it when the test ends.
  PropertySet second;
  const String host("neck");
  second.SetKeyValue<String>(Symbol(Procedural_LookAt::kHostAgentNodeKey), &host, true);
  setup.mpResourceProperties = &second;
  lookAt.AddToChore(setup);
  // AddToChore reads the keys at once, with no deferred pass needed.
  EXPECT_EQ(lookAt.mHostNode, host);
  {
    // Watches the same set as lookAt and is destroyed at the end of the block, where it must take
    // its own callbacks along.
    Procedural_LookAt shortLived;
    shortLived.AddToChore(setup);
  }
  // Only the gone look-at's callbacks left the set: a change still reaches the first one.
  const String head("head");
  second.SetKeyValue<String>(Symbol(Procedural_LookAt::kHostAgentNodeKey), &head, true);
  // Runs the callbacks directly instead of waiting for the deferred pass.
  second.CallCallbacks(&lookAt);
  EXPECT_EQ(lookAt.mHostNode, head);
}

TEST_F(LookAtTest, MissingPartsGiveTheIdentityOrAnUnsplicedNode) {
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  // The cat and the camera agent lie level with the private node at (0, 1, 0), at yaw 50 and -50,
  // so the clamped answers are 30 and -30 with no pitch.
  Prop("cat", Vector3(0, 1, 0) + Direction(50.0f) * 2.0f);
  Prop("camera", Vector3(0, 1, 0) + Direction(-50.0f) * 2.0f);
  struct Case {
    const char* mWhat;
    const char* mTarget;
    const char* mHost;
    Quaternion mExpected;
  };
  const Case cases[] = {
      {"no target agent", "nobody", "head", Quaternion()},
      {"\"cam\" without a visible scene", "cam", "head", Quaternion()},
      {"\"camera\" is an agent's name", "camera", "head", Euler(0.0f, -30.0f)},
      {"the target found", "cat", "head", Euler(0.0f, 30.0f)},
  };
  // The "cam" case rests on no scene being listed, so this is checked before the cases run.
  ASSERT_EQ(Scene::GetBottomScene(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    LookKeys(c.mTarget, c.mHost, true);
    // A new look-at and controller per case, while guard and its skeleton stay the same. Each look
    // is then computed directly, without posing the skeleton.
    Procedural_LookAt lookAt;
    PC* controller = SetUp(lookAt, guard);
    ExpectSameRotation(lookAt.ComputeLookTransform(Procedural_LookAt_InstanceData::FindOn(controller)).mRot,
                       c.mExpected);
  }

  Procedural_LookAt unset;
  ExpectSameRotation(unset.ComputeLookTransform(nullptr).mRot, Quaternion());  // without instance data

  // A host joint the skeleton lacks: the private node is made but hangs loose.
  LookKeys("cat", "tail", true);
  Procedural_LookAt tail;
  PC* controller = SetUp(tail, guard);
  tail.ComputeLookTransform(Procedural_LookAt_InstanceData::FindOn(controller));
  SkeletonInstance::AddedNode* loose = SkeletonInstance::FindOn(guard)->GetAddedNode(tail.mPrivateNodeName, false);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->mJoint.GetNode()->GetParent(), nullptr);

  // The host agent destroyed: the data's weak agent reads null.
  Procedural_LookAt_InstanceData* data = Procedural_LookAt_InstanceData::FindOn(controller);
  Ptr<Agent> doomed(guard);
  Agent::Destroy(doomed);
  EXPECT_EQ(data->mpHostAgent.Get(), nullptr);
  ExpectSameRotation(tail.ComputeLookTransform(data).mRot, Quaternion());
}

// With no scene the eyes' target falls back to the world origin. The eye frame is 1.5 straight
// above it, so the look points straight down: pitch stops at -20 and yaw stays 0.
TEST_F(LookAtTest, WithoutAVisibleSceneTheEyesLookAtTheOriginStraightDownWithoutTurningAside) {
  ASSERT_EQ(Scene::GetBottomScene(), nullptr);
  Agent* guard = Character("guard", Vector3(0, 0, 0));
  ProceduralEyes eyes;
  // The second value's name tells which joint serves as the eye frame. This skeleton has no
  // "eye_right", so the name has to be changed before SetUp.
  eyes.mpValues[1]->mName = Symbol("head");  // the head is the eye frame here
  PC* controller = SetUp(eyes, guard);
  ExpectSameRotation(eyes.ComputeLookRotation(controller), Euler(-20.0f, 0.0f));
  // eyes is a local and is destroyed before TearDown runs, so its values are taken out of the
  // skeleton instance while they still exist.
  SkeletonInstance::FindOn(guard)->RemoveValuesOf(controller);
}

TEST_F(LookAtTest, TheModuleFileHoldsTheDocumentedKeys) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(Procedural_LookAt::WriteModuleDefaults(location));
  PropertySet set;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_procedual_look_at.prop", set));
  // The count, together with the six keys looked up by name below, shows that the file holds
  // nothing else.
  EXPECT_EQ(set.GetNumKeys(false), 6);
  String text;
  ASSERT_TRUE(set.GetKeyValue<String>(Symbol("target agent node"), &text, 0));
  EXPECT_EQ(text, String("LookHere"));
  ASSERT_TRUE(set.GetKeyValue<String>(Symbol("Target Agent"), &text, 0));
  // text still holds "LookHere" from the read above, so it is empty only if this key really
  // overwrote it.
  EXPECT_TRUE(text.empty());
  // Starts as the opposite of the expected value, as offset below starts away from zero, so a read
  // that writes nothing is noticed.
  bool usePrivate = false;
  ASSERT_TRUE(set.GetKeyValue<bool>(Symbol("Use Private Node"), &usePrivate, 0));
  EXPECT_TRUE(usePrivate);
  Vector3 offset(1, 1, 1);
  ASSERT_TRUE(set.GetKeyValue<Vector3>(Symbol("Target Agent Node Offset"), &offset, 0));
  ExpectNear(offset, Vector3(0, 0, 0));
  // The key just has to be present; its value is not checked.
  EXPECT_TRUE(set.GetKeyValue<String>(Symbol("Host Agent Node"), &text, 0));
  DCArray<Constraint> constraints;
  ASSERT_TRUE(set.GetKeyValue<DCArray<Constraint>>(Symbol("Constraints"), &constraints, 0));
  // An assertion rather than an expectation, since constraints[0] is read right after.
  ASSERT_EQ(constraints.GetSize(), 1);
  EXPECT_EQ(constraints[0].mMaxLeftRight, 30.0f);
  EXPECT_EQ(constraints[0].mMinLeftRight, -30.0f);
  EXPECT_EQ(constraints[0].mMaxUp, 35.0f);
  EXPECT_EQ(constraints[0].mMinUp, -20.0f);
  EXPECT_EQ(constraints[0].mLeftRightFixedOffsset, 0.0f);
  EXPECT_EQ(constraints[0].mUpDownFixedOffsset, 0.0f);
}

// --- Stored form ------------------------------------------------------------------------------------

struct ReadResult {
  // -1 means serializing was never reached, which keeps a stream that could not be opened apart
  // from a refusal (0) and a success (1).
  int32_t mAnswer = -1;
  int32_t mErrors = 0;
};

// Reads an object through its type description. A null stream gives the untouched result, so the
// outcome of Write can be passed in directly.
template <class T>
ReadResult Read(const Ptr<DataStream>& data, T& out) {
  ReadResult r;
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return r;
  r.mAnswer = Meta::SerializeObject(&out, GetTypeDescription<T>(), nullptr, &reader);
  r.mErrors = reader.GetErrorCount();
  return r;
}

// Writes an object to memory and returns the stream even when serializing answers 0, so a caller
// interested in refusals must look at answer. If the writer cannot start, it returns null and
// leaves answer as it was.
template <class T>
Ptr<DataStream> Write(T& object, int32_t* answer = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("written.look")), 0)) return nullptr;
  const int32_t r = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer);
  if (answer) *answer = r;
  return writer.CloseToDataStream();
}

class LookAtStreamTest : public animtest::HandleWorld {};

TEST_F(LookAtStreamTest, ALookAtStoresExactlyItsAnimationPartAndKeepsItsMembersOnRead) {
  Procedural_LookAt lookAt;
  lookAt.mLength = 2.5f;
  lookAt.SetHostNode(String("Head"));
  lookAt.mTargetAgent = String("cam");
  lookAt.mTargetOffset = Vector3(1, 2, 3);

  // A plain animation with the same length and an equal value. If both give the same bytes, the
  // look-at adds nothing of its own to the stream.
  Animation part;
  part.mLength = 2.5f;
  // A copy, because each animation needs a value of its own.
  Value* same = new Procedural_LookAt_Value(*lookAt.GetLookValue());
  ASSERT_TRUE(part.AddValue(same));
  int32_t answer = 0;
  const std::vector<uint8_t> written = animtest::MainSection(Write(lookAt, &answer));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(written, animtest::MainSection(Write(part)));

  Procedural_LookAt back;
  // These differ from the members of the written look-at, so any member taken from the stream
  // would show. mHostNode is assigned directly, not through SetHostNode, so the symbols checked
  // further down have to come from the read.
  back.mHostNode = String("Neck");
  back.mTargetAgent = String("cat");
  back.mbUsePrivateNode = false;
  const ReadResult r = Read(Write(lookAt), back);
  EXPECT_EQ(r.mAnswer, 1);
  EXPECT_EQ(r.mErrors, 0);
  EXPECT_EQ(back.mLength, 2.5f);
  ASSERT_EQ(back.GetValueCount(), 1);
  ASSERT_NE(back.GetLookValue(), nullptr);
  // The back pointer is not a stored thing: after reading, the value must belong to the object
  // read into.
  EXPECT_EQ(back.GetLookValue()->mpLookAt, &back);
  EXPECT_EQ(back.GetLookValue()->mName, lookAt.GetLookValue()->mName);
  EXPECT_EQ(back.mHostNode, String("Neck")) << "members are not stored";
  EXPECT_EQ(back.mTargetAgent, String("cat"));
  EXPECT_FALSE(back.mbUsePrivateNode);
  // The derived names follow the host kept in back, "Neck", not the "Head" of the written look-at.
  EXPECT_EQ(back.mHostNodeSymbol, Symbol("neck"));
  Symbol privateName("neck");
  privateName.Concat(":procedural look");
  EXPECT_EQ(back.mPrivateNodeName, privateName);
  // Writing back gives the same bytes although its host, target and node mode differ from those of
  // the first look-at.
  EXPECT_EQ(animtest::MainSection(Write(back)), written);

  // A copy owns its own value, pointing back at the copy.
  Procedural_LookAt copy(back);
  ASSERT_NE(copy.GetLookValue(), nullptr);
  EXPECT_NE(copy.GetLookValue(), back.GetLookValue());
  // Were the pointer copied as it stands, the new value would compute its look from back's
  // settings and dangle once back is gone.
  EXPECT_EQ(copy.GetLookValue()->mpLookAt, &copy);
}

// A look-at must hold exactly one value of its own look class. Both directions are tried: reading
// such a stream, and writing a look-at brought into the same state.
TEST_F(LookAtStreamTest, StreamsWithoutExactlyOneLookValueAreRefusedWithAReport) {
  struct Case {
    const char* mWhat;
    std::vector<Value*> mValues;
  };
  const Case cases[] = {
      {"no value", {}},
      {"two look values", {new Procedural_LookAt_Value, new Procedural_LookAt_Value}},
      {"a value of another class", {new SingleVector3Value(Vector3(1, 2, 3))}},
      {"an eyes value", {new Procedural_Eyes_Value}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Animation stored;
    stored.mLength = 1.0f;
    // stored lasts until the end of the iteration, so the values can be visited again below to
    // make their counterparts.
    for (Value* v : c.mValues) ASSERT_TRUE(stored.AddValue(v));
    Ptr<DataStream> data = Write(stored);
    Procedural_LookAt back;
    const ReadResult r = Read(data, back);
    EXPECT_EQ(r.mAnswer, 0);
    EXPECT_GE(r.mErrors, 1);
    // A refused read also removes the value the look-at was constructed with, so GetLookValue
    // gives null afterwards.
    EXPECT_EQ(back.GetValueCount(), 0) << "nothing half-read is kept";
    EXPECT_EQ(back.GetLookValue(), nullptr);

    // The same set of values cannot be written as a look-at either.
    Procedural_LookAt wrong;
    // A new look-at already holds its look value. Clearing it leaves just the values of the case.
    wrong.Clear();
    for (Value* v : c.mValues) {
      // Creates a default object of the same class. The contents do not matter, since the refusal
      // depends on number and class.
      Value* copy = static_cast<Value*>(v->GetTypeDescription()->New());
      ASSERT_NE(copy, nullptr);
      ASSERT_TRUE(wrong.AddValue(copy));
    }
    // Preset to -1, so a write that never got as far as serializing is not mistaken for a refusal.
    int32_t answer = -1;
    Write(wrong, &answer);
    EXPECT_EQ(answer, 0);
  }
}

TEST_F(LookAtStreamTest, EyesStoreNothingAndCopiesKeepTheirNamesAndSettings) {
  ProceduralEyes eyes;
  ASSERT_EQ(eyes.GetValueCount(), 3);
  const char* names[] = {"eye_left", "eye_right", "head"};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(eyes.mpValues[i], nullptr);
    EXPECT_EQ(eyes.GetValue(i), eyes.mpValues[i]);
    EXPECT_EQ(eyes.mpValues[i]->mName, Symbol(names[i]));
    EXPECT_EQ(eyes.mpValues[i]->GetKindByte(), Animation::kKindBone);
    // The two eye values ramp their contribution; the head value does not and takes a fixed weight
    // instead.
    EXPECT_EQ(eyes.mpValues[i]->mbContributionRamp, i < 2);
  }
  EXPECT_EQ(eyes.mLength, 1.0f);
  // Reading mirrors this: the four junk bytes below are not taken for data, the answer is still 1
  // and the three values stay.
  EXPECT_EQ(animtest::MainSection(Write(eyes)), std::vector<uint8_t>{});
  ProceduralEyes back;
  const std::vector<uint8_t> junk = {1, 2, 3, 4};
  MetaStream w;
  ASSERT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("junk.eyes")), 0));
  w.Serialize(const_cast<uint8_t*>(junk.data()), 4);
  EXPECT_EQ(Read(w.CloseToDataStream(), back).mAnswer, 1);
  EXPECT_EQ(back.GetValueCount(), 3);

  eyes.mpValues[1]->mName = Symbol("eye_frame");
  eyes.mThirdValueWeight = 0.3f;
  ProceduralEyes copy(eyes);
  EXPECT_EQ(copy.mpValues[1]->mName, Symbol("eye_frame"));
  EXPECT_NE(copy.mpValues[1], eyes.mpValues[1]);
  // As with the look-at, copied values must point at the copy, or they would use the settings of
  // the source.
  EXPECT_EQ(copy.mpValues[1]->mpOwner, &copy);
  EXPECT_EQ(copy.mThirdValueWeight, 0.3f);
  float length = 0.0f;
  // Asks for the length by way of the type description, so the operation must be registered for
  // this class. The answer 1 means it was handled.
  EXPECT_EQ(Meta::PerformOperation(&copy, GetTypeDescription<ProceduralEyes>(), nullptr, eMetaOp_GetLength, &length),
            1);
  EXPECT_EQ(length, 1.0f);
}

// --- Eyes ---------------------------------------------------------------------------------------------

TEST(EyesAngles, TheConeLimitsAndStraightUpGivesNoSidewaysTurn) {
  ProceduralEyes eyes;
  struct Case {
    const char* mWhat;
    Vector3 mDirection;
    float mPitch;  // degrees, up positive
    float mYaw;
  };
  // The limits are 40 to either side, 35 up and 20 down. Straight behind goes to the right-hand
  // limit of 40, unlike the look-at, where the same direction gives yaw 0. A vertical or zero
  // direction has no sideways part and gives yaw 0.
  const Case cases[] = {
      {"straight ahead", Vector3(0, 0, 1), 0.0f, 0.0f},
      {"90 degrees right", Vector3(1, 0, 0), 0.0f, 40.0f},
      {"90 degrees left", Vector3(-1, 0, 0), 0.0f, -40.0f},
      {"straight above", Vector3(0, 1, 0), 35.0f, 0.0f},
      {"straight below", Vector3(0, -1, 0), -20.0f, 0.0f},
      {"inside the cone", Direction(15.0f, 10.0f), 10.0f, 15.0f},
      {"behind", Vector3(0, 0, -1), 0.0f, 40.0f},
      {"no direction", Vector3(0, 0, 0), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ExpectSameRotation(eyes.RotationFor(c.mDirection), Euler(c.mPitch, c.mYaw));
  }
}

class EyesTest : public scenetest::CameraSceneFixture {
 protected:
  void SetUp() override {
    CameraSceneFixture::SetUp();
    InitOnesTable();
    RegisterValueMixerFactories();
  }
  void TearDown() override {
    // The same order as in LookAtTest: own references, KillAll, the scene, and the final
    // collection last.
    mControllers.clear();
    PC::KillAll();
    CameraSceneFixture::TearDown();
    PC::DeleteReleased();
  }
  // An agent at the origin whose eye frame "eye_right" is 1.6 up.
  Agent* Face(const char* name) {
    Ptr<Agent> agent = MakeAgent(name);
    // The head is the root at 1.5 and both eyes sit 0.1 above it, which puts the eye frame at 1.6.
    Skeleton& s = mSkeletons.emplace_back(skeltest::MakeSkeleton(
        {{"head", -1, Vector3(0, 1.5f, 0)},
         {"eye_left", 0, Vector3(0, 0.1f, 0)},
         {"eye_right", 0, Vector3(0, 0.1f, 0)}}));
    s.ComputeDerivedData();
    s.CreateInstance(agent.get(), Ptr<Node>(agent->GetNode()), Handle<Skeleton>());
    return agent.get();
  }
  PC* SetUpEyes(ProceduralEyes& eyes, Agent* agent) {
    Ptr<PC> c(new PC());
    c->SetLength(1.0f);
    c->SetActive(true);
    mControllers.push_back(c);
    ProceduralChoreSetup setup;
    setup.mpAgent = agent;
    setup.mpController = c.get();
    SkeletonInstance* instance = SkeletonInstance::FindOn(agent);
    PC* controller = c.get();
    // There is no null check here, so the agent must come from Face, which gives it a skeleton
    // instance.
    setup.mAddValue = [instance, controller](Value* v) { return instance->AddAnimatedValue(controller, v); };
    EXPECT_EQ(eyes.AddToChore(setup), 1);
    return controller;
  }
  std::vector<Ptr<PC>> mControllers;
  std::deque<Skeleton> mSkeletons;
  ProceduralEyes mEyes;  // outlives the agents' mixers, as a playing chore keeps its resources
};

TEST_F(EyesTest, EyesTurnTowardsTheCameraWithRampedAndFixedWeights) {
  Agent* camera = MakeCameraAgent("camera one");
  ASSERT_NE(camera, nullptr);
  // The eyes take their camera from the bottom scene. If that is not this fixture's scene, the
  // expected angles would not apply.
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Agent* early = Face("early");
  ProceduralEyes& eyes = mEyes;
  PC* earlyController = SetUpEyes(eyes, early);
  // Runs before PushCamera. A scene without a camera gives the identity, not the look at the
  // origin used when there is no scene at all.
  ExpectSameRotation(eyes.ComputeLookRotation(earlyController), Quaternion());  // a scene without a camera
  mScene.PushCamera(CameraOf(camera));
  ASSERT_NE(mScene.GetActiveCamera(), nullptr);
  ASSERT_EQ(mScene.GetActiveCamera()->GetAgent().get(), camera);
  // Placed relative to the eye frame of an agent at the origin, 3 away at yaw -25 and pitch 5.
  // Both are inside the cone, so the guard's look is not clamped.
  camera->GetNode()->SetLocalPosition(Vector3(0, 1.6f, 0) + Direction(-25.0f, 5.0f) * 3.0f);

  Agent* guard = Face("guard");
  Agent* maid = Face("maid");
  maid->GetNode()->SetLocalPosition(Vector3(0, 0, 6));  // the camera is behind the maid, to her left
  PC* guardController = SetUpEyes(eyes, guard);
  PC* maidController = SetUpEyes(eyes, maid);
  EXPECT_EQ(eyes.mpValues[2]->mFixedWeight, 0.1f);

  ExpectSameRotation(eyes.ComputeLookRotation(guardController), Euler(5.0f, -25.0f));
  // The maid's yaw runs into the limit of -40, so her w is around 0.94 against about 0.975 for the
  // guard, far more than the margin.
  EXPECT_FALSE(std::fabs(eyes.ComputeLookRotation(maidController).w - Euler(5.0f, -25.0f).w) < 1e-3f)
      << "each controller keeps its own agent";

  struct Case {
    int32_t mValue;
    float mContribution;
    float mRotationContribution;
  };
  // At contribution 0.05 the ramp halves the eyes' share, 0.5 * 0.05 = 0.025, while at 0.5 it
  // passes it whole. The head is scaled by its fixed 0.1 at both points, giving 0.005 and 0.05.
  const Case cases[] = {
      {0, 0.05f, 0.5f * 0.05f}, {1, 0.05f, 0.5f * 0.05f}, {2, 0.05f, 0.1f * 0.05f},
      {0, 0.5f, 0.5f},          {2, 0.5f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.mValue << " at " << c.mContribution);
    ComputedValue<Transform> record = animtest::Record<Transform>();
    eyes.mpValues[c.mValue]->ComputeValue(&record, guardController, 0.0f, &c.mContribution);
    EXPECT_NEAR(record.mRotationContribution, c.mRotationContribution, 1e-6f);
    // Translation contributes nothing, so these values cannot shift a joint. The pose check below
    // relies on it.
    EXPECT_EQ(record.mTranslationContribution, 0.0f);
    // The weights go into the contribution alone; the rotation in the record is the full look for
    // each of the three values.
    ExpectSameRotation(record.mValue.mRot, Euler(5.0f, -25.0f));
  }

  // The eyes turn in the pose; the eyes keep their place.
  SkeletonInstance::FindOn(guard)->Update(false, true);
  Node* eye = SkeletonInstance::FindOn(guard)->FindNode(Symbol("eye_left"))->GetNode();
  // Read after mixing through the skeleton, with a wider tolerance than the direct checks above.
  ExpectSameRotation(eye->mLocalXform.mRot, Euler(5.0f, -25.0f), 1e-3f);
  ExpectNear(eye->mLocalXform.mTrans, Vector3(0, 0.1f, 0));

  // Without the agent, the identity.
  Ptr<Agent> doomed(guard);
  // The controller outlives the agent here, so the lookup through it must notice that the agent is
  // gone. A null controller is answered the same way.
  Agent::Destroy(doomed);
  ExpectSameRotation(eyes.ComputeLookRotation(guardController), Quaternion());
  ExpectSameRotation(eyes.ComputeLookRotation(nullptr), Quaternion());
}

}  // namespace

}  // namespace lookattest
