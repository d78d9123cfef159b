// WalkBoxes (WalkBoxes.h): the point queries. Every query is a scan over the
// triangles in index order; there is no spatial index.
#include <cfloat>
#include <cmath>

#include "core/Geometry.h"
#include "core/Quaternion.h"
#include "navigation/WalkBoxes.h"

namespace {

constexpr float kInsideTolerance = -1e-5f;
constexpr float kOnWalkBoxes = 1e-5f;

bool IsFinitePoint(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

bool WalkBoxes::TestPointInTri(int32_t t, const Vector3& point, float radius, Vector3* out, bool unclamped) const {
  if (!IsTriInRange(t)) return false;
  const Tri& tri = mTris[t];
  if (tri.mFlags.Test(eTriFlag_Degenerate)) return false;
  const Vector3 n = GetTriNormal(t);
  const Vector3 p0 = mVerts[tri.mVerts[0]].mPos;
  const Vector3 x = point - n * (Dot(n, point) - Dot(n, p0));
  const Vector3 c[3] = {GetInsetCorner(t, 0, radius), GetInsetCorner(t, 1, radius), GetInsetCorner(t, 2, radius)};
  bool inside = true;
  bool haveCandidate = false;
  Vector3 candidate;
  float candidateDistance = 0.0f;
  for (int32_t j = 0; j < 3; ++j) {
    const Vector3& a = c[j];
    const Vector3& b = c[(j + 1) % 3];
    const float value = Dot(n, Cross(b - a, x - a));
    if (!(value < kInsideTolerance)) continue;
    inside = false;
    if (!out || unclamped) continue;
    const Vector3 k = ClosestPointOnSegment(a, b, x);
    const float d = (k - x).Length();
    if (!haveCandidate || d < candidateDistance) {
      candidate = k;
      candidateDistance = d;
      haveCandidate = true;
    }
  }
  if (!out) return inside;
  if (unclamped) {
    *out = x;
    return inside;
  }
  *out = haveCandidate ? candidate : x;
  return true;
}

int32_t WalkBoxes::FindTri(const Vector3& point) const {
  if (!IsFinitePoint(point)) return -1;
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < mTris.GetSize(); ++i) {
    Vector3 x;
    if (!TestPointInTri(i, point, 0.0f, &x, true)) continue;
    const float d = (x - point).Length();
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

bool WalkBoxes::GetClosestPoint(const Vector3& point, float radius, Vector3* out, bool includeDisabled,
                                float heightRange) const {
  if (mTris.GetSize() == 0) return false;
  if (!IsFinitePoint(point) || !std::isfinite(radius) || !std::isfinite(heightRange)) return false;
  if (heightRange != -1.0f) {
    return CastRay(Vector3(point.x, point.y + heightRange, point.z), Vector3(0, -1, 0), 0.0f, out, false,
                   heightRange);
  }
  const Vector3 up(0, 1, 0);
  Vector3 best = point;
  bool haveCandidate = false;
  for (int32_t i = 0; i < mTris.GetSize(); ++i) {
    if (!includeDisabled && mTris[i].mFlags.Test(kBlockedMask)) continue;
    const Vector3 n = GetTriNormal(i);
    const Vector3 p0 = mVerts[mTris[i].mVerts[0]].mPos;
    const float nUp = Dot(n, up);
    if (nUp == 0.0f) continue;
    const Vector3 y = point - up * ((Dot(n, point) - Dot(n, p0)) / nUp);
    Vector3 k;
    if (!TestPointInTri(i, y, radius, &k, false)) continue;
    const float d = (k - y).Length();
    if (d < kOnWalkBoxes) {
      if (out) *out = k;
      return true;
    }
    if (!haveCandidate || d < (y - best).Length()) {
      best = k;
      haveCandidate = true;
    }
  }
  if (out) *out = best;
  return false;
}

// Every triangle, the first included, is tested alike: disabled ones are
// skipped unless asked for, and a direct hit answers at once.
bool WalkBoxes::CastRay(const Vector3& origin, const Vector3& direction, float radius, Vector3* out,
                        bool includeDisabled, float heightRange) const {
  if (mTris.GetSize() == 0) return false;
  if (!IsFinitePoint(origin) || !IsFinitePoint(direction) || !std::isfinite(radius)) return false;
  float bestDistance = FLT_MAX;
  Vector3 result;
  for (int32_t i = 0; i < mTris.GetSize(); ++i) {
    if (!includeDisabled && mTris[i].mFlags.Test(kBlockedMask)) continue;
    const Vector3 n = GetTriNormal(i);
    const Vector3 p0 = mVerts[mTris[i].mVerts[0]].mPos;
    const float nD = Dot(n, direction);
    if (nD == 0.0f) continue;
    const Vector3 hit = origin - direction * ((Dot(n, origin) - Dot(n, p0)) / nD);
    Vector3 k;
    if (!TestPointInTri(i, hit, radius, &k, false)) continue;
    float d;
    if (heightRange == -1.0f) {
      d = (k - hit).Length();
    } else {
      if (!(std::fabs(origin.y - heightRange - hit.y) <= heightRange)) continue;
      const float dx = k.x - hit.x, dz = k.z - hit.z;
      d = std::sqrt(dx * dx + dz * dz);
    }
    if (d == FLT_MAX) continue;
    if (d < kOnWalkBoxes) {
      if (out) *out = k;
      return true;
    }
    if (d < bestDistance) {
      bestDistance = d;
      result = k;
    }
  }
  if (out) *out = result;
  return false;
}

void WalkBoxes::GetEdgeSegment(int32_t t, int32_t e, float radius, Vector3* a, Vector3* b) const {
  const Tri& tri = mTris[t];
  const Vector3 pa = mVerts[tri.mVerts[e]].mPos;
  const Vector3 pb = mVerts[tri.mVerts[(e + 1) % 3]].mPos;
  const Vector3 d = pb - pa;
  const float s = d.LengthSquared();
  const Vector3 u = s - 1e-20f >= 0.0f ? d * (1.0f / std::sqrt(s)) : d;
  if (a) *a = pa + u * radius;
  if (b) *b = pb - u * radius;
}

void WalkBoxes::EnableAllTris() {
  for (int32_t i = 0; i < mTris.GetSize(); ++i) mTris[i].mFlags.Clear(eTriFlag_Disabled);
}

void WalkBoxes::EnableTrisInBox(const BoundingBox& box, const Transform& transform, bool enable) {
  const Quaternion inverse = transform.mRot.Conjugate();
  for (int32_t i = 0; i < mTris.GetSize(); ++i) {
    Tri& tri = mTris[i];
    Vector3 local[3];
    for (int32_t c = 0; c < 3; ++c) {
      local[c] = Quaternion::RotateVector(mVerts[tri.mVerts[c]].mPos - transform.mTrans, inverse);
    }
    if (!box.IntersectsTriangle(local[0], local[1], local[2])) continue;
    if (enable)
      tri.mFlags.Clear(eTriFlag_Disabled);
    else
      tri.mFlags.Set(eTriFlag_Disabled);
  }
}

SoundFootsteps::EnumMaterial WalkBoxes::GetMaterialAt(const Vector3& point) const {
  Vector3 onBoxes;
  if (mTris.GetSize() == 0 || !IsFinitePoint(point)) return SoundFootsteps::EnumMaterial();
  GetClosestPoint(point, 0.1f, &onBoxes, false, -1.0f);
  const int32_t tri = FindTri(onBoxes);
  return tri >= 0 ? mTris[tri].mFootstepMaterial : SoundFootsteps::EnumMaterial();
}
