// The standard parameter blocks.
#include "render/scene/RenderParameterBlocks.h"

#include <cmath>
#include <cstring>

#include "render/device/RenderDevice.h"
#include "render/scene/RenderInst.h"
#include "scene/Camera.h"

namespace {

// A zero size or an empty clip range gives 0 rather than an infinity that
// would poison every shader reading it.
float Inverse(float x) { return x != 0.0f ? 1.0f / x : 0.0f; }

// Copies all sixteen floats in memory order, row after row, so the next value in a block starts 16
// floats further on.
void WriteMatrix(float* out, const Matrix4& m) { std::memcpy(out, m.m, sizeof(m.m)); }

// The first three columns of a matrix, each written as a row of four floats.
void WriteColumns3x4(float* out, const Matrix4& m) {
  // The fourth column is dropped and the translation row ends up last in each group: m[3][0] lands
  // in out[3], m[3][1] in out[7] and m[3][2] in out[11].
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

}  // namespace

// Leaves mViewport and the target size untouched; the caller sets those, and until then the values
// scaled by them come out as 0.
void RenderCameraParams::Fill(Camera& camera) {
  mViewMatrix = camera.GetViewMatrix();
  mPrevViewMatrix = camera.GetPreviousViewMatrix();
  mProjectionMatrix = camera.GetProjectionMatrix();
  mPosition = camera.mTransform.mTrans;
  mNearClip = camera.mNearClip;
  mFarClip = camera.mFarClip;
  mAspect = camera.mAspectRatio > 0.0f ? camera.mAspectRatio : RenderDevice::GetDefaultAspect();
  mExposure = camera.mExposure;
  // The horizontal angle is the first argument, the reverse of the order in which the struct
  // declares the two.
  camera.GetFieldOfView(mHorizontalFOV, mVerticalFOV);
}

const RenderObjectParams& RenderObjectParams::GetDefault() {
  static const RenderObjectParams defaults;
  return defaults;
}

namespace {

// Fills one camera block from p. The offsets run without a gap from 0 to 107, so a value added at
// the end needs a larger kBufferCameraFloats. Divisions go through Inverse, so a zero target, clip
// range or field of view yields 0.
void WriteCameraBlock(float* s, const RenderCameraParams& p, int32_t gameWidth, int32_t gameHeight) {
  std::memset(s, 0, sizeof(float) * kBufferCameraFloats);
  const float w = static_cast<float>(p.mTargetWidth), h = static_cast<float>(p.mTargetHeight);
  // Full height of the view at distance 1; a field of view of 90 degrees gives 2 * tan(45 degrees)
  // = 2.
  const float tv = 2.0f * std::tan(p.mVerticalFOV * 0.5f);
  const float th = 2.0f * std::tan(p.mHorizontalFOV * 0.5f);
  const float n = p.mNearClip, f = p.mFarClip;
  const Matrix4& v = p.mViewMatrix;
  WriteMatrix(s + 0, v * p.mProjectionMatrix);                              // sViewProjectionMatrix
  // Vectors multiply from the left here (view * projection), so the dot product of (x, y, z, 1)
  // with this third column is the view-space z.
  for (int32_t r = 0; r < 4; ++r) s[16 + r] = v.m[r][2];                   // sTransposeViewZ
  s[20] = tv;                                                              // sCameraParams
  s[21] = th;
  s[22] = p.mAspect;
  s[23] = f;
  s[24] = p.mPosition.x;                                                   // sCameraPosition
  s[25] = p.mPosition.y;
  s[26] = p.mPosition.z;
  s[27] = 200.0f * tv * Inverse(w);                                        // sSharpDetailFilter
  // Pixels become fractions of the target, size before offset: a viewport 960 wide at x 480 in a
  // 1920 target gives 0.5 in s[28] and 0.25 in s[30].
  s[28] = static_cast<float>(p.mViewport.mWidth) * Inverse(w);             // sViewport
  s[29] = static_cast<float>(p.mViewport.mHeight) * Inverse(h);
  s[30] = static_cast<float>(p.mViewport.mX) * Inverse(w);
  s[31] = static_cast<float>(p.mViewport.mY) * Inverse(h);
  s[32] = Inverse(w);                                                      // sBackbufferParams
  s[33] = Inverse(h);
  s[34] = Inverse(w);
  s[35] = -Inverse(h);
  s[36] = Inverse(static_cast<float>(gameWidth));                          // sInvGameSize
  s[37] = Inverse(static_cast<float>(gameHeight));
  s[38] = Inverse(tv * f * 800.0f);                                        // sCameraFilterSize
  s[39] = Inverse(th * f * 800.0f);
  WriteMatrix(s + 40, p.mProjectionMatrix);                                // sProjectionMatrix
  WriteMatrix(s + 56, v);                                                  // sViewMatrix
  WriteMatrix(s + 72, v.Inverse());                                        // sInvViewMatrix
  WriteMatrix(s + 88, p.mPrevViewMatrix * p.mProjectionMatrix);            // sPrevViewProjectionMatrix
  // For near 1 and far 101 the pair is 1.01 and -0.01. Equal clips make both 0.
  s[104] = f * Inverse(f - n);                                             // sUnprojectDepthParam
  s[105] = -n * Inverse(f - n);
  // Exposure is in stops, so 1 stop gives the factors 2 and 0.5, and 0 gives 1 for both.
  s[106] = std::exp2(p.mExposure);                                         // sExposure
  s[107] = std::exp2(-p.mExposure);                                        // sInvExposure
}

}  // namespace

// The game size comes from the device, not from the params, and may differ from the camera's
// target size.
void SetCameraParameterBuffer(float* s, const RenderCameraParams& p) {
  int32_t gameWidth = 0, gameHeight = 0;
  RenderDevice::GetViewportSize(gameWidth, gameHeight);
  WriteCameraBlock(s, p, gameWidth, gameHeight);
}

const float* GetDefaultCameraParameterBuffer() {
  struct Defaults {
    float mBlock[kBufferCameraFloats];
    Defaults() { WriteCameraBlock(mBlock, RenderCameraParams(), 0, 0); }
  };
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned pointer stays valid.
  static const Defaults defaults;
  return defaults.mBlock;
}

void RenderInst::SetWorldMatrixParams(float* s, const Matrix4& world, const RenderObjectParams& o) {
  WriteColumns3x4(s + 0, world);                                           // sWorldMatrix
  // The order of the product matters: with vectors on the left, mPrevWorld[0] is applied first.
  WriteColumns3x4(s + 12, o.mPrevWorld[0] * o.mPrevWorld[1]);              // sPrevWorldMatrix
  s[24] = o.mBrushNearDetail * 10.0f;                                      // sObjectBrushNearDetailBias
  s[25] = o.mBrushFarDetail * 10.0f;                                       // sObjectBrushFarDetailBias
  // Halved and clamped so that the boost flag fits in the same float: a brush scale of 0.6 gives
  // 0.3, or 0.8 with the boost, and 1.4 is held at 0.5, or 1.0 with it.
  const float scale = std::fmin(std::fmax(o.mBrushScale * 0.5f, 0.0f), 0.5f);
  s[26] = scale + (o.mbBrushScaleBoost ? 0.5f : 0.0f);                     // sObjectBrushScale
  s[27] = o.mbNoVertexBrushScale ? 0.0f : 1.0f;                            // sObjectBrushScaleByVertex
  s[28] = o.mbReceiveShadowsDoubleSided ? 1.0f : 0.0f;                     // sRecieveShadowsDoublesided
}

// Writes ten floats from s[0] on, so the storage must have room for them; clipPlane must hold
// four.
void RenderInst::FillParameterBlock40(float* s, const Color& color, const float clipPlane[4]) {
  s[0] = color.r;                                                          // sSimpleColor
  s[1] = color.g;
  s[2] = color.b;
  s[3] = color.a;
  for (int32_t i = 0; i < 4; ++i) s[4 + i] = clipPlane[i];                 // sClipPlane
  s[8] = 0.0f;                                                             // sTextSmoothness
  s[9] = 0.0f;                                                             // sMipLevel
}

// The source must hold all twelve floats of the block and must not overlap the storage, as memcpy
// requires.
void CopySimpleParameters(float* storage, const float* source) {
  std::memcpy(storage, source, sizeof(float) * kBufferSimpleFloats);
}
