// EffectParameterPackers: the writers that turn scene, camera and effect
// settings into the float blocks the scene shaders read: "BufferPost",
// "BufferBrush", "BufferScene", "BufferShadow", "BufferParticle" and the bone
// palettes of "BufferSkinning"; the 2-D texture transform of mesh textures
// and projected light textures; and the texture bits of a draw's parameter
// mask.
//
// Each packer takes a plain input record (filled by its caller from the
// after-effect module, the scene, the camera or the shadow set-up) and
// writes into a block the caller got from an EffectParameterTable. Offsets
// count floats from the start of the block and are a contract with the
// shaders. A packer writes only its own floats: the catalogue's blocks are
// rounded up to whole four-float registers (72 floats for the 71 of
// "BufferPost", 52 for the 50 of "BufferShadow", ...) and the rounding, like
// the unused floats 51 and 59 of "BufferPost", keeps whatever the block held
// (zero in a fresh frame block).
//
// Every divisor that settings can bring to zero is held away from it
// (1e-6, or 0.001 for the focal factor), so degenerate settings give large
// but finite values, never infinities or NaN.
//
// Threads: the main thread, into storage of the frame being filled.
// Nothing here locks or throws; only AllocateSkinningPalette allocates.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "core/Vector.h"

class Camera;
class LinearHeap;

// Floats each packer writes (the blocks the caller passes may be longer).
constexpr int32_t kPostParameterFloats = 71;
constexpr int32_t kBrushParameterFloats = 18;
constexpr int32_t kSceneParameterFloats = 15;
constexpr int32_t kShadowParameterFloats = 50;
constexpr int32_t kParticleParameterFloats = 2;
constexpr int32_t kSkinningBones = 64;       // "BufferSkinning"
constexpr int32_t kSkinningBonesLow = 28;    // "BufferSkinning_Low"
constexpr int32_t kTextureTransformFloats = 6;

// What the post block is made from: the after-effect settings of the scene
// pass and the camera's. Fields of effects that are off stay 0.
struct PostParameterInputs {
  float mDepthScale = 1.0f;
  float mDepthOffset = 0.0f;
  float mLevelsWhite = 0.0f;            // "FX Levels White Point"
  float mLevelsBlack = 0.0f;            // "FX Levels Black Point"
  float mLevelsIntensity = 0.0f;        // "FX Levels Intensity"
  float mTonemapIntensity = 0.0f;       // "FX Tonemap Intensity"
  float mTonemapWhite = 0.0f;           // "FX Tonemap White Point"
  float mTonemapBlack = 0.0f;           // "FX Tonemap Black Point"
  float mFilmicPivot = 0.0f;            // "FX Tonemap Filmic Pivot"
  float mFilmicShoulder = 0.0f;         // "FX Tonemap Filmic Shoulder Intensity"
  float mFilmicToe = 0.0f;              // "FX Tonemap Filmic Toe Intensity"
  float mFarWhite = 0.0f;               // "FX Tonemap Far White Point"
  float mFarBlack = 0.0f;               // "FX Tonemap Far Black Point"
  float mFarPivot = 0.0f;               // "FX Tonemap Far Filmic Pivot"
  float mFarShoulder = 0.0f;            // "FX Tonemap Far Filmic Shoulder Intensity"
  float mFarToe = 0.0f;                 // "FX Tonemap Far Filmic Toe Intensity"
  float mBloomThreshold = 0.0f;         // "FX Bloom Threshold"
  float mBloomIntensity = 0.0f;         // "FX Bloom Intensity"
  float mDofNear = 0.0f;                // "FX DOF Near"
  float mDofFar = 0.0f;                 // "FX DOF Far"
  float mAutoFocusNear = 0.0f;          // offsets found by the camera's auto focus
  float mAutoFocusFar = 0.0f;
  float mDofNearFalloff = 0.0f;         // "FX DOF Near Falloff"
  float mDofFarFalloff = 0.0f;          // "FX DOF Far Falloff"
  float mDofNearMax = 0.0f;             // "FX DOF Near Max"
  float mDofFarMax = 0.0f;              // "FX DOF Far Max"
  float mDofVignetteMax = 0.0f;         // "FX DOF Vignette Max"
  Color mVignetteTint = Color(0.0f, 0.0f, 0.0f, 0.0f);  // "FX Vignette Tint"
  float mVignetteFalloff = 0.0f;        // "FX Vignette Falloff"
  float mVignetteCenter = 0.0f;         // "FX Vignette Center"
  float mVignetteCorners = 0.0f;        // "FX Vignette Corners"
  Color mRadialBlurTint = Color(0.0f, 0.0f, 0.0f, 0.0f);  // the camera's radial blur
  float mRadialBlurInRadius = 0.0f;
  float mRadialBlurOutRadius = 0.0f;
  float mRadialBlurIntensity = 0.0f;
  float mRadialBlurScale = 0.0f;
  float mFarClip = 0.0f;                // the camera's far plane
  float mFocalFactor = 0.0f;            // the camera's 1 / (2 tan(fov / 2))
  int32_t mWidth = 0;                   // the view in pixels
  int32_t mHeight = 0;
  uint8_t mFovAdjust = 0;               // "FX DOF FOV Adjust Enabled"
  float mMotionBlurIntensity = 0.0f;    // the camera's "FX Motion Blur Intensity"
};

// What the brush block is made from: the scene's brush settings and the camera.
struct BrushParameterInputs {
  float mOutlineSize = 0.0f;            // "FX Brush Outline Size"
  float mOutlineThreshold = 0.0f;       // "FX Brush Outline Threshold"
  float mOutlineColorThreshold = 0.0f;  // "FX Brush Outline Color Threshold"
  float mOutlineFalloff = 0.0f;         // "FX Brush Outline Falloff"
  float mNearOutlineScale = 0.0f;       // "FX Brush Near Outline Scale"
  float mFarPlane = 0.0f;               // "FX Brush Far Plane"
  float mFarPlaneFalloff = 0.0f;        // "FX Brush Far Plane Falloff"
  float mNearScale = 0.0f;              // "FX Brush Near Scale"
  float mNearDetail = 0.0f;             // "FX Brush Near Detail"
  float mFarScale = 0.0f;               // "FX Brush Far Scale"
  float mFarDetail = 0.0f;              // "FX Brush Far Detail"
  float mFarPlaneMaxScale = 0.0f;       // "FX Brush Far Plane Max Scale"
  float mFarScaleBoost = 0.0f;          // "FX Brush Far Scale Boost"
  float mFarClip = 0.0f;                // the camera's far plane
  float mFocalFactor = 0.0f;            // the camera's 1 / (2 tan(fov / 2))
  float mVerticalFov = 0.0f;            // radians
  float mHorizontalFov = 0.0f;          // radians
  int32_t mWidth = 0;                   // the view in pixels
  int32_t mHeight = 0;
  uint8_t mFovAdjust = 0;               // "FX DOF FOV Adjust Enabled"
};

// What a scene block is made from (the scene's settings, or a mesh's own fog).
struct SceneParameterInputs {
  Color mFogColour = Color(0.0f, 0.0f, 0.0f, 0.0f);
  Color mColourPlaneColour = Color(0.0f, 0.0f, 0.0f, 0.0f);
  float mShadowColour[3] = {};
  float mUnused = 0.0f;                 // carried with the record, not packed
  float mFogStart = 0.0f;
  float mFogEnd = 0.0f;
  uint8_t mHdr = 0;
};

// Where a shadow map lies in its texture, in texels.
struct ShadowMapRect {
  float mX = 0.0f;
  float mY = 0.0f;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
};

// What one shadow apply draw's block is made from.
struct ShadowApplyParams {
  Camera* mpCamera = nullptr;           // whose view space the shader works in; null: identity view
  Matrix4 mShadowMatrix;                // world space to the shadow map's space
  float mGoboMatrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};  // the projected texture's 2-D transform
  Vector3 mLightDirection;              // world space
  ShadowMapRect mMapRect;
  float mLightIntensity = 0.0f;
  float mMapSize = 0.0f;                // texels across the shadow-map texture
};

// The settings of a 2-D texture transform, in their stored order.
struct TextureTransformParams {
  Vector2 mTranslate;
  Vector2 mScale = Vector2(1.0f, 1.0f);
  Vector2 mScaleOrigin;
  Vector2 mShear;
  Vector2 mShearOrigin;
  float mRotate = 0.0f;                 // degrees
  Vector2 mRotateOrigin;
  Vector2 mPostTranslate;
  Vector2 mPostScale = Vector2(1.0f, 1.0f);
};

// --- The block packers ------------------------------------------------------------------------------
// "BufferPost"; the motion-blur scale comes from the engine frame timer's
// time of the current frame, or from frameTime (seconds) in the second form.
void PackPostParameters(float* out, const PostParameterInputs& in);
void PackPostParameters(float* out, const PostParameterInputs& in, float frameTime);
void PackBrushParameters(float* out, const BrushParameterInputs& in);      // "BufferBrush"
void PackSceneParameters(float* out, const SceneParameterInputs& in);      // "BufferScene"
// "BufferShadow"; the light is halved at the device's quality level 1, or at
// qualityLevel 1 in the second form.
void PackShadowParameters(float* out, const ShadowApplyParams& in);
void PackShadowParameters(float* out, const ShadowApplyParams& in, int32_t qualityLevel);
void PackParticleParameters(float* out, int32_t sheetX, int32_t sheetY);   // "BufferParticle"

// One PCF sample offset: (-sin(angle), cos(angle)) * radius / mapSize.
Vector2 ComputePCFKernelOffset(float angle, float radius, float mapSize);

// The six floats (m00, m01, m10, m11, tx, ty) of a texture transform.
void BuildTextureTransform(float out[kTextureTransformFloats], const TextureTransformParams& in);

// --- Bone palettes --------------------------------------------------------------------------------
// A bone is three float4 rows (m[0][r], m[1][r], m[2][r], m[3][r]) for
// r = 0, 1, 2: the transpose of its row-vector matrix without the last
// column, the translation in the fourth components.
int32_t GetSkinningPaletteWordCount(int32_t bones);                         // 12 per bone
float* AllocateSkinningPalette(LinearHeap* heap, int32_t words);            // frame memory; null on failure
void WriteSkinningBone(float* palette, int32_t index, const Matrix4& matrix);
// Bone i from matrices[indices[i]], followed by `then` when given; an index
// outside [0, matrixCount) gives an identity bone instead of a read past the
// matrices.
void PackSkinningPaletteIndexed(float* palette, const Matrix4* matrices, int32_t matrixCount,
                                const int32_t* indices, int32_t count, const Matrix4* then = nullptr);
void PackSkinningPalette(float* palette, const Matrix4* matrices, int32_t count);  // bone i from matrices[i]
void WriteIdentitySkinningPalette(float* palette);                          // 64 identity bones
