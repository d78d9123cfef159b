// Lip sync 2: the phoneme chore built from a line's keys (curves, fits at
// the line's end, priorities, the rest mouth), its cache under the line's
// and table's names, the table cross-fade, the line records' lives, and a
// set-up that adds nothing to the event around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ChoreInst.h"
#include "chore/LipSync2.h"
#include "chore/PhonemeTable.h"
#include "gamelogic/EventLogMgr.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/OnesTable.h"
#include "platform/base/Thread.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"

namespace {

using PC = PlaybackController;
using Samples = std::vector<std::pair<float, float>>;

// Gives a track's weight curve as (time, value) pairs. A missing track or a control value that is
// not a float curve gives an empty list, so the caller fails on the sample count and not on a null
// pointer.
Samples CurveOf(const Chore& chore, int32_t index) {
  Samples out;
  ChoreResource* track = chore.GetResource(index);
  if (!track) return out;
  auto* curve = dynamic_cast<KeyframedValue<float>*>(track->FindControlValue(Symbol("contribution")));
  if (!curve) return out;
  for (const auto& s : curve->mSamples) out.emplace_back(s.mTime, s.mValue);
  return out;
}

// The size check is an ASSERT, so a mismatch leaves before the loop could index past the shorter
// list. It leaves this helper alone; the calling test goes on.
void ExpectSamples(const Samples& got, const Samples& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-5f) << what << " sample " << i;
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-5f) << what << " sample " << i;
  }
}

class LipSync2Test : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    mGuard = MakeAgent("Guard", &mRecord);
    mMouth = MakeTable("mouth.ptable", "aa.anm");
    // The node takes the module over through its object data, so the tests don't delete it, and
    // mModule dangles once the agent is destroyed. Agent and table are both set here because
    // PlayLine needs the one to play on and the other to build the chore from.
    mModule = new LipSync2;
    ASSERT_TRUE(mGuard->GetNode()->AddObjData(mModule, Symbol()));
    mModule->SetAgent(mGuard);
    mModule->OnPhonemeTable(mMouth);
  }
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  Handle<Animation> MakeAnimation(const char* name) {
    auto* animation = new Animation;
    animation->mLength = 1.0f;
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>());
    return Handle<Animation>(h);
  }
  Handle<PhonemeTable> MakeTable(const char* name, const char* aa) {
    auto* table = new PhonemeTable;
    table->SetPhonemeAnimation(Symbol("AA"), MakeAnimation(aa));
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), table, GetTypeDescription<PhonemeTable>());
    return Handle<PhonemeTable>(h);
  }
  // A line whose "Phoneme" track has the keys (time, key).
  Handle<Animation> MakeLine(const char* name, std::initializer_list<std::pair<float, PhonemeKey>> keys) {
    auto* line = new Animation;
    line->mLength = 5.0f;
    auto* track = new KeyframedValue<PhonemeKey>();
    track->mName = Symbol("Phoneme");
    track->SetKind(AnimationManager::eKindProperty);
    for (const auto& [t, k] : keys) track->AddKey(t, k, eTangentFlat);
    line->AddValue(static_cast<AnimatedValueInterface<PhonemeKey>*>(track));
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), line, GetTypeDescription<Animation>());
    return Handle<Animation>(h);
  }
  static Ptr<PC> LineController(float length = 5.0f) {
    Ptr<PC> c(new PC());
    c->SetLength(length);
    c->Play();
    return c;
  }
  // Looks under the KVCache scheme, where lip sync keeps the chores it builds; the tables and
  // animations made above use plain addresses. The name comes from line and table together, so the
  // same line has a separate chore for each table.
  Chore* CachedChore(const Handle<Animation>& line, const Handle<PhonemeTable>& table) {
    const String name = LipSync2::PhonemeChoreName(line.GetObjectName(), table.GetObjectName());
    HandleBase h = Cache().FindHandleObjectInfo(ResourceAddress(Symbol(name.c_str()), eResourceAddressScheme_KVCache));
    return static_cast<Chore*>(h.GetHandleObjectPointer());
  }

  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  Handle<PhonemeTable> mMouth;
  LipSync2* mModule = nullptr;
};

// Fills a chore from one key against the mouth table and answers it.
struct Built {
  Chore mChore;
  Map<String, String> mRemap;
};

TEST_F(LipSync2Test, PhonemeCurvesFitTheLine) {
  const struct {
    const char* mpWhat;
    float mTime;
    float mTimeScalar;
    float mTarget;
    // With durations 0.1, 0.2 and 0.1 a key at 4.8 would end at 5.2, past the line's 5.0. The 0.2
    // left over the 0.4 needed scales it by 0.5, giving 4.85, 4.95 and 5.0. A time scalar of 2
    // counts the hold twice, 0.1 + 0.4 + 0.1 = 0.6, so the scale is 0.2 / 0.6, a third. The
    // samples still use the plain hold, so that key ends at 4.8 + 0.4 / 3, before the line does.
    Samples mExpected;
    // The rest curve ends with the phoneme's hold and not with its fade-out: 1.0 + 0.1 + 0.2 =
    // 1.3, or 4.8 + 0.3 / 2 = 4.95 for the key squeezed to half.
    float mRestEnd;  // where the rest mouth's curve ends (0: flat)
  } rows[] = {
      {"key at 1.0", 1.0f, 1.0f, 1.0f, {{1.0f, 0}, {1.1f, 1}, {1.3f, 1}, {1.4f, 0}}, 1.3f},
      {"key at 4.8 squeezed to half", 4.8f, 1.0f, 1.0f, {{4.8f, 0}, {4.85f, 1}, {4.95f, 1}, {5.0f, 0}}, 4.95f},
      {"time scalar only moves the fit", 1.0f, 2.0f, 1.0f, {{1.0f, 0}, {1.1f, 1}, {1.3f, 1}, {1.4f, 0}}, 1.3f},
      {"time scalar squeezes by the longer total", 4.8f, 2.0f, 1.0f,
       {{4.8f, 0}, {4.8f + 0.1f / 3, 1}, {4.8f + 0.3f / 3, 1}, {4.8f + 0.4f / 3, 0}}, 4.9f},
      {"peak capped at 1", 1.0f, 1.0f, 2.0f, {{1.0f, 0}, {1.1f, 1}, {1.3f, 1}, {1.4f, 0}}, 1.3f},
      {"peak below 1 kept", 1.0f, 1.0f, 0.5f, {{1.0f, 0}, {1.1f, 0.5f}, {1.3f, 0.5f}, {1.4f, 0}}, 1.3f},
  };
  for (const auto& row : rows) {
    // Works on a copy, so a row's time scalar does not reach the cached table that the next row
    // starts from.
    PhonemeTable table = *mMouth.Get();
    table.mAnimations[Symbol("AA")].mTimeScalar = row.mTimeScalar;
    Built b;
    const float time = row.mTime;
    const PhonemeKey key(Symbol("AA"), 0.1f, 0.2f, 0.1f, row.mTarget);
    LipSync2::FillPhonemeChore(b.mChore, &time, &key, 1, 5.0f, table, String("Guard"), b.mRemap);
    ASSERT_EQ(b.mChore.GetNumResources(), 2) << row.mpWhat;
    ExpectSamples(CurveOf(b.mChore, 0), row.mExpected, row.mpWhat);
    const float end = row.mRestEnd;
    ExpectSamples(CurveOf(b.mChore, 1), {{0, 0}, {0.25f, 1}, {end - 0.25f, 1}, {end, 0}}, row.mpWhat);
    EXPECT_EQ(b.mChore.GetResource(0)->mPriority, 2) << row.mpWhat;
    EXPECT_EQ(b.mChore.GetResource(1)->mPriority, 0) << row.mpWhat;
    EXPECT_FLOAT_EQ(b.mChore.mLength, 5.0f);
    ASSERT_EQ(b.mChore.GetNumAgents(), 1);
    // The chore names its agent "default" and the remap leads to the real one. With no agent name
    // inside, the cached chore can be found by line and table alone and mapped anew for each play.
    EXPECT_EQ(b.mChore.GetAgent(0)->mAgentName, String("default"));
    EXPECT_EQ(b.mChore.GetAgent(0)->GetNumResources(), 2);
    EXPECT_EQ(b.mRemap[String("default")], String("Guard"));
  }
}

// Without a phoneme hold the rest curve's four samples sort to a rest
// mouth held from a quarter second to the line's end.
const Samples kRestOnly = {{-0.25f, 1}, {0, 0}, {0, 0}, {0.25f, 1}};

TEST_F(LipSync2Test, KeysOutsideTheLineAndShortLinesKeepCurvesInOrder) {
  const struct {
    const char* mpWhat;
    std::vector<float> mTimes;
    std::vector<PhonemeKey> mKeys;
    int32_t mTracks;      // phoneme tracks made (the rest mouth not counted)
    // Worked out: a hold ending at 0.3 gives samples at 0, 0.25, 0.05 and 0.3, and sorting swaps
    // the middle two. Negative durations count as 0, so the key at 1.0 also ends there and the
    // rest curve starts to fall at 0.75. For ZZ the hold ends at 1.3, so the fall starts at 1.05.
    Samples mRest;
  } rows[] = {
      {"key at the line's end is skipped", {5.0f}, {PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}, 0, kRestOnly},
      {"Default keys are skipped", {1.0f}, {PhonemeKey(Symbol("Default"), 0.1f, 0.2f, 0.1f, 1)}, 0, kRestOnly},
      {"zero-length key at 0", {0.0f}, {PhonemeKey(Symbol("AA"), 0, 0, 0, 1)}, 1, kRestOnly},
      {"a short line's rest samples are sorted",
       {0.0f},
       {PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)},
       1,
       {{0, 0}, {0.05f, 1}, {0.25f, 1}, {0.3f, 0}}},
      {"negative durations count as none", {1.0f}, {PhonemeKey(Symbol("AA"), -1.0f, -2.0f, -3.0f, 1)}, 1,
       {{0, 0}, {0.25f, 1}, {0.75f, 1}, {1.0f, 0}}},
      {"a phoneme missing from the table still gets a silent track",
       {1.0f},
       {PhonemeKey(Symbol("ZZ"), 0.1f, 0.2f, 0.1f, 1)},
       1,
       {{0, 0}, {0.25f, 1}, {1.05f, 1}, {1.3f, 0}}},
  };
  for (const auto& row : rows) {
    Built b;
    // A lookup with the map's operator[] would insert an empty entry for ZZ into the shared table.
    // Comparing the size before and after catches that.
    const size_t entries = mMouth.Get()->mAnimations.size();
    LipSync2::FillPhonemeChore(b.mChore, row.mTimes.data(), row.mKeys.data(), static_cast<int32_t>(row.mTimes.size()),
                               5.0f, *mMouth.Get(), String("Guard"), b.mRemap);
    EXPECT_EQ(mMouth.Get()->mAnimations.size(), entries) << row.mpWhat << ": the table gained an entry";
    ASSERT_EQ(b.mChore.GetNumResources(), row.mTracks + 1) << row.mpWhat;
    ExpectSamples(CurveOf(b.mChore, row.mTracks), row.mRest, row.mpWhat);
    for (int32_t i = 0; i < row.mTracks; ++i) {
      const Samples s = CurveOf(b.mChore, i);
      for (size_t k = 1; k < s.size(); ++k) EXPECT_LE(s[k - 1].first, s[k].first) << row.mpWhat;
    }
  }
}

TEST_F(LipSync2Test, LaterKeysGetHigherPriorities) {
  const float times[] = {0.5f, 0.5f, 1.0f, 2.0f};
  const PhonemeKey key(Symbol("AA"), 0.1f, 0.1f, 0.1f, 1);
  const PhonemeKey keys[] = {key, key, key, key};
  Built b;
  LipSync2::FillPhonemeChore(b.mChore, times, keys, 4, 5.0f, *mMouth.Get(), String("Guard"), b.mRemap);
  ASSERT_EQ(b.mChore.GetNumResources(), 5);
  // The first key gets 2, and the priority rises by one when a key starts later than the one
  // before: both keys at 0.5 share 2, the one at 1.0 gets 3 and the one at 2.0 gets 4. The rest
  // mouth comes last, with 0.
  const int32_t expected[] = {2, 2, 3, 4, 0};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(b.mChore.GetResource(i)->mPriority, expected[i]) << i;
}

TEST_F(LipSync2Test, ALinePlaysItsCachedChoreOnAFollowingController) {
  Handle<Animation> line = MakeLine("hello.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Ptr<PC> first = LineController();
  mModule->PlayLine(line, first);
  Chore* chore = CachedChore(line, mMouth);
  ASSERT_TRUE(chore);
  EXPECT_EQ(chore->mName, LipSync2::PhonemeChoreName(line.GetObjectName(), mMouth.GetObjectName()));
  // Spells the name out without PhonemeChoreName: the CRC of the line's name in decimal, then that
  // of the table's name, then the extension.
  const String expectedName = String(std::to_string(line.GetObjectName().GetCRC()).c_str()) +
                              String(std::to_string(mMouth.GetObjectName().GetCRC()).c_str()) + String(".chore");
  EXPECT_EQ(chore->mName, expectedName);
  LipSync2::PhonemeAnimationData* data = mModule->FindLine(first.get());
  ASSERT_TRUE(data);
  ASSERT_EQ(data->mTableControllers.size(), 1u);
  Ptr<PC> played = data->mTableControllers.begin()->second;
  EXPECT_EQ(played->mPriority, 11000);
  // The phoneme chore's controller is a child of the line's and follows its time, so the mouth
  // stays in step with the line and ends with it.
  EXPECT_EQ(played->GetParent(), first);
  EXPECT_TRUE(played->HasFlag(PC::eFollowParentTime));
  ChoreInst* inst = played->GetObjData<ChoreInst>(Symbol());
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->GetChore(), chore);

  // The line ends; its record goes at the next update, and the line played
  // again reuses the chore, with "default" mapped to the agent.
  first->Kill();
  EXPECT_FALSE(data->mpLineController);
  EXPECT_TRUE(data->mTableControllers.empty());
  EXPECT_FALSE(inst->GetController()) << "the phoneme chore was not ended";
  mModule->Update();
  EXPECT_EQ(mModule->GetLineCount(), 0);
  Ptr<PC> second = LineController();
  mModule->PlayLine(line, second);
  EXPECT_EQ(CachedChore(line, mMouth), chore);
  ChoreInst* again = mModule->FindLine(second.get())->mTableControllers.begin()->second->GetObjData<ChoreInst>(Symbol());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetChore(), chore);
  // The chore still says "default"; finding its instance by the guard shows that the remap is
  // applied to a chore taken from the cache as well.
  EXPECT_EQ(again->FindAgentInstanceByAgent(mGuard.get())->GetChoreAgent()->mAgentName, String("default"));
}

// The keys of every event that reached the logs, in the order they ended.
class KeyRecordingLog : public EventLog {
 public:
  int32_t OnEventEnd(EventLoggerEvent& e) override {
    std::vector<Symbol>& keys = mEnded.emplace_back();
    for (EventKey* k = e.mpFirstKey; k; k = k->mpNext) keys.push_back(k->mKey);
    return 1;
  }
  static bool Holds(const std::vector<Symbol>& keys, const char* key) {
    return std::find(keys.begin(), keys.end(), Symbol(key)) != keys.end();
  }
  // The keys of the event that held `key`, or null.
  const std::vector<Symbol>* EventWith(const char* key) const {
    for (const std::vector<Symbol>& keys : mEnded)
      if (Holds(keys, key)) return &keys;
    return nullptr;
  }
  std::vector<std::vector<Symbol>> mEnded;
};

// Building and starting a line's phoneme chore records nothing into the
// event the line starts in, though making a chore instance records "Create
// Chore" into the current event anywhere else.
TEST_F(LipSync2Test, StartingALinesChoreAddsNothingToTheSurroundingEvent) {
  if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
  // Starts from a new manager, so events from earlier tests play no part. The log lives in the
  // inner block so that it is gone before the manager is destroyed.
  EventLogMgr::Destroy();
  EventLogMgr::Create();
  {
    KeyRecordingLog log;
    Handle<Animation> line = MakeLine("event.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
    Ptr<PC> controller = LineController();
    // The keys "before" and "after" bracket the call. The first finds this event among those
    // recorded. The second shows that recording was taken up again: a set-up that left it switched
    // off would lack "Create Chore" too and pass for the wrong reason.
    EventLogMgr::BeginEvent(__FILE__, __LINE__);
    EventLogMgr::AddEventDatumInt(Symbol("before"), 1, 10, 0);
    mModule->PlayLine(line, controller);
    EventLogMgr::AddEventDatumInt(Symbol("after"), 1, 10, 0);
    EventLogMgr::EndEvent();
    LipSync2::PhonemeAnimationData* data = mModule->FindLine(controller.get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->mTableControllers.size(), 1u) << "the phoneme chore plays";

    // The control event shows that the log can see the key at all; without it, the check on the
    // first event would pass even if nothing recorded "Create Chore". CreateInstance answers null
    // here, given no controller, yet the key is written.
    EventLogMgr::BeginEvent(__FILE__, __LINE__);
    EventLogMgr::AddEventDatumInt(Symbol("control"), 1, 10, 0);
    Chore plain;
    EXPECT_EQ(plain.CreateInstance(0, nullptr, nullptr), nullptr);
    EventLogMgr::EndEvent();

    const std::vector<Symbol>* around = log.EventWith("before");
    ASSERT_NE(around, nullptr);
    EXPECT_TRUE(KeyRecordingLog::Holds(*around, "after")) << "the event takes data again after the set-up";
    EXPECT_FALSE(KeyRecordingLog::Holds(*around, "Create Chore"));
    const std::vector<Symbol>* control = log.EventWith("control");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(KeyRecordingLog::Holds(*control, "Create Chore")) << "the key is recorded outside lip sync";
  }
  EventLogMgr::Destroy();
}

TEST_F(LipSync2Test, AnEndedRecordIsNeverTakenForANewLine) {
  Handle<Animation> hello = MakeLine("hello.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Handle<Animation> bye = MakeLine("bye.anm", {{2.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Ptr<PC> line = LineController();
  mModule->PlayLine(hello, line);
  // The ended record stays until the next Update, so both records exist side by side and comparing
  // their addresses means something: the old one has not been freed and reused.
  LipSync2::PhonemeAnimationData* old = mModule->FindLine(line.get());
  line->Kill();
  // A new line arrives before the update drops the ended record (as a
  // pooled controller at the same address would).
  Ptr<PC> next = LineController();
  mModule->PlayLine(bye, next);
  LipSync2::PhonemeAnimationData* fresh = mModule->FindLine(next.get());
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->mhLineAnimation.GetObjectName(), bye.GetObjectName());
  EXPECT_TRUE(CachedChore(bye, mMouth));
  mModule->Update();
  EXPECT_EQ(mModule->GetLineCount(), 1);
}

TEST_F(LipSync2Test, LinesWithoutPhonemeKeysPlayNoChore) {
  Handle<Animation> silent = MakeAnimation("silent.anm");
  Ptr<PC> line = LineController();
  mModule->PlayLine(silent, line);
  ASSERT_TRUE(mModule->FindLine(line.get()));
  EXPECT_TRUE(mModule->FindLine(line.get())->mTableControllers.empty());
  EXPECT_FALSE(CachedChore(silent, mMouth));
}

TEST_F(LipSync2Test, ChangingTablesMidLineCrossFades) {
  Handle<PhonemeTable> other = MakeTable("other.ptable", "aa2.anm");
  Handle<Animation> line = MakeLine("hello.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Ptr<PC> controller = LineController();
  mModule->PlayLine(line, controller);
  LipSync2::PhonemeAnimationData* data = mModule->FindLine(controller.get());
  Ptr<PC> mouth = data->mTableControllers.begin()->second;
  mModule->OnPhonemeTable(other);
  // The old table's controller stays in the record while it fades to 0 over 0.25 seconds, so the
  // record holds two. The new one starts at full contribution, without a fade-in.
  ASSERT_EQ(data->mTableControllers.size(), 2u);
  EXPECT_TRUE(mouth->HasFlag(PC::eFading));
  EXPECT_FLOAT_EQ(mouth->mFadeTo, 0.0f);
  EXPECT_FLOAT_EQ(mouth->mFadeDuration, 0.25f);
  Ptr<PC> fresh;
  for (const auto& [table, c] : data->mTableControllers) {
    if (c != mouth) fresh = c;
  }
  ASSERT_TRUE(fresh);
  EXPECT_FLOAT_EQ(fresh->mContribution, 1.0f);
  EXPECT_FALSE(fresh->HasFlag(PC::eFading));
  EXPECT_TRUE(CachedChore(line, other));
  // Back again: the first table's controller fades in rather than a new one.
  mModule->OnPhonemeTable(mMouth);
  EXPECT_EQ(data->mTableControllers.size(), 2u);
  EXPECT_FALSE(mouth->HasFlag(PC::eFading)) << "a fade from 1 to 1 ends at once";
  EXPECT_FLOAT_EQ(mouth->mContribution, 1.0f);
}

// A fade's end callback kills the line while the module steps its fades:
// the record is emptied under the walk.
TEST_F(LipSync2Test, LineKilledDuringUpdate) {
  Handle<PhonemeTable> other = MakeTable("other.ptable", "aa2.anm");
  Handle<Animation> line = MakeLine("hello.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Ptr<PC> controller = LineController();
  mModule->PlayLine(line, controller);
  LipSync2::PhonemeAnimationData* data = mModule->FindLine(controller.get());
  Ptr<PC> mouth = data->mTableControllers.begin()->second;
  mModule->OnPhonemeTable(other);

  struct Killer {
    Ptr<PC> mLine;
    void OnFadeDone(PC*) {
      // The field is cleared before Kill, so a second call would do nothing and the loop below can
      // tell that the callback ran. The local Ptr keeps the controller alive through the Kill
      // after the field has let go.
      if (Ptr<PC> line = mLine) {
        mLine = nullptr;
        line->Kill();
      }
    }
  } killer{controller};
  mouth->mFadeDoneCallbacks.AddCallback(new MethodOptimizedImpl<Killer, void (*)(PC*)>(&killer, &Killer::OnFadeDone));
  // At a fixed 0.1 seconds a step, the 0.25 second fade is over on the third update, and the limit
  // of four passes leaves one to spare. The timer is global, so the step is set back after the
  // loop.
  FrameTimer::Get().SetFixedStep(0.1f);
  FrameTimer::Get().Update();
  for (int i = 0; i < 4 && killer.mLine; ++i) {
    controller->SetTime(controller->mTime + 0.1f);
    mModule->Update();
  }
  FrameTimer::Get().SetFixedStep(0.0f);
  // The callback points at killer, which lives on this stack frame, while mouth may outlast it.
  mouth->mFadeDoneCallbacks.RemoveCallbacksForTarget(&killer);
  EXPECT_FALSE(killer.mLine) << "the fade never completed";
  // The record can still be read because the update that emptied it did not erase it; erasing
  // would have pulled it from under the walk. The next update drops it.
  EXPECT_FALSE(data->mpLineController);
  mModule->Update();
  EXPECT_EQ(mModule->GetLineCount(), 0);
}

TEST_F(LipSync2Test, TheModuleGoesWithItsAgentMidLine) {
  Handle<Animation> line = MakeLine("hello.anm", {{1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  Ptr<PC> controller = LineController();
  mModule->PlayLine(line, controller);
  Agent::Destroy(mGuard);
  // A callback left on the line's controller would make the update or the Kill below call into a
  // deleted module.
  EXPECT_EQ(controller->mEndReachedCallbacks.Count(), 0);
  PC::UpdateAll(0.1f, 0.1f);
  controller->Kill();
}

// The switch takes the preference when it binds it, then follows it.
TEST_F(LipSync2Test, TheSwitchFollowsThePreference) {
  LipSync2::SetEnabled(false);
  Handle<PropertySet> prefs = scenetest::MakeSet("prefs.prop");
  scenetest::SetKey<bool>(prefs, "Enable LipSync 2.0", true);
  ASSERT_TRUE(LipSync2::RegisterEnableKey());
  EXPECT_TRUE(LipSync2::IsEnabled());
  ASSERT_TRUE(LipSync2::RegisterEnableKey());  // binding again adds no second callback
  scenetest::SetKey<bool>(prefs, "Enable LipSync 2.0", false);
  prefs.Get()->ProcessPendingCallbacks(true);
  EXPECT_FALSE(LipSync2::IsEnabled());
  // Read as a bool, 1.0 would turn the switch on, so a switch that stays off shows that the value
  // was not converted.
  scenetest::SetKey<float>(prefs, "Enable LipSync 2.0", 1.0f);
  prefs.Get()->ProcessPendingCallbacks(true);
  EXPECT_FALSE(LipSync2::IsEnabled()) << "a value of another type is ignored";
  LipSync2::SetEnabled(false);
}

// The cache is flushed while a line is lip-synced: the phoneme chore and
// the animations it plays stay while the line plays, the line runs to its
// end, and a flush afterwards frees them.
TEST_F(LipSync2Test, FlushingTheCacheMidLineFreesOnlyWhatNothingUses) {
  Handle<Animation> line = MakeLine("hello.anm", {{0.2f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  const String chore = LipSync2::PhonemeChoreName(line.GetObjectName(), mMouth.GetObjectName());
  const ResourceAddress choreAddress(Symbol(chore.c_str()), eResourceAddressScheme_KVCache);
  const ResourceAddress phonemeAddress(Symbol("aa.anm"));
  auto loaded = [&](const ResourceAddress& address) {
    HandleBase h = Cache().FindHandleObjectInfo(address);
    return h.GetHandleObjectInfo() && h.GetHandleObjectInfo()->mpObject != nullptr;
  };
  Ptr<PC> controller = LineController(1.0f);
  mModule->PlayLine(line, controller);
  // The test lets go of the line here, so its own handle cannot hide a reference that the playing
  // side fails to hold.
  line = Handle<Animation>();
  ASSERT_TRUE(loaded(choreAddress));
  auto frame = [] {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  };
  // Three frames of 0.1 bring the line to about 0.3. The phoneme that began at 0.2 has faded in by
  // then, so the flush comes while its animation is in use.
  for (int i = 0; i < 3; ++i) frame();
  Cache().FlushAll();
  EXPECT_TRUE(loaded(choreAddress)) << "the phoneme chore went while it played";
  EXPECT_TRUE(loaded(phonemeAddress)) << "the phoneme went while it played";
  for (int i = 0; i < 15 && !controller->HasFlag(PC::eFinished); ++i) {
    frame();
    mModule->Update();
  }
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  // The order counts: the test's reference goes first, the module then drops its record, one frame
  // lets the chore instance finish, and the released controllers are deleted. Then nothing plays
  // the chore any more, and the flush can free it.
  controller = nullptr;
  mModule->Update();
  EXPECT_EQ(mModule->GetLineCount(), 0);
  frame();
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  Cache().FlushAll();
  EXPECT_FALSE(loaded(choreAddress)) << "the phoneme chore stayed after its line";
  EXPECT_FALSE(loaded(phonemeAddress));

  // The line again, after the flush: its chore is built anew, and a flush
  // while it plays leaves it too.
  mModule->OnPhonemeTable(mMouth = MakeTable("mouth2.ptable", "aa.anm"));
  Handle<Animation> again = MakeLine("hello.anm", {{0.2f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1)}});
  const ResourceAddress againAddress(
      Symbol(LipSync2::PhonemeChoreName(again.GetObjectName(), mMouth.GetObjectName()).c_str()),
      eResourceAddressScheme_KVCache);
  controller = LineController(1.0f);
  mModule->PlayLine(again, controller);
  again = Handle<Animation>();
  ASSERT_TRUE(loaded(againAddress));
  frame();
  Cache().FlushAll();
  EXPECT_TRUE(loaded(againAddress)) << "the rebuilt phoneme chore went while it played";
  for (int i = 0; i < 15 && !controller->HasFlag(PC::eFinished); ++i) {
    frame();
    mModule->Update();
  }
  controller = nullptr;
  mModule->Update();
  frame();
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
}

}  // namespace
