// Payload sizes per kind as the catalogue gives them (the pointer-free ones
// are the sizes the other side was written for), and a play message that
// travels whole from an odd address.
#include "sound/SoundMessagePayloads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"

namespace SoundMessagePayloadTest {

// Pins down the byte layout that sound messages have when they cross between the sides. The first
// test looks up each named kind in the catalogue and compares its queue mask and payload size with
// a table. The second checks where the channel record lies inside the three payloads that hold
// one. The third fills a play payload, posts it through a SoundMessageBuffer behind a one-byte
// message, and reads it back both by raw offset and through ReadSoundPayload.
TEST(SoundMessagePayloads, EachKindHasItsPayloadSizeAndQueues) {
  constexpr uint32_t F = kSoundQueueFrame, I = kSoundQueueImmediate, M = kSoundQueueToMain;
  const struct {
    const char* name;
    uint32_t queues;
    uint32_t size;
  } cases[] = {
      // Pointer-free: fixed sizes.
      {"AdjustUserControlVolume", F, 8}, {"OverrideMuteUserControlBus", F, 8},
      {"MuteSystem", I, 1}, {"PauseSystem", I, 1},
      {"PlaySoundData", F, 152}, {"PlaySoundEventData", F, 184},
      {"StopChannel", F, 4}, {"PauseChannel", F, 8}, {"SetChannelLooped", F, 8},
      {"ChangeChannelEffectEnabled", F, 12}, {"ChangeChannelParameter", F, 12},
      {"ChangeChannelEventParameter", F, 24}, {"ChangeBusParameter", F, 16},
      {"ChangeChannel3dPostion", F, 16}, {"ChangeChannelBus", F, 16},
      {"UpdateListener", F, 44}, {"ChangeReverb", F, 56},
      {"QueueSoundEventDataForPreload", F, 16}, {"QueueSoundDataForPreload", F, 24},
      {"PreloadSoundData", F, 24}, {"UnloadSoundData", F, 16},
      {"LoadEventBank", F | I, 24}, {"UnloadEventBank", F | I, 24},
      {"LoadDialogSoundBank", F | I, 16}, {"UnloadDialogSoundBank", F | I, 16},
      {"QueryAsyncSoundDataLength", F, 24},
      {"InitComplete", M, 3}, {"CreateBus", M, 48}, {"ChannelStopped", M, 8},
      {"ChannelPlayed", M, 8}, {"AsyncSoundDataLengthResult", M, 16},
      // With an address: a full pointer each, no field overlapping another.
      {"PlayAmbience", F, 144}, {"ChangeChannelSnapshot", F, 24},
      {"ChannelTimelinePosition", I, 16}, {"SoundLength", I, 32},
      {"SoundEventLength", I, 16}, {"SoundEventGuidFromDisplayName", I, 16},
      {"ShutdownTemporarily", I, 8}, {"RestartFromTemporaryShutdown", I, 8},
      {"Synchronize", I | M, 16},
  };
  // The totals must agree as well as the rows: a kind added to the catalogue without a row here
  // fails on the count, since the loop below looks up just the names in the table.
  int32_t count = 0;
  GetSoundMessageKinds(&count);
  EXPECT_EQ(count, int32_t(sizeof cases / sizeof cases[0]));
  for (const auto& c : cases) {
    const SoundMessageKindInfo* info = FindSoundMessageKind(Symbol(c.name));
    // Stops the test on an unknown name, because the next lines dereference the result.
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->mQueues, c.queues) << c.name;
    EXPECT_EQ(info->mPayloadSize, c.size) << c.name;
  }
}

// The channel record is packed to 4 bytes but holds Symbols: each holder
// keeps it where those Symbols sit on 8-byte boundaries, also in arrays.
TEST(SoundMessagePayloads, PlayPayloadsKeepTheChannelRecordsSymbolsEightAligned) {
  auto aligned = [](const SoundChannelState& state) {
    return reinterpret_cast<uintptr_t>(&state.mBus) % 8 == 0 && reinterpret_cast<uintptr_t>(&state.mSnapshot) % 8 == 0;
  };
  // Three elements are needed to test the stride. Sizes of 152, 184 and 144 are multiples of 8, so
  // each element starts as well aligned as the first. A size 4 bytes off would pass at index 0 and
  // 2 and fail at index 1.
  std::vector<SoundMsgPlaySoundData> data(3);
  std::vector<SoundMsgPlaySoundEventData> events(3);
  std::vector<SoundMsgPlayAmbience> ambiences(3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(aligned(data[i].mState)) << "PlaySoundData " << i;
    EXPECT_TRUE(aligned(events[i].mState)) << "PlaySoundEventData " << i;
    EXPECT_TRUE(aligned(ambiences[i].mState)) << "PlayAmbience " << i;
  }
}

TEST(SoundMessagePayloads, APlayMessageTravelsWholeFromAnOddAddress) {
  SoundChannelState state(0);
  // Assigned directly, not through a setter, so it adds no bit to the change mask. The mask
  // checked at the end holds just the three setters' bits.
  state.mChannelId = 42;
  state.SetVolume(0.25f);
  state.SetBus(Symbol("/Voice"));
  state.SetLowPassCutoff(800.0f);
  SoundMsgPlaySoundEventData play{};
  play.mChannelId = 42;
  play.mEventKey = Symbol("{01234567-89ab-cdef-0123-456789abcdef}");
  play.mState.CopyFrom(state);
  play.mEventKind = 2;
  play.mBank = Symbol("bank");
  play.mWave = Symbol("4521.wav");
  play.mLength = 3.5f;

  SoundMessageBuffer buffer(512);
  // The one-byte payload is what makes the next address odd. A message takes 16 bytes plus its
  // payload, so this one fills bytes 0 to 16 and the play payload starts at 17 + 16 = 33.
  const uint8_t mute = 0;
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kMuteSystem, &mute, 1));
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kPlaySoundEventData, &play, sizeof play));
  Symbol kind;
  const uint8_t* cursor = nullptr;
  // A null cursor starts at the first message, so the first call yields the mute and the second
  // the play message.
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  ASSERT_EQ(kind, SoundMessageKind::kPlaySoundEventData);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cursor) % 2, 1u);
  // Fields at their fixed offsets, read as the receiver reads them.
  int32_t eventKind;
  float volume, length;
  uint64_t bus;
  std::memcpy(&eventKind, cursor + 136, 4);
  // The channel record starts 16 bytes into the payload. Volume at 24 within it is therefore byte
  // 40, and the bus at 56 is byte 72, a multiple of 8 as the alignment test wants.
  std::memcpy(&volume, cursor + 16 + 24, 4);
  std::memcpy(&bus, cursor + 16 + 56, 8);
  std::memcpy(&length, cursor + 176, 4);
  EXPECT_EQ(eventKind, 2);
  EXPECT_EQ(volume, 0.25f);
  // A Symbol travels as its 64-bit CRC, so the raw eight bytes compare directly with GetCRC.
  EXPECT_EQ(bus, Symbol("/Voice").GetCRC());
  EXPECT_EQ(length, 3.5f);
  // The result is a copy in an aligned local, so its fields can be read normally although the
  // cursor is odd.
  const SoundMsgPlaySoundEventData read = ReadSoundPayload<SoundMsgPlaySoundEventData>(cursor);
  EXPECT_EQ(read.mState.mLowPassCutoff, 800.0f);
  EXPECT_EQ(read.mState.mChangeMask, uint32_t(SoundChannelState::kVolume | SoundChannelState::kBus |
                                              SoundChannelState::kLowPassCutoff));
  EXPECT_EQ(read.mWave, Symbol("4521.wav"));
}

}  // namespace SoundMessagePayloadTest
