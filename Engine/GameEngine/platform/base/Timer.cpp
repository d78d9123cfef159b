// Timer: the performance counter, the millisecond timer and the calendar time
// over the POSIX clocks.
#include "platform/base/Timer.h"

#include <time.h>

#include <atomic>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The frequency and its inverse, as the timer keeps them. Constant-initialised,
// so they are right before any other static initialiser can ask; atomic
// (relaxed), because the main thread may rewrite them while other threads
// (the audio thread's tick) read them.
struct PerformanceTimerState {
  std::atomic<int64_t> mFrequency;
  std::atomic<double> mSecondsPerTick;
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
  gPerformanceTimer.mFrequency.store(frequency, std::memory_order_relaxed);
  gPerformanceTimer.mSecondsPerTick.store(1.0 / static_cast<double>(static_cast<uint64_t>(frequency)),
                                          std::memory_order_relaxed);
}

int64_t PerformanceTimer::ReadCounter() {
  const timespec now = MonotonicNow();
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64_t PerformanceTimer::GetFrequency() { return gPerformanceTimer.mFrequency.load(std::memory_order_relaxed); }

double PerformanceTimer::GetSecondsPerTick() {
  return gPerformanceTimer.mSecondsPerTick.load(std::memory_order_relaxed);
}

double SecondsPerTick() { return gPerformanceTimer.mSecondsPerTick.load(std::memory_order_relaxed); }

uint32_t GetSystemMilliseconds() {
  const timespec now = MonotonicNow();
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps, as the millisecond timer does
}

int64_t GetSystemTimeSeconds() { return static_cast<int64_t>(time(nullptr)); }
