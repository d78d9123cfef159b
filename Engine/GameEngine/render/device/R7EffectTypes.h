// Effect types, feature masks, variance masks and quality levels: how a draw
// names the compiled effect it wants.
//
// A draw asks for an effect by type (what is drawn), a feature mask (optional
// shading features) and a quality level. The feature mask is reduced to a
// combination the type's shaders were built for, and the three together name
// the effect binary ("r7fxb") that holds every compiled variant. A second
// mask, the variance, picks the variant inside that binary at draw time and
// is reduced by the same rules; it never takes part in the name.
//
// The type table below is fixed data. R7EffectManager (R7EffectManager.h)
// keeps the process-wide state: the current quality and the table hash.
//
// Threads: everything here is constant data or a pure function; any thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

// What is drawn: one row of the effect-type table each.
enum R7EffectType : int32_t {
  eEffect_Mesh = 0,
  eEffect_Movie = 1,
  eEffect_Particle = 2,
  eEffect_SceneSimple = 3,
  eEffect_SceneSimple_Texture = 4,
  eEffect_ScenePreZ = 5,
  eEffect_SceneGlowAlphaBlend = 6,
  eEffect_SceneGlowAlphaTest = 7,
  eEffect_SceneGlow = 8,
  eEffect_SceneShadowMap = 9,
  eEffect_SceneShadowMapAlpha = 10,
  eEffect_SceneGBuffer = 11,
  eEffect_SceneGBufferAlphaTest = 12,
  eEffect_SceneToonOutline = 13,
  eEffect_SceneToonOutline2 = 14,
  eEffect_SceneToonOutline2_GBuffer = 15,
  eEffect_SceneVelocity = 16,
  eEffect_SceneVelocityAlpha = 17,
  eEffect_FX_GlowPrepare = 18,
  eEffect_FX_Glow = 19,
  eEffect_FX_DepthOfFieldPrepare = 20,
  eEffect_FX_GaussianBlur = 21,
  eEffect_FX_GaussianBlur_Glow = 22,
  eEffect_FX_GaussianBlur_Outline = 23,
  eEffect_FX_BlurUp = 24,
  eEffect_FX_MotionBlur = 25,
  eEffect_FX_PostColor = 26,
  eEffect_DynamicLightMap = 27,
  eEffect_FX_RadialBlur = 28,
  eEffect_FX_FXAA = 29,
  eEffect_FX_SMAA_EdgeDetect = 30,
  eEffect_FX_SMAA_BlendWeight = 31,
  eEffect_FX_SMAA_Final = 32,
  eEffect_FX_CreateBufferRGBM = 33,
  eEffect_FX_CreateLinearDepth = 34,
  eEffect_FX_LinearDownSampleDepth = 35,
  eEffect_FX_DownSampleDepth = 36,
  eEffect_FX_OcclusionFilter = 37,
  eEffect_FX_Null = 38,
  eEffect_FX_Copy = 39,
  eEffect_FX_CompositeAlpha = 40,
  eEffect_FX_CompositeQuarter = 41,
  eEffect_FX_CreateOutlineSrc = 42,
  eEffect_FX_CreateOutline = 43,
  eEffect_FX_BrushOutline = 44,
  eEffect_FX_BrushOutline_Simple = 45,
  eEffect_FX_BrushOffsetApply = 46,
  eEffect_FX_BrushOutlineBlurPrepare = 47,
  eEffect_FX_BrushOutlineBlur = 48,
  eEffect_SceneText = 49,
  eEffect_SceneSimple_Texture_AlphaOnly = 50,
  eEffect_DirectionalLightShadow = 51,
  eEffect_DirectionalLightShadow_High = 52,
  eEffect_ProjectedTextureShadow = 53,
  eEffect_FX_CreateOutlineSrcQuarter = 54,
  eEffect_DebugMipUsage_Tool = 55,
  eEffect_BakeObjectNormals_Tool = 56,
  eEffect_BakeTangentNormals_Tool = 57,
  eEffect_Count = 58,
};

// Optional shading features. Bits 0-19 mean the same for every type; bits 20
// and up are named per type group (see GetFeatureSuffix).
enum R7EffectFeatures : uint32_t {
  eEffectFeature_SKN = 0x1,
  eEffectFeature_1SKN = 0x2,
  eEffectFeature_BMP = 0x4,
  eEffectFeature_SCM = 0x8,
  eEffectFeature_LGT = 0x10,
  eEffectFeature_ENV = 0x20,
  eEffectFeature_SSS = 0x40,
  eEffectFeature_DTL = 0x80,
  eEffectFeature_DBMP = 0x100,
  eEffectFeature_OUT = 0x200,
  eEffectFeature_VCOL = 0x400,
  eEffectFeature_SDW = 0x800,
  eEffectFeature_TDTL = 0x1000,
  eEffectFeature_TOON = 0x2000,
  eEffectFeature_TENV = 0x4000,
  eEffectFeature_SSUV = 0x8000,
  eEffectFeature_CC = 0x10000,
  eEffectFeature_SDTL = 0x20000,
  eEffectFeature_EMIS = 0x40000,
  eEffectFeature_GLOSS = 0x80000,
};

// Per-draw options selecting a variant inside one binary.
enum R7EffectVariance : uint32_t {
  eEffectVariance_DIFF = 0x1,
  eEffectVariance_SPEC = 0x2,
  eEffectVariance_SH = 0x4,
  eEffectVariance_SHDW = 0x8,
  eEffectVariance_RIM = 0x10,
  eEffectVariance_LMSPEC = 0x20,
  eEffectVariance_FOG = 0x40,
  eEffectVariance_A = 0x80,
  eEffectVariance_ATST = 0x100,
  eEffectVariance_PCF = 0x200,
  eEffectVariance_DEPTH = 0x400,
  eEffectVariance_SHARP = 0x800,
  eEffectVariance_CLP = 0x1000,
  eEffectVariance_FETCH = 0x2000,
};

enum R7EffectQuality : int32_t {
  eEffectQuality_High = 0,
  eEffectQuality_Low = 1,
};

// One row of the effect-type table. Columns a type does not use hold null / 0.
struct R7EffectTypeInfo {
  const char* mpName;           // "Mesh"
  const char* mpSourceFile;     // relative path, backslash separators; kept for tools
  const char* mpDefine;         // preprocessor define of a shared source; kept for tools; or null
  uint32_t mFeatureMask;        // the R7EffectFeatures bits the type supports
  uint32_t mVarianceMask;       // the R7EffectVariance bits the type supports
  int32_t mHighestQuality;      // 0 or 1: the highest quality level index the type is built for
};

namespace R7EffectTypes {

// The row of a type; null outside 0..57.
const R7EffectTypeInfo* GetTypeInfo(int32_t type);

// Name suffix of one feature bit (a single-bit mask) for a type, or null
// when the bit has no name for that type.
const char* GetFeatureSuffix(int32_t type, uint32_t featureBit);
// Name suffix of one variance bit, or null.
const char* GetVarianceSuffix(uint32_t varianceBit);
// "_QHi" for 0, "_QLo" for 1, null for anything else.
const char* GetQualitySuffix(int32_t quality);

}  // namespace R7EffectTypes
