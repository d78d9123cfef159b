/*
 * Answers geometric queries on an axis-aligned box: growing it, clamping points, naming faces and
 * testing it against spheres, triangles, rays and segments. The triangle, ray and segment tests
 * share one scheme. Outcode sorts the end points by the planes they lie beyond, a common bit
 * rejects at once, and differing bits pick the planes for CrossingInFace to try. The results rely
 * on mMin not exceeding mMax on each axis.
 */
#include "core/BoundingBox.h"

#include "core/Geometry.h"
#include "core/Sphere.h"

namespace {

// Each axis sets at most one of its two bits. The comparisons are strict, so a point exactly on a
// face counts as inside. In a box from 0 to 1, the point (2, -1, 0.5) gives 8 | 2 = 10.
int Outcode(const BoundingBox& box, const Vector3& p) {
  int code = 0;
  if (p.x < box.mMin.x) code |= 4;
  else if (p.x > box.mMax.x) code |= 8;
  if (p.y < box.mMin.y) code |= 2;
  else if (p.y > box.mMax.y) code |= 1;
  if (p.z < box.mMin.z) code |= 16;
  else if (p.z > box.mMax.z) code |= 32;
  return code;
}

// A plane of the box, addressed by its outcode bit: the axis it cuts and
// where. The other two axes are the ones a crossing must lie within.
struct BoxPlane {
  int axis;      // 0 x, 1 y, 2 z
  float value;
};

// Takes outcode bits, not face codes: 4 means the mMin.x plane here, while MoveFace reads 4 as the
// mMax.x face.
BoxPlane PlaneOfOutcodeBit(const BoundingBox& box, int bit) {
  switch (bit) {
    case 4: return {0, box.mMin.x};
    case 8: return {0, box.mMax.x};
    case 2: return {1, box.mMin.y};
    case 1: return {1, box.mMax.y};
    case 16: return {2, box.mMin.z};
    default: return {2, box.mMax.z};
  }
}

float Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

bool WithinOnOtherAxes(const BoundingBox& box, const Vector3& p, int axis) {
  for (int k = 0; k < 3; ++k) {
    if (k == axis) continue;
    const float c = Component(p, k);
    // Written as a negated "inside" test so that a NaN coordinate fails it and counts as outside.
    if (!(c >= Component(box.mMin, k) && c <= Component(box.mMax, k))) return false;
  }
  return true;
}

// The outcode bits in the order in which crossings are tried.
constexpr int kPlaneOrder[6] = {4, 8, 2, 1, 16, 32};

// Crossing of the segment p -> q with the plane of one outcode bit; false when
// the crossing lies outside the box on the other two axes.
bool CrossingInFace(const BoundingBox& box, const Vector3& p, const Vector3& q, int bit,
                    float* s, Vector3* point) {
  // Callers pass only bits that differ between the outcodes of p and q, so the two ends have
  // different coordinates on this axis and the division below has a nonzero divisor. With the
  // plane at x = 0, going from x = -1 to x = 3 gives *s = (0 + 1) / (3 + 1) = 0.25.
  const BoxPlane plane = PlaneOfOutcodeBit(box, bit);
  const float from = Component(p, plane.axis);
  *s = (plane.value - from) / (Component(q, plane.axis) - from);
  *point = p + (q - p) * *s;
  return WithinOnOtherAxes(box, *point, plane.axis);
}

}  // namespace

void BoundingBox::SetPoint(const Vector3& p) {
  mMin = p;
  mMax = p;
}

// A default box already holds the origin and would keep it, so a box around a set of points starts
// with SetPoint on the first one.
void BoundingBox::Expand(const Vector3& p) {
  mMin.x = (mMin.x - p.x >= 0.0f) ? p.x : mMin.x;
  mMin.y = (mMin.y - p.y >= 0.0f) ? p.y : mMin.y;
  mMin.z = (mMin.z - p.z >= 0.0f) ? p.z : mMin.z;
  mMax.x = (mMax.x - p.x >= 0.0f) ? mMax.x : p.x;
  mMax.y = (mMax.y - p.y >= 0.0f) ? mMax.y : p.y;
  mMax.z = (mMax.z - p.z >= 0.0f) ? mMax.z : p.z;
}

Vector3 BoundingBox::ClosestPoint(const Vector3& p) const {
  auto clamp = [](float v, float lo, float hi) {
    float c = v;
    if (v < lo) c = lo;
    // Tests c rather than v, so the upper bound wins if the two bounds are inverted.
    if (hi < c) c = hi;
    return c;
  };
  return Vector3(clamp(p.x, mMin.x, mMax.x), clamp(p.y, mMin.y, mMax.y), clamp(p.z, mMin.z, mMax.z));
}

Sphere BoundingBox::GetBoundingSphere() const {
  return Sphere((mMin + mMax) * 0.5f, 0.5f * (mMax - mMin).Length());
}

void BoundingBox::MoveFace(int face, const Vector3& v) {
  switch (face) {
    case 1: mMax.y += v.y; break;
    case 2: mMin.y += v.y; break;
    case 4: mMax.x += v.x; break;
    case 8: mMin.x += v.x; break;
    case 16: mMax.z += v.z; break;
    case 32: mMin.z += v.z; break;
    default: break;
  }
}

Vector3 BoundingBox::GetFaceCentre(int face) const {
  const Vector3 c = (mMin + mMax) * 0.5f;
  switch (face) {
    case 1: return Vector3(c.x, mMax.y, c.z);
    case 2: return Vector3(c.x, mMin.y, c.z);
    case 4: return Vector3(mMax.x, c.y, c.z);
    case 8: return Vector3(mMin.x, c.y, c.z);
    case 32: return Vector3(c.x, c.y, mMin.z);
    default: return Vector3(c.x, c.y, mMax.z);
  }
}

int BoundingBox::GetFaceOfPoint(const Vector3& p) const {
  auto near = [](float a, float b) {
    const float d = a - b;
    return d >= -9.99999997e-07f && d <= 9.99999997e-07f;
  };
  if (near(p.z, mMax.z)) return 16;
  if (near(p.z, mMin.z)) return 32;
  if (near(p.x, mMax.x)) return 4;
  if (near(p.x, mMin.x)) return 8;
  if (near(p.y, mMax.y)) return 1;
  return 2;
}

int BoundingBox::NextFace(int face, bool forward) {
  static constexpr int kCycle[6] = {1, 16, 8, 32, 4, 2};
  for (int i = 0; i < 6; ++i) {
    // Adding 5 modulo 6 steps back one place without a negative index: from face 1 at index 0, (0
    // + 5) % 6 leads to face 2.
    if (kCycle[i] == face) return kCycle[(i + (forward ? 1 : 5)) % 6];
  }
  return 0;
}

bool BoundingBox::IntersectsSphere(const Sphere& s) const {
  // Collects the squared distance from the centre to the box; an axis on which the centre lies
  // within the bounds adds nothing. For a box from 0 to 1 and a centre at (3, 0.5, 0.5), d is 4,
  // so a radius of 2 just touches.
  float d = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float c = Component(s.mCenter, k);
    const float lo = Component(mMin, k);
    const float hi = Component(mMax, k);
    if (c < lo) d += (c - lo) * (c - lo);
    else if (c > hi) d += (c - hi) * (c - hi);
  }
  return d <= s.mRadius * s.mRadius;
}

bool BoundingBox::IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const {
  const int ca = Outcode(*this, a), cb = Outcode(*this, b), cc = Outcode(*this, c);
  // All three corners lie beyond the same plane, so the whole triangle does too.
  if ((ca & cb & cc) != 0) return false;
  if (ca == 0 || cb == 0 || cc == 0) return true;

  // Edges that cross a face plane inside the face.
  const Vector3* ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
  const int codes[3][2] = {{ca, cb}, {cb, cc}, {cc, ca}};
  for (int e = 0; e < 3; ++e) {
    // Keeps the planes that have the edge's two ends on different sides; the others cannot be
    // crossed by it.
    const int crossed = codes[e][0] ^ codes[e][1];
    for (int bit : kPlaneOrder) {
      if (!(crossed & bit)) continue;
      float s;
      Vector3 point;
      if (CrossingInFace(*this, *ends[e][0], *ends[e][1], bit, &s, &point)) return true;
    }
  }

  // The triangle may still cut through the box with all edges outside: test
  // the four space diagonals against it.
  const Vector3 diagonals[4][2] = {
      {Vector3(mMin.x, mMin.y, mMin.z), Vector3(mMax.x, mMax.y, mMax.z)},
      {Vector3(mMin.x, mMin.y, mMax.z), Vector3(mMax.x, mMax.y, mMin.z)},
      {Vector3(mMin.x, mMax.y, mMin.z), Vector3(mMax.x, mMin.y, mMax.z)},
      {Vector3(mMin.x, mMax.y, mMax.z), Vector3(mMax.x, mMin.y, mMin.z)},
  };
  const Vector3 n = Cross(b - a, c - a).Normalized();
  const float na = Dot(n, a);
  for (const auto& diag : diagonals) {
    const float fs = Dot(n, diag[0]) - na;
    const float fe = Dot(n, diag[1]) - na;
    // Both ends are on the same side of the triangle's plane, so the diagonal does not cross it.
    // Skipping these also keeps fs - fe below from being zero.
    if ((fs >= 0.0f) == (fe >= 0.0f)) continue;
    const Vector3 crossing = diag[0] + (diag[1] - diag[0]) * (fs / (fs - fe));
    if (PointInTriangle(crossing, a, b, c)) return true;
  }
  return false;
}

int BoundingBox::IntersectRay(const Vector3& origin, const Vector3& direction, Vector3* hit) const {
  Vector3 point = origin;
  const int co = Outcode(*this, origin);
  // An origin inside or on the box is its own hit point, so the search for a crossing is skipped.
  if (co != 0) {
    const Vector3 end = origin + direction * 1000.0f;
    const int ce = Outcode(*this, end);
    if ((co & ce) != 0) return 0;
    const int crossed = co ^ ce;
    bool found = false;
    float best = 0.0f;
    for (int bit : kPlaneOrder) {
      if (!(crossed & bit)) continue;
      float s;
      Vector3 p;
      if (!CrossingInFace(*this, origin, end, bit, &s, &p)) continue;
      // Planes are tried in a fixed order, not by distance, so the smallest s has to be kept to
      // find where the ray enters.
      if (!found || s < best) {
        found = true;
        best = s;
        point = p;
      }
    }
    if (!found) return 0;
  }
  if (hit) *hit = point;
  return GetFaceOfPoint(point);
}

bool BoundingBox::IntersectSegment(const Vector3& start, const Vector3& end, float* t) const {
  const int cs = Outcode(*this, start);
  if (cs == 0) {
    *t = 0.0f;
    return true;
  }
  const int ce = Outcode(*this, end);
  if (ce == 0) {
    *t = 1.0f;
    return true;
  }
  if ((cs & ce) != 0) return false;
  // Faces the segment crosses, x first, then y, then z, the minimum face
  // before the maximum; the earliest crossing that lies on the box wins.
  const int crossed = cs ^ ce;
  // Lies above any real crossing, whose parameter is between 0 and 1. If it is still 2 after the
  // loop, no crossing fell within a face; the exact comparison works because best is only ever
  // assigned, not computed.
  float best = 2.0f;
  for (int bit : kPlaneOrder) {
    if (!(crossed & bit)) continue;
    float s;
    Vector3 p;
    if (CrossingInFace(*this, start, end, bit, &s, &p) && s < best) best = s;
  }
  if (best == 2.0f) return false;
  *t = best;
  return true;
}
