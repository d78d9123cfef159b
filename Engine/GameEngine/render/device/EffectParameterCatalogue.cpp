// EffectParameterCatalogue: the id and field tables and the lookups over them.
#include "render/device/EffectParameterCatalogue.h"

#include <cassert>
#include <cstring>

#include "handles/Handle.h"
#include "render/device/R7Texture.h"
#include "render/scene/ObjectLightEnvironment.h"
#include "render/scene/RenderParameterBlocks.h"
#include "resources/ResourceAddress.h"

namespace {

// --- Source rows ------------------------------------------------------------------------------

struct IdSource {
  // The names are string literals and live as long as the program, so sIdInfo and the name getters
  // hand out the pointers without copying the text.
  const char* mpName;
  int32_t mSize;               // floats; 0 marks a sampler
  int32_t mAnisotropic;        // for samplers
};

// A row's index is the id it describes, so rows cannot be moved or inserted without changing the
// ids. The array's size is fixed, so a missing row would still compile and leave a null name at
// the end. Sizes are whole four-float registers and may exceed the last field: the fields of
// BufferObject end at float 29, yet the block has 32.
constexpr IdSource kIdSources[eEffectParameter_Count] = {
    {"BufferCamera", 108, -1},
    {"BufferScene", 16, -1},
    {"BufferObject", 32, -1},
    {"BufferLights", 148, -1},
    {"BufferTexture", 24, -1},
    {"BufferMaterial", 36, -1},
    {"BufferSkinning", 768, -1},
    {"BufferSkinning_Low", 336, -1},
    {"BufferOutline", 12, -1},
    {"BufferShadow", 52, -1},
    {"BufferParticle", 4, -1},
    {"BufferSimple", 12, -1},
    {"BufferPost", 72, -1},
    {"BufferBrush", 20, -1},
    {"Sampler_sDiffuseMap", 0, 1},
    {"Sampler_sDetailMap", 0, 1},
    {"Sampler_sNormalMap", 0, 1},
    {"Sampler_sDetailNormalMap", 0, 1},
    {"Sampler_sSpecularMap", 0, 0},
    {"Sampler_sEmissiveTextureMap", 0, 0},
    {"Sampler_sReflectionMap", 0, 0},
    {"Sampler_sLightMap", 0, 0},
    {"Sampler_sStaticShadowMap", 0, 0},
    {"Sampler_sCartoonLightingMap", 0, 0},
    {"Sampler_sShadowMap", 0, 0},
    {"Sampler_sProjectedMap", 0, 0},
    {"Sampler_sBrushNormalMap", 0, 1},
    {"Sampler_sAmbientOcclusionMap", 0, 0},
    {"Sampler_sBrushNearMap", 0, 0},
    {"Sampler_sBrushFarMap", 0, 0},
    {"Sampler_sEnvironmentMap", 0, 0},
    {"Sampler_sBumpLightmapLookup", 0, 0},
    {"Sampler_sRenderTargetMap", 0, 0},
    {"Sampler_sRenderTargetHDRMap", 0, 0},
    {"Sampler_sDepthBufferMap", 0, 0},
    {"Sampler_sLinearDepthMap", 0, 0},
    {"Sampler_sGBuffer0Map", 0, 0},
    {"Sampler_sGBuffer1Map", 0, 0},
    {"Sampler_sOcclusionMap", 0, 0},
    {"Sampler_sDofBlur1xMap", 0, 0},
    {"Sampler_sDofBlur2xMap", 0, 0},
    {"Sampler_sDofBlur3xMap", 0, 0},
    {"Sampler_sSMAAAreaLookup", 0, 0},
    {"Sampler_sSMAASearchLookup", 0, 0},
    {"Sampler_sRandomLookup", 0, 0},
    {"Sampler_sDebugMipUsageMap", 0, 0},
    {"Sampler_sFxaaConsole360TexExpBiasNegOne", 0, 0},
    {"Sampler_sFxaaConsole360TexExpBiasNegTwo", 0, 0},
    {"Sampler_sPostInput0", 0, 0},
    {"Sampler_sPostInput1", 0, 0},
    {"Sampler_sPostInput2", 0, 0},
    {"Sampler_sPostInput3", 0, 0},
    {"Sampler_sPostInput4", 0, 0},
    {"Sampler_sPostInput5", 0, 0},
    {"Sampler_sPostInput6", 0, 0},
    {"Sampler_sPostInput7", 0, 0},
    {"Sampler_sParticlePositionMap", 0, 0},
    {"Sampler_sParticleOrientationMap", 0, 0},
    {"Sampler_sParticleColorMap", 0, 0},
};

// {words, alignment} per EffectValueType. Table slots hold machine words
// (8 bytes on 64-bit builds, so a pointer fits one), floats 4 bytes.
constexpr EffectValueTypeSize kValueTypeSources[eEffectValue_Count] = {
    {2, 1}, {1, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {16, 1},
};

// Every field of every buffer, buffer by buffer, by offset: name, buffer,
// type, precision class, array count (0 single), offset in floats.
constexpr EffectParameterField kFieldSources[kEffectParameterFieldCount] = {
    // BufferCamera
    {"sViewProjectionMatrix", BufferCamera, eEffectValue_Float4x4, 2, 0, 0},
    {"sTransposeViewZ", BufferCamera, eEffectValue_Float4, 2, 0, 16},
    {"sCameraParams", BufferCamera, eEffectValue_Float4, 2, 0, 20},
    {"sCameraPosition", BufferCamera, eEffectValue_Float3, 2, 0, 24},
    {"sSharpDetailFilter", BufferCamera, eEffectValue_Float, 1, 0, 27},
    {"sViewport", BufferCamera, eEffectValue_Float4, 2, 0, 28},
    {"sBackbufferParams", BufferCamera, eEffectValue_Float4, 2, 0, 32},
    {"sInvGameSize", BufferCamera, eEffectValue_Float2, 2, 0, 36},
    {"sCameraFilterSize", BufferCamera, eEffectValue_Float2, 2, 0, 38},
    {"sProjectionMatrix", BufferCamera, eEffectValue_Float4x4, 2, 0, 40},
    {"sViewMatrix", BufferCamera, eEffectValue_Float4x4, 2, 0, 56},
    {"sInvViewMatrix", BufferCamera, eEffectValue_Float4x4, 2, 0, 72},
    {"sPrevViewProjectionMatrix", BufferCamera, eEffectValue_Float4x4, 2, 0, 88},
    {"sUnprojectDepthParam", BufferCamera, eEffectValue_Float2, 2, 0, 104},
    {"sExposure", BufferCamera, eEffectValue_Float, 1, 0, 106},
    {"sInvExposure", BufferCamera, eEffectValue_Float, 1, 0, 107},
    // BufferScene
    {"sColorPlaneColor", BufferScene, eEffectValue_Float4, 1, 0, 0},
    {"sFogColor", BufferScene, eEffectValue_Float4, 1, 0, 4},
    {"sShadowColor", BufferScene, eEffectValue_Float3, 1, 0, 8},
    {"sBrushMipBias", BufferScene, eEffectValue_Float, 1, 0, 11},
    {"sFogParams", BufferScene, eEffectValue_Float2, 1, 0, 12},
    {"sHDRRange", BufferScene, eEffectValue_Float, 1, 0, 14},
    // BufferObject
    {"sWorldMatrix", BufferObject, eEffectValue_Float4, 2, 3, 0},
    {"sPrevWorldMatrix", BufferObject, eEffectValue_Float4, 2, 3, 12},
    {"sObjectBrushNearDetailBias", BufferObject, eEffectValue_Float, 1, 0, 24},
    {"sObjectBrushFarDetailBias", BufferObject, eEffectValue_Float, 1, 0, 25},
    {"sObjectBrushScale", BufferObject, eEffectValue_Float, 1, 0, 26},
    {"sObjectBrushScaleByVertex", BufferObject, eEffectValue_Float, 1, 0, 27},
    {"sRecieveShadowsDoublesided", BufferObject, eEffectValue_Float, 1, 0, 28},
    // BufferLights
    {"sLightMinDistance", BufferLights, eEffectValue_Float4, 1, 0, 0},
    {"sLightInvDeltaDistance", BufferLights, eEffectValue_Float4, 1, 0, 4},
    {"sLightPositionX", BufferLights, eEffectValue_Float4, 2, 0, 8},
    {"sLightPositionY", BufferLights, eEffectValue_Float4, 2, 0, 12},
    {"sLightPositionZ", BufferLights, eEffectValue_Float4, 2, 0, 16},
    {"sSHParam0", BufferLights, eEffectValue_Float4, 1, 0, 20},
    {"sSHParam123", BufferLights, eEffectValue_Float4, 1, 3, 24},
    {"sSHParam45678", BufferLights, eEffectValue_Float4, 1, 5, 36},
    {"sLightWrapAroundA", BufferLights, eEffectValue_Float4, 0, 0, 56},
    {"sLightWrapAroundB", BufferLights, eEffectValue_Float4, 0, 0, 60},
    {"sLightToonOpacity", BufferLights, eEffectValue_Float4, 1, 0, 64},
    {"sLightAmbientOcclusion", BufferLights, eEffectValue_Float4, 1, 0, 68},
    {"sLightColorCorrection", BufferLights, eEffectValue_Float4, 0, 0, 72},
    {"sLight0Color", BufferLights, eEffectValue_Float4, 0, 0, 76},
    {"sLight0SpecularColor", BufferLights, eEffectValue_Float4, 1, 0, 80},
    {"sLightPrimaryRimDirection", BufferLights, eEffectValue_Float3, 1, 0, 84},
    {"sLightPrimaryRimWrapAround", BufferLights, eEffectValue_Float, 1, 0, 87},
    {"sLightPrimaryRimColor", BufferLights, eEffectValue_Float3, 1, 0, 88},
    {"sLightPrimaryRimOcclusion", BufferLights, eEffectValue_Float, 1, 0, 91},
    {"sLightColorR", BufferLights, eEffectValue_Float4, 0, 0, 92},
    {"sLightColorG", BufferLights, eEffectValue_Float4, 0, 0, 96},
    {"sLightColorB", BufferLights, eEffectValue_Float4, 0, 0, 100},
    {"sLightSpecularColorR", BufferLights, eEffectValue_Float4, 1, 0, 104},
    {"sLightSpecularColorG", BufferLights, eEffectValue_Float4, 1, 0, 108},
    {"sLightSpecularColorB", BufferLights, eEffectValue_Float4, 1, 0, 112},
    {"sLightRimColorR", BufferLights, eEffectValue_Float4, 1, 0, 116},
    {"sLightRimColorG", BufferLights, eEffectValue_Float4, 1, 0, 120},
    {"sLightRimColorB", BufferLights, eEffectValue_Float4, 1, 0, 124},
    {"sLightRimWrapAround", BufferLights, eEffectValue_Float4, 1, 0, 128},
    {"sLightRimOcclusion", BufferLights, eEffectValue_Float4, 1, 0, 132},
    {"sLightReflectionSHParams", BufferLights, eEffectValue_Float4, 1, 0, 136},
    {"sLightReflectionColor", BufferLights, eEffectValue_Float3, 1, 0, 140},
    {"sLightReflectionMipCount", BufferLights, eEffectValue_Float, 1, 0, 143},
    {"sLightmapSpecularPosition", BufferLights, eEffectValue_Float3, 1, 0, 144},
    {"sLightmapSpecularIntensity", BufferLights, eEffectValue_Float, 1, 0, 147},
    // BufferTexture
    {"sTextureMatrix0", BufferTexture, eEffectValue_Float4, 2, 0, 0},
    {"sTextureMatrix1", BufferTexture, eEffectValue_Float4, 2, 0, 4},
    {"sTextureMatrix2", BufferTexture, eEffectValue_Float4, 2, 0, 8},
    {"sLightmapMatrix", BufferTexture, eEffectValue_Float4, 2, 0, 12},
    {"sShadowmapMatrix", BufferTexture, eEffectValue_Float4, 2, 0, 16},
    {"sScaledUVMatrix", BufferTexture, eEffectValue_Float2, 2, 0, 20},
    {"sTextureSize0", BufferTexture, eEffectValue_Float2, 2, 0, 22},
    // BufferMaterial
    {"sVertexColorScale", BufferMaterial, eEffectValue_Float, 1, 0, 0},
    {"sVertexColorGamma", BufferMaterial, eEffectValue_Float, 1, 0, 1},
    {"sVertexAlpha", BufferMaterial, eEffectValue_Float, 1, 0, 2},
    {"sMaterialBumpDepth", BufferMaterial, eEffectValue_Float, 0, 0, 3},
    {"sMaterialDiffuseColor", BufferMaterial, eEffectValue_Float4, 0, 0, 4},
    {"sMaterialAmbientColor", BufferMaterial, eEffectValue_Float4, 0, 0, 8},
    {"sLightMapColor", BufferMaterial, eEffectValue_Float3, 1, 0, 12},
    {"sLightMapGamma", BufferMaterial, eEffectValue_Float, 1, 0, 15},
    {"sMaterialSpecularColor", BufferMaterial, eEffectValue_Float3, 1, 0, 16},
    {"sMaterialSpecularIntensity", BufferMaterial, eEffectValue_Float, 1, 0, 19},
    {"sMaterialSpecularFactorA", BufferMaterial, eEffectValue_Float, 1, 0, 20},
    {"sMaterialSpecularFactorB", BufferMaterial, eEffectValue_Float, 1, 0, 21},
    {"sMaterialSpecularToonThreshold", BufferMaterial, eEffectValue_Float, 1, 0, 22},
    {"sMaterialSpecularGloss", BufferMaterial, eEffectValue_Float, 1, 0, 23},
    {"sMaterialSpecularOnAlpha", BufferMaterial, eEffectValue_Float, 1, 0, 24},
    {"sMaterialGlossExponent", BufferMaterial, eEffectValue_Float, 1, 0, 25},
    {"sMaterialToonGradientCutoff", BufferMaterial, eEffectValue_Float, 1, 0, 26},
    {"sGlowIntensity", BufferMaterial, eEffectValue_Float, 1, 0, 28},
    {"sMaterialRimBumpScale", BufferMaterial, eEffectValue_Float, 1, 0, 29},
    {"sMaterialEmissiveIntensity", BufferMaterial, eEffectValue_Float, 1, 0, 30},
    {"sAlphaRef", BufferMaterial, eEffectValue_Float, 0, 0, 31},
    {"sDetailAlpha", BufferMaterial, eEffectValue_Float, 1, 0, 32},
    {"sMaterialShadowIntensity", BufferMaterial, eEffectValue_Float, 1, 0, 33},
    {"sMaterialAOIntensity", BufferMaterial, eEffectValue_Float, 1, 0, 34},
    {"sMaterialAOFalloff", BufferMaterial, eEffectValue_Float, 1, 0, 35},
    // BufferSkinning
    {"sSkinningMatrices", BufferSkinning, eEffectValue_Float4, 2, 192, 0},
    // BufferSkinning_Low
    {"sSkinningMatrices", BufferSkinning_Low, eEffectValue_Float4, 2, 84, 0},
    // BufferOutline
    {"sMaterialSilhouetteColor", BufferOutline, eEffectValue_Float4, 1, 0, 0},
    {"sMaterialSilhouetteInvertColor", BufferOutline, eEffectValue_Float4, 1, 0, 4},
    {"sMaterialSilhouetteParams", BufferOutline, eEffectValue_Float4, 1, 0, 8},
    // BufferShadow
    {"sShadowDirection", BufferShadow, eEffectValue_Float4, 1, 0, 0},
    {"sShadowLightParams", BufferShadow, eEffectValue_Float4, 1, 0, 4},
    {"sShadowMatrixRow0", BufferShadow, eEffectValue_Float4, 2, 0, 8},
    {"sShadowMatrixRow1", BufferShadow, eEffectValue_Float4, 2, 0, 12},
    {"sShadowMatrixRow2", BufferShadow, eEffectValue_Float4, 2, 0, 16},
    {"sShadowMatrixRow3", BufferShadow, eEffectValue_Float4, 2, 0, 20},
    {"sShadowPCFKernel", BufferShadow, eEffectValue_Float4, 1, 4, 24},
    {"sShadowTextureMatrix0", BufferShadow, eEffectValue_Float4, 1, 0, 40},
    {"sShadowTextureMatrix1", BufferShadow, eEffectValue_Float2, 1, 0, 44},
    {"sShadowMapOffset", BufferShadow, eEffectValue_Float2, 2, 0, 46},
    {"sShadowMapSize", BufferShadow, eEffectValue_Float2, 2, 0, 48},
    // BufferParticle
    {"sTextureSheetParams", BufferParticle, eEffectValue_Float2, 1, 0, 0},
    // BufferSimple
    {"sSimpleColor", BufferSimple, eEffectValue_Float4, 1, 0, 0},
    {"sClipPlane", BufferSimple, eEffectValue_Float4, 2, 0, 4},
    {"sTextSmoothness", BufferSimple, eEffectValue_Float, 1, 0, 8},
    {"sMipLevel", BufferSimple, eEffectValue_Float, 1, 0, 9},
    // BufferPost
    {"sFxaaConsoleRcpFrameOpt", BufferPost, eEffectValue_Float4, 1, 0, 0},
    {"sFxaaConsoleRcpFrameOpt2", BufferPost, eEffectValue_Float4, 1, 0, 4},
    {"sFxaaConsole360RcpFrameOpt2", BufferPost, eEffectValue_Float4, 1, 0, 8},
    {"sFxaaConsole360ConstDir", BufferPost, eEffectValue_Float4, 1, 0, 12},
    {"sTonemapParams", BufferPost, eEffectValue_Float4, 1, 0, 16},
    {"sTonemapToeCoeff", BufferPost, eEffectValue_Float4, 1, 0, 20},
    {"sTonemapShoulderCoeff", BufferPost, eEffectValue_Float4, 1, 0, 24},
    {"sTonemapFarToeCoeff", BufferPost, eEffectValue_Float4, 1, 0, 28},
    {"sTonemapFarShoulderCoeff", BufferPost, eEffectValue_Float4, 1, 0, 32},
    {"sTonemapCutoff", BufferPost, eEffectValue_Float, 1, 0, 36},
    {"sTonemapFarCutoff", BufferPost, eEffectValue_Float, 1, 0, 37},
    {"sBloomThreshold", BufferPost, eEffectValue_Float, 1, 0, 38},
    {"sBloomIntensity", BufferPost, eEffectValue_Float, 1, 0, 39},
    {"sLevelScalar", BufferPost, eEffectValue_Float, 1, 0, 40},
    {"sLevelAdder", BufferPost, eEffectValue_Float, 1, 0, 41},
    {"sLevelIntensity", BufferPost, eEffectValue_Float, 1, 0, 42},
    {"sScreenSpaceDepthOffset", BufferPost, eEffectValue_Float, 2, 0, 43},
    {"sDepthOfFieldNear", BufferPost, eEffectValue_Float, 1, 0, 44},
    {"sDepthOfFieldFar", BufferPost, eEffectValue_Float, 1, 0, 45},
    {"sDepthOfFieldNearRamp", BufferPost, eEffectValue_Float, 1, 0, 46},
    {"sDepthOfFieldFarRamp", BufferPost, eEffectValue_Float, 1, 0, 47},
    {"sDepthOfFieldNearMax", BufferPost, eEffectValue_Float, 1, 0, 48},
    {"sDepthOfFieldFarMax", BufferPost, eEffectValue_Float, 1, 0, 49},
    {"sDepthOfFieldVignetteMax", BufferPost, eEffectValue_Float, 1, 0, 50},
    {"sVignetteTint", BufferPost, eEffectValue_Float4, 1, 0, 52},
    {"sVignetteStart", BufferPost, eEffectValue_Float, 1, 0, 56},
    {"sVignetteRange", BufferPost, eEffectValue_Float, 1, 0, 57},
    {"sVignetteFalloff", BufferPost, eEffectValue_Float, 1, 0, 58},
    {"sRadialBlurTint", BufferPost, eEffectValue_Float4, 1, 0, 60},
    {"sRadialBlurInRadius", BufferPost, eEffectValue_Float, 1, 0, 64},
    {"sRadialBlurInvDeltaRadius", BufferPost, eEffectValue_Float, 1, 0, 65},
    {"sRadialBlurIntensity", BufferPost, eEffectValue_Float, 1, 0, 66},
    {"sRadialBlurScale", BufferPost, eEffectValue_Float, 1, 0, 67},
    {"sMotionBlurScale", BufferPost, eEffectValue_Float, 1, 0, 68},
    {"sMotionBlurIntensity", BufferPost, eEffectValue_Float, 1, 0, 69},
    {"sScreenSpaceDepthScale", BufferPost, eEffectValue_Float, 2, 0, 70},
    // BufferBrush
    {"sBrushNearDetail", BufferBrush, eEffectValue_Float, 1, 0, 0},
    {"sBrushFarDetail", BufferBrush, eEffectValue_Float, 1, 0, 1},
    {"sBrushFar", BufferBrush, eEffectValue_Float, 1, 0, 2},
    {"sBrushInvFar", BufferBrush, eEffectValue_Float, 1, 0, 3},
    {"sBrushOutlineThreshold", BufferBrush, eEffectValue_Float, 2, 0, 4},
    {"sBrushOutlineColorThreshold", BufferBrush, eEffectValue_Float, 2, 0, 5},
    {"sBrushOutlineFalloff", BufferBrush, eEffectValue_Float, 2, 0, 6},
    {"sBrushOutlineScale", BufferBrush, eEffectValue_Float, 1, 0, 7},
    {"sBrushNearScale", BufferBrush, eEffectValue_Float, 1, 0, 8},
    {"sBrushFarScale", BufferBrush, eEffectValue_Float, 1, 0, 9},
    {"sBrushFarRamp", BufferBrush, eEffectValue_Float, 1, 0, 10},
    {"sBrushFarMaxScale", BufferBrush, eEffectValue_Float, 1, 0, 11},
    {"sBrushFilterSize", BufferBrush, eEffectValue_Float2, 1, 0, 12},
    {"sBrushFilterMax", BufferBrush, eEffectValue_Float2, 1, 0, 14},
    {"sBrushOutlineSize", BufferBrush, eEffectValue_Float, 1, 0, 16},
    {"sBrushFarScaleBoost", BufferBrush, eEffectValue_Float, 1, 0, 17},
};

// --- Default blocks -----------------------------------------------------------------------------

// Constant blocks: colours start opaque black, everything else 0.
constexpr float kSceneDefaults[16] = {0, 0, 0, 1, 0, 0, 0, 1};                 // sColorPlaneColor, sFogColor
// The two ones are floats 7 and 11. sMaterialDiffuseColor starts at 4 and sMaterialAmbientColor at
// 8, so 4 + 3 and 8 + 3 are their alphas. The 24 floats not listed are zero, as the language fills
// up a short initialiser.
constexpr float kMaterialDefaults[36] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};  // diffuse, ambient colours
// sMaterialSilhouetteColor takes floats 0 to 3 and sMaterialSilhouetteInvertColor 4 to 7, so the
// ones at 3 and 7 are alphas; sMaterialSilhouetteParams at 8 to 11 stays zero.
constexpr float kOutlineDefaults[12] = {0, 0, 0, 1, 0, 0, 0, 1};               // silhouette, invert colours
// Float 3 is the alpha of sSimpleColor; sClipPlane, sTextSmoothness and sMipLevel start at zero.
constexpr float kSimpleDefaults[12] = {0, 0, 0, 1};                            // sSimpleColor

// Static storage starts these blocks at zero, and nothing here writes to them afterwards. Each
// must hold at least the mSize floats that kIdSources gives its buffer, because the catalogue
// publishes pointer and size together and a shorter array would be read past its end.
float sObjectDefaults[32];
float sTextureDefaults[24];
float sParticleDefaults[4];
float sBrushDefaults[20];
// Sized for the larger of the two: BufferSkinning has 192 elements of 4 floats, 768 in all, while
// BufferSkinning_Low has 84 elements and uses only the first 336 floats.
float sSkinningDefaults[768];      // shared by both skinning buffers
// The camera and lights blocks are the default records of the modules that
// fill them (GetDefaultCameraParameterBuffer, GetDefaultObjectLightEnvironment).
// The packed forms of a default shadow record (all 0) and of a default post
// record: the vignette and radial-blur tints opaque black, the screen-space
// depth scale 1.
float sShadowDefaults[52];
// Counting from 0, the ones fall on floats 55, 63 and 70. sVignetteTint starts at 52 and
// sRadialBlurTint at 60, so 55 and 63 are their alphas, and 70 is sScreenSpaceDepthScale. A field
// moved in kFieldSources must have its value moved here too, since nothing ties the two tables
// together.
constexpr float kPostDefaults[72] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0,
};

// Gives the block only; its length is the mSize in kIdSources. The camera and lights blocks come
// from functions of other modules, so those two are fetched while the catalogue is being built. An
// id that is not a buffer gives null.
const float* DefaultBlock(int32_t id) {
  switch (id) {
    case BufferCamera: return GetDefaultCameraParameterBuffer();
    case BufferScene: return kSceneDefaults;
    case BufferObject: return sObjectDefaults;
    case BufferLights: return GetDefaultObjectLightEnvironment();
    case BufferTexture: return sTextureDefaults;
    case BufferMaterial: return kMaterialDefaults;
    case BufferSkinning:
    case BufferSkinning_Low: return sSkinningDefaults;
    case BufferOutline: return kOutlineDefaults;
    case BufferShadow: return sShadowDefaults;
    case BufferParticle: return sParticleDefaults;
    case BufferSimple: return kSimpleDefaults;
    case BufferPost: return kPostDefaults;
    case BufferBrush: return sBrushDefaults;
    default: return nullptr;
  }
}

// --- The catalogue ------------------------------------------------------------------------------

EffectParameterIdInfo sIdInfo[eEffectParameter_Count];
// Holds zeros until the build copies kValueTypeSources in. EffectParameterTable::Layout counts on
// that: it takes a zero word count to mean "not built yet" and uses its own sizes, 2 words for a
// buffer and 1 for a texture.
EffectValueTypeSize sValueTypes[eEffectValue_Count];

// Gives the field rows an empty state that can be told from a real row. Zeroed memory would not
// do, because 0 is the id of BufferCamera and an unbuilt row would pass for a camera field; -1
// matches no buffer.
struct EmptyFields {
  EffectParameterField mRows[kEffectParameterFieldCount];
  EmptyFields() {
    // The null name is what makes FindEffectParameterField pass over the row before the build.
    for (EffectParameterField& row : mRows) row = {nullptr, -1, 0, 0, 0, 0};
  }
};
// The constructor runs during static initialisation, so BuildEffectParameterCatalogue has to be
// called after that. A call from another file's static initialiser could have its rows overwritten
// with empty ones.
EmptyFields sFields;

const char* const kBlackTextureName = "kvcache:static_black_texture.d3dtx";

// The texture a sampler without a binding reads. Going through the handle
// stamps it as used and loads it when needed; a missing one leaves null.
R7Texture* ResolveBlackTexture() {
  // The handle lives only for this call; what the catalogue keeps is the plain pointer taken here
  // at build time.
  Handle<R7Texture> handle{ResourceAddress(kBlackTextureName)};
  return handle.Get();
}

}  // namespace

// Copies the constant source tables into the runtime tables that the getters read. It takes no
// lock and fills the rows one by one, so a thread that reads during the build could see some rows
// filled and others still empty.
void BuildEffectParameterCatalogue() {
  for (int32_t t = 0; t < eEffectValue_Count; ++t) sValueTypes[t] = kValueTypeSources[t];
  // Resolved once before the loop, so all 45 samplers share one pointer. If the lookup gives null,
  // every sampler's mpDefault is null and stays so, since nothing resolves it later.
  R7Texture* black = ResolveBlackTexture();
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    const IdSource& source = kIdSources[id];
    EffectParameterIdInfo& info = sIdInfo[id];
    info.mpName = source.mpName;
    // This choice also decides what mpDefault points to, floats in this branch and an R7Texture in
    // the other, so a reader must look at mType before casting it.
    if (IsEffectBufferParameter(id)) {
      info.mType = eEffectValue_Buffer;
      info.mAnisotropic = -1;
      info.mSize = source.mSize;
      // The constant blocks are only ever read through the pointer.
      info.mpDefault = const_cast<float*>(DefaultBlock(id));
    } else {
      info.mType = eEffectValue_Texture;
      // Five samplers carry 1 here: Sampler_sDiffuseMap, Sampler_sDetailMap, Sampler_sNormalMap,
      // Sampler_sDetailNormalMap and Sampler_sBrushNormalMap.
      info.mAnisotropic = source.mAnisotropic;
      info.mSize = 0;
      info.mpDefault = black;
    }
  }
  // A field spans its type's floats times its array count, with 0 counting as one. sSHParam45678
  // starts at 36 and holds 5 Float4 values, 20 floats, so the next field starts at 56. Gaps are
  // allowed, as between sMaterialToonGradientCutoff at 26 and sGlowIntensity at 28.
  for (int32_t i = 0; i < kEffectParameterFieldCount; ++i) sFields.mRows[i] = kFieldSources[i];
}

// The reference points into a static table and stays valid for the whole run. Before the build the
// row is all zeros, so mSize is 0 and EffectParameterTable::ComputeOffsets would give every buffer
// in a mask the same offset.
const EffectParameterIdInfo& GetEffectParameterIdInfo(int32_t id) {
  // assert is compiled out where NDEBUG is defined, so the caller has to keep the id in range. The
  // -1 of a failed lookup must be caught before it gets here.
  assert(IsEffectParameter(id));
  return sIdInfo[id];
}

// The result counts storage words of a table slot, not floats of a buffer: a buffer binding takes
// 2, the pointer and its second value, and a texture binding takes 1.
EffectValueTypeSize GetEffectValueTypeSize(int32_t type) {
  assert(type >= 0 && type < eEffectValue_Count);
  return sValueTypes[type];
}

// The index is a position in kFieldSources, neither a buffer id nor an offset. The
// sSkinningMatrices row of BufferSkinning_Low, index 97, can be reached only this way, because the
// search by name stops at index 96.
const EffectParameterField& GetEffectParameterField(int32_t index) {
  assert(index >= 0 && index < kEffectParameterFieldCount);
  return sFields.mRows[index];
}

// Linear, case-sensitive search that returns the first match. A name need not be unique:
// sSkinningMatrices stands in both skinning buffers and gives index 96, the BufferSkinning row.
// The row's mBufferId tells which buffer was found.
int32_t FindEffectParameterField(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kEffectParameterFieldCount; ++i) {
    const char* rowName = sFields.mRows[i].mpName;
    // Every name is null before the build, and strcmp must not be given null; this check turns
    // that state into a plain -1.
    if (rowName && std::strcmp(rowName, name) == 0) return i;
  }
  return -1;
}

// Reads the constant kIdSources instead of sIdInfo, so it does not depend on the build. An id out
// of range gives null here, where GetEffectParameterIdInfo would assert.
const char* GetEffectParameterName(int32_t id) {
  return IsEffectParameter(id) ? kIdSources[id].mpName : nullptr;
}

// Compares whole names and strips nothing: "Sampler_sPostInput" gives -1 here, while
// FindEffectParameterId takes the same text for Sampler_sPostInput0.
int32_t FindEffectParameterIdByName(const std::string& name) {
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    // No null check is needed because all 59 rows of kIdSources have a name; comparing a
    // std::string with a null pointer would be undefined.
    if (name == kIdSources[id].mpName) return id;
  }
  return -1;
}

// "samp_Sampler_sDiffuseMap" loses 5 characters, has no dot and is matched by the remaining 19;
// "BufferCamera.sViewport" is cut at the dot and matched by its first 12. The search reads
// sIdInfo, so every name gives -1 until the catalogue is built.
int32_t FindEffectParameterId(const char* name) {
  if (!name) return -1;
  // Shader tools name samplers "samp_<id name>" and members "<name>.<field>".
  const char* start = std::strncmp(name, "samp_", 5) == 0 ? name + 5 : name;
  // The text belongs to the caller and is not cut in place; only the length up to the dot is kept,
  // and the comparison below is limited to it.
  const char* dot = std::strrchr(start, '.');
  const size_t length = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
  // Ascending order settles names with a shared beginning: "BufferSkinning" fits both skinning
  // buffers and gives BufferSkinning because its row comes first.
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    const char* idName = sIdInfo[id].mpName;
    // strncmp stops where idName ends, so a text longer than the id name cannot match.
    // "BufferSkinning_Low" has 18 characters and differs from "BufferSkinning" at the 15th, so the
    // search goes on to the next row. A shorter text does match: "BufferSc" gives BufferScene.
    if (idName && std::strncmp(idName, start, length) == 0) return id;
  }
  return -1;
}

// The reverse of EffectParameterTable::ComputeOffsets, which writes -1 for each buffer missing
// from its mask. Bits are only added: what the mask held before stays set, sampler bits included,
// so a caller that wants just these buffers starts with an empty mask.
void EffectParameterMaskFromOffsets(const int32_t offsets[kEffectBufferParameterCount], EffectParameterMask& mask) {
  for (int32_t id = 0; id < kEffectBufferParameterCount; ++id) {
    // 0 is a real offset, the one the first buffer gets when counting starts at 0, so only a
    // negative value means absent.
    if (offsets[id] >= 0) mask.Set(id);
  }
}

// Counts buffers and samplers alike, which is also the number of entries
// EffectParameterTable::Init makes from the same mask.
int32_t CountEffectParameterIds(const EffectParameterMask& mask) {
  int32_t count = 0;
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) count += mask.Test(id) ? 1 : 0;
  return count;
}

// The names come out in id order, whatever order the bits were set in, and an empty mask gives an
// empty string.
String EffectParameterMaskToString(const EffectParameterMask& mask) {
  String text;
  bool first = true;
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    if (!mask.Test(id)) continue;
    // Written before each name but the first, so the text neither starts nor ends with a
    // separator.
    if (!first) text += ", ";
    first = false;
    // Names are null before the build and an empty one takes their place, so a mask of three ids
    // then gives just two separators.
    const char* name = sIdInfo[id].mpName ? sIdInfo[id].mpName : "";
    // Longer names are cut at the limit.
    text += String(name, name + strnlen(name, kEffectParameterNameLimit));
  }
  return text;
}
