// The effect parameter packers: known values at their fixed offsets, the
// floats each packer leaves alone, finite blocks from degenerate settings,
// the texture transform, bone palettes and the texture bits of a table key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterTable.h"
#include "render/scene/EffectParameterPackers.h"
#include "scene/Camera.h"

namespace {

// Chosen to be exactly representable as a float, so an unwritten float can be recognised with ==
// rather than a tolerance.
constexpr float kSentinel = 12345.0f;
// Absolute tolerance, suited to values around 1 or smaller. Larger or derived values below use
// their own tolerance.
constexpr float kTol = 1e-6f;

// A block as long as the catalogue's (whole registers), filled with a value
// no packer writes, so the floats a packer leaves alone show.
std::vector<float> Block(int32_t floats) { return std::vector<float>(static_cast<size_t>(floats), kSentinel); }

// Checks as many floats as the list holds and ignores what follows, so gaps and padding need their
// own sentinel checks. A tolerance of 0 demands equal values, though -0 still matches 0.
void ExpectFloats(const float* actual, std::initializer_list<float> expected, float tol, const std::string& what) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(actual[i], e, tol) << what << " [" << i << "]";
    ++i;
  }
}

// Baseline for the known-value cases. The far clip of 100 keeps the depth-of-field quotients
// round, and both whites are 1 so a case that sets neither still has a usable white-to-black
// range.
PostParameterInputs View1280x720() {
  PostParameterInputs in;
  in.mWidth = 1280;
  in.mHeight = 720;
  in.mFarClip = 100.0f;
  in.mTonemapWhite = 1.0f;
  in.mLevelsWhite = 1.0f;
  return in;
}

TEST(EffectParameterPackersTest, PostBlockKnownValues) {
  // FXAA reciprocal frame at 1280 x 720.
  std::vector<float> block = Block(72);
  PackPostParameters(block.data(), View1280x720(), 1.0f / 60.0f);
  // Half a pixel each way: 0.5 / 1280 = 0.000390625 and 0.5 / 720 = 0.000694444. The tolerance is
  // 1e-9 because the values themselves are so small.
  ExpectFloats(&block[0], {-0.000390625f, -0.000694444f, 0.000390625f, 0.000694444f}, 1e-9f, "RcpFrameOpt");
  ExpectFloats(&block[4], {-2.0f / 1280, -2.0f / 720, 2.0f / 1280, 2.0f / 720}, 1e-9f, "RcpFrameOpt2");
  ExpectFloats(&block[8], {8.0f / 1280, 8.0f / 720, -4.0f / 1280, -4.0f / 720}, 1e-9f, "360RcpFrameOpt2");
  ExpectFloats(&block[12], {1.0f, -1.0f, 0.25f, -0.25f}, 0.0f, "360ConstDir");
  // The scale is the ratio of a sixtieth of a second to the frame time, so this frame gives 1.
  EXPECT_NEAR(block[68], 1.0f, 1e-5f) << "motion blur scale at 60 frames a second";
  EXPECT_EQ(block[70], 1.0f) << "depth scale";

  // The written floats: all 71 except 51 and 59; 71 is the register's rounding.
  for (int i = 0; i < 72; ++i) {
    // Relies on the block having been packed only once since it was filled. Writing one of the
    // gaps fails here just as skipping a float that should be written does.
    const bool untouched = i == 51 || i == 59 || i == 71;
    EXPECT_EQ(block[i] == kSentinel, untouched) << "float " << i;
  }

  // One setting change and the run of floats it should produce, starting at mOffset. The setter is
  // a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case {
    const char* mName;
    void (*mSet)(PostParameterInputs&);
    int mOffset;
    std::vector<float> mExpected;
  };
  // In the ramp cases a scale and an offset map black to 0 and white to 1. For 0.2 to 0.7 the
  // scale is 1 / 0.5 = 2 and the offset -0.2 / 0.5 = -0.4, so 0.2 gives 0 and 0.7 gives 1. The
  // tone map holds the offset three times and then the scale; levels hold the scale first, then
  // the offset, then the reciprocal of the intensity.
  const Case cases[] = {
      {"tone map at intensity 0.005 is a linear ramp",
       [](PostParameterInputs& in) { in.mTonemapIntensity = 0.005f, in.mTonemapWhite = 1, in.mTonemapBlack = 0; },
       16, {0, 0, 0, 1}},
      {"tone map at intensity 2",
       [](PostParameterInputs& in) { in.mTonemapIntensity = 2, in.mTonemapWhite = 1, in.mTonemapBlack = 0; },
       16, {1.5f, 0, 0, 0.5f}},
      {"tone map ramp from black 0.2 to white 0.7",
       [](PostParameterInputs& in) { in.mTonemapIntensity = 0, in.mTonemapWhite = 0.7f, in.mTonemapBlack = 0.2f; },
       16, {-0.4f, -0.4f, -0.4f, 2.0f}},
      {"near tone curve x, x: toe, shoulder minus toe, cutoff",
       [](PostParameterInputs& in) { in.mTonemapWhite = 1, in.mFilmicPivot = 0.5f, in.mFilmicToe = 1; },
       20, {0.5f, 0, 0, 0.5f, 0, 0, 0, 0}},
      {"near cutoff", [](PostParameterInputs& in) { in.mTonemapWhite = 1, in.mFilmicPivot = 0.5f; }, 36, {0.5f}},
      {"far tone curve and cutoff",
       [](PostParameterInputs& in) { in.mFarWhite = 1, in.mFarPivot = 0.25f, in.mFarToe = 1; },
       28, {0.25f, 0, 0, 0.25f}},
      {"far cutoff", [](PostParameterInputs& in) { in.mFarWhite = 1, in.mFarPivot = 0.25f; }, 37, {0.25f}},
      {"bloom copied", [](PostParameterInputs& in) { in.mBloomThreshold = 0.75f, in.mBloomIntensity = 2; }, 38,
       {0.75f, 2}},
      {"levels 0.2 to 0.7, intensity 0 held at 0.01",
       [](PostParameterInputs& in) { in.mLevelsWhite = 0.7f, in.mLevelsBlack = 0.2f, in.mLevelsIntensity = 0; },
       40, {2.0f, -0.4f, 100.0f}},
      {"levels intensity 4", [](PostParameterInputs& in) { in.mLevelsIntensity = 4; }, 42, {0.25f}},
      {"depth offset", [](PostParameterInputs& in) { in.mDepthOffset = 0.125f; }, 43, {0.125f}},
      {"depth of field planes over the far plane, ramps, maxima",
       [](PostParameterInputs& in) {
         // The plane distance and the auto-focus distance are added before dividing by the far
         // clip: (4 + 1) / 100 = 0.05 and (20 + 5) / 100 = 0.25.
         in.mDofNear = 4, in.mAutoFocusNear = 1, in.mDofFar = 20, in.mAutoFocusFar = 5;
         // A falloff becomes a ramp as far clip over falloff: 100 / 4 = 25 and 100 / 50 = 2. The
         // three maxima pass through unchanged.
         in.mDofNearFalloff = 4, in.mDofFarFalloff = 50, in.mDofNearMax = 0.5f, in.mDofFarMax = 0.75f,
         in.mDofVignetteMax = 0.25f;
       },
       44, {0.05f, 0.25f, 25.0f, 2.0f, 0.5f, 0.75f, 0.25f}},
      {"field-of-view adjust divides the ramps by the focal factor",
       [](PostParameterInputs& in) {
         // Same falloffs as the case before, so the ramps of 25 and 2 become 12.5 and 1 once
         // divided by the focal factor of 2.
         in.mDofNearFalloff = 4, in.mDofFarFalloff = 50, in.mFovAdjust = 1, in.mFocalFactor = 2;
       },
       46, {12.5f, 1.0f}},
      {"focal factor held at 0.001",
       [](PostParameterInputs& in) { in.mDofNearFalloff = 100, in.mFovAdjust = 1, in.mFocalFactor = 0; }, 46,
       {1000.0f}},
      {"vignette", [](PostParameterInputs& in) {
         // Float 57 is the distance from centre to corners, 1 - 0.25 = 0.75, and not the corner
         // value itself. The next case shows that this range stops at 0 instead of going negative.
         in.mVignetteTint = Color(0.1f, 0.2f, 0.3f, 0.4f), in.mVignetteCenter = 0.25f, in.mVignetteCorners = 1,
         in.mVignetteFalloff = 2;
       },
       52, {0.1f, 0.2f, 0.3f, 0.4f, 0.25f, 0.75f, 2.0f}},
      {"vignette range 0 when the corners are inside the centre",
       [](PostParameterInputs& in) { in.mVignetteCenter = 0.8f, in.mVignetteCorners = 0.3f; }, 57, {0.0f}},
      {"radial blur", [](PostParameterInputs& in) {
         // Float 65 is the reciprocal of the ring's width, 1 / (0.75 - 0.25) = 2. The outer radius
         // itself is not stored.
         in.mRadialBlurTint = Color(1, 0, 0, 1), in.mRadialBlurInRadius = 0.25f, in.mRadialBlurOutRadius = 0.75f,
         in.mRadialBlurIntensity = 1.5f, in.mRadialBlurScale = 3;
       },
       60, {1, 0, 0, 1, 0.25f, 2.0f, 1.5f, 3.0f}},
      {"motion blur intensity", [](PostParameterInputs& in) { in.mMotionBlurIntensity = 0.6f; }, 69, {0.6f}},
      {"depth scale", [](PostParameterInputs& in) { in.mDepthScale = 0.5f; }, 70, {0.5f}},
  };
  // Inputs and block are rebuilt for each case, so no setting carries over and a float that was
  // not written shows up as the sentinel.
  for (const Case& c : cases) {
    PostParameterInputs in = View1280x720();
    c.mSet(in);
    std::vector<float> b = Block(72);
    PackPostParameters(b.data(), in, 1.0f / 60.0f);
    for (size_t i = 0; i < c.mExpected.size(); ++i) {
      // Absolute below 1 and relative above it. The expected 1000 is allowed an error of 0.01,
      // while an expected 0 still gets 1e-5.
      const float tol = 1e-5f * std::max(1.0f, std::fabs(c.mExpected[i]));
      EXPECT_NEAR(b[c.mOffset + i], c.mExpected[i], tol) << c.mName << " [" << c.mOffset + i << "]";
    }
  }

  // A 30-frame second doubles the frame, so the blur scale halves.
  PackPostParameters(block.data(), View1280x720(), 1.0f / 30.0f);
  EXPECT_NEAR(block[68], 0.5f, 1e-5f);
}

TEST(EffectParameterPackersTest, BrushSceneAndParticleBlockKnownValues) {
  // The settings from the outline size to the far clip all differ from one another, so values
  // swapped between two of them would show in the block.
  BrushParameterInputs brush;
  brush.mOutlineSize = 1.5f;
  brush.mOutlineThreshold = 3.0f;
  brush.mOutlineColorThreshold = 0.4f;
  brush.mOutlineFalloff = 0.6f;
  brush.mNearOutlineScale = 0.7f;
  brush.mFarPlane = 50.0f;
  brush.mFarPlaneFalloff = 25.0f;
  brush.mNearScale = 1.25f;
  brush.mNearDetail = 0.5f;
  brush.mFarScale = 2.5f;
  brush.mFarDetail = 0.25f;
  brush.mFarPlaneMaxScale = 4.0f;
  brush.mFarScaleBoost = 0.2f;
  brush.mFarClip = 100.0f;
  // The two angles are picked so that the view is 1 high and 4 wide at unit distance. The same one
  // to four shows in floats 13 and 12, 0.001 and 0.004.
  brush.mVerticalFov = 2.0f * std::atan(0.5f);     // 2 tan(v/2) = 1
  brush.mHorizontalFov = 2.0f * std::atan(2.0f);   // 2 tan(h/2) = 4
  brush.mWidth = 1280;
  brush.mHeight = 720;
  std::vector<float> b = Block(20);
  PackBrushParameters(b.data(), brush);
  ExpectFloats(b.data(),
               {5.0f, 2.5f, 0.5f, 2.0f, 0.3f, 0.4f, 0.6f, 0.7f, 1.25f, 2.5f, 4.0f, 4.0f, 0.004f, 0.001f, 0.25f,
                0.444444f, 3.0f, 1.0f},
               1e-5f, "brush");
  // The packer writes 18 floats; the last two only fill up the fifth register.
  EXPECT_EQ(b[18], kSentinel);
  EXPECT_EQ(b[19], kSentinel);
  // Without the adjust, float 10 was far clip over falloff, 100 / 25 = 4. Dividing by a focal
  // factor of 0.5 doubles it to 8.
  brush.mFovAdjust = 1;
  brush.mFocalFactor = 0.5f;
  PackBrushParameters(b.data(), brush);
  EXPECT_NEAR(b[10], 8.0f, 1e-5f) << "far ramp over the focal factor";

  SceneParameterInputs scene;
  scene.mFogColour = Color(0.1f, 0.2f, 0.3f, 0.4f);
  scene.mColourPlaneColour = Color(0.5f, 0.6f, 0.7f, 0.8f);
  scene.mShadowColour[0] = 0.01f;
  scene.mShadowColour[1] = 0.02f;
  scene.mShadowColour[2] = 0.03f;
  // Must not reach the block: float 11, right after the shadow colour, is expected to be -1
  // whatever this holds.
  scene.mUnused = 99.0f;
  // The block stores the fog start as it is, but the end only as a reciprocal range: 1 / (30 - 10)
  // = 0.05.
  scene.mFogStart = 10.0f;
  scene.mFogEnd = 30.0f;
  // HDR changes float 14 alone, from 1 to 6; the other expected values are the same in both
  // passes.
  for (uint8_t hdr : {uint8_t{0}, uint8_t{1}}) {
    scene.mHdr = hdr;
    std::vector<float> s = Block(16);
    PackSceneParameters(s.data(), scene);
    ExpectFloats(s.data(),
                 {0.5f, 0.6f, 0.7f, 0.8f, 0.1f, 0.2f, 0.3f, 0.4f, 0.01f, 0.02f, 0.03f, -1.0f, 10.0f, 0.05f,
                  hdr ? 6.0f : 1.0f},
                 kTol, hdr ? "scene with HDR" : "scene without HDR");
    EXPECT_EQ(s[15], kSentinel);
  }

  // Both counts are stored as plain floats, not reciprocals, and the second half of the register
  // is left alone.
  std::vector<float> p = Block(4);
  PackParticleParameters(p.data(), 4, 2);
  ExpectFloats(p.data(), {4.0f, 2.0f, kSentinel, kSentinel}, 0.0f, "texture sheet");
}

TEST(EffectParameterPackersTest, ShadowBlockTakesViewSpaceIntoTheMapAndHoldsTheKernel) {
  // PCF offsets: radius 0.375 (k + 1) at quarter turns, over 1024 texels.
  const float s = 1.0f / 1024.0f;
  // Each offset is (-sin, cos) times the radius, so the kernel starts on +y and turns towards -x.
  // With radii of 0.375, 0.75, 1.125 and 1.5 texels, k = 1 gives (-0.75, 0) and k = 3 gives (1.5,
  // 0).
  const float pcf[8] = {0, 0.375f * s, -0.75f * s, 0, 0, -1.125f * s, 1.5f * s, 0};
  for (int k = 0; k < 4; ++k) {
    // The float angle is not exactly a quarter turn, so the components that should be 0 come out
    // as tiny remainders; hence a tolerance and not equality.
    const Vector2 o = ComputePCFKernelOffset(k * std::numbers::pi_v<float> / 2, 0.375f * (k + 1), 1024.0f);
    EXPECT_NEAR(o.x, pcf[2 * k], 1e-9f) << k;
    EXPECT_NEAR(o.y, pcf[2 * k + 1], 1e-9f) << k;
  }

  Camera camera;
  // Placed off every axis and looking at a point other than the origin, so the view both rotates
  // and translates. With an identity view, a packer that skipped the view would still pass.
  camera.SetPositionAndTarget(Vector3(3, 4, -5), Vector3(0, 1, 0));
  ShadowApplyParams params;
  params.mpCamera = &camera;
  // Vectors are rows here, so the translation sits in the last row. The 1 at the end of row 2
  // makes w depend on z, which means the fourth column has to be carried through as well.
  params.mShadowMatrix = Matrix4(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 1, 0.1f, 0.2f, 0.3f, 1);
  for (int i = 0; i < 6; ++i) params.mGoboMatrix[i] = 0.5f + static_cast<float>(i);
  params.mLightDirection = Vector3(0, -1, 0);
  params.mMapRect = {512, 256, 128, 64};
  params.mLightIntensity = 3.0f;
  params.mMapSize = 1024.0f;

  std::vector<float> b = Block(52);
  PackShadowParameters(b.data(), params, 0);
  const Matrix4& view = camera.GetViewMatrix();
  // The stored vector points from the surface to the light, the reverse of mLightDirection. Only
  // the rotation applies to it, since a direction must not pick up the camera's position.
  const Vector3 d = TransformDirection(view, params.mLightDirection);
  ExpectFloats(&b[0], {-d.x, -d.y, -d.z, 0.0f}, kTol, "direction in view space, towards the light");
  // The map size is stored as the width of one texel. 1 / 1024 is a power of two and so exact,
  // which allows EXPECT_EQ.
  EXPECT_EQ(b[4], 1.0f / 1024.0f);
  EXPECT_EQ(b[5], kSentinel) << "light params y is not written";
  EXPECT_EQ(b[6], kSentinel) << "light params z is not written";
  EXPECT_EQ(b[7], 3.0f);
  // A world point seen in view space lands where the shadow matrix puts it.
  const Matrix4 rows(b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21],
                     b[22], b[23]);
  // Floats 8 to 23 must equal the inverse view times the shadow matrix, so that world to view to
  // map gives the same result as world to map. Comparing transformed points checks this without
  // the test computing an inverse itself.
  for (const Vector3& world : {Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(-4, 0.5f, 7)}) {
    const float pv[4] = {TransformPoint(view, world).x, TransformPoint(view, world).y, TransformPoint(view, world).z,
                         1.0f};
    float viaView[4];
    float direct[4];
    const float pw[4] = {world.x, world.y, world.z, 1.0f};
    for (int c = 0; c < 4; ++c) {
      // Row vector times matrix: component c sums down column c. All four components are compared,
      // w included, before any perspective divide.
      viaView[c] = pv[0] * rows.m[0][c] + pv[1] * rows.m[1][c] + pv[2] * rows.m[2][c] + pv[3] * rows.m[3][c];
      direct[c] = pw[0] * params.mShadowMatrix.m[0][c] + pw[1] * params.mShadowMatrix.m[1][c] +
                  pw[2] * params.mShadowMatrix.m[2][c] + pw[3] * params.mShadowMatrix.m[3][c];
      // Looser than kTol, because the inverted view and the sums both add rounding error.
      EXPECT_NEAR(viaView[c], direct[c], 1e-4f) << c;
    }
  }
  // The kernel area has room for eight offsets. Four are used and the rest must be written as
  // zeros, not left at the sentinel.
  ExpectFloats(&b[24], {pcf[0], pcf[1], pcf[2], pcf[3], pcf[4], pcf[5], pcf[6], pcf[7], 0, 0, 0, 0, 0, 0, 0, 0}, 1e-9f,
               "kernel");
  ExpectFloats(&b[40], {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 512, 256, 128, 64}, 0.0f, "gobo, offset, size");
  EXPECT_EQ(b[50], kSentinel);
  EXPECT_EQ(b[51], kSentinel);

  // The last argument selects low quality when it is 1. Only the light intensity is checked for
  // it, 3 * 0.5 = 1.5.
  PackShadowParameters(b.data(), params, 1);
  EXPECT_EQ(b[7], 1.5f) << "low quality halves the light";

  // Without a camera the view is the identity.
  params.mpCamera = nullptr;
  // With no view applied, (0, -1, 0) is merely negated to (0, 1, 0) and the shadow matrix is
  // stored as given, so exact comparison works.
  PackShadowParameters(b.data(), params, 0);
  ExpectFloats(&b[0], {0, 1, 0, 0}, 0.0f, "direction without a camera");
  ExpectFloats(&b[16], {0, 0, 2, 1, 0.1f, 0.2f, 0.3f, 1}, 0.0f, "rows 2 and 3 without a camera");
}

// Asserts only that no infinity or NaN gets into a block; the values the packers fall back to are
// not pinned here.
TEST(EffectParameterPackersTest, DegenerateSettingsGiveFiniteBlocks) {
  // Each case carries a setter for both packers, and an empty lambda leaves that packer on its
  // defaults.
  struct Case {
    const char* mName;
    void (*mPost)(PostParameterInputs&);
    void (*mBrush)(BrushParameterInputs&);
  };
  const Case cases[] = {
      {"everything zero", [](PostParameterInputs&) {}, [](BrushParameterInputs&) {}},
      {"white equals black",
       [](PostParameterInputs& in) {
         // White minus black is the divisor of the tone-map and levels ramps, so equal values
         // would divide by zero if used directly.
         in.mTonemapWhite = in.mTonemapBlack = 0.5f, in.mLevelsWhite = in.mLevelsBlack = 0.3f;
         in.mFarWhite = in.mFarBlack = 0.5f;
       },
       [](BrushParameterInputs&) {}},
      {"white equals black at tone-map intensity 2",
       [](PostParameterInputs& in) { in.mTonemapIntensity = 2, in.mTonemapWhite = in.mTonemapBlack = 1; },
       [](BrushParameterInputs&) {}},
      {"white below black",
       [](PostParameterInputs& in) { in.mTonemapWhite = 0.2f, in.mTonemapBlack = 0.8f, in.mFilmicPivot = 0.5f; },
       [](BrushParameterInputs&) {}},
      {"zero sizes, far plane 0, field-of-view adjust at focal factor 0",
       [](PostParameterInputs& in) { in.mWidth = in.mHeight = 0, in.mFarClip = 0, in.mFovAdjust = 1; },
       [](BrushParameterInputs& in) { in.mWidth = in.mHeight = 0, in.mFarClip = 0, in.mFovAdjust = 1; }},
      {"negative sizes and thresholds",
       [](PostParameterInputs& in) {
         // Negative values can slip past a test for exactly zero, and a negative base or a sum
         // that cancels out can still give NaN or infinity.
         in.mWidth = -5, in.mHeight = -1, in.mFarClip = -10, in.mBloomThreshold = -1, in.mDofNearFalloff = -3;
         in.mDofFarFalloff = -3, in.mLevelsIntensity = -2, in.mTonemapIntensity = -1, in.mFilmicShoulder = -4;
         in.mFilmicToe = 7, in.mRadialBlurInRadius = 1, in.mRadialBlurOutRadius = 0.5f;
       },
       [](BrushParameterInputs& in) {
         in.mWidth = -5, in.mOutlineThreshold = -1, in.mFarPlaneFalloff = -2, in.mFarPlane = -3, in.mFarClip = -1;
         in.mFocalFactor = -1, in.mFovAdjust = 1;
       }},
      {"camera with a zero field of view",
       [](PostParameterInputs& in) { in.mFarClip = 100; },
       [](BrushParameterInputs& in) { in.mFarClip = 100, in.mVerticalFov = 0, in.mHorizontalFov = 0; }},
      {"equal radial blur radii",
       [](PostParameterInputs& in) { in.mRadialBlurInRadius = in.mRadialBlurOutRadius = 0.5f; },
       [](BrushParameterInputs&) {}},
  };
  for (const Case& c : cases) {
    // Starts from the default inputs and not from View1280x720, so whatever a case does not set
    // keeps its default value.
    PostParameterInputs post;
    c.mPost(post);
    BrushParameterInputs brush;
    c.mBrush(brush);
    // A frame time of 0 matters because the motion blur scale divides by it.
    for (float frameTime : {0.0f, 1.0f / 60.0f}) {
      std::vector<float> b = Block(72);
      PackPostParameters(b.data(), post, frameTime);
      // The sentinel is finite, so the gaps the packer skips pass this check too.
      for (int i = 0; i < kPostParameterFloats; ++i) EXPECT_TRUE(std::isfinite(b[i])) << c.mName << " post " << i;
    }
    std::vector<float> br = Block(20);
    PackBrushParameters(br.data(), brush);
    for (int i = 0; i < kBrushParameterFloats; ++i) EXPECT_TRUE(std::isfinite(br[i])) << c.mName << " brush " << i;
  }

  SceneParameterInputs scene;
  // An empty fog range would make the stored reciprocal 1 / 0.
  scene.mFogStart = scene.mFogEnd = 20.0f;
  std::vector<float> s = Block(16);
  PackSceneParameters(s.data(), scene);
  for (int i = 0; i < kSceneParameterFloats; ++i) EXPECT_TRUE(std::isfinite(s[i])) << "scene " << i;

  // Left at its defaults, so the texel width is asked for with a map size of 0.
  ShadowApplyParams shadow;
  std::vector<float> sh = Block(52);
  PackShadowParameters(sh.data(), shadow, 0);
  EXPECT_TRUE(std::isfinite(sh[4])) << "map size 0";
}

// The six floats are two rows of a 2 x 2 matrix followed by the translation: u' = u * m[0] + v *
// m[2] + m[4] and v' = u * m[1] + v * m[3] + m[5]. An origin must map to itself. Scaling by (2, 3)
// about (0.5, 0.5) gives u' = 2u - 0.5 and v' = 3v - 1, which both leave 0.5 in place.
TEST(EffectParameterPackersTest, TextureTransformComposesScaleShearRotationAndPostTransform) {
  struct Case {
    const char* mName;
    TextureTransformParams mParams;
    float mExpected[6];
  };
  // Builds a parameter set inside the table's initialiser: the setter changes a few fields and the
  // rest stay at the identity defaults.
  auto params = [](auto set) {
    TextureTransformParams p;
    set(p);
    return p;
  };
  const Case cases[] = {
      {"identity", TextureTransformParams(), {1, 0, 0, 1, 0, 0}},
      {"translate, then post scale",
       params([](TextureTransformParams& p) { p.mTranslate = {0.25f, 0}, p.mPostScale = {2, 2}; }),
       {2, 0, 0, 2, 0.5f, 0}},
      {"scale about (0.5, 0.5)",
       params([](TextureTransformParams& p) { p.mScale = {2, 3}, p.mScaleOrigin = {0.5f, 0.5f}; }),
       {2, 0, 0, 3, -0.5f, -1.0f}},
      {"shear x by y about y = 0.5",
       params([](TextureTransformParams& p) { p.mShear = {1, 0}, p.mShearOrigin = {0, 0.5f}; }),
       {1, 0, 1, 1, -0.5f, 0}},
      {"quarter turn about (1, 0)",
       params([](TextureTransformParams& p) { p.mRotate = 90, p.mRotateOrigin = {1, 0}; }),
       {0, 1, -1, 0, 1, -1}},
      {"post translate after post scale",
       params([](TextureTransformParams& p) {
         // The order shows in the translation. The post scale multiplies the first translate and
         // the post translate is added unscaled: 1 * 0.5 + 0.125 = 0.625 and 1 * 4 - 1 = 3.
         p.mTranslate = {1, 1}, p.mPostScale = {0.5f, 4}, p.mPostTranslate = {0.125f, -1};
       }),
       {0.5f, 0, 0, 4, 0.625f, 3}},
  };
  for (const Case& c : cases) {
    // No case expects a 9, so an element the function fails to write is caught.
    float out[6] = {9, 9, 9, 9, 9, 9};
    BuildTextureTransform(out, c.mParams);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], c.mExpected[i], 1e-6f) << c.mName << " [" << i << "]";
  }
}

TEST(EffectParameterPackersTest, BonePalettesHoldTheTransposedRowsOfEachMatrix) {
  // Twelve words a bone, three rows of four: 64 * 12 = 768 and 28 * 12 = 336.
  EXPECT_EQ(GetSkinningPaletteWordCount(64), 768);
  EXPECT_EQ(GetSkinningPaletteWordCount(28), 336);

  LinearHeap heap;
  // Asking for no words, or having no heap, gives null instead of a palette, so callers have to
  // check the result.
  EXPECT_EQ(AllocateSkinningPalette(&heap, 0), nullptr);
  EXPECT_EQ(AllocateSkinningPalette(nullptr, 12), nullptr);
  float* palette = AllocateSkinningPalette(&heap, GetSkinningPaletteWordCount(kSkinningBones));
  // ASSERT and not EXPECT, since everything below writes through this pointer.
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(palette) % 4, 0u);

  // Sixteen different values show where each element ends up. The matrix's columns become the
  // bone's rows, and its last column, 4, 8, 12 and 16, is dropped.
  const Matrix4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Matrix4 b = MatrixTranslation(Vector3(-1, -2, -3));
  WriteIdentitySkinningPalette(palette);
  for (int i = 0; i < kSkinningBones; ++i) {
    ExpectFloats(palette + 12 * i, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, 0.0f, "identity bone " + std::to_string(i));
  }
  // Bone i starts at float 12 * i, so bone 2 covers floats 24 to 35 and the write must stop before
  // 36.
  WriteSkinningBone(palette, 2, a);
  ExpectFloats(palette + 24, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}, 0.0f, "bone 2");
  ExpectFloats(palette + 36, {1, 0, 0, 0}, 0.0f, "bone 3 untouched");

  const Matrix4 matrices[2] = {a, b};
  // Overwrites bones 0 and 1 only; bone 2 still holds matrix a when the indexed pack below runs.
  PackSkinningPalette(palette, matrices, 2);
  ExpectFloats(palette, {1, 5, 9, 13}, 0.0f, "bone 0 from matrix 0");
  ExpectFloats(palette + 12, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3}, 0.0f, "bone 1: translation in the fourth");

  // Indexed: bone i from matrices[indices[i]]; an index the matrices do not
  // have gives an identity bone rather than a read past them.
  const int32_t indices[4] = {1, 0, 2, -1};
  // Index 2 is the first one past the two matrices. Bone 2 held matrix a until now, so finding the
  // identity there proves it was written and not skipped.
  PackSkinningPaletteIndexed(palette, matrices, 2, indices, 4);
  ExpectFloats(palette, {1, 0, 0, -1}, 0.0f, "indexed bone 0");
  ExpectFloats(palette + 12, {1, 5, 9, 13}, 0.0f, "indexed bone 1");
  ExpectFloats(palette + 24, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, 0.0f, "index past the end");
  ExpectFloats(palette + 36, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, 0.0f, "negative index");
}

// Input i sets bit 14 + i, so input 17 sets bit 31 and input 24 sets bit 38. Entries left at their
// default kind set nothing.
TEST(EffectParameterPackersTest, TextureInputsSetTheirBitsAboveTheBuffers) {
  EffectSamplerValue values[kEffectSamplerParameterCount];
  values[17].mKind = EffectParameterTable::eBinding_Texture;
  values[24].mKind = EffectParameterTable::eBinding_RenderTarget;
  // The target's number must not affect the key: the bit comes from the input's position, 14 + 24
  // = 38, just as it does for a texture.
  values[24].mRenderTarget = 4;
  uint64_t mask = uint64_t{1} << BufferScene;
  EffectParameterTable::AddTextureInputBits(values, mask);
  EXPECT_EQ(mask, (uint64_t{1} << 1) | (uint64_t{1} << 31) | (uint64_t{1} << 38));

  // The first and the last input, and bits already set stay.
  EffectSamplerValue ends[kEffectSamplerParameterCount];
  ends[0].mKind = EffectParameterTable::eBinding_Texture;
  ends[44].mKind = EffectParameterTable::eBinding_Texture;
  // The last input reaches only bit 58, so bit 63 belongs to no input and would be lost if the
  // mask were assigned and not ORed into.
  uint64_t all = uint64_t{1} << 63;
  EffectParameterTable::AddTextureInputBits(ends, all);
  EXPECT_EQ(all, (uint64_t{1} << 63) | (uint64_t{1} << 14) | (uint64_t{1} << 58));
}

}  // namespace
