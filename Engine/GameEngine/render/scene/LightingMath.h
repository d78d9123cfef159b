// LightingMath: the small numeric routines of the scene renderer.
//
// SH9Color and SH9 hold nine-coefficient spherical-harmonic lighting (four
// channels or one): lights are added into them, and a dominant directional
// light can be fitted and taken back out. TwoSegmentCurve is the two-segment
// rational ramp behind the post effects' tone curves. TransformVector4
// completes TransformPoint and TransformDirection (core/Matrix4.h) with the
// full row-vector product.
//
// Plain values and free functions: any thread may use its own values.
// Nothing here allocates, locks or throws.
#pragma once

#include "core/Color.h"
#include "core/Matrix4.h"
#include "core/Vector.h"

// The stored constant of each SH coefficient k, in basis order
// 1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2.
extern const float SHBasisConstants[9];

// The cosine-lobe weight of coefficient k's band for a light of softness a
// (0 hard .. 1 soft): 1 + a/2, 2/3 - a/6, 1/4 - a/4 for bands 0, 1, 2.
float SHBandWeight(int k, float softness);
// The basis term b_k of a direction.
float SHBasisTerm(int k, const Vector3& d);

// Nine coefficients by four channels (red, green, blue, alpha), stored
// coefficient by coefficient. Zero when made.
struct SH9Color {
  float mCoeffs[9][4] = {};

  // sh[k][ch] += colour[ch] * C_k * w(band k, softness) * b_k(direction).
  static void AddDirectionalLight(SH9Color& sh, const Vector3& direction, const Color& colour, float softness);
  // The least-squares colour of a hard light along direction, then removed
  // from sh.
  static void ExtractLight(SH9Color& sh, const Vector3& direction, Color& colour);
  // The light along the luminance of the three linear coefficients, fitted and
  // removed as ExtractLight does. Coefficients without any linear luminance
  // give direction (0, 0, 1), colour 0 and stay as they are.
  static void ExtractDominantLight(SH9Color& sh, Vector3& direction, Color& colour);
};

// The same with one channel.
struct SH9 {
  float mCoeffs[9] = {};

  static void AddDirectionalLight(SH9& sh, const Vector3& direction, float intensity, float softness);
};

// The settings a curve is built from, in their stored order.
struct TwoSegmentCurveParams {
  float mEnd = 1.0f;       // input that maps to 1
  float mStart = 0.0f;     // input that maps to 0
  float mKnee = 0.5f;      // where the second segment takes over
  float mShoulder = 0.0f;  // curvature of the upper segment, [0, 0.99]
  float mToe = 1.0f;       // 1 - curvature of the lower segment
};

// Two rational segments (A x + B) / (C x + D), the first below the knee and
// the second from it on: 0 at the start, 1 at the end, continuous at the knee.
struct TwoSegmentCurve {
  float mSegment1[4] = {};  // A1, B1, C1, D1
  float mSegment2[4] = {};  // A2, B2, C2, D2
  float mKnee = 0.0f;

  static void Build(TwoSegmentCurve& curve, const TwoSegmentCurveParams& params);
  static float Evaluate(float x, const TwoSegmentCurve& curve);
};

// v·M with all four components (row vector).
void TransformVector4(const Matrix4& m, const float v[4], float out[4]);
