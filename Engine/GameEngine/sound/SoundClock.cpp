// The sound threads' clock (SoundClock.h).
#include "sound/SoundClock.h"

#include <atomic>
#include <cmath>

#include "platform/base/Timer.h"

namespace {

constexpr double kCaptureFrameSeconds = 1.0 / 30.0;

std::atomic<bool> gCaptureClock{false};
std::atomic<int64_t> gCaptureStart{0};
std::atomic<int64_t> gCaptureFrames{0};

// Ticks of n captured frames, rounded once from the start so no error
// builds up over a long capture.
int64_t FrameTicks(int64_t frames) {
  return static_cast<int64_t>(std::llround(double(frames) * kCaptureFrameSeconds / SecondsPerTick()));
}

}  // namespace

namespace SoundClock {

int64_t ReadCounter() {
  if (!gCaptureClock.load(std::memory_order_acquire)) return PerformanceTimer::ReadCounter();
  return gCaptureStart.load(std::memory_order_relaxed) + FrameTicks(gCaptureFrames.load(std::memory_order_acquire));
}

void UseCaptureClock(bool use) {
  if (use == gCaptureClock.load(std::memory_order_acquire)) return;
  gCaptureStart.store(PerformanceTimer::ReadCounter(), std::memory_order_relaxed);
  gCaptureFrames.store(0, std::memory_order_relaxed);
  gCaptureClock.store(use, std::memory_order_release);
}

void AdvanceCaptureFrame() {
  if (gCaptureClock.load(std::memory_order_acquire)) gCaptureFrames.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace SoundClock
