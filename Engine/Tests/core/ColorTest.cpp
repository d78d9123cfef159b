/*
 * Checks colour packing, range limiting, colour space conversions, RGBM encoding, NTSC limits and
 * text forms for Color, and text and comparison for ColorHDR. Conversions that return a new colour
 * are compared directly, while those that change the colour in place are run on a local copy.
 * Exact comparison is used where a channel must pass through untouched, and a tolerance where
 * floating-point arithmetic is involved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Color.h"
#include "core/String.h"

namespace {
// Compares unequal to everything, itself included, which the packing and equivalence tests rely
// on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute and applies to each channel separately, alpha included.
void ExpectColorNear(const Color& c, float r, float g, float b, float a, float tol) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
  EXPECT_NEAR(c.a, a, tol);
}
}  // namespace

TEST(MathColor, ToRGBA32TruncatesAndWraps) {
  // Red goes into the lowest byte and alpha into the highest. Each channel is multiplied by 255,
  // truncated and masked, not clamped: 2 becomes 510 = 0x1FE, which leaves 0xFE. Colours that may
  // be out of range need ClampRange first.
  const struct {
    Color c;
    uint32_t expected;
  } cases[] = {
      {{1, 0, 0, 1}, 0xFF0000FFu},
      {{1, 0.5f, 0.25f, 0}, 0x003F7FFFu},  // 127.5 and 63.75 truncate
      {{0, 0, 0, 0}, 0u},
      {{2, 0, 0, 0}, 0xFEu},                // 510 keeps its low byte
      {{-1, 0, 0, 0}, 0x01u},               // -255 wraps
      {{0, 0, 0.5f, 0.999f}, 0xFE7F0000u},
      {{kNaN, 1e20f, -1e20f, 1}, 0xFF000000u},  // out of integer range: low byte 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.c.ToRGBA32(), c.expected) << std::hex << c.c.ToRGBA32();
}

TEST(MathColor, ClampRange) {
  // When the largest of red, green and blue exceeds 1, all three are divided by it, which keeps
  // their ratios: (0.5, 4, 2) becomes (0.125, 1, 0.5). Alpha is limited to 1 on its own, and
  // negative channels stay as they are.
  const struct {
    Color in, out;
  } cases[] = {
      {{2, 1, 0.5f, 3}, {1, 0.5f, 0.25f, 1}},
      {{0.5f, -1, 0, 0.2f}, {0.5f, -1, 0, 0.2f}},
      {{0.5f, 4, 2, 1}, {0.125f, 1, 0.5f, 1}},
      {{0.2f, 0.3f, 8, 0.5f}, {0.025f, 0.0375f, 1, 0.5f}},
      {{1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Color x = c.in;
    x.ClampRange();
    ExpectColorNear(x, c.out.r, c.out.g, c.out.b, c.out.a, 1e-7f);
  }
}

TEST(MathColor, GammaAndSaturation) {
  Color c(0.5f, 1, 0, 0.25f);
  c.GammaToLinear();
  // The exponent is 2.2f written out as a double, so the expected value uses exactly the float's
  // exponent. Alpha takes no part in the conversion.
  EXPECT_FLOAT_EQ(c.r, static_cast<float>(std::pow(0.5, 2.200000047683716)));
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 0.25f);
  c.LinearToGamma();
  ExpectColorNear(c, 0.5f, 1, 0, 0.25f, 1e-6f);

  Color red(1, 0, 0, 0.5f);
  // Saturation 0 leaves only the luma in all three channels, which for pure red is its weight,
  // 0.3. Saturation 1 changes nothing, and larger values move the channels further away from the
  // luma.
  red.SetSaturation(0);
  ExpectColorNear(red, 0.3f, 0.3f, 0.3f, 0.5f, 1e-7f);
  Color same(0.2f, 0.4f, 0.6f, 1);
  same.SetSaturation(1);
  ExpectColorNear(same, 0.2f, 0.4f, 0.6f, 1, 1e-7f);
  Color more(0.2f, 0.4f, 0.6f, 1);
  more.SetSaturation(2);  // luma 0.362: each channel doubles its distance from it
  ExpectColorNear(more, 0.038f, 0.438f, 0.838f, 1, 1e-6f);
}

TEST(MathColor, RgbmRoundTrip) {
  const struct {
    Color c;
    float gamma, range;
  } cases[] = {
      {{0.5f, 0.25f, 0.125f, 1}, 1, 1},
      {{0.5f, 0.25f, 0.125f, 1}, 2.2f, 6},
      {{3.0f, 1.0f, 0.01f, 1}, 2.2f, 6},
      {{0, 0, 0.75f, 1}, 1, 1},
  };
  for (const auto& c : cases) {
    const Color e = c.c.EncodeRGBM(c.gamma, c.range);
    EXPECT_GT(e.a, 0.0f);
    EXPECT_LE(e.a, 1.0f);
    // The shared scale is a multiple of 1/255.
    EXPECT_NEAR(e.a * 255.0f, std::round(e.a * 255.0f), 1e-3f);
    // Decoding needs the same gamma and range as encoding. Alpha carries the shared scale, so the
    // source alpha is not kept and decoding returns 1.
    const Color d = e.DecodeRGBM(c.gamma, c.range);
    // The relative part allows for rounding in bright channels, the absolute part keeps the limit
    // above zero for black ones.
    EXPECT_NEAR(d.r, c.c.r, c.c.r * 1e-5f + 1e-6f);
    EXPECT_NEAR(d.g, c.c.g, c.c.g * 1e-5f + 1e-6f);
    EXPECT_NEAR(d.b, c.c.b, c.c.b * 1e-5f + 1e-6f);
    EXPECT_EQ(d.a, 1.0f);
  }
  // gamma 1, range 1: m = 0.5 gives the scale ceil(127.5)/255 = 128/255.
  const Color e = Color(0.5f, 0.25f, 0, 1).EncodeRGBM(1, 1);
  EXPECT_FLOAT_EQ(e.a, 128.0f * 0.003921568859f);
  // Rounding the scale up keeps the stored channels at or below 1: 0.5 / (128/255) ≈ 0.996.
  EXPECT_FLOAT_EQ(e.r, 0.5f / e.a);
  // Values above the range are limited to it; negative values to 0.
  const Color clipped = Color(10, -1, 0, 1).EncodeRGBM(1, 2);
  EXPECT_FLOAT_EQ(clipped.a, 1.0f);
  EXPECT_FLOAT_EQ(clipped.r, 1.0f);
  EXPECT_EQ(clipped.g, 0.0f);
  // All black has no shared scale: every channel is 0, nothing is NaN.
  const Color black = Color(0, 0, 0, 1).EncodeRGBM(2.2f, 6);
  EXPECT_EQ(black, Color(0, 0, 0, 0));
}

TEST(MathColor, XyzAndLab) {
  const struct {
    Color c;
    // X, Y and Z are on a scale where white has Y = 100. The results come back in the colour's r,
    // g and b, with alpha passed through.
    float X, Y, Z, L, a, b;
  } cases[] = {
      {{1, 1, 1, 0.5f}, 95.05f, 100.0f, 108.9f, 100.0f, 0.0f, 0.0f},
      {{1, 0, 0, 1}, 41.24f, 21.26f, 1.93f, 53.24f, 80.09f, 67.20f},
      {{0, 1, 0, 1}, 35.76f, 71.52f, 11.92f, 87.73f, -86.18f, 83.18f},
      {{0, 0, 0, 1}, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Color xyz = c.c.ToXYZ();
    EXPECT_NEAR(xyz.r, c.X, 0.01f);
    EXPECT_NEAR(xyz.g, c.Y, 0.01f);
    EXPECT_NEAR(xyz.b, c.Z, 0.01f);
    EXPECT_EQ(xyz.a, c.c.a);
    const Color lab = c.c.ToLab();
    EXPECT_NEAR(lab.r, c.L, 0.02f);
    EXPECT_NEAR(lab.g, c.a, 0.05f);
    EXPECT_NEAR(lab.b, c.b, 0.05f);
    EXPECT_EQ(lab.a, c.c.a);
  }
  // The linear segment below 0.04045.
  EXPECT_FLOAT_EQ(Color(0.04f, 0, 0, 1).ToXYZ().r, 0.4124f * (0.04f * 0.07739938f * 100.0f));
}

TEST(MathColor, NtscSafety) {
  // Zero means within the limits. Otherwise the sign tells which limit was broken: positive for
  // too high, negative for too low.
  EXPECT_EQ(NtscHotValue(1, 1, 1), 0.0f);
  EXPECT_EQ(NtscHotValue(0.5f, 0.5f, 0.5f), 0.0f);
  EXPECT_GT(NtscHotValue(1, 1, 0), 1.2f);   // yellow is too bright
  EXPECT_LT(NtscHotValue(0, 0, 1), -0.2f);  // blue dips too low

  Color unchanged(0.5f, 0.4f, 0.3f, 0.7f);
  unchanged.MakeNtscSafe();
  EXPECT_EQ(unchanged, Color(0.5f, 0.4f, 0.3f, 0.7f));

  // Taken by value, because MakeNtscSafe changes the colour in place.
  for (Color hot : {Color(1, 1, 0, 0.5f), Color(0, 1, 1, 1), Color(0, 0, 1, 0.25f), Color(1, 0, 1, 1)}) {
    const float alpha = hot.a;
    hot.MakeNtscSafe();
    EXPECT_EQ(hot.a, alpha);
    // Exactly zero, so the corrected colour must pass the same check that judged it, with no
    // remainder left by rounding.
    EXPECT_EQ(NtscHotValue(hot.r, hot.g, hot.b), 0.0f) << hot.r << " " << hot.g << " " << hot.b;
  }
}

TEST(MathColor, TextAndEquivalence) {
  EXPECT_EQ(Color(1, 0.5f, 0.25f, 0).ToString(), "1.000000,0.500000,0.250000,0.000000");
  Color c;
  c.FromString("0.1,0.2");
  // Missing components repeat the last number read, so blue and alpha both become 0.2.
  EXPECT_EQ(c, Color(0.1f, 0.2f, 0.2f, 0.2f));

  const ColorHDR hdr(0.5f, 0.25f, 1, 3);
  const String text = hdr.ToString();
  EXPECT_EQ(text, "0.500000,0.250000,1.000000");
  // Given the same intensity as hdr beforehand, because the text holds only three channels and the
  // comparison includes intensity.
  ColorHDR back(0, 0, 0, 3);
  EXPECT_TRUE(back.FromString(text.c_str()));
  EXPECT_EQ(back, hdr);  // intensity kept as it was
  ColorHDR other(0, 0, 0, 7);
  other.FromString("1,2,3,4");
  // The fourth number is ignored: intensity stays 7.
  EXPECT_EQ(other, ColorHDR(1, 2, 3, 7));

  // Equivalence goes by value with no tolerance: -0 equals 0, a tiny difference in alpha counts,
  // and NaN never matches.
  EXPECT_TRUE(Color(-0.0f, 0, 0, 1).IsEquivalent(Color(0, 0, 0, 1)));
  EXPECT_FALSE(Color(0, 0, 0, 1).IsEquivalent(Color(0, 0, 0, 0.999999f)));
  EXPECT_FALSE(Color(kNaN, 0, 0, 1).IsEquivalent(Color(kNaN, 0, 0, 1)));
  EXPECT_TRUE(ColorHDR(1, 2, 3, 4).IsEquivalent(ColorHDR(1, 2, 3, 4)));
  EXPECT_FALSE(ColorHDR(1, 2, 3, 4).IsEquivalent(ColorHDR(1, 2, 3, 5)));
}
