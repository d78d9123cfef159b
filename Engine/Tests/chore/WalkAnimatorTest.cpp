// The walk animator: its module defaults, the priorities and random scales of
// its looping controllers, the walk cycle driven by the agent's movement
// (thresholds, fades, the forward rate, walking backwards, jumps), hidden
// agents, talking, the look-at target, shadow and look-at node it places,
// and the agent going away while its controllers end.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/WalkAnimator.h"
#include "handles/ComputedValue.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/OnesTable.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Mover.h"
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

// The walk cycle follows the agent's own movement, so its root motion must
// not move the agent as well: the forward animation reaches the agent
// without its mover values, while an idle keeps them.
TEST_F(WalkAnimatorTest, TheForwardAnimationIsAppliedWithoutItsMoverValues) {
  const struct {
    const char* mKey;
    const char* mFile;
    int32_t mMoverValues;
  } rows[] = {{"Walk Animation - Forward", "stride.anm", 0}, {"Walk Animation - Idle", "sway.anm", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mKey);
    Handle<Animation> animation = MakeAnimation(row.mFile);
    auto* path = new KeyframedValue<Transform>();
    path->mName = Symbol("absoluteNode");
    path->SetKind(AnimationManager::eKindMover);
    path->AddKey(0.0f, Transform(), eTangentKnot);
    path->AddKey(1.0f, Transform(Quaternion(), Vector3(4, 0, 0)), eTangentKnot);
    animation.Get()->AddValue(path);
    SetAnim(row.mKey, animation);
    const Mover* mover = mGuard->GetNode()->GetObjData<Mover>(Symbol());
    int32_t values = 0;
    if (mover && mover->mpAbsoluteMixer) values += mover->mpAbsoluteMixer->GetValueCount();
    if (mover && mover->mpRelativeMixer) values += mover->mpRelativeMixer->GetValueCount();
    EXPECT_EQ(values, row.mMoverValues);
  }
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

// The minimum scale clamp, a cycle without "relativeNode" and blending off,
// over two walking frames and one standing frame (step 0.1, fades of 1 s).
TEST_F(WalkAnimatorTest, ClampStrideAndBlendShapeTheCycle) {
  SetKey<float>("Walk Animation - Fade In Time", 1.0f);
  SetKey<float>("Walk Animation - Fade Out Time", 1.0f);
  const struct {
    const char* name;
    float stride;
    bool clamp, blend;
    float dz, time, in, out;
  } rows[] = {
      {"slow.anm", 2.0f, true, true, 0.1f, 0.2f, 0.2f, 0.1f},    // rate 0.5, clamped up to 1
      {"fast.anm", 2.0f, true, true, 0.3f, 0.3f, 0.2f, 0.1f},    // rate 1.5 is above the clamp
      {"flat.anm", 0.0f, false, true, 0.3f, 0.2f, 0.2f, 0.1f},   // no stride: the plain step
      {"snap.anm", 2.0f, false, false, 0.1f, 0.1f, 1.0f, 0.0f},  // rate 0.5; in and out at once
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetKey<bool>("Use Forward Scale Min Clamp", row.clamp);
    SetKey<bool>("Walk Animation - Blend Animations", row.blend);
    SetAnim("Walk Animation - Forward", MakeAnimation(row.name, 1.0f, row.stride));
    ASSERT_TRUE(Forward());
    Step(row.dz);
    Step(row.dz);
    EXPECT_NEAR(Forward()->mTime, row.time, 1e-5f);
    EXPECT_NEAR(Forward()->mContribution, row.in, 1e-5f);
    Step(0.0f);
    EXPECT_NEAR(Forward()->mContribution, row.out, 1e-5f);
    Step(0.0f);
    Step(0.0f);  // faded out and stopped before the next row
  }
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

TEST_F(WalkAnimatorTest, LookAtTargetAndShadowAgentsAreMadeOnceUnderTheAgent) {
  mGuard->GetNode()->SetLocalPosition(Vector3(4.0f, 0.0f, 0.0f));
  Handle<PropertySet> look = scenetest::MakeSet("look target");
  Handle<PropertySet> shade = scenetest::MakeSet("shade");
  scenetest::SetKey(shade, "Shadow Offset", Vector3(0.0f, 0.25f, 0.0f));
  Handle<PropertySet> plainShade = scenetest::MakeSet("plain shade");
  SetKey<Vector3>("Eye Look-At Position", Vector3(0.0f, 2.0f, 1.0f));

  // Unloadable sets make nothing.
  SetKey<Handle<PropertySet>>("Eye Look-At Properties", Handle<PropertySet>());
  SetKey<Handle<PropertySet>>("Shadow Properties", Handle<PropertySet>());
  EXPECT_EQ(Agent::FindAgent(Symbol("obj_lookAtGuard")), nullptr);
  EXPECT_EQ(mWalk->GetShadowAgent(), nullptr);

  SetKey<Handle<PropertySet>>("Eye Look-At Properties", look);
  SetKey<Handle<PropertySet>>("Shadow Properties", shade);
  const struct {
    const char* name;
    Vector3 world;
  } made[] = {{"obj_lookAtGuard", {4.0f, 2.0f, 1.0f}}, {"Guard_shadow", {4.0f, 0.25f, 0.0f}}};
  for (const auto& row : made) {
    Agent* agent = Agent::FindAgent(Symbol(row.name));
    ASSERT_NE(agent, nullptr) << row.name;
    EXPECT_EQ(agent->GetNode()->GetParent(), mGuard->GetNode()) << row.name;
    const Vector3 world = agent->GetNode()->GetGlobalTransform().mTrans;
    EXPECT_FLOAT_EQ(world.x, row.world.x) << row.name;
    EXPECT_FLOAT_EQ(world.y, row.world.y) << row.name;
    EXPECT_FLOAT_EQ(world.z, row.world.z) << row.name;
  }
  Agent* shadow = mWalk->GetShadowAgent();
  ASSERT_EQ(shadow, Agent::FindAgent(Symbol("Guard_shadow")));

  // Existing agents are left alone: another set makes no second shadow.
  SetKey<Handle<PropertySet>>("Shadow Properties", plainShade);
  EXPECT_EQ(mWalk->GetShadowAgent(), shadow);
  EXPECT_FLOAT_EQ(shadow->GetNode()->mLocalXform.mTrans.y, 0.25f);

  // Hiding the agent hides its shadow with it.
  mGuard->SetHidden(true);
  EXPECT_TRUE(shadow->IsHidden());
  mGuard->SetHidden(false);
  EXPECT_FALSE(shadow->IsHidden());
}

TEST_F(WalkAnimatorTest, LookAtNodeNeedsASkeletonAndFollowsItsKey) {
  auto findNode = [](Agent* agent) -> Node* {
    SkeletonInstance* skeleton = SkeletonInstance::FindOn(agent);
    SkeletonInstance::AddedNode* added = skeleton ? skeleton->GetAddedNode(Symbol("Eyes Here"), false) : nullptr;
    return added ? added->mJoint.GetNode() : nullptr;
  };
  SetKey<String>("Look-at Target Node Name", String("Eyes Here"));
  SetKey<Vector3>("Look-at Target Node Position", Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(SkeletonInstance::FindOn(mGuard.get()), nullptr) << "no skeleton: no node";

  ASSERT_TRUE(mGuard->GetNode()->AddObjData(new SkeletonInstance, Symbol()));
  mGuard->GetNode()->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
  SetKey<Vector3>("Look-at Target Node Position", Vector3(0.0f, 1.5f, 0.5f));
  Node* node = findNode(mGuard.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetParent(), mGuard->GetNode());
  EXPECT_FLOAT_EQ(node->GetGlobalTransform().mTrans.x, 1.0f);
  EXPECT_FLOAT_EQ(node->GetGlobalTransform().mTrans.y, 1.5f);

  // A new position moves the same node; its stale world transform is recomputed.
  SetKey<Vector3>("Look-at Target Node Position", Vector3(0.0f, 2.0f, 0.0f));
  EXPECT_EQ(findNode(mGuard.get()), node);
  EXPECT_EQ(SkeletonInstance::FindOn(mGuard.get())->mAddedNodeCount, 1);
  EXPECT_FLOAT_EQ(node->GetGlobalTransform().mTrans.y, 2.0f);
}

TEST_F(WalkAnimatorTest, CollectsTheHandlesOfItsValues) {
  SetAnim("Walk Animation - Idle", MakeAnimation("idle.anm"));
  SetAnim("Walk Animation - Forward", MakeAnimation("walk.anm", 1.0f, 2.0f));
  Set<HandleObjectInfo*> infos;
  MetaOperation collect = GetTypeDescription<WalkAnimator>()->GetOperationSpecialization(62);
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect(mWalk, GetTypeDescription<WalkAnimator>(), nullptr, &infos), eMetaOpResult_Succeeded);
  std::set<Symbol> names;
  for (HandleObjectInfo* info : infos) names.insert(info->mObjectName);
  EXPECT_EQ(names, (std::set<Symbol>{Symbol("idle.anm"), Symbol("walk.anm")})) << "empty values add nothing";
}

// The agent made through the scene, starting hidden: its walk animator's
// first run of the keys makes the look-at target and the shadow while the
// agent itself is still being set up; the shadow takes the agent's
// visibility, both are set up in turn and outlive their parent.
TEST_F(WalkAnimatorTest, ExtraAgentsMadeDuringSetUp) {
  LoadAgentModuleProps();
  Handle<PropertySet> module = scenetest::LoadedModuleProps(eModule_WalkAnimator);
  WalkAnimator::FillModuleProperties(*module.Get());
  Handle<PropertySet> look = scenetest::MakeSet("sentry look");
  Handle<PropertySet> shade = scenetest::MakeSet("sentry shade");
  Handle<PropertySet> sentryProps = scenetest::MakeSet("sentry.prop");
  sentryProps.Get()->AddParent(module, false, false, false, false);
  scenetest::SetKey(sentryProps, "Runtime: Visible", false);
  scenetest::SetKey(sentryProps, "Eye Look-At Properties", look);
  scenetest::SetKey(sentryProps, "Shadow Properties", shade);
  AnimOrChore idle;
  idle.SetAnimation(MakeAnimation("sentry_idle.anm"));
  scenetest::SetKey(sentryProps, "Walk Animation - Idle", idle);

  Ptr<Agent> sentry = mScene.CreateAgent(String("sentry"), sentryProps, Vector3(0.0f, 0.0f, 3.0f), Quaternion(), false);
  ASSERT_TRUE(sentry);
  ASSERT_TRUE(sentry->IsHidden());
  WalkAnimator* walk = WalkAnimator::FindOn(sentry.get());
  ASSERT_NE(walk, nullptr);
  EXPECT_FALSE(walk->mpIdleController) << "hidden: no idle yet";
  Agent* target = Agent::FindAgent(Symbol("obj_lookAtsentry"));
  Agent* shadow = walk->GetShadowAgent();
  ASSERT_NE(target, nullptr);
  ASSERT_NE(shadow, nullptr);
  Agent::SetupPendingAgents();
  EXPECT_FALSE(target->IsPending());
  EXPECT_FALSE(shadow->IsPending());
  EXPECT_FLOAT_EQ(target->GetNode()->GetGlobalTransform().mTrans.z, 4.5f);  // the module's (0, 1.5, 1.5)
  EXPECT_TRUE(shadow->IsHidden()) << "the shadow's runtime set took the agent's visibility";

  sentry->SetHidden(false);
  EXPECT_FALSE(shadow->IsHidden());
  EXPECT_TRUE(walk->mpIdleController);

  WeakPtr<Agent> targetAlive(target), shadowAlive(shadow);
  Agent::Destroy(sentry);
  PC::UpdateAll(0.1f, 0.1f);
  PC::DeleteReleased();
  ASSERT_TRUE(targetAlive.Get() && shadowAlive.Get());
  EXPECT_EQ(shadow->GetNode()->GetParent(), nullptr);
  ReleaseAgentModuleProps();
}
}  // namespace
