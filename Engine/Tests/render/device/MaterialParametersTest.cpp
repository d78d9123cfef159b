// The specular fit and the material, texture and outline parameter blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "render/device/MaterialParameters.h"
#include "render/device/RenderDevice.h"

namespace {

// The fit is bisection in single precision: answers within 0.001 are the same fit.
TEST(MaterialParametersTest, FitSpecularPowerKnownAnswers) {
  struct Row {
    float mPower;
    float mA, mB, mThreshold;
  };
  const Row rows[] = {
      {0.0f, 1.0f, 0.0f, 0.0f},        // 0.5^(1/0) is 0
      {4.0f, 1.0f, 0.0f, 0.5f},        // below 8: the square of t
      {7.9f, 1.0f, 0.0f, 0.70399f},
      {8.0f, 1.0f, 0.0f, 0.70711f},    // c = 1: the line is t itself
      {16.0f, 1.683f, -0.683f, 0.8409f},
      {32.0f, 3.093f, -2.093f, 0.9170f},
  };
  for (const Row& row : rows) {
    const SpecularFactors f = FitSpecularPower(row.mPower);
    EXPECT_NEAR(f.mFactorA, row.mA, 0.001f) << row.mPower;
    EXPECT_NEAR(f.mFactorB, row.mB, 0.001f) << row.mPower;
    EXPECT_NEAR(f.mToonThreshold, row.mThreshold, 0.001f) << row.mPower;
    EXPECT_NEAR(f.mFactorA + f.mFactorB, 1.0f, 1e-5f) << row.mPower;
  }
  // Below the square the fit gives up at once.
  const PowerCurveFit fit = FitPowerCurve(1.5f, 2.0f);
  EXPECT_EQ(fit.mA, 1.0f);
  EXPECT_EQ(fit.mB, 0.0f);
}

// At the fitted line the largest gaps on both sides of the meeting point are
// (nearly) equal: that is what the bisection looks for.
TEST(MaterialParametersTest, FittedCurveBalancesItsErrors) {
  for (float a : {4.0f, 8.0f, 20.0f}) {
    const PowerCurveFit fit = FitPowerCurve(a, 2.0f);
    // The meeting point below 1 of the line through (x, x^(a/2)) and (1, 1).
    float lo = 0.0f, hi = 1.0f, x = 0.5f;
    for (int32_t i = 0; i < 60; ++i) {
      x = (lo + hi) * 0.5f;
      const float A = (std::pow(x, a / 2.0f) - 1.0f) / (x - 1.0f);
      (A > fit.mA ? hi : lo) = x;
    }
    const PowerCurveError e = MeasurePowerCurveError(a, 2.0f, fit.mA, fit.mB, x);
    EXPECT_NEAR(e.mBelow, e.mAbove, 0.002f) << a;
    EXPECT_GT(e.mBelow, 0.0f) << a;
  }
}

class MaterialBlockTest : public testing::Test {
 protected:
  void TearDown() override { RenderDevice::GetRenderPrefs().mbGammaCorrect = false; }
};

TEST_F(MaterialBlockTest, FillMaterialParametersMapsTheDescription) {
  MaterialDescription d;
  for (int32_t i = 0; i < MaterialDescription::kCount; ++i) d[i] = static_cast<float>(i + 1);
  // {float, value from d[i] = i + 1}
  const float expected[36] = {
      27,                 // sVertexColorScale d[26]
      0,                  // sVertexColorGamma: per case below
      29,                 // sVertexAlpha d[28]
      17 * 2.6f,          // sMaterialBumpDepth d[16] x 2.6
      4, 5, 6, 7,         // diffuse d[3..6]
      12, 13, 14, 15,     // ambient d[11..14]
      19, 19, 19,         // sLightMapColor d[18]
      0,                  // sLightMapGamma: per case below
      8, 9, 10,           // specular colour d[7..9]
      24,                 // intensity d[23]
      1, 2, 3,            // factors A, B, toon threshold d[0..2]
      16,                 // gloss d[15]
      22 * 0.33f,         // on alpha d[21] x 0.33
      35,                 // gloss exponent d[34]
      23,                 // toon cutoff d[22]
      -7,                 // padding: untouched
      30,                 // glow d[29]
      32,                 // rim bump d[31]
      25 * 2.0f,          // emissive d[24] x 2
      31,                 // alpha ref d[30]
      26,                 // detail alpha d[25]
      21,                 // shadow d[20]
      33, 34,             // AO intensity, falloff d[32], d[33]
  };
  for (bool gamma : {false, true}) {
    RenderDevice::GetRenderPrefs().mbGammaCorrect = gamma;
    std::vector<float> out(36, -7.0f);
    EXPECT_EQ(FillMaterialParameters(out.data(), d), out.data());
    const float g = gamma ? 2.2f : 1.0f;
    for (int32_t i = 0; i < 36; ++i) {
      const float want = i == 1 ? g / 28.0f : i == 15 ? g : expected[i];
      EXPECT_FLOAT_EQ(out[i], want) << "float " << i << " gamma " << gamma;
    }
  }
}

TEST_F(MaterialBlockTest, TextureBlocks) {
  float out[24];
  for (float& f : out) f = -1.0f;
  EXPECT_EQ(InitTextureParameters(out), out);
  const std::vector<float> identity = {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0};
  EXPECT_EQ(std::vector<float>(out, out + 24), identity);

  // Identity transforms copy to the same values InitTextureParameters gives.
  TextureParameterBlock block;
  const float unit[6] = {1, 0, 0, 1, 0, 0};
  for (int32_t i = 0; i < 6; ++i) block.mDiffuseTransform[i] = block.mDetailTransform[i] = unit[i];
  const float offsetScale[4] = {0, 0, 1, 1};
  for (int32_t i = 0; i < 4; ++i) block.mLightMapOffsetScale[i] = block.mShadowMapOffsetScale[i] = offsetScale[i];
  block.mScaledUVScale[0] = block.mScaledUVScale[1] = 1.0f;
  CopyTextureParameters(out, block);
  EXPECT_EQ(std::vector<float>(out, out + 24), identity);

  // The translations of both transforms sit side by side in sTextureMatrix1.
  const float diffuse[6] = {1, 2, 3, 4, 7, 8};
  const float detail[6] = {5, 6, 11, 12, 9, 10};
  for (int32_t i = 0; i < 6; ++i) block.mDiffuseTransform[i] = diffuse[i], block.mDetailTransform[i] = detail[i];
  for (int32_t i = 0; i < 4; ++i) block.mLightMapOffsetScale[i] = 13.0f + i, block.mShadowMapOffsetScale[i] = 17.0f + i;
  block.mScaledUVScale[0] = 21;
  block.mScaledUVScale[1] = 22;
  block.mDiffuseWidth = 512;
  block.mDiffuseHeight = 256;
  CopyTextureParameters(out, block);
  const std::vector<float> placed = {1,  2,  3,  4,  7,  8,  9,  10, 5,  6,  11,  12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 512, 256};
  EXPECT_EQ(std::vector<float>(out, out + 24), placed);
}

TEST_F(MaterialBlockTest, OutlineBlockEndsWithZero) {
  OutlineParameterBlock block;
  for (int32_t i = 0; i < 4; ++i) block.mSilhouetteColor[i] = 1.0f + i, block.mSilhouetteInvertColor[i] = 5.0f + i;
  for (int32_t i = 0; i < 3; ++i) block.mOutlineSizes[i] = 9.0f + i;
  std::vector<float> out(12, -1.0f);
  CopyOutlineParameters(out.data(), block);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
}

}  // namespace
