// The low-level reverb fade (LowLevelReverbFade.h).
#include "sound/LowLevelReverbFade.h"

LowLevelReverbFade::LowLevelReverbFade(uint64_t counterNow)
    : mReverbFadeStart(SoundReverbDefinition::FromPresetValues(0)),
      mReverbCurrent(mReverbFadeStart),
      mReverbFadeTarget(mReverbFadeStart),
      mReverbFadeLastCounter(counterNow) {}

void LowLevelReverbFade::ChangeReverb(const SoundReverbDefinition& target) {
  mReverbFadeStart = mReverbCurrent;
  mReverbFadeTarget = target;
  mReverbFadePosition = 0.0f;
}

bool LowLevelReverbFade::Step(uint64_t counterNow, double secondsPerTick, LowLevelReverbOutput* output) {
  // The counter difference is taken unsigned, as the counter runs.
  const double dt = static_cast<double>(counterNow - mReverbFadeLastCounter) * secondsPerTick;
  // A tick too short to count returns before the counter is stored, so its time is not lost: the
  // next tick measures from the same older value.
  if (!(mReverbFadePosition < 1.0f) || !(dt > kMinStep)) return false;
  mReverbFadeLastCounter = counterNow;
  // The stored counter stands still while no fade runs, so the first step after an idle spell can
  // see many seconds. Capped at 0.05 s, it moves the position only from 0 to 0.1 instead of
  // finishing the fade at once.
  const float step = static_cast<float>(dt > kMaxStep ? kMaxStep : dt);
  mReverbFadePosition += 2.0f * step;
  mReverbCurrent = BlendReverbDefinitions(mReverbFadeStart, mReverbFadeTarget, mReverbFadePosition);
  if (output) output->SetReverbProperties(0, mReverbCurrent.ToFmodReverbProperties());
  return true;
}
