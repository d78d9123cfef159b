// KeyInterpolation: the integer and boolean curves and the one-call forms.
#include "animation/values/KeyInterpolation.h"

CatmullRomCurve<int32_t>::CatmullRomCurve(int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
  const KeyMath::Cubic c(static_cast<float>(p0), static_cast<float>(p1), static_cast<float>(p2), static_cast<float>(p3));
  // Truncation drops the halves, so the curve need not reach p2: points 0, 0, 1, 1 give a = -1, b
  // = 1.5 kept as 1, c = 0.5 kept as 0, and u = 1 yields 0.
  mA = KeyMath::Truncate(c.a);
  mB = KeyMath::Truncate(c.b);
  mC = KeyMath::Truncate(c.c);
  mD = KeyMath::Truncate(c.d);
}

int32_t CatmullRomCurve<int32_t>::Evaluate(float u) const {
  u = KeyMath::ClampFraction(u);
  const float v = ((static_cast<float>(mA) * u + static_cast<float>(mB)) * u + static_cast<float>(mC)) * u +
                  static_cast<float>(mD);
  return KeyMath::Truncate(v);
}

CatmullRomCurve<bool>::CatmullRomCurve(bool p0, bool p1, bool p2, bool p3) {
  const KeyMath::Cubic c(p0 ? 1.0f : 0.0f, p1 ? 1.0f : 0.0f, p2 ? 1.0f : 0.0f, p3 ? 1.0f : 0.0f);
  // Halves are exact in float, so comparing with 0 is reliable; a negative sum also becomes true
  // and later counts as +1.
  mA = c.a != 0.0f;
  mB = c.b != 0.0f;
  mC = c.c != 0.0f;
  mD = c.d != 0.0f;
}

bool CatmullRomCurve<bool>::Evaluate(float u) const {
  u = KeyMath::ClampFraction(u);
  // No term is negative, so none cancel; at u = 0 only mD remains, which is p1.
  const float v = ((static_cast<float>(mA) * u + static_cast<float>(mB)) * u + static_cast<float>(mC)) * u +
                  static_cast<float>(mD);
  return v != 0.0f;
}

Vector3 EvaluateVector3Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float u) {
  return Vector3Spline(p0, p1, p2, p3).Evaluate(u);
}

// The rotation is returned as InterpolateThree gives it; EvaluateKeySegment normalises its own
// result, this does not.
Transform EvaluateTransformSpline(const Transform& p0, const Transform& p1, const Transform& p2, const Transform& p3,
                                  float u) {
  return TransformSpline(p0, p1, p2, p3).Evaluate(u);
}
