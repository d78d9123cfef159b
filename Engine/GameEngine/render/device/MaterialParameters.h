// MaterialParameters: the stateless functions that turn the renderer's
// descriptions of a material, a texture transform and an outline into the
// values of the BufferMaterial, BufferTexture and BufferOutline parameter
// buffers, and the fit that turns a specular power into the factors the
// shaders read.
//
// The shaders evaluate the specular term as (A*t + B)^2, the square of a
// line, instead of t^(s/4); FitSpecularPower picks A and B (with A + B = 1)
// so that the square follows the power as closely as it can, and the toon
// threshold at which the power reaches one half.
//
// The three description records are also the keys of the shared parameter
// blocks: two are the same exactly when their bytes are equal, so their
// sizes are fixed.
//
// Threads: any; nothing here keeps state, allocates or locks. All arithmetic
// is single precision.
#pragma once

#include <cstdint>

// 35 floats filled by the mesh and particle renderers; which entry feeds
// which material float is FillMaterialParameters'. Entries 10, 17 and 19
// are part of the key but feed nothing.
struct MaterialDescription {
  static constexpr int32_t kCount = 35;
  float mValues[kCount] = {};
  float& operator[](int32_t i) { return mValues[i]; }
  float operator[](int32_t i) const { return mValues[i]; }
};
static_assert(sizeof(MaterialDescription) == 140, "the material key is 140 bytes");

struct TextureParameterBlock {
  float mDiffuseTransform[6] = {};     // the diffuse texture's UV transform
  float mDetailTransform[6] = {};      // the detail texture's, same layout
  float mLightMapOffsetScale[4] = {};  // UV offset (two), scale (two)
  float mShadowMapOffsetScale[4] = {}; // the static shadow map's, same layout
  float mScaledUVScale[2] = {};
  int32_t mDiffuseWidth = 0;           // texels
  int32_t mDiffuseHeight = 0;
};
static_assert(sizeof(TextureParameterBlock) == 96, "the texture key is 24 words");

struct OutlineParameterBlock {
  float mSilhouetteColor[4] = {};
  float mSilhouetteInvertColor[4] = {};
  float mOutlineSizes[3] = {};
};
static_assert(sizeof(OutlineParameterBlock) == 44, "the outline key is 11 floats");

// A triangle set's specular factors, in the order the material key holds them.
struct SpecularFactors {
  float mFactorA;
  float mFactorB;
  float mToonThreshold;
};
struct PowerCurveFit {
  float mA;
  float mB;
};
struct PowerCurveError {
  float mBelow;                        // largest gap between 0 and the meeting point
  float mAbove;                        // between the meeting point and 1
};

constexpr int32_t kMaterialBufferFloats = 36;
constexpr int32_t kTextureBufferFloats = 24;
constexpr int32_t kOutlineBufferFloats = 12;

SpecularFactors FitSpecularPower(float specularPower);
// (A*t + B)^b fitted to t^a on [0, 1] with A + B = 1; (1, 0) when a < b.
PowerCurveFit FitPowerCurve(float a, float b);
PowerCurveError MeasurePowerCurveError(float a, float b, float A, float B, float x);

float* FillMaterialParameters(float destination[kMaterialBufferFloats], const MaterialDescription& description);
float* InitTextureParameters(float destination[kTextureBufferFloats]);
void CopyTextureParameters(float destination[kTextureBufferFloats], const TextureParameterBlock& source);
void CopyOutlineParameters(float destination[kOutlineBufferFloats], const OutlineParameterBlock& source);
