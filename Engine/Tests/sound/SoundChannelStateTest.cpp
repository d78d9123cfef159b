// The channel record: its defaults at their fixed offsets, the change bit of
// each setter and the thresholds that keep noise from raising them, the
// time-drift rule, and one "ChangeChannelParameter" per float setting.
#include "sound/SoundChannelState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/base/Timer.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"

namespace SoundChannelStateTest {

// Reads a field by byte offset instead of by name, so a member that moves within the record fails
// the test even though code using its name still compiles. The memcpy avoids alignment and
// aliasing trouble.
template <class T>
T At(const SoundChannelState& state, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&state) + offset, sizeof value);
  return value;
}

TEST(SoundChannelState, DefaultsSitAtTheirOffsets) {
  const SoundChannelState state(12345);
  EXPECT_EQ(At<int32_t>(state, 0), -1);
  EXPECT_EQ(At<uint32_t>(state, 4), 0u);
  EXPECT_EQ(At<int64_t>(state, 8), 12345);
  // The gaps between these offsets hold other types: flag bytes at 36 to 40 and 72 to 74, and
  // 64-bit values at 56 and 64, checked below. The values are exactly representable, so they are
  // compared without a tolerance.
  const struct {
    size_t offset;
    float value;
  } floats[] = {{16, 0.0f}, {20, 0.0f}, {24, 1.0f},  {28, 1.0f},  {32, 0.5f},  {44, 0.0f},  {48, 0.0f},
                {52, 0.0f}, {80, 0.0f}, {84, 0.0f},  {88, 0.0f},  {92, 0.0f},  {96, 1.0f},  {100, -1.0f},
                {104, -1.0f}, {108, -1.0f}, {112, -1.0f}};
  for (const auto& f : floats) EXPECT_EQ(At<float>(state, f.offset), f.value) << "offset " << f.offset;
  for (size_t flag : {36, 37, 38, 39, 40, 72, 73, 74}) EXPECT_EQ(At<uint8_t>(state, flag), 0) << "offset " << flag;
  EXPECT_EQ(At<uint64_t>(state, 56), 0u);
  EXPECT_EQ(At<uint64_t>(state, 64), 0u);
}

TEST(SoundChannelState, EachSetterRaisesItsBitOnlyOnARealChange) {
  using S = SoundChannelState;
  // Each row gives the whole expected mask, so a setter that raises an extra bit fails too.
  // SetParameterPair(5, -1) raises only the first bit because the second value is already -1. A
  // position step of 0.002 counts and 0.0009 does not. NaN needs its own row: it compares false
  // with everything, so a plain "difference above the threshold" test would miss it. Switching the
  // panner on raises the pan bit and the three panner parameters along with its own.
  const struct {
    const char* what;
    std::function<void(S&)> set;
    uint32_t bits;
  } cases[] = {
      {"stop", [](S& s) { s.RequestStop(); }, S::kStopRequested},
      {"stop twice", [](S& s) { s.RequestStop(); s.ClearChangeBits(~0u); s.RequestStop(); }, 0},
      {"volume", [](S& s) { s.SetVolume(0.5f); }, S::kVolume},
      {"volume by 1e-7", [](S& s) { s.SetVolume(1.0f + 1e-7f); }, 0},
      {"volume NaN", [](S& s) { s.SetVolume(std::numeric_limits<float>::quiet_NaN()); }, S::kVolume},
      {"pitch", [](S& s) { s.SetPitch(2.0f); }, S::kPitch},
      {"position", [](S& s) { s.SetPosition({0.0f, 0.002f, 0.0f}); }, S::kPosition},
      {"position by 0.0009", [](S& s) { s.SetPosition({0.0009f, 0.0f, 0.0f}); }, 0},
      {"pan", [](S& s) { s.SetEffect0OffParameter(-1.0f); }, S::kEffect0OffParameter},
      {"reverb wet", [](S& s) { s.SetReverbWetLevel(0.0f); }, S::kReverbWetLevel},
      {"3D distances", [](S& s) { s.SetParameterPair(5.0f, -1.0f); }, S::kParameterA},
      {"bus", [](S& s) { s.SetBus(Symbol("/Music")); }, S::kBus},
      {"same bus", [](S& s) { s.SetBus(Symbol()); }, 0},
      {"paused", [](S& s) { s.SetPaused(true); }, S::kPaused},
      {"looping", [](S& s) { s.SetLooping(true); }, S::kLooping},
      {"low-pass on", [](S& s) { s.SetLowPassEnabled(true); }, S::kLowPassEnabled},
      {"high-pass on", [](S& s) { s.SetHighPassEnabled(true); }, S::kHighPassEnabled},
      {"low-pass cutoff", [](S& s) { s.SetLowPassCutoff(800.0f); }, S::kLowPassCutoff},
      {"high-pass cutoff", [](S& s) { s.SetHighPassCutoff(200.0f); }, S::kHighPassCutoff},
      {"panner on", [](S& s) { s.SetEffect0Enabled(true); },
       S::kEffect0OffParameter | S::kEffect0Enabled | S::kEffect0ParameterA | S::kEffect0ParameterB |
           S::kEffect0ParameterC},
      {"panner stays off", [](S& s) { s.SetEffect0Enabled(false); }, 0},
      {"surround", [](S& s) { s.SetEffect0ParametersAB(0.0f, 0.3f); }, S::kEffect0ParameterB},
      {"LFE", [](S& s) { s.SetEffect0ParameterC(0.1f); }, S::kEffect0ParameterC},
      {"snapshot", [](S& s) { s.SetSnapshot(Symbol("quiet")); }, S::kSnapshot},
      {"snapshot level", [](S& s) { s.SetSnapshotLevel(0.7f); }, S::kSnapshotLevel},
      {"tolerance up", [](S& s) { s.RaiseTimeTolerance(0.658f); }, S::kTimeTolerance},
      {"tolerance down", [](S& s) { s.RaiseTimeTolerance(0.4f); }, 0},
  };
  for (const auto& c : cases) {
    // A fresh record for each row, because bits stay raised until cleared and would otherwise add
    // up from row to row.
    SoundChannelState state(0);
    c.set(state);
    EXPECT_EQ(state.mChangeMask, c.bits) << c.what;
  }
  SoundChannelState state(0);
  // The table checks only the mask, so the value itself is checked here.
  state.RaiseTimeTolerance(0.4f);
  EXPECT_EQ(state.mTimeTolerance, 0.5f);  // never lowered
}

TEST(SoundChannelState, SmallDriftIsAbsorbedAndJumpsAreSent) {
  // The number of timer ticks in one second. The cast truncates, so adding 0.5 rounds to the
  // nearest tick.
  const int64_t second = int64_t(1.0 / SecondsPerTick() + 0.5);
  // The records start with a tolerance of 0.5 and an estimate that has run on to 1.0. A request
  // for 1.3 is 0.3 off and is absorbed, while 1.5 is off by the full 0.5 and is sent, so the limit
  // itself already counts as a jump. Forcing sends even the small difference.
  const struct {
    const char* what;
    float time;
    bool force;
    uint32_t bits;
    float estimated;  // afterwards
  } cases[] = {
      {"0.3 s off", 1.3f, false, 0, 1.0f},                         // the estimate runs on
      {"0.5 s off", 1.5f, false, SoundChannelState::kTime, 1.5f},
      {"0.3 s off, forced", 1.3f, true, SoundChannelState::kTime, 1.3f},
      {"on time", 1.0f, false, 0, 1.0f},
      {"negative", -1.0f, true, 0, 0.0f},                          // ignored: not even the estimate moves
  };
  for (const auto& c : cases) {
    SoundChannelState state(0);
    state.SetTimeAt(c.time, c.force, second);  // one second after the stamp: estimate 1.0
    EXPECT_EQ(state.mChangeMask, c.bits) << c.what;
    EXPECT_NEAR(state.mEstimatedTime, c.estimated, 1e-5) << c.what;
    // An absorbed time is still recorded: 1.3 leaves the estimate at 1.0 but becomes the requested
    // time, and the stamp moves on. A negative time is left out of this check because it is
    // ignored altogether.
    if (c.time >= 0.0f) {
      EXPECT_EQ(state.mRequestedTime, c.time) << c.what;
      EXPECT_EQ(state.mTimeStamp, second) << c.what;
    }
  }
}

TEST(SoundChannelState, CopyFromCopiesEveryFieldAndNoPadding) {
  // The source differs from the copy in its stamp (77 against 0) and in fields of several types,
  // so a field that CopyFrom forgot among these shows up in the byte comparison.
  SoundChannelState source(77);
  source.mChannelId = 9;
  source.SetVolume(0.3f);
  source.SetPosition({1.0f, 2.0f, 3.0f});
  source.SetSnapshot(Symbol("s"));
  source.SetEffect0Enabled(true);
  source.SetHighPassCutoff(120.0f);
  source.mbMusicChannel = true;
  source.mReserved = 1;
  SoundChannelState copy(0);
  // Marks the padding with a value the source does not put there, so that byte 41 tells whether
  // CopyFrom wrote over it.
  std::memset(copy.mPadding0, 0xEE, sizeof copy.mPadding0);
  copy.CopyFrom(source);
  EXPECT_EQ(At<uint8_t>(copy, 41), 0xEE);
  // Makes the padding equal on both sides. Otherwise the marker bytes would fail the comparison of
  // the whole record, whatever the fields hold.
  std::memcpy(copy.mPadding0, source.mPadding0, sizeof copy.mPadding0);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);
}

TEST(PostChannelParameter, SendsOneParameterPerFloatBit) {
  using S = SoundChannelState;
  SoundChannelState state(0);
  state.mChannelId = 31;
  // From here each setter moves its value away from the default, so that every bit in the table
  // below is raised before it is posted. A bit left down would send nothing, and the read of the
  // next message would fail.
  state.SetTimeAt(2.0f, true, 0);
  state.SetVolume(0.5f);
  state.SetPitch(1.5f);
  state.RaiseTimeTolerance(0.75f);
  state.SetEffect0OffParameter(-0.5f);
  state.SetEffect0ParametersAB(0.1f, 0.2f);
  state.SetEffect0ParameterC(0.3f);
  state.SetReverbWetLevel(0.4f);
  state.SetParameterPair(5.0f, 30.0f);
  state.SetLowPassCutoff(800.0f);
  state.SetHighPassCutoff(90.0f);
  state.SetSnapshotLevel(0.6f);
  const struct {
    uint32_t bit;
    int32_t id;
    float value;
  } cases[] = {
      {S::kTime, 1, 2.0f},           {S::kVolume, 2, 0.5f},          {S::kPitch, 3, 1.5f},
      {S::kTimeTolerance, 4, 0.75f}, {S::kEffect0OffParameter, 5, -0.5f}, {S::kEffect0ParameterA, 6, 0.1f},
      {S::kEffect0ParameterB, 7, 0.2f}, {S::kEffect0ParameterC, 8, 0.3f}, {S::kReverbWetLevel, 9, 0.4f},
      {S::kParameterA, 10, 5.0f},    {S::kParameterB, 11, 30.0f},    {S::kLowPassCutoff, 12, 800.0f},
      {S::kHighPassCutoff, 13, 90.0f}, {S::kSnapshotLevel, 14, 0.6f},
  };
  for (const auto& c : cases) {
    // A new buffer for each row, so the first message read is the one this row posted.
    SoundMessageBuffer buffer(64);
    ASSERT_TRUE(PostChannelParameter(buffer, state, c.bit)) << c.id;
    Symbol kind;
    const uint8_t* cursor = nullptr;
    ASSERT_TRUE(buffer.NextMessage(kind, cursor));
    EXPECT_EQ(kind, SoundMessageKind::kChangeChannelParameter);
    // The payload is three 4-byte values in a row: the channel id, the parameter id and the float.
    EXPECT_EQ(SoundMessageBuffer::PayloadSize(cursor), 12u);
    int32_t channel, id;
    float value;
    std::memcpy(&channel, cursor, 4);
    std::memcpy(&id, cursor + 4, 4);
    std::memcpy(&value, cursor + 8, 4);
    EXPECT_EQ(channel, 31);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(value, c.value) << c.id;
  }
}

TEST(PostChannelParameter, ABitNotRaisedSendsNothingAndAFullBufferSaysSo) {
  SoundChannelState state(0);
  // A message takes a 16-byte header and a 12-byte payload, 28 bytes in all. The capacity is 55,
  // so after the first message 27 bytes remain, one too few for a second.
  SoundMessageBuffer buffer(16 + 12 + 27);  // room for one parameter message and a bit
  // True does not mean that something was sent. It means nothing is left to send for this bit,
  // which also holds when the bit was never raised.
  EXPECT_TRUE(PostChannelParameter(buffer, state, SoundChannelState::kVolume));
  EXPECT_TRUE(buffer.IsEmpty());
  state.SetVolume(0.2f);
  state.SetPitch(0.8f);
  EXPECT_TRUE(PostChannelParameter(buffer, state, SoundChannelState::kVolume));
  // The second does not fit: the caller learns it and keeps the bit raised.
  EXPECT_FALSE(PostChannelParameter(buffer, state, SoundChannelState::kPitch));
  // Still the length of the first message alone: a post that does not fit leaves no partial
  // message behind.
  EXPECT_EQ(buffer.GetLength(), 28u);
  // A bit that is no parameter is refused.
  state.SetBus(Symbol("/SFX"));
  EXPECT_FALSE(PostChannelParameter(buffer, state, SoundChannelState::kBus));
}

}  // namespace SoundChannelStateTest
