// The whole road of a sound on one thread: the main-thread sound system
// (plays, its frame, its replies) over the audio thread's state, which runs
// the sound library in offline mode on the manual clock. What the main
// thread sends reaches the library's channels, is heard in the offline mix,
// stops when its controller goes, and the audio thread's reports come back:
// a chore track's sound, a played event that waits for its play report, and
// a dialog line from a dialog bank.
#include <gtest/gtest.h>

#include <vector>

#include "AudioPlayTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaOperation.h"
#include "sound/AudioChannel.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace AudioPlayTest {

namespace {

using PC = PlaybackController;
using SoundSystemInternal::AudioThread::Channel;

class SoundSystemOffline : public AudioPlayFixture {
 protected:
  bool SetUpOnTestThread() override {
    StartObjectServices();
    SoundSystem::CreateDetached(true);
    // The sound system's own audio side runs the library, as the audio thread would.
    Context& audio = *Impl().mpContext;
    audio.mpDialogSoundNames = &Impl().mDialogBanks;
    mpAudio = &audio;
    SetUpLibrary(audio);
    Frame(0.0);  // the buses' reports reach the main thread
    return false;
  }
  void TearDown() override {
    PC::KillAll();
    if (SoundSystem::Get()) ReleaseLibrary(*Impl().mpContext);
    SoundSystem::Destroy();
    PC::DeleteReleased();
    StopObjectServices();
    AudioPlayFixture::TearDown();
  }
  SoundSystem& System() { return *SoundSystem::Get(); }
  SoundSystem::Implementation& Impl() { return System().GetImplementation(); }

  // One engine frame: the main thread's sound frame, then one audio-thread
  // iteration and `seconds` of the offline mix, whose left channel is kept.
  void Frame(double seconds = 0.1, std::vector<float>* left = nullptr) {
    SoundSystem::Update();
    std::vector<float> mix;
    Step(seconds, &mix);
    if (left) {
      const std::vector<float> channel = SoundMeasure::Channel(mix, 2, 0);
      left->insert(left->end(), channel.begin(), channel.end());
    }
  }
  // The level of a tone over `frames` frames of 0.1 s.
  double ToneOver(int32_t frames, double hz) {
    std::vector<float> left;
    for (int32_t i = 0; i < frames; ++i) Frame(0.1, &left);
    return SoundMeasure::ToneDb(left, hz);
  }
  // The channel of a playback (the first window's).
  int32_t ChannelOf(int32_t scheduleId) {
    auto* scheduler = Impl().FindScheduler(scheduleId);
    return scheduler && !scheduler->mWindowChannels.empty() ? scheduler->mWindowChannels.begin()->second : -1;
  }
  // Frames until the main thread has forgotten the channel: its
  // "ChannelStopped" came back.
  bool FramesUntilForgotten(int32_t channel) {
    for (int32_t i = 0; i < 40; ++i) {
      Frame();
      if (!System().HasChannel(channel)) return true;
    }
    return false;
  }
};

// A chore's sound track: the track's controller plays the sound inside the
// track's block on the chore's clock; the looping track loops its sound. It
// is heard until the track's controller is killed, then the library lets go
// of the channel and the main thread forgets it.
TEST_F(SoundSystemOffline, AChoreTracksSoundIsHeardUntilItsControllerGoes) {
  Handle<SoundData> sound;
  sound.SetObject(Symbol("loop.wav"));
  ASSERT_TRUE(sound.IsLoaded());
  ChoreResource track;
  track.mhObject = sound;
  track.mBlocks.Add(ChoreResource::Block());
  track.mBlocks[0].mStartTime = 0.0f;
  track.mBlocks[0].mEndTime = 30.0f;
  Ptr<PC> chore(new PC());
  chore->SetLength(30.0f);
  Ptr<PC> controller(new PC());
  controller->SetLength(30.0f);
  controller->SetFlag(PC::eLooping);
  controller->SetParent(chore);
  chore->Play();
  AddToChoreContext context;
  context.mpResource = &track;
  context.mpController = controller.get();
  ASSERT_EQ(Meta::PerformOperation(sound.GetHandleObjectPointer(), sound.GetTypeDescription(), nullptr,
                                   eMetaOp_AddToChore, &context),
            eMetaOpResult_Succeeded);
  EXPECT_TRUE(context.mbControllerLongerThan10s) << "a 30 s controller";
  ASSERT_EQ(Impl().mScheduled.size(), 1u);
  const int32_t id = ChannelOf(Impl().mScheduled.begin()->first);
  ASSERT_GE(id, 0);

  const double heard = ToneOver(15, 880.0);  // 1.5 s: past the file's end, so it loops
  const Channel* channel = mpAudio->FindChannelById(id);
  ASSERT_NE(channel, nullptr) << "the play message reached the audio side under the main thread's id";
  EXPECT_EQ(channel->GetState(), Channel::kPlaying);
  EXPECT_TRUE(channel->mParameters.mbLooping);
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 1);
  EXPECT_GT(heard, -20.0);

  controller->Kill();
  ASSERT_TRUE(FramesUntilForgotten(id));
  EXPECT_TRUE(Impl().mScheduled.empty());
  EXPECT_EQ(mpAudio->FindChannelById(id), nullptr);
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  EXPECT_LT(ToneOver(3, 880.0), -90.0);
}

// A played event that waits for its play report: "ChannelPlayed" comes back
// as played, so its controller plays on; the event is heard on its bus
// until the controller is killed, and "ChannelStopped" follows.
TEST_F(SoundSystemOffline, AnEventReportsItPlayedAndItsStop) {
  SoundSystem::PlayParams params;
  params.mbLooping = true;
  const SoundSystem::PlayResult r =
      System().Play(SoundSystem::AudioResource(GetSoundEventDataHandle(KeyOf("event:/sfx/loop"))), params);
  ASSERT_TRUE(r.mpController);
  System().AwaitPlayReport(r.mChannelId);
  Frame(0.0);  // the channel is made with the started controller; its play goes out
  const int32_t id = ChannelOf(r.mChannelId);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(Impl().mPlayReports.IsAwaited(id)) << "the report is read with the next frame";

  const double heard = ToneOver(10, 220.0);
  EXPECT_FALSE(Impl().mPlayReports.IsAwaited(id)) << "the report came back";
  EXPECT_TRUE(r.mpController->HasFlag(PC::ePlaying)) << "played: the controller goes on";
  const Channel* channel = mpAudio->FindChannelById(id);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetState(), Channel::kPlaying);
  EXPECT_GT(heard, -20.0);

  r.mpController->Kill();
  ASSERT_TRUE(FramesUntilForgotten(id));
  EXPECT_TRUE(Impl().mScheduled.empty());
  EXPECT_LT(ToneOver(3, 220.0), -90.0);
}

// A dialog line from a dialog bank: the bank loads for its speaker, the
// line's play names the bank and the line's wave, the line is heard for
// its length and ends by itself; the speaker's unload lets the bank go.
TEST_F(SoundSystemOffline, ADialogLineIsHeardFromItsBank) {
  auto* map = new SoundBankWaveMap();
  map->mWaveMap[SoundBankWaveMap::WaveNameOfLine(1)] = SoundBankWaveMapEntry(0.6f, String("guard_1"));
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("Dialog.bankwavemap")), map,
                                       GetTypeDescription<SoundBankWaveMap>());
  System().LoadDialogSoundBank(Symbol("Guard"), Symbol("Dialog.bank"));
  Frame();
  ASSERT_EQ(mpAudio->mLoader.GetBanks().size(), 1u);

  const int32_t id = ChannelOf(
      System().ScheduleRequest(soundtest::DialogLineRequest(KeyOf("event:/dialog/line"), Symbol("Dialog.bank"), 1, 0.6f)));
  ASSERT_GE(id, 0);

  const double heard = ToneOver(5, 330.0);
  Channel* line = mpAudio->FindChannelById(id);
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->GetLength(), 0.6f) << "the wave map's length travelled with the play";
  EXPECT_GT(heard, -20.0);
  ASSERT_TRUE(FramesUntilForgotten(id)) << "the line ends with its sound";

  System().UnloadDialogSoundBank(Symbol("Guard"), Symbol("Dialog.bank"));
  Frame();
  Frame();
  EXPECT_TRUE(mpAudio->mLoader.GetBanks().empty());
}

}  // namespace

}  // namespace AudioPlayTest
