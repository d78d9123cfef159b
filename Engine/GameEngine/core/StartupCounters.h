// StartupCounters: the frame timer's baseline, a reading of the performance
// counter (PerformanceTimer::ReadCounter ticks). A static initialiser stores
// the first reading before the program's entry, so that the frame timer's
// first step is measured from program start; the frame timer, when it times
// with the performance counter, measures each step from the baseline and then
// stores a fresh reading into it.
//
// Ownership: one global value. Threads: written by the start-up initialiser,
// then read and written by the frame timer on the main thread; no lock.
#pragma once

#include <cstdint>

// Performance-counter ticks of the last frame-timer reading; 0 only until the
// start-up reading.
extern int64_t gFrameTimerBaseline;
