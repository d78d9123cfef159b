// The path mover's forward speed: one transform value evaluated under a
// controller on top of a base (weights, contribution, the additive part in
// the blended frame), the walk animation's "relativeNode" read under the
// mover's own velocity controller (so the walk animator's speed scale does
// not reach the path), and the members its description names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "chore/AnimOrChore.h"
#include "chore/WalkAnimator.h"
#include "handles/ComputedValue.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathMover.h"
#include "navigation/paths/WalkPath.h"
#include "platform/base/OnesTable.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"
#include "WalkBoxTestSupport.h"

namespace pathmovertest {

using PC = PlaybackController;

// A transform value that answers a fixed record and remembers what it was
// evaluated under.
class ProbeValue : public AnimationValueInterfaceBase {
 public:
  explicit ProbeValue(const char* name) : AnimationValueInterfaceBase(Symbol(name), 0) {}
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Transform>(); }
  // Copies the probe's fields into the record and notes the controller and time it was called
  // with. The cast holds only for a ComputedValue<Transform>, the record that belongs to the type
  // GetValueType reports. The two contributions are the value's own weights, which the evaluation
  // multiplies with the controller's contribution.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float*) override {
    auto& record = *static_cast<ComputedValue<Transform>*>(pRecord);
    record.mValue = mAbsolute;
    record.mAdditiveValue = mAdditive;
    record.mTranslationContribution = mTranslationWeight;
    record.mRotationContribution = mRotationWeight;
    mpSeenController = controller;
    mSeenTime = time;
  }
  Transform mAbsolute;
  Transform mAdditive;
  float mTranslationWeight = 1.0f;
  float mRotationWeight = 1.0f;
  // Stays null until ComputeValue runs, which is how the inactive case shows that the value was
  // never asked.
  PlaybackController* mpSeenController = nullptr;
  float mSeenTime = -1.0f;
};

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST(EvaluateTransformValue, BlendsByWeightAndContributionThenAddsInTheBlendedFrame) {
  // The components run x, y, z, w. Sine and cosine of the 45 degree half angle are both 0.7071.
  // The check below pins the turning direction before the table relies on it.
  const Quaternion quarterTurn(0.0f, 0.70710678f, 0.0f, 0.70710678f);  // a quarter turn about +y
  ExpectNear(Quaternion::RotateVector(Vector3(1, 0, 0), quarterTurn), Vector3(0, 0, -1), "+x goes to -z");
  const Transform base(Quaternion(), Vector3(1.0f, 0.0f, 0.0f));
  struct Case {
    const char* mWhat;
    bool mbActive;
    float mContribution, mTranslationWeight, mRotationWeight;
    Vector3 mAdditive;
    Vector3 mTranslation;      // expected
    bool mbTurned;             // expected rotation: the quarter turn, else identity
  };
  // The probe's absolute is a quarter turn at (3, 0, 0), the base is unturned at (1, 0, 0). In the
  // third case the translation weight is 0.5 * 0.5 = 0.25, so x = 1 + 0.25 * (3 - 1) = 1.5, and
  // rotation weight 0 keeps the base's heading. In the fourth the additive (1, 0, 0) is turned to
  // (0, 0, -1) before it is added to (3, 0, 0). In the last both weights are 0, so the additive
  // lands unturned on the base: 1 + 1 = 2.
  const Case cases[] = {
      {"inactive: the base", false, 1.0f, 1.0f, 1.0f, Vector3(0, 0, 0), Vector3(1, 0, 0), false},
      {"full weight", true, 1.0f, 1.0f, 1.0f, Vector3(0, 0, 0), Vector3(3, 0, 0), true},
      {"weight times contribution", true, 0.5f, 0.5f, 0.0f, Vector3(0, 0, 0), Vector3(1.5f, 0, 0), false},
      {"additive in the turned frame", true, 1.0f, 1.0f, 1.0f, Vector3(1, 0, 0), Vector3(3, 0, -1), true},
      {"additive on the base alone", true, 1.0f, 0.0f, 0.0f, Vector3(1, 0, 0), Vector3(2, 0, 0), false},
  };
  for (const Case& c : cases) {
    ProbeValue value("relativeNode");
    value.mAbsolute = Transform(quarterTurn, Vector3(3.0f, 0.0f, 0.0f));
    value.mAdditive = Transform(Quaternion(), c.mAdditive);
    value.mTranslationWeight = c.mTranslationWeight;
    value.mRotationWeight = c.mRotationWeight;
    Ptr<PC> controller(new PC());
    controller->SetLength(2.0f);
    controller->SetContribution(c.mContribution);
    // The inactive case has full weights too, so only the missing Play can make its result the
    // bare base.
    if (c.mbActive) controller->Play();
    controller->SetTime(0.75f);
    const Transform result = EvaluateTransformValue(&value, base, controller.get());
    ExpectNear(result.mTrans, c.mTranslation, c.mWhat);
    // Rotations are compared by where they send +x, so a quaternion and its negation, which are
    // the same rotation, both pass.
    ExpectNear(Quaternion::RotateVector(Vector3(1, 0, 0), result.mRot), c.mbTurned ? Vector3(0, 0, -1) : Vector3(1, 0, 0),
               c.mWhat);
    if (c.mbActive) {
      EXPECT_EQ(value.mpSeenController, controller.get()) << c.mWhat;
      EXPECT_FLOAT_EQ(value.mSeenTime, 0.75f) << c.mWhat;
    } else {
      EXPECT_EQ(value.mpSeenController, nullptr) << "not evaluated";
    }
    controller->Kill();
  }
  PC::DeleteReleased();
}

// Sets up a walker with a walk animator in the middle row of an unbroken 20 by 3 floor, so a walk
// to x = 15.5 is a straight 15 units. The tests create the mover themselves, after choosing
// whether the walker gets a forward animation.
class PathMoverTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    WalkAnimator::ResetPriorities();
    auto* boxes = new WalkBoxes(MakeGridBoxes(20, 3, [](int, int) { return true; }));
    mBoxes = Handle<WalkBoxes>(HandleTable::Get()->CreateHandleForObject(boxes, GetTypeDescription<WalkBoxes>(), true,
                                                                         Symbol("floor.wbox")));
    mScene.SetWalkBoxes(mBoxes);
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Walk>/"), mFolder.Sub(""), false);
    Handle<PropertySet> record;
    mWalker = MakeAgent("Walker", &record);
    // The module's keys are in the walker's properties before the animator is attached to the
    // agent.
    WalkAnimator::FillModuleProperties(*record.Get());
    mWalker->GetNode()->SetLocalPosition(Vector3(0.5f, 0.0f, 1.5f));
    mWalk = new WalkAnimator;
    ASSERT_TRUE(mWalker->GetNode()->AddObjData(mWalk, Symbol()));
    mWalk->SetAgent(mWalker);
  }
  void TearDown() override {
    // Controllers end first, while the scene and the walker still exist. The scene then drops its
    // walk boxes before they are unloaded, and the record is fetched while mBoxes still refers to
    // it.
    PC::KillAll();
    mScene.SetWalkBoxes(Handle<WalkBoxes>());
    if (HandleObjectInfo* info = mBoxes.GetHandleObjectInfo()) {
      info->SetNonPurgable(false);
      info->Unload();
    }
    mBoxes.Clear();
    mLocation = nullptr;
    SceneFixture::TearDown();
    PC::DeleteReleased();
    WalkAnimator::ResetPriorities();
  }

  // The walker's forward animation: one "relativeNode" probe that strides
  // `stride` forward per second.
  ProbeValue* SetForwardAnimation(float stride) {
    // The returned probe is borrowed: it belongs to the animation placed in the cache, so a caller
    // must not delete it. Its transform is the same at every time, which makes the stride the
    // speed itself.
    auto* animation = new Animation;
    animation->mLength = 1.0f;
    auto* probe = new ProbeValue("relativeNode");
    probe->mAbsolute = Transform(Quaternion(), Vector3(0.0f, 0.0f, stride));
    animation->AddValue(probe);
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol("walk.anm")), animation, GetTypeDescription<Animation>());
    h.GetHandleObjectInfo()->SetLocation(mLocation);  // values compare by resource address
    AnimOrChore value;
    value.SetAnimation(Handle<Animation>(h));
    mWalker->GetAgentProperties()->SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Forward"), &value, true);
    // Key callbacks are deferred, so they are run here to let the new animation take effect before
    // a test starts walking.
    PropertySet::ProcessDeferredCallbacks();
    return probe;
  }

  Handle<WalkBoxes> mBoxes;
  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
  Ptr<Agent> mWalker;
  WalkAnimator* mWalk = nullptr;
};

// The walk animator's speed scale makes its own cycle faster; the path speed
// is the animation's stride read in the mover's own time.
TEST_F(PathMoverTest, TheForwardSpeedIsTheStrideUnderTheMoversOwnController) {
  ProbeValue* probe = SetForwardAnimation(2.0f);
  // If this scale leaked into the path, the speed below would be 6 instead of 2.
  mWalk->StoreWalkSpeedScale(3.0f);
  PathMover* mover = PathMover::GetOrCreate(mWalker.get());
  ASSERT_NE(mover, nullptr);
  mover->SetAgent(mWalker);
  ASSERT_TRUE(mover->mpVelocityController);
  EXPECT_EQ(mover->mpVelocityController->mName, Symbol("Walker - Path mover forward velocity controller"));
  ASSERT_TRUE(mover->PathTo(Vector3(15.5f, 0.0f, 1.5f)));

  PC* forward = mWalk->mpForwardController.get();
  ASSERT_NE(forward, nullptr);
  // An unusual contribution, neither 0 nor 1, shows that the mover puts back the value it found
  // and not a default.
  forward->SetContribution(0.25f);
  const bool forwardActive = forward->HasFlag(PC::eActive);
  for (int32_t frame = 1; frame <= 3; ++frame) {
    mover->StepWith(0.1f);
    EXPECT_FLOAT_EQ(mover->mSpeed, 2.0f) << "frame " << frame;
    EXPECT_NEAR(mover->mDistanceAlongPath, 0.2f * static_cast<float>(frame), 1e-5f) << "frame " << frame;
    EXPECT_EQ(probe->mpSeenController, mover->mpVelocityController.get());
    EXPECT_NEAR(probe->mSeenTime, 0.1f * static_cast<float>(frame), 1e-5f) << "the mover's own time";
  }
  EXPECT_FLOAT_EQ(forward->mContribution, 0.25f) << "the walk animator's hold is released";
  EXPECT_EQ(forward->HasFlag(PC::eActive), forwardActive);

  // The scale counts twice: the speed drops from 2 to 1, and the 0.1 second step shrinks to 0.05.
  // The step therefore adds 1 * 0.05 to the 0.6 already walked, a quarter of the usual 0.2.
  mScene.mTimeScale = 0.5f;
  mover->StepWith(0.1f);
  EXPECT_FLOAT_EQ(mover->mSpeed, 1.0f) << "the scene's time scale slows the stride";
  EXPECT_NEAR(mover->mDistanceAlongPath, 0.6f + 0.05f, 1e-5f);
}

// The game flushes its object cache in the middle of a walk: the walk goes
// on at its animation's stride to the path's end, and its controller ends.
TEST_F(PathMoverTest, AWalkGoesOnAcrossAFlush) {
  SetForwardAnimation(2.0f);
  PathMover* mover = PathMover::GetOrCreate(mWalker.get());
  ASSERT_NE(mover, nullptr);
  mover->SetAgent(mWalker);
  // Holding the controller keeps it readable after the walk has ended, for the finished check
  // below.
  const Ptr<PC> walk = mover->PathTo(Vector3(15.5f, 0.0f, 1.5f));
  ASSERT_TRUE(walk);
  mover->StepWith(0.1f);
  Cache().FlushAll();
  for (int32_t frame = 0; frame < 3; ++frame) {
    mover->StepWith(0.1f);
    EXPECT_FLOAT_EQ(mover->mSpeed, 2.0f) << "frame " << frame;
  }
  // Four steps of 0.2 are done, so about 71 more cover the remaining 14.2 units. The limit of 200
  // keeps a stalled walk from looping forever.
  for (int32_t frame = 0; frame < 200 && mover->GetPath(); ++frame) mover->StepWith(0.1f);
  EXPECT_EQ(mover->GetPath(), nullptr) << "the walk reached its end";
  EXPECT_TRUE(walk->HasFlag(PC::eFinished));
  EXPECT_TRUE(mScene.mhWalkBoxes.IsLoaded()) << "the scene's walk boxes stay";
}

// An agent whose walk animation has no forward motion walks at 1 unit per
// second of scaled time.
TEST_F(PathMoverTest, WithoutAForwardMotionTheSpeedIsOne) {
  PathMover* mover = PathMover::GetOrCreate(mWalker.get());
  ASSERT_NE(mover, nullptr);
  mover->SetAgent(mWalker);
  ASSERT_TRUE(mover->PathTo(Vector3(15.5f, 0.0f, 1.5f)));
  // The mover's scale stretches the step and leaves mSpeed alone: 1 * (0.1 * 2) = 0.2.
  mover->mScale = 2.0f;
  mover->StepWith(0.1f);
  EXPECT_FLOAT_EQ(mover->mSpeed, 1.0f);
  EXPECT_NEAR(mover->mDistanceAlongPath, 0.2f, 1e-6f);
}

TEST(PathMoverDescription, NamesThePathAndTheController) {
  RegisterEngineTypes();
  // The comparison includes the order. The velocity controller is a member of the mover but is not
  // described, so it does not appear here.
  const std::vector<std::string> expected = {"Baseclass_Animation", "mpAgent", "mpPath", "mpController", "mbRun",
                                             "mScale", "mSpeed", "mDistanceAlongPath", "mMaxDistanceToTravel"};
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<PathMover>()), expected);
}

}  // namespace pathmovertest
