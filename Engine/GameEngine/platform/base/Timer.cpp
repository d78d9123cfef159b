// Timer: the performance counter, the millisecond timer and the calendar time
// over the POSIX clocks.
#include "platform/base/Timer.h"

#include <time.h>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The frequency and its inverse, as the timer keeps them. Constant-initialised,
// so they are right before any other static initialiser can ask.
struct PerformanceTimerState {
  int64_t mFrequency;
  double mSecondsPerTick;
};
constinit PerformanceTimerState gPerformanceTimer = {kNanosecondsPerSecond, 1.0 / kNanosecondsPerSecond};

timespec MonotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

void PerformanceTimer::Initialize() {
  // The counter counts nanoseconds of the monotonic clock, whatever its
  // resolution, so the frequency never changes; the fields are written
  // straight to their values (no passing zero) because any thread may read them.
  const int64_t frequency = kNanosecondsPerSecond;
  gPerformanceTimer.mFrequency = frequency;
  gPerformanceTimer.mSecondsPerTick = 1.0 / static_cast<double>(static_cast<uint64_t>(frequency));
}

int64_t PerformanceTimer::ReadCounter() {
  const timespec now = MonotonicNow();
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64_t PerformanceTimer::GetFrequency() { return gPerformanceTimer.mFrequency; }

double PerformanceTimer::GetSecondsPerTick() { return gPerformanceTimer.mSecondsPerTick; }

double SecondsPerTick() { return gPerformanceTimer.mSecondsPerTick; }

uint32_t GetSystemMilliseconds() {
  const timespec now = MonotonicNow();
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps, as the millisecond timer does
}

int64_t GetSystemTimeSeconds() { return static_cast<int64_t>(time(nullptr)); }
