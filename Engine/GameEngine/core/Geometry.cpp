/*
 * Computes geometry on plain values: packing floats into integer codes, areas and distances,
 * closest points, containment and overlap tests, polynomial roots, tangent frames and spherical
 * angles. The functions share no state and need no call order; results come back by value or
 * through output pointers. Tests on placed volumes bring points into a common frame, world space
 * or a box's own, and compare there. A transform contributes a rotation and a translation only, so
 * radii and extents are never scaled. Many branches keep a zero length or divisor from reaching a
 * division.
 */
#include "core/Geometry.h"

#include <cmath>
#include <utility>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "core/Quaternion.h"

namespace {

// Componentwise (v·t)/d, the order in which the segment formulas scale.
Vector3 ScaleThenDivide(const Vector3& v, float t, float d) {
  return Vector3(v.x * t / d, v.y * t / d, v.z * t / d);
}

// Rotates first, then translates; IntoFrame undoes the two steps in the opposite order.
Vector3 WorldPoint(const Vector3& local, const Transform& t) {
  return Quaternion::RotateVector(local, t.mRot) + t.mTrans;
}

// The conjugate is the inverse rotation only for a unit quaternion, so mRot must be normalized.
Vector3 IntoFrame(const Vector3& world, const Transform& t) {
  return Quaternion::RotateVector(world - t.mTrans, t.mRot.Conjugate());
}

// Points on a face count as inside. A box with lo above hi on some axis contains nothing, which
// SphereInsideBox relies on, and a NaN coordinate fails the test.
bool InBox(const Vector3& p, const Vector3& lo, const Vector3& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Point of the segment p -> p + d nearest x, by projecting onto d. The tests
// are ordered so that a segment of no length answers its endpoint.
Vector3 NearestOnSegment(const Vector3& p, const Vector3& d, const Vector3& x) {
  const float t = Dot(x - p, d);
  const float len2 = d.LengthSquared();
  if (t >= len2) return p + d;
  if (t > 0.0f) return p + ScaleThenDivide(d, t, len2);
  return p;
}

uint32_t MaskOfBits(int bits) {
  if (bits <= 0) return 0;
  // A shift by 32 or more is undefined for a 32-bit value, so the full mask is answered
  // separately.
  if (bits >= 32) return 0xFFFFFFFFu;
  return (1u << bits) - 1u;
}

// Roots of c0 + c1·x + c2·x² = 0 for a cubic whose leading coefficient
// vanished; a double root counts once.
int SolveLowerDegree(float c0, float c1, float c2, float* roots) {
  if (c2 != 0.0f) {
    // The product of two floats is exact in double, so the discriminant loses precision only in
    // the subtraction.
    const double d = static_cast<double>(c1) * c1 - 4.0 * static_cast<double>(c2) * c0;
    if (d < 0.0) return 0;
    if (d == 0.0) {
      roots[0] = static_cast<float>(-static_cast<double>(c1) / (2.0 * c2));
      return 1;
    }
    // Adding the root with the sign of c1 avoids cancellation between near-equal numbers and keeps
    // q away from 0, so the division by q below holds even when c1 is 0. The second root follows
    // from the product of the roots, c0 / c2.
    const double q = -0.5 * (c1 + (c1 < 0.0f ? -1.0 : 1.0) * std::sqrt(d));
    roots[0] = static_cast<float>(q / c2);
    roots[1] = static_cast<float>(c0 / q);
    return 2;
  }
  if (c1 != 0.0f) {
    roots[0] = -c0 / c1;
    return 1;
  }
  // A constant has no single root to report, so even 0 = 0 answers 0 roots.
  return 0;
}

}  // namespace

// --- Scalar routines -------------------------------------------------------------------------

bool IsFiniteFloat(float x) { return std::isfinite(x) && std::fabs(x) < 1.00000002e30f; }

bool IsFiniteFloat4(float a, float b, float c, float d) {
  return IsFiniteFloat(a) && IsFiniteFloat(b) && IsFiniteFloat(c) && IsFiniteFloat(d);
}

bool IsFiniteFloat4(const Quaternion& q) { return IsFiniteFloat4(q.x, q.y, q.z, q.w); }
bool IsFiniteFloat4(const Color& c) { return IsFiniteFloat4(c.r, c.g, c.b, c.a); }

// The tolerance is absolute, about one millionth whatever the scale of the caller's numbers; NaN
// is not near zero.
bool IsNearZero(float x) { return std::fabs(x) < 9.99999997e-07f; }

// x must not be negative: pow with a fractional exponent answers NaN for a negative base.
float CubeRootPow(float x) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(0.333333343f)));
}

// Maps lo to 0 and hi to the largest code of the given width, dropping the fraction. With 8 bits
// over 0 to 1, 0.5 gives 127.5 and so code 127, which DequantizeFloat turns back into about 0.498.
uint32_t QuantizeFloat(float x, int bits, float lo, float hi) {
  if (!IsFiniteFloat(x)) return 0;
  // DequantizeFloat swaps in the same way, so code 0 stands for the smaller bound in both
  // directions, whatever order the caller passes.
  if (lo > hi) std::swap(lo, hi);
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  long double f = 0.0L;
  if (hi != lo) f = (static_cast<long double>(x) - lo) / (static_cast<long double>(hi) - lo);
  // An infinite range gives NaN here; every code must stay a valid integer.
  if (!(f >= 0.0L)) f = 0.0L;
  if (f > 1.0L) f = 1.0L;
  return static_cast<uint32_t>(f * static_cast<long double>(MaskOfBits(bits)));
}

float DequantizeFloat(uint32_t code, int bits, float lo, float hi) {
  if (lo > hi) std::swap(lo, hi);
  const uint32_t mask = MaskOfBits(bits);
  // A width of 0 or less leaves no code bits; returning here avoids dividing by a zero mask.
  if (mask == 0) return lo;
  const long double m = mask;
  float v = static_cast<float>(lo + static_cast<long double>(code & mask) *
                                        (static_cast<long double>(hi) - lo) / m);
  // Rounding to float can land just outside the range, so the result is clamped to the bounds
  // again.
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

float FixedToFloat(uint16_t v, int fractionBits) {
  const bool negative = (v & 0x8000u) != 0;
  // Undoes two's complement by hand. With 8 fraction bits, 0xFF80 becomes 0xFF7F, then 0x0080 =
  // 128, and 128 / 256 gives -0.5 once the sign is restored. 0x8000 yields magnitude 32768, which
  // fits because the arithmetic is 32 bits wide.
  const uint32_t magnitude = negative ? ((static_cast<uint32_t>(v) - 1u) ^ 0xFFFFu) & 0xFFFFu : v;
  const float value = std::ldexp(static_cast<float>(magnitude), -fractionBits);
  return negative ? -value : value;
}

// --- Areas and distances ------------------------------------------------------------------------

float TriangleArea2D(const Vector2& a, const Vector2& b, const Vector2& c) {
  // The sign tells the winding: (0,0), (1,0), (0,1) gives +0.5, and swapping two corners gives
  // -0.5.
  return ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}

// Signed area of the triangle formed by the origin, a and b.
float CrossArea2D(const Vector2& a, const Vector2& b) { return (a.x * b.y - a.y * b.x) * 0.5f; }

float TriangleArea3D(const Vector3& a, const Vector3& b, const Vector3& c) {
  return 0.5f * Cross(b - a, c - a).Length();
}

// m packs a symmetric 2x2 matrix: x and z are the diagonal, y is both off-diagonal entries.
Vector2 MetricTransform2D(const Vector2& v, const Vector3& m) {
  return Vector2(m.x * v.x + m.y * v.y, m.y * v.x + m.z * v.y);
}

// Transforms the two edges before taking their cross product, which scales the signed area by the
// matrix determinant m.x * m.z - m.y * m.y. For m = (2, 0, 3) an area of 0.5 becomes 3.
float TriangleArea2DMetric(const Vector2& a, const Vector2& b, const Vector2& c, const Vector3& m) {
  const Vector2 ab = MetricTransform2D(b - a, m);
  const Vector2 ac = MetricTransform2D(c - a, m);
  return 0.5f * (ac.y * ab.x - ac.x * ab.y);
}

// Measures to the endless line through a and b, not to the segment: the length of the cross
// product divided by the length of b - a, with one square root taken over the quotient of the
// squares.
float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p) {
  const float num = Cross(a - p, b - a).LengthSquared();
  const float den = (b - a).LengthSquared();
  // A line through two equal points is that point.
  if (den == 0.0f) return (p - a).Length();
  return static_cast<float>(std::sqrt(static_cast<long double>(num) / static_cast<long double>(den)));
}

// --- Closest points ---------------------------------------------------------------------------------

Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector3 d = b - a;
  // t is the projection still multiplied by the squared length, so both end tests run without a
  // division. For a = (0,0,0), b = (4,0,0), p = (1,3,0), t is 4 and len2 is 16, giving the point
  // (1,0,0).
  const float t = Dot(p - a, d);
  if (t < 0.0f) return a;
  const float len2 = d.LengthSquared();
  if (t > len2) return b;
  if (len2 == 0.0f) return a;  // a segment of no length is its endpoint
  return a + ScaleThenDivide(d, t, len2);
}

// d need not have unit length, since the projection is divided by its squared length. Unlike the
// segment version, there is no upper limit.
Vector3 ClosestPointOnRay(const Vector3& o, const Vector3& d, const Vector3& p) {
  const float t = Dot(p - o, d);
  if (t < 0.0f) return o;
  const float len2 = d.LengthSquared();
  if (len2 == 0.0f) return o;  // a ray without direction is its origin
  return o + ScaleThenDivide(d, t, len2);
}

// Finds where the common perpendicular meets both lines, clamps each parameter to its segment, and
// then projects again wherever clamping moved a point. Returns the point on the first segment; c2
// may be null.
Vector3 ClosestPointsOnSegments(const Vector3& p1, const Vector3& q1, const Vector3& p2,
                                const Vector3& q2, Vector3* c2) {
  const Vector3 d1 = q1 - p1;
  const Vector3 d2 = q2 - p2;
  const Vector3 r = p2 - p1;
  const Vector3 n = Cross(d1, d2);
  // For parallel segments k is infinite and s, u are NaN: every comparison
  // below fails and the endpoint projections take over.
  const float k = 1.0f / n.LengthSquared();

  const float s = Dot(Cross(r, d2), n) * k;
  Vector3 c1 = q1;
  bool c1Inside = false;
  if (!(s >= 1.0f)) {
    c1 = p1;
    if (s > 0.0f) {
      c1 = p1 + d1 * s;
      c1Inside = true;
    }
  }

  const float u = Dot(Cross(r, d1), n) * k;
  Vector3 e = q2;
  if (!(u >= 1.0f)) {
    e = p2;
    if (u > 0.0f) e = p2 + d2 * u;
  }

  // When the second line's parameter was clamped (or is NaN), the perpendicular no longer fits, so
  // the first point is recomputed as the one nearest to e.
  if (!(u > 0.0f && u < 1.0f)) c1 = NearestOnSegment(p1, d1, e);

  // With s inside its segment, e is already the partner point. Otherwise the first point is an
  // endpoint or a projection, and the second must be found from it.
  if (c2) *c2 = c1Inside ? e : NearestOnSegment(p2, d2, c1);
  return c1;
}

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b,
                               const Vector3& c) {
  const Vector3 n = Cross(b - a, c - a).Normalized();
  // Drops p perpendicularly onto the triangle's plane. If that foot lies outside, the nearest
  // point is on an edge, and the edge point nearest q is also nearest p because both share the
  // same height over the plane.
  const Vector3 q = p - n * Dot(n, p - a);
  if (PointInTriangle(q, a, b, c)) return q;
  // Edges a->b, b->c, c->a; a later edge wins only when strictly nearer to p.
  const Vector3 candidates[3] = {ClosestPointOnSegment(a, b, q), ClosestPointOnSegment(b, c, q),
                                 ClosestPointOnSegment(c, a, q)};
  Vector3 best = candidates[0];
  float bestDistance = (best - p).Length();
  for (int i = 1; i < 3; ++i) {
    const float distance = (candidates[i] - p).Length();
    if (distance < bestDistance) {
      best = candidates[i];
      bestDistance = distance;
    }
  }
  return best;
}

// --- Plane, triangle and segment tests --------------------------------------------------------------

bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
  // The normal follows the winding of a, b, c, so the three side tests work for either winding.
  // Points on an edge give 0 and count as inside. p is expected in the triangle's plane; its
  // height is not tested.
  const Vector3 n = Cross(b - a, c - b).Normalized();
  if (Dot(n, Cross(b - a, p - a)) < 0.0f) return false;
  if (Dot(n, Cross(c - b, p - b)) < 0.0f) return false;
  if (Dot(n, Cross(a - c, p - c)) < 0.0f) return false;
  return true;
}

bool RayPlaneIntersect(const Vector3& start, const Vector3& end, const float plane[4],
                       Vector3* point) {
  const Vector3 n(plane[0], plane[1], plane[2]);
  const float dist = plane[3];
  const Vector3 d = (end - start).Normalized();
  const float nd = Dot(n, d);
  if (nd == 0.0f) return false;
  // The plane is n·x + dist = 0 with n of unit length; n * -dist is then a point on it. For the
  // plane (0, 1, 0, -2), a start at y = 5 and an end at y = 4, t is 3 and the hit is at y = 2. end
  // only gives the direction, so a hit may lie beyond it.
  const float t = (Dot(n, n * -dist) - Dot(n, start)) / nd;
  // Negative t lies behind the start; the negated form also turns away NaN, and *point stays
  // unwritten.
  if (!(t >= 0.0f)) return false;
  *point = start + d * t;
  return true;
}

bool CollinearSegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                              const Vector3& p3, int* i, int* j) {
  const Vector3 d = (p1 - p0).Normalized();
  for (const Vector3* other : {&p2, &p3}) {
    const Vector3 v = *other - p0;
    const float l2 = v.LengthSquared();
    // A point this close to p0 (about 0.03) has no reliable direction, so it is accepted without
    // the angle test. fabs accepts points on either side of p0.
    if (l2 > 0.001f) {
      const float len = std::sqrt(l2);
      const Vector3 unit(v.x / len, v.y / len, v.z / len);
      if (std::fabs(Dot(unit, d)) < 0.999989986f) return false;
    }
  }

  const Vector3 dB = p3 - p2;
  const Vector3 dA = p1 - p0;
  const float lenB = dB.LengthSquared();
  const float lenA = dA.LengthSquared();
  // a0 and a1 place p0 and p1 along the second segment, b2 and b3 place p2 and p3 along the first;
  // 0 is the start and 1 the end.
  const float a0 = Dot(p0 - p2, dB) / lenB;
  const float a1 = Dot(p1 - p2, dB) / lenB;
  const float b2 = Dot(p2 - p0, dA) / lenA;
  const float b3 = Dot(p3 - p0, dA) / lenA;

  const float kHigh = 0.999989986f;
  const float kLow = 9.99999975e-06f;
  // Both ends beyond the same end of the other segment means the two are apart or merely touch,
  // which does not count as overlap.
  if ((a0 >= kHigh && a1 >= kHigh) || (a0 <= kLow && a1 <= kLow)) return false;

  auto in = [](float t) { return t >= 0.0f && t <= 1.0f; };
  const struct {
    bool holds;
    int i, j;
  } choices[] = {
      {in(a0) && in(a1), 0, 1}, {in(b2) && in(b3), 2, 3}, {in(a0) && in(b3), 0, 3},
      {in(b2) && in(a1), 2, 1}, {in(a1) && in(b3), 1, 3}, {in(a0) && in(b2), 0, 2},
  };
  // The first pair that holds names the ends of the shared stretch, as point numbers 0 to 3. With
  // the first segment from 0 to 4 and the second from 2 to 6, a1 and b2 are both 0.5, so the
  // answer is 2 and 1.
  for (const auto& choice : choices) {
    if (choice.holds) {
      *i = choice.i;
      *j = choice.j;
      return true;
    }
  }
  return false;
}

// --- Volumes placed by transforms ---------------------------------------------------------------------

bool SpheresIntersect(const Sphere& s1, const Transform& t1, const Sphere& s2, const Transform& t2) {
  const float d = (WorldPoint(s1.mCenter, t1) - WorldPoint(s2.mCenter, t2)).Length();
  // Strict, so spheres that just touch do not intersect.
  return s1.mRadius + s2.mRadius > d;
}

bool SphereContainsSphere(const Sphere& s1, const Transform& t1, const Sphere& s2,
                          const Transform& t2) {
  const float d = (WorldPoint(s1.mCenter, t1) - WorldPoint(s2.mCenter, t2)).Length();
  // A second sphere at least as large as the first makes the left side 0 or less, so the answer is
  // false.
  return s1.mRadius - s2.mRadius > d;
}

bool SphereIntersectsBox(const BoundingBox& box, const Transform& tb, const Sphere& s,
                         const Transform& ts) {
  // Working in the box's frame turns it into an axis-aligned box; the sphere looks the same after
  // any rotation, so only its centre is moved.
  const Vector3 c = IntoFrame(WorldPoint(s.mCenter, ts), tb);
  const Vector3 r(s.mRadius, s.mRadius, s.mRadius);
  return InBox(c, box.mMin - r, box.mMax + r);
}

bool SphereInsideBox(const BoundingBox& box, const Transform& tb, const Sphere& s,
                     const Transform& ts) {
  const Vector3 c = IntoFrame(WorldPoint(s.mCenter, ts), tb);
  const Vector3 r(s.mRadius, s.mRadius, s.mRadius);
  // Shrinks the box by the radius and tests the centre. A sphere too wide for the box makes the
  // shrunken minimum exceed the maximum, and InBox then fails.
  return InBox(c, box.mMin + r, box.mMax - r);
}

bool SphereContainsBox(const Sphere& s, const Transform& ts, const BoundingBox& box,
                       const Transform& tb) {
  const Vector3 c = IntoFrame(WorldPoint(s.mCenter, ts), tb);
  // Bits 0 to 2 of i choose the x, y and z side of each corner. A sphere is convex, so holding the
  // eight corners means holding the whole box; a corner exactly on the surface fails.
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner((i & 1) ? box.mMin.x : box.mMax.x, (i & 2) ? box.mMin.y : box.mMax.y,
                         (i & 4) ? box.mMin.z : box.mMax.z);
    if (!((corner - c).Length() < s.mRadius)) return false;
  }
  return true;
}

bool BoxContainsBox(const BoundingBox& outer, const Transform& to, const BoundingBox& inner,
                    const Transform& ti) {
  const Quaternion toLocal = to.mRot.Conjugate();
  const Quaternion rel = toLocal * ti.mRot;
  const Vector3 offset = Quaternion::RotateVector(ti.mTrans - to.mTrans, toLocal);
  const Vector3 lo = Quaternion::RotateVector(inner.mMin, rel) + offset;
  const Vector3 hi = Quaternion::RotateVector(inner.mMax, rel) + offset;
  return InBox(lo, outer.mMin, outer.mMax) && InBox(hi, outer.mMin, outer.mMax);
}

bool OrientedBoxesOverlap(const BoundingBox& box1, const Transform& t1, const BoundingBox& box2,
                          const Transform& t2) {
  // Quick rejection by the spheres around each frame's origin that reach the
  // farther stored corner.
  auto cornerRadius = [](const BoundingBox& b) {
    const float hi = b.mMax.LengthSquared();
    const float lo = b.mMin.LengthSquared();
    return std::sqrt(hi > lo ? hi : lo);
  };
  if ((t1.mTrans - t2.mTrans).Length() >= cornerRadius(box1) + cornerRadius(box2)) return false;

  const Vector3 c1 = WorldPoint((box1.mMin + box1.mMax) * 0.5f, t1);
  const Vector3 c2 = WorldPoint((box2.mMin + box2.mMax) * 0.5f, t2);
  const Vector3 T = c2 - c1;
  const Vector3 e1 = (box1.mMax - box1.mMin) * 0.5f;
  const Vector3 e2 = (box2.mMax - box2.mMin) * 0.5f;
  const Matrix4 ma = MatrixRotationQuaternion(t1.mRot);
  const Matrix4 mb = MatrixRotationQuaternion(t2.mRot);
  // The rows of each rotation matrix serve as that box's axis directions in world space.
  const Vector3 A[3] = {Vector3(ma.m[0][0], ma.m[0][1], ma.m[0][2]),
                        Vector3(ma.m[1][0], ma.m[1][1], ma.m[1][2]),
                        Vector3(ma.m[2][0], ma.m[2][1], ma.m[2][2])};
  const Vector3 B[3] = {Vector3(mb.m[0][0], mb.m[0][1], mb.m[0][2]),
                        Vector3(mb.m[1][0], mb.m[1][1], mb.m[1][2]),
                        Vector3(mb.m[2][0], mb.m[2][1], mb.m[2][2])};
  const float ea[3] = {e1.x, e1.y, e1.z};
  const float eb[3] = {e2.x, e2.y, e2.z};

  // Projects both boxes onto L and compares the distance of the centres with the sum of the
  // half-widths. L needs no unit length, since both sides grow with it. A zero L, from crossing
  // parallel edges, gives 0 > 0 and separates nothing.
  auto separates = [&](const Vector3& L) {
    float ra = 0.0f, rb = 0.0f;
    for (int k = 0; k < 3; ++k) {
      ra += std::fabs(Dot(A[k], L)) * ea[k];
      rb += std::fabs(Dot(B[k], L)) * eb[k];
    }
    return std::fabs(Dot(T, L)) > ra + rb;
  };
  for (int k = 0; k < 3; ++k)
    if (separates(A[k])) return false;
  for (int k = 0; k < 3; ++k)
    if (separates(B[k])) return false;
  // Two convex boxes can pass all six face axes and still be apart edge to edge, so the nine edge
  // cross products are tried as well.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(Cross(A[i], B[j]))) return false;
  return true;
}

// --- Equations and directions --------------------------------------------------------------------------

bool SolveQuadratic(float a, float b, float c, float* x1, float* x2) {
  const float D = b * b - (a * 4.0f) * c;
  // A double root counts as no solution here, and the outputs stay unwritten.
  if (D <= 0.0f) return false;
  const float sign = (b < 0.0f) ? -1.0f : 1.0f;
  // Both terms share a sign, so nothing cancels. For x² - 3x + 2, D is 1 and q is 2, giving x1 = 2
  // and x2 = 1; the roots come in no sorted order.
  const float q = -0.5f * (b + sign * std::sqrt(D));
  // q is never 0 here: b and sign·√D share a sign and D > 0.
  if (a == 0.0f) {
    *x1 = c / q;  // the linear equation's one root
    *x2 = *x1;
    return true;
  }
  *x1 = q / a;
  *x2 = c / q;
  return true;
}

int SolveCubic(float c0, float c1, float c2, float c3, float* s0, float* s1, float* s2) {
  float roots[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  const float k = (c3 != 0.0f) ? 1.0f / c3 : 0.0f;
  // A leading coefficient so small that its reciprocal overflows is treated as zero, like a true
  // quadratic.
  if (c3 == 0.0f || !std::isfinite(k)) {
    count = SolveLowerDegree(c0, c1, c2, roots);
  } else {
    const float A = c2 * k, B = c1 * k, C = c0 * k;
    const double dA = A, dB = B, dC = C;
    // Substituting x = y - A/3 removes the square term and leaves y³ + 3p·y + 2q = 0; the sign of
    // q² + p³ then decides how many real roots there are.
    const float p = static_cast<float>((dB - dA * dA / 3.0) / 3.0);
    const float q = static_cast<float>((2.0 / 27.0 * dA * (dA * dA) - dB * dA / 3.0 + dC) / 2.0);
    const double sub = dA / 3.0;

    const float D = q * q + p * p * p;
    if (IsNearZero(D)) {
      // With q near zero as well, the roots merge into one at y = 0, which roots[0] already holds.
      if (IsNearZero(q)) {
        count = 1;
      } else {
        const double mq = -static_cast<double>(q);
        // pow cannot take a negative base here, so the root is taken of the magnitude and the sign
        // put back.
        const double cube = std::pow(std::fabs(mq), 1.0 / 3.0);
        const float u = static_cast<float>(mq < 0.0 ? -cube : cube);
        roots[0] = 2.0f * u;
        roots[1] = -u;
        count = 2;
      }
    } else if (D < 0.0f) {
      // Three real roots, found by the cosine form. For x³ - 6x² + 11x - 6, p is -1/3 and q is 0,
      // so phi is 30 degrees and y is 1, 0 and -1; subtracting A/3 = -2 gives 3, 2 and 1.
      float arg = -q / std::sqrt(-(p * p * p));
      // Rounding may carry the ratio just past ±1, where acos has no value.
      if (arg > 1.0f) arg = 1.0f;
      if (arg < -1.0f) arg = -1.0f;
      const float phi = std::acos(arg) / 3.0f;
      const float t = 2.0f * std::sqrt(-p);
      roots[0] = t * std::cos(phi);
      roots[1] = -t * static_cast<float>(std::cos(static_cast<double>(phi) + 1.0471976));
      roots[2] = -t * static_cast<float>(std::cos(static_cast<double>(phi) - 1.0471976));
      count = 3;
    } else if (D > 0.0f) {
      // Adding magnitudes avoids cancellation and keeps u above 0 for the division; the sign of q
      // is applied afterwards.
      const float base = std::sqrt(D) + std::fabs(q);
      const float u = static_cast<float>(std::pow(static_cast<double>(base), 0.3333333432674408));
      roots[0] = (q > 0.0f) ? p / u - u : u - p / u;
      count = 1;
    }
    const float subF = static_cast<float>(sub);
    // Shifts back from y to x. Only the roots found are moved; the unused outputs stay 0.
    for (int i = 0; i < count; ++i) roots[i] -= subF;
  }
  *s0 = roots[0];
  *s1 = roots[1];
  *s2 = roots[2];
  return count;
}

void TangentFrameFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                        Vector3* tangent, Vector3* bitangent) {
  const float ds1 = uv1.x - uv0.x, ds2 = uv2.x - uv0.x;
  const float dt1 = uv1.y - uv0.y, dt2 = uv2.y - uv0.y;
  const float den = dt2 * ds1 - dt1 * ds2;
  // den is twice the signed area of the triangle in texture space. Near zero the texture
  // directions are undefined, so the requested outputs become zero vectors that callers can
  // recognize.
  if (std::fabs(den) < 1e-8f) {
    if (tangent) *tangent = Vector3();
    if (bitangent) *bitangent = Vector3();
    return;
  }
  const Vector3 e1 = p1 - p0;
  const Vector3 e2 = p2 - p0;
  if (tangent) {
    // Solves e1 = ds1·T + dt1·B and e2 = ds2·T + dt2·B for T. The result is normalized, so
    // dividing by den matters for its sign: mirrored texture coordinates make den negative and
    // flip the vector.
    const Vector3 t = e1 * dt2 - e2 * dt1;
    *tangent = Vector3(t.x / den, t.y / den, t.z / den).Normalized();
  }
  if (bitangent) {
    const Vector3 b = e2 * ds1 - e1 * ds2;
    *bitangent = Vector3(b.x / den, b.y / den, b.z / den).Normalized();
  }
}

Vector3 TangentFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                      const Vector2& uv1, const Vector2& uv2) {
  Vector3 t;
  TangentFrameFromUV(p0, p1, p2, uv0, uv1, uv2, &t, nullptr);
  return t;
}

Vector3 BitangentFromUV(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector2& uv0, const Vector2& uv1, const Vector2& uv2) {
  Vector3 b;
  TangentFrameFromUV(p0, p1, p2, uv0, uv1, uv2, nullptr, &b);
  return b;
}

// Expects a unit vector. The azimuth runs from -π to π around z, and the polar angle from 0 at +z
// to π at -z; (0, 1, 0) gives π/2 for both.
void DirectionToSpherical(const Vector3& v, float* azimuth, float* polar) {
  if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
    *azimuth = 0.0f;
    *polar = 0.0f;
    return;
  }
  *azimuth = (v.x != 0.0f || v.y != 0.0f)
                 ? static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)))
                 : 0.0f;
  // Rounding can push z of a unit vector slightly past ±1, where acos would answer NaN, so the
  // poles are answered directly.
  if (v.z >= 1.0f) *polar = 0.0f;
  else if (v.z <= -1.0f) *polar = 3.14159274f;
  else *polar = std::acos(v.z);
}

// Inverse of DirectionToSpherical for unit vectors. At polar 0 the sine is 0, so the azimuth has
// no effect.
Vector3 SphericalToDirection(float azimuth, float polar) {
  const float sp = std::sin(polar);
  return Vector3(std::cos(azimuth) * sp, std::sin(azimuth) * sp, std::cos(polar));
}
