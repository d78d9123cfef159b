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

// Where a step's reverb goes: the low-level system's reverb instance
// (SystemReverbOutput), or a recorder in tests.
class LowLevelReverbOutput {
 public:
  virtual ~LowLevelReverbOutput() = default;
  virtual FMOD_RESULT SetReverbProperties(int32_t instance, const FMOD_REVERB_PROPERTIES& properties) = 0;
};

// The sound library's low-level system as the fade's output.
class SystemReverbOutput final : public LowLevelReverbOutput {
 public:
  explicit SystemReverbOutput(FMOD::System* system) : mpSystem(system) {}
  FMOD_RESULT SetReverbProperties(int32_t instance, const FMOD_REVERB_PROPERTIES& properties) override {
    return mpSystem ? mpSystem->setReverbProperties(instance, &properties) : FMOD_ERR_INVALID_HANDLE;
  }

 private:
  FMOD::System* mpSystem;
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
