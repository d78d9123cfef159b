// Frustum: six planes (a, b, c, d) bounding a view volume. A point p lies
// inside a plane when a*p.x + b*p.y + c*p.z + d >= 0; the normal (a, b, c)
// points into the volume and has unit length. Plane order: near, left screen
// edge, right screen edge, top screen edge, bottom screen edge, far.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws.
#pragma once

#include "core/Vector.h"

struct Plane {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;            // all zero by default

  float Distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

struct Frustum {
  enum : int { eNear = 0, eLeft = 1, eRight = 2, eTop = 3, eBottom = 4, eFar = 5, kPlaneCount = 6 };
  Plane mPlanes[kPlaneCount];                               // all zero by default
};
