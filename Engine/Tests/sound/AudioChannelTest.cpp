// The audio-thread channel's state machine on the sound library's virtual
// clock, through a channel kind made for the test: it plays one low-level
// sound in a bus's group, fades out when stopped gently, and can be told to
// fail or to keep loading.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AudioThreadTestSupport.h"
#include "SoundLibraryTestSupport.h"
#include "sound/AudioBus.h"
#include "sound/AudioChannel.h"
#include "sound/SoundMessageKinds.h"

namespace AudioChannelTest {

using namespace SoundLibraryTest;
using namespace SoundSystemInternal::AudioThread;
using AudioThreadTest::Report;
using AudioThreadTest::TakeReports;

constexpr float kStopFadeSeconds = 0.2f;

class ToneChannel : public Channel {
 public:
  ToneChannel(AudioThreadState& state, int32_t index, const ChannelParameterBlock& parameters, FMOD::Sound* sound)
      : Channel(state, index, kLowLevel, parameters, Symbol("tone")), mpSound(sound) {}

  Channel* Clone() override {
    auto* clone = new ToneChannel(*mpState, -1, mParameters, mpSound);
    mpLastClone = clone;
    return clone;
  }
  bool IsFailed() override { return mbFail; }
  bool IsReady() override { return !mbKeepLoading; }
  bool IsWaiting() override { return mbKeepLoading || Channel::IsWaiting(); }
  bool IsLooping() override { return mParameters.mbLooping; }
  bool Start(float position) override {
    FMOD::System* system = mpState->mpLowLevelSystem;
    FMOD::Channel* channel = nullptr;
    if (system->playSound(mpSound, nullptr, true, &channel) != FMOD_OK) return false;
    channel->setChannelGroup(mpState->mpSfxBus->GetAttachGroup());
    channel->setMode(mParameters.mbLooping ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if (position > 0.0f) channel->setPosition(uint32_t(std::lround(position * 1000.0f)), FMOD_TIMEUNIT_MS);
    mStarts.push_back(position);
    mpChannel = channel;
    SetVolume(mParameters.mVolume);
    channel->setPaused(mParameters.mbPaused);
    return true;
  }
  void Stop(bool immediate) override {
    if (immediate) {
      if (mpChannel != nullptr) mpChannel->stop();
      return;
    }
    mStopFade = SetFade(mStopFade, -96.0f, kStopFadeSeconds);
  }
  void Update(float) override {
    // The stop fade has reached silence: the sound ends.
    auto it = mFades.find(mStopFade);
    if (mpChannel != nullptr && it != mFades.end() && it->second.mElapsed >= it->second.mDuration) mpChannel->stop();
  }
  float GetPosition() override {
    uint32_t ms = 0;
    if (mpChannel != nullptr) mpChannel->getPosition(&ms, FMOD_TIMEUNIT_MS);
    return float(ms) / 1000.0f;
  }
  float GetLength() override {
    uint32_t ms = 0;
    mpSound->getLength(&ms, FMOD_TIMEUNIT_MS);
    return float(ms) / 1000.0f;
  }
  bool IsPlaying() override {
    bool playing = false;
    return mpChannel != nullptr && mpChannel->isPlaying(&playing) == FMOD_OK && playing;
  }
  void ApplyVolume(float volume) override {
    mApplied.push_back(volume);
    if (mpChannel != nullptr) mpChannel->setVolume(volume);
  }
  void ApplyPaused(bool paused) override {
    if (mpChannel != nullptr) mpChannel->setPaused(paused);
  }
  void Seek(float seconds) override {
    mSeeks.push_back(seconds);
    if (mpChannel != nullptr) mpChannel->setPosition(uint32_t(std::lround(seconds * 1000.0f)), FMOD_TIMEUNIT_MS);
  }
  void FreeFmodObjects() override { mpChannel = nullptr; }
  bool GetStopReport() override { return true; }

  FMOD::Sound* mpSound;
  FMOD::Channel* mpChannel = nullptr;
  bool mbFail = false;
  bool mbKeepLoading = false;
  int32_t mStopFade = -1;
  std::vector<float> mStarts;
  std::vector<float> mSeeks;
  std::vector<float> mApplied;
  ToneChannel* mpLastClone = nullptr;
};

class Channels : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    mState = std::make_unique<AudioThreadState>();
    mState->mpLowLevelSystem = mSystem;
    mState->UseManualClock(0);
    CreateBuses(*mState);
    TakeReports(*mState);  // the "CreateBus" reports
    AddFile("1/1", MakeWave(WaveSpec().Frames(48000 * 5 / 2).Level(0.25f)));               // 2.5 s
    AddFile("1/2", MakeWave(WaveSpec().Frames(48000).Level(0.25f).Loop(0, 48000)));        // 1 s loop
    mOneShot = Open("1/1");
    mLoop = Open("1/2", FMOD_LOOP_NORMAL | FMOD_2D);
  }
  void TearDown() override {
    mHeld.clear();
    mState.reset();
    if (mOneShot != nullptr) mOneShot->release();
    if (mLoop != nullptr) mLoop->release();
    SystemTest::TearDown();
  }

  ToneChannel* Play(int32_t id, FMOD::Sound* sound, float start = 0.0f, bool reportPlayed = true) {
    alignas(8) ChannelParameterBlock parameters(0);
    parameters.mChannelId = id;
    parameters.mRequestedTime = start;
    parameters.mbMusicChannel = reportPlayed;
    parameters.mbLooping = sound == mLoop;
    const int32_t index = mState->NextChannelIndex();
    auto* channel = new ToneChannel(*mState, index, parameters, sound);
    mState->RegisterChannel(channel, index, id);
    mHeld.emplace_back(channel);  // inspected after the state lets it go
    return channel;
  }

  // One audio tick `seconds` after the previous one, on both clocks.
  std::vector<Report> Tick(double seconds = 0.01) {
    SoundLibraryControl::AdvanceClock(seconds);
    mState->AdvanceManualClock(seconds);
    mState->AudioTick();
    return TakeReports(*mState);
  }

  // Audio ticks of 10 ms for `seconds`; the reports of them all.
  std::vector<Report> Run(double seconds) {
    std::vector<Report> all;
    for (int tick = 0; tick < int(std::lround(seconds / 0.01)); ++tick)
      for (Report& report : Tick(0.01)) all.push_back(std::move(report));
    return all;
  }

  std::unique_ptr<AudioThreadState> mState;
  std::vector<AudioRef<Channel>> mHeld;
  FMOD::Sound* mOneShot = nullptr;
  FMOD::Sound* mLoop = nullptr;
};

bool HasReport(const std::vector<Report>& reports, Symbol kind, int32_t id, bool flag) {
  for (const Report& r : reports) {
    if (r.mKind != kind) continue;
    if (kind == SoundMessageKind::kChannelPlayed) {
      const auto m = r.As<SoundMsgChannelPlayed>();
      if (m.mChannelId == id && m.mbPlayed == flag) return true;
    } else {
      const auto m = r.As<SoundMsgChannelStopped>();
      if (m.mChannelId == id && m.mbReport == flag) return true;
    }
  }
  return false;
}

TEST(ChannelStates, OnlyTheAllowedMovesAreTaken) {
  // allowed[from][to], states 0-6.
  const bool allowed[7][7] = {
      {0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0, 0},
      {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0},
  };
  AudioThreadState state;
  struct Bare : Channel {
    using Channel::Channel;
    Channel* Clone() override { return nullptr; }
  };
  alignas(8) const ChannelParameterBlock parameters(0);
  for (int32_t from = 0; from < 7; ++from) {
    for (int32_t to = 0; to < 7; ++to) {
      Bare channel(state, 0, Channel::kEvent, parameters, Symbol("x"));
      channel.mState = from;
      channel.SetState(to);
      EXPECT_EQ(channel.GetState(), allowed[from][to] ? to : from) << from << " -> " << to;
    }
  }
  // The channel keeps its packed record's Symbols on 8-byte boundaries.
  auto held = std::make_unique<Bare>(state, 0, Channel::kEvent, parameters, Symbol("x"));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&held->mParameters.mBus) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&held->mParameters.mSnapshot) % 8, 0u);
  Bare odd(state, 0, Channel::kEvent, parameters, Symbol("x"));
  odd.mState = 9;
  EXPECT_TRUE(odd.IsFinished() && odd.IsStopping() && !odd.IsActive());
  odd.StepStateMachine();  // an unknown state stops
  EXPECT_EQ(odd.GetState(), Channel::kStopping);
}

TEST_F(Channels, StartsPlaysToItsEndAndIsReportedStopped) {
  ToneChannel* channel = Play(7, mOneShot);
  auto reports = Tick();
  EXPECT_EQ(channel->GetState(), Channel::kPlaying);  // created, starting and started in one tick
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelPlayed, 7, true));
  EXPECT_EQ(channel->mStarts, std::vector<float>{0.0f});
  EXPECT_EQ(mState->FindChannelById(7), channel);

  Run(1.0);
  EXPECT_EQ(channel->GetState(), Channel::kPlaying);
  EXPECT_NEAR(channel->GetPosition(), 1.0f, 0.02f);
  EXPECT_TRUE(channel->mSeeks.empty());  // on time: nothing to correct

  reports = Run(1.49);  // the end is at 2.5 s
  EXPECT_TRUE(reports.empty());
  reports = Tick(0.02);  // past the end: stopping
  EXPECT_EQ(channel->GetState(), Channel::kStopping);
  EXPECT_TRUE(reports.empty());
  reports = Tick();  // stopped, removed and reported
  EXPECT_EQ(channel->GetState(), Channel::kStopped);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, 7, true));
  EXPECT_EQ(mState->GetChannelCount(), 0);
  EXPECT_EQ(mState->FindChannelById(7), nullptr);
}

TEST_F(Channels, NotReadyStartsAgainAtTheNextTick) {
  SoundLibraryControl::AnswerNotReady("System::playSound", 1);
  ToneChannel* channel = Play(3, mOneShot);
  auto reports = Tick();
  EXPECT_EQ(channel->GetState(), Channel::kStarting);
  EXPECT_TRUE(reports.empty());
  reports = Tick();
  EXPECT_EQ(channel->GetState(), Channel::kPlaying);
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelPlayed, 3, true));
  const auto plays = SoundLibraryControl::JournalOf("System::playSound");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].mResult, FMOD_ERR_NOTREADY);
  EXPECT_EQ(plays[1].mResult, FMOD_OK);
}

TEST_F(Channels, StartPositionsFromTheRequest) {
  struct Case { float mStart; bool mbStarts; float mPosition; };
  const Case cases[] = {
      {0.05f, true, 0.0f},   // close to the beginning: from the beginning
      {0.3f, true, 0.0f},    // within the tolerance: no seek, from the beginning
      {1.0f, true, 1.0f},
      {3.0f, false, 0.0f},   // past the 2.5 s end: stopped before it starts
  };
  int32_t id = 10;
  for (const Case& c : cases) {
    ToneChannel* channel = Play(id, mOneShot, c.mStart);
    auto reports = Tick();
    if (c.mbStarts) {
      EXPECT_EQ(channel->GetState(), Channel::kPlaying) << c.mStart;
      EXPECT_NEAR(channel->GetPosition(), c.mPosition, 0.02f) << c.mStart;
      channel->mpChannel->stop();
      Tick();
    } else {
      EXPECT_TRUE(channel->mStarts.empty());
      EXPECT_FALSE(HasReport(reports, SoundMessageKind::kChannelPlayed, id, true));
    }
    reports = Tick();
    EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, id, true)) << c.mStart;
    ++id;
  }
  EXPECT_EQ(mState->GetChannelCount(), 0);
}

TEST_F(Channels, DriftBeyondTheToleranceIsCorrectedAndAPausedOneShotHeld) {
  ToneChannel* channel = Play(1, mOneShot);
  Run(0.5);
  // 0.3 s off: within the 0.5 s tolerance, left alone.
  channel->mpChannel->setPosition(800, FMOD_TIMEUNIT_MS);
  Run(0.1);
  EXPECT_TRUE(channel->mSeeks.empty());
  // 0.6 s behind what the clock says: put back where it should be.
  channel->mpChannel->setPosition(0, FMOD_TIMEUNIT_MS);
  Tick();
  ASSERT_EQ(channel->mSeeks.size(), 1u);
  EXPECT_NEAR(channel->mSeeks[0], 0.61f, 0.02f);
  EXPECT_FLOAT_EQ(channel->mSeeks[0], channel->mParameters.mRequestedTime);

  // Paused: the library holds the channel; a wandering position is put back every tick.
  channel->SetPausedByRequest(true);
  bool paused = false;
  ASSERT_EQ(channel->mpChannel->getPaused(&paused), FMOD_OK);
  EXPECT_TRUE(paused);
  const float held = channel->mParameters.mRequestedTime;
  channel->mSeeks.clear();
  for (int tick = 0; tick < 3; ++tick) {
    channel->mpChannel->setPosition(2000, FMOD_TIMEUNIT_MS);
    Tick(0.1);
  }
  ASSERT_EQ(channel->mSeeks.size(), 3u);
  EXPECT_FLOAT_EQ(channel->mSeeks[2], held);
  EXPECT_NEAR(channel->GetPosition(), held, 0.002f);
}

TEST_F(Channels, AStopNearTheEndLetsAOneShotFinishButFadesALoop) {
  ToneChannel* oneShot = Play(1, mOneShot);
  ToneChannel* loop = Play(2, mLoop);
  Run(2.2);
  oneShot->RequestStop();  // 0.3 s before its end
  loop->RequestStop();
  EXPECT_TRUE(oneShot->GetFades().empty());
  ASSERT_EQ(loop->GetFades().size(), 1u);

  Tick(0.1);
  EXPECT_EQ(oneShot->GetState(), Channel::kStopping);
  EXPECT_TRUE(oneShot->IsPlayingNow());
  EXPECT_EQ(loop->GetState(), Channel::kStopping);
  // Half-way down the 96 dB fade: the library's channel has the faded gain.
  float volume = 1.0f;
  ASSERT_EQ(loop->mpChannel->getVolume(&volume), FMOD_OK);
  EXPECT_NEAR(20.0f * std::log10(volume), -48.0f, 0.5f);

  auto reports = Tick(0.11);  // the fade is done: the loop ends and is reported
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, 2, true));
  EXPECT_FALSE(HasReport(reports, SoundMessageKind::kChannelStopped, 1, true));
  EXPECT_NEAR(oneShot->GetPosition(), 2.41f, 0.02f);  // the one-shot plays on to its end
  reports = Tick(0.1);
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, 1, true));
}

TEST_F(Channels, SettingTheTimeOfAStoppedChannelPlaysTheRequestAgain) {
  ToneChannel* channel = Play(4, mOneShot);
  Tick();
  channel->mpChannel->stop();
  Tick();
  ASSERT_EQ(channel->GetState(), Channel::kStopping);
  channel->SetTime(1.5f);
  ToneChannel* clone = channel->mpLastClone;
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(mState->FindChannelById(4), clone);

  // The old channel ends without a report: the id lives on in the clone.
  auto reports = Tick();
  EXPECT_FALSE(HasReport(reports, SoundMessageKind::kChannelStopped, 4, true));
  EXPECT_EQ(mState->GetChannelCount(), 1);
  EXPECT_EQ(clone->GetState(), Channel::kPlaying);
  EXPECT_EQ(clone->mStarts, std::vector<float>{1.5f});
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelPlayed, 4, true));
}

TEST_F(Channels, PlayedIsReportedOnlyWhenAskedAndFalseOnFailure) {
  struct Case { bool mbReport; bool mbFail; int32_t mPlayedReports; bool mbPlayed; };
  const Case cases[] = {{true, false, 1, true}, {false, false, 0, false}, {true, true, 1, false}, {false, true, 0, false}};
  int32_t id = 20;
  for (const Case& c : cases) {
    ToneChannel* channel = Play(id, mOneShot, 0.0f, c.mbReport);
    channel->mbFail = c.mbFail;
    const auto reports = Tick();
    int32_t played = 0;
    for (const Report& r : reports) played += r.mKind == SoundMessageKind::kChannelPlayed;
    EXPECT_EQ(played, c.mPlayedReports) << id;
    if (played > 0) {
      EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelPlayed, id, c.mbPlayed)) << id;
    }
    EXPECT_EQ(channel->mStarts.empty(), c.mbFail) << id;
    if (channel->mpChannel != nullptr) channel->mpChannel->stop();
    Tick();
    Tick();
    ++id;
  }
  EXPECT_EQ(mState->GetChannelCount(), 0);
}

TEST_F(Channels, AStopEndsALoadThatNeverFinishes) {
  ToneChannel* channel = Play(5, mOneShot);
  channel->mbKeepLoading = true;
  Tick();
  Tick();
  EXPECT_EQ(channel->GetState(), Channel::kLoading);
  channel->RequestStop();
  Tick();
  const auto reports = Tick();
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, 5, true));
}

TEST_F(Channels, ATemporaryShutdownSuspendsAndResumesWhereTheSoundWas) {
  ToneChannel* loop = Play(1, mLoop, 0.0f, false);
  Run(0.7);
  mState->mbTemporarilyShutDown = true;
  mState->SuspendChannels();
  EXPECT_EQ(loop->GetState(), Channel::kSuspended);
  // The position is read while the channel still plays.
  EXPECT_NEAR(loop->mParameters.mRequestedTime, 0.7f, 0.02f);
  loop->mpChannel->stop();
  loop->FreeFmodObjects();
  // A one-shot asked for while the sound is shut down does not start.
  ToneChannel* oneShot = Play(2, mOneShot, 0.0f, false);
  auto reports = Tick();
  EXPECT_EQ(loop->GetState(), Channel::kSuspended);
  EXPECT_EQ(oneShot->GetState(), Channel::kStopping);
  EXPECT_TRUE(oneShot->mStarts.empty());

  mState->mbTemporarilyShutDown = false;
  mState->ResumeChannels();
  reports = Tick();  // suspended -> starting
  reports = Tick();  // started again where the loop was
  EXPECT_EQ(loop->GetState(), Channel::kPlaying);
  ASSERT_EQ(loop->mStarts.size(), 2u);
  EXPECT_NEAR(loop->mStarts[1], 0.7f, 0.02f);
  EXPECT_EQ(mState->FindChannelById(2), nullptr);  // the one-shot is gone
}

TEST_F(Channels, FadesSumInDecibelsAndAdvanceOneAtATime) {
  ToneChannel* channel = Play(1, mLoop);
  Tick();
  const int32_t first = channel->SetFade(-1, -6.0f, 1.0f);
  const int32_t second = channel->SetFade(-1, -12.0f, 0.5f);
  EXPECT_GT(second, first);
  EXPECT_NEAR(channel->FadeGain(), 1.0f, 1e-6);

  Tick(0.5);  // the first fade moves half-way; the second waits
  EXPECT_NEAR(channel->GetFades().at(first).CurrentDb(), -3.0f, 1e-3);
  EXPECT_NEAR(channel->GetFades().at(second).CurrentDb(), 0.0f, 1e-6);
  EXPECT_NEAR(channel->mApplied.back(), std::pow(10.0f, -3.0f / 20.0f), 1e-4);
  Tick(0.6);  // the first ends (clamped at its duration)
  Tick(0.25);  // then the second moves
  EXPECT_NEAR(channel->GetFades().at(second).CurrentDb(), -6.0f, 1e-3);
  EXPECT_NEAR(channel->FadeGain(), std::pow(10.0f, -12.0f / 20.0f), 1e-4);

  // A fade set again starts from where it is; a zero duration is 1 ms.
  EXPECT_EQ(channel->SetFade(first, 0.0f, 0.0f), first);
  EXPECT_NEAR(channel->GetFades().at(first).mFromDb, -6.0f, 1e-6);
  EXPECT_FLOAT_EQ(channel->GetFades().at(first).mDuration, 0.001f);

  // Silencing a loop is always applied; silencing a one-shot at its end is not.
  channel->SetVolumeByRequest(0.0f);
  EXPECT_FLOAT_EQ(channel->mParameters.mVolume, 0.0f);
}

TEST_F(Channels, PositionsAreMappedThroughThePlayerOrigin) {
  struct Recorder : ToneChannel {
    using ToneChannel::ToneChannel;
    void Set3DPosition(const Vector3& position) override { mPositions.push_back(position); }
    bool IgnoresPlayerOrigin() override { return mbIgnore; }
    std::vector<Vector3> mPositions;
    bool mbIgnore = false;
  };
  alignas(8) const ChannelParameterBlock parameters(0);
  Recorder channel(*mState, 0, parameters, mOneShot);
  mState->mListenerPosition = Vector3(0, 0, 0);
  mState->mbUsePlayerOrigin = true;
  mState->mPlayerOrigin = Vector3(10, 0, 0);
  channel.SetPosition(Vector3(0, 0, 4));  // 4 m ahead of the listener, about 10.8 m from the player
  ASSERT_EQ(channel.mPositions.size(), 1u);
  EXPECT_NEAR(channel.mPositions[0].z, std::sqrt(116.0f), 1e-4);
  EXPECT_NEAR(channel.mPositions[0].x, 0.0f, 1e-6);
  channel.mbIgnore = true;
  channel.RefreshPosition();
  EXPECT_NEAR(channel.mPositions[1].z, 4.0f, 1e-6);
}

TEST_F(Channels, AStaleLibraryChannelAnswersInvalidHandle) {
  ToneChannel* channel = Play(6, mOneShot);
  Tick();
  FMOD::Channel* stale = channel->mpChannel;
  ASSERT_EQ(stale->stop(), FMOD_OK);
  SoundLibraryControl::ClearJournal();
  channel->SetVolume(0.5f);  // the library refuses the ended channel; nothing breaks
  const auto volumes = SoundLibraryControl::JournalOf("Channel::setVolume");
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].mResult, FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(channel->IsPlayingNow());
  Tick();
  const auto reports = Tick();
  EXPECT_TRUE(HasReport(reports, SoundMessageKind::kChannelStopped, 6, true));
}

}  // namespace AudioChannelTest
