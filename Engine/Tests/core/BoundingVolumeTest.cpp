/*
 * Checks the geometric queries of BoundingBox and Sphere against results worked out by hand. Most
 * tests hold a local table of cases and run it in a loop against one fixed shape, streaming the
 * case into the message so a failure names its row. The two constant boxes are shared and never
 * changed; tests that need to modify a shape work on a local copy. Box faces are passed and
 * returned as single-bit integers, the same numbering in the face tests and the ray test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "core/BoundingBox.h"
#include "core/Sphere.h"

namespace {
// Centred on the origin with its planes at -1 and 1, so clamped points and distances can be read
// off the case tables.
const BoundingBox kUnit(Vector3(-1, -1, -1), Vector3(1, 1, 1));
// The centres of its six faces all differ, so a mixed-up axis or side shows as a wrong value.
const BoundingBox kOffset(Vector3(0, 1, 2), Vector3(2, 5, 4));  // centre (1, 3, 3)
}  // namespace

TEST(MathBounds, ExpandSetPointAndClosestPoint) {
  BoundingBox box;
  box.Expand(Vector3(1, -1, 2));  // the default box holds the origin
  EXPECT_EQ(box.mMin, Vector3(0, -1, 0));
  EXPECT_EQ(box.mMax, Vector3(1, 0, 2));
  // SetPoint discards the previous extent: the origin is no longer inside, and both corners become
  // the point.
  box.SetPoint(Vector3(3, 4, 5));
  EXPECT_EQ(box.mMin, Vector3(3, 4, 5));
  EXPECT_EQ(box.mMax, Vector3(3, 4, 5));
  // A NaN coordinate leaves the minimum alone and is taken into the maximum.
  box.Expand(Vector3(std::nanf(""), 4, 5));
  EXPECT_EQ(box.mMin.x, 3.0f);
  EXPECT_TRUE(std::isnan(box.mMax.x));

  const struct {
    Vector3 p, expected;
  } closest[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{5, 0.5f, -3}, {1, 0.5f, -1}},
      {{-2, 2, 0.25f}, {-1, 1, 0.25f}},
      {{1, 1, 1}, {1, 1, 1}},
  };
  // Each axis is clamped separately: (5, 0.5, -3) becomes (1, 0.5, -1), and a point inside comes
  // back unchanged.
  for (const auto& c : closest) EXPECT_EQ(kUnit.ClosestPoint(c.p), c.expected);

  // The radius is half the diagonal: the half sizes 1, 1 and 0.5 give √(1 + 1 + 0.25) = 1.5.
  const Sphere s = BoundingBox(Vector3(0, 0, 0), Vector3(2, 2, 1)).GetBoundingSphere();
  EXPECT_EQ(s.mCenter, Vector3(1, 1, 0.5f));
  EXPECT_FLOAT_EQ(s.mRadius, 1.5f);
}

TEST(MathBounds, Faces) {
  // The face bits are 1 for mMax.y, 2 for mMin.y, 4 for mMax.x, 8 for mMin.x, 16 for mMax.z and 32
  // for mMin.z. A value that is not exactly one of these, such as 0, 64 or the combination 3,
  // gives the mMax.z centre.
  const struct {
    int face;
    Vector3 centre;
  } centres[] = {
      {1, {1, 5, 3}}, {2, {1, 1, 3}}, {4, {2, 3, 3}}, {8, {0, 3, 3}},
      {16, {1, 3, 4}}, {32, {1, 3, 2}}, {0, {1, 3, 4}}, {64, {1, 3, 4}}, {3, {1, 3, 4}},
  };
  for (const auto& c : centres) EXPECT_EQ(kOffset.GetFaceCentre(c.face), c.centre) << c.face;

  // A point on no plane yields 2, the same value as the real mMin.y face, so a result of 2 alone
  // does not prove that the point lies on a face. The tolerance cases sit close to z = 4:
  // 4.0000005f is one float step above it and still counts, 4.00001f does not.
  const struct {
    Vector3 p;
    int face;
  } ofPoint[] = {
      {{1, 3, 3}, 2},             // the centre
      {{2, 5, 4}, 16},            // corner of the mMax.z, mMax.x and mMax.y faces: z first
      {{0, 3, 2}, 32},
      {{2, 1, 3}, 4},
      {{0, 5, 3}, 8},
      {{1, 5, 3}, 1},
      {{1, 1, 3}, 2},
      {{1, 3, 4.0000005f}, 16},   // within 1e-6 of the plane
      {{1, 3, 4.00001f}, 2},
  };
  for (const auto& c : ofPoint) EXPECT_EQ(kOffset.GetFaceOfPoint(c.p), c.face) << c.p.x << " " << c.p.y << " " << c.p.z;

  // Forward steps run through the cycle 1, 16, 8, 32, 4, 2 and back to 1; backward steps run it in
  // reverse. Anything that is not a single face gives 0.
  const struct {
    int face;
    bool forward;
    int next;
  } next[] = {
      {1, true, 16}, {16, true, 8}, {8, true, 32}, {32, true, 4}, {4, true, 2}, {2, true, 1},
      {16, false, 1}, {1, false, 2}, {2, false, 4}, {8, false, 16},
      {3, true, 0}, {0, false, 0}, {64, true, 0},
  };
  for (const auto& c : next) EXPECT_EQ(BoundingBox::NextFace(c.face, c.forward), c.next) << c.face;

  // Only the component along the face's own axis is used, and it is added to that plane: face 1
  // moves mMax.y from 5 to 5 + 2 = 7. Nothing stops a plane from passing its opposite, as face 32
  // shows with mMin.z = 5 above mMax.z = 4. The combined value 5 moves nothing.
  const struct {
    int face;
    Vector3 min, max;
  } moved[] = {
      {1, {0, 1, 2}, {2, 7, 4}},   {2, {0, 3, 2}, {2, 5, 4}},  {4, {0, 1, 2}, {3, 5, 4}},
      {8, {1, 1, 2}, {2, 5, 4}},   {16, {0, 1, 2}, {2, 5, 7}}, {32, {0, 1, 5}, {2, 5, 4}},
      {5, {0, 1, 2}, {2, 5, 4}},
  };
  for (const auto& c : moved) {
    BoundingBox b = kOffset;
    b.MoveFace(c.face, Vector3(1, 2, 3));
    EXPECT_EQ(b.mMin, c.min) << c.face;
    EXPECT_EQ(b.mMax, c.max) << c.face;
  }
}

TEST(MathBounds, IntersectsSphere) {
  // The distance from the sphere's centre to the nearest point of the box decides, and touching
  // counts. For centre (2, 2, 0) that point is (1, 1, 0), about 1.414 away, so radius 1.5 hits and
  // 1.4 misses. Comparing each axis on its own would wrongly accept 1.4, since each axis is only 1
  // away.
  const struct {
    Sphere s;
    bool hits;
  } cases[] = {
      {{{0, 0, 0}, 0.1f}, true},
      {{{3, 0, 0}, 2}, true},     // touches the face exactly
      {{{3, 0, 0}, 1.9f}, false},
      {{{2, 2, 0}, 1.5f}, true},  // edge distance √2
      {{{2, 2, 0}, 1.4f}, false},
      {{{2, 2, 2}, 1.8f}, true},  // corner distance √3
      {{{2, 2, 2}, 1.7f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kUnit.IntersectsSphere(c.s), c.hits) << c.s.mCenter.x << " " << c.s.mRadius;
}

TEST(MathBounds, IntersectsTriangle) {
  // The first two triangles hit although all their vertices lie outside, so looking at vertices
  // alone is not enough. Surface contact counts as a hit.
  const struct {
    const char* what;
    Vector3 a, b, c;
    bool hits;
  } cases[] = {
      {"larger than the box, cutting through it", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, true},
      {"tilted and larger, vertices outside", {-5, -5, -3}, {5, -5, 3}, {0, 6, 0.5f}, true},
      {"wholly beyond the mMax.y plane", {-1, 2, -1}, {1, 2, 0}, {0, 3, 1}, false},
      {"one vertex inside", {0, 0, 0}, {5, 5, 5}, {5, 6, 5}, true},
      {"edge crossing a face", {-3, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, {0, 8, 0.5f}, true},
      {"near a corner but missing", {1.5f, 1.5f, -3}, {3, 1.2f, 3}, {1.2f, 3, 3}, false},
      {"vertex on the surface", {1, 0, 0}, {3, 0, 0}, {3, 1, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(kUnit.IntersectsTriangle(c.a, c.b, c.c), c.hits) << c.what;
}

TEST(MathBounds, IntersectRay) {
  // The result is the bit of the face that was hit, or 0 for a miss. The diagonal ray crosses y =
  // 1 first, but at x = 2, off that face; it then reaches x = 1 at y = 0.5, hence face 4. An
  // origin inside the box is its own hit point, with the face GetFaceOfPoint would give: 2 away
  // from the planes, 4 on mMax.x.
  const struct {
    const char* what;
    Vector3 origin, direction;
    int face;
    Vector3 hit;
  } cases[] = {
      {"along -x into the mMax.x face", {5, 0.5f, 0}, {-1, 0, 0}, 4, {1, 0.5f, 0}},
      {"down onto the top", {0.5f, 5, 0.2f}, {0, -1, 0}, 1, {0.5f, 1, 0.2f}},
      {"along +z into the mMin.z face", {0.25f, -0.5f, -9}, {0, 0, 1}, 32, {0.25f, -0.5f, -1}},
      {"diagonal: nearest crossing wins", {3, 1.5f, 0}, {-1, -0.5f, 0}, 4, {1, 0.5f, 0}},
      {"origin inside", {0, 0, 0}, {1, 0, 0}, 2, {0, 0, 0}},
      {"origin inside on the mMax.x plane", {1, 0, 0}, {1, 0, 0}, 4, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    // Starts outside the box, so a hit point that was never written cannot match an expected one.
    Vector3 hit(9, 9, 9);
    EXPECT_EQ(kUnit.IntersectRay(c.origin, c.direction, &hit), c.face) << c.what;
    EXPECT_VEC3_NEAR(hit, c.hit.x, c.hit.y, c.hit.z, 1e-5f);
    // The hit point is optional: null must be accepted and must not change the returned face.
    EXPECT_EQ(kUnit.IntersectRay(c.origin, c.direction, nullptr), c.face) << c.what;
  }

  // The ray is tested as a segment of limited reach: from x = 2000 it ends at x = 1000, far short
  // of the box.
  const struct {
    const char* what;
    Vector3 origin, direction;
  } misses[] = {
      {"the 1000-unit segment falls short", {2000, 0, 0}, {-1, 0, 0}},
      {"pointing away", {5, 0, 0}, {1, 0, 0}},
      {"passing beside", {5, 3, 0}, {-1, 0, 0}},
      {"no direction", {5, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : misses) {
    Vector3 hit(9, 9, 9);
    EXPECT_EQ(kUnit.IntersectRay(c.origin, c.direction, &hit), 0) << c.what;
    // A miss leaves the output as it was, so callers have to check the returned face before using
    // the point.
    EXPECT_EQ(hit, Vector3(9, 9, 9)) << c.what;
  }
}

// Segment start -> end: the first crossing parameter, in [0, 1].
TEST(MathBounds, IntersectSegment) {
    const struct {
    Vector3 start, end;
    bool hit;
    // Compared only when hit is true. From x = -3 to 3 the box is entered at x = -1, so t = (-1 +
    // 3) / 6 = 1/3. An end inside the box gives its own parameter: 0 for the start, or 1 when only
    // the end is inside.
    float t;
  } cases[] = {
      {{0, 0, 0}, {5, 0, 0}, true, 0.0f},      // start inside
      {{5, 0, 0}, {0, 0, 0}, true, 1.0f},      // only the end inside
      {{-3, 0, 0}, {3, 0, 0}, true, 1.0f / 3}, // through, entering at x = -1
      {{0, 3, 0}, {0, -3, 0}, true, 1.0f / 3}, // from above
      {{2, 2, 0}, {3, 3, 0}, false, 0.0f},     // a shared outcode bit
      {{-3, 2, 0}, {3, 2.5f, 0}, false, 0.0f}, // crosses x faces outside the box
      {{-3, 0, 1}, {3, 0, 1}, true, 1.0f / 3}, // along a face: bounds included
  };
  for (const auto& c : cases) {
    // Outside [0, 1], so a hit that fails to write the parameter is noticed.
    float t = -1.0f;
    EXPECT_EQ(kUnit.IntersectSegment(c.start, c.end, &t), c.hit) << c.start.x << "," << c.start.y;
    if (c.hit) {
      EXPECT_NEAR(t, c.t, 1e-6f);
    }
  }
}

TEST(MathBounds, SphereContains) {
  const Sphere s({0, 0, 0}, 1);
  // The distance between centres plus the other radius may reach 1.0001 times this radius: 0.5 +
  // 0.50005 = 1.00005 passes, 0.5 + 0.5002 = 1.0002 does not. Radius 0 means empty, wherever the
  // centre is.
  const struct {
    Sphere other;
    bool contained;
  } cases[] = {
      {{{100, 0, 0}, 0}, true},          // empty spheres are contained everywhere
      {{{0, 0, 0}, 1}, true},            // itself
      {{{0.5f, 0, 0}, 0.5f}, true},
      {{{0.5f, 0, 0}, 0.50005f}, true},  // inside the 1.0001 tolerance
      {{{0.5f, 0, 0}, 0.5002f}, false},
      {{{3, 0, 0}, 0.5f}, false},
      {{{0, 0, 0}, 2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Contains(c.other), c.contained) << c.other.mCenter.x << " " << c.other.mRadius;
}

TEST(MathBounds, SphereMerge) {
  // The result is the smallest sphere around both: in the second case they span y = -1 to 9,
  // giving centre 4 and radius 5. An empty sphere adds nothing, not even its centre, and a sphere
  // that already contains the other is the result itself.
  const struct {
    const char* what;
    Sphere a, b, expected;
  } cases[] = {
      {"two apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
      {"different sizes", {{0, 0, 0}, 1}, {{0, 6, 0}, 3}, {{0, 4, 0}, 5}},
      {"this empty", {{7, 7, 7}, 0}, {{1, 2, 3}, 4}, {{1, 2, 3}, 4}},
      {"other empty", {{1, 2, 3}, 4}, {{70, 0, 0}, 0}, {{1, 2, 3}, 4}},
      {"other contains this", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
      {"this contains other", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},
      {"equal spheres", {{0, 0, 0}, 2}, {{0, 0, 0}, 2}, {{0, 0, 0}, 2}},
  };
  for (const auto& c : cases) {
    Sphere s = c.a;
    s.Merge(c.b);
    // Attaches the case name to the centre comparison too, which streams no message of its own.
    SCOPED_TRACE(c.what);
    EXPECT_VEC3_NEAR(s.mCenter, c.expected.mCenter.x, c.expected.mCenter.y, c.expected.mCenter.z, 1e-6f);
    EXPECT_FLOAT_EQ(s.mRadius, c.expected.mRadius) << c.what;
  }
}

TEST(MathBounds, SphereIntersectsCone) {
  // Cone from the origin along +z, length 10, half angle 30 degrees.
  const Vector3 apex(0, 0, 0), axis(0, 0, 1);
  // The cone takes the cosine of its half angle, not the angle. At z = 5 its radius is 5 · tan 30°
  // ≈ 2.89, so a centre at x = 3.5 lies about 0.53 from the slanted side, within radius 0.8, while
  // x = 5 lies about 1.83 away. The length is also measured along the side, which therefore ends
  // at (5, 0, 8.66).
  const float length = 10, cosHalf = std::cos(0.5235988f);
  const struct {
    const char* what;
    Sphere s;
    bool hits;
  } cases[] = {
      {"on the axis", {{0, 0, 5}, 0.5f}, true},
      {"around the apex", {{0, 0.2f, 0}, 0.5f}, true},
      {"behind the apex by more than the radius", {{0, 0.3f, -0.6f}, 0.5f}, false},
      {"beyond the far end", {{0, 0, 11}, 0.5f}, false},
      {"inside near the rim", {{2.5f, 0, 5}, 0.1f}, true},
      {"outside, touching the side", {{3.5f, 0, 5}, 0.8f}, true},
      {"outside, clear of the side", {{5, 0, 5}, 0.8f}, false},
      {"beside the far end of the side", {{5.5f, 0, 8.66f}, 0.8f}, true},
      {"farther than length plus radius", {{6.2f, 0, 10.2f}, 0.8f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.s.IntersectsCone(apex, axis, length, cosHalf), c.hits) << c.what;
}
