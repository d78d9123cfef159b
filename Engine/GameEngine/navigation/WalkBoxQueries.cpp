// WalkBoxes (WalkBoxes.h): the point queries. Every query is a scan over the
// triangles in index order; only the triangle lookup and the footstep
// material query first ask a grid over the floor plan which triangles can
// answer them (the end of this file), and give the answer the scans would
// give.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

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
  const int32_t listed = FindTriInCell(point);
  if (listed >= 0) return listed;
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
  Vector3 best = point;
  bool haveCandidate = false;
  for (int32_t i = 0; i < mTris.GetSize(); ++i) {
    if (!includeDisabled && mTris[i].mFlags.Test(kBlockedMask)) continue;
    Vector3 y;
    Vector3 k;
    if (!DropOntoTri(i, point, radius, &y, &k)) continue;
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

bool WalkBoxes::DropOntoTri(int32_t tri, const Vector3& point, float radius, Vector3* dropped,
                            Vector3* onTri) const {
  const Vector3 up(0, 1, 0);
  const Vector3 n = GetTriNormal(tri);
  const Vector3 p0 = mVerts[mTris[tri].mVerts[0]].mPos;
  const float nUp = Dot(n, up);
  if (nUp == 0.0f) return false;
  *dropped = point - up * ((Dot(n, point) - Dot(n, p0)) / nUp);
  return TestPointInTri(tri, *dropped, radius, onTri, false);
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

// --- The triangle grid and the footstep material --------------------------------------------
//
// Why a cell's list is enough. GetClosestPoint(P, 0.1) answers directly with
// the first triangle, in index order, whose clamped point K lies within 1e-5
// of Y (P moved vertically onto the triangle's plane, so Y has P's plan
// position). K is either on a segment between two inset corners, or the
// projection X of Y when no edge test fails; in the second case every edge
// value of X is at least -1e-5. Those values are twice the signed areas
// of X with each edge and sum to A (twice the inset triangle's area in the
// plane), so X's barycentric weights are at least -1e-5 / A, and X lies
// within 3 (1e-5 / A) times the triangle's diameter of the triangle. Either
// way P's plan position lies in the plan box of the inset corners and their
// projections, grown by that distance. The same holds for FindTri with the
// corners themselves (radius 0), where the distance to beat is the one along
// the normal: a triangle not listed in P's cell lies more than the margin
// away in plan, so once a listed triangle is found within the margin no
// other one can be nearer or tie (the query asks for half the margin).

namespace {

constexpr float kMaterialRadius = 0.1f;
constexpr float kTriangleGridMargin = 0.01f;   // plan distance added to every reach box
constexpr float kTriangleGridEdgeTolerance = 1e-3f; // a hundred times the edge test's, for rounding
constexpr float kTriangleGridMaxCells = 65536.0f;

struct WalkBoxPlanBox {
  float mMinX = FLT_MAX, mMinZ = FLT_MAX, mMaxX = -FLT_MAX, mMaxZ = -FLT_MAX;
  void Add(const Vector3& p) {
    mMinX = std::min(mMinX, p.x);
    mMaxX = std::max(mMaxX, p.x);
    mMinZ = std::min(mMinZ, p.z);
    mMaxZ = std::max(mMaxZ, p.z);
  }
  void Grow(float d) {
    mMinX -= d;
    mMinZ -= d;
    mMaxX += d;
    mMaxZ += d;
  }
  bool IsFinite() const {
    return std::isfinite(mMinX) && std::isfinite(mMinZ) && std::isfinite(mMaxX) && std::isfinite(mMaxZ);
  }
};

// The plan box of the points a triangle with these corners (in 3D) and unit
// normal n through p0 can be found at; false when it has no bound.
bool AddWalkBoxReach(const Vector3 (&c)[3], const Vector3& n, const Vector3& p0, WalkBoxPlanBox* box) {
  Vector3 q[3];
  for (int32_t j = 0; j < 3; ++j) q[j] = c[j] - n * (Dot(n, c[j]) - Dot(n, p0));
  const float area = Dot(n, Cross(q[1] - q[0], q[2] - q[0]));
  float diameter = 0.0f;
  for (int32_t j = 0; j < 3; ++j) diameter = std::max(diameter, (q[(j + 1) % 3] - q[j]).Length());
  if (!(area > 0.0f)) {
    // An inside test that no point of the plane passes leaves only the
    // clamped candidates, which lie on the corners' segments; a flat or
    // barely turned triangle may pass everywhere.
    if (!(area < -3.0f * kTriangleGridEdgeTolerance)) return false;
  }
  const float grow = area > 0.0f ? 3.0f * (kTriangleGridEdgeTolerance / area) * diameter : 0.0f;
  WalkBoxPlanBox reach;
  for (int32_t j = 0; j < 3; ++j) {
    reach.Add(c[j]);
    reach.Add(q[j]);
  }
  reach.Grow(grow);
  if (!reach.IsFinite() || !std::isfinite(grow)) return false;
  box->mMinX = std::min(box->mMinX, reach.mMinX);
  box->mMinZ = std::min(box->mMinZ, reach.mMinZ);
  box->mMaxX = std::max(box->mMaxX, reach.mMaxX);
  box->mMaxZ = std::max(box->mMaxZ, reach.mMaxZ);
  return true;
}

int32_t WalkBoxCellOf(float v, float origin, float size) {
  const float c = std::floor((v - origin) / size);
  if (!(c >= 0.0f)) return -1;
  return c < 2147483520.0f ? static_cast<int32_t>(c) : INT32_MAX;
}

// Visits the candidates in increasing triangle order (the cell's list and
// the unlisted triangles merged) until `visit` answers true.
template <typename Candidates, typename Visit>
void ForEachWalkBoxCandidate(const Candidates& c, Visit&& visit) {
  const int32_t* a = c.mFirst;
  const int32_t* b = c.mUnlistedFirst;
  while (a != c.mLast || b != c.mUnlistedLast) {
    const bool fromCell = b == c.mUnlistedLast || (a != c.mLast && *a < *b);
    const int32_t t = fromCell ? *a++ : *b++;
    if (visit(t)) return;
  }
}

}  // namespace

void WalkBoxes::BuildTriangleGrid() const {
  TriangleGrid& index = mTriangleGrid;
  index = TriangleGrid();
  index.mBuilt = true;
  if (mTris.GetSize() == 0 || !Validate()) return;
  const int32_t count = mTris.GetSize();
  std::vector<WalkBoxPlanBox> reach(static_cast<size_t>(count));
  std::vector<char> unlisted(static_cast<size_t>(count), 0);
  WalkBoxPlanBox all;
  for (int32_t t = 0; t < count; ++t) {
    const Tri& tri = mTris[t];
    const Vector3 n = GetTriNormal(t);
    const float length = n.Length();
    bool bounded = std::isfinite(length) && std::fabs(length - 1.0f) < 1e-3f;
    if (bounded) {
      const Vector3 p0 = mVerts[tri.mVerts[0]].mPos;
      const Vector3 inset[3] = {GetInsetCorner(t, 0, kMaterialRadius), GetInsetCorner(t, 1, kMaterialRadius),
                                GetInsetCorner(t, 2, kMaterialRadius)};
      const Vector3 corners[3] = {GetInsetCorner(t, 0, 0.0f), GetInsetCorner(t, 1, 0.0f), GetInsetCorner(t, 2, 0.0f)};
      bounded = AddWalkBoxReach(inset, n, p0, &reach[t]) && AddWalkBoxReach(corners, n, p0, &reach[t]);
    }
    if (!bounded) {
      unlisted[t] = 1;
      continue;
    }
    reach[t].Grow(kTriangleGridMargin);
  }
  // The grid spans the bounded reaches.
  auto addAll = [&](int32_t t) {
    all.Add(Vector3(reach[t].mMinX, 0.0f, reach[t].mMinZ));
    all.Add(Vector3(reach[t].mMaxX, 0.0f, reach[t].mMaxZ));
  };
  for (int32_t t = 0; t < count; ++t)
    if (!unlisted[t]) addAll(t);
  if (!all.IsFinite()) return;  // no triangle with a bounded reach: the scans serve
  const float width = std::max(all.mMaxX - all.mMinX, 1e-3f);
  const float depth = std::max(all.mMaxZ - all.mMinZ, 1e-3f);
  // About one cell per triangle, square cells.
  const float cells = std::min(static_cast<float>(count), kTriangleGridMaxCells);
  float size = std::sqrt(width * depth / cells);
  size = std::max({size, width / 256.0f, depth / 256.0f});
  if (!std::isfinite(size) || !(size > 0.0f)) return;
  index.mMinX = all.mMinX;
  index.mMinZ = all.mMinZ;
  index.mCellSize = size;
  index.mCountX = std::min(WalkBoxCellOf(all.mMaxX, all.mMinX, size), 255) + 1;
  index.mCountZ = std::min(WalkBoxCellOf(all.mMaxZ, all.mMinZ, size), 255) + 1;
  const size_t cellCount = static_cast<size_t>(index.mCountX) * static_cast<size_t>(index.mCountZ);
  struct CellRange {
    int32_t x0, z0, x1, z1;
  };
  std::vector<CellRange> ranges(static_cast<size_t>(count));
  for (int32_t t = 0; t < count; ++t) {
    if (unlisted[t]) continue;
    CellRange& r = ranges[t];
    r.x0 = std::max(WalkBoxCellOf(reach[t].mMinX, index.mMinX, size), 0);
    r.z0 = std::max(WalkBoxCellOf(reach[t].mMinZ, index.mMinZ, size), 0);
    r.x1 = std::min(WalkBoxCellOf(reach[t].mMaxX, index.mMinX, size), index.mCountX - 1);
    r.z1 = std::min(WalkBoxCellOf(reach[t].mMaxZ, index.mMinZ, size), index.mCountZ - 1);
    const size_t span = static_cast<size_t>(std::max(r.x1 - r.x0 + 1, 0)) *
                        static_cast<size_t>(std::max(r.z1 - r.z0 + 1, 0));
    if (span > kTriangleGridMaxSpan) unlisted[t] = 1;
  }
  auto forCells = [&](int32_t t, auto&& visit) {
    const CellRange& r = ranges[t];
    for (int32_t z = r.z0; z <= r.z1; ++z)
      for (int32_t x = r.x0; x <= r.x1; ++x) visit(static_cast<size_t>(z) * static_cast<size_t>(index.mCountX) + x);
  };
  // Two passes: count per cell, then fill in triangle order. At most
  // kTriangleGridMaxSpan entries a triangle.
  std::vector<size_t> filled(cellCount + 1, 0);
  for (int32_t t = 0; t < count; ++t) {
    if (unlisted[t])
      index.mUnlisted.push_back(t);
    else
      forCells(t, [&](size_t cell) { ++filled[cell + 1]; });
  }
  for (size_t c = 0; c < cellCount; ++c) filled[c + 1] += filled[c];
  index.mCellStart = filled;
  index.mCellTris.resize(filled[cellCount]);
  for (int32_t t = 0; t < count; ++t) {
    if (!unlisted[t]) forCells(t, [&](size_t cell) { index.mCellTris[filled[cell]++] = t; });
  }
  index.mUsable = true;
}

bool WalkBoxes::GetGridCandidates(const Vector3& point, GridCandidates* out) const {
  if (!mTriangleGrid.mBuilt) BuildTriangleGrid();
  const TriangleGrid& index = mTriangleGrid;
  if (!index.mUsable) return false;
  const int32_t x = WalkBoxCellOf(point.x, index.mMinX, index.mCellSize);
  const int32_t z = WalkBoxCellOf(point.z, index.mMinZ, index.mCellSize);
  if (x < 0 || z < 0 || x >= index.mCountX || z >= index.mCountZ) return false;
  const size_t cell = static_cast<size_t>(z) * static_cast<size_t>(index.mCountX) + static_cast<size_t>(x);
  out->mFirst = index.mCellTris.data() + index.mCellStart[cell];
  out->mLast = index.mCellTris.data() + index.mCellStart[cell + 1];
  out->mUnlistedFirst = index.mUnlisted.data();
  out->mUnlistedLast = index.mUnlisted.data() + index.mUnlisted.size();
  return true;
}

SoundFootsteps::EnumMaterial WalkBoxes::GetMaterialAt(const Vector3& point) const {
  if (mTris.GetSize() == 0 || !IsFinitePoint(point)) return SoundFootsteps::EnumMaterial();
  // GetClosestPoint(point, 0.1, vertical projection, enabled triangles):
  // its first direct answer, from the cell's triangles in index order.
  Vector3 onBoxes;
  bool found = false;
  GridCandidates candidates;
  if (GetGridCandidates(point, &candidates)) {
    ForEachWalkBoxCandidate(candidates, [&](int32_t i) {
      if (mTris[i].mFlags.Test(kBlockedMask)) return false;
      Vector3 y;
      Vector3 k;
      if (!DropOntoTri(i, point, kMaterialRadius, &y, &k)) return false;
      if (!((k - y).Length() < kOnWalkBoxes)) return false;
      onBoxes = k;
      found = true;
      return true;
    });
  }
  // No direct answer: the nearest clamped point needs every triangle.
  if (!found) {
    // Found = an enabled triangle lies within 0.1 in its plane, measured to its own edges, not the inset ones.
    auto nearATri = [&] {
      for (int32_t i = 0; i < mTris.GetSize(); ++i) {
        if (mTris[i].mFlags.Test(kBlockedMask)) continue;
        Vector3 y;
        Vector3 k;
        if (DropOntoTri(i, point, 0.0f, &y, &k) && (k - y).Length() <= kMaterialRadius) return true;
      }
      return false;
    };
    if (!nearATri()) return SoundFootsteps::EnumMaterial();
    GetClosestPoint(point, kMaterialRadius, &onBoxes, false, -1.0f);
  }

  const int32_t tri = FindTri(onBoxes);
  return tri >= 0 ? mTris[tri].mFootstepMaterial : SoundFootsteps::EnumMaterial();
}

int32_t WalkBoxes::FindTriInCell(const Vector3& point) const {
  GridCandidates candidates;
  if (!GetGridCandidates(point, &candidates)) return -1;
  // FindTri's rule over the cell's triangles: the nearest along the normal,
  // the lower index on ties.
  int32_t tri = -1;
  float bestDistance = 0.0f;
  ForEachWalkBoxCandidate(candidates, [&](int32_t t) {
    Vector3 x;
    if (!TestPointInTri(t, point, 0.0f, &x, true)) return false;
    const float d = (x - point).Length();
    if (tri < 0 || d < bestDistance) {
      tri = t;
      bestDistance = d;
    }
    return false;
  });
  // Half the margin, so rounding in the grown boxes cannot let a triangle
  // the cell leaves out come as near.
  return tri >= 0 && bestDistance <= 0.5f * kTriangleGridMargin ? tri : -1;
}
