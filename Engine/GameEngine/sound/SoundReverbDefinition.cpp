// Reverb definitions: conversions, comparison and blend (SoundReverbDefinition.h).
#include "sound/SoundReverbDefinition.h"

#include <cmath>

#include "sound/ReverbPresetTable.h"

namespace {

// Millibels to decibels, computed in double so that a preset's -2602 mB reads
// as the same float as the literal -26.02.
float FromMillibels(int32_t mB) { return static_cast<float>(mB * 0.01); }

// Clamp that sends a NaN to the lower bound, so no NaN reaches the library.
float ClampTo(float value, float low, float high) {
  // Written as a negated >= because each comparison with NaN is false: value < low would let a NaN
  // through, while this form turns it into low.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

}  // namespace

void SoundReverbDefinition::SetFromLegacyProperties(const LegacyReverbProperties& legacy) {
  mbEnabled = legacy.mEnvironment != -1;
  // One decibel is 100 millibels, so an mRoom of -1000 becomes -10 dB. Together the assignments
  // set all fourteen members, and nothing of the former definition remains.
  mfRoomEffectLevel = FromMillibels(legacy.mRoom);
  mfRoomEffectLevelHighFrequency = FromMillibels(legacy.mRoomHF);
  mfRoomEffectLevelLowFrequency = FromMillibels(legacy.mRoomLF);
  mfDecayTime = legacy.mDecayTime;
  mfDecayHighFrequencyRatio = legacy.mDecayHFRatio;
  mfReflections = FromMillibels(legacy.mReflections);
  mfReflectionsDelay = legacy.mReflectionsDelay;
  mfReverb = FromMillibels(legacy.mReverb);
  mfReverbDelay = legacy.mReverbDelay;
  mfHighFrequencyReference = legacy.mHFReference;
  mfLowFrequencyReference = legacy.mLFReference;
  mfDiffusion = legacy.mDiffusion;
  mfDensity = legacy.mDensity;
}

SoundReverbDefinition SoundReverbDefinition::FromPresetValues(int32_t preset) {
  // Starts from the member defaults, so a number without a table entry yields an enabled reverb
  // with a room level of -10 dB, not silence.
  SoundReverbDefinition definition;
  // A preset number beyond the table is data from a file: it reads as none.
  if (const ReverbPreset* entry = ReverbPresetTable::Find(preset)) definition.SetFromLegacyProperties(entry->mProperties);
  return definition;
}

void SoundReverbDefinition::FromPreset(int32_t preset) { *this = FromPresetValues(preset); }

bool SoundReverbDefinition::operator==(const SoundReverbDefinition& o) const {
  return mbEnabled == o.mbEnabled && mfRoomEffectLevel == o.mfRoomEffectLevel &&
         mfRoomEffectLevelHighFrequency == o.mfRoomEffectLevelHighFrequency &&
         mfRoomEffectLevelLowFrequency == o.mfRoomEffectLevelLowFrequency && mfDecayTime == o.mfDecayTime &&
         mfDecayHighFrequencyRatio == o.mfDecayHighFrequencyRatio && mfReflections == o.mfReflections &&
         mfReflectionsDelay == o.mfReflectionsDelay && mfReverb == o.mfReverb && mfReverbDelay == o.mfReverbDelay &&
         mfHighFrequencyReference == o.mfHighFrequencyReference &&
         mfLowFrequencyReference == o.mfLowFrequencyReference && mfDiffusion == o.mfDiffusion &&
         mfDensity == o.mfDensity;
}

FMOD_REVERB_PROPERTIES SoundReverbDefinition::ToFmodReverbProperties() const {
  FMOD_REVERB_PROPERTIES p{};
  // The library takes times in milliseconds: the default decay of 1.49 s becomes 1490.
  p.DecayTime = mfDecayTime * 1000.0f;
  p.EarlyDelay = mfReflectionsDelay * 1000.0f;
  p.LateDelay = mfReverbDelay * 1000.0f;
  p.HFReference = mfHighFrequencyReference;
  // Ratio to percent: 0.83 becomes 83. A ratio above 1, where highs outlast the rest, is held at
  // 100.
  p.HFDecayRatio = ClampTo(mfDecayHighFrequencyRatio * 100.0f, 0.0f, 100.0f);
  p.Diffusion = mfDiffusion;
  p.Density = mfDensity;
  p.LowShelfFrequency = mfLowFrequencyReference;
  p.LowShelfGain = ClampTo(mfRoomEffectLevelLowFrequency, -36.0f, 12.0f);

  // The HF level as a gain g puts the cut where a one-pole low-pass loses
  // that much at the reference frequency.
  float highCut = 20000.0f;
  // A level of 0 dB or more cuts nothing and keeps 20000 Hz. With the 5000 Hz reference, -6.02 dB
  // gives g = 0.5 and a cut at 5000 Hz, and -1 dB gives g = 0.891 and about 14300 Hz. If g
  // underflows to 0, the quotient is 0 and the clamp lifts it to 20.
  if (mfRoomEffectLevelHighFrequency < 0.0f) {
    const float g = std::pow(10.0f, mfRoomEffectLevelHighFrequency * 0.05f);
    highCut = mfHighFrequencyReference / std::sqrt((1.0f - g) / g);
  }
  p.HighCut = ClampTo(highCut, 20.0f, 20000.0f);

  float mix = 100.0f;
  // Reflections at -100 dB or below count as absent, which leaves the mix all late; a NaN takes
  // the same way. Otherwise r is the amplitude ratio of late to early sound: the defaults, 2 and
  // -26.02 dB, differ by 28.02 dB, so r is about 25.2 and the mix about 96 percent.
  if (mfReflections > -100.0f) {
    const float r = std::pow(10.0f, (mfReverb - mfReflections) * 0.05f);
    // An overflowing ratio is all late reverb.
    mix = std::isinf(r) ? 100.0f : r / (r + 1.0f) * 100.0f;
  }
  p.EarlyLateMix = mix;

  // The two parts add as powers, hence 0.1 here against 0.05 for amplitudes above. The defaults
  // sum to about 1.587, or 2.0 dB, and the room level of -10 brings the wet level to about -8 dB.
  // A sum of 0 gives minus infinity, which the clamp turns into -80.
  const float energy = std::pow(10.0f, mfReflections * 0.1f) + std::pow(10.0f, mfReverb * 0.1f);
  p.WetLevel = ClampTo(10.0f * std::log10(energy) + mfRoomEffectLevel, -80.0f, 20.0f);
  return p;
}

int32_t SoundReverbDefinition::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

SoundReverbDefinition BlendReverbDefinitions(const SoundReverbDefinition& a, const SoundReverbDefinition& b,
                                             float t) {
  if (!(t > 0.0f)) t = 0.0f;  // NaN counts as 0
  if (t > 1.0f) t = 1.0f;
  auto mix = [t](float from, float to) { return from + (to - from) * t; };
  SoundReverbDefinition r;
  r.mfRoomEffectLevel = mix(a.mfRoomEffectLevel, b.mfRoomEffectLevel);
  r.mfRoomEffectLevelHighFrequency = mix(a.mfRoomEffectLevelHighFrequency, b.mfRoomEffectLevelHighFrequency);
  r.mfRoomEffectLevelLowFrequency = mix(a.mfRoomEffectLevelLowFrequency, b.mfRoomEffectLevelLowFrequency);
  r.mfDecayTime = mix(a.mfDecayTime, b.mfDecayTime);
  r.mfDecayHighFrequencyRatio = mix(a.mfDecayHighFrequencyRatio, b.mfDecayHighFrequencyRatio);
  r.mfReflections = mix(a.mfReflections, b.mfReflections);
  r.mfReflectionsDelay = mix(a.mfReflectionsDelay, b.mfReflectionsDelay);
  r.mfReverb = mix(a.mfReverb, b.mfReverb);
  r.mfReverbDelay = mix(a.mfReverbDelay, b.mfReverbDelay);
  r.mfHighFrequencyReference = mix(a.mfHighFrequencyReference, b.mfHighFrequencyReference);
  r.mfLowFrequencyReference = mix(a.mfLowFrequencyReference, b.mfLowFrequencyReference);
  r.mfDiffusion = mix(a.mfDiffusion, b.mfDiffusion);
  r.mfDensity = mix(a.mfDensity, b.mfDensity);
  // Fading from a disabled room to an enabled one counts as enabled from t = 0 on.
  r.mbEnabled = (b.mbEnabled || t == 1.0f) ? b.mbEnabled : a.mbEnabled;
  return r;
}

// A record with environment -1 still converts its levels, so the result does not show that the
// reverb was off.
FMOD_REVERB_PROPERTIES LegacyReverbToFmodReverbProperties(const LegacyReverbProperties& legacy) {
  SoundReverbDefinition definition;
  definition.SetFromLegacyProperties(legacy);
  return definition.ToFmodReverbProperties();
}
