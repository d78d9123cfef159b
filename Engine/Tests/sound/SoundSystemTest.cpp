// The main-thread sound system against a detached audio side (the test reads
// the queues and answers as the audio thread would): play results, the
// per-frame messages and their order, change bits kept while the buffer is
// full, the hold around loading calls, user volumes, event-bank requests,
// dialog banks, time windows and the controller's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/FunctionBase.h"
#include "handles/HandleTestSupport.h"
#include "handles/ObjectCacheManager.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceLogicalLocation.h"
#include "platform/base/ProgramServices.h"
#include "scene/SceneInstData.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using soundtest::Message;
using soundtest::OfKind;
namespace Kind = SoundMessageKind;
using PC = PlaybackController;

class SoundSystemTest : public soundtest::DetachedSoundFixture<hndtest::HandleFixture> {
 protected:
  void TearDown() override {
    DetachedSoundFixture::TearDown();
    ProgramServices::GetPreferenceValues() = ProgramServices::PreferenceValues();
  }
  SoundSystem& System() { return mSound->System(); }
  SoundSystem::Implementation& Impl() { return mSound->Impl(); }
  // A sound file in the cache; a length of 0 or less leaves it unknown.
  Handle<SoundData> Sound(const char* name, float length) {
    auto* data = new SoundData(Symbol(name), nullptr);
    data->SetLength(length);
    return Handle<SoundData>(Cache().AddObject(ResourceAddress(Symbol(name)), data, GetTypeDescription<SoundData>()));
  }
  // Plays a sound at once; the next frame sends its "PlaySoundData".
  SoundSystem::PlayResult PlayStarted(const char* name) {
    SoundSystem::PlayResult r = System().Play(SoundSystem::AudioResource(Sound(name, 2.0f)), SoundSystem::PlayParams());
    const std::vector<Message> first = mSound->Frame();
    EXPECT_EQ(OfKind(first, Kind::kPlaySoundData).size(), 1u);
    return r;
  }
  // The one channel record of the playback.
  SoundSystem::Implementation::Channel* ChannelOf(int32_t scheduleId) {
    auto* scheduler = Impl().FindScheduler(scheduleId);
    if (!scheduler || scheduler->mWindowChannels.empty()) return nullptr;
    return System().FindAudioChannel(scheduler->mWindowChannels.begin()->second);
  }
  void CreateBuses() {
    for (int32_t i = 0; i < 5; ++i) {
      SoundMsgCreateBus bus{};
      const char* names[] = {"master", "music", "voice", "ambient", "sfx"};
      std::snprintf(bus.mName, sizeof bus.mName, "%s", names[i]);
      bus.mKey = Symbol(names[i]);
      bus.mKind = i;
      mSound->Reply(Kind::kCreateBus, &bus, sizeof bus);
      Impl().DispatchReplies();
    }
  }

};

// Lengths and controllers of the play kinds; a disabled system plays nothing.
TEST_F(SoundSystemTest, PlayGivesEachKindItsControllerAndLength) {
  Handle<SoundEventSnapshotData> snapshot(Cache().AddObject(ResourceAddress(Symbol("calm.snapshot")),
                                                            new SoundEventSnapshotData,
                                                            GetTypeDescription<SoundEventSnapshotData>()));
  const SoundSystem::PlayResult a = System().Play(SoundSystem::AudioResource(snapshot), SoundSystem::PlayParams());
  const SoundSystem::PlayResult b = System().Play(SoundSystem::AudioResource(snapshot), SoundSystem::PlayParams());
  ASSERT_TRUE(a.mpController && b.mpController);
  EXPECT_NE(a.mpController, b.mpController);
  EXPECT_NE(a.mChannelId, b.mChannelId);
  EXPECT_FLOAT_EQ(a.mpController->mLength, 0.5f);
  EXPECT_EQ(GetChannelIdOfController(a.mpController.get()), a.mChannelId);

  // An unknown length plays as 1000 s and asks the audio thread.
  const SoundSystem::PlayResult c = System().Play(SoundSystem::AudioResource(Sound("new.wav", -1.0f)),
                                                  SoundSystem::PlayParams());
  EXPECT_FLOAT_EQ(c.mpController->mLength, 1000.0f);
  const std::vector<Message> asked = OfKind(mSound->Pending(), Kind::kQueryAsyncSoundDataLength);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].As<SoundMsgQueryAsyncSoundDataLength>().mName, Symbol("new.wav"));
  mSound->Frame();  // the channel starts
  const SoundMsgAsyncSoundDataLengthResult answer{Symbol("new.wav"), 3.25f};
  mSound->Reply(Kind::kAsyncSoundDataLengthResult, &answer, sizeof answer);
  mSound->Frame();
  EXPECT_FLOAT_EQ(c.mpController->mLength, 3.25f) << "the answer corrects the controller";

  // An existing controller keeps its length; volume below 1 becomes its contribution.
  Ptr<PC> own(new PC());
  own->SetLength(7.0f);
  SoundSystem::PlayParams params;
  params.mpController = own;
  params.mVolume = 0.25f;
  params.mbStart = false;
  System().Play(SoundSystem::AudioResource(Sound("own.wav", 2.0f)), params);
  EXPECT_FLOAT_EQ(own->mLength, 7.0f);
  EXPECT_FLOAT_EQ(own->mContribution, 0.25f);
  EXPECT_FALSE(own->HasFlag(PC::ePlaying)) << "start 0 leaves it stopped";

  // Unsupported kinds, and a disabled system.
  EXPECT_EQ(System().Play(SoundSystem::AudioResource(), SoundSystem::PlayParams()).mChannelId, -1);
  mSound.reset();
  mSound = std::make_unique<soundtest::DetachedSoundSystem>(false, true);
  const SoundSystem::PlayResult off = System().Play(SoundSystem::AudioResource(snapshot), SoundSystem::PlayParams());
  EXPECT_FALSE(off.mpController);
  EXPECT_EQ(off.mChannelId, -1);
}

// The first frame sends the play message; later changes go as parameters in
// the fixed order (pause, looping, time 1, volume 2, tolerance 4, pitch 3).
TEST_F(SoundSystemTest, ChangesGoOutInTheirOrderWithTheirParameterIds) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  SoundSystem::Implementation::Channel* channel = ChannelOf(r.mChannelId);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->mState.mChannelId, r.mChannelId + 1) << "ids come from one counter";
  EXPECT_TRUE(mSound->Frame().empty()) << "nothing changed";

  r.mpController->Pause();
  r.mpController->SetContribution(0.5f);
  r.mpController->SetTime(1.5f);
  channel->mState.RaiseTimeTolerance(0.8f);
  System().SetChannelPitch(r.mChannelId, 1.5f);
  const std::vector<Message> sent = mSound->Frame();
  std::vector<Symbol> kinds;
  std::vector<int32_t> ids;
  for (const Message& m : sent) {
    kinds.push_back(m.mKind);
    if (m.mKind == Kind::kChangeChannelParameter) ids.push_back(m.As<SoundMsgChangeChannelParameter>().mParameter);
  }
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds[0], Kind::kPauseChannel);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 4, 3}));
  EXPECT_EQ(channel->mState.mChangeMask, 0u);
  EXPECT_TRUE(mSound->Frame().empty()) << "each change is sent once";
}

// A channel stopped in the frame that made it sends nothing and is erased.
TEST_F(SoundSystemTest, AStopInTheCreatingFrameSendsNothing) {
  Ptr<SoundSystem::Implementation::Source> source(new SoundSystem::Implementation::Source());
  source->mKind = SoundSystem::eAudioResource_SoundData;
  source->mResource = Sound("b.wav", 1.0f);
  const int32_t id = Impl().CreateChannel(source);
  Impl().FindChannel(id)->mState.RequestStop();
  EXPECT_TRUE(mSound->Frame().empty());
  EXPECT_EQ(Impl().FindChannel(id), nullptr);
}

// A change that did not fit this frame's buffer goes with the next one.
TEST_F(SoundSystemTest, AChangeThatDidNotFitIsSentNextFrame) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  SoundMessageBuffer& buffer = mSound->FrameQueue().GetWriteBuffer();
  std::vector<uint8_t> filler(buffer.GetCapacity() - 16 - buffer.GetLength());
  ASSERT_TRUE(buffer.Post(Symbol("filler"), filler.data(), static_cast<uint32_t>(filler.size())));
  r.mpController->SetContribution(0.5f);
  EXPECT_TRUE(OfKind(mSound->Frame(), Kind::kChangeChannelParameter).empty());
  const std::vector<Message> next = OfKind(mSound->Frame(), Kind::kChangeChannelParameter);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].As<SoundMsgChangeChannelParameter>().mParameter, 2);
  EXPECT_FLOAT_EQ(next[0].As<SoundMsgChangeChannelParameter>().mValue, 0.5f);
}

// Requests of the facade that must reach the audio thread (a length query,
// a dialog bank's load and unload) wait, in order, for a frame with room
// when the buffer is full, instead of being lost.
TEST_F(SoundSystemTest, RequestsThatDidNotFitGoFirstWithALaterFrame) {
  AddFolder("dialog", {"guard.bank"});
  Cache().AddObject(ResourceAddress(Symbol("guard.bankwavemap")), new SoundBankWaveMap(),
                    GetTypeDescription<SoundBankWaveMap>());
  SoundMessageBuffer& buffer = mSound->FrameQueue().GetWriteBuffer();
  std::vector<uint8_t> filler(buffer.GetCapacity() - 16 - buffer.GetLength());
  ASSERT_TRUE(buffer.Post(Symbol("filler"), filler.data(), static_cast<uint32_t>(filler.size())));
  System().Play(SoundSystem::AudioResource(Sound("new.wav", -1.0f)), SoundSystem::PlayParams());
  System().LoadDialogSoundBank(Symbol("Guard"), Symbol("guard.bank"));
  System().UnloadDialogSoundBank(Symbol("Guard"), Symbol("guard.bank"));
  const std::vector<Message> full = mSound->Frame();
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full[0].mKind, Symbol("filler"));
  EXPECT_EQ(full.size(), 1u) << "nothing else fitted";
  const std::vector<Message> next = mSound->Frame();
  ASSERT_GE(next.size(), 3u);
  EXPECT_EQ(next[0].mKind, Kind::kQueryAsyncSoundDataLength);
  EXPECT_EQ(next[0].As<SoundMsgQueryAsyncSoundDataLength>().mName, Symbol("new.wav"));
  EXPECT_EQ(next[1].mKind, Kind::kLoadDialogSoundBank);
  EXPECT_EQ(next[2].mKind, Kind::kUnloadDialogSoundBank);
  EXPECT_EQ(OfKind(next, Kind::kPlaySoundData).size(), 1u) << "the frame's own messages follow";
  EXPECT_TRUE(mSound->Frame().empty()) << "each sent once";
}

// A new event parameter is sent even when its first value is 0.
TEST_F(SoundSystemTest, ANewEventParameterAlwaysCountsAsChanged) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  System().SetChannelEventParameter(r.mChannelId, Symbol("wind"), 0.0f);
  const std::vector<Message> sent = OfKind(mSound->Frame(), Kind::kChangeChannelEventParameter);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<SoundMsgChangeChannelEventParameter>().mParameter, Symbol("wind"));
  System().SetChannelEventParameter(r.mChannelId, Symbol("wind"), 0.0f);
  EXPECT_TRUE(mSound->Frame().empty()) << "the same value again is no change";
}

// Any change of an event parameter is sent, however small: a slow curve that
// moves by less than a millionth a frame still reaches the audio thread.
TEST_F(SoundSystemTest, EveryChangeOfAnEventParameterIsSent) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  System().SetChannelEventParameter(r.mChannelId, Symbol("wind"), 0.0f);
  mSound->Frame();
  for (const float value : {5e-7f, 1e-6f, 1.5e-6f, 1.5e-6f + 1e-7f}) {
    SCOPED_TRACE(value);
    System().SetChannelEventParameter(r.mChannelId, Symbol("wind"), value);
    const std::vector<Message> sent = OfKind(mSound->Frame(), Kind::kChangeChannelEventParameter);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].As<SoundMsgChangeChannelEventParameter>().mValue, value);
  }
}

// Posting stops while a loading call is active and resumes in the third frame after it.
TEST_F(SoundSystemTest, PostingResumesInTheThirdFrameAfterALoadingCall) {
  System().Play(SoundSystem::AudioResource(Sound("a.wav", 2.0f)), SoundSystem::PlayParams());
  Cache().SetLoadingCall(String("loading"));
  EXPECT_TRUE(mSound->Frame().empty());
  Cache().ClearLoadingCall();
  EXPECT_TRUE(mSound->Frame().empty()) << "first frame after";
  EXPECT_TRUE(mSound->Frame().empty()) << "second frame after";
  EXPECT_EQ(OfKind(mSound->Frame(), Kind::kPlaySoundData).size(), 1u) << "third frame after";
}

// The user-control volumes: computed from the mix and volume preferences, or
// only master and music under the event system; the voice mute once per toggle.
TEST_F(SoundSystemTest, UserVolumesAreSentWhenTheyChange) {
  CreateBuses();
  EXPECT_TRUE(mSound->Frame().empty()) << "the library starts at 1";
  ProgramServices::PreferenceValues& prefs = ProgramServices::GetPreferenceValues();
  prefs.mVolumeVoice = 0.5f;
  prefs.mMixVoice = 0.5f;
  std::vector<Message> sent = OfKind(mSound->Frame(), Kind::kAdjustUserControlVolume);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<SoundMsgAdjustUserControlVolume>().mUserControl, 2);
  EXPECT_FLOAT_EQ(sent[0].As<SoundMsgAdjustUserControlVolume>().mVolume, 0.25f);

  prefs.mbMuteVoices = true;
  sent = OfKind(mSound->Frame(), Kind::kOverrideMuteUserControlBus);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].As<SoundMsgOverrideMuteUserControlBus>().mUserControl, 2);
  EXPECT_TRUE(sent[0].As<SoundMsgOverrideMuteUserControlBus>().mbMute);
  EXPECT_TRUE(mSound->Frame().empty());

  Impl().mbEventSystem = true;
  prefs.mVolumeVoice = 0.2f;
  prefs.mVolumeMaster = 0.7f;
  sent = OfKind(mSound->Frame(), Kind::kAdjustUserControlVolume);
  std::vector<int32_t> controls;
  for (const Message& m : sent) controls.push_back(m.As<SoundMsgAdjustUserControlVolume>().mUserControl);
  EXPECT_EQ(controls, (std::vector<int32_t>{0, 2})) << "master follows its preference; voice goes back to 1.0";
}

// Event-bank requests: cancelled pairs, a whole set in one message, partial
// unloads, banks already held, a second owner.
TEST_F(SoundSystemTest, EventBankRequestsBecomeMessagesOncePerFrame) {
  AddFolder("banks", {"a.bank", "b.bank"});
  const Symbol a("a.bank"), b("b.bank"), script("Script"), room("room");
  struct Sent {
    Symbol mKind;
    Symbol mBank;
    Symbol mOwner;
  };
  auto step = [&] {
    SoundSystem::Update();
    std::vector<Sent> out;
    for (const Message& m : soundtest::TakeAll(mSound->ImmediateQueue())) {
      const auto bank = m.As<SoundMsgEventBank>();
      out.push_back({m.mKind, bank.mBank, bank.mOwner});
    }
    return out;
  };
  System().RequestEventBankLoad(a, script);
  System().RequestEventBankUnload(a, script);
  EXPECT_TRUE(step().empty()) << "load and unload in one frame";
  EXPECT_EQ(Impl().mBankSetsByOwner[script].count(a), 0u);

  System().RequestEventBankLoad(a, script);
  System().RequestEventBankLoad(b, script);
  EXPECT_FALSE(System().CanStartPlayback() && Impl().mbEventSystem);
  std::vector<Sent> sent = step();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].mKind, Kind::kLoadEventBank);
  EXPECT_TRUE(Impl().mbBanksSettled);
  System().RequestEventBankLoad(a, script);
  EXPECT_TRUE(step().empty()) << "already held";

  System().RequestEventBankLoad(a, room);
  sent = step();
  ASSERT_EQ(sent.size(), 1u) << "a second owner loads for itself";
  EXPECT_EQ(sent[0].mOwner, room);

  System().RequestEventBankUnload(a, script);
  sent = step();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mBank, a);
  EXPECT_EQ(Impl().mBankSetsByOwner[script], std::set<Symbol>{b});

  System().RequestEventBankLoad(a, script);
  step();
  System().ReleaseEventBanksOfOwner(script);
  sent = step();
  ASSERT_EQ(sent.size(), 1u) << "the whole set in one message";
  EXPECT_EQ(sent[0].mKind, Kind::kUnloadEventBank);
  EXPECT_EQ(sent[0].mBank, Symbol());
  EXPECT_EQ(sent[0].mOwner, script);
}

// Requests that do not fit the immediate buffer wait for a later frame.
TEST_F(SoundSystemTest, UnsentBankRequestsStayQueued) {
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) texts.push_back("bank" + std::to_string(i) + ".bank");
  AddFolder("many", {"bank0.bank", "bank1.bank", "bank2.bank", "bank3.bank", "bank4.bank", "bank5.bank", "bank6.bank", "bank7.bank", "bank8.bank", "bank9.bank", "bank10.bank", "bank11.bank", "bank12.bank", "bank13.bank", "bank14.bank", "bank15.bank", "bank16.bank", "bank17.bank", "bank18.bank", "bank19.bank", "bank20.bank", "bank21.bank", "bank22.bank", "bank23.bank", "bank24.bank", "bank25.bank", "bank26.bank", "bank27.bank", "bank28.bank", "bank29.bank"});
  for (const std::string& t : texts) System().RequestEventBankLoad(Symbol(t.c_str()), Symbol("Script"));
  SoundSystem::Update();
  const size_t first = soundtest::TakeAll(mSound->ImmediateQueue()).size();
  EXPECT_EQ(first, 25u) << "40 bytes each in 1,024";
  EXPECT_FALSE(Impl().mbBanksSettled);
  SoundSystem::Update();
  EXPECT_EQ(soundtest::TakeAll(mSound->ImmediateQueue()).size(), 5u);
  EXPECT_TRUE(Impl().mbBanksSettled);
  EXPECT_EQ(Impl().mBankSetsByOwner[Symbol("Script")].size(), 30u);
}

// The windows {0, 2} and {5, 6} on the controller's clock.
TEST_F(SoundSystemTest, WindowsStartAndStopChannels) {
  for (bool stopAtEnd : {false, true}) {
    Ptr<PC> controller(new PC());
    controller->SetLength(10.0f);
    controller->Play();
    SoundSystem::PlayRequest::Window windows[] = {{0.0f, 2.0f}, {5.0f, 6.0f}};
    SoundSystem::PlayRequest request;
    request.mResource = Sound(stopAtEnd ? "w2.wav" : "w.wav", 10.0f);  // one cache entry a round
    request.mKind = SoundSystem::eAudioResource_SoundData;
    request.mpController = controller;
    request.mbPlayAtOnce = false;
    request.mbStopAtWindowEnd = stopAtEnd;
    request.mpWindows = windows;
    request.mWindowCount = 2;
    const int32_t id = System().ScheduleRequest(request);
    auto* scheduler = Impl().FindScheduler(id);
    ASSERT_NE(scheduler, nullptr);
    auto at = [&](float t) {
      controller->SetTime(t);
      scheduler->Update(Impl());
    };
    at(1.0f);
    ASSERT_EQ(scheduler->mWindowChannels.size(), 1u);
    const int32_t first = scheduler->mWindowChannels.at(0);
    at(3.0f);
    EXPECT_EQ(Impl().FindChannel(first)->mState.mbStopRequested, stopAtEnd);
    if (stopAtEnd) continue;
    at(5.5f);
    ASSERT_EQ(scheduler->mWindowChannels.size(), 2u);
    const int32_t second = scheduler->mWindowChannels.at(1);
    at(1.0f);
    EXPECT_TRUE(Impl().FindChannel(second)->mState.mbStopRequested) << "its window starts later";
    EXPECT_FALSE(Impl().FindChannel(first)->mState.mbStopRequested);
  }
}

// A paused clock stops the sounds of windows it is outside, which would
// otherwise play on after their window, and keeps the sound of the window
// it is in.
TEST_F(SoundSystemTest, PausingStopsTheSoundsOfOtherWindowsOnly) {
  Ptr<PC> controller(new PC());
  controller->SetLength(10.0f);
  controller->Play();
  SoundSystem::PlayRequest::Window windows[] = {{0.0f, 2.0f}, {5.0f, 6.0f}};
  SoundSystem::PlayRequest request;
  request.mResource = Sound("paused.wav", 10.0f);
  request.mKind = SoundSystem::eAudioResource_SoundData;
  request.mpController = controller;
  request.mbPlayAtOnce = false;
  request.mpWindows = windows;
  request.mWindowCount = 2;
  auto* scheduler = Impl().FindScheduler(System().ScheduleRequest(request));
  ASSERT_NE(scheduler, nullptr);
  controller->SetTime(1.0f);
  scheduler->Update(Impl());
  const int32_t passed = scheduler->mWindowChannels.at(0);
  controller->SetTime(5.5f);
  scheduler->Update(Impl());
  ASSERT_EQ(scheduler->mWindowChannels.size(), 2u) << "the first window's sound plays on";
  const int32_t current = scheduler->mWindowChannels.at(1);

  controller->Pause();
  scheduler->Update(Impl());
  EXPECT_TRUE(Impl().FindChannel(passed)->mState.mbStopRequested);
  EXPECT_FALSE(Impl().FindChannel(current)->mState.mbStopRequested);
  EXPECT_EQ(scheduler->mWindowChannels.size(), 1u);
  EXPECT_EQ(scheduler->mWindowChannels.at(1), current);
}

// A chore track's sound: the chore's clock opens the window, the track's own
// controller gives the sound's position.
TEST_F(SoundSystemTest, ATracksSoundPlaysAtTheTracksTime) {
  Ptr<PC> chore(new PC());
  chore->SetLength(10.0f);
  Ptr<PC> track(new PC());
  track->SetLength(2.0f);
  track->SetParent(chore);
  chore->Play();  // the track is active with its chore, without being started itself
  chore->SetTime(5.25f);
  track->SetTime(0.25f);
  SoundSystem::PlayRequest::Window windows[] = {{5.0f, 7.0f}};
  SoundSystem::PlayRequest request;
  request.mResource = Sound("track.wav", 2.0f);
  request.mKind = SoundSystem::eAudioResource_SoundData;
  request.mpController = track;
  request.mpTimeController = chore;
  request.mbPlayAtOnce = false;
  request.mpWindows = windows;
  request.mWindowCount = 1;
  auto* channel = ChannelOf(System().ScheduleRequest(request));
  ASSERT_NE(channel, nullptr) << "inside the chore's window";
  EXPECT_FLOAT_EQ(channel->mState.mRequestedTime, 0.25f);
}

// Killing the controller stops the channel; the scheduler goes once the audio
// thread reported the channel stopped.
TEST_F(SoundSystemTest, TheControllersEndStopsItsChannel) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  const int32_t channel = ChannelOf(r.mChannelId)->mState.mChannelId;
  r.mpController->Kill();
  const std::vector<Message> stops = OfKind(mSound->Frame(), Kind::kStopChannel);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].As<SoundMsgStopChannel>().mChannelId, channel);
  EXPECT_TRUE(System().HasChannel(channel)) << "the record waits for the audio thread's report";
  // Nothing more is sent for a stopped channel, whatever its controller does.
  r.mpController->SetEffectiveSoundVolume(0.25f);
  r.mpController->Pause();
  EXPECT_TRUE(mSound->Frame().empty());
  const SoundMsgChannelStopped stopped{channel, false};
  mSound->Reply(Kind::kChannelStopped, &stopped, sizeof stopped);
  mSound->Frame();
  EXPECT_FALSE(System().HasChannel(channel));
  EXPECT_FALSE(System().HasChannel(r.mChannelId));
  System().StopChannel(12345);  // neither a playback nor a channel: nothing
}

// A script's setters on a sound it stopped with its coda reach no message:
// neither in the stop's frame nor while the record waits for the report.
TEST_F(SoundSystemTest, SettersAfterAStopSendNothing) {
  const SoundSystem::PlayResult r = PlayStarted("a.wav");
  const int32_t channel = ChannelOf(r.mChannelId)->mState.mChannelId;
  System().StopChannel(r.mChannelId);
  System().SetChannelPitch(r.mChannelId, 2.0f);
  const std::vector<Message> stopFrame = mSound->Frame();
  ASSERT_EQ(stopFrame.size(), 1u);
  EXPECT_EQ(stopFrame[0].mKind, Kind::kStopChannel);
  ASSERT_TRUE(System().HasChannel(channel));
  System().SetChannelPitch(r.mChannelId, 3.0f);
  System().SetChannel3dDistances(r.mChannelId, 2.0f, 40.0f);
  System().SetChannelEventParameter(r.mChannelId, Symbol("Intensity"), 0.5f);
  System().SetChannelRawTime(r.mChannelId, 1.0f);
  EXPECT_TRUE(mSound->Frame().empty());
  EXPECT_TRUE(mSound->Frame().empty()) << "the dropped changes stay dropped";
}

// A chore playing on its own controller, whose own agent's track carries
// constant curves; the chores live as long as the test.
struct TestChore {
  explicit TestChore(std::initializer_list<std::pair<const char*, float>> curves) {
    const int32_t agent = mChore.AddAgent(String("guard"));
    mChore.GetAgent(agent)->mFlags.Set(ChoreAgent::eFlag_OwnAgent);
    const int32_t track = mChore.AddResource(Symbol("guard"), nullptr, Chore::eAdd_AgentResource);
    mChore.GetAgent(agent)->AddResource(track);
    for (const auto& [name, value] : curves) {
      auto* curve = static_cast<KeyframedValue<float>*>(static_cast<AnimatedValueInterface<float>*>(
          mChore.GetResource(track)->AddControlValue(Symbol(name), 0)));
      curve->AddKey(0.0f, value, eTangentKnot);
      curve->AddKey(100.0f, value, eTangentKnot);
    }
    mpController = new PC();
    mpController->SetLength(100.0f);
    auto* inst = new ChoreInst();
    inst->SetChore(&mChore);
    mpController->AddObjData(inst, Symbol());
  }
  Chore mChore;
  Ptr<PC> mpController;
};

// A voice line scales by "Chore Volume" and "Chore Language Volume" of every
// chore up its controller's ancestry, a sound effect by "Chore Volume" and
// "Chore Sfx Volume"; both by the track's "LangRes Volume". A sound file's
// pitch takes the chores' pitch values likewise; an event parameter its
// " - Chore" forms. A chore without an own agent, or a missing value, adds
// nothing.
TEST_F(SoundSystemTest, ChoresScaleTheirSoundsVolumesAndParameters) {
  TestChore outer({{"Chore Volume", 0.5f}, {"Chore Language Volume", 0.8f}, {"Chore Sfx Volume", 0.6f},
                   {"Intensity - Chore", 0.5f}, {"Chore Pitch", 0.5f}});
  TestChore inner({{"Chore Volume", 0.25f}, {"Chore Language Volume", 0.5f}, {"Intensity - Chore Sfx", 0.2f},
                   {"Chore Language Pitch", 0.9f}, {"Chore Sfx Pitch", 0.8f}});
  inner.mpController->SetParent(outer.mpController);
  Chore bare;  // no own agent
  Ptr<PC> middle(new PC());
  middle->SetLength(100.0f);
  middle->SetParent(inner.mpController);
  middle->AddObjData(new ChoreInst(), Symbol());
  middle->GetObjData<ChoreInst>(Symbol())->SetChore(&bare);

  ChoreResource track;  // the sound's own track: one event parameter and its "LangRes Volume"
  for (const auto& [name, value] : {std::pair<const char*, float>{"Intensity", 0.75f}, {"LangRes Volume", 0.5f},
                                    {"time", 3.0f}}) {
    auto* curve = static_cast<KeyframedValue<float>*>(
        static_cast<AnimatedValueInterface<float>*>(track.AddControlValue(Symbol(name), 0)));
    curve->AddKey(0.0f, value, eTangentKnot);
  }
  struct Case {
    const char* name;
    int32_t kind;
    bool language;
    float volume;
    float intensity;  // -1: not a parameter of the channel
    float pitch;
  };
  const Case cases[] = {
      {"voice", SoundSystem::eAudioResource_SoundData, true, 0.5f * 0.8f * 0.25f * 0.5f * 0.5f, -1.0f, 0.5f * 0.9f},
      {"sfx", SoundSystem::eAudioResource_SoundData, false, 0.5f * 0.6f * 0.25f * 0.5f, -1.0f, 0.5f * 0.8f},
      {"event", SoundSystem::eAudioResource_EventName, false, 0.5f * 0.6f * 0.25f * 0.5f, 0.75f * 0.5f * 0.2f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<PC> controller(new PC());
    controller->SetLength(10.0f);
    controller->SetParent(middle);
    // The chore plays: its whole tree is active, the track controllers
    // without being started themselves.
    outer.mpController->Play();
    outer.mpController->SetActiveTree(true, true);
    controller->SetActiveContribution(1.0f);
    controller->SetEffectiveSoundVolume(1.0f);
    SoundSystem::PlayRequest request;
    if (c.kind == SoundSystem::eAudioResource_SoundData) request.mResource = Sound(c.name, 10.0f);
    request.mEventName.mEventGuid = Symbol("{event}");
    request.mKind = c.kind;
    request.mpController = controller;
    request.mpChoreResource = &track;
    request.mbLanguage = c.language;
    auto* channel = ChannelOf(System().ScheduleRequest(request));
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->mState.mVolume, c.volume, 1e-6f);
    auto intensity = channel->mParameters.find(Symbol("Intensity"));
    EXPECT_EQ(intensity != channel->mParameters.end(), c.intensity >= 0.0f);
    if (intensity != channel->mParameters.end()) {
      EXPECT_NEAR(intensity->second, c.intensity, 1e-6f);
    }
    EXPECT_EQ(channel->mParameters.count(Symbol("time")), 0u);
    EXPECT_NEAR(channel->mState.mPitch, c.pitch, 1e-6f);
    controller->Kill();
  }
}

// A sound file played in two windows of a chore: the second channel shares
// the first one's holder, whose chore values are bound once, not again with
// every channel it starts.
TEST_F(SoundSystemTest, ASecondWindowTakesTheChoresValuesOnce) {
  TestChore chore({{"Chore Volume", 0.5f}, {"Chore Pitch", 0.5f}});
  Ptr<PC> controller(new PC());
  controller->SetLength(10.0f);
  controller->SetParent(chore.mpController);
  chore.mpController->Play();
  controller->SetActiveContribution(1.0f);
  SoundSystem::PlayRequest::Window windows[] = {{0.0f, 1.0f}, {2.0f, 3.0f}};
  SoundSystem::PlayRequest request;
  request.mResource = Sound("steps.wav", 10.0f);
  request.mKind = SoundSystem::eAudioResource_SoundData;
  request.mpController = controller;
  request.mbPlayAtOnce = false;
  request.mpWindows = windows;
  request.mWindowCount = 2;
  auto* scheduler = Impl().FindScheduler(System().ScheduleRequest(request));
  ASSERT_NE(scheduler, nullptr);
  for (float t : {0.5f, 2.5f}) {
    controller->SetTime(t);
    scheduler->Update(Impl());
  }
  ASSERT_EQ(scheduler->mWindowChannels.size(), 2u);
  for (const auto& [window, id] : scheduler->mWindowChannels) {
    SCOPED_TRACE(window);
    auto* channel = Impl().FindChannel(id);
    ASSERT_NE(channel, nullptr);
    Impl().RefreshChannelFromSource(*channel, false);
    EXPECT_NEAR(channel->mState.mVolume, 0.5f, 1e-6f);
    EXPECT_NEAR(channel->mState.mPitch, 0.5f, 1e-6f);
  }
  controller->Kill();
}

// The buses' parameter keys on an agent: runtime values reach the buses,
// missing keys get the buses' values, and the agent's keys steer the buses
// until the system goes (then a change calls nothing).
class SoundBusKeyTest : public scenetest::SceneFixture {};

TEST_F(SoundBusKeyTest, CreateBusesBindsTheAgentsKeys) {
  auto sound = std::make_unique<soundtest::DetachedSoundSystem>();
  struct BusReply {
    const char* name;
    bool lowPass;
  };
  for (const BusReply& b : {BusReply{"music", true}, BusReply{"voice", false}}) {
    SoundMsgCreateBus bus{};
    std::snprintf(bus.mName, sizeof bus.mName, "%s", b.name);
    bus.mKey = Symbol(b.name);
    bus.mKind = 1;
    bus.mbHasLowPass = b.lowPass;
    sound->Reply(Kind::kCreateBus, &bus, sizeof bus);
    sound->Impl().DispatchReplies();
  }
  Ptr<Agent> agent = MakeAgent("audio_buses");
  ASSERT_TRUE(agent);
  PropertySet* runtime = agent->GetRuntimeProperties();
  scenetest::SetKey<float>(agent->GetRuntimePropertiesHandle(), "Audio Bus: music Volume", 0.5f);

  sound->System().CreateBuses(agent.get());
  sound->System().CreateBuses(agent.get());  // a second call binds nothing twice
  auto& music = sound->Impl().mBuses.at(Symbol("music"));
  auto& voice = sound->Impl().mBuses.at(Symbol("voice"));
  EXPECT_FLOAT_EQ(music.mVolume, 0.5f);
  float value = 0.0f;
  EXPECT_TRUE(runtime->GetKeyValue<float>(Symbol("Audio Bus: voice Volume"), &value, 1));
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_TRUE(runtime->ExistKey(Symbol("Audio Bus: music Low Pass Cutoff"), true));
  EXPECT_FALSE(runtime->ExistKey(Symbol("Audio Bus: voice Low Pass Cutoff"), true)) << "its filter is off";
  using Bus = SoundSystemInternal::MainThread::Bus;
  TypedMethodImpl<Bus, float> probe(&voice, &Bus::SetVolume);
  EXPECT_TRUE(agent->GetAgentProperties()->HasKeyCallback(Symbol("Audio Bus: voice Volume"), &probe));

  scenetest::SetKey<float>(agent->GetAgentPropertiesHandle(), "Audio Bus: voice Volume", 0.25f);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FLOAT_EQ(voice.mVolume, 0.25f);
  const std::vector<Message> changes = OfKind(sound->Frame(), Kind::kChangeBusParameter);
  ASSERT_EQ(changes.size(), 2u) << "music's runtime volume and voice's key";

  sound.reset();
  scenetest::SetKey<float>(agent->GetAgentPropertiesHandle(), "Audio Bus: voice Volume", 0.75f);
  PropertySet::ProcessDeferredCallbacks();  // calls nothing: the buses are gone
  EXPECT_FALSE(agent->GetAgentProperties()->HasKeyCallback(Symbol("Audio Bus: voice Volume"), &probe));
}

// The music user control mixes "Audio Mix Music" with the bottom scene's
// "Scene Audio: Music": a menu scene over the room that silences its own
// music key leaves the room's level on the music bus.
class SoundSceneLevelTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(eModule_Scene);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    scenetest::SetKey<float>(mModule, "Scene Audio: Music", 0.5f);  // bound only when present
    GetSceneAudioLevels() = SceneAudioLevels();
  }
  void TearDown() override {
    mMenu.Close();
    mScene.Close();
    mModule.Clear();
    ReleaseAgentModuleProps();
    GetSceneAudioLevels() = SceneAudioLevels();
    ProgramServices::GetPreferenceValues() = ProgramServices::PreferenceValues();
    SceneFixture::TearDown();
  }
  // The volume the frame sends for the music user control; -1 when none.
  static float MusicVolumeSent(const std::vector<Message>& frame) {
    for (const Message& m : OfKind(frame, Kind::kAdjustUserControlVolume))
      if (m.As<SoundMsgAdjustUserControlVolume>().mUserControl == 1) return m.As<SoundMsgAdjustUserControlVolume>().mVolume;
    return -1.0f;
  }
  Handle<PropertySet> mModule;
  Scene mMenu;
};

TEST_F(SoundSceneLevelTest, TheMusicBusTakesTheBottomScenesMusicLevel) {
  mScene.mName = "room";
  mScene.mbActive = false;
  mScene.AddAgent(String("room"), mModule);
  mScene.InstantiateAgents();
  mMenu.mName = "menu";
  mMenu.mbActive = false;
  mMenu.mRenderPriority = 10;  // drawn over the room
  mMenu.AddAgent(String("menu"), mModule);
  mMenu.InstantiateAgents();
  Agent* room = Agent::FindAgent(Symbol("room"));
  Agent* menu = Agent::FindAgent(Symbol("menu"));
  ASSERT_TRUE(room && menu);
  scenetest::SetKey<float>(menu->GetAgentPropertiesHandle(), "Scene Audio: Music", 0.0f);
  PropertySet::ProcessDeferredCallbacks();
  ASSERT_EQ(Scene::GetBottomScene(), &mScene);

  auto sound = std::make_unique<soundtest::DetachedSoundSystem>();
  SoundMsgCreateBus bus{};
  std::snprintf(bus.mName, sizeof bus.mName, "music");
  bus.mKey = Symbol("music");
  bus.mKind = 1;
  sound->Reply(Kind::kCreateBus, &bus, sizeof bus);
  sound->Impl().DispatchReplies();
  ProgramServices::GetPreferenceValues().mMixMusic = 0.8f;
  EXPECT_FLOAT_EQ(MusicVolumeSent(sound->Frame()), 0.4f) << "the room's 0.5, not the menu's 0";
  scenetest::SetKey<float>(room->GetAgentPropertiesHandle(), "Scene Audio: Music", 0.25f);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FLOAT_EQ(MusicVolumeSent(sound->Frame()), 0.2f);
  scenetest::SetKey<float>(menu->GetAgentPropertiesHandle(), "Scene Audio: Music", 1.0f);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(OfKind(sound->Frame(), Kind::kAdjustUserControlVolume).empty()) << "still the room's 0.25";
}

// Dialog banks: a shared wave map, one load and one unload per bank.
TEST_F(SoundSystemTest, DialogBanksAreSharedByTheirOwners) {
  AddFolder("dialog", {"guard.bank"});
  auto* map = new SoundBankWaveMap();
  map->mWaveMap[SoundBankWaveMap::WaveNameOfLine(1234)] = SoundBankWaveMapEntry(2.5f, String("1234.wav"));
  Cache().AddObject(ResourceAddress(Symbol("guard.bankwavemap")), map, GetTypeDescription<SoundBankWaveMap>());
  const Symbol bank("guard.bank");
  EXPECT_EQ(SoundSystem::GetDialogLineLength(1234), 0.0f) << "no bank loaded";
  System().LoadDialogSoundBank(Symbol("Guard"), bank);
  System().LoadDialogSoundBank(Symbol("Guard"), bank);
  System().LoadDialogSoundBank(Symbol("Sam"), bank);
  EXPECT_EQ(OfKind(mSound->Pending(), Kind::kLoadDialogSoundBank).size(), 1u);
  EXPECT_FLOAT_EQ(SoundSystem::GetDialogLineLength(1234), 2.5f);
  // Posted with the frame: the next frame lets the agent modules play, with
  // no event bank asked for.
  EXPECT_FALSE(Impl().mbBanksSettled);
  SoundSystem::Update();
  EXPECT_TRUE(Impl().mbBanksSettled);
  EXPECT_EQ(Impl().mDialogBanks.FindBank(Symbol("Guard"), bank)->mpWaveMap,
            Impl().mDialogBanks.FindBank(Symbol("Sam"), bank)->mpWaveMap);

  System().UnloadDialogSoundBank(Symbol("Guard"), bank);
  EXPECT_FLOAT_EQ(SoundSystem::GetDialogLineLength(1234), 2.5f) << "Sam still holds it";
  EXPECT_TRUE(OfKind(mSound->Pending(), Kind::kUnloadDialogSoundBank).empty());
  System().UnloadDialogSoundBank(Symbol("Sam"), bank);
  EXPECT_EQ(OfKind(mSound->Pending(), Kind::kUnloadDialogSoundBank).size(), 1u);
  EXPECT_EQ(SoundSystem::GetDialogLineLength(1234), 0.0f);

  // A bank without a wave map is neither registered nor held.
  AddFolder("nomap", {"mute.bank"});
  System().LoadDialogSoundBank(Symbol("Guard"), Symbol("mute.bank"));
  EXPECT_EQ(Impl().mBankSetsByOwner.count(Symbol("Guard")), 0u);
}

// A dialog line plays from the speaker's bank with the wave map's length.
TEST_F(SoundSystemTest, ADialogLinePlaysFromItsBank) {
  AddFolder("dialog", {"guard.bank"});
  auto* map = new SoundBankWaveMap();
  map->mWaveMap[SoundBankWaveMap::WaveNameOfLine(4521)] = SoundBankWaveMapEntry(1.75f, String("4521.wav"));
  Cache().AddObject(ResourceAddress(Symbol("guard.bankwavemap")), map, GetTypeDescription<SoundBankWaveMap>());
  System().LoadDialogSoundBank(Symbol("Guard"), Symbol("guard.bank"));
  System().ScheduleRequest(soundtest::DialogLineRequest(Symbol("{dialog-event}"), Symbol("guard.bank"), 4521, 2.0f));
  const std::vector<Message> plays = OfKind(mSound->Frame(), Kind::kPlaySoundEventData);
  ASSERT_EQ(plays.size(), 1u);
  const auto play = plays[0].As<SoundMsgPlaySoundEventData>();
  EXPECT_EQ(play.mEventKind, 2);
  EXPECT_EQ(play.mBank, Symbol("guard.bank"));
  EXPECT_EQ(play.mWave, SoundBankWaveMap::WaveNameOfLine(4521));
  EXPECT_FLOAT_EQ(play.mLength, 1.75f);
}

// The stream choice of one play never changes the shared sound data.
TEST_F(SoundSystemTest, AStreamChoiceStaysWithItsPlay) {
  Handle<SoundData> sound = Sound("music.wav", 30.0f);
  SoundSystem::PlayParams params;
  params.mStream = 1;
  System().Play(SoundSystem::AudioResource(sound), params);
  const std::vector<Message> plays = OfKind(mSound->Frame(), Kind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].As<SoundMsgPlaySoundData>().mbStream);
  EXPECT_FALSE(sound->GetStream());
}

// A voice line's sound (its controller flagged as a voice) asks the audio
// thread to let go of the sound as soon as it ends; other sounds stay cached.
TEST_F(SoundSystemTest, AVoiceLinesSoundIsReleasedWhenItEnds) {
  for (const bool voice : {false, true}) {
    SCOPED_TRACE(voice);
    SoundSystem::PlayParams params;
    params.mControllerFlags = voice ? PC::eVoice : 0u;
    System().Play(SoundSystem::AudioResource(Sound(voice ? "line.wav" : "door.wav", 2.0f)), params);
    const std::vector<Message> plays = OfKind(mSound->Frame(), Kind::kPlaySoundData);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].As<SoundMsgPlaySoundData>().mbReleaseNow, voice);
  }
}

}  // namespace
