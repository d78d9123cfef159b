// SoundClock: the one clock both sound threads time things with. Normally
// the performance counter; while the engine captures its sound (each engine
// frame mixes exactly 1/30 s offline), a counter that moves on by 1/30 s
// with each captured frame, so the main thread's time stamps, the audio
// thread's position estimates and the mix all keep the captured frames'
// time however fast or slow the engine really runs.
//
// Threads: any thread reads it; the capture switch and the frame step come
// from the thread that steps the capture (the main thread).
#pragma once

#include <cstdint>

namespace SoundClock {

// Performance-counter ticks now (PerformanceTimer's ticks, on the capture
// clock while it is in use).
int64_t ReadCounter();
// Turns the capture clock on (it starts at the performance counter's
// present value) or off.
void UseCaptureClock(bool use);
// The capture clock moves on by one engine frame (1/30 s); nothing when it
// is off.
void AdvanceCaptureFrame();

}  // namespace SoundClock
