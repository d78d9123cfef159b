// R7EffectParameterType: the ids of every value the engine hands to a shader.
// Ids 0-13 are parameter buffers (blocks of floats in constant registers),
// ids 14-58 samplers (textures). EffectParameterMask is the set of ids a pass
// or an effect reads.
//
// The numbers are a contract with the compiled effects: a binary names its
// parameters by these ids, so they never move. What each id is (its name,
// size, layout and default value) is the catalogue's
// (EffectParameterCatalogue.h).
#pragma once

#include <cstdint>

#include "containers/BitSet.h"
#include "meta/MetaTypeName.h"

enum R7EffectParameterType : int32_t {
  BufferCamera = 0,
  BufferScene = 1,
  BufferObject = 2,
  BufferLights = 3,
  BufferTexture = 4,
  BufferMaterial = 5,
  BufferSkinning = 6,
  BufferSkinning_Low = 7,
  BufferOutline = 8,
  BufferShadow = 9,
  BufferParticle = 10,
  BufferSimple = 11,
  BufferPost = 12,
  BufferBrush = 13,
  Sampler_sDiffuseMap = 14,
  Sampler_sDetailMap = 15,
  Sampler_sNormalMap = 16,
  Sampler_sDetailNormalMap = 17,
  Sampler_sSpecularMap = 18,
  Sampler_sEmissiveTextureMap = 19,
  Sampler_sReflectionMap = 20,
  Sampler_sLightMap = 21,
  Sampler_sStaticShadowMap = 22,
  Sampler_sCartoonLightingMap = 23,
  Sampler_sShadowMap = 24,
  Sampler_sProjectedMap = 25,
  Sampler_sBrushNormalMap = 26,
  Sampler_sAmbientOcclusionMap = 27,
  Sampler_sBrushNearMap = 28,
  Sampler_sBrushFarMap = 29,
  Sampler_sEnvironmentMap = 30,
  Sampler_sBumpLightmapLookup = 31,
  Sampler_sRenderTargetMap = 32,
  Sampler_sRenderTargetHDRMap = 33,
  Sampler_sDepthBufferMap = 34,
  Sampler_sLinearDepthMap = 35,
  Sampler_sGBuffer0Map = 36,
  Sampler_sGBuffer1Map = 37,
  Sampler_sOcclusionMap = 38,
  Sampler_sDofBlur1xMap = 39,
  Sampler_sDofBlur2xMap = 40,
  Sampler_sDofBlur3xMap = 41,
  Sampler_sSMAAAreaLookup = 42,
  Sampler_sSMAASearchLookup = 43,
  Sampler_sRandomLookup = 44,
  Sampler_sDebugMipUsageMap = 45,
  Sampler_sFxaaConsole360TexExpBiasNegOne = 46,
  Sampler_sFxaaConsole360TexExpBiasNegTwo = 47,
  Sampler_sPostInput0 = 48,
  Sampler_sPostInput1 = 49,
  Sampler_sPostInput2 = 50,
  Sampler_sPostInput3 = 51,
  Sampler_sPostInput4 = 52,
  Sampler_sPostInput5 = 53,
  Sampler_sPostInput6 = 54,
  Sampler_sPostInput7 = 55,
  Sampler_sParticlePositionMap = 56,
  Sampler_sParticleOrientationMap = 57,
  Sampler_sParticleColorMap = 58,

  eEffectParameter_FirstBuffer = BufferCamera,
  eEffectParameter_FirstSampler = Sampler_sDiffuseMap,
  eEffectParameter_Count = 59,
};

constexpr int32_t kEffectBufferParameterCount = eEffectParameter_FirstSampler;                      // 14
constexpr int32_t kEffectSamplerParameterCount = eEffectParameter_Count - eEffectParameter_FirstSampler;  // 45

inline bool IsEffectParameter(int32_t id) { return id >= 0 && id < eEffectParameter_Count; }
inline bool IsEffectBufferParameter(int32_t id) { return id >= 0 && id < eEffectParameter_FirstSampler; }
inline bool IsEffectSamplerParameter(int32_t id) {
  return id >= eEffectParameter_FirstSampler && id < eEffectParameter_Count;
}

template <> struct MetaTypeName<R7EffectParameterType> { static constexpr MetaName kName{"R7EffectParameterType"}; };

using EffectParameterMask = BitSet<R7EffectParameterType, eEffectParameter_Count>;
