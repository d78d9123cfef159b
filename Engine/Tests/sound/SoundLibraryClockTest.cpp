// The sound library's channels on the virtual clock: positions advance by
// dt x pitch, pauses hold them, loops wrap at the loop points, sync points
// fire, ends and stops report stopped; and the journal records the calls.
#include <gtest/gtest.h>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryClockTest {

using namespace SoundLibraryTest;

struct Event {
  uintptr_t mControl;
  FMOD_CHANNELCONTROL_CALLBACK_TYPE mType;
  intptr_t mData;
  uint32_t mPositionAtEvent;
};

std::vector<Event> gEvents;
// When set, the sync-point callback plays the tail: it jumps past the loop end and unhooks itself.
uint32_t gTailJumpTo = 0;

FMOD_RESULT Record(FMOD::ChannelControl* control, FMOD_CHANNELCONTROL_TYPE, FMOD_CHANNELCONTROL_CALLBACK_TYPE type,
                   void* data1, void*) {
  uint32_t position = 0;
  if (type == FMOD_CHANNELCONTROL_CALLBACK_SYNCPOINT) {
    static_cast<FMOD::Channel*>(control)->getPosition(&position, FMOD_TIMEUNIT_PCM);
    if (gTailJumpTo != 0) {
      auto* channel = static_cast<FMOD::Channel*>(control);
      EXPECT_EQ(channel->setPosition(gTailJumpTo, FMOD_TIMEUNIT_PCM), FMOD_OK);
      EXPECT_EQ(channel->setCallback(nullptr), FMOD_OK);
    }
  }
  gEvents.push_back({reinterpret_cast<uintptr_t>(control), type, reinterpret_cast<intptr_t>(data1), position});
  return FMOD_OK;
}

class ClockTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    gEvents.clear();
    gTailJumpTo = 0;
  }
  uint32_t PositionMs(FMOD::Channel* channel) {
    uint32_t ms = 0;
    EXPECT_EQ(channel->getPosition(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
    return ms;
  }
};

TEST_F(ClockTest, PositionAdvancesByTimeTimesPitchAndTheEndReportsStopped) {
  struct Case {
    float mPitch;
    double mStep;
    uint32_t mExpectedMs;  // after one step
  };
  const Case cases[] = {{1.0f, 0.020, 20}, {2.0f, 0.020, 40}, {0.5f, 0.100, 50}, {0.0f, 0.050, 0}};
  AddFile("a/1", MakeWave(WaveSpec().Frames(48000)));  // one second
  FMOD::Sound* sound = Open("a/1");
  for (const Case& c : cases) {
    FMOD::Channel* channel = Play(sound);
    ASSERT_EQ(channel->setPitch(c.mPitch), FMOD_OK);
    SoundLibraryControl::AdvanceClock(c.mStep);
    EXPECT_EQ(PositionMs(channel), c.mExpectedMs) << "pitch " << c.mPitch;
    ASSERT_EQ(channel->stop(), FMOD_OK);
  }

  // Played to its end: the handle goes stale, isPlaying answers false, END fired once.
  FMOD::Channel* channel = Play(sound);
  ASSERT_EQ(channel->setCallback(Record), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.999);
  bool playing = false;
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
  EXPECT_TRUE(playing);
  SoundLibraryControl::AdvanceClock(0.002);
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].mType, FMOD_CHANNELCONTROL_CALLBACK_END);
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(ClockTest, PauseOfTheChannelOrAnyGroupAboveHoldsThePosition) {
  AddFile("a/1", MakeWave(WaveSpec().Frames(48000)));
  FMOD::Sound* sound = Open("a/1");
  FMOD::ChannelGroup* outer = nullptr;
  FMOD::ChannelGroup* inner = nullptr;
  ASSERT_EQ(mSystem->createChannelGroup("outer", &outer), FMOD_OK);
  ASSERT_EQ(mSystem->createChannelGroup("inner", &inner), FMOD_OK);
  ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
  FMOD::Channel* channel = Play(sound, true, inner);  // starts paused
  SoundLibraryControl::AdvanceClock(0.1);
  EXPECT_EQ(PositionMs(channel), 0u);
  ASSERT_EQ(channel->setPaused(false), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.1);
  EXPECT_EQ(PositionMs(channel), 100u);
  ASSERT_EQ(outer->setPaused(true), FMOD_OK);  // two levels up
  SoundLibraryControl::AdvanceClock(0.1);
  EXPECT_EQ(PositionMs(channel), 100u);
  ASSERT_EQ(outer->setPaused(false), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.1);
  EXPECT_EQ(PositionMs(channel), 200u);
  EXPECT_EQ(inner->release(), FMOD_OK);
  EXPECT_EQ(outer->release(), FMOD_OK);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(ClockTest, LoopsWrapAtTheLoopPointsAndALoopCountRunsOut) {
  // 1,000 frames at 1 kHz (1 s); the loop covers frames 200..599.
  AddFile("a/loop", MakeWave(WaveSpec().Rate(1000).Frames(1000).Loop(200, 599)));
  FMOD::Sound* sound = Open("a/loop", FMOD_LOOP_NORMAL | FMOD_2D);
  uint32_t start = 0;
  uint32_t end = 0;
  ASSERT_EQ(sound->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(start, 200u);
  EXPECT_EQ(end, 599u);

  FMOD::Channel* channel = Play(sound);
  SoundLibraryControl::AdvanceClock(0.650);  // 600 reaches the end of the loop: 650 -> 250
  uint32_t frame = 0;
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 250u);
  SoundLibraryControl::AdvanceClock(2.0);  // loops for ever
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 250u);

  // One more loop, then on to the end of the sound.
  ASSERT_EQ(channel->setLoopCount(1), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.400);  // wraps once: 250 -> 250 again, count now 0
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 250u);
  SoundLibraryControl::AdvanceClock(0.700);  // 250 + 700 = 950: past the loop, not yet the end
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 950u);
  SoundLibraryControl::AdvanceClock(0.100);
  bool playing = true;
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(ClockTest, SyncPointsFireInOrderAndASoftStopPlaysTheTail) {
  // An inner loop 200..599 with a sync point at its start; the tail after it is 600..999.
  AddFile("a/tail", MakeWave(WaveSpec().Rate(1000).Frames(1000).Loop(200, 599).Cues({200, 100})));
  FMOD::Sound* sound = Open("a/tail", FMOD_LOOP_NORMAL | FMOD_2D);
  int32_t syncs = 0;
  ASSERT_EQ(sound->getNumSyncPoints(&syncs), FMOD_OK);
  ASSERT_EQ(syncs, 2);
  uint32_t offset = 0;
  ASSERT_EQ(sound->getSyncPointOffset(0, &offset, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(offset, 100u);  // ascending

  FMOD::Channel* channel = Play(sound);
  ASSERT_EQ(channel->setCallback(Record), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.300);  // crosses 100 and 200
  ASSERT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(gEvents[0].mData, 0);
  EXPECT_EQ(gEvents[1].mData, 1);
  SoundLibraryControl::AdvanceClock(0.400);  // wraps at 600 to 200: the sync at 200 fires again
  ASSERT_EQ(gEvents.size(), 3u);
  EXPECT_EQ(gEvents[2].mData, 1);

  // The soft stop: loop off, and at the next sync point jump past the loop end.
  gEvents.clear();
  gTailJumpTo = 600;
  ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
  SoundLibraryControl::AdvanceClock(0.450);  // with the loop off it runs on from 300 past 600, no sync on the way
  uint32_t frame = 0;
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 750u);
  EXPECT_TRUE(gEvents.empty());
  SoundLibraryControl::AdvanceClock(0.300);
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].mType, FMOD_CHANNELCONTROL_CALLBACK_END);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(ClockTest, ASyncCallbackThatMovesTheChannelEndsTheStepThere) {
  AddFile("a/tail", MakeWave(WaveSpec().Rate(1000).Frames(1000).Loop(200, 599).Cues({400})));
  FMOD::Sound* sound = Open("a/tail", FMOD_LOOP_NORMAL | FMOD_2D);
  FMOD::Channel* channel = Play(sound);
  SoundLibraryControl::AdvanceClock(0.300);
  ASSERT_EQ(channel->setCallback(Record), FMOD_OK);
  ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
  gTailJumpTo = 600;
  SoundLibraryControl::AdvanceClock(0.200);  // the sync at 400 jumps to 600
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].mPositionAtEvent, 400u);
  uint32_t frame = 0;
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 600u);
  SoundLibraryControl::AdvanceClock(0.200);  // the callback unhooked itself: no more syncs
  ASSERT_EQ(channel->getPosition(&frame, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frame, 800u);
  EXPECT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(ClockTest, TheJournalRecordsObjectMethodArgumentsAndResult) {
  AddFile("1a2b/3c4d", MakeWave(WaveSpec()));
  SoundLibraryControl::ClearJournal();
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(mSystem->createSound("1a2b/3c4d", 0x0A01020A & ~FMOD_NONBLOCKING, nullptr, &sound), FMOD_OK);
  FMOD::Sound* missing = nullptr;
  EXPECT_EQ(mSystem->createSound("1a2b/ffff", FMOD_DEFAULT, nullptr, &missing), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(missing, nullptr);
  FMOD::Channel* channel = Play(sound, true);
  ASSERT_EQ(channel->setVolume(0.25f), FMOD_OK);

  const auto creates = SoundLibraryControl::JournalOf("System::createSound");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[0].mObject, "System");
  EXPECT_EQ(creates[0].mHandle, reinterpret_cast<uintptr_t>(mSystem));
  EXPECT_EQ(creates[0].mArguments.rfind("1a2b/3c4d, 0x0a00020a", 0), 0u) << creates[0].mArguments;
  EXPECT_EQ(creates[0].mResult, FMOD_OK);
  EXPECT_EQ(creates[1].mResult, FMOD_ERR_FILE_NOTFOUND);
  const auto volumes = SoundLibraryControl::JournalOf("setVolume");
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].mObject, "Channel");
  EXPECT_EQ(volumes[0].mHandle, reinterpret_cast<uintptr_t>(channel));
  EXPECT_EQ(volumes[0].mArguments, "0.25");

  SoundLibraryControl::SetJournalEnabled(false);
  ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::JournalOf("setVolume").size(), 1u);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

}  // namespace SoundLibraryClockTest
