// The 24 named reverb presets, field by field, as the presets are published:
// index, name, environment, environment diffusion, room, room HF, decay
// time, decay HF ratio, decay LF ratio, reflections, reflections delay,
// reverb, reverb delay, diffusion, density, flags. Every preset has instance
// 0, room LF 0, references 5000 Hz and 250 Hz, and modulation 0.25 s / 0,
// except "Underwater" (1.18 s / 0.348).
#include <gtest/gtest.h>

#include "sound/ReverbPresetTable.h"

namespace reverbpresettest {

// One expected preset. Rows are filled by position from brace lists, so the order of these members
// is part of the data: swapping two of the same type still compiles and shifts the expected values
// without a warning.
struct Row {
  const char* mpName;
  // One less than the row's index throughout: "Off" at index 0 has -1, "Generic" at 1 has 0,
  // "Underwater" at 23 has 22.
  int32_t mEnv;
  float mEnvDiffusion;
  int32_t mRoom, mRoomHF;
  float mDecay, mDecayHF, mDecayLF;
  int32_t mReflections;
  float mReflectionsDelay;
  int32_t mReverb;
  float mReverbDelay, mDiffusion, mDensity;
  // Compared as a whole number, so a single differing bit fails. "Off" has 0x33f; Cave, Mountains
  // and Parking Lot have 0x1f; the other rows have 0x3f.
  uint32_t mFlags;
};

// A row's position is the index handed to Find, so rows must not be sorted or moved. The explicit
// size makes an extra row a compile error, but a dropped row would leave a zeroed one at the end
// with a null name.
const Row kRows[24] = {
    {"Off", -1, 1, -10000, -10000, 1, 1, 1, -2602, 0.007f, 200, 0.011f, 0, 0, 0x33f},
    {"Generic", 0, 1, -1000, -100, 1.49f, 0.83f, 1, -2602, 0.007f, 200, 0.011f, 100, 100, 0x3f},
    {"Padded Cell", 1, 1, -1000, -6000, 0.17f, 0.1f, 1, -1204, 0.001f, 207, 0.002f, 100, 100, 0x3f},
    {"Room", 2, 1, -1000, -454, 0.4f, 0.83f, 1, -1646, 0.002f, 53, 0.003f, 100, 100, 0x3f},
    {"Bathroom", 3, 1, -1000, -1200, 1.49f, 0.54f, 1, -370, 0.007f, 1030, 0.011f, 100, 60, 0x3f},
    {"Living Room", 4, 1, -1000, -6000, 0.5f, 0.1f, 1, -1376, 0.003f, -1104, 0.004f, 100, 100, 0x3f},
    {"Stone Room", 5, 1, -1000, -300, 2.31f, 0.64f, 1, -711, 0.012f, 83, 0.017f, 100, 100, 0x3f},
    {"Auditorium", 6, 1, -1000, -476, 4.32f, 0.59f, 1, -789, 0.02f, -289, 0.03f, 100, 100, 0x3f},
    {"Concert Hall", 7, 1, -1000, -500, 3.92f, 0.7f, 1, -1230, 0.02f, -2, 0.029f, 100, 100, 0x3f},
    {"Cave", 8, 1, -1000, 0, 2.91f, 1.3f, 1, -602, 0.015f, -302, 0.022f, 100, 100, 0x1f},
    {"Arena", 9, 1, -1000, -698, 7.24f, 0.33f, 1, -1166, 0.02f, 16, 0.03f, 100, 100, 0x3f},
    {"Hangar", 10, 1, -1000, -1000, 10.05f, 0.23f, 1, -602, 0.02f, 198, 0.03f, 100, 100, 0x3f},
    {"Carpeted Hallway", 11, 1, -1000, -4000, 0.3f, 0.1f, 1, -1831, 0.002f, -1630, 0.03f, 100, 100, 0x3f},
    {"Hallway", 12, 1, -1000, -300, 1.49f, 0.59f, 1, -1219, 0.007f, 441, 0.011f, 100, 100, 0x3f},
    {"Stone Corridor", 13, 1, -1000, -237, 2.7f, 0.79f, 1, -1214, 0.013f, 395, 0.02f, 100, 100, 0x3f},
    {"Alley", 14, 0.3f, -1000, -270, 1.49f, 0.86f, 1, -1204, 0.007f, -4, 0.011f, 100, 100, 0x3f},
    {"Forest", 15, 0.3f, -1000, -3300, 1.49f, 0.54f, 1, -2560, 0.162f, -229, 0.088f, 79, 100, 0x3f},
    {"City", 16, 0.5f, -1000, -800, 1.49f, 0.67f, 1, -2273, 0.007f, -1691, 0.011f, 50, 100, 0x3f},
    {"Mountains", 17, 0.27f, -1000, -2500, 1.49f, 0.21f, 1, -2780, 0.3f, -1434, 0.1f, 27, 100, 0x1f},
    {"Quarry", 18, 1, -1000, -1000, 1.49f, 0.83f, 1, -10000, 0.061f, 500, 0.025f, 100, 100, 0x3f},
    {"Plain", 19, 0.21f, -1000, -2000, 1.49f, 0.5f, 1, -2466, 0.179f, -1926, 0.1f, 21, 100, 0x3f},
    {"Parking Lot", 20, 1, -1000, 0, 1.65f, 1.5f, 1, -1363, 0.008f, -1153, 0.012f, 100, 100, 0x1f},
    {"Sewer Pipe", 21, 0.8f, -1000, -1000, 2.81f, 0.14f, 1, 429, 0.014f, 1023, 0.021f, 80, 60, 0x3f},
    {"Underwater", 22, 1, -1000, -4000, 1.49f, 0.1f, 1, -449, 0.007f, 1700, 0.011f, 100, 100, 0x3f},
};

// Walks the table by index and compares name and properties with the row. Integers must match
// exactly; floats go through EXPECT_FLOAT_EQ, which allows a few units in the last place.
TEST(ReverbPresetTable, EveryPresetHoldsItsPublishedFields) {
  for (int32_t i = 0; i < 24; ++i) {
    const Row& r = kRows[i];
    // Adds the preset's name to failures in this pass, since the field checks below are the same
    // for all rows.
    SCOPED_TRACE(r.mpName);
    const ReverbPreset* preset = ReverbPresetTable::Find(i);
    // An ASSERT, because the next lines dereference the pointer. A missing preset therefore ends
    // the whole test, and later presets go unchecked in that run.
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(preset->mpName, r.mpName);
    const LegacyReverbProperties& p = preset->mProperties;
    EXPECT_EQ(p.mInstance, 0);
    EXPECT_EQ(p.mEnvironment, r.mEnv);
    EXPECT_FLOAT_EQ(p.mEnvDiffusion, r.mEnvDiffusion);
    EXPECT_EQ(p.mRoom, r.mRoom);
    EXPECT_EQ(p.mRoomHF, r.mRoomHF);
    EXPECT_EQ(p.mRoomLF, 0);
    EXPECT_FLOAT_EQ(p.mDecayTime, r.mDecay);
    EXPECT_FLOAT_EQ(p.mDecayHFRatio, r.mDecayHF);
    EXPECT_FLOAT_EQ(p.mDecayLFRatio, r.mDecayLF);
    EXPECT_EQ(p.mReflections, r.mReflections);
    EXPECT_FLOAT_EQ(p.mReflectionsDelay, r.mReflectionsDelay);
    EXPECT_EQ(p.mReverb, r.mReverb);
    EXPECT_FLOAT_EQ(p.mReverbDelay, r.mReverbDelay);
    // The last row, index 23, is the one with its own modulation values. They are kept here rather
    // than in Row, so moving that preset means changing this number too.
    const bool underwater = i == 23;
    EXPECT_FLOAT_EQ(p.mModulationTime, underwater ? 1.18f : 0.25f);
    EXPECT_FLOAT_EQ(p.mModulationDepth, underwater ? 0.348f : 0.0f);
    EXPECT_FLOAT_EQ(p.mHFReference, 5000.0f);
    EXPECT_FLOAT_EQ(p.mLFReference, 250.0f);
    EXPECT_FLOAT_EQ(p.mDiffusion, r.mDiffusion);
    EXPECT_FLOAT_EQ(p.mDensity, r.mDensity);
    EXPECT_EQ(p.mFlags, r.mFlags);
  }
}

}  // namespace reverbpresettest
