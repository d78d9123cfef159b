/*
 * Checks the scalar and geometry helpers against answers that can be worked out by hand. Tables of
 * inputs and expected results are walked in a loop, with the row's name or inputs added to the
 * failure message. Many rows sit exactly on a limit, because whether touching or equality counts
 * differs from helper to helper and callers can depend on it. Several output variables start at
 * odd values such as 9 or 99, which shows whether a call wrote them. The tests share nothing but
 * three constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>

#include "MathTestUtil.h"
#include "core/Color.h"
#include "core/Geometry.h"

namespace geometrytest {

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const BoundingBox kUnit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
}  // namespace

TEST(MathGeometry, ScalarChecks) {
  // The limit is a magnitude of 1e30, not the largest float: 9.9e29 passes, while 1e30 is refused
  // although it is an ordinary float value.
  const struct {
    float x;
    bool finite;
  } finite[] = {
      {0, true}, {9.9e29f, true}, {-9.9e29f, true}, {1e30f, false}, {-1e30f, false},
      {kInf, false}, {-kInf, false}, {kNaN, false},
  };
  for (const auto& c : finite) EXPECT_EQ(IsFiniteFloat(c.x), c.finite) << c.x;
  EXPECT_TRUE(IsFiniteFloat4(1, 2, 3, 4));
  EXPECT_FALSE(IsFiniteFloat4(1, 2, kNaN, 4));
  EXPECT_TRUE(IsFiniteFloat4(Quaternion()));
  EXPECT_FALSE(IsFiniteFloat4(Color(0, 0, 0, kInf)));

  EXPECT_TRUE(IsNearZero(9.9e-7f));
  EXPECT_TRUE(IsNearZero(-9.9e-7f));
  // The bound itself is outside: 9.9e-7 counts as near zero, 1e-6 does not. NaN fails as well, so
  // a false answer does not prove that a value is large.
  EXPECT_FALSE(IsNearZero(1e-6f));
  EXPECT_FALSE(IsNearZero(kNaN));
  EXPECT_NEAR(CubeRootPow(27), 3.0f, 1e-5f);
  EXPECT_EQ(CubeRootPow(0), 0.0f);
}

TEST(MathGeometry, Quantizers) {
  // The value is clamped to the range, scaled to the largest code and truncated. With 10 bits, 0.5
  // in -1..1 gives 0.75 * 1023 = 767.25, so 767. Reversed bounds act as if swapped: 0.25 in 1..0
  // gives 63.75, so 63. An empty range, infinite bounds, or a value that is NaN, infinite or too
  // large gives 0 rather than the top code. A width of 40 bits behaves like 32.
  const struct {
    float x;
    int bits;
    float lo, hi;
    uint32_t code;
  } quantize[] = {
      {2, 8, 0, 1, 255},      {kNaN, 8, 0, 1, 0},     {kInf, 8, 0, 1, 0},   {1e31f, 8, 0, 1, 0},
      {0.5f, 8, 0, 1, 127},   {-3, 8, 0, 1, 0},       {0.25f, 8, 1, 0, 63}, {5, 8, 1, 1, 0},
      {1, 32, 0, 1, 0xFFFFFFFFu}, {0.5f, 10, -1, 1, 767}, {0.5f, 40, 0, 1, 0x7FFFFFFFu},
      {0.5f, 8, -kInf, kInf, 0},
  };
  for (const auto& c : quantize)
    EXPECT_EQ(QuantizeFloat(c.x, c.bits, c.lo, c.hi), c.code) << c.x << " " << c.bits << " " << c.lo << " " << c.hi;

  // Bounds given as 1, 0 are put in order first, so code 255 yields 1, not 0. Bits above the width
  // do not push the result past the range: 0x1FF with 8 bits still gives 1. A width of zero
  // answers the lower bound instead of dividing by zero.
  const struct {
    uint32_t code;
    int bits;
    float lo, hi, value;
  } dequantize[] = {
      {255, 8, 1, 0, 1},     {0, 8, 0, 1, 0},       {255, 8, 0, 1, 1},      {0x1FF, 8, 0, 1, 1},
      {1023, 10, -1, 1, 1},  {0, 10, -1.5f, 1.5f, -1.5f}, {5, 0, 2, 3, 2},
  };
  for (const auto& c : dequantize)
    EXPECT_EQ(DequantizeFloat(c.code, c.bits, c.lo, c.hi), c.value) << c.code << " " << c.bits;
  EXPECT_NEAR(DequantizeFloat(127, 8, 0, 1), 127.0f / 255.0f, 1e-7f);

  // Every 10-bit code survives a round trip.
  for (uint32_t code = 0; code < 1024; ++code) {
    const float v = DequantizeFloat(code, 10, -2, 2);
    const uint32_t again = QuantizeFloat(v, 10, -2, 2);
    // QuantizeFloat truncates, so a value that float rounding left slightly under its code falls
    // to the code below. One less is therefore accepted, but one more is not.
    EXPECT_TRUE(again == code || again + 1 == code) << code;
  }

  // The 16 bits are read as a signed number and divided by 2 to the power of the fraction bits.
  // 0xFFE8 is -24, and with 4 fraction bits -24 / 16 = -1.5. With 15 bits the range is lopsided:
  // -1 is reachable, but the top value is 32767/32768.
  const struct {
    uint16_t v;
    int fraction;
    float value;
  } fixed[] = {
      {0x0100, 8, 1},     {0xFF00, 8, -1},   {0xFFFF, 0, -1},        {0x8000, 15, -1},
      {0x7FFF, 15, 32767.0f / 32768.0f}, {0x0000, 4, 0},  {0x0018, 4, 1.5f}, {0xFFE8, 4, -1.5f},
  };
  for (const auto& c : fixed) EXPECT_EQ(FixedToFloat(c.v, c.fraction), c.value) << std::hex << c.v;
}

TEST(MathGeometry, AreasAndDistances) {
  EXPECT_EQ(TriangleArea2D({0, 0}, {4, 0}, {0, 3}), 6.0f);   // counter-clockwise
  // Swapping two corners flips the sign, so callers can read the winding from it.
  EXPECT_EQ(TriangleArea2D({0, 0}, {0, 3}, {4, 0}), -6.0f);
  // Takes two edge vectors instead of three corners and is already halved: 4 * 3 / 2 = 6.
  EXPECT_EQ(CrossArea2D({4, 0}, {0, 3}), 6.0f);
  EXPECT_EQ(TriangleArea3D({0, 0, 0}, {0, 4, 0}, {0, 0, 3}), 6.0f);
  // The three metric values are the entries of a symmetric 2x2 matrix, the middle one used twice:
  // 3*1 + 4*2 = 11 and 4*1 + 5*2 = 14.
  EXPECT_EQ(MetricTransform2D({1, 2}, {3, 4, 5}), Vector2(11, 14));
  // The identity metric leaves the signed area alone; a uniform scale k scales it by k².
  EXPECT_EQ(TriangleArea2DMetric({0, 0}, {4, 0}, {0, 3}, {1, 0, 1}), 6.0f);
  EXPECT_EQ(TriangleArea2DMetric({0, 0}, {4, 0}, {0, 3}, {2, 0, 2}), 24.0f);

  // The line is endless in both directions, so the point at z = 100 is still 2 away from a line
  // whose given points end at z = 2. In the first row the offset across the line is (3, 4), hence
  // 5.
  const struct {
    Vector3 a, b, p;
    float distance;
  } line[] = {
      {{0, 0, 0}, {1, 0, 0}, {5, 3, 4}, 5},
      {{0, 0, 0}, {0, 0, 2}, {0, -2, 100}, 2},
      {{1, 1, 1}, {1, 1, 1}, {4, 5, 1}, 5},   // a line through two equal points: distance to the point
      {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, std::sqrt(0.5f)},
  };
  for (const auto& c : line) EXPECT_FLOAT_EQ(PointLineDistance(c.a, c.b, c.p), c.distance);
}

TEST(MathGeometry, ClosestPointOnSegmentAndRay) {
  const Vector3 a(0, 0, 0), b(4, 0, 0);
  // The first two rows project outside the segment, at x = -3 and x = 9, and must be clamped to
  // the ends.
  const struct {
    Vector3 p, expected;
  } segment[] = {
      {{-3, 2, 0}, {0, 0, 0}}, {{9, 2, 0}, {4, 0, 0}}, {{1, 5, -2}, {1, 0, 0}}, {{4, 0, 0}, {4, 0, 0}},
  };
  for (const auto& c : segment) EXPECT_EQ(ClosestPointOnSegment(a, b, c.p), c.expected);
  // A segment of no length answers its endpoint (no division by zero).
  EXPECT_EQ(ClosestPointOnSegment(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(5, 5, 5)), Vector3(1, 2, 3));

  EXPECT_EQ(ClosestPointOnRay(a, Vector3(2, 0, 0), Vector3(-1, 1, 0)), a);
  // The direction need not have unit length: with (2, 0, 0) the parameter is 18 / 4 = 4.5, and 4.5
  // * 2 brings the point back to x = 9.
  EXPECT_EQ(ClosestPointOnRay(a, Vector3(2, 0, 0), Vector3(9, 1, 0)), Vector3(9, 0, 0));  // not cut
  // A zero direction answers the ray's origin, as does a point behind the start.
  EXPECT_EQ(ClosestPointOnRay(a, Vector3(0, 0, 0), Vector3(9, 1, 0)), a);
}

TEST(MathGeometry, ClosestPointsOnSegments) {
  // c1 lies on the first segment and c2 on the second. When one end is clamped, the partner point
  // must fit the clamped one: in the third row the lines meet closest at x = 3, the first point is
  // held at x = 1, and the second becomes (3, 0, 1). Parallel segments that overlap have many
  // equally close pairs, and the row fixes which pair is returned.
  const struct {
    const char* what;
    Vector3 p1, q1, p2, q2, c1, c2;
  } cases[] = {
      {"crossing perpendicular", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
      {"skew, interiors", {-1, 0, 0}, {1, 0, 0}, {0.5f, -1, 2}, {0.5f, 1, 2}, {0.5f, 0, 0}, {0.5f, 0, 2}},
      {"second beyond the first's end", {0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, {1, 0, 0}, {3, 0, 1}},
      {"first beyond the second's end", {-1, 5, 0}, {1, 5, 0}, {0, 0, 0}, {0, 2, 0}, {0, 5, 0}, {0, 2, 0}},
      {"parallel", {0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {6, 1, 0}, {1, 0, 0}, {1, 1, 0}},
      {"parallel, apart along the line", {0, 0, 0}, {1, 0, 0}, {3, 2, 0}, {5, 2, 0}, {1, 0, 0}, {3, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vector3 c2(9, 9, 9);
    const Vector3 c1 = ClosestPointsOnSegments(c.p1, c.q1, c.p2, c.q2, &c2);
    EXPECT_VEC3_NEAR(c1, c.c1.x, c.c1.y, c.c1.z, 1e-6f);
    EXPECT_VEC3_NEAR(c2, c.c2.x, c.c2.y, c.c2.z, 1e-6f);
    // The second output is optional, and leaving it out must not change the returned point.
    EXPECT_EQ(ClosestPointsOnSegments(c.p1, c.q1, c.p2, c.q2, nullptr), c1) << c.what;
  }
}

TEST(MathGeometry, ClosestPointOnTriangle) {
  const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  // A point over the interior drops straight onto the plane, others go to the nearest edge. For
  // (2.5, 3, 0) the excess over x + y = 4 is 1.5, half of it taken from each coordinate, giving
  // (1.75, 2.25, 0).
  const struct {
    const char* what;
    Vector3 p, expected;
  } cases[] = {
      {"above the interior", {1, 1, 5}, {1, 1, 0}},
      {"beyond a corner", {6, -2, 1}, {4, 0, 0}},
      {"beyond the corner at a", {-1, -1, -3}, {0, 0, 0}},
      // Edge distances 3 (a-b), 1.06 (b-c), 2.5 (c-a): the second edge wins.
      {"nearest edge is the second", {2.5f, 3, 0}, {1.75f, 2.25f, 0}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const Vector3 r = ClosestPointOnTriangle(t.p, a, b, c);
    EXPECT_VEC3_NEAR(r, t.expected.x, t.expected.y, t.expected.z, 1e-6f);
  }
}

TEST(MathGeometry, PointInTriangle) {
  const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  // Height above the plane is ignored, so (1, 1, 50) is inside: the test asks about the prism over
  // the triangle. Corners and edges count as inside, for instance (2, 2, 0) on the edge from b to
  // c.
  const struct {
    Vector3 p;
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true},     {{4, 0, 0}, true},  {{1, 1, 0}, true},   {{1, 1, 50}, true},
      {{2, 2, 0}, true},     {{2, 0, 0}, true},  {{3, 3, 0}, false},  {{-0.1f, 1, 0}, false},
      {{1, -0.1f, -7}, false},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(PointInTriangle(t.p, a, b, c), t.inside) << t.p.x << " " << t.p.y << " " << t.p.z;
    // The answer must not depend on the order of the corners, so the caller need not know the
    // winding.
    EXPECT_EQ(PointInTriangle(t.p, a, c, b), t.inside) << "reversed winding";
  }
  // Three collinear points accept every point.
  EXPECT_TRUE(PointInTriangle(Vector3(100, -5, 3), Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)));
}

TEST(MathGeometry, RayPlaneIntersect) {
  // A plane is four floats, a normal and an offset, with normal · p + offset = 0. The plane y = 2
  // therefore has the offset -2.
  const float ground[4] = {0, 1, 0, 0};    // y = 0
  const float raised[4] = {0, 1, 0, -2};   // y = 2
  // The end point gives a direction, not a limit: the slanted row starts at y = 2, moves by (1,
  // -1, 0) and hits after two such steps at (2, 0, 0). A start on the plane counts as a hit even
  // when the ray leaves it.
  const struct {
    const char* what;
    const float* plane;
    Vector3 start, end;
    bool hits;
    Vector3 point;
  } cases[] = {
      {"down onto the ground, past the end point", ground, {1, 5, 2}, {1, 4, 2}, true, {1, 0, 2}},
      {"slanted", ground, {0, 2, 0}, {1, 1, 0}, true, {2, 0, 0}},
      {"onto a raised plane", raised, {0, 5, 0}, {0, 4, 0}, true, {0, 2, 0}},
      {"away from the plane", ground, {0, 5, 0}, {0, 6, 0}, false, {}},
      {"parallel", ground, {0, 5, 0}, {1, 5, 0}, false, {}},
      {"starting on the plane", ground, {3, 0, 0}, {3, 1, 0}, true, {3, 0, 0}},
  };
  for (const auto& c : cases) {
    // On a miss the output must keep these values, so a caller has to look at the returned flag
    // before using the point.
    Vector3 point(9, 9, 9);
    EXPECT_EQ(RayPlaneIntersect(c.start, c.end, c.plane, &point), c.hits) << c.what;
    if (c.hits) EXPECT_VEC3_NEAR(point, c.point.x, c.point.y, c.point.z, 1e-6f);
    else EXPECT_EQ(point, Vector3(9, 9, 9)) << c.what;
  }
}

TEST(MathGeometry, CollinearSegmentsOverlap) {
  // The outputs i and j are indices into p0..p3 and name the two points that bound the shared
  // part. In the first row the overlap runs from x = 1 (p2) to x = 2 (p1). In these rows the pair
  // follows the direction of B, so reversing B gives 1, 3. Equal segments report the points of A.
  // Sharing a single point is no overlap.
  const struct {
    const char* what;
    Vector3 p0, p1, p2, p3;
    bool overlap;
    int i, j;
  } cases[] = {
      {"partial overlap", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true, 2, 1},
      {"touching end to end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, false, 0, 0},
      {"apart", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false, 0, 0},
      {"B inside A", {0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}, true, 2, 3},
      {"A inside B", {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {4, 0, 0}, true, 0, 1},
      {"B reversed", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, true, 1, 3},
      {"not collinear", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, false, 0, 0},
      {"equal segments", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, true, 0, 1},
  };
  for (const auto& c : cases) {
    int i = -1, j = -1;
    EXPECT_EQ(CollinearSegmentsOverlap(c.p0, c.p1, c.p2, c.p3, &i, &j), c.overlap) << c.what;
    if (c.overlap) {
      EXPECT_EQ(i, c.i) << c.what;
      EXPECT_EQ(j, c.j) << c.what;
    }
  }
}

TEST(MathGeometry, SpheresPlacedByTransforms) {
  const Transform origin;
  // A half turn about +z is exact in floats: the local centre lands on (10, 1, 0).
  const Transform moved(Quaternion(0, 0, 1, 0), Vector3(10, 0, 0));
  const Sphere local({0, -1, 0}, 1);
  // The second sphere has its centre at y = 1 and radius 1. At y = 3.5 the distance is 2.5: radii
  // 1.4 + 1 fall short, 1.6 + 1 reach. Both tests are strict, so touching from outside is no
  // intersection and touching from inside is no containment.
  const struct {
    Sphere s;
    bool intersects, contains;
  } cases[] = {
      {{{10, 3.5f, 0}, 1.4f}, false, false},
      {{{10, 3.5f, 0}, 1.6f}, true, false},
      {{{10, 3, 0}, 1}, false, false},     // touching: not above
      {{{10, 1.5f, 0}, 3}, true, true},
      {{{10, 3, 0}, 3}, true, false},      // r1 - r2 equals the distance
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpheresIntersect(c.s, origin, local, moved), c.intersects) << c.s.mCenter.y << " " << c.s.mRadius;
    EXPECT_EQ(SphereContainsSphere(c.s, origin, local, moved), c.contains) << c.s.mCenter.y << " " << c.s.mRadius;
  }
}

TEST(MathGeometry, SpheresAndBoxesPlacedByTransforms) {
  // The box turned a quarter about +z and moved to (5, 0, 0): its local +x runs along world +y.
  const BoundingBox box(Vector3(-1, -2, -1), Vector3(3, 2, 1));
  const Transform tb(AxisAngle(0, 0, 1, 1.5707964f), Vector3(5, 0, 0));
  const Transform none;
  // In world space the box covers x 3..7, y -1..3, z -1..1. The corner row lies 0.6, 0.6 and 0.5
  // beyond the faces, about 0.98 from the corner, yet radius 0.7 intersects: the box is grown by
  // the radius on each axis without rounding its corners. Unlike sphere containment, the inside
  // test accepts touching faces.
  const struct {
    const char* what;
    Sphere s;
    bool intersects, inside;
  } cases[] = {
      {"centre inside", {{5, 1, 0}, 0.5f}, true, true},
      {"reaching in from beyond local mMax.x", {{5, 3.5f, 0}, 0.6f}, true, false},
      {"clear of local mMax.x", {{5, 3.5f, 0}, 0.4f}, false, false},
      {"near a corner of the grown box", {{2.4f, 3.6f, 1.5f}, 0.7f}, true, false},
      {"inside, touching the z faces", {{5, 1.5f, 0}, 1}, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SphereIntersectsBox(box, tb, c.s, none), c.intersects) << c.what;
    EXPECT_EQ(SphereInsideBox(box, tb, c.s, none), c.inside) << c.what;
  }
  // The sphere's own transform places its centre too.
  EXPECT_TRUE(SphereInsideBox(box, tb, Sphere({0, 1, 0}, 0.5f), Transform(Quaternion(), Vector3(5, 0, 0))));

  const BoundingBox flat(Vector3(0, 0, 0), Vector3(3, 4, 0));
  EXPECT_FALSE(SphereContainsBox(Sphere({0, 0, 0}, 5), none, flat, none));  // a corner at the radius fails
  EXPECT_TRUE(SphereContainsBox(Sphere({0, 0, 0}, 5.001f), none, flat, none));
  // The shift centres the box on the sphere, with corners at (±1.5, ±2, 0), 2.5 away. Radius 2.6
  // holds them, 2.4 does not.
  EXPECT_TRUE(SphereContainsBox(Sphere({0, 0, 0}, 2.6f), none, flat, Transform(Quaternion(), Vector3(-1.5f, -2, 0))));
  EXPECT_FALSE(SphereContainsBox(Sphere({0, 0, 0}, 2.4f), none, flat, Transform(Quaternion(), Vector3(-1.5f, -2, 0))));
}

TEST(MathGeometry, BoxContainsBox) {
  const BoundingBox inner(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  const Transform none;
  EXPECT_TRUE(BoxContainsBox(kUnit, none, inner, Transform(Quaternion(), Vector3(0.2f, 0, 0))));
  // Shared faces count as contained: 0.5 + 0.5 = 1 is exactly the outer limit.
  EXPECT_TRUE(BoxContainsBox(kUnit, none, inner, Transform(Quaternion(), Vector3(0.5f, 0.5f, 0.5f))));
  EXPECT_FALSE(BoxContainsBox(kUnit, none, inner, Transform(Quaternion(), Vector3(0.8f, 0, 0))));
  // Both boxes moved and turned together: still inside.
  const Transform both(AxisAngle(0.48f, 0.6f, 0.64f, 1.3f), Vector3(7, -3, 2));
  EXPECT_TRUE(BoxContainsBox(kUnit, both, inner, both));

  // Only the two stored corners are carried: this long box, turned 36.3
  // degrees, pokes out through its other corners but still counts as inside.
  const BoundingBox longBox(Vector3(-1.3f, -0.2f, -0.1f), Vector3(1.3f, 0.2f, 0.1f));
  const Transform turned(AxisAngle(0, 0, 1, 0.6336f), Vector3());
  // Proves that the box really sticks out: this corner lands at x of about 1.17, while the stored
  // corner (1.3, 0.2) lands at about 0.93 and passes.
  EXPECT_GT(Quaternion::RotateVector(Vector3(1.3f, -0.2f, 0), turned.mRot).x, 1.0f);
  EXPECT_TRUE(BoxContainsBox(kUnit, none, longBox, turned));
}

TEST(MathGeometry, OrientedBoxesOverlap) {
  const BoundingBox half(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  const Transform origin;
  const struct {
    const char* what;
    BoundingBox b;
    Transform t;
    bool overlap;
  } cases[] = {
      {"faces touching", half, {Quaternion(), {1, 0, 0}}, true},
      {"apart along x", half, {Quaternion(), {1.01f, 0, 0}}, false},
      {"turned 45 degrees, corner reaching in", kUnit, {AxisAngle(0, 0, 1, 0.7853982f), {1.85f, 0, 0}}, true},
      {"turned 45 degrees, corner short", kUnit, {AxisAngle(0, 0, 1, 0.7853982f), {2.0f, 0, 0}}, false},
      // No face axis separates these two; only an edge-cross-edge axis does.
      {"edge against edge, apart", kUnit,
       {AxisAngle(0, 0, 1, 0.2f) * AxisAngle(1, 0, 0, 0.2f), {1.0f, 1.6f, 1.3f}}, false},
      {"edge against edge, closer", kUnit,
       {AxisAngle(0, 0, 1, 0.2f) * AxisAngle(1, 0, 0, 0.2f), {0.9f, 1.4f, 1.1f}}, true},
      {"same place", half, {AxisAngle(0.48f, 0.6f, 0.64f, 1.3f), {0, 0, 0}}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrientedBoxesOverlap(half, origin, c.b, c.t), c.overlap) << c.what;
    // Overlap is symmetric, so swapping the boxes must not change the answer, whichever box's axes
    // are tried first.
    EXPECT_EQ(OrientedBoxesOverlap(c.b, c.t, half, origin), c.overlap) << c.what << " (swapped)";
  }

  // The quick rejection uses the transform origins and the two stored corners:
  // this box holds the point box's position, yet the origins are farther apart
  // than the corner radii and the answer is false.
  const BoundingBox lopsided(Vector3(0, -5, 0), Vector3(5, 0, 0));
  const BoundingBox point;
  // Both stored corners lie 5 from the origin and the point box adds no radius, while the origins
  // are 7.07 apart.
  EXPECT_FALSE(OrientedBoxesOverlap(lopsided, origin, point, Transform(Quaternion(), Vector3(5, -5, 0))));
}

TEST(MathGeometry, SolveQuadratic) {
  // The order of the roots is fixed: x1 = (-b - sign(b) * sqrt(D)) / 2a, and x2 is the other one.
  // For 2, -6, 4 the discriminant is 4, so x1 = (6 + 2) / 4 = 2 and x2 = 1. Hence x1 may be the
  // larger root.
  const struct {
    float a, b, c;
    bool solved;
    float x1, x2;
  } cases[] = {
      {1, 0, -4, true, -2, 2},    // b = 0 takes the sign +1
      {1, 2, 1, false, 0, 0},     // a double root counts as no solution
      {1, 0, 4, false, 0, 0},
      {2, -6, 4, true, 2, 1},
      {1, 3, -10, true, -5, 2},
      {0, 2, -4, true, 2, 2},     // linear: the one root in both outputs
      {0, 0, 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    float x1 = 99, x2 = 99;
    EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, &x1, &x2), c.solved) << c.a << " " << c.b << " " << c.c;
    if (c.solved) {
      EXPECT_FLOAT_EQ(x1, c.x1);
      EXPECT_FLOAT_EQ(x2, c.x2);
    } else {
      EXPECT_EQ(x1, 99.0f);  // untouched
      EXPECT_EQ(x2, 99.0f);
    }
  }
}

TEST(MathGeometry, SolveCubic) {
  // Coefficients run from the constant term upwards, the reverse of SolveQuadratic. Repeated roots
  // are reported once: 2 - 3x + x³ = (x - 1)²(x + 2) has a count of 2. That holds for the
  // quadratic fallback too, although SolveQuadratic itself rejects a double root. A subnormal
  // cubic coefficient is treated as zero.
  const struct {
    const char* what;
    float c0, c1, c2, c3;
    int count;
    float roots[3];
  } cases[] = {
      {"three roots", -6, 11, -6, 1, 3, {1, 2, 3}},
      {"x³ = 0", 0, 0, 0, 1, 1, {0}},
      {"x³ = 1", -1, 0, 0, 1, 1, {1}},
      {"double root", 2, -3, 0, 1, 2, {-2, 1}},
      {"scaled", -12, 22, -12, 2, 3, {1, 2, 3}},
      {"one real root", 10, 1, 0, 1, 1, {-2}},
      {"no cubic term: quadratic", -4, 0, 1, 0, 2, {-2, 2}},
      {"no cubic term: double root", 1, -2, 1, 0, 1, {1}},
      {"no cubic term: linear", -4, 2, 0, 0, 1, {2}},
      {"no cubic term: no equation", 1, 0, 0, 0, 0, {}},
      {"subnormal cubic term", -4, 0, 1, 1e-45f, 2, {-2, 2}},
  };
  for (const auto& c : cases) {
    float s[3] = {99, 99, 99};
    const int count = SolveCubic(c.c0, c.c1, c.c2, c.c3, &s[0], &s[1], &s[2]);
    // Stops the test on a wrong count, because the sort and the loops below use it to index three
    // slots.
    ASSERT_EQ(count, c.count) << c.what;
    // The order in which the roots come out is not part of the contract, so they are sorted before
    // comparing.
    std::sort(s, s + count);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(s[i], c.roots[i], 1e-4f) << c.what << " root " << i;
    // Unused outputs are set to zero, in contrast to SolveQuadratic, so a zero is a root only if
    // the count says so.
    for (int i = count; i < 3; ++i) EXPECT_EQ(s[i], 0.0f) << c.what << " unused output " << i;
  }
}

TEST(MathGeometry, TangentFrames) {
  const Vector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 3, 0);
  Vector3 t, b;
  // Texture u runs along p0-p1 and v along p0-p2. The edges are 2 and 3 long, but the results have
  // unit length.
  TangentFrameFromUV(p0, p1, p2, {0, 0}, {1, 0}, {0, 1}, &t, &b);
  EXPECT_VEC3_NEAR(t, 1, 0, 0, 1e-7f);
  EXPECT_VEC3_NEAR(b, 0, 1, 0, 1e-7f);
  // Swapped texture axes swap the frame.
  EXPECT_VEC3_NEAR(TangentFromUV(p0, p1, p2, {0, 0}, {0, 1}, {1, 0}), 0, 1, 0, 1e-7f);
  EXPECT_VEC3_NEAR(BitangentFromUV(p0, p1, p2, {0, 0}, {0, 1}, {1, 0}), 1, 0, 0, 1e-7f);
  // Mirrored u flips the tangent.
  EXPECT_VEC3_NEAR(TangentFromUV(p0, p1, p2, {1, 0}, {0, 0}, {1, 1}), -1, 0, 0, 1e-7f);
  // Degenerate mapping: zero vectors.
  TangentFrameFromUV(p0, p1, p2, {0, 0}, {1, 1}, {2, 2}, &t, &b);
  // Both vectors still held the valid frame from the first call, so zeros here show that the
  // outputs were overwritten.
  EXPECT_EQ(t, Vector3());
  EXPECT_EQ(b, Vector3());
}

TEST(MathGeometry, SphericalDirections) {
  // Azimuth turns from +x towards +y, and polar is measured from +z. On the z axis the azimuth has
  // no meaning and is 0. A vector of length 2 still gives a proper angle, and a NaN in a component
  // gives 0 for both.
  const struct {
    Vector3 v;
    float azimuth, polar;
  } cases[] = {
      {{0, 0, 1}, 0, 0},
      {{0, 0, -1}, 0, 3.14159274f},
      {{1, 0, 0}, 0, 1.5707964f},
      {{0, 1, 0}, 1.5707964f, 1.5707964f},
      {{-1, 0, 0}, 3.14159274f, 1.5707964f},
      {{0, 0, 2}, 0, 0},
      {{kNaN, 0, 0}, 0, 0},
      {{0, 0, kNaN}, 0, 0},
  };
  for (const auto& c : cases) {
    float azimuth = 9, polar = 9;
    DirectionToSpherical(c.v, &azimuth, &polar);
    EXPECT_FLOAT_EQ(azimuth, c.azimuth) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_FLOAT_EQ(polar, c.polar) << c.v.x << " " << c.v.y << " " << c.v.z;
  }
  // Round trip away from the poles, where both angles are unique and must come back.
  const Vector3 d = SphericalToDirection(0.7f, 1.1f);
  EXPECT_NEAR(d.Length(), 1.0f, 1e-6f);
  float azimuth, polar;
  DirectionToSpherical(d, &azimuth, &polar);
  EXPECT_NEAR(azimuth, 0.7f, 1e-6f);
  EXPECT_NEAR(polar, 1.1f, 1e-6f);
}

}  // namespace geometrytest
