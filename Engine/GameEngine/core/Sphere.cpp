/*
 * Tests and joins bounding spheres. Contains and Merge share a slightly enlarged radius, so that
 * rounding does not make a touching sphere count as outside. Merge settles the empty and nested
 * cases before it builds a new sphere. IntersectsCone decides by cheap distance tests first and
 * ends with the nearest point on the cone's edge.
 */
#include "core/Sphere.h"

#include <cmath>

namespace {
constexpr float kContainTolerance = 1.00010002f;
}

bool Sphere::Contains(const Sphere& other) const {
  if (other.mRadius == 0.0f) return true;
  return mRadius * kContainTolerance >= (mCenter - other.mCenter).Length() + other.mRadius;
}

void Sphere::Merge(const Sphere& other) {
  if (mRadius == 0.0f) {
    *this = other;
    return;
  }
  const float l = (other.mCenter - mCenter).Length();
  if (other.mRadius * kContainTolerance >= l + mRadius) {
    *this = other;
    return;
  }
  if (other.mRadius == 0.0f || mRadius * kContainTolerance >= l + other.mRadius) return;
  // l is not 0 here, since spheres with the same centre returned above. Radii 1 and 2 with centres
  // 4 apart give k = 0.625: the centre moves 2.5 and the radius becomes 3.5.
  const float k = (other.mRadius + l - mRadius) * 0.5f / l;
  mCenter = mCenter + (other.mCenter - mCenter) * k;
  mRadius = (l + mRadius + other.mRadius) * 0.5f;
}

bool Sphere::IntersectsCone(const Vector3& apex, const Vector3& axis, float length,
                            float cosHalfAngle) const {
  const Vector3 d = mCenter - apex;
  const float d2 = d.LengthSquared();
  if (d2 > (mRadius + length) * (mRadius + length)) return false;
  if (d2 < mRadius * mRadius) return true;

  const float h = Dot(axis, d);
  if (h < -mRadius) return false;

  const Vector3 across = d - axis * h;
  const float t = across.LengthOrOne();
  const float sinHalf = std::sqrt(1.0f - cosHalfAngle * cosHalfAngle);
  if (t <= (sinHalf / cosHalfAngle) * h) return true;

  // Nearest point to the centre on the cone's edge line on the centre's side.
  const Vector3 g = axis * cosHalfAngle + across * (1.0f / t) * sinHalf;
  float v = Dot(g, d);
  v = (v >= 0.0f) ? v : 0.0f;
  v = (v - length >= 0.0f) ? length : v;
  return mRadius * mRadius > (d - g * v).LengthSquared();
}
