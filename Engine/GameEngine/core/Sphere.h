// Sphere: {mCenter, mRadius}; a radius of exactly 0 marks an empty sphere,
// contained in every sphere and ignored by Merge.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws.
#pragma once

#include "core/Vector.h"

struct Sphere {
  Vector3 mCenter;                                 // (0, 0, 0) by default
  float mRadius = 0.0f;

  constexpr Sphere() = default;
  constexpr Sphere(const Vector3& center, float radius) : mCenter(center), mRadius(radius) {}

  bool Contains(const Sphere& other) const;        // with the tolerance factor 1.0001
  void Merge(const Sphere& other);                 // smallest sphere around both
  // Cone from apex along the unit axis for length, cos of the half angle given.
  bool IntersectsCone(const Vector3& apex, const Vector3& axis, float length,
                      float cosHalfAngle) const;
};
