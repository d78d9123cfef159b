// The sound system facade over a running audio thread, as the engine drives
// it: plays through SoundSystem::Play, frames through SoundSystem::Update,
// replies taken by the frame. A controller killed while its channel still
// opens, the system destroyed with 128 channels playing, and a temporary
// shutdown with its restart, and dialog bank changes that cannot hold the
// thread for their rendezvous (run under the sanitizers, ThreadSanitizer
// included).
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "AudioPlayTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "scene/Scene.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundData.h"
#include "sound/SoundMessageRequest.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"
#include "types/EngineTypeRegistration.h"

namespace AudioPlayTest {

class SoundSystemOnThread : public AudioPlayFixture {
 protected:
  bool SetUpOnTestThread() override {
    UseRealTimeThread();
    StartObjectServices();
    SoundSystem::Create();
    return false;
  }
  void TearDown() override {
    SoundSystem::Destroy();
    PlaybackController::KillAll();
    PlaybackController::DeleteReleased();
    StopObjectServices();
    AudioPlayFixture::TearDown();
  }
  SoundSystem& System() { return *SoundSystem::Get(); }
  SoundSystem::Implementation& Impl() { return System().GetImplementation(); }
  SoundSystem::PlayResult PlayLoop() {
    Handle<SoundData> sound;
    sound.SetObject(Symbol("loop.wav"));
    SoundSystem::PlayParams params;
    params.mbLooping = true;
    return System().Play(SoundSystem::AudioResource(sound), params);
  }
  // Runs frames (a few milliseconds apart) until `done` holds, at most ten seconds.
  template <class Done>
  bool FramesUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      SoundSystem::Update();
      if (done()) return true;
      Thread::Sleep(4);
    }
    return false;
  }
};

TEST_F(SoundSystemOnThread, AControllerKilledWhileItsChannelOpensEndsIt) {
  ASSERT_NE(SoundSystem::Get(), nullptr);
  ASSERT_FALSE(System().IsDisabled());
  std::vector<int32_t> channels;
  for (int32_t i = 0; i < 8; ++i) {
    SoundSystem::PlayResult r = PlayLoop();
    ASSERT_TRUE(r.mpController);
    ASSERT_GE(r.mChannelId, 0);
    // The channel is made and its play goes out with a frame; the file then
    // opens on the library's file thread.
    ASSERT_TRUE(FramesUntil([&] { return !Impl().FindScheduler(r.mChannelId)->mWindowChannels.empty(); }));
    channels.push_back(Impl().FindScheduler(r.mChannelId)->mWindowChannels.begin()->second);
    r.mpController->Kill();
  }
  EXPECT_TRUE(FramesUntil([&] {
    for (int32_t id : channels) {
      if (System().HasChannel(id)) return false;
    }
    return Impl().mScheduled.empty();
  })) << "every channel reported stopped and every playback gone";
}

// A scene's music whose length nobody has asked yet: its controller takes
// the length the audio thread gives for the file, not a stand-in.
TEST_F(SoundSystemOnThread, MusicOfUnknownLengthAsksTheAudioThread) {
  Scene scene;
  scene.mName = "room";
  scene.mbActive = true;
  Scene::GetSceneList().InsertBefore(nullptr, &scene);
  Handle<SoundData> sound;
  sound.SetObject(Symbol("loop.wav"));
  ASSERT_TRUE(sound.IsLoaded());
  ASSERT_LT(sound->GetCachedLength(), 0.0f) << "not asked yet";
  System().SetSceneMusic(&scene, SoundSystem::AudioResource(sound), 1.0f);
  const auto& records = Impl().mSceneMusic.mRecords;
  EXPECT_TRUE(FramesUntil([&] { return !records.empty() && records[0].mpController; }));
  const float length = sound->GetLength(true);
  EXPECT_GT(length, 0.0f);
  ASSERT_FALSE(records.empty());
  ASSERT_TRUE(records[0].mpController);
  EXPECT_FLOAT_EQ(records[0].mpController->mLength, length);
  System().SetSceneMusic(&scene, SoundSystem::AudioResource(), 1.0f);
  Scene::GetSceneList().Remove(&scene);
}

TEST_F(SoundSystemOnThread, TheSystemGoesWith128ChannelsPlaying) {
  ASSERT_FALSE(System().IsDisabled());
  std::vector<SoundSystem::PlayResult> plays;
  for (int32_t i = 0; i < 128; ++i) plays.push_back(PlayLoop());
  EXPECT_TRUE(FramesUntil([&] { return SoundLibraryControl::LiveChannels() >= 128; }));
  SoundSystem::Destroy();  // the controllers still hold their channels
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
  plays.clear();  // the holders let go of a system that is gone
}

TEST_F(SoundSystemOnThread, ATemporaryShutdownAndRestartKeepTheChannelsPlaying) {
  ASSERT_FALSE(System().IsDisabled());
  const SoundSystem::PlayResult r = PlayLoop();
  EXPECT_TRUE(FramesUntil([&] { return SoundLibraryControl::LiveChannels() >= 1; }));
  EXPECT_TRUE(System().ShutdownTemporarily());
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  SoundSystem::Update();
  EXPECT_TRUE(System().RestartFromTemporaryShutdown());
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 1);
  EXPECT_TRUE(FramesUntil([&] { return System().GetChannelRawTime(r.mChannelId) > 0.05f; }));
  r.mpController->Kill();
  EXPECT_TRUE(FramesUntil([&] { return Impl().mScheduled.empty() && Impl().mChannelRecords.empty(); }));
}

// The facade never touches the library's objects: the format it answers is
// the one the audio thread read after its set-up, and a temporary shutdown
// keeps what it answered.
TEST_F(SoundSystemOnThread, TheOutputFormatIsTheOneTheAudioThreadSetUp) {
  ASSERT_FALSE(System().IsDisabled());
  EXPECT_EQ(System().GetOutputSampleRate(), 48000);
  EXPECT_EQ(System().GetSpeakerMode(), 3);  // stereo
  EXPECT_TRUE(System().ShutdownTemporarily());
  EXPECT_EQ(System().GetOutputSampleRate(), 48000);
  EXPECT_TRUE(System().RestartFromTemporaryShutdown());
  EXPECT_EQ(System().GetSpeakerMode(), 3);
}

// The audio thread reads the dialog bank registry unless a rendezvous holds
// it. While it cannot be held (another rendezvous holds it here) a bank's
// load or unload changes neither the registry nor the banks held.
TEST_F(SoundSystemOnThread, ABankChangeWithoutItsRendezvousChangesNothing) {
  ASSERT_FALSE(System().IsDisabled());
  auto* map = new SoundBankWaveMap();
  map->mWaveMap[SoundBankWaveMap::WaveNameOfLine(1)] = SoundBankWaveMapEntry(0.6f, String("guard_1"));
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("Dialog.bankwavemap")), map,
                                       GetTypeDescription<SoundBankWaveMap>());
  const Symbol guard("Guard"), bank("Dialog.bank");
  auto registered = [&] { return Impl().mDialogBanks.FindBank(guard, bank) != nullptr; };
  auto held = [&] { return Impl().mBankSetsByOwner.count(guard) == 1; };
  auto whileHeld = [&](auto change) {
    SoundSynchronizeRequest hold;
    ASSERT_TRUE(hold.Send(Impl().ImmediateQueue(), Impl().WakeEvent()));
    Impl().mRequestTimeoutSeconds = 0.2;
    change();
    Impl().mRequestTimeoutSeconds = kSoundRequestTimeoutSeconds;
  };
  whileHeld([&] { System().LoadDialogSoundBank(guard, bank); });
  EXPECT_FALSE(registered());
  EXPECT_FALSE(held());
  EXPECT_EQ(SoundSystem::GetDialogLineLength(1), 0.0f);

  System().LoadDialogSoundBank(guard, bank);
  EXPECT_TRUE(registered());
  EXPECT_FLOAT_EQ(SoundSystem::GetDialogLineLength(1), 0.6f);

  whileHeld([&] { System().UnloadDialogSoundBank(guard, bank); });
  EXPECT_TRUE(registered());
  EXPECT_TRUE(held());
  System().UnloadDialogSoundBank(guard, bank);
  EXPECT_FALSE(registered());
  EXPECT_FALSE(held());
}

}  // namespace AudioPlayTest
