// Vertex component types: sizes, element conversions both ways, the packed
// type and half floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/device/R7VertexComponent.h"

namespace {

// The packed type takes 4 bytes for any count because its three fields share one word. Type
// numbers the function does not know, such as 12 and -1, give 0 bytes instead of an error.
TEST(R7VertexComponent, SizesByTypeAndCount) {
  const struct {
    int32_t type;
    uint32_t count;
    // Held in 64 bits because a count from a file can be as large as a uint32 allows: 4 x
    // 0xFFFFFFFF is 17179869180, which a 32-bit result would wrap to a small number.
    int64_t bytes;
  } cases[] = {
      {eVTypeNone, 4, 0},        {eVTypeFloat, 3, 12},      {eVTypeS8N, 4, 4},  {eVTypeU8N, 2, 2},
      {eVTypeS16N, 3, 6},        {eVTypeU16N, 1, 2},        {eVTypeS11_11_10N, 3, 4},
      {eVTypeS11_11_10N, 1, 4},  {eVTypeS8, 4, 4},          {eVTypeU8, 1, 1},   {eVTypeS16, 2, 4},
      {eVTypeU16, 4, 8},         {eVTypeF16, 4, 8},         {12, 4, 0},         {-1, 4, 0},
      {eVTypeFloat, 0xFFFFFFFFu, 4ll * 0xFFFFFFFFll},  // no 32-bit wrap
  };
  for (const auto& c : cases) EXPECT_EQ(GetVertexComponentSize(c.type, c.count), c.bytes) << c.type << " x" << c.count;
}

// One element of each type decoded, with and without power-of-two normalisation.
TEST(R7VertexComponent, DecodesEveryType) {
  // Plain decoding divides by the largest positive value (127, 255, 32767, 65535), the normalised
  // one by the next power of two. Nothing is clamped, so the S8N byte 0x80 gives -128/127, a
  // little below -1. S8, U8, S16 and U16 come out as plain numbers either way.
  const struct {
    int32_t type;
    std::vector<uint8_t> bytes;
    float plain;
    float normalised;
  } cases[] = {
      {eVTypeFloat, {0x00, 0x00, 0xC0, 0x3F}, 1.5f, 1.5f},
      {eVTypeS8N, {0x81}, -1.0f, -127.0f / 128.0f},
      {eVTypeS8N, {0x80}, -128.0f / 127.0f, -1.0f},
      {eVTypeU8N, {0xFF}, 1.0f, 255.0f / 256.0f},
      {eVTypeS16N, {0x01, 0x80}, -1.0f, -32767.0f / 32768.0f},
      {eVTypeU16N, {0xFF, 0xFF}, 1.0f, 65535.0f / 65536.0f},
      {eVTypeS8, {0xFE}, -2.0f, -2.0f},
      {eVTypeU8, {0xFE}, 254.0f, 254.0f},
      {eVTypeS16, {0x00, 0x80}, -32768.0f, -32768.0f},
      {eVTypeU16, {0x00, 0x80}, 32768.0f, 32768.0f},
      {eVTypeF16, {0x00, 0x3E}, 1.5f, 1.5f},  // half floats convert instead of reading 0
      {eVTypeF16, {0x00, 0xC0}, -2.0f, -2.0f},
      {17, {0x55}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    for (const bool normalisation : {false, true}) {
      // The 99 shows whether a value was written: the unknown type 17 must set it to 0. The
      // maximum starts at 0.5 to show that it is only ever raised, and by the magnitude, so -2.0
      // makes it 2.0.
      float out = 99.0f, maxima = 0.5f;
      DecodeVertexComponent(&out, &maxima, c.bytes.data(), c.type, normalisation, 1);
      const float expected = normalisation ? c.normalised : c.plain;
      EXPECT_FLOAT_EQ(out, expected) << c.type << " " << normalisation;
      EXPECT_FLOAT_EQ(maxima, std::fmax(0.5f, std::fabs(expected)));
    }
  }
  // The packed type is not read: the values and maxima stay as they were.
  float out[3] = {7, 8, 9}, maxima[3] = {1, 1, 1};
  const uint32_t word = 0xFFFFFFFFu;
  DecodeVertexComponent(out, maxima, &word, eVTypeS11_11_10N, false, 3);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(out[2], 9.0f);
}

// Normalised types divide by the scale, multiply by the type's range, clamp and cut off the
// fraction: 1.0 at scale 2 in S8N is 63.5, stored as 63. Plain integers add 0.5 and take the
// floor, so -2.5 becomes -2 and 2.5 becomes 3. Float and F16 leave the scale out.
TEST(R7VertexComponent, EncodesWithScalesClampsAndTruncation) {
  const struct {
    int32_t type;
    float value;
    float scale;
    bool normalisation;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {eVTypeFloat, 2.5f, 100.0f, false, {0x00, 0x00, 0x20, 0x40}},  // the scale is ignored
      {eVTypeS8N, -1.0f, 1.0f, false, {0x81}},
      {eVTypeS8N, -1.0f, 1.0f, true, {0x80}},
      {eVTypeS8N, 5.0f, 1.0f, false, {0x7F}},                        // clamped
      {eVTypeS8N, 1.0f, 2.0f, false, {0x3F}},                        // 63.5 truncated
      {eVTypeU8N, 0.5f, 1.0f, false, {0x7F}},                        // 127.5 truncated
      {eVTypeU8N, -0.5f, 1.0f, false, {0x00}},
      {eVTypeS16N, -1.0f, 1.0f, false, {0x01, 0x80}},                // -32767
      {eVTypeU16N, 1.0f, 1.0f, true, {0xFF, 0xFF}},                  // 65536 clamped
      {eVTypeS8, -2.5f, 1.0f, false, {0xFE}},                        // floor(-2.0) = -2
      {eVTypeS8, 2.5f, 1.0f, false, {0x03}},                         // floor(3.0)
      {eVTypeU8, 300.0f, 1.0f, false, {0xFF}},
      {eVTypeS16, -40000.0f, 1.0f, false, {0x00, 0x80}},
      {eVTypeU16, 1.4f, 1.0f, false, {0x01, 0x00}},
      {eVTypeF16, 1.5f, 4.0f, false, {0x00, 0x3E}},
      {eVTypeS8N, std::numeric_limits<float>::quiet_NaN(), 1.0f, false, {0x00}},
      {eVTypeU8N, 1.0f, 0.0f, false, {0xFF}},                        // a zero scale clamps
  };
  for (const auto& c : cases) {
    // The output has exactly the size of the expected bytes and a fill pattern, so a byte the
    // encoder leaves out shows up in the comparison.
    std::vector<uint8_t> out(c.bytes.size(), 0xCD);
    EncodeVertexComponent(out.data(), &c.value, c.type, c.normalisation, 1, &c.scale);
    EXPECT_EQ(out, c.bytes) << c.type << " " << c.value;
  }
  // A type without elements writes nothing.
  uint8_t untouched = 0xCD;
  const float one = 1.0f;
  EncodeVertexComponent(&untouched, &one, eVTypeNone, false, 1, &one);
  EXPECT_EQ(untouched, 0xCD);
}

// x takes the low 11 bits, y the next 11 and z the top 10, each in two's complement. The ranges
// are uneven, -1024 to 1023 for x and y and -512 to 511 for z, so 1.0 and -1.0 do not mirror each
// other: 0.5 packs to 511 but -0.5 to -512 (0x600).
TEST(R7VertexComponent, PacksThreeSignedFieldsIntoOneWord) {
  const struct {
    float x, y, z;
    float scale;
    uint32_t word;
  } cases[] = {
      {1.0f, 0.0f, 0.0f, 1.0f, 1023u},
      {-1.0f, 0.0f, 0.0f, 1.0f, 0x400u},             // two's complement of 1024 in 11 bits
      {0.0f, 1.0f, 0.0f, 1.0f, 1023u << 11},
      {0.0f, 0.0f, 1.0f, 1.0f, 511u << 22},
      {0.0f, 0.0f, -1.0f, 1.0f, 0x200u << 22},
      {0.5f, -0.5f, 0.5f, 1.0f, 511u | (0x600u << 11) | (255u << 22)},
      {4.0f, -4.0f, 2.0f, 2.0f, 1023u | (0x400u << 11) | (511u << 22)},  // divided by the scale, clamped
  };
  for (const auto& c : cases) {
    const float values[3] = {c.x, c.y, c.z};
    const float scales[3] = {c.scale, c.scale, c.scale};
    // Starts with bits set all over the word, so the match proves that the encoder replaces it and
    // does not merge into it.
    uint32_t word = 0xDEADBEEF;
    EncodeVertexComponent(&word, values, eVTypeS11_11_10N, false, 3, scales);
    EXPECT_EQ(word, c.word) << c.x << " " << c.y << " " << c.z;
  }
}

// The rows stand at the borders of the format: 65504 is the largest finite half and beyond it 1e6
// becomes infinity, 0x0400 is the smallest normal and 0x0001 the smallest subnormal. 1 + 3/2048
// lies halfway between 0x3C01 and 0x3C02 and goes to the even one.
TEST(R7VertexComponent, HalfFloatsRoundTripAndRound) {
  const struct {
    float value;
    uint16_t half;
  } cases[] = {
      {0.0f, 0x0000},       {-0.0f, 0x8000},       {1.0f, 0x3C00},          {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},   {1e6f, 0x7C00},        {-1e6f, 0xFC00},         {0.000061035156f, 0x0400},
      {5.9604645e-8f, 0x0001},                     {1.0f + 1.0f / 2048.0f, 0x3C00},  // a tie rounds to even
      {1.0f + 3.0f / 2048.0f, 0x3C02},             {0.33333334f, 0x3555},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
  }
  EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
  EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
  EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
  EXPECT_EQ(HalfToFloat(0x0001), 5.9604645e-8f);
  // NaN compares unequal even to itself, so only isnan can check that it stays NaN both ways.
  EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(std::numeric_limits<float>::quiet_NaN()))));
  EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
  // Every finite half survives the trip through float and back.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    // An exponent of all ones means infinity or NaN. NaN payloads need not come back bit for bit,
    // so these patterns are left out.
    if ((h & 0x7C00u) == 0x7C00u) continue;
    // Stops at the first mismatch instead of reporting up to 63488 of them. The bits are compared,
    // so the negative zero 0x8000 has to keep its sign.
    ASSERT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16_t>(h))), h);
  }
}

}  // namespace
