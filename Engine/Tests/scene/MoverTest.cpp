// The mover: absolute, overlay and relative values moving an agent's node
// frame by frame under a driven frame clock; a node placed by something else
// becoming the new base; one step per frame whoever asks; the time scales
// applied once each; controllers that pause, end or are killed; the
// enable switch from Lua; and the type description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/playback/AnimationMixer.h"
#include "animation/playback/PlaybackController.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/FrameTimer.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"

namespace {

uint32_t gClockMs = 0;
uint32_t TestClock(void*) { return gClockMs; }

// A value that always gives one transform at fixed contributions, scaled by
// the contribution it is evaluated with.
class FixedValue : public AnimationValueInterfaceBase {
 public:
  FixedValue(const char* name, const Transform& value, float contribution, uint32_t flags = 0,
             MetaClassDescription* type = ::GetTypeDescription<Transform>())
      : AnimationValueInterfaceBase(Symbol(name), flags), mValue(value), mContribution(contribution), mpType(type) {}
  MetaClassDescription* GetValueType() const override { return mpType; }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* pContribution) override {
    const float contribution = pContribution ? *pContribution : 1.0f;
    auto& record = *static_cast<ComputedValue<Transform>*>(pRecord);
    record.mValue = mValue;
    record.mAdditiveValue = mAdditive;
    record.mTranslationContribution = mContribution * contribution;
    record.mRotationContribution = mContribution * contribution;
  }

  Transform mValue;
  Transform mAdditive;
  float mContribution;
  MetaClassDescription* mpType;
};

Transform At(float x, float y, float z) { return Transform(Quaternion(), Vector3(x, y, z)); }

Quaternion QuarterTurnY() {
  const float h = std::sqrt(0.5f);
  return Quaternion(0.0f, h, 0.0f, h);
}

class MoverTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    gClockMs = 1000;
    FrameTimer::Get().SetClock(&TestClock, nullptr);
    FrameTimer::Get().SetTimeScale(1.0f);
    mAgent = MakeAgent("Guy").get();
    ASSERT_NE(mAgent, nullptr);
    mNode = mAgent->GetNode();
    mMover = mNode->GetOrCreateObjData<Mover>(Symbol());
    ASSERT_NE(mMover, nullptr);
    mMover->SetAgent(Ptr<Agent>(mAgent));
    mController = new PlaybackController;
    mController->Play();
    mMover->AddController(mController.get());
  }
  void TearDown() override {
    // The mover lists its controllers without holding them: the end takes
    // the controller out of the mover before the update may delete it.
    if (mController) mController->Kill();
    mController = nullptr;
    PlaybackController::DeleteReleased();
    FrameTimer::Get().SetTimeScale(1.0f);
    FrameTimer::Get().SetClock(nullptr, nullptr);
    SceneFixture::TearDown();
  }

  // Adds a value driven by the fixture's controller.
  FixedValue* Add(FixedValue* value) {
    Ptr<AnimationValueInterfaceBase> hold(value);
    mMover->AddAnimatedValue(mController.get(), value);
    return value;
  }
  // One engine frame of ms milliseconds, then the frame's walk over movers.
  static void Frame(uint32_t ms = 100) {
    gClockMs += ms;
    FrameTimer::Get().Update();
    Mover::UpdateAll();
  }
  static void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
  }

  Agent* mAgent = nullptr;
  Node* mNode = nullptr;
  Mover* mMover = nullptr;
  Ptr<PlaybackController> mController;
};

TEST_F(MoverTest, ANewMoverTakesThePlacementOfAnAgentItFindsAwayFromTheOrigin) {
  const Transform placed(QuarterTurnY(), Vector3(3.0f, 1.0f, -2.0f));
  mNode->mLocalXform = placed;
  mNode->Invalidate();
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, placed.mTrans, "position");
  EXPECT_EQ(mNode->mLocalXform.mRot, placed.mRot);
  ExpectNear(mMover->mBaseTransform.mTrans, placed.mTrans, "base");
  ExpectNear(mMover->mLastTransform.mTrans, placed.mTrans, "last");
}

TEST_F(MoverTest, RelativeValuesAreAVelocityInTheAgentsLocalFrameScaledOnceByEachTimeScale) {
  struct Case {
    const char* what;
    float globalScale;
    float sceneScale;
    Vector3 expected;  // after ten frames of 100 ms wall time, turned a quarter about +y
  };
  // A quarter turn about +y carries +x to -z.
  const Case cases[] = {
      {"one second at scale 1", 1.0f, 1.0f, {0.0f, 0.0f, -1.0f}},
      {"global scale 0.5 counts once", 0.5f, 1.0f, {0.0f, 0.0f, -0.5f}},
      {"global scale 2 counts once", 2.0f, 1.0f, {0.0f, 0.0f, -2.0f}},
      {"scene scale 0.5", 1.0f, 0.5f, {0.0f, 0.0f, -0.5f}},
      {"scene scale 0 stops the mover", 1.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
  };
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  for (const Case& c : cases) {
    mNode->mLocalXform = Transform(QuarterTurnY(), Vector3());
    mNode->Invalidate();
    Frame();  // takes the new placement as base (and discards that frame's motion)
    FrameTimer::Get().SetTimeScale(c.globalScale);
    mScene.mTimeScale = c.sceneScale;
    for (int i = 0; i < 10; ++i) Frame();
    ExpectNear(mNode->mLocalXform.mTrans, c.expected, c.what);
    ExpectNear(mNode->GetGlobalTransform().mTrans, c.expected, std::string(c.what) + " (world)");
    FrameTimer::Get().SetTimeScale(1.0f);
    mScene.mTimeScale = 1.0f;
  }
}

TEST_F(MoverTest, AMoverStepsOncePerFrameWhoeverStepsIt) {
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.1f, 0.0f, 0.0f}, "first frame");
  // The navigation camera steps the mover of the agent it follows before
  // the frame's walk over all movers.
  gClockMs += 100;
  FrameTimer::Get().Update();
  mMover->Update();
  Mover::UpdateAll();
  mMover->Update();
  ExpectNear(mNode->mLocalXform.mTrans, {0.2f, 0.0f, 0.0f}, "stepped three times in one frame");
}

TEST_F(MoverTest, APlacementFromOutsideBecomesTheNewBase) {
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Frame();
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.2f, 0.0f, 0.0f}, "moving");
  mNode->SetLocalPosition(Vector3(5.0f, 0.0f, 5.0f));  // a script places the agent
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {5.0f, 0.0f, 5.0f}, "the frame that notices");
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {5.1f, 0.0f, 5.0f}, "continues from there");
}

TEST_F(MoverTest, AnAbsoluteValueAtHalfContributionHalvesTheRemainingWayEachFrame) {
  FixedValue* value = Add(new FixedValue("absoluteNode", Transform(QuarterTurnY(), Vector3(8.0f, 0.0f, 0.0f)), 0.5f));
  const float expected[] = {4.0f, 6.0f, 7.0f, 7.5f};
  for (float x : expected) {
    Frame();
    ExpectNear(mNode->mLocalXform.mTrans, {x, 0.0f, 0.0f}, "x " + std::to_string(x));
    ExpectNear(mMover->mMixedTransform.mTrans, {x, 0.0f, 0.0f}, "mixed");
  }
  // An additive part stays in the base but not in the mixed transform.
  value->mContribution = 0.0f;
  value->mAdditive = At(0.0f, 1.0f, 0.0f);
  // Only values flagged additive bring additive parts into a mix; the mixer
  // re-sorts to learn of the new flag.
  value->mFlags |= AnimationValueInterfaceBase::eFlag_Additive;
  mMover->mpAbsoluteMixer->SetDirty();
  Frame();
  ExpectNear(mMover->mMixedTransform.mTrans, {7.5f, 0.0f, 0.0f}, "mixed before the additive part");
  ExpectNear(mNode->mLocalXform.mTrans, {7.5f, 1.0f, 0.0f}, "base with the additive part");
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {7.5f, 2.0f, 0.0f}, "the additive part accumulates in the base");
}

TEST_F(MoverTest, AnOverlayNeverEntersTheBase) {
  Add(new FixedValue("absoluteNode", At(2.0f, 0.0f, 0.0f), 1.0f));
  FixedValue* overlay =
      Add(new FixedValue("pathDistanceNode", At(0.0f, 0.0f, 9.0f), 1.0f, AnimationValueInterfaceBase::eFlag_Overlay));
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.0f, 0.0f, 9.0f}, "overlay shown");
  ExpectNear(mMover->mBaseTransform.mTrans, {2.0f, 0.0f, 0.0f}, "base keeps the absolute value");
  overlay->mContribution = 0.0f;
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {2.0f, 0.0f, 0.0f}, "back on the base at once");
}

TEST_F(MoverTest, PausedPlaybackStopsRelativeMotionAndEndedPlaybackLeavesEveryMixer) {
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Add(new FixedValue("absoluteNode", At(0.0f, 0.0f, 0.0f), 0.0f));
  Add(new FixedValue("absoluteNode", At(0.0f, 3.0f, 0.0f), 0.0f, AnimationValueInterfaceBase::eFlag_Overlay));
  Ptr<PlaybackController> parent(new PlaybackController);
  parent->Play();  // a child is active only while its root is
  mController->SetParent(parent.get());
  Frame();
  parent->Pause();  // pausing the root pauses the playback under it
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.1f, 0.0f, 0.0f}, "paused");
  parent->Play();
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.2f, 0.0f, 0.0f}, "resumed");

  mController->Kill();
  EXPECT_TRUE(mMover->mControllers.empty());
  EXPECT_EQ(mMover->mpRelativeMixer->GetValueCount(), 0);
  EXPECT_EQ(mMover->mpAbsoluteMixer->GetValueCount(), 0);
  EXPECT_EQ(mMover->mpOverlayMixer->GetValueCount(), 0);
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.2f, 0.0f, 0.0f}, "no motion after the end");
}

TEST_F(MoverTest, AControllerThatGoesAwayOrAMoverThatGoesFirstLeavesNothingBehind) {
  // The mover's values hold the controller; once they are gone nothing
  // holds it and the next update deletes it; its end reaches the mover once.
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  PlaybackController* raw = mController.get();
  raw->Kill();
  mController = nullptr;
  EXPECT_TRUE(mMover->mControllers.empty());
  const int32_t before = PlaybackController::GetList().GetCount();
  PlaybackController::DeleteReleased();
  EXPECT_EQ(PlaybackController::GetList().GetCount(), before - 1);

  // A mover destroyed while playback runs leaves no callback on the controller.
  mController = new PlaybackController;
  mController->Play();
  mMover->AddController(mController.get());
  mMover->AddController(mController.get());  // once only
  EXPECT_EQ(mController->mEndReachedCallbacks.Count(), 1);
  Add(new FixedValue("absoluteNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Ptr<Agent> agent(mAgent);
  Agent::Destroy(agent);
  EXPECT_EQ(mController->mEndReachedCallbacks.Count(), 0);
  EXPECT_EQ(Mover::GetList().GetCount(), 0);
  mController->Kill();
}

TEST_F(MoverTest, ValuesOfOtherNamesOrTypesAreIgnored) {
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f, 0, GetTypeDescription<Vector3>()));
  Add(new FixedValue("rootNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Add(new FixedValue("absoluteNode", At(1.0f, 0.0f, 0.0f), 1.0f, 0, GetTypeDescription<Quaternion>()));
  EXPECT_FALSE(mMover->mpRelativeMixer);
  EXPECT_FALSE(mMover->mpAbsoluteMixer);
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.0f, 0.0f, 0.0f}, "nothing moves");
}

TEST_F(MoverTest, ScriptsEnableAndDisableTheMoverAndGiveOneToAnAgentWithout) {
  Add(new FixedValue("relativeNode", At(1.0f, 0.0f, 0.0f), 1.0f));
  Run("AgentEnableMover('Guy', false)");
  EXPECT_EQ(mNode->GetObjData<Mover>(Symbol()), mMover);
  EXPECT_FALSE(mMover->IsEnabled());
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.0f, 0.0f, 0.0f}, "disabled");
  Run("AgentEnableMover('Guy', true)");
  Frame();
  ExpectNear(mNode->mLocalXform.mTrans, {0.1f, 0.0f, 0.0f}, "enabled again");

  Agent* other = MakeAgent("Other").get();
  Run("AgentEnableMover('Other', false)");
  Mover* made = other->GetNode()->GetObjData<Mover>(Symbol());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetAgent(), other);
  EXPECT_EQ(made->mFlags, static_cast<uint32_t>(Mover::eFlag_Disabled));
  EXPECT_EQ(Mover::GetList().GetTail(), made);

  Ptr<Agent> doomed(other);
  Agent::Destroy(doomed);  // the node's objects go with the agent
  EXPECT_EQ(Mover::GetList().GetTail(), mMover);
}

TEST_F(MoverTest, TheDescriptionNamesTheTypeAndItsOneMember) {
  MetaClassDescription* d = GetTypeDescription<Mover>();
  EXPECT_EQ(std::string(d->GetTypeName().c_str()), "Mover");
  std::vector<std::string> members;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) members.emplace_back(m->mpName);
  EXPECT_EQ(members, std::vector<std::string>{"mpAgent"});

  // A mover made through the description has no agent and steps as a no-op.
  auto* bare = static_cast<Mover*>(d->New());
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Mover::GetList().GetTail(), bare);
  EXPECT_EQ(bare->mFlags, 0u);
  Frame();
  d->Delete(bare);
  EXPECT_EQ(Mover::GetList().GetTail(), mMover);
}

}  // namespace

namespace {

TEST_F(MoverTest, AListedControllerLivesUntilItsEndEvenWhenNobodyElseHoldsIt) {
  // No value, no other holder: only the mover knows of the controller.
  PlaybackController* raw = mController.get();
  mController = nullptr;
  const int32_t before = PlaybackController::GetList().GetCount();
  PlaybackController::DeleteReleased();
  ASSERT_EQ(PlaybackController::GetList().GetCount(), before);
  EXPECT_EQ(mMover->mControllers.count(raw), 1u);
  raw->Kill();  // its end takes it out of the mover, which lets it go
  EXPECT_TRUE(mMover->mControllers.empty());
  PlaybackController::DeleteReleased();
  EXPECT_EQ(PlaybackController::GetList().GetCount(), before - 1);
}

}  // namespace
