// LowLevelReverbFade: the reverb of the sound library's low-level system
// while no Studio snapshots are there (low-level mode): a fade from the
// reverb in effect to the one the last "ChangeReverb" asked for, stepped by
// the audio tick. A fade over the whole range takes 0.5 s of steps of at most
// 0.05 s each (the position grows by twice the step).
//
// A new target starts its fade from the reverb reached so far, so a second
// "ChangeReverb" during a fade continues smoothly instead of jumping back to
// the reverb the audio thread started with (preset 0).
//
// Ownership: the audio thread's state holds one. Threads: audio thread only;
// nothing here allocates or locks.
#pragma once

#include <cstdint>

#include "sound/SoundReverbDefinition.h"

// Provisional: the low-level system's reverb call (setReverbProperties on an
// instance), answered by the audio thread's low-level system once the sound
// library's header is in reach.
class LowLevelReverbOutput {
 public:
  virtual ~LowLevelReverbOutput() = default;
  virtual int32_t SetReverbProperties(int32_t instance, const LowLevelReverbProperties& properties) = 0;
};

class LowLevelReverbFade {
 public:
  static constexpr double kMaxStep = 0.05;          // seconds per step at most
  static constexpr double kMinStep = 1e-6;          // shorter steps wait for the next tick

  // Start, current and target are preset 0; no fade runs (position 1).
  explicit LowLevelReverbFade(uint64_t counterNow = 0);

  // "ChangeReverb": fades from the current reverb to target.
  void ChangeReverb(const SoundReverbDefinition& target);

  // One tick at counter value now (secondsPerTick per counter unit): while a
  // fade runs and time has passed, advances it, blends and sends the result
  // to instance 0 of output (when given). True when it stepped.
  bool Step(uint64_t counterNow, double secondsPerTick, LowLevelReverbOutput* output);

  bool IsFading() const { return mReverbFadePosition < 1.0f; }
  const SoundReverbDefinition& GetCurrent() const { return mReverbCurrent; }
  const SoundReverbDefinition& GetStart() const { return mReverbFadeStart; }
  const SoundReverbDefinition& GetTarget() const { return mReverbFadeTarget; }
  float GetPosition() const { return mReverbFadePosition; }

 private:
  SoundReverbDefinition mReverbFadeStart;
  SoundReverbDefinition mReverbCurrent;
  SoundReverbDefinition mReverbFadeTarget;
  float mReverbFadePosition = 1.0f;                 // 1: no fade runs; not clamped at 1 by a step
  uint64_t mReverbFadeLastCounter = 0;              // counter value of the last step
};
