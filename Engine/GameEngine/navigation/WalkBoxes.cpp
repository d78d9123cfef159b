// WalkBoxes (WalkBoxes.h): building, the rebuild of the derived data and the
// stored form.
#include "navigation/WalkBoxes.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/Geometry.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

constexpr float kVertMergeDistanceSq = 1e-12f;
constexpr float kNormalMergeDistanceSq = 1.0000001e-6f;
constexpr float kNormalCell = 0.001f;
constexpr float kDegenerateDot = 0.99999f;
constexpr float kDegenerateCross = 1e-6f;     // |e1 x e2| of unit edges below this: no area
constexpr float kBorderProbe = 0.01f;
constexpr float kParallelBorders = 1e-4f;     // |d1 x d2| of unit border directions below this: one line

// d / |d|, or d itself when its squared length is below 1e-20.
Vector3 WalkBoxUnit(const Vector3& d) {
  const float s = d.LengthSquared();
  return s - 1e-20f >= 0.0f ? d * (1.0f / std::sqrt(s)) : d;
}

uint64_t WalkBoxEdgeKey(int32_t a, int32_t b) {
  const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
  const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

}  // namespace

// A grid over the pool of unit vectors so that AddNormal finds the first
// close vector without scanning the pool: a vector within the merge distance
// lies in the same cell or a neighbouring one.
struct WalkBoxNormalGrid {
  std::unordered_map<uint64_t, std::vector<int32_t>> mCells;

  static bool CellOf(const Vector3& v, int64_t c[3]) {
    const float parts[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
      if (!(std::fabs(parts[i]) < 1e6f)) return false;
      c[i] = static_cast<int64_t>(std::floor(parts[i] / kNormalCell));
    }
    return true;
  }
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x & 0x1fffff) << 42) | (static_cast<uint64_t>(y & 0x1fffff) << 21) |
           static_cast<uint64_t>(z & 0x1fffff);
  }
};

namespace {

thread_local WalkBoxNormalGrid* tNormalGrid = nullptr;

}  // namespace

int32_t WalkBoxes::AddVert(float x, float y, float z, bool noMerge) {
  const Vector3 p(x, y, z);
  if (!noMerge) {
    for (int32_t i = 0; i < mVerts.GetSize(); ++i) {
      if ((mVerts[i].mPos - p).LengthSquared() < kVertMergeDistanceSq) return i;
    }
  }
  Vert vert;
  vert.mPos = p;
  if (!mVerts.Add(vert)) return -1;
  return mVerts.GetSize() - 1;
}

int32_t WalkBoxes::AddNormal(float x, float y, float z) {
  const Vector3 v(x, y, z);
  WalkBoxNormalGrid* grid = tNormalGrid;
  int64_t c[3];
  if (grid && WalkBoxNormalGrid::CellOf(v, c)) {
    int32_t best = -1;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = grid->mCells.find(WalkBoxNormalGrid::Key(c[0] + dx, c[1] + dy, c[2] + dz));
          if (it == grid->mCells.end()) continue;
          for (int32_t i : it->second) {
            if ((best < 0 || i < best) && (mNormals[i] - v).LengthSquared() < kNormalMergeDistanceSq) best = i;
          }
        }
    if (best >= 0) return best;
    if (!mNormals.Add(v)) return 0;
    const int32_t index = mNormals.GetSize() - 1;
    grid->mCells[WalkBoxNormalGrid::Key(c[0], c[1], c[2])].push_back(index);
    return index;
  }
  if (!grid) {
    for (int32_t i = 0; i < mNormals.GetSize(); ++i) {
      if ((mNormals[i] - v).LengthSquared() < kNormalMergeDistanceSq) return i;
    }
  }
  if (!mNormals.Add(v)) return 0;
  return mNormals.GetSize() - 1;
}

int32_t WalkBoxes::AddTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool noMerge) {
  InvalidateTriangleGrid();
  Tri tri;
  tri.mVerts[0] = AddVert(p0.x, p0.y, p0.z, noMerge);
  tri.mVerts[1] = AddVert(p1.x, p1.y, p1.z, noMerge);
  tri.mVerts[2] = AddVert(p2.x, p2.y, p2.z, noMerge);
  if (tri.mVerts[0] < 0 || tri.mVerts[1] < 0 || tri.mVerts[2] < 0 || !mTris.Add(tri)) return -1;
  Rebuild();
  return mTris.GetSize() - 1;
}

bool WalkBoxes::Validate(String* problem) const {
  const int32_t verts = mVerts.GetSize();
  char text[96];
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    for (int32_t v : mTris[t].mVerts) {
      if (v >= 0 && v < verts) continue;
      std::snprintf(text, sizeof(text), "walk-box triangle %d names vertex %d of %d", t, v, verts);
      if (problem) *problem = text;
      return false;
    }
  }
  for (int32_t q = 0; q < mQuads.GetSize(); ++q) {
    for (int32_t v : mQuads[q].mVerts) {
      if (v >= 0 && v < verts) continue;
      std::snprintf(text, sizeof(text), "walk-box quad %d names vertex %d of %d", q, v, verts);
      if (problem) *problem = text;
      return false;
    }
  }
  return true;
}

void WalkBoxes::ClearAll() {
  InvalidateTriangleGrid();
  mTris.ClearElements();
  mVerts.ClearElements();
  mNormals.ClearElements();
  mQuads.ClearElements();
}

// --- Rebuild -----------------------------------------------------------------------------------

void WalkBoxes::Rebuild() {
  InvalidateTriangleGrid();
  if (!Validate()) return;  // indices that leave their arrays are refused at load; nothing to derive
  WalkBoxNormalGrid grid;
  WalkBoxNormalGrid* const outer = tNormalGrid;
  tNormalGrid = &grid;
  mNormals.ClearElements();
  // Normals, the degenerate flag and the edge directions.
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    Tri& tri = mTris[t];
    const Vector3 p[3] = {mVerts[tri.mVerts[0]].mPos, mVerts[tri.mVerts[1]].mPos, mVerts[tri.mVerts[2]].mPos};
    const Vector3 e1 = WalkBoxUnit(p[1] - p[0]);
    const Vector3 e2 = WalkBoxUnit(p[2] - p[0]);
    const Vector3 cross = Cross(e1, e2);
    const Vector3 normal = WalkBoxUnit(cross);
    tri.mNormal = AddNormal(normal.x, normal.y, normal.z);
    // Corners on one line in either order, or coincident corners, leave no
    // area: such a triangle must never be found or entered.
    const bool flat = !(cross.Length() >= kDegenerateCross) || Dot(e1, e2) >= kDegenerateDot;
    if (flat)
      tri.mFlags.Set(eTriFlag_Degenerate);
    else
      tri.mFlags.Clear(eTriFlag_Degenerate);
    for (int32_t i = 0; i < 3; ++i) {
      const Vector3 d = WalkBoxUnit(p[(i + 1) % 3] - p[i]);
      tri.mEdgeInfo[i].mEdgeDir = AddNormal(d.x, d.y, d.z);
    }
  }
  LinkNeighbours();
  ComputeCorners();
  ComputeBorderCorners();
  for (int32_t t = 0; t < mTris.GetSize(); ++t) mTris[t].mMaxRadius = 100000.0f;
  tNormalGrid = outer;
}

// Each edge links to the last other triangle, in index order, that shares its
// two vertex indices (coincident but distinct vertices do not link).
void WalkBoxes::LinkNeighbours() {
  std::unordered_map<uint64_t, std::vector<int32_t>> users;  // edge key -> tri * 3 + edge, in scan order
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    for (int32_t i = 0; i < 3; ++i) {
      const Tri& tri = mTris[t];
      users[WalkBoxEdgeKey(tri.mVerts[i], tri.mVerts[(i + 1) % 3])].push_back(t * 3 + i);
    }
  }
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    Tri& tri = mTris[t];
    for (int32_t i = 0; i < 3; ++i) {
      Edge& edge = tri.mEdgeInfo[i];
      edge.mLinkFlags &= ~eEdgeLink_HasNeighbour;
      edge.mEdgeDest = -1;
      const std::vector<int32_t>& list = users[WalkBoxEdgeKey(tri.mVerts[i], tri.mVerts[(i + 1) % 3])];
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it / 3 == t) continue;
        edge.mLinkFlags |= eEdgeLink_HasNeighbour;
        edge.mEdgeDest = *it / 3;
        edge.mEdgeDestEdge = *it % 3;
        break;
      }
    }
  }
}

// Each corner's inset along its own bisector: 1 / sin(angle / 2) per unit of
// radius keeps the inset corner at the radius from both of its edges. A
// degenerate triangle gets no inset (scale 0): it is never walked on.
void WalkBoxes::ComputeCorners() {
  for (int32_t t = 0; t < mTris.GetSize(); ++t) {
    Tri& tri = mTris[t];
    const bool flat = tri.mFlags.Test(eTriFlag_Degenerate);
    for (int32_t i = 0; i < 3; ++i) {
      const Vector3 a = mVerts[tri.mVerts[i]].mPos;
      const Vector3 b = mVerts[tri.mVerts[(i + 1) % 3]].mPos;
      const Vector3 c = mVerts[tri.mVerts[(i + 2) % 3]].mPos;
      tri.mEdgeInfo[i].mV1 = tri.mVerts[i];
      tri.mEdgeInfo[i].mV2 = tri.mVerts[(i + 1) % 3];
      const Vector3 u = WalkBoxUnit(b - a);
      const Vector3 w = WalkBoxUnit(c - a);
      const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Dot(u, w)));
      const float angle = std::acos(cosine);
      const Vector3 bisector = WalkBoxUnit(u + w);
      tri.mVertOffsets[i] = AddNormal(bisector.x, bisector.y, bisector.z);
      const float s = std::sin(angle * 0.5f);
      tri.mVertScales[i] = flat || !(s > 0.0f) ? 0.0f : 1.0f / s;
    }
  }
}

// Corners on the border of the mesh whose own edge at the corner is an inner
// edge take their inset from the two border edges that meet there.
void WalkBoxes::ComputeBorderCorners() {
  const int32_t count = mTris.GetSize();
  std::vector<int32_t> offsets(static_cast<size_t>(count) * 3);
  std::vector<float> scales(static_cast<size_t>(count) * 3);
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t i = 0; i < 3; ++i) {
      offsets[t * 3 + i] = mTris[t].mVertOffsets[i];
      scales[t * 3 + i] = mTris[t].mVertScales[i];
    }
  }
  // Border edges (tri * 3 + edge) at each vertex, in scan order.
  std::unordered_map<int32_t, std::vector<int32_t>> borders;
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t k = 0; k < 3; ++k) {
      const Edge& edge = mTris[t].mEdgeInfo[k];
      if (edge.mLinkFlags & eEdgeLink_HasNeighbour) continue;
      borders[edge.mV1].push_back(t * 3 + k);
      if (edge.mV2 != edge.mV1) borders[edge.mV2].push_back(t * 3 + k);
    }
  }
  static const std::vector<int32_t> kNone;
  for (int32_t a = 0; a < count; ++a) {
    if (mTris[a].mFlags.Test(eTriFlag_Degenerate)) continue;
    for (int32_t e = 0; e < 3; ++e) {
      for (int32_t form = 0; form < 2; ++form) {
        const bool atStart = form == 0;
        const int32_t corner = atStart ? e : (e + 1) % 3;
        Vector3 f;
        auto it = borders.find(mTris[a].mVerts[corner]);
        if (!GetBorderCorner(a, e, atStart, it == borders.end() ? kNone : it->second, &f)) continue;
        const Vector3 d = f - mVerts[mTris[a].mVerts[corner]].mPos;
        float len = d.Length();
        if (len * len - 1e-20f < 0.0f) len = 1.0f;
        const Vector3 unit = d * (1.0f / len);
        offsets[a * 3 + corner] = AddNormal(unit.x, unit.y, unit.z);
        scales[a * 3 + corner] = len * (1.0f / kBorderProbe);
      }
    }
  }
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t i = 0; i < 3; ++i) {
      mTris[t].mVertOffsets[i] = offsets[t * 3 + i];
      mTris[t].mVertScales[i] = scales[t * 3 + i];
    }
  }
}

bool WalkBoxes::GetBorderCorner(int32_t a, int32_t e, bool atStart, const std::vector<int32_t>& bordersAtV,
                                Vector3* point) const {
  const Tri& tri = mTris[a];
  if (!(tri.mEdgeInfo[e].mLinkFlags & eEdgeLink_HasNeighbour)) return false;
  const int32_t vCorner = atStart ? e : (e + 1) % 3;
  const int32_t v = tri.mVerts[vCorner];
  const Vector3 V = mVerts[v].mPos;

  // The border edges at V: the first one found, and the first match of the
  // last triangle after it that has one.
  struct Border {
    int32_t mTri = -1, mEdge = -1;
  } b1, b2;
  int32_t lastTri = -1;
  for (int32_t code : bordersAtV) {
    const int32_t t = code / 3, k = code % 3;
    if (b1.mTri < 0) {
      b1 = {t, k};
      continue;
    }
    if (t == lastTri) continue;
    b2 = {t, k};
    lastTri = t;
  }
  if (b1.mTri < 0 || b2.mTri < 0) return false;

  auto ends = [&](const Border& b, Vector3* nearPoint, Vector3* farPoint) {
    const Tri& t = mTris[b.mTri];
    const int32_t nearCorner = t.mVerts[b.mEdge] == v ? b.mEdge : (b.mEdge + 1) % 3;
    const int32_t farCorner = nearCorner == b.mEdge ? (b.mEdge + 1) % 3 : b.mEdge;
    *nearPoint = GetInsetCorner(b.mTri, nearCorner, kBorderProbe);
    *farPoint = GetInsetCorner(b.mTri, farCorner, kBorderProbe);
  };
  Vector3 near1, far1, near2, far2;
  ends(b1, &near1, &far1);
  ends(b2, &near2, &far2);
  auto swap = [&] {
    std::swap(b1, b2);
    std::swap(near1, near2);
    std::swap(far1, far2);
  };
  if (b2.mTri == a) {
    swap();
  } else if (b1.mTri != a) {
    const Vector3 l1End = far1 + WalkBoxUnit(near1 - far1) * 10000.0f;
    const auto pos = [&](int32_t c) { return mVerts[tri.mVerts[c]].mPos; };
    Vector3 r1End, r2End;
    if (atStart) {
      r1End = V + WalkBoxUnit(pos((e + 1) % 3) - V) * 10000.0f;   // end of edge e
      r2End = V + WalkBoxUnit(pos((e + 2) % 3) - V) * 10000.0f;   // start of edge e + 2
    } else {
      r1End = V + WalkBoxUnit(pos(e) - V) * 10000.0f;             // start of edge e
      r2End = V + WalkBoxUnit(pos((e + 2) % 3) - V) * 10000.0f;   // end of edge e + 1
    }
    Vector3 unused;
    const Vector3 c1 = ClosestPointsOnSegments(V, r1End, far1, l1End, &unused);
    const Vector3 c2 = ClosestPointsOnSegments(V, r2End, far1, l1End, &unused);
    const float d1 = (c1 - V).LengthSquared();
    const float d2 = (c2 - V).LengthSquared();
    bool keep;
    if (atStart)
      keep = d1 < 0.001f || (d2 > 0.001f && (far1 - c2).Length() < (far1 - c1).Length());
    else
      keep = d1 >= 0.001f && d2 > 0.001f && (near1 - c2).Length() < (near1 - c1).Length();
    if (!keep) swap();
  }
  const Vector3 dir1 = near1 - far1;
  const Vector3 dir2 = near2 - far2;
  if (Cross(WalkBoxUnit(dir1), WalkBoxUnit(dir2)).Length() < kParallelBorders) {
    // The border runs straight through V: the corner moves away from the
    // common border line, inward across this triangle.
    const Vector3 n = GetTriNormal(a);
    Vector3 inward = WalkBoxUnit(Cross(n, WalkBoxUnit(dir1)));
    const Vector3 centroid = (mVerts[tri.mVerts[0]].mPos + mVerts[tri.mVerts[1]].mPos + mVerts[tri.mVerts[2]].mPos) *
                             (1.0f / 3.0f);
    if (Dot(inward, centroid - V) < 0.0f) inward = -inward;
    *point = V + inward * kBorderProbe;
    return true;
  }
  Vector3 unused;
  *point = ClosestPointsOnSegments(far1, far1 + dir1 * 1000.0f, far2, far2 + dir2 * 1000.0f, &unused);
  return true;
}

Vector3 WalkBoxes::GetInsetCorner(int32_t tri, int32_t corner, float radius) const {
  const Tri& t = mTris[tri];
  const Vector3 p = mVerts[t.mVerts[corner]].mPos;
  const int32_t offset = t.mVertOffsets[corner];
  if (offset < 0 || offset >= mNormals.GetSize()) return p;
  return p + mNormals[offset] * t.mVertScales[corner] * radius;
}

Vector3 WalkBoxes::GetTriNormal(int32_t tri) const {
  const int32_t n = mTris[tri].mNormal;
  return n >= 0 && n < mNormals.GetSize() ? mNormals[n] : Vector3();
}

// --- Stored form -------------------------------------------------------------------------------

int32_t WalkBoxes::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  WalkBoxes& boxes = *static_cast<WalkBoxes*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  String problem;
  if (!reading && !boxes.Validate(&problem)) {
    stream.AddError(0, problem);
    return eMetaOpResult_Failed;
  }
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (reading) {
    if (Meta::IsSuccess(result) && stream.HasReadFault()) result = eMetaOpResult_Failed;
    if (Meta::IsSuccess(result) && !boxes.Validate(&problem)) {
      stream.AddError(0, problem);
      result = eMetaOpResult_Failed;
    }
    if (!Meta::IsSuccess(result)) {
      // A set that cannot be trusted is not walked at all.
      boxes.ClearAll();
      return result;
    }
  }
  // After a read or a write alike: quads become triangle pairs, then the
  // derived data is made again.
  if (!boxes.ConvertQuads()) {
    boxes.ClearAll();
    return eMetaOpResult_OutOfMemory;
  }
  if (reading) boxes.mName = stream.GetName().AsString();
  boxes.Rebuild();
  return result;
}

// Quads become triangle pairs (q0, q1, q2) and (q3, q2, q1); one rebuild
// at the end gives the same data as one after every triangle.
bool WalkBoxes::ConvertQuads() {
  for (int32_t q = 0; q < mQuads.GetSize(); ++q) {
    const Quad quad = mQuads[q];
    const int32_t order[2][3] = {{quad.mVerts[0], quad.mVerts[1], quad.mVerts[2]},
                                 {quad.mVerts[3], quad.mVerts[2], quad.mVerts[1]}};
    for (const auto& corners : order) {
      Tri tri;
      for (int32_t i = 0; i < 3; ++i) {
        const Vector3 p = mVerts[corners[i]].mPos;
        tri.mVerts[i] = AddVert(p.x, p.y, p.z, false);
      }
      if (!mTris.Add(tri)) return false;
    }
  }
  mQuads.ClearElements();
  return true;
}

int32_t WalkBoxes::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<WalkBoxes*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_INSTANTIATE_DCARRAY(WalkBoxes::Tri)
ENGINE_INSTANTIATE_DCARRAY(WalkBoxes::Vert)
ENGINE_INSTANTIATE_DCARRAY(WalkBoxes::Quad)
#endif
