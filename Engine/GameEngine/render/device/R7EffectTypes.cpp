/*
 * Holds the constant tables that turn effect types and option bits into the facts and name parts
 * of a compiled effect. One table gives each type its shader source, supported masks and highest
 * quality index; the smaller ones pair single bits with suffixes. Callers look up a type's row
 * first, then ask for the suffix of one bit at a time. Low feature bits share one table, while
 * bits from 20 up depend on the type. Nothing here changes at run time, and an unknown type, bit
 * or quality gives null.
 */
#include "render/device/R7EffectTypes.h"

#include <cstddef>

namespace {

// The effect-type table, indexed by R7EffectType. Fixed data: stored effect
// binaries carry a hash over it (R7EffectManager::ComputeEffectTableHash), so
// a change here marks every stored binary as built for another table.
constexpr R7EffectTypeInfo kTypeTable[eEffect_Count] = {
    {"Mesh", "NormalMap3Lights.fx", nullptr, 0x7FFFFF, 0x1FF, 1},  // 0
    {"Movie", "NormalMap3Lights.fx", "MOVIE_TEXTURE", 0x3, 0, 1},  // 1
    {"Particle", "Particle.fx", nullptr, 0xF10000, 0x2141, 1},  // 2
    {"SceneSimple", "SceneSimple.fx", nullptr, 0x403, 0x1080, 1},  // 3
    {"SceneSimple_Texture", "SceneSimple.fx", "DIFFUSE_TEXTURE", 0x403, 0x1080, 1},  // 4
    {"ScenePreZ", "ScenePreZ.fx", nullptr, 0x3, 0x180, 1},  // 5
    {"SceneGlowAlphaBlend", "SceneGlow.fx", "GLOW_ALPHABLEND", 0x40003, 0, 1},  // 6
    {"SceneGlowAlphaTest", "SceneGlow.fx", "GLOW_ALPHATEST", 0x40003, 0, 1},  // 7
    {"SceneGlow", "SceneGlow.fx", nullptr, 0x40003, 0, 1},  // 8
    {"SceneShadowMap", "SceneShadowMap.fx", nullptr, 0x203, 0, 1},  // 9
    {"SceneShadowMapAlpha", "SceneShadowMap.fx", "SHADOWMAP_ALPHATEST", 0x203, 0, 1},  // 10
    {"SceneGBuffer", "SceneGBuffer.fx", nullptr, 0xA00203, 0x400, 0},  // 11
    {"SceneGBufferAlphaTest", "SceneGBuffer.fx", "GBUFFER_ALPHATEST", 0xA00203, 0x400, 0},  // 12
    {"SceneToonOutline", "SceneToonOutline.fx", nullptr, 0x10003, 0x1C0, 1},  // 13
    {"SceneToonOutline2", "SceneToonOutline2.fx", nullptr, 0x10003, 0x1C8, 1},  // 14
    {"SceneToonOutline2_GBuffer", "SceneGBuffer.fx", "CARTOON_OUTLINE2", 0x200003, 0, 0},  // 15
    {"SceneVelocity", "SceneVelocity.fx", nullptr, 0x3, 0, 0},  // 16
    {"SceneVelocityAlpha", "SceneVelocity.fx", "VELOCITY_ALPHABLEND", 0x3, 0, 0},  // 17
    {"FX_GlowPrepare", "ScreenSpaceFX\\FullScreenGlowPrepare.fx", nullptr, 0, 0, 1},  // 18
    {"FX_Glow", "ScreenSpaceFX\\FullScreenGlow.fx", nullptr, 0, 0, 1},  // 19
    {"FX_DepthOfFieldPrepare", "ScreenSpaceFX\\FullScreenDepthOfFieldPrepare.fx", nullptr, 0, 0, 1},  // 20
    {"FX_GaussianBlur", "ScreenSpaceFX\\FullScreenGaussianBlur.fx", nullptr, 0, 0, 1},  // 21
    {"FX_GaussianBlur_Glow", "ScreenSpaceFX\\FullScreenGaussianBlur.fx", "BLUR_SCALE_ALPHA", 0, 0, 1},  // 22
    {"FX_GaussianBlur_Outline", "ScreenSpaceFX\\FullScreenGaussianBlur.fx", "BLUR_OUTLINE", 0, 0, 1},  // 23
    {"FX_BlurUp", "ScreenSpaceFX\\FullScreenBlurUp.fx", nullptr, 0, 0, 1},  // 24
    {"FX_MotionBlur", "ScreenSpaceFX\\FullScreenMotionBlur.fx", nullptr, 0, 0, 0},  // 25
    {"FX_PostColor", "ScreenSpaceFX\\FullScreenPostColor.fx", nullptr, 0x3FF00000, 0x2000, 1},  // 26
    {"DynamicLightMap", "NormalMap3Lights.fx", "DIFFUSE_LIGHT_ONLY", 0x407, 0x8, 0},  // 27
    {"FX_RadialBlur", "ScreenSpaceFX\\FullScreenRadialBlur.fx", nullptr, 0, 0, 1},  // 28
    {"FX_FXAA", "ScreenSpaceFX\\FullScreenFXAA.fx", nullptr, 0, 0, 1},  // 29
    {"FX_SMAA_EdgeDetect", "ScreenSpaceFX\\FullScreenSMAA.fx", "SMAA_EDGE_DETECT", 0, 0, 0},  // 30
    {"FX_SMAA_BlendWeight", "ScreenSpaceFX\\FullScreenSMAA.fx", "SMAA_BLEND_WEIGHT", 0, 0, 0},  // 31
    {"FX_SMAA_Final", "ScreenSpaceFX\\FullScreenSMAA.fx", "SMAA_NEIGHBORHOOD_BLENDING", 0, 0, 0},  // 32
    {"FX_CreateBufferRGBM", "ScreenSpaceFX\\FullScreenCreateBufferRGBM.fx", nullptr, 0, 0, 1},  // 33
    {"FX_CreateLinearDepth", "ScreenSpaceFX\\FullScreenCreateLinearDepth.fx", nullptr, 0, 0, 1},  // 34
    {"FX_LinearDownSampleDepth", "ScreenSpaceFX\\FullScreenDownSampleDepth.fx", "LINEAR_DEPTH", 0, 0, 1},  // 35
    {"FX_DownSampleDepth", "ScreenSpaceFX\\FullScreenDownSampleDepth.fx", nullptr, 0, 0, 1},  // 36
    {"FX_OcclusionFilter", "ScreenSpaceFX\\FullScreenOcclusionFilter.fx", nullptr, 0, 0x800, 0},  // 37
    {"FX_Null", "ScreenSpaceFX\\FullScreenNull.fx", nullptr, 0, 0, 1},  // 38
    {"FX_Copy", "ScreenSpaceFX\\FullScreenCopy.fx", nullptr, 0, 0, 1},  // 39
    {"FX_CompositeAlpha", "ScreenSpaceFX\\FullScreenCompositeAlpha.fx", nullptr, 0, 0, 1},  // 40
    {"FX_CompositeQuarter", "ScreenSpaceFX\\FullScreenCompositeQuarter.fx", nullptr, 0, 0, 1},  // 41
    {"FX_CreateOutlineSrc", "ScreenSpaceFX\\FullScreenCreateOutlineSrc.fx", nullptr, 0, 0, 0},  // 42
    {"FX_CreateOutline", "ScreenSpaceFX\\FullScreenCreateOutline.fx", nullptr, 0, 0, 1},  // 43
    {"FX_BrushOutline", "ScreenSpaceFX\\FullScreenBrushOutline.fx", nullptr, 0x700000, 0, 0},  // 44
    {"FX_BrushOutline_Simple", "ScreenSpaceFX\\FullScreenBrushOutline.fx", "BRUSH_SIMPLE", 0x700000, 0, 1},  // 45
    {"FX_BrushOffsetApply", "ScreenSpaceFX\\FullScreenBrushOffsetApply.fx", nullptr, 0x300000, 0, 0},  // 46
    {"FX_BrushOutlineBlurPrepare", "ScreenSpaceFX\\FullScreenBrushOutlineBlurPrepare.fx", nullptr, 0, 0, 1},  // 47
    {"FX_BrushOutlineBlur", "ScreenSpaceFX\\FullScreenBrushOutlineBlur.fx", nullptr, 0, 0, 1},  // 48
    {"SceneText", "SceneText.fx", "DIFFUSE_TEXTURE", 0x403, 0x1080, 1},  // 49
    {"SceneSimple_Texture_AlphaOnly", "SceneSimple_Texture_AlphaOnly.fx", "DIFFUSE_TEXTURE", 0x403, 0x1080, 1},  // 50
    {"DirectionalLightShadow", "DirectionalLightShadow.fx", nullptr, 0, 0x2A00, 1},  // 51
    {"DirectionalLightShadow_High", "DirectionalLightShadow.fx", "SHADOW_QUALITY_HIGH", 0, 0x2A00, 1},  // 52
    {"ProjectedTextureShadow", "DirectionalLightShadow.fx", "PROJECTED_TEXTURE", 0, 0x2800, 1},  // 53
    {"FX_CreateOutlineSrcQuarter", "ScreenSpaceFX\\FullScreenCreateOutlineSrcQuarter.fx", nullptr, 0, 0, 1},  // 54
    {"DebugMipUsage_Tool", "DebugMipUsage_Tool.fx", nullptr, 0x3, 0, 0},  // 55
    {"BakeObjectNormals_Tool", "BakeObjectNormals_Tool.fx", nullptr, 0x4, 0, 0},  // 56
    {"BakeTangentNormals_Tool", "BakeTangentNormals_Tool.fx", nullptr, 0, 0, 0},  // 57
};

// Pairs one mask bit with the text it adds to a name. mBit holds a single bit, because FindName
// compares it for equality and does not test for overlap.
struct BitName {
  uint32_t mBit;
  const char* mpSuffix;
};

// Bits 0-19: the same meaning for every type.
constexpr BitName kCommonFeatureNames[] = {
    {0x1, "_SKN"},      {0x2, "_1SKN"},   {0x4, "_BMP"},     {0x8, "_SCM"},    {0x10, "_LGT"},
    {0x20, "_ENV"},     {0x40, "_SSS"},   {0x80, "_DTL"},    {0x100, "_DBMP"}, {0x200, "_OUT"},
    {0x400, "_VCOL"},   {0x800, "_SDW"},  {0x1000, "_TDTL"}, {0x2000, "_TOON"}, {0x4000, "_TENV"},
    {0x8000, "_SSUV"},  {0x10000, "_CC"}, {0x20000, "_SDTL"}, {0x40000, "_EMIS"}, {0x80000, "_GLOSS"},
};

// Bits 20 and up, per type group.
constexpr BitName kMeshGroupNames[] = {
    {0x100000, "_AO"}, {0x200000, "_BRUSH"}, {0x400000, "_CUBE"}, {0x800000, "_GLOW"}};
// The same bit reads differently per type: 0x100000 is "_FACE" here, "_AO" for a mesh and "_LVL"
// for post colour. These four bits are the top four of the particle row's feature mask, 0xF10000;
// its remaining bit, 0x10000, comes from the common table as "_CC".
constexpr BitName kParticleNames[] = {
    {0x100000, "_FACE"}, {0x200000, "_SMOOTH"}, {0x400000, "_SOFTZ"}, {0x800000, "_VTEX"}};
// Ten names for bits 20 to 29, which is exactly the post colour row's mask, 0x3FF00000. A bit
// added to that mask needs an entry here, or its suffix comes back null.
constexpr BitName kPostColorNames[] = {
    {0x100000, "_LVL"},   {0x200000, "_RAD"},    {0x400000, "_TONE"},    {0x800000, "_TINT"},
    {0x1000000, "_FILM"}, {0x2000000, "_TDOF"},  {0x4000000, "_VIGN"},   {0x8000000, "_DOF1"},
    {0x10000000, "_DOF2"}, {0x20000000, "_DOF3"}};
// Shared by both brush outline types, whose masks are the same 0x700000, bits 20 to 22.
constexpr BitName kBrushOutlineNames[] = {{0x100000, "_VIGN"}, {0x200000, "_OUTLINE"}, {0x400000, "_DOF"}};
constexpr BitName kBrushOffsetNames[] = {{0x100000, "_AA0"}, {0x200000, "_AA1"}};

// Variance bits mean the same for every type, so one table serves all. For example, the
// DirectionalLightShadow row's mask 0x2A00 is 0x2000 + 0x800 + 0x200, which these entries name
// "_FETCH", "_SHARP" and "_PCF".
constexpr BitName kVarianceNames[] = {
    {0x1, "_DIFF"},   {0x2, "_SPEC"},  {0x4, "_SH"},     {0x8, "_SHDW"},     {0x10, "_RIM"},
    {0x20, "_LMSPEC"}, {0x40, "_FOG"}, {0x80, "_A"},     {0x100, "_ATST"},   {0x200, "_PCF"},
    {0x400, "_DEPTH"}, {0x800, "_SHARP"}, {0x1000, "_CLP"}, {0x2000, "_FETCH"},
};

// Linear search over one table; N is deduced from the array, so a table can grow without a
// separate count. The match is exact: zero or a combination such as 0x3 finds nothing, even though
// 0x1 and 0x2 are both listed. Callers therefore split a mask into bits first.
template <size_t N>
const char* FindName(const BitName (&names)[N], uint32_t bit) {
  for (const BitName& n : names) {
    if (n.mBit == bit) return n.mpSuffix;
  }
  return nullptr;
}

}  // namespace

namespace R7EffectTypes {

// The returned row lives in constant static storage, so the caller may keep the pointer and must
// not free it.
const R7EffectTypeInfo* GetTypeInfo(int32_t type) {
  // Both ends are checked because the type is a signed integer: -1 would otherwise read before the
  // table, and eEffect_Count, 58, one row past its end.
  if (type < 0 || type >= eEffect_Count) return nullptr;
  return &kTypeTable[type];
}

// Picks the table by the bit first and by the type second. It does not consult the type's
// mFeatureMask, so a name can come back for a bit the type does not support: 0x800000 gives
// "_GLOW" for a mesh although the mesh mask, 0x7FFFFF, stops at bit 22. The caller has to apply
// the mask.
const char* GetFeatureSuffix(int32_t type, uint32_t featureBit) {
  // 0x100000 is bit 20, the first one named per type. Lower bits skip the switch, so they get a
  // suffix even when the type is out of range.
  if (featureBit < 0x100000) return FindName(kCommonFeatureNames, featureBit);
  switch (type) {
    case eEffect_Mesh:
    case eEffect_SceneGlowAlphaBlend:
    case eEffect_SceneGlowAlphaTest:
    case eEffect_SceneGlow:
    case eEffect_SceneGBuffer:
    case eEffect_SceneGBufferAlphaTest:
      // One list covers the whole group, though each member uses only part of it: the G-buffer
      // types' mask 0xA00203 reaches "_BRUSH" and "_GLOW" but neither "_AO" nor "_CUBE".
      return FindName(kMeshGroupNames, featureBit);
    case eEffect_Particle:
      return FindName(kParticleNames, featureBit);
    case eEffect_FX_PostColor:
      return FindName(kPostColorNames, featureBit);
    case eEffect_FX_BrushOutline:
    case eEffect_FX_BrushOutline_Simple:
      return FindName(kBrushOutlineNames, featureBit);
    case eEffect_FX_BrushOffsetApply:
      return FindName(kBrushOffsetNames, featureBit);
    // Types without a table of their own end here, as do invalid types, so a new type with high
    // feature bits needs a case above before those bits have names.
    default:
      return nullptr;
  }
}

// Takes no type, unlike the feature lookup; whether a type supports the bit is for the caller to
// check against mVarianceMask.
const char* GetVarianceSuffix(uint32_t varianceBit) { return FindName(kVarianceNames, varianceBit); }

// Null for an unknown level must be handled before the result is appended to a name.
const char* GetQualitySuffix(int32_t quality) {
  switch (quality) {
    case eEffectQuality_High:
      return "_QHi";
    case eEffectQuality_Low:
      return "_QLo";
    default:
      return nullptr;
  }
}

}  // namespace R7EffectTypes
