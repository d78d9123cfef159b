// EffectParameterPackers: the block packers, the texture transform and the
// bone palettes (EffectParameterPackers.h).
#include "render/scene/EffectParameterPackers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/LinearHeap.h"
#include "platform/base/FrameTimer.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/RenderDevice.h"
#include "render/scene/LightingMath.h"
#include "scene/Camera.h"

namespace {

constexpr float kMinDivisor = 1e-6f;
constexpr float kMinFocalFactor = 0.001f;
// The brush's reference resolution, and the filter width it allows at it.
constexpr float kBrushReferenceSize = 320.0f;
constexpr float kBrushFilterWidth = kBrushReferenceSize * 0.00125f;

// A divisor held at least 1e-6 away from zero on its own side: a difference
// such as white - black may be negative on purpose (an inverted ramp), and
// only its vanishing must not reach the division.
float SignedDivisor(float x) {
  if (x >= kMinDivisor || x <= -kMinDivisor) return x;
  return x < 0.0f ? -kMinDivisor : kMinDivisor;
}

// A divisor that is a size or a distance: at least 1e-6.
float PositiveDivisor(float x) { return std::max(x, kMinDivisor); }

void Put4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

void PutColor(float* out, const Color& c) { Put4(out, c.r, c.g, c.b, c.a); }

// One tone curve: its lower segment, the upper minus the lower (the shader
// adds the difference past the knee) and the knee.
void PackToneCurve(float* toe, float* shoulder, float* cutoff, const TwoSegmentCurveParams& params) {
  TwoSegmentCurve curve;
  TwoSegmentCurve::Build(curve, params);
  for (int i = 0; i < 4; ++i) {
    toe[i] = curve.mSegment1[i];
    shoulder[i] = curve.mSegment2[i] - curve.mSegment1[i];
  }
  *cutoff = curve.mKnee;
}

}  // namespace

// --- BufferPost -------------------------------------------------------------------------------------

void PackPostParameters(float* out, const PostParameterInputs& in) {
  PackPostParameters(out, in, FrameTimer::Get().GetFrameTime());
}

void PackPostParameters(float* out, const PostParameterInputs& in, float frameTime) {
  const float w = PositiveDivisor(static_cast<float>(in.mWidth));
  const float h = PositiveDivisor(static_cast<float>(in.mHeight));
  const float far = PositiveDivisor(in.mFarClip);

  // FXAA: reciprocal frame sizes at the spans the filter samples.
  Put4(out + 0, -0.5f / w, -0.5f / h, 0.5f / w, 0.5f / h);
  Put4(out + 4, -2.0f / w, -2.0f / h, 2.0f / w, 2.0f / h);
  Put4(out + 8, 8.0f / w, 8.0f / h, -4.0f / w, -4.0f / h);
  Put4(out + 12, 1.0f, -1.0f, 0.25f, -0.25f);

  // Tone map: a rational curve above intensity 0.01, a linear ramp from the
  // black to the white point at or below it.
  const float intensity = in.mTonemapIntensity;
  const float white = in.mTonemapWhite;
  const float black = in.mTonemapBlack;
  if (intensity > 0.01f) {
    const float inv = 1.0f / intensity;
    const float o = (inv + white) / SignedDivisor(white - black);
    Put4(out + 16, o, inv + white - o * white, 0.0f, inv);
  } else {
    const float s = 1.0f / SignedDivisor(white - black);
    const float l = -black * s;
    Put4(out + 16, l, l, l, s);
  }
  PackToneCurve(out + 20, out + 24, out + 36,
                {in.mTonemapWhite, in.mTonemapBlack, in.mFilmicPivot, in.mFilmicShoulder, in.mFilmicToe});
  PackToneCurve(out + 28, out + 32, out + 37, {in.mFarWhite, in.mFarBlack, in.mFarPivot, in.mFarShoulder, in.mFarToe});

  out[38] = in.mBloomThreshold;
  out[39] = in.mBloomIntensity;

  const float levelScalar = 1.0f / SignedDivisor(in.mLevelsWhite - in.mLevelsBlack);
  out[40] = levelScalar;
  out[41] = -in.mLevelsBlack * levelScalar;
  out[42] = 1.0f / std::max(in.mLevelsIntensity, 0.01f);
  out[43] = in.mDepthOffset;

  // Depth of field: planes as fractions of the far plane; ramps in the
  // same units, narrowed by the focal factor when the field of view adjusts.
  out[44] = (in.mDofNear + in.mAutoFocusNear) / far;
  out[45] = (in.mDofFar + in.mAutoFocusFar) / far;
  float nearRamp = in.mFarClip / PositiveDivisor(in.mDofNearFalloff);
  float farRamp = in.mFarClip / PositiveDivisor(in.mDofFarFalloff);
  if (in.mFovAdjust) {
    const float focal = 1.0f / std::max(in.mFocalFactor, kMinFocalFactor);
    nearRamp *= focal;
    farRamp *= focal;
  }
  out[46] = nearRamp;
  out[47] = farRamp;
  out[48] = in.mDofNearMax;
  out[49] = in.mDofFarMax;
  out[50] = in.mDofVignetteMax;

  PutColor(out + 52, in.mVignetteTint);
  out[56] = in.mVignetteCenter;
  out[57] = std::max(in.mVignetteCorners - in.mVignetteCenter, 0.0f);
  out[58] = in.mVignetteFalloff;

  PutColor(out + 60, in.mRadialBlurTint);
  out[64] = in.mRadialBlurInRadius;
  out[65] = 1.0f / PositiveDivisor(in.mRadialBlurOutRadius - in.mRadialBlurInRadius);
  out[66] = in.mRadialBlurIntensity;
  out[67] = in.mRadialBlurScale;

  // Motion blur is tuned at 60 frames a second: the scale undoes longer frames.
  out[68] = 1.0f / PositiveDivisor(frameTime * 60.0f);
  out[69] = in.mMotionBlurIntensity;
  out[70] = in.mDepthScale;
}

// --- BufferBrush ------------------------------------------------------------------------------------

void PackBrushParameters(float* out, const BrushParameterInputs& in) {
  const float far = in.mFarClip;
  const float w = PositiveDivisor(static_cast<float>(in.mWidth));
  const float h = PositiveDivisor(static_cast<float>(in.mHeight));

  out[0] = in.mNearDetail * 10.0f;
  out[1] = in.mFarDetail * 10.0f;
  const float brushFar = in.mFarPlane / PositiveDivisor(far);
  out[2] = brushFar;
  out[3] = 1.0f / PositiveDivisor(brushFar);
  out[4] = in.mOutlineThreshold * 0.1f;
  out[5] = in.mOutlineColorThreshold;
  out[6] = in.mOutlineFalloff;
  out[7] = in.mNearOutlineScale;
  out[8] = in.mNearScale;
  out[9] = in.mFarScale;
  float farRamp = far / PositiveDivisor(in.mFarPlaneFalloff);
  if (in.mFovAdjust) farRamp *= 1.0f / std::max(in.mFocalFactor, kMinFocalFactor);
  out[10] = farRamp;
  out[11] = in.mFarPlaneMaxScale;
  // The filter's world size at the far plane, one reference pixel wide.
  out[12] = kBrushFilterWidth / SignedDivisor(2.0f * std::tan(in.mVerticalFov / 2.0f) * far);
  out[13] = kBrushFilterWidth / SignedDivisor(2.0f * std::tan(in.mHorizontalFov / 2.0f) * far);
  out[14] = kBrushReferenceSize / w;
  out[15] = kBrushReferenceSize / h;
  out[16] = in.mOutlineSize * 2.0f;
  out[17] = in.mFarScaleBoost * 5.0f;
}

// --- BufferScene ------------------------------------------------------------------------------------

void PackSceneParameters(float* out, const SceneParameterInputs& in) {
  PutColor(out + 0, in.mColourPlaneColour);
  PutColor(out + 4, in.mFogColour);
  for (int i = 0; i < 3; ++i) out[8 + i] = in.mShadowColour[i];
  out[11] = -1.0f;
  out[12] = in.mFogStart;
  out[13] = 1.0f / PositiveDivisor(in.mFogEnd - in.mFogStart);
  out[14] = in.mHdr ? 6.0f : 1.0f;
}

// --- BufferShadow -----------------------------------------------------------------------------------

Vector2 ComputePCFKernelOffset(float angle, float radius, float mapSize) {
  const float scale = radius / PositiveDivisor(mapSize);
  return Vector2(-std::sin(angle) * scale, std::cos(angle) * scale);
}

void PackShadowParameters(float* out, const ShadowApplyParams& in) {
  PackShadowParameters(out, in, RenderDevice::GetQualityLevel());
}

void PackShadowParameters(float* out, const ShadowApplyParams& in, int32_t qualityLevel) {
  const Matrix4 view = in.mpCamera ? in.mpCamera->GetViewMatrix() : Matrix4();
  // View space to the shadow map's space: back to world, then into the map.
  const Matrix4 m = view.Inverse() * in.mShadowMatrix;
  const Vector3 d = TransformDirection(view, in.mLightDirection);
  Put4(out + 0, -d.x, -d.y, -d.z, 0.0f);
  out[4] = 1.0f / PositiveDivisor(in.mMapSize);
  out[7] = qualityLevel == 1 ? in.mLightIntensity * 0.5f : in.mLightIntensity;
  for (int r = 0; r < 4; ++r) Put4(out + 8 + 4 * r, m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);

  // Four samples on a widening quarter-turn spiral, two to a register; the
  // last two registers of the kernel stay empty.
  for (int k = 0; k < 4; ++k) {
    const Vector2 o = ComputePCFKernelOffset(static_cast<float>(k) * (std::numbers::pi_v<float> / 2.0f),
                                             0.375f * static_cast<float>(k + 1), 1024.0f);
    out[24 + 2 * k] = o.x;
    out[24 + 2 * k + 1] = o.y;
  }
  for (int i = 32; i < 40; ++i) out[i] = 0.0f;

  for (int i = 0; i < 4; ++i) out[40 + i] = in.mGoboMatrix[i];
  out[44] = in.mGoboMatrix[4];
  out[45] = in.mGoboMatrix[5];
  out[46] = in.mMapRect.mX;
  out[47] = in.mMapRect.mY;
  out[48] = in.mMapRect.mWidth;
  out[49] = in.mMapRect.mHeight;
}

// --- BufferParticle ---------------------------------------------------------------------------------

void PackParticleParameters(float* out, int32_t sheetX, int32_t sheetY) {
  out[0] = static_cast<float>(sheetX);
  out[1] = static_cast<float>(sheetY);
}

// --- Texture transform ------------------------------------------------------------------------------

void BuildTextureTransform(float out[kTextureTransformFloats], const TextureTransformParams& in) {
  auto translation = [](const Vector2& p) { return MatrixTranslation(Vector3(p.x, p.y, 0.0f)); };

  // Shear about its origin: x' = x + sx (y - oy), y' = y + sy (x - ox).
  Matrix4 shear;
  shear.m[0][1] = in.mShear.y;
  shear.m[1][0] = in.mShear.x;
  shear.m[3][0] = -in.mShear.x * in.mShearOrigin.y;
  shear.m[3][1] = -in.mShear.y * in.mShearOrigin.x;

  const float halfAngle = in.mRotate * (std::numbers::pi_v<float> / 180.0f) / 2.0f;
  Quaternion rotation(0.0f, 0.0f, std::sin(halfAngle), std::cos(halfAngle));
  rotation.Normalize();

  Matrix4 m = translation(in.mScaleOrigin * -1.0f) * MatrixScaling(in.mScale.x, in.mScale.y, 1.0f) *
              translation(in.mScaleOrigin) * shear * translation(in.mRotateOrigin * -1.0f) *
              MatrixRotationQuaternion(rotation) * translation(in.mRotateOrigin);
  m.m[3][0] += in.mTranslate.x;
  m.m[3][1] += in.mTranslate.y;
  m = m * MatrixScalingTranslation(Vector3(in.mPostScale.x, in.mPostScale.y, 1.0f),
                                   Vector3(in.mPostTranslate.x, in.mPostTranslate.y, 0.0f));

  out[0] = m.m[0][0];
  out[1] = m.m[0][1];
  out[2] = m.m[1][0];
  out[3] = m.m[1][1];
  out[4] = m.m[3][0];
  out[5] = m.m[3][1];
}

// --- Bone palettes ----------------------------------------------------------------------------------

int32_t GetSkinningPaletteWordCount(int32_t bones) { return 12 * bones; }

float* AllocateSkinningPalette(LinearHeap* heap, int32_t words) {
  if (!heap || words <= 0) return nullptr;
  return static_cast<float*>(heap->Alloc(static_cast<size_t>(words) * sizeof(float), 4));
}

void WriteSkinningBone(float* palette, int32_t index, const Matrix4& matrix) {
  float* bone = palette + 12 * index;
  for (int r = 0; r < 3; ++r) Put4(bone + 4 * r, matrix.m[0][r], matrix.m[1][r], matrix.m[2][r], matrix.m[3][r]);
}

void PackSkinningPaletteIndexed(float* palette, const Matrix4* matrices, int32_t matrixCount,
                                const int32_t* indices, int32_t count, const Matrix4* then) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = indices[i];
    if (index < 0 || index >= matrixCount)
      WriteSkinningBone(palette, i, Matrix4());
    else
      WriteSkinningBone(palette, i, then ? matrices[index] * *then : matrices[index]);
  }
}

void PackSkinningPalette(float* palette, const Matrix4* matrices, int32_t count) {
  for (int32_t i = 0; i < count; ++i) WriteSkinningBone(palette, i, matrices[i]);
}

void WriteIdentitySkinningPalette(float* palette) {
  const Matrix4 identity;
  for (int32_t i = 0; i < kSkinningBones; ++i) WriteSkinningBone(palette, i, identity);
}

// --- Texture bits of a parameter mask ---------------------------------------------------------------

void EffectParameterTable::AddTextureInputBits(const EffectSamplerValue values[kEffectSamplerParameterCount],
                                               uint64_t& mask) {
  for (int32_t k = 0; k < kEffectSamplerParameterCount; ++k) {
    if (values[k].mKind != eBinding_None) mask |= uint64_t{1} << (kEffectBufferParameterCount + k);
  }
}
