// WalkBoxes (WalkBoxes.h): the operations of a walk-box editor: picking
// with a ray, selecting, moving with snapping, merging, splitting and
// removing. The run-time code never calls them.
#include <cmath>

#include "core/Geometry.h"
#include "navigation/WalkBoxes.h"

namespace {

// ClosestPointOnRay supplies the nearest point, so this is the shortest distance from p to the
// ray.
float DistanceToRay(const Vector3& origin, const Vector3& direction, const Vector3& p) {
  return (ClosestPointOnRay(origin, direction, p) - p).Length();
}

}  // namespace

// An index out of range is allowed: with clearOthers set, passing -1 simply deselects every
// vertex.
void WalkBoxes::SelectVert(int32_t index, bool clearOthers) {
  if (clearOthers)
    for (int32_t i = 0; i < mVerts.GetSize(); ++i) mVerts[i].mFlags.Clear(eVertFlag_Selected);
  if (index >= 0 && index < mVerts.GetSize()) mVerts[index].mFlags.Set(eVertFlag_Selected);
}

// Clearing touches triangle flags only; vertices selected earlier stay selected.
void WalkBoxes::SelectTri(int32_t index, bool clearOthers) {
  if (clearOthers)
    for (int32_t i = 0; i < mTris.GetSize(); ++i) mTris[i].mFlags.Clear(eTriFlag_Selected);
  if (!IsTriInRange(index)) return;
  mTris[index].mFlags.Set(eTriFlag_Selected);
  // The two halves of a quad are selected together, whichever half was named.
  const int32_t buddy = mTris[index].mQuadBuddy;
  if (!IsTriInRange(buddy)) return;
  mTris[buddy].mFlags.Set(eTriFlag_Selected);
  for (int32_t v : mTris[buddy].mVerts) mVerts[v].mFlags.Set(eVertFlag_Selected);
}

void WalkBoxes::SelectTrisOfSelectedVerts() {
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    bool all = true;
    for (int32_t v : mTris[t].mVerts) all = all && mVerts[v].mFlags.Test(eVertFlag_Selected);
    // SelectTri also selects the corners of a quad partner, so a triangle later in this scan can
    // qualify through corners selected during the same pass. Passing false keeps the triangles
    // already found.
    if (all) SelectTri(t, false);
  }
}

// Scans all triangles and returns a separate set of indices, so a caller such as
// SplitSelectedVerts can change triangle corners while walking the result.
Set<int32_t> WalkBoxes::GetTrisUsingVert(int32_t vert) const {
  Set<int32_t> tris;
  for (int32_t t = 0; t < mTris.GetSize(); ++t)
    for (int32_t v : mTris[t].mVerts)
      if (v == vert) tris.insert(t);
  return tris;
}

Set<int32_t> WalkBoxes::GetSelectedTris() const {
  Set<int32_t> tris;
  for (int32_t t = 0; t < mTris.GetSize(); ++t)
    if (mTris[t].mFlags.Test(eTriFlag_Selected)) tris.insert(t);
  return tris;
}

Set<int32_t> WalkBoxes::GetSelectedVerts() const {
  Set<int32_t> verts;
  for (int32_t v = 0; v < mVerts.GetSize(); ++v)
    if (mVerts[v].mFlags.Test(eVertFlag_Selected)) verts.insert(v);
  return verts;
}

// Works from the triangle flags alone, so the result can differ from GetSelectedVerts. A corner
// shared by several selected triangles appears once.
Set<int32_t> WalkBoxes::GetVertsOfSelectedTris() const {
  Set<int32_t> verts;
  for (int32_t t = 0; t < mTris.GetSize(); ++t)
    if (mTris[t].mFlags.Test(eTriFlag_Selected))
      for (int32_t v : mTris[t].mVerts) verts.insert(v);
  return verts;
}

// Among the triangles the ray's line passes through, the winner is the one whose centroid lies
// closest to the ray, not the one hit first. With no hit the result is -1 and distance receives
// the starting value 10000000.
int32_t WalkBoxes::PickTri(const Vector3& origin, const Vector3& direction, float* distance) const {
  float best = 10000000.0f;
  int32_t winner = -1;
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    const Tri& tri = mTris[t];
    if (tri.mFlags.Test(kBlockedMask | eTriFlag_NoPick)) continue;
    const Vector3 n = GetTriNormal(t);
    const Vector3 p0 = mVerts[tri.mVerts[0]].mPos;
    const float nD = Dot(n, direction);
    // A ray parallel to the plane has no single crossing point, and the division below would be by
    // zero.
    if (nD == 0.0f) continue;
    // Example: from height 5 straight down onto a level plane at height 0, the quotient is 5 / -1
    // = -5, so the hit lies 5 directions along the ray.
    const Vector3 hit = origin - direction * ((Dot(n, origin) - Dot(n, p0)) / nD);
    if (!TestPointInTri(t, hit, 0.0f, nullptr, false)) continue;
    const Vector3 centroid =
        (mVerts[tri.mVerts[0]].mPos + mVerts[tri.mVerts[1]].mPos + mVerts[tri.mVerts[2]].mPos) * 0.33333334f;
    const float score = DistanceToRay(origin, direction, centroid);
    if (score < best) {
      best = score;
      winner = t;
    }
  }
  if (distance) *distance = best;
  return winner;
}

int32_t WalkBoxes::PickVert(const Vector3& origin, const Vector3& direction, float* distance) const {
  float best = 111111112.0f;
  int32_t winner = -1;
  for (int32_t v = 0; v < mVerts.GetSize(); ++v) {
    const float d = DistanceToRay(origin, direction, mVerts[v].mPos);
    // Only vertices within 0.5 of the ray count. On equal distances the lower index stays, because
    // the comparison is strict.
    if (d < 0.5f && d < best) {
      best = d;
      winner = v;
    }
  }
  if (distance) *distance = best;
  return winner;
}

// Returns triangle and edge packed into one number, or -1 when no edge comes closer than 0.5;
// distance is then 0.5. Edge 2 of triangle 3 gives 2 + 3 * 256 = 770, which PickEdgeVerts unpacks
// as 770 / 256 = 3 and 770 % 256 = 2.
int32_t WalkBoxes::PickEdge(const Vector3& origin, const Vector3& direction, float* distance) const {
  float best = 0.5f;
  int32_t code = -1;
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    const Tri& tri = mTris[t];
    for (int32_t i = 0; i < 3; ++i) {
      // The edge between the two halves of a quad is its inner diagonal and cannot be picked.
      if (tri.mQuadBuddy >= 0 && tri.mEdgeInfo[i].mEdgeDest == tri.mQuadBuddy) continue;
      const Vector3 a = mVerts[tri.mVerts[i]].mPos;
      const Vector3 b = mVerts[tri.mVerts[(i + 1) % 3]].mPos;
      Vector3 onRay;
      // The ray is treated as a segment of 1000 direction lengths, so the reach depends on the
      // length of direction.
      const Vector3 onEdge = ClosestPointsOnSegments(a, b, origin, origin + direction * 1000.0f, &onRay);
      const float d = (onEdge - onRay).Length();
      if (d < best) {
        best = d;
        code = i + t * 256;
      }
    }
  }
  if (distance) *distance = best;
  return code;
}

Set<int32_t> WalkBoxes::PickEdgeVerts(const Vector3& origin, const Vector3& direction, float* distance) const {
  Set<int32_t> verts;
  const int32_t code = PickEdge(origin, direction, distance);
  // A miss must leave before unpacking, since -1 names no triangle.
  if (code < 0) return verts;
  const Tri& tri = mTris[code / 256];
  const int32_t i = code % 256;
  verts.insert(tri.mVerts[i]);
  verts.insert(tri.mVerts[(i + 1) % 3]);
  return verts;
}

void WalkBoxes::TranslateSelectedVerts(const Vector3& offset) {
  for (int32_t v = 0; v < mVerts.GetSize(); ++v) {
    if (!mVerts[v].mFlags.Test(eVertFlag_Selected)) continue;
    // The mark set by SplitSelectedVerts lasts until the vertex is moved here; afterwards it can
    // snap to other vertices again.
    mVerts[v].mFlags.Clear(eVertFlag_Marked);
    mVerts[v].mPos += offset;
  }
  // Runs once after the last vertex has moved, so nothing is derived from a mix of old and new
  // positions.
  Rebuild();
}

// Moves nothing itself: it adjusts offset, which TranslateSelectedVerts can then apply. All
// triangles share the one offset, so a change made for one triangle is what the following ones
// start from.
void WalkBoxes::MoveSelectedVerts(Vector3& offset, bool snap) const {
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    const Tri& tri = mTris[t];
    if (snap) {
      bool snapped = false;
      for (int32_t c = 0; c < 3 && !snapped; ++c) {
        const int32_t v = tri.mVerts[c];
        // Marked vertices were just split and still lie on their twins; without this test a small
        // move would snap them straight back together.
        if (!mVerts[v].mFlags.Test(eVertFlag_Selected) || mVerts[v].mFlags.Test(eVertFlag_Marked)) continue;
        const Vector3 moved = mVerts[v].mPos + offset;
        for (int32_t o = 0; o < mVerts.GetSize(); ++o) {
          if (o == v || !((mVerts[o].mPos - moved).Length() < 0.05f)) continue;
          // Example: a vertex at x = 1 with offset 0.48 lands at 1.48; another vertex at 1.5 is
          // within 0.05, so the offset becomes 0.5 and the two meet exactly.
          offset = mVerts[o].mPos - mVerts[v].mPos;
          snapped = true;
          break;
        }
      }
      // Edges are tried only when no corner of this triangle snapped to a vertex, so vertices take
      // precedence.
      for (int32_t u = 0; u < mTris.GetSize() && !snapped; ++u) {
        if (u == t) continue;
        for (int32_t c = 0; c < 3 && !snapped; ++c) {
          const int32_t v = tri.mVerts[c];
          if (!mVerts[v].mFlags.Test(eVertFlag_Selected)) continue;
          const Vector3 moved = mVerts[v].mPos + offset;
          for (int32_t k = 0; k < 3 && !snapped; ++k) {
            const int32_t a = mTris[u].mVerts[k], b = mTris[u].mVerts[(k + 1) % 3];
            // An edge that ends in the moving vertex is no target, as it would pull the vertex
            // back towards its own old position.
            if (a == v || b == v) continue;
            const Vector3 p = ClosestPointOnSegment(mVerts[a].mPos, mVerts[b].mPos, moved);
            if ((p - moved).Length() < 0.05f) {
              offset = p - mVerts[v].mPos;
              snapped = true;
            }
          }
        }
      }
    }
    // An offset that would turn the triangle over is dropped.
    Vector3 p[3];
    for (int32_t c = 0; c < 3; ++c) {
      const Vert& vert = mVerts[tri.mVerts[c]];
      p[c] = vert.mFlags.Test(eVertFlag_Selected) ? vert.mPos + offset : vert.mPos;
    }
    // The normal still comes from the unmoved vertices, so a negative product below means the
    // moved corners wind the other way round.
    const Vector3 n = GetTriNormal(t);
    for (int32_t c = 0; c < 3; ++c) {
      if (Dot(Cross(p[(c + 1) % 3] - p[c], p[(c + 2) % 3] - p[(c + 1) % 3]), n) < 0.0f) {
        offset = Vector3();
        break;
      }
    }
  }
}

// Joins vertices less than 1e-6 apart (1e-12 squared). Each merge shifts the indices behind it, so
// the search starts over after every one and ends with a pass that finds no pair.
void WalkBoxes::MergeCoincidentVerts() {
  InvalidateTriangleGrid();
  bool merged = true;
  while (merged) {
    merged = false;
    for (int32_t i = 0; i < mVerts.GetSize() && !merged; ++i) {
      for (int32_t j = i + 1; j < mVerts.GetSize() && !merged; ++j) {
        if (!((mVerts[i].mPos - mVerts[j].mPos).LengthSquared() < 1e-12f)) continue;
        for (int32_t t = 0; t < mTris.GetSize(); ++t) {
          for (int32_t& v : mTris[t].mVerts) {
            // With i = 2 and j = 5, corners naming 5 become 2 and those naming 6 become 5,
            // matching the array once element 5 is removed.
            if (v == j)
              v = i;
            else if (v > j)
              --v;
          }
        }
        mVerts.RemoveElement(j);
        merged = true;
      }
    }
  }
}

void WalkBoxes::RemoveUnusedVerts() {
  InvalidateTriangleGrid();
  for (int32_t i = 0; i < mVerts.GetSize();) {
    bool used = false;
    for (int32_t t = 0; t < mTris.GetSize() && !used; ++t)
      for (int32_t v : mTris[t].mVerts) used = used || v == i;
    if (used) {
      ++i;
      continue;
    }
    // The next vertex slides into slot i, so i is not advanced and that vertex is tested next.
    mVerts.RemoveElement(i);
    for (int32_t t = 0; t < mTris.GetSize(); ++t)
      for (int32_t& v : mTris[t].mVerts)
        if (v > i) --v;
  }
}

// Later triangles move down by one: quad partners are renumbered and the
// links rebuilt, so no stored index names a triangle that moved or went.
void WalkBoxes::RemoveTri(int32_t index) {
  if (!IsTriInRange(index)) return;
  mTris.RemoveElement(index);
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    int32_t& buddy = mTris[t].mQuadBuddy;
    // Removing triangle 4 turns a partner of 4 into -1 and a partner of 7 into 6; an existing -1
    // stays, because index is never negative here.
    if (buddy == index)
      buddy = -1;
    else if (buddy > index)
      --buddy;
  }
  RemoveUnusedVerts();
  Rebuild();
}

// Gives every triangle at a selected vertex its own copy, so they can be pulled apart. The first
// triangle keeps the original: a vertex used by three triangles gains two copies.
void WalkBoxes::SplitSelectedVerts() {
  InvalidateTriangleGrid();
  // The count is taken before copies are added, so the loop does not visit them.
  const int32_t count = mVerts.GetSize();
  for (int32_t v = 0; v < count; ++v) {
    if (!mVerts[v].mFlags.Test(eVertFlag_Selected)) continue;
    const Set<int32_t> users = GetTrisUsingVert(v);
    if (users.size() < 2) continue;
    bool first = true;
    for (int32_t t : users) {
      if (first) {
        for (int32_t u : mTris[t].mVerts)
          if (mVerts[u].mFlags.Test(eVertFlag_Selected)) mVerts[u].mFlags.Set(eVertFlag_Marked);
        first = false;
        continue;
      }
      const Vector3 p = mVerts[v].mPos;
      const int32_t copy = AddVert(p.x, p.y, p.z, true);
      // A failed AddVert ends the whole split; vertices split up to then stay split.
      if (copy < 0) return;
      mVerts[copy].mFlags.Set(eVertFlag_Marked);
      for (int32_t& u : mTris[t].mVerts)
        if (u == v) u = copy;
    }
  }
}

Vector2 WalkBoxes::GetXZ(const Vector3& v) { return Vector2(v.x, v.z); }

// A quarter turn that keeps the length: (1, 0) becomes (0, 1).
Vector2 WalkBoxes::GetPerpendicular(const Vector2& v) { return Vector2(-v.y, v.x); }

// Height change per unit of floor distance: from (0, 0, 0) to (3, 1, 4) it is 1 / 5 = 0.2, and
// negative when b is lower. Points above one another get a large positive constant instead of a
// division by nearly zero, so the path search sees them as steep.
float WalkBoxes::GetSlope(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  return horizontal >= -1e-6f && horizontal <= 1e-6f ? 999999.875f : (b.y - a.y) / horizontal;
}

// The edge is first shortened by radius at both ends through GetEdgeSegment, so the point keeps
// that distance from the corners.
Vector3 WalkBoxes::GetEdgePointNearestSegment(int32_t tri, int32_t edge, float radius, const Vector3& a,
                                              const Vector3& b) const {
  Vector3 p;
  Vector3 q;
  GetEdgeSegment(tri, edge, radius, &p, &q);
  return ClosestPointsOnSegments(p, q, a, b, nullptr);
}

// Unlike TestPointInTri this allows no tolerance: the point is projected onto the plane and must
// not fall on the outer side of any edge. A point exactly on an edge gives 0 and passes.
bool WalkBoxes::TestPointInTriExact(int32_t tri, const Vector3& point) const {
  if (!IsTriInRange(tri)) return false;
  const Tri& t = mTris[tri];
  const Vector3 n = GetTriNormal(tri);
  const Vector3 p0 = mVerts[t.mVerts[0]].mPos;
  const Vector3 x = point - n * (Dot(n, point) - Dot(n, p0));
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t dir = t.mEdgeInfo[i].mEdgeDir;
    // An edge without a stored direction uses the zero vector, whose product is 0, so that edge
    // rejects nothing.
    const Vector3 d = dir >= 0 && dir < mNormals.GetSize() ? mNormals[dir] : Vector3();
    if (Dot(n, Cross(d, x - mVerts[t.mVerts[i]].mPos)) < 0.0f) return false;
  }
  return true;
}
