// LightingMath: spherical-harmonic lights, the tone-curve ramp and the
// four-component transform (LightingMath.h).
#include "render/scene/LightingMath.h"

#include <algorithm>

const float SHBasisConstants[9] = {0.23529409f, 0.70588231f, 0.70588231f, 0.70588231f, 3.5294113f,
                                   3.5294113f,  0.29411766f, 3.5294113f,  0.88235283f};

// Coefficient 0 is band 0, 1 to 3 are band 1 and the rest band 2. At softness 1 the weights are
// 1.5, 0.5 and 0, so a fully soft light leaves the quadratic coefficients untouched.
float SHBandWeight(int k, float softness) {
  if (k == 0) return 1.0f + softness / 2.0f;
  if (k < 4) return 0.6666667f - softness * 0.16666669f;
  return 0.25f - softness * 0.25f;
}

// Expects a unit direction: the terms are not rescaled here, and the 1 in 3z^2 - 1 stands for the
// squared length.
float SHBasisTerm(int k, const Vector3& d) {
  switch (k) {
    case 0: return 1.0f;
    case 1: return d.y;
    case 2: return d.z;
    case 3: return d.x;
    case 4: return d.x * d.y;
    case 5: return d.y * d.z;
    case 6: return 3.0f * d.z * d.z - 1.0f;
    case 7: return d.x * d.z;
    default: return d.x * d.x - d.y * d.y;
  }
}

namespace {

// The weights of a light of unit colour along d at softness a.
void LightWeights(const Vector3& d, float softness, float e[9]) {
  for (int k = 0; k < 9; ++k) e[k] = SHBasisConstants[k] * SHBandWeight(k, softness) * SHBasisTerm(k, d);
}

float Luminance(const float c[4]) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

}  // namespace

// Accumulates into sh without clearing it. A hard light along +z reaches only coefficients 0, 2
// and 6, since the other terms are zero there.
void SH9Color::AddDirectionalLight(SH9Color& sh, const Vector3& direction, const Color& colour, float softness) {
  float e[9];
  LightWeights(direction, softness, e);
  const float c[4] = {colour.r, colour.g, colour.b, colour.a};
  for (int k = 0; k < 9; ++k) {
    for (int ch = 0; ch < 4; ++ch) sh.mCoeffs[k][ch] += c[ch] * e[k];
  }
}

// Projects each channel onto the light's weights e: colour = (e.sh) / (e.e). If sh holds just one
// hard light of red 2 along this direction, the dot is 2 * norm, red comes back as 2 and the
// remainder is about zero. The fit is not clamped, so a channel can be negative.
void SH9Color::ExtractLight(SH9Color& sh, const Vector3& direction, Color& colour) {
  float e[9];
  LightWeights(direction, 0.0f, e);
  // e[0] is a positive constant, so the sum of squares never vanishes.
  float norm = 0.0f;
  for (int k = 0; k < 9; ++k) norm += e[k] * e[k];
  float c[4];
  for (int ch = 0; ch < 4; ++ch) {
    float dot = 0.0f;
    for (int k = 0; k < 9; ++k) dot += e[k] * sh.mCoeffs[k][ch];
    c[ch] = dot / norm;
  }
  for (int k = 0; k < 9; ++k) {
    for (int ch = 0; ch < 4; ++ch) sh.mCoeffs[k][ch] -= e[k] * c[ch];
  }
  colour = Color(c[0], c[1], c[2], c[3]);
}

void SH9Color::ExtractDominantLight(SH9Color& sh, Vector3& direction, Color& colour) {
  colour = Color(0.0f, 0.0f, 0.0f, 0.0f);
  // The linear coefficients are stored in the order y, z, x, hence the indices 3, 1, 2 for x, y,
  // z. Equal lights from opposite sides cancel here, which leads to the fallback below.
  direction = Vector3(Luminance(sh.mCoeffs[3]), Luminance(sh.mCoeffs[1]), Luminance(sh.mCoeffs[2]));
  if (direction == Vector3(0.0f, 0.0f, 0.0f)) {
    direction = Vector3(0.0f, 0.0f, 1.0f);
    return;
  }
  direction.Normalize();
  ExtractLight(sh, direction, colour);
}

void SH9::AddDirectionalLight(SH9& sh, const Vector3& direction, float intensity, float softness) {
  float e[9];
  LightWeights(direction, softness, e);
  for (int k = 0; k < 9; ++k) sh.mCoeffs[k] += intensity * e[k];
}

void TwoSegmentCurve::Build(TwoSegmentCurve& curve, const TwoSegmentCurveParams& params) {
  const float s = params.mStart;
  // Capping both curvatures at 0.99 keeps h and 1 - b at 0.01 or more, so the divisor of l stays
  // positive.
  const float a = std::clamp(1.0f - params.mToe, 0.0f, 0.99f);
  const float b = std::clamp(params.mShoulder, 0.0f, 0.99f);
  // The knee and the end keep at least 0.0001 apart from what lies below
  // them, so both segments have a positive width.
  const float d = std::max(params.mKnee, s + 0.0001f);
  const float f = std::max(params.mEnd, d + 0.0001f);
  const float h = 1.0f - a;
  // This height also makes the slopes of both segments equal at the knee: l / (h (d - s)) = (1 -
  // l) / ((1 - b)(f - d)). With the default settings s = 0, d = 0.5, f = 1, h = 1 and b = 0, so l
  // = 0.5 and both segments reduce to y = x.
  const float l = (d - s) * h / ((f - d) * (1.0f - b) + (d - s) * h);  // the value at the knee

  curve.mSegment1[0] = h * l;
  curve.mSegment1[1] = -l * s * h;
  curve.mSegment1[2] = -a;
  curve.mSegment1[3] = d - h * s;
  curve.mSegment2[0] = 1.0f - l + l * b;
  curve.mSegment2[1] = l * f * (1.0f - b) - (1.0f - l) * d - l * d;
  curve.mSegment2[2] = b;
  curve.mSegment2[3] = (1.0f - b) * f - d;
  curve.mKnee = d;
}

// Needs a curve filled by Build; a default one divides zero by zero. The input is not clamped, so
// values below the start or above the end leave 0..1: the default settings map 2 to 2.
float TwoSegmentCurve::Evaluate(float x, const TwoSegmentCurve& curve) {
  const float* p = x < curve.mKnee ? curve.mSegment1 : curve.mSegment2;
  return (p[0] * x + p[1]) / (p[2] * x + p[3]);
}

// out must not overlap v, because each output reads all four inputs. Row 3 is scaled by v[3]: 1
// applies a translation held there, 0 drops it.
void TransformVector4(const Matrix4& m, const float v[4], float out[4]) {
  for (int c = 0; c < 4; ++c) {
    out[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
  }
}
