/*
 * Turns a running count of tries into ever longer waits, and a time limit into the deadline that
 * WaitUntil checks between them.
 */
#include "sound/SoundMessageBackoff.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

SpinWaitBackoff::Step SpinWaitBackoff::StepFor(uint32_t tryNumber) {
  if (tryNumber < 1000) return kPause;
  if (tryNumber < 1010) return kSwitchThread;
  if (tryNumber < 1020) return kSleepZero;
  return kSleepOne;
}

void SpinWaitBackoff::Wait() {
  switch (StepFor(mTries)) {
    case kPause:
#if defined(__x86_64__) || defined(__i386__)
      // On other processors a spin step only counts the try.
      _mm_pause();
#endif
      break;
    case kSwitchThread:
    case kSleepZero:
      std::this_thread::yield();
      break;
    case kSleepOne:
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      break;
  }
  // The count stops at its maximum; wrapping to 0 would return a long wait to spinning.
  if (mTries != UINT32_MAX) ++mTries;
}

// NaN fails the first comparison too and becomes 0.
SpinWaitBackoff::Clock::time_point SpinWaitBackoff::DeadlineIn(double seconds) {
  // Beyond a day the clock arithmetic could overflow; no sound wait is that long.
  if (!(seconds > 0.0)) seconds = 0.0;
  if (seconds > 86400.0) seconds = 86400.0;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
