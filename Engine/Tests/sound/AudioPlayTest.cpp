// Playing through the audio thread's messages: each kind of channel is
// heard in the offline mix from its play message until its stop message,
// reports "ChannelPlayed" and "ChannelStopped", and follows the changes
// the main thread sends.
#include <gtest/gtest.h>

#include "AudioPlayTestSupport.h"
#include "sound/AudioAmbienceChannel.h"
#include "sound/AudioEventChannel.h"
#include "sound/AudioLowLevelChannel.h"
#include "sound/SoundEventData.h"
#include "sound/SoundMessageRequest.h"

namespace AudioPlayTest {

using namespace SoundSystemInternal::AudioThread;

constexpr double kAudible = -30.0;  // a 0.5-amplitude tone measures about -9 dB
constexpr double kSilent = -90.0;

void PlayAmbienceOf(AudioPlayFixture& f, int32_t id, const char* event, float chance) {
  SoundAmbience::AmbienceDefinition definition;
  SoundAmbience::EventContext context;
  context.mEventname.mEventGuid = KeyOf(event);
  context.mPlayChance = chance;
  definition.mEvents.Add(context);
  SoundMsgPlayAmbience message{};
  message.mChannelId = id;
  message.mState.CopyFrom(Record(id));
  message.mpDefinition = SoundAmbience::AmbienceDefinition::CopyToHeap(definition);
  message.mName = Symbol("wind.ambience");
  f.Post(SoundMessageKind::kPlayAmbience, message);
}

class AudioPlay : public AudioPlayFixture {};

// Every kind that makes sound: heard while it plays, silent once stopped,
// with one "ChannelPlayed" true and one "ChannelStopped".
TEST_F(AudioPlay, EveryKindIsHeardUntilItsStop) {
  struct Case {
    const char* mName;
    void (*mPlay)(AudioPlay& f, int32_t id);
  };
  const Case cases[] = {
      {"sound file", [](AudioPlay& f, int32_t id) { f.PlaySound(id, "step.wav", true); }},
      {"event", [](AudioPlay& f, int32_t id) { f.PlayEvent(id, "event:/sfx/loop"); }},
      {"dialog line from a bank",
       [](AudioPlay& f, int32_t id) {
         f.LoadDialogBank();
         f.Step();  // banks load between the two queues: before the next frame's plays
         f.PlayDialogLine(id);
       }},
      {"ambience", [](AudioPlay& f, int32_t id) { PlayAmbienceOf(f, id, "event:/sfx/loop", 100.0f); }},
  };
  int32_t id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ++id;
    c.mPlay(*this, id);
    double level = kSilent;
    for (int i = 0; i < 5 && level < kAudible; ++i) level = StepLevel();
    EXPECT_GT(level, kAudible);
    EXPECT_EQ(PlayedCount(id, true), 1);
    Stop(id);
    Step();
    Step();
    EXPECT_LT(StepLevel(), kSilent);
    EXPECT_EQ(StoppedCount(id), 1);
    EXPECT_EQ(mContext->FindChannelById(id), nullptr);
    EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  }
}

// A one-shot event and a sound file end by themselves and are reported
// stopped; nothing is left playing.
TEST_F(AudioPlay, OneShotsEndByThemselves) {
  PlayEvent(1, "event:/sfx/tone");
  PlaySound(2, "step.wav");
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(PlayedCount(1, true), 1);
  EXPECT_EQ(PlayedCount(2, true), 1);
  EXPECT_EQ(StoppedCount(1), 1);
  EXPECT_EQ(StoppedCount(2), 1);
  EXPECT_EQ(mContext->GetChannelCount(), 0);
}

// What cannot be played is never reported played, and is reported stopped.
TEST_F(AudioPlay, WhatCannotPlayIsReportedNotPlayedThenStopped) {
  struct Case {
    const char* mName;
    void (*mPlay)(AudioPlay& f, int32_t id);
  };
  const Case cases[] = {
      {"unknown event", [](AudioPlay& f, int32_t id) { f.PlayEvent(id, "event:/sfx/none"); }},
      {"missing sound file", [](AudioPlay& f, int32_t id) { f.PlaySound(id, "none.wav"); }},
      {"dialog line without its bank", [](AudioPlay& f, int32_t id) { f.PlayDialogLine(id); }},
      {"sound the library cannot open",
       [](AudioPlay& f, int32_t id) {
         SoundLibraryControl::FailCall("System::createSound", FMOD_ERR_MEMORY, 1);
         f.PlaySound(id, "voice.wav");
       }},
  };
  int32_t id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ++id;
    c.mPlay(*this, id);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_LE(PlayedCount(id, false), 1);
    EXPECT_EQ(PlayedCount(id, true), 0);
    EXPECT_EQ(StoppedCount(id), 1);
    EXPECT_EQ(mContext->FindChannelById(id), nullptr);
  }
}

// A stop that comes while the sound is still opening ends the channel.
TEST_F(AudioPlay, AStopWhileOpeningEndsTheChannel) {
  SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kFileThread);
  PlaySound(1, "voice.wav");
  Stop(1);
  Step(0.0);
  Step(0.0);
  SoundLibraryControl::WaitForOpens(5.0);
  Step();
  EXPECT_EQ(StoppedCount(1), 1);
  EXPECT_EQ(mContext->GetChannelCount(), 0);
}

// The snapshot's "Intensity" follows the channel's volume: 0.25 of 0..100 is 25.
TEST_F(AudioPlay, ASnapshotsIntensityFollowsTheVolume) {
  SoundChannelState state = Record(5);
  state.mVolume = 0.25f;
  PlayEvent(5, "snapshot:/Quiet", 1, state);
  Step();
  Step();
  Channel* channel = mContext->FindChannelById(5);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->mKind, Channel::kSnapshot);
  FMOD::Studio::EventInstance* instance = static_cast<EventChannel*>(channel)->GetInstance();
  ASSERT_NE(instance, nullptr);
  FMOD::Studio::ParameterInstance* intensity = nullptr;
  ASSERT_EQ(instance->getParameter("Intensity", &intensity), FMOD_OK);
  float value = 0.0f;
  intensity->getValue(&value);
  EXPECT_FLOAT_EQ(value, 25.0f);
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{5, 2, 0.5f});
  Step();
  intensity->getValue(&value);
  EXPECT_FLOAT_EQ(value, 50.0f);
}

// A soft stop of an event with a "Stop Trigger" sets it and lets the event
// end itself; a paused event stops at once.
TEST_F(AudioPlay, AStopTriggerEndsTheEventItself) {
  PlayEvent(1, "event:/sfx/trigger");
  Step();
  Step();
  FMOD::Studio::EventInstance* instance = static_cast<EventChannel*>(mContext->FindChannelById(1))->GetInstance();
  ASSERT_NE(instance, nullptr);
  SoundLibraryControl::ClearJournal();
  Stop(1);
  Step();
  bool triggered = false;
  for (const auto& entry : SoundLibraryControl::JournalOf("Studio::ParameterInstance::setValue"))
    triggered = triggered || entry.mArguments.find('1') != std::string::npos;
  EXPECT_TRUE(triggered);
  EXPECT_TRUE(SoundLibraryControl::JournalOf("Studio::EventInstance::stop").empty());
  Step();
  Step();
  EXPECT_EQ(StoppedCount(1), 1);
}

// Handlers that look a channel up do nothing for an id that has gone, and
// the kinds that only apply to sound files leave events alone.
TEST_F(AudioPlay, ChangesReachOnlyTheChannelsTheyApplyTo) {
  PlayEvent(1, "event:/sfx/loop");
  PlaySound(2, "loop.wav", true);
  for (int i = 0; i < 3; ++i) Step();  // made, opened, started
  LowLevelChannel* sound = static_cast<LowLevelChannel*>(mContext->FindChannelById(2));
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->mpChannel, nullptr);
  // Pan (5) on the event: nothing; volume (2) works on both; pitch on the sound file.
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{1, 5, 0.5f});
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{1, 2, 0.5f});
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{2, 2, 0.25f});
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{2, 3, 1.5f});
  Post(SoundMessageKind::kChangeChannelEventParameter, SoundMsgChangeChannelEventParameter{1, Symbol("Wind"), 7.0f});
  Post(SoundMessageKind::kStopChannel, SoundMsgStopChannel{99});
  Post(SoundMessageKind::kChangeChannelParameter, SoundMsgChangeChannelParameter{99, 2, 0.0f});
  Step();
  EventChannel* event = static_cast<EventChannel*>(mContext->FindChannelById(1));
  ASSERT_NE(event, nullptr);
  float volume = 0.0f;
  event->GetInstance()->getVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 0.5f);
  EXPECT_FLOAT_EQ(event->mParameters.mEffect0OffParameter, 0.0f);
  EXPECT_FLOAT_EQ(event->mParameterValues[Symbol("Wind")], 7.0f);
  FMOD::Studio::ParameterInstance* wind = nullptr;
  ASSERT_EQ(event->GetInstance()->getParameter("Wind", &wind), FMOD_OK);
  float windValue = 0.0f;
  wind->getValue(&windValue);
  EXPECT_FLOAT_EQ(windValue, 7.0f);
  float pitch = 0.0f;
  sound->mpChannel->getPitch(&pitch);
  EXPECT_FLOAT_EQ(pitch, 1.5f);
  sound->mpChannel->getVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 0.25f);
}

// A changed snapshot for a channel that is gone, or that is no sound file,
// is freed with the message: nothing leaks (the sanitizer build checks).
TEST_F(AudioPlay, ASnapshotCopyNoChannelTakesIsFreed) {
  PlayEvent(1, "event:/sfx/loop");
  PlaySound(2, "loop.wav", true);
  Step();
  for (const int32_t id : {1, 2, 99}) {
    auto* copy = new SoundBusSnapshot::Snapshot();
    copy->mBusVolumes[Symbol("music")] = 0.5f;
    Post(SoundMessageKind::kChangeChannelSnapshot, SoundMsgChangeChannelSnapshot{id, copy, 1.0f});
  }
  Step();
  EXPECT_GE(static_cast<LowLevelChannel*>(mContext->FindChannelById(2))->mLinkedSnapshot, 0);
}

// A dialog line plays the line's sub-sound of its bank as the event's
// programmer sound, marked so its channel is found for the position.
TEST_F(AudioPlay, ADialogLinePlaysItsLineFromTheBank) {
  LoadDialogBank();
  Step();
  ASSERT_EQ(mContext->mLoader.GetBanks().size(), 1u);
  PlayDialogLine(3);
  for (int i = 0; i < 3; ++i) Step(0.0);  // made, the bank's sound opens, started
  Step(0.25);
  auto* line = static_cast<EventDialogChannel*>(mContext->FindChannelById(3));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetState(), Channel::kPlaying);
  EXPECT_NEAR(line->GetPosition(), 0.25f, 0.02f);
  EXPECT_FLOAT_EQ(line->GetLength(), 0.6f);
  // The line ends with its sound's length, the event's timeline runs on.
  for (int i = 0; i < 25; ++i) Step();
  EXPECT_EQ(StoppedCount(3), 1);
}

// A dialog line's seek moves the event's timeline and every channel of its
// groups that plays a marked line sound, not only the first one found.
TEST_F(AudioPlay, ADialogSeekMovesEveryMarkedChannel) {
  LoadDialogBank();
  Step();
  PlayDialogLine(3);
  for (int i = 0; i < 3; ++i) Step(0.0);
  Step(0.3);
  auto* line = static_cast<EventDialogChannel*>(mContext->FindChannelById(3));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->GetState(), Channel::kPlaying);
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_NE(line->GetInstance(), nullptr);
  ASSERT_EQ(line->GetInstance()->getChannelGroup(&group), FMOD_OK);
  FMOD::Sound* marked = line->TakeLineSound();
  ASSERT_NE(marked, nullptr);
  FMOD::Channel* second = nullptr;
  ASSERT_EQ(mContext->mpLowLevelSystem->playSound(marked, group, false, &second), FMOD_OK);
  line->Seek(0.1f);
  EXPECT_NEAR(line->GetPosition(), 0.1f, 0.002f) << "the line's own channel";
  uint32_t ms = 0;
  ASSERT_EQ(second->getPosition(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(ms, 100u) << "the second marked channel";
  second->stop();
}

// Queries answer through their reply cell: a channel's position, an
// event's length (0 when unknown), a display name's key, a sound's length
// (once it has loaded).
TEST_F(AudioPlay, QueriesAnswerThroughTheirCells) {
  PlayEvent(1, "event:/sfx/loop");
  Step();
  Step(0.5);
  SoundQueryCell* position = SoundQueryCell::Create();
  SoundQueryCell* length = SoundQueryCell::Create();
  SoundQueryCell* unknown = SoundQueryCell::Create();
  SoundQueryCell* name = SoundQueryCell::Create();
  SoundQueryCell* sound = SoundQueryCell::Create();
  PostImmediate(SoundMessageKind::kChannelTimelinePosition, SoundMsgChannelTimelinePosition{position, 1});
  PostImmediate(SoundMessageKind::kSoundEventLength, SoundMsgSoundEventLength{length, KeyOf("event:/sfx/tone")});
  PostImmediate(SoundMessageKind::kSoundEventLength, SoundMsgSoundEventLength{unknown, KeyOf("event:/sfx/none")});
  PostImmediate(SoundMessageKind::kSoundEventGuidFromDisplayName,
                SoundMsgSoundEventGuidFromDisplayName{name, Symbol("/sfx/tone")});
  PostImmediate(SoundMessageKind::kSoundLength, SoundMsgSoundLength{sound, Symbol("step.wav"), mLocationName, false});
  Step();
  EXPECT_TRUE(position->IsAnswered());
  EXPECT_NEAR(position->GetFloat(), 0.6f, 0.02f);
  EXPECT_FLOAT_EQ(length->GetFloat(), 1.0f);
  EXPECT_TRUE(unknown->IsAnswered());
  EXPECT_FLOAT_EQ(unknown->GetFloat(), 0.0f);
  EXPECT_EQ(name->GetSymbol(), KeyOf("event:/sfx/tone"));
  for (int i = 0; i < 3 && !sound->IsAnswered(); ++i) Step();
  EXPECT_TRUE(sound->IsAnswered());
  EXPECT_FLOAT_EQ(sound->GetFloat(), 0.5f);
  EXPECT_EQ(mContext->GetLengthQueryCount(), 0u);
  for (SoundQueryCell* cell : {position, length, unknown, name, sound}) cell->Release();

  // Asynchronously: answered with "AsyncSoundDataLengthResult".
  Post(SoundMessageKind::kQueryAsyncSoundDataLength,
       SoundMsgQueryAsyncSoundDataLength{Symbol("voice.wav"), mLocationName, false});
  float answer = -1.0f;
  for (int i = 0; i < 3 && answer < 0.0f; ++i) {
    Step();
    for (const Report& r : Reports())
      if (r.mKind == SoundMessageKind::kAsyncSoundDataLengthResult) answer = r.As<SoundMsgAsyncSoundDataLengthResult>().mLength;
  }
  EXPECT_FLOAT_EQ(answer, 0.6f);
}

// A sound the library keeps calling "not ready" never holds the tick: a
// length query and a dialog line's sub-sound are asked for again at later
// ticks and come once the library knows them.
TEST_F(AudioPlay, WhatTheLibraryCallsNotReadyIsAskedForAgainAtALaterTick) {
  constexpr int32_t kStaysNotReady = 1000000;
  SoundLibraryControl::AnswerNotReady("Sound::getLength", kStaysNotReady);
  SoundQueryCell* length = SoundQueryCell::Create();
  PostImmediate(SoundMessageKind::kSoundLength, SoundMsgSoundLength{length, Symbol("step.wav"), mLocationName, false});
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_FALSE(length->IsAnswered());
  EXPECT_EQ(mContext->GetLengthQueryCount(), 1u) << "the query waits";
  SoundLibraryControl::ClearFailures();
  Step();
  EXPECT_TRUE(length->IsAnswered());
  EXPECT_FLOAT_EQ(length->GetFloat(), 0.5f);
  length->Release();

  LoadDialogBank();
  Step();
  SoundLibraryControl::AnswerNotReady("Sound::getSubSound", kStaysNotReady);
  PlayDialogLine(3);
  for (int i = 0; i < 4; ++i) Step(0.0);
  auto* line = static_cast<EventDialogChannel*>(mContext->FindChannelById(3));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetState(), Channel::kLoading) << "waits for its line";
  SoundLibraryControl::ClearFailures();
  for (int i = 0; i < 3; ++i) Step(0.0);
  Step(0.25);
  EXPECT_EQ(line->GetState(), Channel::kPlaying);
  EXPECT_NEAR(line->GetPosition(), 0.25f, 0.02f) << "the line itself plays";
  EXPECT_EQ(PlayedCount(3, true), 1);
}

// Pausing an ambience pauses its events and freezes its timers.
TEST_F(AudioPlay, PausingAnAmbiencePausesItsEvents) {
  PlayAmbienceOf(*this, 7, "event:/sfx/loop", 100.0f);
  for (int i = 0; i < 4; ++i) Step();
  auto* ambience = static_cast<AmbienceChannel*>(mContext->FindChannelById(7));
  ASSERT_NE(ambience, nullptr);
  ASSERT_EQ(ambience->mEntries.size(), 1u);
  Channel* sub = ambience->SubChannel(ambience->mEntries[0]);
  ASSERT_NE(sub, nullptr);
  const float timer = ambience->mEntries[0].mTimer;
  Post(SoundMessageKind::kPauseChannel, SoundMsgChannelFlag{7, true});
  Step();
  EXPECT_TRUE(sub->mParameters.mbPaused);
  EXPECT_FLOAT_EQ(ambience->mEntries[0].mTimer, timer);
  EXPECT_LT(StepLevel(), kSilent);
}

// An ambience started again (as a restart after a temporary shutdown does)
// ends its earlier run's events and keeps one entry per event, so its
// events do not double.
TEST_F(AudioPlay, AnAmbienceStartedAgainKeepsOneEntryPerEvent) {
  PlayAmbienceOf(*this, 8, "event:/sfx/loop", 100.0f);
  for (int i = 0; i < 4; ++i) Step();
  auto* ambience = static_cast<AmbienceChannel*>(mContext->FindChannelById(8));
  ASSERT_NE(ambience, nullptr);
  ASSERT_EQ(ambience->mEntries.size(), 1u);
  Channel* earlier = ambience->SubChannel(ambience->mEntries[0]);
  ASSERT_NE(earlier, nullptr);
  ASSERT_EQ(mContext->GetChannelCount(), 2);
  EXPECT_TRUE(ambience->Start(0.0f));
  EXPECT_EQ(ambience->mEntries.size(), 1u);
  EXPECT_TRUE(earlier->mbStopRequested);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(mContext->GetChannelCount(), 2) << "the ambience and one event";
}

}  // namespace AudioPlayTest
