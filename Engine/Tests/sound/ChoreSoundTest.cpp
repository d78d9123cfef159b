// A sound file on a chore's track: it plays from the chore's agent when its
// settings ask for 3D, and it keeps playing, then ends cleanly, while the
// game flushes its object cache.
#include <gtest/gtest.h>

#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaOperation.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystemTestSupport.h"

namespace choresoundtest {

namespace {

using PC = PlaybackController;
namespace Kind = SoundMessageKind;

class ChoreSoundTest : public soundtest::DetachedSoundFixture<scenetest::SceneFixture> {
 protected:
  void SetUp() override {
    DetachedSoundFixture::SetUp();
    AddFolder("sounds", {"talk.wav"});
    mModule = Handle<PropertySet>(Cache().AddObject(ResourceAddress(Symbol(SoundData::kModuleFileName)),
                                                    new PropertySet, GetTypeDescription<PropertySet>()));
  }
  void TearDown() override {
    mModule.Clear();
    DetachedSoundFixture::TearDown();
  }
  // The sound's own settings, a child of the module file.
  Handle<PropertySet> SoundSettings(const char* name) {
    Handle<PropertySet> own(
        Cache().AddObject(ResourceAddress(Symbol(name)), new PropertySet, GetTypeDescription<PropertySet>()));
    own->AddParent(mModule, false, false, false, false);
    return own;
  }
  static int32_t AddToChore(const Handle<SoundData>& sound, AddToChoreContext& context) {
    return Meta::PerformOperation(sound.GetHandleObjectPointer(), sound.GetTypeDescription(), nullptr,
                                  eMetaOp_AddToChore, &context);
  }
  void Replied(int32_t channel) {
    const SoundMsgChannelStopped stopped{channel, false};
    mSound->Reply(Kind::kChannelStopped, &stopped, sizeof stopped);
  }

  Handle<PropertySet> mModule;
};

// "Sound Data: Play in 3d On Chore Agent" plays the track's sound where the
// chore's agent stands, and follows it.
TEST_F(ChoreSoundTest, A3dChoreSoundPlaysFromTheChoresAgent) {
  Handle<PropertySet> settings = SoundSettings("talk.wav.prop");
  const bool on = true;
  settings->SetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &on, true);
  Handle<SoundData> sound;
  sound.SetObject(Symbol("talk.wav"));
  ASSERT_TRUE(sound.IsLoaded());

  Ptr<Agent> guard = MakeAgent("Guard");
  guard->GetNode()->SetLocalPosition(Vector3(3.0f, 0.0f, 4.0f));
  ChoreAgentInst agentInst;
  agentInst.mpAgent = guard;
  ChoreResource track;
  track.mhObject = sound;
  Ptr<PC> controller(new PC());
  controller->SetLength(5.0f);
  controller->Play();
  AddToChoreContext context;
  context.mpAgentInst = &agentInst;
  context.mpResource = &track;
  context.mpController = controller.get();
  ASSERT_EQ(AddToChore(sound, context), eMetaOpResult_Succeeded);

  const std::vector<soundtest::Message> plays = soundtest::OfKind(mSound->Frame(), Kind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  const SoundChannelState& state = plays[0].As<SoundMsgPlaySoundData>().mState;
  EXPECT_EQ(state.mReserved, 1) << "plays in 3D";
  EXPECT_FLOAT_EQ(state.mPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(state.mPosition.z, 4.0f);

  guard->GetNode()->SetLocalPosition(Vector3(-2.0f, 0.0f, 1.0f));
  const std::vector<soundtest::Message> moves = soundtest::OfKind(mSound->Frame(), Kind::kChangeChannel3dPostion);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_FLOAT_EQ(moves[0].As<SoundMsgChangeChannel3dPostion>().mPosition.x, -2.0f);
  controller->Kill();
}

// A chore plays a sound track whose pitch and volume come from the chore's
// curves. The cache is flushed while it plays, and again after the chore
// has ended but before the audio thread has reported the channel stopped:
// the channel reads nothing that the flush freed, and the sound, the chore
// and the sound's settings go once nothing uses them.
TEST_F(ChoreSoundTest, AChoreSoundRunsOnAndEndsAcrossAFlush) {
  SoundSettings("talk.wav.prop");
  Handle<SoundData> sound;
  sound.SetObject(Symbol("talk.wav"));
  ASSERT_TRUE(sound.IsLoaded());

  auto* chore = new Chore;
  const int32_t agent = chore->AddAgent(String("guard"));
  chore->GetAgent(agent)->mFlags.Set(ChoreAgent::eFlag_OwnAgent);
  const int32_t own = chore->AddResource(Symbol("guard"), nullptr, Chore::eAdd_AgentResource);
  chore->GetAgent(agent)->AddResource(own);
  const int32_t talk = chore->AddResource(Symbol("talk.wav"), nullptr, 0);
  chore->GetAgent(agent)->AddResource(talk);
  chore->GetResource(talk)->mhObject = sound;
  const struct {
    int32_t mResource;
    const char* mpName;
    float mValue;
  } curves[] = {{own, "Chore Volume", 0.5f}, {own, "Chore Pitch", 0.8f}, {talk, "pitch", 1.0f},
                {talk, "Low Pass Filter Cutoff", 0.5f}};
  for (const auto& c : curves) {
    auto* curve = static_cast<KeyframedValue<float>*>(static_cast<AnimatedValueInterface<float>*>(
        chore->GetResource(c.mResource)->AddControlValue(Symbol(c.mpName), 0)));
    curve->AddKey(0.0f, c.mValue, eTangentKnot);
    curve->AddKey(10.0f, c.mValue, eTangentKnot);
  }
  HandleBase choreRecord = Cache().AddObject(ResourceAddress(Symbol("talk.chore")), chore, GetTypeDescription<Chore>());
  ASSERT_EQ(choreRecord.GetHandleObjectPointer(), chore);

  Ptr<PC> choreController(new PC());
  choreController->SetLength(10.0f);
  auto* inst = new ChoreInst();
  inst->SetChore(chore);
  choreController->AddObjData(inst, Symbol());
  Ptr<PC> trackController(new PC());
  trackController->SetLength(10.0f);
  trackController->SetParent(choreController);
  choreController->Play();
  choreController->SetActiveTree(true, true);
  trackController->SetActiveContribution(1.0f);
  trackController->SetEffectiveSoundVolume(1.0f);
  AddToChoreContext context;
  context.mpResource = chore->GetResource(talk);
  context.mpController = trackController.get();
  ASSERT_EQ(AddToChore(sound, context), eMetaOpResult_Succeeded);
  sound.Clear();
  ASSERT_EQ(soundtest::OfKind(mSound->Frame(), Kind::kPlaySoundData).size(), 1u);
  const int32_t channel = mSound->Impl().mChannelRecords.begin()->first;

  // Flushed while it plays: it plays on with the chore's values.
  Cache().FlushAll();
  for (int32_t i = 0; i < 3; ++i) mSound->Frame();
  ASSERT_TRUE(mSound->System().HasChannel(channel));
  const SoundChannelState& state = mSound->Impl().FindChannel(channel)->mState;
  EXPECT_FLOAT_EQ(state.mPitch, 0.8f);
  EXPECT_FALSE(state.mbStopRequested);

  // The chore ends; the channel waits for the audio thread's report while
  // the cache is flushed again.
  trackController->Kill();
  choreController->Kill();
  trackController = nullptr;
  choreController = nullptr;
  PC::DeleteReleased();
  Cache().FlushAll();
  for (int32_t i = 0; i < 3; ++i) mSound->Frame();
  ASSERT_TRUE(mSound->System().HasChannel(channel)) << "no report yet";
  Replied(channel);
  mSound->Frame();
  mSound->Frame();
  EXPECT_FALSE(mSound->System().HasChannel(channel));
  EXPECT_TRUE(mSound->Impl().mScheduled.empty());

  // Nothing holds the sound, the chore or the settings now: they go.
  PC::DeleteReleased();
  choreRecord.Clear();
  Cache().FlushAll();
  for (const char* name : {"talk.wav", "talk.chore", "talk.wav.prop"}) {
    EXPECT_FALSE(Cache().HasObject(ResourceAddress(Symbol(name)))) << name;
  }
}

}  // namespace

}  // namespace choresoundtest
