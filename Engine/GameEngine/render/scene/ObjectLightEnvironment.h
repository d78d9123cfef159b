// ObjectLightEnvironment: the "BufferLights" block of one lit object. Up to
// four lights (the light-group instance's slots) are handed to the shaders
// one by one, with distance falloff, wrap-around, diffuse, specular and rim
// colours; everything else that lights the object (what a slot's weight
// leaves over, the extra and directional lights, the light probe and the
// ambient colour) is folded into nine spherical-harmonic colour terms. The
// call also picks the primary rim light and answers which lighting features
// the block uses, from which the caller picks shader variants.
//
// Per-light vectors: each float4 holds one component per slot, slot s in
// component 3 - s.
//
// Free functions; nothing here allocates, locks or keeps state. Threads:
// main thread (the block is written straight into the frame).
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Matrix4.h"

class LightGroupInstance;

// Block layout, in floats.
namespace ObjectLights {
constexpr int32_t kBlockFloats = 148;
constexpr int32_t kMinDistance = 0;
constexpr int32_t kInvDeltaDistance = 4;
constexpr int32_t kPositionX = 8;
constexpr int32_t kPositionY = 12;
constexpr int32_t kPositionZ = 16;
constexpr int32_t kSHParam0 = 20;
constexpr int32_t kSHParam123 = 24;
constexpr int32_t kSHParam45678 = 36;
constexpr int32_t kWrapAroundA = 56;
constexpr int32_t kWrapAroundB = 60;
constexpr int32_t kToonOpacity = 64;
constexpr int32_t kAmbientOcclusion = 68;
constexpr int32_t kColorCorrection = 72;
constexpr int32_t kLight0Color = 76;
constexpr int32_t kLight0SpecularColor = 80;
constexpr int32_t kPrimaryRimDirection = 84;
constexpr int32_t kPrimaryRimWrapAround = 87;
constexpr int32_t kPrimaryRimColor = 88;
constexpr int32_t kPrimaryRimOcclusion = 91;
constexpr int32_t kColorR = 92;
constexpr int32_t kColorG = 96;
constexpr int32_t kColorB = 100;
constexpr int32_t kSpecularColorR = 104;
constexpr int32_t kSpecularColorG = 108;
constexpr int32_t kSpecularColorB = 112;
constexpr int32_t kRimColorR = 116;
constexpr int32_t kRimColorG = 120;
constexpr int32_t kRimColorB = 124;
constexpr int32_t kRimWrapAround = 128;
constexpr int32_t kRimOcclusion = 132;
constexpr int32_t kReflectionSHParams = 136;
constexpr int32_t kReflectionColor = 140;
constexpr int32_t kReflectionMipCount = 143;
constexpr int32_t kLightmapSpecularPosition = 144;
constexpr int32_t kLightmapSpecularIntensity = 147;

// Answered feature bits (the lighting variance bits of the same meaning).
enum : uint32_t {
  eFeature_Diffuse = 0x1,
  eFeature_Specular = 0x2,
  eFeature_SH = 0x4,
  eFeature_Rim = 0x10,
  eFeature_LightmapSpecular = 0x20,
};
}  // namespace ObjectLights

// What the caller knows of the object beyond its lights.
struct ObjectLightParams {
  Matrix4 mWorld;                                           // the object's world matrix
  Color mAmbient = Color(0.0f, 0.0f, 0.0f, 0.0f);
  Color mProbeTint = Color(0.0f, 0.0f, 0.0f, 0.0f);         // red, green and blue used
  float mProbeIntensity = 0.0f;
  float mProbeSaturation = 1.0f;                            // 1 keeps colours, 0 makes them grey
  const float (*mpProbe)[4] = nullptr;                      // 9 SH colour terms, or null
  Color mReflectionTint = Color(0.0f, 0.0f, 0.0f, 0.0f);
  float mReflectionIntensity = 0.0f;
  int32_t mReflectionMapSize = 0;                           // edge in texels
  float mReflectionScale = 0.0f;                            // 6 when the object shows a reflection map
  bool mbOnlyDynamicOnLightmap = false;                     // light-mapped surfaces: dynamic lights only
};

// Fills the 148-float block from the instance's lights; answers the feature bits.
uint32_t BuildObjectLightEnvironment(float* block, LightGroupInstance& lights, const ObjectLightParams& params);
// All zero except "sSHParam0" = colour (unlit objects).
void ClearObjectLightEnvironment(float* block, const Color& colour);
// The default block, read by draws whose chain holds no lights block: all
// zero except the alphas of the nine SH terms, "sLight0Color" and
// "sLight0SpecularColor", which are 1. Built once, never written after.
const float* GetDefaultObjectLightEnvironment();
