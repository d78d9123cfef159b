// A localised line on a chore track: the track plays as a voice line (priority
// 10000, flag 0x2000) tagged with the current dialog run; the line's mouth
// motion (its animation, else a mumble, then "Phoneme Base Animation", or the
// agent's lip sync 2.0) and its voice join the track. A failed mumble choice
// skips only the mumble; the voice is still requested.
#include <gtest/gtest.h>

#include <vector>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreTestSupport.h"
#include "chore/LipSync2.h"
#include "chore/WalkAnimator.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/legacy/DialogInstance.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageRes.h"
#include "text/subtitles/Subtitle.h"

namespace {

using PC = PlaybackController;

class LangResChoreTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    choretest::RegisterPlaybackTypes();
    InstallAnimationChoreHooks();
    mGuard = MakeAgent("Guard", &mRecord);
    for (const char* key : {"Glow", "Hum", "Shine"}) scenetest::SetKey<float>(mRecord, key, 0.0f);
    mbLipSync2 = LipSync2::IsEnabled();
    LipSync2::SetEnabled(false);
    sSound = std::make_unique<soundtest::DetachedSoundSystem>();
    // The line's own animation, a mumble and a phoneme base, each driving a property.
    AddAnimation("12.anm", "Glow", 4.0f);
    AddAnimation("mumble.anm", "Hum", 1.0f);
    AddAnimation("base.anm", "Shine", 1.0f);
    Cache().AddObject(ResourceAddress(Symbol("12.wav")), new SoundData(Symbol("12.wav"), nullptr),
                      GetTypeDescription<SoundData>());
  }
  void TearDown() override {
    PC::KillAll();
    Frame();
    LipSync2::SetEnabled(mbLipSync2);
    sSound.reset();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  void AddAnimation(const char* name, const char* property, float value) {
    auto* animation = new Animation();
    animation->mLength = 2.0f;
    animation->AddValue(choretest::Base(choretest::Curve(property, 5, {{0.0f, value}, {2.0f, value}})));
    Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>());
  }

  // A line registered in the cache under name (it belongs to the test).
  void Register(LanguageRes& line, const char* name) {
    line.mResName = Symbol(name);
    Cache().AddObject(ResourceAddress(Symbol(name)), &line, GetTypeDescription<LanguageRes>());
  }

  // A chore of the guard with one track per line name, each of `blocks`
  // blocks and of these track flags; the guard's agent track (not played)
  // is returned through agentTrack.
  Chore* MakeChore(std::initializer_list<const char*> lines, uint32_t trackFlags = 0, int32_t blocks = 1,
                   ChoreResource** agentTrack = nullptr) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    chore->mName = String::Format("talk%d.chore", mChores++);
    chore->SetLength(2.0f);
    const int32_t agent = chore->AddAgent(String("Guard"));
    for (const char* line : lines) {
      const int32_t track = chore->AddResource(Symbol(line), GetTypeDescription<LanguageRes>(), 0);
      ChoreResource* resource = chore->GetResource(track);
      resource->mFlags = Flags(trackFlags);
      for (int32_t b = 0; b < blocks; ++b) {
        ChoreResource::Block block;
        block.mStartTime = 0.5f * static_cast<float>(b);
        block.mEndTime = block.mStartTime + 0.5f;
        resource->mBlocks.Add(block);
      }
      chore->GetAgent(agent)->AddResource(track);
    }
    const int32_t own = chore->AddResource(Symbol("Guard"), nullptr, Chore::eAdd_AgentResource);
    if (agentTrack) *agentTrack = chore->GetResource(own);
    Cache().AddObject(ResourceAddress(Symbol(chore->mName.c_str())), chore, GetTypeDescription<Chore>());
    return chore;
  }

  Ptr<PC> Play(Chore* chore) {
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, nullptr, c.get());
    c->Play();
    Frame();
    return c;
  }
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  }
  float Property(const char* key) {
    float value = -1.0f;
    mGuard->GetRuntimeProperties()->GetKeyValue<float>(Symbol(key), &value, 1);
    return value;
  }
  // The voice requests made on that controller.
  static int32_t VoicesOn(const PC* controller) {
    int32_t n = 0;
    for (const auto* r : sSound->Scheduled()) {
      if (r->mpController.get() == controller && r->mResource.GetObjectName() == Symbol("12.wav")) ++n;
    }
    return n;
  }
  // The subtitles displaying on that controller, each attached to it under
  // its own "anon<address>" name.
  static std::vector<Subtitle*> SubtitlesOn(PC* controller) {
    std::vector<Subtitle*> out;
    for (Subtitle* s = Subtitle::sList.GetHead(); s; s = LinkedList<Subtitle, 0>::Next(s)) {
      if (s->mpController.get() != controller) continue;
      EXPECT_EQ(controller->GetObjData<Subtitle>(Symbol(String::Format("anon%p", static_cast<void*>(s)))), s);
      out.push_back(s);
    }
    return out;
  }
  void Stop(Ptr<PC>& controller) {
    controller->Kill();
    Frame();
    controller = nullptr;
    const float zero = 0.0f;
    for (const char* key : {"Glow", "Hum", "Shine"}) {
      mGuard->GetRuntimeProperties()->SetKeyValue<float>(Symbol(key), &zero, true);
    }
  }

  static inline std::unique_ptr<soundtest::DetachedSoundSystem> sSound;
  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  bool mbLipSync2 = false;
  int32_t mChores = 0;
};

// A line lives inside its database: its record is marked never to be
// unloaded by the cache while the line holds it, and released with it.
TEST_F(LangResChoreTest, ACachedLinesRecordIsPinnedUntilTheLineLetsGo) {
  LanguageRes line;
  Register(line, "pinned.lang");
  const Handle<LanguageRes> record{ResourceAddress(Symbol("pinned.lang"))};
  ASSERT_NE(record.GetHandleObjectInfo(), nullptr);
  EXPECT_TRUE(record.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  line.Reset();
  EXPECT_FALSE(record.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
}

TEST_F(LangResChoreTest, TrackPlaysAsVoiceLineTaggedWithTheDialogRun) {
  LanguageRes line;
  line.mID = 12;
  Register(line, "hello.lang");
  Dlg::Enable20System(true);
  DlgManager::Create();
  ASSERT_NE(DlgManager::Get(), nullptr);
  for (int32_t run : {-1, 7}) {
    SCOPED_TRACE(run);
    DlgManager::Get()->SetCurrentDlgInstanceID(run);
    Ptr<PC> controller = Play(MakeChore({"hello.lang"}));
    PC* track = controller->mpFirstChild.get();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->mPriority, 10000);
    EXPECT_TRUE(track->HasFlag(0x2000));
    auto* tag = track->GetObjData<DialogInstance::InstanceID>(Symbol("dialog_instance"));
    if (run == -1) {
      EXPECT_EQ(tag, nullptr);
    } else {
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(tag->mID, 7);
    }
    EXPECT_FLOAT_EQ(Property("Glow"), 4.0f);
    EXPECT_EQ(VoicesOn(track), 1);
    Stop(controller);
  }
  DlgManager::Destroy();
}

// The track's sequence flags open and close the subtitle's sequence, named
// after the chore; two lines on one controller get two subtitles.
TEST_F(LangResChoreTest, SubtitleTakesTheTracksSequence) {
  LanguageRes line;
  line.mID = 12;
  Register(line, "hello.lang");
  const struct {
    uint32_t mTrackFlags;
    uint32_t mSubtitleFlags;
  } rows[] = {
      {0, 0},
      {0x100, Subtitle::eSubtitleFlag_BeginsSequence},
      {0x200, Subtitle::eSubtitleFlag_EndsSequence},
      {0x300, Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mTrackFlags);
    Chore* chore = MakeChore({"hello.lang"}, r.mTrackFlags);
    Ptr<PC> controller = Play(chore);
    const std::vector<Subtitle*> shown = SubtitlesOn(controller->mpFirstChild.get());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->mFlags, r.mSubtitleFlags);
    EXPECT_EQ(shown[0]->mSequenceName, chore->mName);
    EXPECT_EQ(shown[0]->GetLanguageResHandle().Get(), &line);
    Stop(controller);
  }

  LanguageRes other;
  other.mID = 13;
  Register(other, "other.lang");
  Ptr<PC> controller = Play(MakeChore({"hello.lang", "other.lang"}));
  PC* first = controller->mpFirstChild.get();
  ASSERT_TRUE(first);
  ChoreInst* inst = controller->GetObjData<ChoreInst>(Symbol());
  ASSERT_TRUE(inst && inst->GetAgentInstanceCount() == 1);
  // The second line added on the first line's controller.
  AddToChoreContext context;
  context.mpAgentInst = inst->GetAgentInstance(0);
  context.mpResource = inst->GetChore()->GetResource(1);
  context.mpController = first;
  EXPECT_EQ(Meta::PerformOperation(&other, GetTypeDescription<LanguageRes>(), nullptr, eMetaOp_AddToChore, &context),
            eMetaOpResult_Succeeded);
  const std::vector<Subtitle*> shown = SubtitlesOn(first);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0], shown[1]);
}

TEST_F(LangResChoreTest, NothingToDoWithoutAgentControllerOrLine) {
  LanguageRes line;
  AddToChoreContext empty;
  MetaClassDescription* type = GetTypeDescription<LanguageRes>();
  EXPECT_EQ(Meta::PerformOperation(&line, type, nullptr, eMetaOp_AddToChore, &empty), eMetaOpResult_NotHandled);
  Ptr<PC> controller(new PC());
  AddToChoreContext noAgent;
  noAgent.mpController = controller.get();
  EXPECT_EQ(Meta::PerformOperation(&line, type, nullptr, eMetaOp_AddToChore, &noAgent), eMetaOpResult_NotHandled);
  EXPECT_EQ(controller->mPriority, 0);
}

// Which of the mouth motions and the voice a track gets.
TEST_F(LangResChoreTest, MouthAndVoiceFollowTheLineAndTrackFlags) {
  const struct {
    const char* mpName;
    uint32_t mID;
    uint32_t mLineFlags;
    uint32_t mTrackFlags;
    bool mbMumbleProperty;  // the agent's "Mumble Mouth Animation"
    float mGlow;            // own animation
    float mHum;             // mumble
    int32_t mVoices;
  } rows[] = {
      {"spoken", 12, 0, 0, false, 4.0f, 0.0f, 1},
      {"silent: mouth only", 12, LanguageRes::eFlag_IsSilent, 0, false, 4.0f, 0.0f, 0},
      {"no mouth animation (0x2): voice only", 12, 0, 0x2, true, 0.0f, 0.0f, 1},
      {"no line animation (0x400): voice only", 12, 0, 0x400, true, 0.0f, 0.0f, 1},
      {"No Anim: the agent's mumble", 12, LanguageRes::eFlag_NoAnim, 0, true, 0.0f, 1.0f, 1},
      {"No Anim without a mumble", 12, LanguageRes::eFlag_NoAnim, 0, false, 0.0f, 0.0f, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mpName);
    LanguageRes line;
    line.mID = r.mID;
    line.mFlags = Flags(r.mLineFlags);
    Register(line, "hello.lang");
    // Values of objects the test registers without a location all compare
    // equal, so the key is made afresh for each row.
    mGuard->GetRuntimeProperties()->RemoveKey(Symbol("Mumble Mouth Animation"));
    if (r.mbMumbleProperty) {
      AnimOrChore mumble;
      mumble.SetAnimation(Handle<Animation>(ResourceAddress(Symbol("mumble.anm"))));
      mGuard->GetAgentProperties()->SetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), &mumble, true);
    }
    Ptr<PC> controller = Play(MakeChore({"hello.lang"}, r.mTrackFlags));
    EXPECT_FLOAT_EQ(Property("Glow"), r.mGlow);
    EXPECT_FLOAT_EQ(Property("Hum"), r.mHum);
    EXPECT_EQ(VoicesOn(controller->mpFirstChild.get()), r.mVoices);
    EXPECT_EQ(SubtitlesOn(controller->mpFirstChild.get()).size(), 1u);
    Stop(controller);
  }
}

// A line with an alias plays the mouth motion and voice of the line the
// alias stands for; without that line it plays neither.
TEST_F(LangResChoreTest, AliasLineGivesMouthAndVoice) {
  LanguageDB database;
  database.Link();
  LanguageRes& target = database.mLanguageResources[40];
  target.mID = 40;
  target.mhAnimation.SetObject(Symbol("12.anm"));
  target.mhVoiceData.SetObject(Symbol("12.wav"));
  for (uint32_t alias : {40u, 77u}) {
    SCOPED_TRACE(alias);
    LanguageRes line;
    line.mID = 30;
    line.mIDAlias = alias;
    Register(line, "hello.lang");
    Ptr<PC> controller = Play(MakeChore({"hello.lang"}));
    const bool found = alias == 40u;
    EXPECT_FLOAT_EQ(Property("Glow"), found ? 4.0f : 0.0f);
    EXPECT_EQ(VoicesOn(controller->mpFirstChild.get()), found ? 1 : 0);
    ASSERT_EQ(SubtitlesOn(controller->mpFirstChild.get()).size(), 1u) << "the subtitle stays";
    EXPECT_EQ(SubtitlesOn(controller->mpFirstChild.get())[0]->GetLanguageResHandle().Get(), &line)
        << "it shows the line that was added";
    Stop(controller);
  }
}

// A mumble keyed on the agent's track needs the line's track to be one
// block and the value to have keys; otherwise the mumble is skipped but the
// voice still plays.
TEST_F(LangResChoreTest, KeyedMumbleNeedsOneBlockAndKeys) {
  const struct {
    const char* mpName;
    int32_t mBlocks;
    bool mbKeys;
    float mHum;
  } rows[] = {
      {"one block", 1, true, 1.0f},
      {"two blocks", 2, true, 0.0f},
      {"no keys", 1, false, 0.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mpName);
    LanguageRes line;
    line.mID = 12;
    line.mFlags = Flags(LanguageRes::eFlag_NoAnim);
    Register(line, "hello.lang");
    ChoreResource* agentTrack = nullptr;
    Chore* chore = MakeChore({"hello.lang"}, 0, r.mBlocks, &agentTrack);
    auto* keyed = new KeyframedValue<AnimOrChore>();
    keyed->mName = Symbol("Mumble Mouth Animation");
    if (r.mbKeys) {
      AnimOrChore mumble;
      mumble.SetAnimation(Handle<Animation>(ResourceAddress(Symbol("mumble.anm"))));
      keyed->AddKey(0.0f, mumble, eTangentStepped);
    }
    ASSERT_TRUE(agentTrack->mControlAnimation.AddValue(static_cast<AnimatedValueInterface<AnimOrChore>*>(keyed)));
    Ptr<PC> controller = Play(chore);
    EXPECT_FLOAT_EQ(Property("Hum"), r.mHum);
    EXPECT_EQ(VoicesOn(controller->mpFirstChild.get()), 1);
    EXPECT_EQ(SubtitlesOn(controller->mpFirstChild.get()).size(), 1u);
    Stop(controller);
  }
}

// A style idle on the agent's track needs the agent's style guide: without
// it even the agent's own mumble is skipped, but the voice still plays.
TEST_F(LangResChoreTest, StyleIdleWithoutStyleGuideSkipsOnlyTheMumble) {
  LanguageRes line;
  line.mID = 12;
  line.mFlags = Flags(LanguageRes::eFlag_NoAnim);
  Register(line, "hello.lang");
  AnimOrChore mumble;
  mumble.SetAnimation(Handle<Animation>(ResourceAddress(Symbol("mumble.anm"))));
  mGuard->GetRuntimeProperties()->RemoveKey(Symbol("Mumble Mouth Animation"));
  mGuard->GetAgentProperties()->SetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), &mumble, true);
  for (bool styleIdle : {false, true}) {
    SCOPED_TRACE(styleIdle);
    ChoreResource* agentTrack = nullptr;
    Chore* chore = MakeChore({"hello.lang"}, 0, 1, &agentTrack);
    if (styleIdle) {
      auto* keyed = new KeyframedValue<String>();
      keyed->mName = Symbol("Style Idle");
      keyed->AddKey(0.0f, String("happy"), eTangentStepped);
      ASSERT_TRUE(agentTrack->mControlAnimation.AddValue(static_cast<AnimatedValueInterface<String>*>(keyed)));
    }
    Ptr<PC> controller = Play(chore);
    EXPECT_FLOAT_EQ(Property("Hum"), styleIdle ? 0.0f : 1.0f);
    EXPECT_EQ(VoicesOn(controller->mpFirstChild.get()), 1);
    EXPECT_EQ(SubtitlesOn(controller->mpFirstChild.get()).size(), 1u);
    Stop(controller);
  }
}

// With lip sync 2.0 on, a standing agent's mouth is the lip sync's alone (an
// agent without one gets nothing); a walking agent plays the line's
// animation with the phoneme base.
TEST_F(LangResChoreTest, LipSync2LeavesWalkingAgentsToThePlainAnimation) {
  LanguageRes line;
  line.mID = 12;
  Register(line, "hello.lang");
  AnimOrChore base;
  base.SetAnimation(Handle<Animation>(ResourceAddress(Symbol("base.anm"))));
  mGuard->GetAgentProperties()->SetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), &base, true);
  auto* walker = new WalkAnimator();
  ASSERT_TRUE(mGuard->GetNode()->AddObjData(walker, Symbol()));
  const struct {
    const char* mpName;
    bool mbLipSync2;
    bool mbWalking;
    float mGlow;
    float mShine;
  } rows[] = {
      {"lip sync 2.0 off", false, false, 4.0f, 1.0f},
      {"on, standing, no lip sync object", true, false, 0.0f, 0.0f},
      {"on, walking", true, true, 4.0f, 1.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mpName);
    LipSync2::SetEnabled(r.mbLipSync2);
    walker->mbWalking = r.mbWalking;
    Ptr<PC> controller = Play(MakeChore({"hello.lang"}));
    EXPECT_FLOAT_EQ(Property("Glow"), r.mGlow);
    EXPECT_FLOAT_EQ(Property("Shine"), r.mShine);
    EXPECT_EQ(VoicesOn(controller->mpFirstChild.get()), 1);
    Stop(controller);
  }
}

// Killing the chore while its line plays ends the track with everything the
// line added; nothing outlives it.
TEST_F(LangResChoreTest, ChoreKilledMidLineLeavesNothingBehind) {
  LanguageRes line;
  line.mID = 12;
  Register(line, "hello.lang");
  Ptr<PC> controller = Play(MakeChore({"hello.lang"}));
  Frame();
  Ptr<PC> track(controller->mpFirstChild);
  ASSERT_TRUE(track);
  const std::vector<Subtitle*> shown = SubtitlesOn(track.get());
  ASSERT_EQ(shown.size(), 1u);
  controller->Kill();
  Frame();
  EXPECT_FALSE(track->HasFlag(PC::eActive));
  EXPECT_FALSE(shown[0]->GetController()) << "the subtitle ended with its track";
  track = nullptr;
  controller = nullptr;
  Frame();
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  EXPECT_EQ(Subtitle::sList.GetCount(), 0) << "the track's controller deleted its subtitle";
}

}  // namespace
