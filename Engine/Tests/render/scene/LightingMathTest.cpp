// Lighting maths: the SH basis, constants and band weights as stored,
// fitting a light back out of SH lighting, the two-segment tone ramp and the
// four-component transform.
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/LightingMath.h"

namespace lightingmathtest {

namespace {

constexpr float kTol = 1e-5f;

TEST(LightingMathTest, OneLightLandsInEachCoefficientWithItsBasisConstantAndBandWeight) {
  // The nine stored constants, written out so a change to any of them shows.
  const float c[9] = {0.23529409f, 0.70588231f, 0.70588231f, 0.70588231f, 3.5294113f,
                      3.5294113f,  0.29411766f, 3.5294113f,  0.88235283f};
  struct Case {
    const char* mName;
    Vector3 mDirection;
    float mSoftness;
    float mExpected[9];  // per coefficient, before the constant
  };
  // The band weights are 1, 2/3, 1/4 at softness 0 and 1.5, 1/2, 0 at 1.
  const float w0 = 1.0f, w1 = 0.6666667f, w2 = 0.25f;
  const Case cases[] = {
      {"+z hard", {0, 0, 1}, 0.0f, {w0, 0, w1, 0, 0, 0, 2 * w2, 0, 0}},
      {"+x hard", {1, 0, 0}, 0.0f, {w0, 0, 0, w1, 0, 0, -w2, 0, w2}},
      {"(0.6, 0.8, 0) hard", {0.6f, 0.8f, 0}, 0.0f,
       {w0, 0.8f * w1, 0, 0.6f * w1, 0.48f * w2, 0, -w2, 0, -0.28f * w2}},
      {"(0, 0.6, 0.8) soft", {0, 0.6f, 0.8f}, 1.0f, {1.5f, 0.6f * 0.5f, 0.8f * 0.5f, 0, 0, 0, 0, 0, 0}},
      {"(0.8, 0, -0.6) half soft", {0.8f, 0, -0.6f}, 0.5f,
       {1.25f, 0, -0.6f * (w1 - 0.5f * 0.16666669f), 0.8f * (w1 - 0.5f * 0.16666669f), 0, 0,
        0.08f * 0.125f, -0.48f * 0.125f, 0.64f * 0.125f}},
  };
  for (const Case& k : cases) {
    SH9 single;
    SH9::AddDirectionalLight(single, k.mDirection, 2.0f, k.mSoftness);
    SH9Color colour;
    SH9Color::AddDirectionalLight(colour, k.mDirection, Color(1.0f, 0.5f, -1.0f, 0.0f), k.mSoftness);
    for (int i = 0; i < 9; ++i) {
      const float expected = c[i] * k.mExpected[i];
      EXPECT_NEAR(single.mCoeffs[i], 2.0f * expected, kTol) << k.mName << " coefficient " << i;
      EXPECT_NEAR(colour.mCoeffs[i][0], expected, kTol) << k.mName << " red " << i;
      EXPECT_NEAR(colour.mCoeffs[i][1], 0.5f * expected, kTol) << k.mName << " green " << i;
      EXPECT_NEAR(colour.mCoeffs[i][2], -expected, kTol) << k.mName << " blue " << i;
      EXPECT_EQ(colour.mCoeffs[i][3], 0.0f) << k.mName << " alpha " << i;
    }
  }

  // Coefficient by coefficient: the four channels of one coefficient are
  // adjacent, and lights accumulate.
  SH9Color sh;
  SH9Color::AddDirectionalLight(sh, {0, 1, 0}, Color(1, 2, 3, 4), 0.0f);
  SH9Color::AddDirectionalLight(sh, {0, 1, 0}, Color(1, 2, 3, 4), 0.0f);
  const float* flat = &sh.mCoeffs[0][0];
  EXPECT_NEAR(flat[4 + 2], 2.0f * 3.0f * c[1] * w1, kTol) << "coefficient 1, blue";
  EXPECT_EQ(sizeof(SH9Color), 36 * sizeof(float));
  EXPECT_EQ(sizeof(SH9), 9 * sizeof(float));
}

TEST(LightingMathTest, ExtractingAlongALightsDirectionReturnsItsColourAndLeavesNothing) {
  struct Case {
    Vector3 mDirection;
    Color mColour;
  };
  const Case cases[] = {
      {{0, 0, 1}, Color(1.0f, 0.5f, 0.25f, 1.0f)},
      {{0.6f, -0.8f, 0}, Color(3.0f, 0.0f, 2.0f, 0.5f)},
      {{0.48f, 0.6f, 0.64f}, Color(0.1f, 0.2f, 0.3f, 0.0f)},
  };
  for (const Case& k : cases) {
    SH9Color sh;
    SH9Color::AddDirectionalLight(sh, k.mDirection, k.mColour, 0.0f);
    Color out(9, 9, 9, 9);
    SH9Color::ExtractLight(sh, k.mDirection, out);
    EXPECT_NEAR(out.r, k.mColour.r, kTol);
    EXPECT_NEAR(out.g, k.mColour.g, kTol);
    EXPECT_NEAR(out.b, k.mColour.b, kTol);
    EXPECT_NEAR(out.a, k.mColour.a, kTol);
    for (int i = 0; i < 9; ++i) {
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(sh.mCoeffs[i][ch], 0.0f, kTol) << i << "/" << ch;
    }

    // The dominant light of a single light is that light.
    SH9Color again;
    SH9Color::AddDirectionalLight(again, k.mDirection, k.mColour, 0.0f);
    Vector3 direction;
    SH9Color::ExtractDominantLight(again, direction, out);
    EXPECT_NEAR(direction.x, k.mDirection.x, kTol);
    EXPECT_NEAR(direction.y, k.mDirection.y, kTol);
    EXPECT_NEAR(direction.z, k.mDirection.z, kTol);
    EXPECT_NEAR(out.g, k.mColour.g, kTol);
    EXPECT_NEAR(again.mCoeffs[0][0], 0.0f, kTol);
  }

  // With two lights the fit takes the least-squares share along the asked
  // direction and the rest stays.
  SH9Color two;
  SH9Color::AddDirectionalLight(two, {0, 0, 1}, Color(1, 1, 1, 1), 0.0f);
  SH9Color::AddDirectionalLight(two, {0, 0, -1}, Color(1, 1, 1, 1), 0.0f);
  Color up;
  SH9Color::ExtractLight(two, {0, 0, 1}, up);
  EXPECT_GT(up.r, 0.0f);
  EXPECT_LT(up.r, 2.0f);
  EXPECT_GT(two.mCoeffs[0][0], 0.0f) << "the second light is not removed";
}

TEST(LightingMathTest, DominantLightOfEmptyOrDirectionlessLightingIsUpWithNoColour) {
  SH9Color zero;
  Vector3 direction(5, 5, 5);
  Color colour(7, 7, 7, 7);
  SH9Color::ExtractDominantLight(zero, direction, colour);
  EXPECT_EQ(direction, Vector3(0, 0, 1));
  EXPECT_EQ(colour, Color(0, 0, 0, 0));
  for (int i = 0; i < 9; ++i) {
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(zero.mCoeffs[i][ch], 0.0f);
  }

  // Only an ambient term (coefficient 0): no direction either, and the
  // ambient term stays.
  SH9Color ambient;
  ambient.mCoeffs[0][0] = 0.5f;
  SH9Color::ExtractDominantLight(ambient, direction, colour);
  EXPECT_EQ(direction, Vector3(0, 0, 1));
  EXPECT_EQ(colour, Color(0, 0, 0, 0));
  EXPECT_EQ(ambient.mCoeffs[0][0], 0.5f);
}

TEST(LightingMathTest, TwoSegmentCurveRunsFromZeroAtTheStartThroughTheKneeToOne) {
  // start 0, knee 0.5, end 1, no shoulder, full toe: both segments are x.
  TwoSegmentCurve identity;
  TwoSegmentCurve::Build(identity, {1.0f, 0.0f, 0.5f, 0.0f, 1.0f});
  const float lower[4] = {0.5f, 0.0f, 0.0f, 0.5f};
  const float upper[4] = {0.5f, 0.0f, 0.0f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(identity.mSegment1[i], lower[i]) << i;
    EXPECT_FLOAT_EQ(identity.mSegment2[i], upper[i]) << i;
  }
  EXPECT_EQ(identity.mKnee, 0.5f);
  for (float x : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f, 2.0f}) EXPECT_FLOAT_EQ(TwoSegmentCurve::Evaluate(x, identity), x);

  struct Case {
    const char* mName;
    TwoSegmentCurveParams mParams;
    float mStart, mKnee, mEnd;  // where the curve is 0, l and 1 after the clamps
  };
  const Case cases[] = {
      {"shaped", {4.0f, 0.1f, 0.6f, 0.5f, 0.3f}, 0.1f, 0.6f, 4.0f},
      {"toe 0 clamps curvature to 0.99", {2.0f, 0.0f, 1.0f, 0.2f, 0.0f}, 0.0f, 1.0f, 2.0f},
      {"shoulder 5 clamps to 0.99", {2.0f, 0.0f, 1.0f, 5.0f, 1.0f}, 0.0f, 1.0f, 2.0f},
      {"knee below start moves up", {1.0f, 0.5f, 0.2f, 0.0f, 1.0f}, 0.5f, 0.5001f, 1.0f},
      {"end at the knee moves up", {0.5f, 0.0f, 0.5f, 0.0f, 1.0f}, 0.0f, 0.5f, 0.5001f},
  };
  for (const Case& k : cases) {
    TwoSegmentCurve curve;
    TwoSegmentCurve::Build(curve, k.mParams);
    EXPECT_NEAR(curve.mKnee, k.mKnee, 1e-6f) << k.mName;
    EXPECT_NEAR(TwoSegmentCurve::Evaluate(k.mStart, curve), 0.0f, 1e-4f) << k.mName;
    EXPECT_NEAR(TwoSegmentCurve::Evaluate(k.mEnd, curve), 1.0f, 1e-3f) << k.mName;
    // Continuous at the knee: both segments agree there.
    const float* a = curve.mSegment1;
    const float below = (a[0] * curve.mKnee + a[1]) / (a[2] * curve.mKnee + a[3]);
    const float at = TwoSegmentCurve::Evaluate(curve.mKnee, curve);
    EXPECT_NEAR(below, at, 1e-4f) << k.mName;
    EXPECT_TRUE(std::isfinite(at)) << k.mName;
  }
}

TEST(LightingMathTest, TransformVector4IsTheFullRowVectorProduct) {
  Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const float point[4] = {1, 0, -1, 1};
  float out[4];
  TransformVector4(m, point, out);
  // Row 0 - row 2 + row 3.
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 6.0f);
  EXPECT_EQ(out[2], 7.0f);
  EXPECT_EQ(out[3], 8.0f);
  // With w = 1 the first three agree with TransformPoint, with w = 0 with
  // TransformDirection.
  const Vector3 p = TransformPoint(m, {1, 0, -1});
  EXPECT_EQ(Vector3(out[0], out[1], out[2]), p);
  const float direction[4] = {1, 0, -1, 0};
  TransformVector4(m, direction, out);
  EXPECT_EQ(Vector3(out[0], out[1], out[2]), TransformDirection(m, {1, 0, -1}));
  EXPECT_EQ(out[3], -8.0f);
}

}  // namespace

}  // namespace lightingmathtest
