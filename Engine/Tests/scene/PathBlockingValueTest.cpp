// The path-blocking value: how far the agent turns per frame, what it faces,
// whose time it follows, its controller attachments, and its stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/CompressedPathBlockingValue.h"
#include "platform/base/FrameTimer.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneTestSupport.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace pathblockingvaluetest {

namespace {

using Key = CompressedPathBlockingValue::CompressedPathInfoKey;

uint32_t gClockMs = 0;
uint32_t TestClock(void*) { return gClockMs; }

float AngleOf(const Quaternion& q) { return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))); }

Quaternion QuarterTurnY() {
  const float h = std::sqrt(0.5f);
  return Quaternion(0.0f, h, 0.0f, h);
}

class PathBlockingValueTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (!Scene::GetSceneList().GetHead()) {
      Scene::GetSceneList().InsertBefore(nullptr, &mScene);
      mbListed = true;
    }
    gClockMs = 1000;
    FrameTimer::Get().SetClock(&TestClock, nullptr);
    FrameTimer::Get().SetTimeScale(1.0f);
    mWalker = Place("Walker", Vector3());
    ASSERT_NE(mWalker, nullptr);
    mMover = mWalker->GetNode()->GetOrCreateObjData<Mover>(Symbol());
    ASSERT_NE(mMover, nullptr);
    mValue.mAgentName = Symbol("Walker");
    // Stored forms as the engine reads and writes them: after its start-up
    // registration, which installs the stream forms of names and numbers.
    RegisterEngineTypes();
  }
  void TearDown() override {
    PlaybackController::KillAll();
    PlaybackController::DeleteReleased();
    FrameTimer::Get().SetClock(nullptr, nullptr);
    if (mbListed) Scene::GetSceneList().Remove(&mScene);
    SceneFixture::TearDown();
  }
  // An agent of the listed scene, found by name through its record.
  Agent* Place(const char* name, const Vector3& at) {
    Ptr<Agent> agent = MakeAgent(name);
    if (!agent) return nullptr;
    agent->GetNode()->SetLocalPosition(at);
    Scene::AgentInfo* record = mScene.AddAgentInfo(String(name), Handle<PropertySet>(), at, Quaternion(), true);
    if (!record) return nullptr;
    record->mpAgent = agent;
    return agent.get();
  }
  // One frame of the given game time.
  static void Frame(float seconds) {
    gClockMs += static_cast<uint32_t>(std::lround(seconds * 1000.0f));
    FrameTimer::Get().Update();
  }
  // Travel along +x (a quarter turn about y) from 0 to 10 over 10 s.
  void Walk() {
    mValue.AddKey(0.0f, Transform(QuarterTurnY(), Vector3()), eTangentKnot);
    mValue.AddKey(10.0f, Transform(QuarterTurnY(), Vector3(10, 0, 0)), eTangentKnot);
  }
  ComputedValue<Transform> Evaluate(float time, PlaybackController* controller = nullptr) {
    ComputedValue<Transform> r;
    r.mValue = Transform(Quaternion(), Vector3(9, 9, 9));  // untouched unless written
    const float full = 1.0f;
    mValue.ComputeValue(&r, controller, time, &full);
    return r;
  }
  static void ExpectFacing(const Quaternion& q, const Vector3& d) {
    const Vector3 f = Quaternion::RotateVector(Vector3(0, 0, 1), q);
    EXPECT_NEAR(f.x, d.x, 1e-4f);
    EXPECT_NEAR(f.y, d.y, 1e-4f);
    EXPECT_NEAR(f.z, d.z, 1e-4f);
  }

  bool mbListed = false;
  Agent* mWalker = nullptr;
  Mover* mMover = nullptr;
  CompressedPathBlockingValue mValue;
};

TEST_F(PathBlockingValueTest, TheAgentTurnsByFrameTimeTimesDampingFromTheMoversRotation) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Walk();
  struct Case {
    float frame;
    bool key;          // one facing key of damping 2 (facing the travel too)
    float share;       // of the quarter turn towards the travel direction
  } cases[] = {
      {0.04f, false, 0.5f},   // 0.04 x 12.5
      {0.08f, false, 1.0f},   // exactly the whole turn
      {0.1f, false, 1.0f},    // 1.25: capped at the whole turn
      {0.1f, true, 0.2f},     // 0.1 x 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << (c.key ? " with a key" : ""));
    mValue.mCompressedPathInfoKeys.mSamples.ClearElements();
    Key key;
    key.mfDampingFactor = 2.0f;
    if (c.key) mValue.mCompressedPathInfoKeys.AddKey(0.0f, key, eTangentKnot);
    mMover->mLastTransform = Transform();
    Frame(c.frame);
    ASSERT_NEAR(FrameTimer::Get().GetFrameTime(), c.frame, 1e-4f);
    const ComputedValue<Transform> r = Evaluate(5.0f);
    EXPECT_NEAR(AngleOf(r.mValue.mRot), c.share * 1.5707964f, 1e-3f);
    EXPECT_NEAR(r.mValue.mTrans.x, 5.0f, 1e-4f);
    EXPECT_EQ(r.mTranslationContribution, 1.0f);
    EXPECT_EQ(r.mRotationContribution, 1.0f);
    if (c.share == 1.0f) ExpectFacing(r.mValue.mRot, Vector3(1, 0, 0));
  }
}

TEST_F(PathBlockingValueTest, FacingKeysAimAtAgentsAndTurnBetweenDifferentTargets) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Walk();
  ASSERT_NE(Place("North", Vector3(5, 0, 10)), nullptr);   // straight ahead of x = 5 along +z
  ASSERT_NE(Place("South", Vector3(5, 0, -10)), nullptr);
  Frame(0.1f);   // k = 1: the output is the facing itself
  Key north;
  north.mFocusAgentName = Symbol("North");
  Key east = north;
  east.mFocusAgentOffset = Vector3(10, 0, -10);   // from North's frame: (15, 0, 0), east of x = 5
  Key missing;
  missing.mFocusAgentName = Symbol("Nobody");
  Key south;
  south.mFocusAgentName = Symbol("South");
  auto& keys = mValue.mCompressedPathInfoKeys;

  keys.AddKey(0.0f, north, eTangentKnot);
  ExpectFacing(Evaluate(5.0f).mValue.mRot, Vector3(0, 0, 1));
  keys.AddKey(10.0f, east, eTangentKnot);
  // Between the two facings: half way round at time 5.
  const Quaternion between = Evaluate(5.0f).mValue.mRot;
  ExpectFacing(between, Vector3(std::sqrt(0.5f), 0, std::sqrt(0.5f)));

  // A missing focus agent leaves the direction of travel.
  keys.mSamples.ClearElements();
  keys.AddKey(0.0f, missing, eTangentKnot);
  ExpectFacing(Evaluate(5.0f).mValue.mRot, Vector3(1, 0, 0));

  // Keys closer than a microsecond: the earlier one, no blend.
  keys.mSamples.ClearElements();
  keys.AddKey(5.0f, north, eTangentKnot);
  keys.AddKey(5.0000005f, south, eTangentKnot);
  keys.mSamples[0].mTime = 5.0f;
  keys.mSamples[1].mTime = 5.0000005f;
  ExpectFacing(Evaluate(5.0f).mValue.mRot, Vector3(0, 0, 1));
  // Before the first key: the first key.
  ExpectFacing(Evaluate(1.0f).mValue.mRot, Vector3(4.0f / std::sqrt(116.0f), 0, 10.0f / std::sqrt(116.0f)));
}

TEST_F(PathBlockingValueTest, NothingIsWrittenWithoutKeysAgentOrMover) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  EXPECT_EQ(Evaluate(1.0f).mValue.mTrans, Vector3(9, 9, 9)) << "no transform keys";
  Walk();
  ASSERT_NE(Evaluate(1.0f).mValue.mTrans, Vector3(9, 9, 9));

  Agent* still = Place("Still", Vector3());
  ASSERT_NE(still, nullptr);
  ASSERT_EQ(still->GetNode()->GetObjData<Mover>(Symbol()), nullptr);
  mValue.mAgentName = Symbol("Still");
  const ComputedValue<Transform> r = Evaluate(1.0f);
  EXPECT_EQ(r.mValue.mTrans, Vector3(9, 9, 9)) << "no mover";
  EXPECT_EQ(r.mRotationContribution, 0.0f);
  mValue.mAgentName = Symbol("Nobody");
  EXPECT_EQ(Evaluate(1.0f).mValue.mTrans, Vector3(9, 9, 9)) << "no agent";
}

TEST_F(PathBlockingValueTest, EachAttachedControllerGivesItsParentsTimeUntilItEnds) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Walk();
  Ptr<PlaybackController> parentA(new PlaybackController());
  Ptr<PlaybackController> a(new PlaybackController());
  a->SetParent(parentA);
  Ptr<PlaybackController> parentB(new PlaybackController());
  Ptr<PlaybackController> b(new PlaybackController());
  b->SetParent(parentB);
  parentA->mTime = 2.0f;
  parentB->mTime = 7.0f;

  mValue.AttachToController(a.get());
  mValue.AttachToController(a.get());
  EXPECT_EQ(mValue.GetAttachmentCount(), 1);
  EXPECT_EQ(a->mEndReachedCallbacks.Count(), 1);
  EXPECT_NEAR(Evaluate(5.0f, a.get()).mValue.mTrans.x, 2.0f, 1e-4f) << "a lone attachment";
  EXPECT_NEAR(Evaluate(5.0f, nullptr).mValue.mTrans.x, 2.0f, 1e-4f);

  mValue.AttachToController(b.get());
  EXPECT_NEAR(Evaluate(5.0f, a.get()).mValue.mTrans.x, 2.0f, 1e-4f);
  EXPECT_NEAR(Evaluate(5.0f, b.get()).mValue.mTrans.x, 7.0f, 1e-4f);

  // b's end takes only b's callback and attachment; a second end finds none.
  CompressedPathBlockingValue other;
  other.AttachToController(b.get());
  ASSERT_EQ(b->mEndReachedCallbacks.Count(), 2);
  mValue.OnControllerEnd(b.get());
  EXPECT_EQ(b->mEndReachedCallbacks.Count(), 1);
  EXPECT_EQ(mValue.GetAttachmentCount(), 1);
  mValue.OnControllerEnd(b.get());
  EXPECT_EQ(b->mEndReachedCallbacks.Count(), 1);
  EXPECT_NEAR(Evaluate(5.0f, a.get()).mValue.mTrans.x, 2.0f, 1e-4f);

  // Killing a runs the end through the callback.
  a->Kill();
  EXPECT_EQ(mValue.GetAttachmentCount(), 0);
  EXPECT_NEAR(Evaluate(5.0f, a.get()).mValue.mTrans.x, 5.0f, 1e-4f) << "the mixer's time again";
}

TEST_F(PathBlockingValueTest, ADestroyedValueLeavesNoCallbackBehind) {
  Ptr<PlaybackController> controller(new PlaybackController());
  {
    CompressedPathBlockingValue shortLived;
    shortLived.AttachToController(controller.get());
    ASSERT_EQ(controller->mEndReachedCallbacks.Count(), 1);
    CompressedPathBlockingValue copy(shortLived);
    EXPECT_EQ(copy.GetAttachmentCount(), 0);
  }
  EXPECT_EQ(controller->mEndReachedCallbacks.Count(), 0);
  controller->Kill();   // would call into the destroyed value
}

// The whole value written and read back: the keyframed base (read
// directly), the facing keys and the agent's name, and the same bytes again.
TEST_F(PathBlockingValueTest, TheStoredFormRoundTripsKeysNamesAndTangents) {
  Walk();
  mValue.mName = Symbol("path");
  Key key;
  key.mFocusAgentName = Symbol("North");
  key.mFocusAgentOffset = Vector3(1, 2, 3);
  key.mfDampingFactor = 4.0f;
  mValue.mCompressedPathInfoKeys.AddKey(1.0f, key, eTangentStepped);

  const typetest::Bytes written = typetest::StreamBytes(typetest::WriteBinary(mValue));
  ASSERT_FALSE(written.empty());
  typetest::Bytes copy = written;
  CompressedPathBlockingValue back;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("path.bin"), copy.data(), copy.size()), back), 1);
  EXPECT_EQ(back.mAgentName, Symbol("Walker"));
  EXPECT_EQ(back.mName, Symbol("path"));
  ASSERT_EQ(back.GetNumKeys(), 2);
  ASSERT_EQ(back.mCompressedPathInfoKeys.GetNumKeys(), 1);
  EXPECT_EQ(back.mCompressedPathInfoKeys.mSamples[0].mValue, key);
  EXPECT_EQ(back.mCompressedPathInfoKeys.mSamples[0].mTangentMode, int32_t(eTangentStepped));
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(back)), written);
}

TEST_F(PathBlockingValueTest, AShortStreamIsRefused) {
  Walk();
  mValue.mCompressedPathInfoKeys.AddKey(1.0f, Key(), eTangentStepped);
  const typetest::Bytes written = typetest::StreamBytes(typetest::WriteBinary(mValue));
  ASSERT_FALSE(written.empty());
  typetest::Bytes cut(written.begin(), written.end() - 6);
  CompressedPathBlockingValue refused;
  EXPECT_NE(typetest::ReadBinary(CreateBufferStream(Symbol("path.bin"), cut.data(), cut.size()), refused), 1);
}

}  // namespace

}  // namespace pathblockingvaluetest
