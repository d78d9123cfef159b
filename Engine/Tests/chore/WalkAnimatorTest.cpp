// The walk animator: its module defaults, the priorities and random scales of
// its looping controllers, the walk cycle driven by the agent's movement
// (thresholds, fades, the forward rate, walking backwards, jumps), hidden
// agents, talking, and the agent going away while its controllers end.
#include <gtest/gtest.h>

#include <cmath>

#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/ComputedValue.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/WalkAnimator.h"
#include "platform/EngineTestSupport.h"
#include "platform/OnesTable.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"

namespace {

using PC = PlaybackController;

// A "relativeNode" that always answers the same placement.
class FixedTransform : public AnimationValueInterfaceBase {
 public:
  explicit FixedTransform(const Vector3& position) : AnimationValueInterfaceBase(Symbol("relativeNode"), 0) {
    mValue = Transform(Quaternion(), position);
  }
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Transform>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float*) override {
    auto& record = *static_cast<ComputedValue<Transform>*>(pRecord);
    record.mValue = mValue;
    record.mTranslationContribution = record.mRotationContribution = 1.0f;
  }
  Transform mValue;
};

class WalkAnimatorTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    WalkAnimator::ResetPriorities();
    mGuard = MakeAgent("Guard", &mRecord);
    WalkAnimator::FillModuleProperties(*mRecord.Get());
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Walk>/"), mFolder.Sub(""), false);
    mWalk = new WalkAnimator;
    ASSERT_TRUE(mGuard->GetNode()->AddObjData(mWalk, Symbol()));
    mWalk->SetAgent(mGuard);
  }
  void TearDown() override {
    PC::KillAll();
    mLocation = nullptr;
    SceneFixture::TearDown();
    PC::DeleteReleased();
    WalkAnimator::ResetPriorities();
  }

  // An animation of one property curve, with a "relativeNode" moving
  // `stride` forward when stride is not 0.
  Handle<Animation> MakeAnimation(const char* name, float length = 1.0f, float stride = 0.0f) {
    auto* animation = new Animation;
    animation->mLength = length;
    animation->AddValue(choretest::Base(choretest::Curve("Glow", AnimationManager::eKindProperty, {{0, 1}})));
    if (stride != 0.0f) animation->AddValue(new FixedTransform(Vector3(0.0f, 0.0f, stride)));
    return Handle<Animation>(Located(Cache().AddObject(ResourceAddress(Symbol(name)), animation,
                                                       GetTypeDescription<Animation>())));
  }
  // Values compare by resource address, which needs a location.
  HandleBase Located(HandleBase h) {
    h.GetHandleObjectInfo()->SetLocation(mLocation);
    return h;
  }
  template <class T>
  void SetKey(const char* key, const T& value) {
    mGuard->GetAgentProperties()->SetKeyValue<T>(Symbol(key), &value, true);
    PropertySet::ProcessDeferredCallbacks();
  }
  void SetAnim(const char* key, const Handle<Animation>& animation) {
    AnimOrChore value;
    value.SetAnimation(animation);
    SetKey<AnimOrChore>(key, value);
  }
  // Moves the guard by d (its own frame is the world's) and runs one frame.
  void Step(float dz, float step = 0.1f) {
    Node* node = mGuard->GetNode();
    node->SetLocalPosition(node->mLocalXform.mTrans + Vector3(0.0f, 0.0f, dz));
    node->Invalidate();
    mWalk->UpdateWith(step);
  }
  PC* Forward() const { return mWalk->mpForwardController.get(); }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  WalkAnimator* mWalk = nullptr;
};

TEST_F(WalkAnimatorTest, ModuleFileAndConstructorDefaultsDiffer) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WalkAnimator::WriteModuleProperties(location));
  PropertySet module;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_walk_animator.prop", module));
  const struct {
    const char* key;
    float value;
  } floats[] = {{"Walk Animation - Fade In Time", 0.1f}, {"Walk Animation - Fade Out Time", 0.1f},
                {"Turn Dampen", 12.5f},                  {"Idle Force Start", -1.0f},
                {"Forward Scale Min Clamp", 1.0f},       {"Walk Speed Scale", 1.0f},
                {"Walk Animator - Max Walk Speed", 1e9f}};
  for (const auto& row : floats) {
    const float* value = module.GetKeyValuePtr<float>(Symbol(row.key), false);
    ASSERT_NE(value, nullptr) << row.key;
    EXPECT_EQ(*value, row.value) << row.key;
  }
  const TRange<float>* range = module.GetKeyValuePtr<TRange<float>>(Symbol("Idle Scale Range"), false);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->min, 0.85f);
  EXPECT_EQ(range->max, 1.15f);
  const Vector3* eyes = module.GetKeyValuePtr<Vector3>(Symbol("Eye Look-At Position"), false);
  ASSERT_NE(eyes, nullptr);
  EXPECT_EQ(eyes->z, 1.5f);

  // A fresh module keeps its own maximum until the keys run.
  WalkAnimator fresh;
  EXPECT_EQ(fresh.mMaxWalkSpeed, 1000000.0f);
  EXPECT_EQ(mWalk->mMaxWalkSpeed, 1e9f);
  EXPECT_EQ(WalkAnimator::GetList().GetTail(), &fresh);
}

TEST_F(WalkAnimatorTest, LoopingControllersTakeTheirPrioritiesAndRandomScales) {
  Handle<Animation> idle = MakeAnimation("idle.anm", 2.0f);
  SetAnim("Walk Animation - Idle", idle);
  SetAnim("Walk Animation - Idle Face", MakeAnimation("face.anm", 2.0f));
  SetAnim("Walk Animation - Eyes", MakeAnimation("eyes.anm", 2.0f));
  SetAnim("Walk Animation - Forward", MakeAnimation("walk.anm", 1.0f, 2.0f));

  ASSERT_TRUE(mWalk->mpIdleController && mWalk->mpFaceIdleController && mWalk->mpEyeController && Forward());
  EXPECT_EQ(mWalk->mpIdleController->mPriority, -1000);
  EXPECT_EQ(mWalk->mpFaceIdleController->mPriority, -1001);
  EXPECT_EQ(mWalk->mpEyeController->mPriority, -1000);
  EXPECT_EQ(Forward()->mPriority, -599);
  EXPECT_TRUE(mWalk->mpIdleController->HasFlag(PC::ePlaying | PC::eActive));
  EXPECT_FALSE(Forward()->HasFlag(PC::eActive)) << "the walk cycle waits for movement";
  EXPECT_EQ(Forward()->mContribution, 0.0f);
  EXPECT_NE(mWalk->mpForwardRelativeNode, nullptr);
  // The module's idle range draws the idle's scale; the face and eyes draw in [0.85, 1.15).
  for (PC* c : {mWalk->mpIdleController.get(), mWalk->mpFaceIdleController.get(), mWalk->mpEyeController.get()}) {
    EXPECT_GE(c->mTimeScale, 0.85f);
    EXPECT_LT(c->mTimeScale, 1.15f);
    EXPECT_GE(c->mTime, 0.0f);
    EXPECT_LT(c->mTime, 2.0f);
  }

  // The same animation again leaves the running controller and its draw alone.
  PC* before = mWalk->mpIdleController.get();
  const float scale = before->mTimeScale;
  SetAnim("Walk Animation - Idle", idle);
  EXPECT_EQ(mWalk->mpIdleController.get(), before);
  EXPECT_EQ(before->mTimeScale, scale);

  // A forced start plays the idle at its own speed from that time.
  SetKey<float>("Idle Force Start", 0.5f);
  SetAnim("Walk Animation - Idle", MakeAnimation("idle2.anm", 2.0f));
  EXPECT_EQ(mWalk->mpIdleController->mTimeScale, 1.0f);
  EXPECT_FLOAT_EQ(mWalk->mpIdleController->mTime, 0.5f);
  EXPECT_TRUE(before->HasFlag(PC::eFinished)) << "the replaced idle is killed";

  // The second scheme applies to controllers made afterwards only.
  WalkAnimator::UsePrioritiesVer2();
  EXPECT_EQ(Forward()->mPriority, -599);
  SetAnim("Walk Animation - Forward", MakeAnimation("walk2.anm", 1.0f, 2.0f));
  SetAnim("Walk Animation - Eyes", MakeAnimation("eyes2.anm", 2.0f));
  EXPECT_EQ(Forward()->mPriority, -549);
  EXPECT_EQ(mWalk->mpEyeController->mPriority, -548);
  EXPECT_EQ(WalkAnimator::GetPriorityMode(), 3u);
}

TEST_F(WalkAnimatorTest, MovementDrivesTheWalkCycle) {
  SetAnim("Walk Animation - Forward", MakeAnimation("walk.anm", 1.0f, 2.0f));
  SetKey<float>("Walk Animator - Max Walk Speed", 5.0f);
  ASSERT_TRUE(Forward());

  // Speed thresholds (step 0.1, so a move of d is a speed of 10 d).
  const struct {
    float dz;
    bool walking;
  } speeds[] = {{0.00001f, false}, {0.5f, true}, {0.50001f, false}, {0.0f, false}};
  for (const auto& row : speeds) {
    PC* c = Forward();
    c->SetContribution(0.0f);
    c->Stop();
    Step(row.dz);
    EXPECT_EQ(c->HasFlag(PC::eActive), row.walking) << row.dz;
  }

  // One unit per second against a stride of two: the cycle runs at half speed
  // and fades in over 0.1 s (fade times of the module).
  Forward()->SetTime(0.0f);
  Step(0.1f);
  EXPECT_FLOAT_EQ(Forward()->mTime, 0.05f);
  EXPECT_FLOAT_EQ(Forward()->mContribution, 1.0f);
  EXPECT_NEAR(mWalk->GetForwardAnimVelocity().z, 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(Forward()->mContribution, 1.0f) << "sampling restores the contribution";

  // Backwards: the time runs down and wraps below 0.
  Forward()->SetTime(0.02f);
  Step(-0.1f);
  EXPECT_NEAR(Forward()->mTime, 0.97f, 1e-5f);

  // Standing: it fades out with its time held, then stops at 0.
  Step(0.0f);
  EXPECT_FLOAT_EQ(Forward()->mContribution, 0.0f);
  EXPECT_TRUE(Forward()->HasFlag(PC::eActive));
  Step(0.0f);
  EXPECT_FALSE(Forward()->HasFlag(PC::eActive));
  EXPECT_EQ(Forward()->mTime, 0.0f);

  // A jump stops it at once, whatever the distance.
  Step(0.1f);
  ASSERT_TRUE(Forward()->HasFlag(PC::eActive));
  mWalk->IgnoreNextMove();
  Step(3.0f);
  EXPECT_FALSE(Forward()->HasFlag(PC::eActive));
  EXPECT_FALSE(mWalk->mbIgnoreNextMove);

  // A frozen scene changes nothing, not even the previous position.
  mScene.mTimeScale = 0.0f;
  const Vector3 before = mWalk->mPrevPos;
  Step(0.1f);
  EXPECT_EQ(mWalk->mPrevPos.z, before.z);
  mScene.mTimeScale = 1.0f;
  Step(0.0f);
  EXPECT_TRUE(Forward()->HasFlag(PC::eActive)) << "the first frame after measures the whole move";
}

TEST_F(WalkAnimatorTest, HiddenAgentsGetNoNewIdleUntilShown) {
  SetAnim("Walk Animation - Idle", MakeAnimation("idle.anm"));
  PC* first = mWalk->mpIdleController.get();
  ASSERT_TRUE(first);
  mGuard->SetHidden(true);
  EXPECT_FALSE(first->HasFlag(PC::eActive));
  SetAnim("Walk Animation - Idle", MakeAnimation("idle2.anm"));
  EXPECT_FALSE(mWalk->mpIdleController);
  EXPECT_TRUE(first->HasFlag(PC::eFinished));
  mGuard->SetHidden(false);
  ASSERT_TRUE(mWalk->mpIdleController);
  EXPECT_EQ(mWalk->mpIdleController->mName, Symbol("idle2.anm"));
  EXPECT_TRUE(mWalk->mpIdleController->HasFlag(PC::eActive));
}

TEST_F(WalkAnimatorTest, TalkingFadesTheTalkingIdleInAndOut) {
  AnimOrChore talk;
  talk.SetAnimation(MakeAnimation("talk.anm"));
  SetKey<AnimOrChore>("Talking Idle", talk);
  EXPECT_FALSE(mWalk->mpTalkController) << "not talking: nothing is stored";
  EXPECT_TRUE(mWalk->HasTalkingIdle());
  SetKey<bool>("Talking", true);
  ASSERT_TRUE(mWalk->mpTalkController);
  PC* c = mWalk->mpTalkController.get();
  EXPECT_EQ(c->mPriority, 10000);
  EXPECT_TRUE(c->HasFlag(PC::eFadingIn));
  for (int frame = 0; frame < 2; ++frame) PC::UpdateAll(0.05f, 0.05f);  // the first frame only starts it
  EXPECT_GT(c->mContribution, 0.0f);
  SetKey<bool>("Talking", false);
  EXPECT_FALSE(mWalk->mpTalkController);
  EXPECT_TRUE(c->HasFlag(PC::eFadingOut));
}

TEST_F(WalkAnimatorTest, AgentDestroyedWhileItsChoreControllersEnd) {
  // A forward chore whose agent instance carries the walk cycle.
  auto* chore = new Chore;
  chore->mLength = 1.0f;
  HandleBase h = Located(Cache().AddObject(ResourceAddress(Symbol("walk.chore")), chore, GetTypeDescription<Chore>()));
  AnimOrChore value;
  value.SetChore(Handle<Chore>(h));
  SetKey<AnimOrChore>("Walk Animation - Forward", value);
  SetAnim("Walk Animation - Idle", MakeAnimation("idle.anm"));
  ASSERT_TRUE(Forward());
  Step(0.1f);
  Agent::Destroy(mGuard);
  mWalk = nullptr;
  PC::UpdateAll(0.1f, 0.1f);
  PC::DeleteReleased();
  EXPECT_EQ(WalkAnimator::GetList().GetCount(), 0);
}

}  // namespace
