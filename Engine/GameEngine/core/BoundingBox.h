// BoundingBox: an axis-aligned box {mMin, mMax}, bounds included.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws. Nothing enforces mMin <= mMax.
//
// Face codes (single bits, so sets of faces combine): 1 mMax.y (top),
// 2 mMin.y (bottom), 4 mMax.x, 8 mMin.x, 16 mMax.z, 32 mMin.z.
// Outcodes of a point (triangle and ray tests) use other bits for x and z:
// 4 below mMin.x, 8 above mMax.x, 2 below mMin.y, 1 above mMax.y,
// 16 below mMin.z, 32 above mMax.z; 0 means inside.
#pragma once

#include <cstdint>

#include "core/Vector.h"

struct Sphere;

struct BoundingBox {
  Vector3 mMin;                                    // (0, 0, 0) by default
  Vector3 mMax;                                    // (0, 0, 0) by default

  constexpr BoundingBox() = default;
  constexpr BoundingBox(const Vector3& min, const Vector3& max) : mMin(min), mMax(max) {}

  void SetPoint(const Vector3& p);                 // mMin = mMax = p
  void Expand(const Vector3& p);                   // grows to hold p
  Vector3 ClosestPoint(const Vector3& p) const;    // p clamped into the box
  Sphere GetBoundingSphere() const;                // centre, half the diagonal
  void MoveFace(int face, const Vector3& v);       // moves one face by v's matching component
  Vector3 GetFaceCentre(int face) const;           // unknown codes give the mMax.z face
  int GetFaceOfPoint(const Vector3& p) const;      // first face plane within 1e-6, else 2
  static int NextFace(int face, bool forward);     // cycle 1 16 8 32 4 2; 0 for a non-face

  bool IntersectsSphere(const Sphere& s) const;    // Arvo's test
  bool IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const;
  // Segment origin -> origin + 1000·direction: the face code where it meets the
  // box (hit receives the point when given), or 0 when it misses.
  int IntersectRay(const Vector3& origin, const Vector3& direction, Vector3* hit) const;
  // Segment start -> end: the first parameter t in [0, 1] at which it meets the
  // box (0 when start is inside, 1 when only end is), or false when it misses.
  bool IntersectSegment(const Vector3& start, const Vector3& end, float* t) const;
};
