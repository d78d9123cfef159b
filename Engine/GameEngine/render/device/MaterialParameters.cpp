// MaterialParameters: material, texture and outline blocks and the specular fit.
#include "render/device/MaterialParameters.h"

#include <cmath>

#include "render/device/RenderDevice.h"

namespace {

constexpr float kTolerance = 9.999999747378752e-05f;   // 0.0001 in single precision
constexpr int32_t kMaxIterations = 100;
constexpr float kE = 2.7182817459106445f;              // e in single precision

// The fitted curve and its slope; both 0 left of the root r = -B/A, where
// the line is negative and the shader clamps it.
float Curve(float b, float A, float B, float t) {
  if (-B / A > t) return 0.0f;
  return std::pow(A * t + B, b);
}
float CurveSlope(float b, float A, float B, float t) {
  if (-B / A > t) return 0.0f;
  return b * A * std::pow(A * t + B, b - 1.0f);
}
float Power(float a, float t) { return std::pow(t, a); }
float PowerSlope(float a, float t) { return a * std::pow(t, a - 1.0f); }

}  // namespace

SpecularFactors FitSpecularPower(float specularPower) {
  const float a = specularPower * 0.25f;
  const PowerCurveFit fit = FitPowerCurve(a, 2.0f);
  // The t at which t^a is one half; a power of 0 gives 0 (e to minus infinity).
  const float exponent = a != 0.0f ? std::log(0.5f) / a : -INFINITY;
  return {fit.mA, fit.mB, std::pow(kE, exponent)};
}

PowerCurveFit FitPowerCurve(float a, float b) {
  if (a < b) return {1.0f, 0.0f};
  const float c = a / b;
  float lo = 0.0f;
  float hi = 1.0f;
  float A = 1.0f;
  float B = 0.0f;
  for (int32_t i = 0; i < kMaxIterations; ++i) {
    // The line through (x, x^c) and (1, 1): F meets G at x and at 1.
    const float x = (lo + hi) * 0.5f;
    A = (std::pow(x, c) - 1.0f) / (x - 1.0f);
    B = 1.0f - A;
    const PowerCurveError e = MeasurePowerCurveError(a, b, A, B, x);
    if (e.mAbove > e.mBelow) {
      lo = x;
    } else {
      hi = x;
    }
    if (std::fabs(e.mBelow - e.mAbove) <= kTolerance) break;
  }
  return {A, B};
}

PowerCurveError MeasurePowerCurveError(float a, float b, float A, float B, float x) {
  // The largest gap on each side lies where the slopes are equal.
  float lo = 0.0f;
  float hi = x;
  float m = 0.0f;
  for (int32_t i = 0; i < kMaxIterations; ++i) {
    m = (lo + hi) * 0.5f;
    if (CurveSlope(b, A, B, m) - PowerSlope(a, m) < 0.0f) {
      lo = m;
    } else {
      hi = m;
    }
    if (std::fabs(lo - hi) <= kTolerance) break;
  }
  const float below = std::fabs(Curve(b, A, B, m) - Power(a, m));

  lo = x;
  hi = 1.0f;
  for (int32_t i = 0; i < kMaxIterations; ++i) {
    m = (lo + hi) * 0.5f;
    if (CurveSlope(b, A, B, m) - PowerSlope(a, m) > 0.0f) {
      lo = m;
    } else {
      hi = m;
    }
    if (std::fabs(lo - hi) <= kTolerance) break;
  }
  const float above = std::fabs(Curve(b, A, B, m) - Power(a, m));
  return {below, above};
}

float* FillMaterialParameters(float destination[kMaterialBufferFloats], const MaterialDescription& d) {
  const float gamma = RenderDevice::GetRenderPrefs().mbGammaCorrect ? 2.2f : 1.0f;
  float* o = destination;
  o[0] = d[26];                        // sVertexColorScale
  o[1] = gamma / d[27];                // sVertexColorGamma
  o[2] = d[28];                        // sVertexAlpha
  o[3] = d[16] * 2.6f;                 // sMaterialBumpDepth
  for (int32_t i = 0; i < 4; ++i) {
    o[4 + i] = d[3 + i];               // sMaterialDiffuseColor
    o[8 + i] = d[11 + i];              // sMaterialAmbientColor
  }
  o[12] = o[13] = o[14] = d[18];       // sLightMapColor
  o[15] = gamma;                       // sLightMapGamma
  o[16] = d[7];                        // sMaterialSpecularColor
  o[17] = d[8];
  o[18] = d[9];
  o[19] = d[23];                       // sMaterialSpecularIntensity
  o[20] = d[0];                        // sMaterialSpecularFactorA
  o[21] = d[1];                        // sMaterialSpecularFactorB
  o[22] = d[2];                        // sMaterialSpecularToonThreshold
  o[23] = d[15];                       // sMaterialSpecularGloss
  o[24] = d[21] * 0.33f;               // sMaterialSpecularOnAlpha
  o[25] = d[34];                       // sMaterialGlossExponent
  o[26] = d[22];                       // sMaterialToonGradientCutoff
  // Float 27 is padding: left as it is.
  o[28] = d[29];                       // sGlowIntensity
  o[29] = d[31];                       // sMaterialRimBumpScale
  o[30] = d[24] * 2.0f;                // sMaterialEmissiveIntensity
  o[31] = d[30];                       // sAlphaRef
  o[32] = d[25];                       // sDetailAlpha
  o[33] = d[20];                       // sMaterialShadowIntensity
  o[34] = d[32];                       // sMaterialAOIntensity
  o[35] = d[33];                       // sMaterialAOFalloff
  return destination;
}

float* InitTextureParameters(float destination[kTextureBufferFloats]) {
  static constexpr float kIdentity[kTextureBufferFloats] = {
      1, 0, 0, 1,   // sTextureMatrix0
      0, 0, 0, 0,   // sTextureMatrix1
      1, 0, 0, 1,   // sTextureMatrix2
      0, 0, 1, 1,   // sLightmapMatrix
      0, 0, 1, 1,   // sShadowmapMatrix
      1, 1,         // sScaledUVMatrix
      0, 0,         // sTextureSize0
  };
  for (int32_t i = 0; i < kTextureBufferFloats; ++i) destination[i] = kIdentity[i];
  return destination;
}

void CopyTextureParameters(float destination[kTextureBufferFloats], const TextureParameterBlock& source) {
  const float* diffuse = source.mDiffuseTransform;
  const float* detail = source.mDetailTransform;
  float* o = destination;
  // The shaders read the translation parts of both transforms side by side.
  o[0] = diffuse[0], o[1] = diffuse[1], o[2] = diffuse[2], o[3] = diffuse[3];   // sTextureMatrix0
  o[4] = diffuse[4], o[5] = diffuse[5], o[6] = detail[4], o[7] = detail[5];     // sTextureMatrix1
  o[8] = detail[0], o[9] = detail[1], o[10] = detail[2], o[11] = detail[3];     // sTextureMatrix2
  for (int32_t i = 0; i < 4; ++i) {
    o[12 + i] = source.mLightMapOffsetScale[i];                                 // sLightmapMatrix
    o[16 + i] = source.mShadowMapOffsetScale[i];                                // sShadowmapMatrix
  }
  o[20] = source.mScaledUVScale[0];                                             // sScaledUVMatrix
  o[21] = source.mScaledUVScale[1];
  o[22] = static_cast<float>(source.mDiffuseWidth);                             // sTextureSize0
  o[23] = static_cast<float>(source.mDiffuseHeight);
}

void CopyOutlineParameters(float destination[kOutlineBufferFloats], const OutlineParameterBlock& source) {
  for (int32_t i = 0; i < 4; ++i) {
    destination[i] = source.mSilhouetteColor[i];
    destination[4 + i] = source.mSilhouetteInvertColor[i];
  }
  for (int32_t i = 0; i < 3; ++i) destination[8 + i] = source.mOutlineSizes[i];
  destination[11] = 0.0f;
}
