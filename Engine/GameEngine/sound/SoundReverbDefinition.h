// SoundReverbDefinition: a room reverb in the units of the I3DL2 reverb model
// (levels in dB, times in seconds, ratios, reference frequencies in Hz,
// diffusion and density in percent). It is a resource of its own (extension
// "reverb") named by the scene agent's key "Scene Audio: Reverb Definition",
// the payload of the "ChangeReverb" message, the main thread's current reverb
// and both ends of the audio thread's low-level reverb fade.
//
// SoundReverbPreset: a preset number ("Scene Audio Reverb") handed to the
// sound system; ReverbPresetTable.h holds the presets.
//
// LegacyReverbProperties: the 80-byte reverb record of the older low-level
// interface (the preset table's form). The sound library's own reverb record
// (FMOD_REVERB_PROPERTIES, twelve floats) is what a definition converts into.
//
// Ownership: loaded definitions belong to the object cache; every other
// value is a plain copy. Threads: any thread may use its own values; the
// functions here allocate nothing and never lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Sound/SoundLibrary.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaClassDescription.h"

// The older interface's reverb record (20 fields of 4 bytes, this order).
struct LegacyReverbProperties {
  int32_t mInstance = 0;                            // reverb instance; 0
  int32_t mEnvironment = -1;                        // -1: reverb off
  float mEnvDiffusion = 1.0f;                       // not used by the conversion
  int32_t mRoom = 0;                                // millibels
  int32_t mRoomHF = 0;                              // millibels
  int32_t mRoomLF = 0;                              // millibels
  float mDecayTime = 1.0f;                          // seconds
  float mDecayHFRatio = 1.0f;
  float mDecayLFRatio = 1.0f;                       // not used by the conversion
  int32_t mReflections = 0;                         // millibels
  float mReflectionsDelay = 0.0f;                   // seconds
  int32_t mReverb = 0;                              // millibels
  float mReverbDelay = 0.0f;                        // seconds
  float mModulationTime = 0.25f;                    // not used by the conversion
  float mModulationDepth = 0.0f;                    // not used by the conversion
  float mHFReference = 5000.0f;                     // Hz
  float mLFReference = 250.0f;                      // Hz
  float mDiffusion = 100.0f;                        // percent
  float mDensity = 100.0f;                          // percent
  uint32_t mFlags = 0;                              // not used by the conversion
};
static_assert(sizeof(LegacyReverbProperties) == 80, "the legacy reverb record is 80 bytes");

class SoundReverbDefinition {
 public:
  SoundReverbDefinition() = default;                // the generic room, enabled

  // --- Conversions into a definition ---------------------------------------------------------
  void SetFromLegacyProperties(const LegacyReverbProperties& legacy);  // levels mB x 0.01; enabled = env != -1
  static SoundReverbDefinition FromPresetValues(int32_t preset);       // negative or unknown: the defaults
  void FromPreset(int32_t preset);                                     // *this = FromPresetValues(preset)

  // --- Comparison: all fourteen members exactly (a NaN never equals) -------------------------
  bool operator==(const SoundReverbDefinition& other) const;
  bool operator!=(const SoundReverbDefinition& other) const { return !(*this == other); }

  // --- Conversion for the sound library (mbEnabled takes no part) ---------------------------
  FMOD_REVERB_PROPERTIES ToFmodReverbProperties() const;

  // Id 22: answers 1 and keeps no name.
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  // Members in the order of the description and of the 56-byte message payload.
  bool mbEnabled = true;
  float mfRoomEffectLevel = -10.0f;                 // dB
  float mfRoomEffectLevelHighFrequency = -1.0f;     // dB
  float mfRoomEffectLevelLowFrequency = 0.0f;       // dB
  float mfDecayTime = 1.49f;                        // s
  float mfDecayHighFrequencyRatio = 0.83f;
  float mfReflections = -26.02f;                    // dB
  float mfReflectionsDelay = 0.007f;                // s
  float mfReverb = 2.0f;                            // dB
  float mfReverbDelay = 0.011f;                     // s
  float mfHighFrequencyReference = 5000.0f;         // Hz
  float mfLowFrequencyReference = 250.0f;           // Hz
  float mfDiffusion = 100.0f;                       // percent
  float mfDensity = 100.0f;                         // percent
};

// The message payload carries the definition as it lies in memory: a byte
// flag, three bytes of padding that carry nothing, then thirteen floats.
static_assert(sizeof(SoundReverbDefinition) == 56, "the reverb payload is 56 bytes");
static_assert(offsetof(SoundReverbDefinition, mfRoomEffectLevel) == 4);
static_assert(offsetof(SoundReverbDefinition, mfDensity) == 52);

// a blended toward b by t (clamped to 0..1, NaN as 0): each float member
// a + (b - a) x t; enabled as b when b is enabled or t is 1, else as a, so a
// fade into a disabled room stays enabled until it ends.
SoundReverbDefinition BlendReverbDefinitions(const SoundReverbDefinition& a, const SoundReverbDefinition& b,
                                             float t);
// A legacy record through SetFromLegacyProperties, then ToFmodReverbProperties.
FMOD_REVERB_PROPERTIES LegacyReverbToFmodReverbProperties(const LegacyReverbProperties& legacy);

struct SoundReverbPreset {
  int32_t mPreset = 0;                              // preset number; negative: none
};

template <> struct MetaTypeName<SoundReverbDefinition> { static constexpr MetaName kName{"SoundReverbDefinition"}; };
template <> struct MetaTypeName<SoundReverbPreset> { static constexpr MetaName kName{"SoundReverbPreset"}; };

// Described in types/SoundTypeDescriptions.cpp.
// Extension "reverb", no flags; the fourteen members above (flags 0); id 22.
template <> struct MetaBuilder<SoundReverbDefinition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No flags; member mPreset (int32, no value names); no operations.
template <> struct MetaBuilder<SoundReverbPreset> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
