// Reverb definitions: defaults, the preset table, the legacy record, the
// conversion into the sound library's twelve values, comparison and blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sound/ReverbPresetTable.h"
#include "sound/SoundReverbDefinition.h"

namespace reverbtest {

// The fourteen members as written in the description's order.
struct Values {
  bool mbEnabled;
  float mf[13];
};

// Flattens the named members into an array so that tests can compare them by index. The order must
// match the brace lists of expected values: all thirteen are floats, so two swapped members would
// still compile.
Values ValuesOf(const SoundReverbDefinition& d) {
  return {d.mbEnabled,
          {d.mfRoomEffectLevel, d.mfRoomEffectLevelHighFrequency, d.mfRoomEffectLevelLowFrequency, d.mfDecayTime,
           d.mfDecayHighFrequencyRatio, d.mfReflections, d.mfReflectionsDelay, d.mfReverb, d.mfReverbDelay,
           d.mfHighFrequencyReference, d.mfLowFrequencyReference, d.mfDiffusion, d.mfDensity}};
}

void ExpectValues(const SoundReverbDefinition& d, const Values& expected) {
  // The non-fatal checks let one run report each differing member by its index, for example 5 for
  // mfReflections or 12 for mfDensity.
  const Values got = ValuesOf(d);
  EXPECT_EQ(got.mbEnabled, expected.mbEnabled);
  for (int i = 0; i < 13; ++i) EXPECT_FLOAT_EQ(got.mf[i], expected.mf[i]) << "float member " << i;
}

TEST(SoundReverbDefinition, DefaultsAreTheGenericRoomAndLieAsTheMessagePayload) {
  const SoundReverbDefinition d;
  const Values generic = {true, {-10, -1, 0, 1.49f, 0.83f, -26.02f, 0.007f, 2, 0.011f, 5000, 250, 100, 100}};
  ExpectValues(d, generic);

  // The payload bytes: the flag byte at 0, floats from 4 on.
  unsigned char bytes[56];
  // The 56 bytes are the flag padded to 4, then 13 floats of 4 bytes. Float i lies at 4 + 4 * i,
  // which puts density, number 12, at 52. A member added, moved or resized breaks this layout.
  std::memcpy(bytes, &d, sizeof bytes);
  EXPECT_EQ(bytes[0], 1);
  float room;
  float density;
  std::memcpy(&room, bytes + 4, 4);
  std::memcpy(&density, bytes + 52, 4);
  EXPECT_EQ(room, -10.0f);
  EXPECT_EQ(density, 100.0f);

  // Preset 1 ("Generic") is the same room; -1 and numbers past the table
  // give the defaults; preset 0 ("Off") is disabled.
  EXPECT_EQ(SoundReverbDefinition::FromPresetValues(1), d);
  EXPECT_EQ(SoundReverbDefinition::FromPresetValues(-1), d);
  EXPECT_EQ(SoundReverbDefinition::FromPresetValues(24), d);
  SoundReverbDefinition off;
  // Unlike FromPresetValues, which returns a new definition, this overwrites an existing one, so
  // the enabled default must be switched off here.
  off.FromPreset(0);
  ExpectValues(off, {false, {-100, -100, 0, 1, 1, -26.02f, 0.007f, 2, 0.011f, 5000, 250, 0, 0}});
}

TEST(SoundReverbDefinition, PresetsAndLegacyRecordsConvertInDecibels) {
  struct Case {
    int32_t mPreset;
    const char* mpName;
    Values mExpected;
  };
  const Case cases[] = {
      {4, "Bathroom", {true, {-10, -12, 0, 1.49f, 0.54f, -3.7f, 0.007f, 10.3f, 0.011f, 5000, 250, 100, 60}}},
      {16, "Forest", {true, {-10, -33, 0, 1.49f, 0.54f, -25.6f, 0.162f, -2.29f, 0.088f, 5000, 250, 79, 100}}},
      {22, "Sewer Pipe", {true, {-10, -10, 0, 2.81f, 0.14f, 4.29f, 0.014f, 10.23f, 0.021f, 5000, 250, 80, 60}}},
      {23, "Underwater", {true, {-10, -40, 0, 1.49f, 0.1f, -4.49f, 0.007f, 17, 0.011f, 5000, 250, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    // Fatal on purpose, since the next line dereferences the result.
    ASSERT_NE(ReverbPresetTable::Find(c.mPreset), nullptr);
    EXPECT_STREQ(ReverbPresetTable::Find(c.mPreset)->mpName, c.mpName);
    ExpectValues(SoundReverbDefinition::FromPresetValues(c.mPreset), c.mExpected);
  }
  EXPECT_EQ(ReverbPresetTable::Find(-1), nullptr);
  EXPECT_EQ(ReverbPresetTable::Find(ReverbPresetTable::kCount), nullptr);
  // The table row keeps fields that have no counterpart among the definition's members, such as
  // the modulation time.
  EXPECT_FLOAT_EQ(ReverbPresetTable::Find(23)->mProperties.mModulationTime, 1.18f);

  // A legacy record: levels from millibels, the unused fields ignored.
  LegacyReverbProperties legacy;
  legacy.mEnvironment = 5;
  // Levels are divided by 100, so -250 becomes -2.5 and 430 becomes 4.3. Times, ratios and
  // reference frequencies pass through unscaled.
  legacy.mRoom = -250;
  legacy.mRoomHF = -75;
  legacy.mRoomLF = 120;
  legacy.mDecayTime = 3.0f;
  legacy.mDecayHFRatio = 0.5f;
  // This 9 and the one in mModulationDepth are markers: no expected value is 9, so either one
  // leaking into a member would show.
  legacy.mDecayLFRatio = 9.0f;
  legacy.mReflections = 430;
  legacy.mReflectionsDelay = 0.02f;
  legacy.mReverb = -5;
  legacy.mReverbDelay = 0.04f;
  legacy.mModulationDepth = 9.0f;
  legacy.mHFReference = 4000;
  legacy.mLFReference = 100;
  legacy.mDiffusion = 50;
  legacy.mDensity = 25;
  SoundReverbDefinition d;
  d.SetFromLegacyProperties(legacy);
  ExpectValues(d, {true, {-2.5f, -0.75f, 1.2f, 3, 0.5f, 4.3f, 0.02f, -0.05f, 0.04f, 4000, 100, 50, 25}});
  // A negative environment means disabled. Reusing d, which is enabled by now, proves that the
  // conversion also clears the flag.
  legacy.mEnvironment = -1;
  d.SetFromLegacyProperties(legacy);
  EXPECT_FALSE(d.mbEnabled);
}

TEST(SoundReverbDefinition, ConvertsToTheLibrarysTwelveValues) {
  struct Case {
    const char* mpWhat;
    void (*mpEdit)(SoundReverbDefinition&);
    FMOD_REVERB_PROPERTIES mExpected;  // within 0.05 (the known answers have one or two decimals)
  };
  // The defaults traced: 1.49 s gives 1490 ms. With g = 10^(-1/20) = 0.891, the high cut is 5000 /
  // sqrt((1 - g) / g) = 14313.9. The mix is the reverb's share of the amplitudes, 1.259 / (1.259 +
  // 0.05) = 96.18 %. The wet level adds the summed energies of both parts, about 2.01 dB, to the
  // room's -10. At an HF level of 0 the divisor is zero, and the result is the upper limit of
  // 20000.
  const Case cases[] = {
      {"defaults", [](SoundReverbDefinition&) {},
       {1490, 7, 11, 5000, 83, 100, 100, 250, 0, 14313.9f, 96.18f, -7.99f}},
      {"HF level 0", [](SoundReverbDefinition& d) { d.mfRoomEffectLevelHighFrequency = 0; },
       {1490, 7, 11, 5000, 83, 100, 100, 250, 0, 20000, 96.18f, -7.99f}},
      {"reflections -100",
       [](SoundReverbDefinition& d) {
         // Equal levels would otherwise give a mix of 50; reflections at -100 count as none, so
         // 100 is expected. The summed level, near -97 dB, stops at -80.
         d.mfReflections = -100;
         d.mfReverb = -100;
         d.mfRoomEffectLevel = 0;
       },
       {1490, 7, 11, 5000, 83, 100, 100, 250, 0, 14313.9f, 100, -80}},
      {"clamped",
       [](SoundReverbDefinition& d) {
         // Each edit passes a limit: the ratio of 150 % stops at 100, the low shelf at -36, and
         // the high cut, about 15.8 Hz by the formula, at 20. Equal reflections and reverb share
         // the mix at 50, and their 33 dB sum stops at 20.
         d.mfDecayHighFrequencyRatio = 1.5f;
         d.mfRoomEffectLevelLowFrequency = -50;
         d.mfRoomEffectLevelHighFrequency = -100;
         d.mfReflections = 30;
         d.mfReverb = 30;
         d.mfRoomEffectLevel = 0;
       },
       {1490, 7, 11, 5000, 100, 100, 100, 250, -36, 20, 50, 20}},
      {"low shelf above 12", [](SoundReverbDefinition& d) { d.mfRoomEffectLevelLowFrequency = 20; },
       {1490, 7, 11, 5000, 83, 100, 100, 250, 12, 14313.9f, 96.18f, -7.99f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    SoundReverbDefinition d;
    c.mpEdit(d);
    const FMOD_REVERB_PROPERTIES p = d.ToFmodReverbProperties();
    // Indexing from the first field relies on the struct being twelve consecutive floats; field 9,
    // for instance, is HighCut.
    const float* got = &p.DecayTime;
    const float* want = &c.mExpected.DecayTime;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 0.05) << "field " << i;
  }

  // The flag takes no part; a legacy record converts through the definition.
  SoundReverbDefinition disabled;
  disabled.mbEnabled = false;
  const FMOD_REVERB_PROPERTIES whenOff = disabled.ToFmodReverbProperties();
  const FMOD_REVERB_PROPERTIES whenOn = SoundReverbDefinition().ToFmodReverbProperties();
  EXPECT_EQ(std::memcmp(&whenOff, &whenOn, sizeof whenOn), 0);
  const FMOD_REVERB_PROPERTIES fromLegacy = LegacyReverbToFmodReverbProperties(ReverbPresetTable::Find(1)->mProperties);
  EXPECT_NEAR(fromLegacy.HighCut, 14313.9f, 0.1f);

  // A NaN from a file reaches the library as the lower bound of a clamped value.
  SoundReverbDefinition bad;
  bad.mfDecayHighFrequencyRatio = std::numeric_limits<float>::quiet_NaN();
  // Comparisons with NaN are false, so a clamp that only replaces values found out of range would
  // pass it on. The conversion has to choose the lower bound when the comparison fails.
  EXPECT_EQ(bad.ToFmodReverbProperties().HFDecayRatio, 0.0f);
}

TEST(SoundReverbDefinition, ComparesEveryMemberExactly) {
  const SoundReverbDefinition a;
  SoundReverbDefinition b;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  // One float step below 100, about 0.000008 less, which a comparison with a tolerance would
  // accept.
  b.mfDensity = std::nextafter(100.0f, 0.0f);
  EXPECT_TRUE(a != b);
  // Restoring b leaves a single differing member for each check.
  b = a;
  b.mbEnabled = false;
  EXPECT_TRUE(a != b);
  b = a;
  b.mfReverb = std::numeric_limits<float>::quiet_NaN();
  // Comparing an object with itself rules out a shortcut by address or by bytes, as either would
  // call it equal.
  EXPECT_FALSE(b == b) << "a NaN member never equals";
}

TEST(SoundReverbDefinition, BlendsMembersAndKeepsAFadeIntoSilenceEnabled) {
  SoundReverbDefinition a;
  SoundReverbDefinition b;
  b.mbEnabled = false;
  b.mfRoomEffectLevel = -30;
  b.mfDecayTime = 3.49f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The factor is held to 0..1, with NaN taken as 0. At 0.99 the room level is -10 - 0.99 * 20 =
  // -29.8 and the flag is still a's; b's disabled flag arrives only at 1, so the fade's tail is
  // not cut off.
  const struct {
    float mT;
    bool mbEnabled;
    float mRoom;
    float mDecay;
  } cases[] = {
      {0.0f, true, -10, 1.49f}, {0.5f, true, -20, 2.49f}, {0.99f, true, -29.8f, 3.47f}, {1.0f, false, -30, 3.49f},
      {2.0f, false, -30, 3.49f}, {-1.0f, true, -10, 1.49f}, {nan, true, -10, 1.49f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mT);
    const SoundReverbDefinition r = BlendReverbDefinitions(a, b, c.mT);
    EXPECT_EQ(r.mbEnabled, c.mbEnabled);
    EXPECT_NEAR(r.mfRoomEffectLevel, c.mRoom, 1e-4);
    EXPECT_NEAR(r.mfDecayTime, c.mDecay, 1e-4);
    // Both sides hold 100 here, so blending must leave the density unchanged at any factor, NaN
    // included.
    EXPECT_FLOAT_EQ(r.mfDensity, 100.0f);
  }
  // Into an enabled room the flag follows at once.
  const SoundReverbDefinition on = BlendReverbDefinitions(b, a, 0.1f);
  EXPECT_TRUE(on.mbEnabled);
}

}  // namespace reverbtest
