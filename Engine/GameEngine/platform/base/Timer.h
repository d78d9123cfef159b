// Timer: the engine's clocks other than the frame timer.
//
// The performance timer turns counter differences into seconds: the counter
// is the monotonic clock read in nanoseconds, so its frequency is 1e9 ticks
// per second, and SecondsPerTick is 1e-9. The millisecond timer is the
// monotonic clock in whole milliseconds cut to 32 bits: it wraps after about
// 49.7 days, and callers take unsigned 32-bit differences of it. The calendar
// time is whole seconds since 1970-01-01 UTC.
//
// Ownership: one global PerformanceTimer, set up by its static initialiser
// before the program's entry.
// Threads: every function may be called from any thread; Initialize runs on
// the main thread while no other thread is timing (start-up, resume from
// pause). Nothing here allocates, locks or fails.
#pragma once

#include <cstdint>

class PerformanceTimer {
 public:
  static void Initialize();                 // re-read the frequency, recompute seconds per tick
  static int64_t ReadCounter();             // ticks of the performance counter now
  static int64_t GetFrequency();            // ticks per second
  static double GetSecondsPerTick();        // 1 / frequency
};

double SecondsPerTick();                    // seconds per performance-counter tick
uint32_t GetSystemMilliseconds();           // the millisecond timer (wraps at 2^32)
int64_t GetSystemTimeSeconds();             // calendar seconds since 1970-01-01 UTC
