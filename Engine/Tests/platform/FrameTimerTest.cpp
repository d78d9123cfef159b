#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "platform/base/FrameTimer.h"
#include "platform/base/Timer.h"

namespace {

// A clock the test sets by hand.
struct FakeClock {
  uint32_t mNow = 0;
  static uint32_t Read(void* self) { return static_cast<FakeClock*>(self)->mNow; }
};

// A frame timer on a fake clock; Step advances the clock and updates.
struct TimerFixture {
  FakeClock mClock;
  FrameTimer mTimer{&FakeClock::Read, &mClock};

  void Step(uint32_t milliseconds) {
    mClock.mNow += milliseconds;
    mTimer.Update();
  }
};

float Seconds(uint32_t milliseconds) { return static_cast<float>(milliseconds) * 0.001f; }

}  // namespace

TEST(FrameTimer, StartsAtFrameZeroWithScaleOne) {
  FrameTimer timer;
  EXPECT_EQ(timer.GetFrameNumber(), 0);
  EXPECT_EQ(timer.GetFrameTime(), 0.0f);
  EXPECT_EQ(timer.GetTotalTime(), 0.0f);
  EXPECT_EQ(timer.GetTimeScale(), 1.0f);
  EXPECT_TRUE(timer.IsRingResetRequested());
}

TEST(FrameTimer, ClampsScalesAndKeepsTheRealTime) {
  const struct {
    uint32_t elapsedMs;
    float scale;
    float frameTime;
  } cases[] = {
      {16, 1.0f, Seconds(16)},
      {16, 0.5f, 0.5f * Seconds(16)},
      {100, 1.0f, 0.1f},
      {250, 1.0f, 0.1f},       // above 0.1 s: cut to 0.1
      {250, 2.0f, 0.2f},       // the cut comes before the scale
      {5000, 1.0f, 0.1f},      // exactly 5 s is not dropped
      {6000, 1.0f, 0.0f},      // above 5 s: counts as nothing
      {0, 1.0f, 0.0f},
      {16, 0.0f, 0.0f},        // paused game time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elapsedMs << " ms at scale " << c.scale);
    TimerFixture f;
    f.mTimer.SetTimeScale(c.scale);
    f.Step(c.elapsedMs);
    EXPECT_EQ(f.mTimer.GetFrameNumber(), 1);
    EXPECT_FLOAT_EQ(f.mTimer.GetRealFrameTime(), Seconds(c.elapsedMs));
    EXPECT_FLOAT_EQ(f.mTimer.GetFrameTime(), c.frameTime);
    EXPECT_FLOAT_EQ(f.mTimer.GetTotalTime(), c.frameTime);
  }
}

TEST(FrameTimer, ClockThatWrapsOrStepsBack) {
  TimerFixture f;
  f.mClock.mNow = 0xFFFFFFF0u;
  f.mTimer.ResetClock();
  f.mClock.mNow = 0x00000000u;  // 16 ms later, across the wrap
  f.mTimer.Update();
  EXPECT_FLOAT_EQ(f.mTimer.GetFrameTime(), Seconds(16));

  f.mClock.mNow -= 5;  // a step back reads as a huge gap: nothing
  f.mTimer.Update();
  EXPECT_EQ(f.mTimer.GetFrameTime(), 0.0f);
  EXPECT_FLOAT_EQ(f.mTimer.GetTotalTime(), Seconds(16));
}

TEST(FrameTimer, RingAverageAndTotal) {
  TimerFixture f;
  f.Step(10);  // the first positive frame only clears the ring
  EXPECT_FALSE(f.mTimer.IsRingResetRequested());
  EXPECT_EQ(f.mTimer.GetAverageFrameTime(), 0.0f);
  EXPECT_FLOAT_EQ(f.mTimer.GetTotalTime(), Seconds(10));

  f.Step(10);
  f.Step(20);
  f.Step(30);
  // Three positive entries; the other 61 are zero and not counted.
  EXPECT_FLOAT_EQ(f.mTimer.GetAverageFrameTime(), (Seconds(10) + Seconds(20) + Seconds(30)) / 3.0f);
  EXPECT_FLOAT_EQ(f.mTimer.GetRingEntry(2), Seconds(10));
  EXPECT_FLOAT_EQ(f.mTimer.GetRingEntry(4), Seconds(30));

  // A dropped frame and a paused frame leave ring, average and total alone.
  const float average = f.mTimer.GetAverageFrameTime();
  const float total = f.mTimer.GetTotalTime();
  f.Step(6000);
  f.mTimer.SetTimeScale(0.0f);
  f.Step(16);
  EXPECT_EQ(f.mTimer.GetFrameTime(), 0.0f);
  EXPECT_EQ(f.mTimer.GetAverageFrameTime(), average);
  EXPECT_EQ(f.mTimer.GetTotalTime(), total);
  EXPECT_TRUE(f.mTimer.IsRingResetRequested());  // still waiting for a positive frame
}

TEST(FrameTimer, TimeScaleClearsTheRingAtTheNextPositiveFrame) {
  TimerFixture f;
  f.Step(10);
  f.Step(20);
  f.Step(20);
  EXPECT_FLOAT_EQ(f.mTimer.GetAverageFrameTime(), Seconds(20));

  f.mTimer.SetTimeScale(0.5f);
  f.Step(40);  // clears only: the average does not take this frame
  EXPECT_FLOAT_EQ(f.mTimer.GetFrameTime(), Seconds(20));
  EXPECT_FLOAT_EQ(f.mTimer.GetAverageFrameTime(), Seconds(20));
  for (int32_t i = 0; i < FrameTimer::kRingSize; ++i) EXPECT_EQ(f.mTimer.GetRingEntry(i), 0.0f) << i;
  EXPECT_FLOAT_EQ(f.mTimer.GetTotalTime(), Seconds(10) + 2 * Seconds(20) + Seconds(20));

  f.Step(60);  // from the frame after, only the new entries count
  EXPECT_FLOAT_EQ(f.mTimer.GetAverageFrameTime(), 0.5f * Seconds(60));
}

TEST(FrameTimer, RingIndexIsFrameNumberModulo64) {
  TimerFixture f;
  f.Step(10);  // frame 1 clears
  for (int32_t frame = 2; frame <= 63; ++frame) f.Step(10);
  f.Step(30);  // frame 64
  EXPECT_EQ(f.mTimer.GetFrameNumber(), 64);
  EXPECT_FLOAT_EQ(f.mTimer.GetRingEntry(0), Seconds(30));
  f.Step(50);  // frame 65
  EXPECT_FLOAT_EQ(f.mTimer.GetRingEntry(1), Seconds(50));
  EXPECT_FLOAT_EQ(f.mTimer.GetRingEntry(2), Seconds(10));
}

// Turning the controller time cheats on is refused and leaves the game's
// time alone.
TEST(FrameTimer, ControllerTimeCheatsStayOff) {
  FrameTimer& engine = FrameTimer::Get();
  const float scale = engine.GetTimeScale();
  EXPECT_FALSE(SetControllerTimeCheatsEnabled(true));
  EXPECT_FALSE(SetControllerTimeCheatsEnabled(false));
  EXPECT_EQ(engine.GetTimeScale(), scale);
}

TEST(FrameStats, HistoryOfEightFrames) {
  FrameStats stats;
  for (int32_t frame = 1; frame <= 8; ++frame) {
    for (int32_t i = 0; i < frame; ++i) stats.Count();
    EXPECT_EQ(stats.GetCount(), frame);
    stats.EndFrame(frame);
    EXPECT_EQ(stats.GetCount(), 0);
  }
  EXPECT_EQ(stats.GetRecentCount(), 36);
  stats.Count();
  stats.Count();
  EXPECT_EQ(stats.GetRecentCount(), 38);
  // Frame 9 overwrites frame 1's entry (1) with its count (2).
  stats.EndFrame(9);
  EXPECT_EQ(stats.GetRecentCount(), 37);
}

TEST(PerformanceTimer, CountsSecondsOnTheMonotonicClock) {
  PerformanceTimer::Initialize();
  ASSERT_GT(PerformanceTimer::GetFrequency(), 0);
  EXPECT_DOUBLE_EQ(SecondsPerTick(), 1.0 / static_cast<double>(PerformanceTimer::GetFrequency()));
  EXPECT_DOUBLE_EQ(PerformanceTimer::GetSecondsPerTick(), SecondsPerTick());

  const int64_t ticks0 = PerformanceTimer::ReadCounter();
  const uint32_t ms0 = GetSystemMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double seconds = static_cast<double>(PerformanceTimer::ReadCounter() - ticks0) * SecondsPerTick();
  const uint32_t ms = GetSystemMilliseconds() - ms0;
  EXPECT_GE(seconds, 0.029);
  EXPECT_LT(seconds, 5.0);
  EXPECT_GE(ms, 29u);
  EXPECT_LT(ms, 5000u);

  const int64_t calendar = GetSystemTimeSeconds();
  EXPECT_LE(std::llabs(calendar - static_cast<int64_t>(time(nullptr))), 1);
  EXPECT_GT(calendar, 1600000000);  // after September 2020
}
