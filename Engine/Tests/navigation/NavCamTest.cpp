// The navigation camera: the module made for agents with both the camera and
// the navigation-camera module files, its keys' defaults, its controller,
// the orbit bounds, a look-at camera that follows its target and settles,
// the reset every camera takes from a chore, a chore as the camera
// animation, and the search for the camera animation time that best shows
// the target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/playback/AnimationManager.h"
#include "ChoreDescription.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreNavCamHooks.h"
#include "handles/ComputedValue.h"
#include "handles/ObjectCacheManager.h"
#include "navigation/NavCam.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Camera.h"
#include "scene/CameraSceneSupport.h"
#include "scene/Mover.h"
#include "types/EngineTypeRegistration.h"

namespace NavCamTest {

using namespace scenetest;

constexpr float kStep = 1.0f / 30.0f;

// A camera path: at time t the camera stands at (t, 0, 0) looking along +z.
class SlidingCameraValue : public AnimationValueInterfaceBase {
 public:
  SlidingCameraValue() : AnimationValueInterfaceBase(Symbol("absoluteNode"), 0) {}
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Transform>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) override {
    auto& record = *static_cast<ComputedValue<Transform>*>(pRecord);
    record.mValue = Transform(Quaternion(), Vector3(time, 0.0f, 0.0f));
    record.mTranslationContribution = record.mRotationContribution = contribution ? *contribution : 1.0f;
  }
};

class NavCamTest : public CameraSceneFixture {
 protected:
  void SetUp() override {
    CameraSceneFixture::SetUp();
    FrameTimer::Get().SetFixedStep(kStep);
    mNavModule = GetAgentModuleProps(eModule_NavCam);
    mNavModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mNavModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    NavCam::WriteModuleProps(*mNavModule.Get());
    mClass = MakeSet("navcam class");
    mClass.Get()->AddParent(mModule, false, false, false, false);
    mClass.Get()->AddParent(mNavModule, false, false, false, false);
    mScene.mbActive = true;
  }
  void TearDown() override {
    FrameTimer::Get().SetFixedStep(0.0f);
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    mClass.Clear();
    mNavModule.Clear();
    CameraSceneFixture::TearDown();
  }

  // A camera agent with both modules at position, made the scene's camera.
  Agent* MakeNavCamAgent(const char* name, const Vector3& position) {
    Ptr<Agent> agent = mScene.CreateAgent(String(name), mClass, position, Quaternion(), false);
    Agent::SetupPendingAgents();
    if (Camera* camera = CameraOf(agent.get())) {
      camera->SetHFOV(60.0f);
      camera->SetAspectRatio(1.0f);
      camera->SetNearClip(0.1f);
      camera->SetFarClip(100.0f);
      mScene.PushCamera(camera);
    }
    return agent.get();
  }
  // A navigation camera at the origin whose time key places it along its animation.
  Agent* MakeAnimationTimeNavCam(const char* name) {
    Agent* cam = MakeNavCamAgent(name, Vector3());
    NavCam::EnumMode mode;
    mode.mVal = NavCam::EnumMode::eAnimation_Time;
    SetAgentKey<NavCam::EnumMode>(cam, "NavCam - Mode", mode);
    return cam;
  }
  static NavCam* NavCamOf(const Agent* agent) {
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<NavCam>(Symbol()) : nullptr;
  }
  // One frame of the loop's steps that reach the camera.
  static void Frame() {
    FrameTimer::Get().Update();
    const float dt = FrameTimer::Get().GetFrameTime();
    PlaybackController::UpdateAll(dt, dt);
    AnimationManager::UpdateAll(-2);
    NavCam::UpdateAll();
    Mover::UpdateAll();
  }

  Handle<PropertySet> mNavModule;
  Handle<PropertySet> mClass;
};

TEST_F(NavCamTest, ModuleNeedsBothFilesAndReadsItsKeys) {
  Ptr<Agent> plain = mScene.CreateAgent(String("plain"), mNavModule, Vector3(), Quaternion(), false);
  Agent* cam = MakeNavCamAgent("cam", Vector3());
  Agent::SetupPendingAgents();
  EXPECT_EQ(NavCamOf(plain.get()), nullptr) << "no camera module, no navigation camera";
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);

  EXPECT_EQ(mNavModule.Get()->GetNumKeys(false), NavCam::kKeyCount);
  EXPECT_EQ(navCam->mMode.mVal, NavCam::EnumMode::eLookAt);
  EXPECT_FLOAT_EQ(navCam->mHorizontalTriggerPercentage, 0.4f);
  EXPECT_FLOAT_EQ(navCam->mVerticalTriggerPercentage, 0.4f);
  EXPECT_EQ(navCam->mTargetNodeName, String("LookHere"));
  EXPECT_TRUE(navCam->mTargetOffset == Vector3(0, 0, 0.5f));
  EXPECT_FLOAT_EQ(navCam->mAnimationMaxTime, 1000.0f);
  EXPECT_FLOAT_EQ(navCam->mDampenValue, 5.0f);
  EXPECT_TRUE(navCam->mbResetOnActivate);
  EXPECT_EQ(navCam->mReferenceAgentName, String("cam_nav"));
  EXPECT_FLOAT_EQ(navCam->mConversationDistance, 2.0f);

  ASSERT_TRUE(navCam->mpController);
  EXPECT_EQ(navCam->mpController->mName, Symbol("cam - Internal NavCam controller"));
  EXPECT_EQ(navCam->mpController->mPriority, -1000);
  EXPECT_FLOAT_EQ(navCam->mpController->mLength, 1.0f);
  EXPECT_TRUE(navCam->mpController->HasFlag(PlaybackController::eLooping));

  // The orbit offset is clamped into the default bounds, whatever key came last.
  SetAgentKey<Polar>(cam, "NavCam - Orbit Offset", Polar(0.00001f, 100000.0f, 5.0f));
  EXPECT_FLOAT_EQ(navCam->mOrbitPos.mR, 0.0001f);
  EXPECT_FLOAT_EQ(navCam->mOrbitPos.mTheta, 99999.0f);
  EXPECT_FLOAT_EQ(navCam->mOrbitPos.mPhi, 5.0f);

  // Animation time is clamped to the controller's length, and the looping
  // controller takes the clamped time (not the wrapped one); bad numbers are
  // ignored.
  const struct {
    float mKey, mStored;
  } times[] = {{-3.0f, 0.0f}, {1.5f, 1.0f}, {7.0f, 1.0f}, {0.25f, 0.25f}};
  for (const auto& row : times) {
    SetAgentKey<float>(cam, "NavCam - Animation Time", row.mKey);
    EXPECT_FLOAT_EQ(navCam->mAnimationTime, row.mStored) << row.mKey;
    EXPECT_FLOAT_EQ(navCam->mpController->mTime, row.mStored) << row.mKey;
  }
  SetAgentKey<float>(cam, "NavCam - Dampen", std::nanf(""));
  EXPECT_FLOAT_EQ(navCam->mDampenValue, 5.0f);
}

// A module copied through its description holds the source's described
// values and is bound to nothing; the description lists the target fourth.
TEST_F(NavCamTest, ACopyHoldsTheDescribedValuesAndIsBoundToNothing) {
  Agent* cam = MakeNavCamAgent("cam", Vector3());
  Ptr<Agent> target = mScene.CreateAgent(String("target"), MakeSet("target class"), Vector3(1, 0, 0), Quaternion(), false);
  NavCam* source = NavCamOf(cam);
  ASSERT_NE(source, nullptr);
  source->mpTarget = WeakPtr<Agent>(target.get());
  source->mHomePos = Vector3(1, 2, 3);
  source->mDampenValue = 7.5f;
  source->mOrbitMax = Polar(4.0f, 5.0f, 6.0f);
  source->mbOrbitRelative = true;

  MetaClassDescription* d = GetTypeDescription<NavCam>();
  std::vector<std::string> names;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.push_back(m->mpName);
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names[3], "mpTarget");
  EXPECT_EQ(names[4], "mTargetOffset");

  alignas(NavCam) unsigned char storage[sizeof(NavCam)];
  d->CopyConstruct(storage, source);
  NavCam* copy = reinterpret_cast<NavCam*>(storage);
  EXPECT_EQ(copy->mpAgent.get(), nullptr) << "the agent pointer holds no count: a copy leaves it out";
  EXPECT_EQ(copy->mpTarget.Get(), target.get());
  EXPECT_TRUE(copy->mHomePos == Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(copy->mDampenValue, 7.5f);
  EXPECT_FLOAT_EQ(copy->mOrbitMax.mR, 4.0f);
  EXPECT_TRUE(copy->mbOrbitRelative);
  EXPECT_FALSE(copy->mpController) << "a copy binds nothing";
  EXPECT_EQ(copy->mpCamera, nullptr);
  copy->Update();  // inert without a controller
  EXPECT_EQ(source->mpTarget.Get(), target.get());
  // The copy outlives the camera agent: it updates and goes without it.
  mScene.DeleteAgentNow(Symbol("cam"));
  NavCam::UpdateAll();
  d->Destroy(copy);
}

// A look-at camera jumps to its target at first, follows it when it leaves
// the middle of the screen, and settles.
TEST_F(NavCamTest, LookAtFollowsItsTargetAndSettles) {
  Ptr<Agent> guard = mScene.CreateAgent(String("guard"), mModule, Vector3(0, 0, 10), Quaternion(), false);
  Agent* cam = MakeNavCamAgent("cam", Vector3());
  SetAgentKey<String>(cam, "NavCam - Target Agent", String("guard"));
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);
  const Vector3 lookPoint(0, 0, 10.5f);  // the target offset (0, 0, 0.5) on the guard's node

  auto facing = [&](const Vector3& point) {
    const Transform& world = cam->GetNode()->GetGlobalTransform();
    const Vector3 forward = Quaternion::RotateVector(Vector3(0, 0, 1), world.mRot);
    return Dot(forward, (point - world.mTrans).Normalized());
  };
  for (int32_t i = 0; i < 3; ++i) Frame();
  EXPECT_GT(facing(lookPoint), 0.9999f);
  EXPECT_FALSE(navCam->mbMoving);

  guard->GetNode()->SetLocalPosition(Vector3(8, 0, 6));  // well off to the side
  Frame();
  EXPECT_TRUE(navCam->mbMoving);
  int32_t frames = 1;
  while (navCam->mbMoving && frames < 300) {
    Frame();
    ++frames;
  }
  EXPECT_FALSE(navCam->mbMoving) << "the camera settles";
  EXPECT_GT(frames, 5) << "damped, not a jump";
  EXPECT_GT(facing(Vector3(8, 0, 6.5f)), 0.999f);
  EXPECT_TRUE(cam->GetNode()->mLocalXform.mTrans.IsEquivalent(Vector3())) << "a look-at camera stays put";

  // A chore's reset makes every camera jump at its next update.
  navCam->mbResetPending = false;
  GetChoreNavCamHooks().mpResetAll();
  EXPECT_TRUE(navCam->mbResetPending);
}

TEST_F(NavCamTest, LockedOrPausedCamerasDoNotMove) {
  Ptr<Agent> guard = mScene.CreateAgent(String("guard"), mModule, Vector3(5, 0, 5), Quaternion(), false);
  Agent* cam = MakeNavCamAgent("cam", Vector3());
  SetAgentKey<String>(cam, "NavCam - Target Agent", String("guard"));
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);
  const Transform before = navCam->mpTransformValue->mValue;
  SetAgentKey<bool>(cam, "NavCam - Locked", true);
  navCam->Settle(true);
  EXPECT_TRUE(navCam->mpTransformValue->mValue.mRot == before.mRot);
  SetAgentKey<bool>(cam, "NavCam - Locked", false);
  mScene.mTimeScale = 0.0f;
  navCam->Settle(true);
  EXPECT_TRUE(navCam->mpTransformValue->mValue.mRot == before.mRot);
  mScene.mTimeScale = 1.0f;
  navCam->Settle(true);
  EXPECT_FALSE(navCam->mpTransformValue->mValue.mRot == before.mRot);
}

// A chore as the camera animation: of its agents, the one named like the
// camera agent (in any case), else "default", else its first plays on the
// module's controller; its placement ("absoluteNode") places the camera at
// the animation time, and its "Field of View" key brings in the module's
// field of view. A chore without agents gives no animation but still moves.
TEST_F(NavCamTest, AChoreCameraAnimationPlaysTheCameraAgentsTracks) {
  RegisterEngineTypes();          // the tracks' values are mixed by their types' mixers
  InstallAnimationChoreHooks();   // and reach the chore agent's instance through the hooks
  const auto cached = [](const std::string& text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(fileName.c_str())), chore,
                                         GetTypeDescription<Chore>());
    AnimOrChore animation;
    animation.mhChore = Handle<Chore>(ResourceAddress(Symbol(fileName.c_str())));
    return animation;
  };
  // Two agents; x 5 for the other one, x 2 for the camera's.
  const std::string track = "track own agent\nproperty \"Field of View\" float 0=30 2=30\n";
  const AnimOrChore named = cached("chore named.chore\nlength 2\nagent other\n" + track +
                                   "mover 0=0,0,0,1|5,0,0 2=0,0,0,1|5,0,2\nagent CAM\n" + track +
                                   "mover 0=0,0,0,1|2,0,0 2=0,0,0,1|2,0,2\n");
  const AnimOrChore first = cached("chore first.chore\nlength 2\nagent other\n" + track +
                                   "mover 0=0,0,0,1|5,0,0 2=0,0,0,1|5,0,2\nagent another\n" + track +
                                   "mover 0=0,0,0,1|2,0,0 2=0,0,0,1|2,0,2\n");
  const AnimOrChore empty = cached("chore empty.chore\nlength 2\n");

  Agent* cam = MakeAnimationTimeNavCam("cam");
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);
  const struct {
    const AnimOrChore* mpChore;
    float mX;
  } cases[] = {{&named, 2.0f}, {&first, 5.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mX);
    // Chores added to the cache by hand have no address, so the key would
    // take them for one value: the key's callback is called directly.
    navCam->SetAnimation(*c.mpChore);
    ASSERT_NE(navCam->GetChoreAgentInst(), nullptr);
    EXPECT_EQ(navCam->mpAnimation, &navCam->GetChoreAgentInst()->mAnimation);
    EXPECT_NE(navCam->mpAnimTransformValue, nullptr);
    EXPECT_NE(navCam->mpAnimFovValue, nullptr);
    EXPECT_FLOAT_EQ(navCam->mpFovValue->mContribution, 1.0f);
    EXPECT_FLOAT_EQ(navCam->mpController->mLength, 2.0f);
    SetAgentKey<float>(cam, "NavCam - Animation Time", 1.0f);
    navCam->Settle(true);  // reset pending: the camera jumps to the animation's place
    EXPECT_TRUE(navCam->mpTransformValue->mValue.mTrans.IsEquivalent(Vector3(c.mX, 0, 1)))
        << navCam->mpTransformValue->mValue.mTrans.x << ", " << navCam->mpTransformValue->mValue.mTrans.z;
  }
  navCam->mbMoving = false;
  navCam->SetAnimation(empty);
  EXPECT_EQ(navCam->GetChoreAgentInst(), nullptr);
  EXPECT_EQ(navCam->mpAnimation, nullptr);
  EXPECT_FLOAT_EQ(navCam->mpFovValue->mContribution, 0.0f);
  EXPECT_TRUE(navCam->mbMoving);
}

// A chore camera animation plays on across a flush of the object cache (the
// camera holds its chore); once the camera lets it go, a flush frees it.
TEST_F(NavCamTest, AChoreCameraAnimationPlaysOnAcrossAFlush) {
  RegisterEngineTypes();
  InstallAnimationChoreHooks();
  auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
  std::string fileName, error;
  ASSERT_TRUE(ChoreDescription::Parse("chore pan.chore\nlength 2\nagent cam\ntrack own agent\n"
                                      "mover 0=0,0,0,1|0,0,0 2=0,0,0,1|4,0,0\n",
                                      *chore, fileName, error))
      << error;
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("pan.chore")), chore, GetTypeDescription<Chore>());
  AnimOrChore pan;
  pan.mhChore = Handle<Chore>(ResourceAddress(Symbol("pan.chore")));

  Agent* cam = MakeAnimationTimeNavCam("cam");
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);
  navCam->SetAnimation(pan);
  pan.Clear();
  ASSERT_NE(navCam->mpAnimation, nullptr);

  ObjectCacheManager::Get()->FlushAll();
  for (const float time : {0.5f, 1.0f}) {
    SetAgentKey<float>(cam, "NavCam - Animation Time", time);
    navCam->Settle(true);
    NavCam::UpdateAll();
    EXPECT_TRUE(navCam->mpTransformValue->mValue.mTrans.IsEquivalent(Vector3(2.0f * time, 0, 0)))
        << navCam->mpTransformValue->mValue.mTrans.x;
  }
  EXPECT_TRUE(ObjectCacheManager::Get()->HasObject(ResourceAddress(Symbol("pan.chore"))));

  AnimOrChore none;
  navCam->SetAnimation(none);
  ObjectCacheManager::Get()->FlushAll();
  EXPECT_FALSE(ObjectCacheManager::Get()->HasObject(ResourceAddress(Symbol("pan.chore")))) << "nothing holds it";
}

// The time search over a camera that slides along x looking along +z.
TEST_F(NavCamTest, AnimationTimeSearch) {
  Ptr<Agent> guard = mScene.CreateAgent(String("guard"), mModule, Vector3(), Quaternion(), false);
  Agent* cam = MakeNavCamAgent("cam", Vector3());
  SetAgentKey<String>(cam, "NavCam - Target Agent", String("guard"));
  NavCam* navCam = NavCamOf(cam);
  ASSERT_NE(navCam, nullptr);
  navCam->Settle(true);  // resolves the target

  Animation path;
  path.mLength = 5.0f;
  auto* value = new SlidingCameraValue;
  path.AddValue(value);
  navCam->mpAnimation = &path;
  navCam->mpAnimTransformValue = path.FindValue(Symbol("absoluteNode"), GetTypeDescription<Transform>());
  ASSERT_EQ(navCam->mpAnimTransformValue, value);
  navCam->mpController->SetLength(5.0f);

  struct Case {
    const char* what;
    Vector3 target;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      {"in view at every time: the most centred, refined", Vector3(3.37f, 0, 10), 3.37f, 0.0002f},
      {"out of view at every time (too far): nearest the line of sight", Vector3(1.23f, 0, 500), 1.2f, 0.001f},
      {"behind at every time: still the nearest sideways", Vector3(2.5f, 0, -10), 2.5f, 0.0001f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(navCam->FindAnimationTime(c.target), c.expected, c.tolerance) << c.what;
  }
  path.mLength = 0.0f;
  EXPECT_FLOAT_EQ(navCam->FindAnimationTime(Vector3(0, 0, 10)), 1000.0f) << "nothing sampled: the maximum time";
  navCam->mpAnimation = nullptr;
  navCam->mpAnimTransformValue = nullptr;
  EXPECT_FLOAT_EQ(navCam->FindAnimationTime(Vector3(0, 0, 10)), 0.0f);
}

}  // namespace NavCamTest
