// ShadowGrid: receiver grid, shadow volumes and the caster jobs.
#include "render/scene/ShadowGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/JobCounter.h"
#include "core/LinearHeap.h"
#include "core/TempBuffer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

// With the cell-corner numbering the faces are y1, y0, near, far, x0, x1, and a face's index is
// its bit in the edge masks. The order of corners within a face matters: BuildFromBox takes the
// normal from the first, second and fourth, which points into the box for this numbering.
const int32_t kShadowBoxFaces[6][4] = {{7, 3, 2, 6}, {4, 5, 1, 0}, {0, 1, 2, 3},
                                       {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}};

// Corner A to corner B follows the corner order of the face named by mFirstFaceBit, which
// BuildFromBox relies on to orient its planes. The first edge has mask 6, faces 1 and 2, and first
// bit 4, face 2, which lists 0 before 1. ClipCell also starts from these twelve edges.
const ShadowBoxEdge kShadowBoxEdges[12] = {
    {0, 1, 6, 4},  {1, 2, 36, 4}, {2, 3, 5, 4},  {3, 0, 20, 4}, {5, 4, 10, 8}, {4, 7, 24, 8},
    {7, 6, 9, 8},  {6, 5, 40, 8}, {0, 4, 18, 2}, {5, 1, 34, 2}, {2, 6, 33, 1}, {7, 3, 17, 1},
};

namespace {

constexpr float kDivisorFloor = 1e-6f;

// A divisor kept at least 1e-6 away from zero, so degenerate cameras give
// finite cells instead of infinities.
float SafeDivisor(float d) { return std::fabs(d) < kDivisorFloor ? (d < 0.0f ? -kDivisorFloor : kDivisorFloor) : d; }

// A cell index from a float, held inside int32 range before it is converted.
int32_t ToIndex(float v) {
  // Only NaN differs from itself. It must be caught here, since the clamp would let it through and
  // converting it to an integer is undefined.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

Vector3 NormalizeOrKeep(const Vector3& v) { return v.Normalized(); }

// The offset makes the plane read 0 at the given point: normal (0, 0, 1) through z = 5 stores -5,
// so a point at z = 7 reads 2, on the inner side.
Plane MakePlane(const Vector3& n, const Vector3& point) { return Plane{n.x, n.y, n.z, -Dot(n, point)}; }

float Component(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// How far from c along d the view is left: the nearest plane that d runs out
// through, among the planes c is inside of. False when there is none.
bool ExitDistance(const ShadowGridView& view, const Vector3& c, const Vector3& d, float& t) {
  t = kShadowFloatMax;
  bool found = false;
  for (const Plane& p : view.mPlanes) {
    const Vector3 n(p.a, p.b, p.c);
    const float nd = Dot(n, d);
    const float nc = p.Distance(c);
    // Only a plane that c is inside of and d heads out through can be an exit. With nd = -0.5 and
    // nc = 10 the exit is 20 along d. Planes that c is already outside of are passed over, so a
    // caster beside the view still gets a distance from the others.
    if (nd < 0.0f && nc >= 0.0f) {
      const float tp = -nc / nd;
      if (tp >= 0.0f) {
        t = std::min(t, tp);
        found = true;
      }
    }
  }
  return found;
}

// Clips every receiving cell of the range by the volume into the result.
void ClipCellsInto(ShadowGridResult& result, const ShadowCellRange& range, const ShadowVolume& volume) {
  const ShadowGrid& grid = *result.mpGrid;
  // The lock is held for the whole range, so jobs sharing a result take turns here. The sweep and
  // the planes are worked out before this call, outside the lock.
  std::lock_guard<std::mutex> lock(result.mLock);
  for (int32_t i = range.mRowLo; i <= range.mRowHi; ++i) {
    for (int32_t j = range.mColLo; j <= range.mColHi; ++j) {
      const ShadowGridCell& cell = grid.Cell(j, i);
      // Empty cells never had their corners built, so they must not reach the clipping.
      if (cell.IsEmpty()) continue;
      BoundingBox box;
      if (volume.ClipCell(cell.mCorners, box)) result.AddCasterBounds(box, j, i);
    }
  }
}

}  // namespace

// --- ShadowGridView ----------------------------------------------------------------------------------

void ShadowGridView::Init(LinearHeap* heap, int32_t columns, int32_t rows, Camera* camera) {
  mpHeap = heap;
  mpCamera = camera;
  mColumns = columns;
  mRows = rows;
  // The flip is its own inverse, which is why the inverse view can reuse it on the other side. The
  // view-projection below takes the unflipped camera view, because the projection expects the
  // camera's own z direction.
  const Matrix4 flip = MatrixScaling(1.0f, 1.0f, -1.0f);
  const Matrix4& cameraView = camera->GetViewMatrix();
  mView = cameraView * flip;
  mInverseView = flip * cameraView.Inverse();
  mProjection = camera->GetProjectionMatrix();
  mViewProjection = cameraView * mProjection;
  const Frustum& frustum = camera->GetFrustum();
  for (int32_t k = 0; k < Frustum::kPlaneCount; ++k) {
    const Plane& p = frustum.mPlanes[k];
    const Vector3 n(p.a, p.b, p.c);
    const Vector3 n2 = TransformDirection(mView, n);
    // For a unit normal, n * -d is a point on the plane: normal (1, 0, 0) with d = -5 gives (5, 0,
    // 0). Moving a point and the normal separately lets MakePlane work out the new offset. mPlanes
    // has six slots, so kPlaneCount must not exceed that.
    const Vector3 point = TransformPoint(mView, n * -p.d);
    mPlanes[k] = MakePlane(n2, point);
  }
  float horizontal = 0.0f, vertical = 0.0f;
  camera->GetFieldOfView(horizontal, vertical);
  mTanHalfFov = std::tan(vertical * 0.5f);
  mAspect = camera->GetAspectRatio();
  mNear = camera->mNearClip;
  mFar = camera->mFarClip;
}

// The section is centred on the view axis and grows in step with z. With a half-angle tangent of
// 0.5 and aspect 2, z = 10 gives left -10, bottom -5, width 20 and height 10. At z = 0 the size is
// zero, so callers guard their divisions.
void ShadowGridView::CrossSection(float z, float& left, float& bottom, float& width, float& height) const {
  const float hh = mTanHalfFov * z;
  const float hw = mAspect * hh;
  left = -hw;
  bottom = -hh;
  width = 2.0f * hw;
  height = 2.0f * hh;
}

// --- ShadowGrid ----------------------------------------------------------------------------------------

bool ShadowGrid::Init(ShadowGridView* view) {
  mpView = view;
  mColumns = view->mColumns;
  mRows = view->mRows;
  const int32_t count = mColumns * mRows;
  void* memory = view->mpHeap->Alloc(sizeof(ShadowGridCell) * static_cast<size_t>(count), alignof(ShadowGridCell));
  if (!memory) {
    // With zero columns and rows, the loops over this grid's cells do nothing after a failure.
    mColumns = mRows = 0;
    return false;
  }
  mpCells = static_cast<ShadowGridCell*>(memory);
  for (int32_t k = 0; k < count; ++k) new (&mpCells[k]) ShadowGridCell();
  return true;
}

// The sphere is treated as its bounding box, and each cell in reach is widened by the box's whole
// clamped depth range. Ranges only merge: receivers at 10 to 14 and 30 to 34 in one cell leave 10
// to 34, gap included.
void ShadowGrid::AddReceiver(const Sphere& sphere) {
  const Vector3 c = TransformPoint(mpView->mView, sphere.mCenter);
  const Vector3 r(sphere.mRadius, sphere.mRadius, sphere.mRadius);
  ShadowCellRange range;
  if (!GetCellRange(BoundingBox(c - r, c + r), range) || range.mRowLo > range.mRowHi) return;
  for (int32_t i = range.mRowLo; i <= range.mRowHi; ++i) {
    for (int32_t j = range.mColLo; j <= range.mColHi; ++j) {
      ShadowGridCell& cell = Cell(j, i);
      cell.mNear = std::min(cell.mNear, range.mNear);
      cell.mFar = std::max(cell.mFar, range.mFar);
    }
  }
}

bool ShadowGrid::GetCellRange(const BoundingBox& box, ShadowCellRange& range) const {
  const float n = mpView->mNear, f = mpView->mFar;
  // Only depth makes this fail. A box off to the side returns true with a low index above the high
  // one, for example columns 22 to 19, and the callers' loops then run zero times.
  if (n > box.mMax.z || box.mMin.z > f) return false;
  range.mNear = std::max(box.mMin.z, n);
  range.mFar = std::min(box.mMax.z, f);
  int32_t loCol = 0x7FFFFFFF, hiCol = -0x7FFFFFFF, loRow = 0x7FFFFFFF, hiRow = -0x7FFFFFFF;
  // Columns widen with depth, so both ends of the range are measured and the extremes kept. With
  // 20 columns, tangent 0.5 and aspect 2, x = 5 falls at 15 for z = 10 but at 12.5 for z = 20.
  for (float z : {range.mNear, range.mFar}) {
    float left, bottom, width, height;
    mpView->CrossSection(z, left, bottom, width, height);
    const float cw = SafeDivisor(width / static_cast<float>(mColumns));
    const float ch = SafeDivisor(height / static_cast<float>(mRows));
    loCol = std::min(loCol, ToIndex(std::trunc((box.mMin.x - left) / cw)));
    // The high index is inclusive and still rounded up, so a position of 12.5, inside column 12,
    // also takes in column 13. The range errs toward more cells.
    hiCol = std::max(hiCol, ToIndex(std::ceil((box.mMax.x - left) / cw)));
    loRow = std::min(loRow, ToIndex(std::trunc((box.mMin.y - bottom) / ch)));
    hiRow = std::max(hiRow, ToIndex(std::ceil((box.mMax.y - bottom) / ch)));
  }
  range.mColLo = std::max(loCol, 0);
  range.mRowLo = std::max(loRow, 0);
  range.mColHi = std::min(hiCol, mColumns - 1);
  range.mRowHi = std::min(hiRow, mRows - 1);
  return true;
}

// Must run after the last AddReceiver, because the corners are placed at the cell's final near and
// far depths. Near corners go to 0 to 3 and far ones to 4 to 7, each set spread by the view's size
// at its own depth, so a cell is a slanted piece of the frustum.
void ShadowGrid::BuildCellCorners() {
  const float tan = mpView->mTanHalfFov, aspect = mpView->mAspect;
  for (int32_t i = 0; i < mRows; ++i) {
    for (int32_t j = 0; j < mColumns; ++j) {
      ShadowGridCell& cell = Cell(j, i);
      if (cell.IsEmpty()) continue;
      const float depths[2] = {cell.mNear, cell.mFar};
      for (int32_t d = 0; d < 2; ++d) {
        const float z = depths[d];
        const float hw = aspect * tan * z, hh = tan * z;
        const float x0 = -hw + static_cast<float>(j) * 2.0f * hw / static_cast<float>(mColumns);
        const float x1 = x0 + 2.0f * hw / static_cast<float>(mColumns);
        const float y0 = -hh + static_cast<float>(i) * 2.0f * hh / static_cast<float>(mRows);
        const float y1 = y0 + 2.0f * hh / static_cast<float>(mRows);
        Vector3* c = cell.mCorners + 4 * d;
        c[0] = Vector3(x0, y0, z);
        c[1] = Vector3(x1, y0, z);
        c[2] = Vector3(x1, y1, z);
        c[3] = Vector3(x0, y1, z);
      }
    }
  }
}

void BuildShadowReceiverGrid(ShadowGrid& grid, Scene* scene, LightInstance* light) {
  for (RenderObjectInterface* object : scene->GetRenderObjects()) {
    RenderObject_Mesh* mesh = object->GetMesh();
    // Objects without a mesh are passed over here, before the mesh is asked about its receiver
    // settings.
    if (!mesh || !mesh->mbReceiveShadowsNew) continue;
    if (!(object->GetRenderFlags() & RenderObjectInterface::kRenderFlag_SceneViews)) continue;
    if (!mesh->IsShadowReceiverFor(light)) continue;
    grid.AddReceiver(mesh->GetWorldBoundingSphere());
  }
  grid.BuildCellCorners();
}

// --- ShadowGridResult ------------------------------------------------------------------------------------

bool ShadowGridResult::Init(ShadowGrid* grid, const Vector3& worldLightDirection) {
  mpGrid = grid;
  mpView = grid->mpView;
  mColumns = grid->mColumns;
  mRows = grid->mRows;
  // The jobs measure lengths along this direction, so it has to be unit length in grid view space.
  mLightDirection = NormalizeOrKeep(TransformDirection(mpView->mView, worldLightDirection));
  const int32_t count = mColumns * mRows;
  // An empty grid counts as success but leaves mpCells null, which is why the jobs test that
  // pointer before they do anything.
  if (count <= 0) return true;
  void* memory = mpView->mpHeap->Alloc(sizeof(ShadowResultCell) * static_cast<size_t>(count), alignof(ShadowResultCell));
  if (!memory) {
    mColumns = mRows = 0;
    return false;
  }
  mpCells = static_cast<ShadowResultCell*>(memory);
  for (int32_t k = 0; k < count; ++k) new (&mpCells[k]) ShadowResultCell();
  return true;
}

void ShadowGridResult::AddCasterBounds(const BoundingBox& box, int32_t j, int32_t i) {
  float x0 = kShadowFloatMax, y0 = kShadowFloatMax, x1 = -kShadowFloatMax, y1 = -kShadowFloatMax;
  // A cell's edges move outward with depth, so the box is measured against the cell at both of its
  // depths. With 20 columns, tangent 0.5 and aspect 2, column 15 spans x 5 to 6 at z = 10 and 10
  // to 12 at z = 20. A box edge at 5.25 gives 0.25 and -2.375; the smaller wins and clamps to 0.
  for (float z : {box.mMin.z, box.mMax.z}) {
    float left, bottom, width, height;
    mpView->CrossSection(z, left, bottom, width, height);
    const float cw = SafeDivisor(width / static_cast<float>(mColumns));
    const float ch = SafeDivisor(height / static_cast<float>(mRows));
    const float ox = left + static_cast<float>(j) * width / static_cast<float>(mColumns);
    const float oy = bottom + static_cast<float>(i) * height / static_cast<float>(mRows);
    x0 = std::min(x0, (box.mMin.x - ox) / cw);
    x1 = std::max(x1, (box.mMax.x - ox) / cw);
    y0 = std::min(y0, (box.mMin.y - oy) / ch);
    y1 = std::max(y1, (box.mMax.y - oy) / ch);
  }
  ShadowResultCell& cell = Cell(j, i);
  // Clamped values are at least 0, so the first caster replaces the starting maximum of -1 and a
  // touched cell can be told from an untouched one.
  cell.mX0 = std::min(cell.mX0, std::clamp(x0, 0.0f, 1.0f));
  cell.mY0 = std::min(cell.mY0, std::clamp(y0, 0.0f, 1.0f));
  cell.mX1 = std::max(cell.mX1, std::clamp(x1, 0.0f, 1.0f));
  cell.mY1 = std::max(cell.mY1, std::clamp(y1, 0.0f, 1.0f));
  cell.mNear = std::min(cell.mNear, box.mMin.z);
  cell.mFar = std::max(cell.mFar, box.mMax.z);
}

// Takes no lock, so it belongs after the jobs have finished. Untouched cells keep the largest
// float as mNear, so no ordinary depth range overlaps them.
int32_t ShadowGridResult::CountCells(float near, float far) const {
  int32_t n = 0;
  for (int32_t k = 0; k < mColumns * mRows; ++k)
    if (mpCells[k].Overlaps(near, far)) ++n;
  return n;
}

// --- ShadowVolume ------------------------------------------------------------------------------------------

void ShadowVolume::BuildFromBox(const Vector3 p[8], const Vector3& d, float length) {
  int32_t mask = 0;
  for (int32_t f = 0; f < 6; ++f) {
    const Vector3& a = p[kShadowBoxFaces[f][0]];
    const Vector3 n = NormalizeOrKeep(Cross(p[kShadowBoxFaces[f][1]] - a, p[kShadowBoxFaces[f][3]] - a));
    // Collects the faces whose normal does not run against d. The small tolerance puts faces
    // parallel to d firmly on one side: with d along the box's z axis, the four side faces are set
    // together with one end face, leaving just the four edges around the other end as outline.
    if (Dot(n, d) > -1e-6f) mask |= 1 << f;
  }
  mCount = 0;
  // The length only scales a cross product that is then normalised, so the volume is open at both
  // ends. How far the shadow reaches along d is limited by the cell range the job computes, not by
  // these planes.
  const Vector3 sweep = d * length;
  for (const ShadowBoxEdge& e : kShadowBoxEdges) {
    const int32_t set = mask & e.mFaceMask;
    // An edge belongs to the outline only when exactly one of its two faces is set. A box has at
    // most six such edges, which fits within the eight planes.
    if (set == 0 || set == e.mFaceMask || mCount >= kMaxPlanes) continue;
    Vector3 a = p[e.mA], b = p[e.mB];
    // Reversing the edge flips the plane's normal, so it points inward whichever face is set. For
    // the first edge, mask 6, a set value of 4 equals its first-face bit and swaps a and b.
    if (set == e.mFirstFaceBit) std::swap(a, b);
    const Vector3 n = NormalizeOrKeep(Cross(b - a, sweep));
    mPlanes[mCount++] = MakePlane(n, a);
  }
}

// Four planes through the light's position form a square pyramid opening along its local +z.
// Inside means |x| and |y| are at most tan(h) * z, so an angle of 90 degrees gives |x| <= z. There
// is no base plane.
void ShadowVolume::BuildFromSpot(const Matrix4& m, float angle) {
  const float h = angle * 0.5f;
  const float c = std::cos(h), s = std::sin(h);
  const Vector3 local[4] = {{-c, 0.0f, s}, {c, 0.0f, s}, {0.0f, -c, s}, {0.0f, c, s}};
  const Vector3 origin = TransformPoint(m, Vector3());
  for (int32_t k = 0; k < 4; ++k) mPlanes[k] = MakePlane(TransformDirection(m, local[k]), origin);
  mCount = 4;
}

bool ShadowVolume::ClipCell(const Vector3 cellCorners[8], BoundingBox& out) const {
  struct Edge {
    int32_t a, b;
  };
  // The working lists come from this thread's scratch stack (or the heap).
  TempBuffer storage(static_cast<int32_t>(2 * kMaxClipVertices * sizeof(Vector3) + 2 * kMaxClipEdges * sizeof(Edge) +
                                          kMaxClipVertices * (sizeof(float) + sizeof(int32_t) * 2)),
                     16);
  if (!storage.GetData()) return false;
  auto* bytes = static_cast<uint8_t*>(storage.GetData());
  // One block is carved into two vertex lists, two edge lists and three per-vertex arrays, so this
  // layout and the size asked for above must change together. Each cutting plane reads one pair of
  // lists and writes the other.
  Vector3* verts[2] = {reinterpret_cast<Vector3*>(bytes), reinterpret_cast<Vector3*>(bytes) + kMaxClipVertices};
  bytes += 2 * kMaxClipVertices * sizeof(Vector3);
  Edge* edges[2] = {reinterpret_cast<Edge*>(bytes), reinterpret_cast<Edge*>(bytes) + kMaxClipEdges};
  bytes += 2 * kMaxClipEdges * sizeof(Edge);
  float* dist = reinterpret_cast<float*>(bytes);
  int32_t* remap = reinterpret_cast<int32_t*>(dist + kMaxClipVertices);
  int32_t* cap = remap + kMaxClipVertices;

  auto wholeCell = [&]() {
    out = BoundingBox(Vector3(kShadowFloatMax, kShadowFloatMax, kShadowFloatMax),
                      Vector3(-kShadowFloatMax, -kShadowFloatMax, -kShadowFloatMax));
    for (int32_t k = 0; k < 8; ++k) {
      out.mMin = Vector3(std::min(out.mMin.x, cellCorners[k].x), std::min(out.mMin.y, cellCorners[k].y),
                         std::min(out.mMin.z, cellCorners[k].z));
      out.mMax = Vector3(std::max(out.mMax.x, cellCorners[k].x), std::max(out.mMax.y, cellCorners[k].y),
                         std::max(out.mMax.z, cellCorners[k].z));
    }
    return true;
  };

  int32_t cur = 0, vertexCount = 8, edgeCount = 12;
  for (int32_t k = 0; k < 8; ++k) verts[0][k] = cellCorners[k];
  for (int32_t k = 0; k < 12; ++k) edges[0][k] = {kShadowBoxEdges[k].mA, kShadowBoxEdges[k].mB};

  for (int32_t pi = 0; pi < mCount; ++pi) {
    if (vertexCount == 0) return false;
    const Plane& plane = mPlanes[pi];
    int32_t kept = 0;
    for (int32_t k = 0; k < vertexCount; ++k) {
      dist[k] = plane.Distance(verts[cur][k]);
      // Kept vertices get their index in the next list, in the same order as the copy below, and
      // -1 marks the rest. A vertex on the plane is kept.
      remap[k] = dist[k] >= 0.0f ? kept++ : -1;
    }
    if (kept == 0) return false;
    if (kept == vertexCount) continue;
    const int32_t next = cur ^ 1;
    Vector3* nv = verts[next];
    Edge* ne = edges[next];
    int32_t nvCount = 0, neCount = 0, capCount = 0;
    for (int32_t k = 0; k < vertexCount; ++k)
      if (remap[k] >= 0) nv[nvCount++] = verts[cur][k];
    // An old edge yields at most one new edge, so this loop cannot outgrow the edge list. Only the
    // closing links added afterwards can.
    for (int32_t k = 0; k < edgeCount; ++k) {
      const Edge e = edges[cur][k];
      const bool ina = remap[e.a] >= 0, inb = remap[e.b] >= 0;
      if (ina && inb) {
        ne[neCount++] = {remap[e.a], remap[e.b]};
      } else if (ina || inb) {
        // Past the working storage the cell is taken whole: a looser
        // rectangle, never a lost shadow.
        if (nvCount >= kMaxClipVertices) return wholeCell();
        const Vector3& a = verts[cur][e.a];
        const Vector3& b = verts[cur][e.b];
        const float sa = dist[e.a], sb = dist[e.b];
        // One distance is at least 0 and the other below 0, so the divisor cannot be zero.
        // Distances 3 and -1 cut at 3 / 4 of the way from a to b.
        nv[nvCount] = a + (b - a) * (sa / (sa - sb));
        cap[capCount++] = nvCount;
        ne[neCount++] = ina ? Edge{remap[e.a], nvCount} : Edge{nvCount, remap[e.b]};
        ++nvCount;
      }
    }
    // The cut opens the hull, so its new vertices are joined by edges lying in the cut plane.
    // Without them a later plane could not cut across the new face, and the corners it makes there
    // would be missing from the bounds.
    if (capCount >= 2) {
      Vector3 lo = nv[cap[0]], hi = nv[cap[0]];
      for (int32_t k = 1; k < capCount; ++k) {
        const Vector3& v = nv[cap[k]];
        lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
      }
      const Vector3 ext = hi - lo;
      int32_t major = 2;
      if (!(ext.z >= ext.x && ext.z >= ext.y)) major = ext.y >= ext.x ? 1 : 0;
      int32_t minor = 0;
      if (ext.z < ext.x && ext.z < ext.y)
        minor = 2;
      else if (ext.y < ext.x)
        minor = 1;
      // The tie rules above never pick the same axis for major and minor, so the three indices sum
      // to 3 and this is the remaining one. Major 0 and minor 2 leave side 1.
      const int32_t side = 3 - major - minor;
      std::sort(cap, cap + capCount,
                [&](int32_t l, int32_t r) { return Component(nv[l], major) < Component(nv[r], major); });
      const float s0 = Component(nv[cap[0]], side);
      int32_t previous = cap[0];
      auto link = [&](int32_t v) {
        if (neCount >= kMaxClipEdges) return false;
        ne[neCount++] = {previous, v};
        previous = v;
        return true;
      };
      // The loop goes out through the points below the first one's side value and comes back
      // through the others in reverse. With points sorted along major and side values 0, -1, 1, 0,
      // the links run 0, 1, 3, 2 and back to 0.
      for (int32_t k = 1; k < capCount; ++k)
        if (Component(nv[cap[k]], side) < s0 && !link(cap[k])) return wholeCell();
      for (int32_t k = capCount - 1; k >= 1; --k)
        if (Component(nv[cap[k]], side) >= s0 && !link(cap[k])) return wholeCell();
      // Two points are already joined by a single edge, and closing the loop would store it twice.
      if (capCount > 2 && !link(cap[0])) return wholeCell();
    }
    if (neCount > kMaxClipEdges) return wholeCell();
    cur = next;
    vertexCount = nvCount;
    edgeCount = neCount;
  }
  if (vertexCount == 0) return false;
  out = BoundingBox(Vector3(kShadowFloatMax, kShadowFloatMax, kShadowFloatMax),
                    Vector3(-kShadowFloatMax, -kShadowFloatMax, -kShadowFloatMax));
  for (int32_t k = 0; k < vertexCount; ++k) {
    const Vector3& v = verts[cur][k];
    out.mMin = Vector3(std::min(out.mMin.x, v.x), std::min(out.mMin.y, v.y), std::min(out.mMin.z, v.z));
    out.mMax = Vector3(std::max(out.mMax.x, v.x), std::max(out.mMax.y, v.y), std::max(out.mMax.z, v.z));
  }
  return true;
}

// --- Jobs ------------------------------------------------------------------------------------------------------

void ExecuteShadowCasterJob(const ShadowCasterJob& job) {
  ShadowGridResult& result = *job.mpResult;
  if (!result.mpCells) return;
  const ShadowGridView& view = *result.mpView;
  const Vector3 c = TransformPoint(view.mView, job.mCentre);
  const Vector3 d = result.mLightDirection;
  float t = 0.0f;
  if (!ExitDistance(view, c, d, t)) return;
  // The exit distance is measured from the centre, so the full box diagonal is added to carry the
  // trailing corners out as well. A half diagonal of 3 and an exit at 20 give 26.
  const float length = 2.0f * (job.mCorners[0] - job.mCentre).Length() + t;
  Vector3 p[8];
  BoundingBox swept(c, c);
  for (int32_t k = 0; k < 8; ++k) {
    p[k] = TransformPoint(view.mView, job.mCorners[k]);
    // Holding both the box and its shifted copy, this box covers the whole sweep and decides which
    // cells are tried.
    swept.Expand(p[k]);
    swept.Expand(p[k] + d * length);
  }
  ShadowCellRange range;
  if (!result.mpGrid->GetCellRange(swept, range)) return;
  ShadowVolume volume;
  volume.BuildFromBox(p, d, length);
  ClipCellsInto(result, range, volume);
}

void ExecuteShadowGoboJob(const ShadowGoboJob& job) {
  ShadowGridResult& result = *job.mpResult;
  if (!result.mpCells) return;
  const ShadowGridView& view = *result.mpView;
  const Vector3 p = TransformPoint(view.mView, job.mPosition);
  const Vector3 d = result.mLightDirection;
  float t = 0.0f;
  if (!ExitDistance(view, p, d, t)) return;
  // The light's pose is applied first, then the world-to-grid view. The reach below follows the
  // result's light direction while the volume follows this pose, so the two must agree for the
  // cell range to match the volume.
  const Matrix4 m = MatrixRotationTranslation(job.mRotation, job.mPosition) * view.mView;
  const Vector3 x = NormalizeOrKeep(TransformDirection(m, Vector3(-1.0f, 0.0f, 0.0f)));
  const Vector3 y = NormalizeOrKeep(TransformDirection(m, Vector3(0.0f, 1.0f, 0.0f)));
  // Going half as far again as the exit distance carries the end of the beam past the view. With
  // an exit at 10 and an angle of 90 degrees, reach and half width are both 15.
  const float reach = 1.5f * t;
  const float h = std::tan(job.mSpotAngle * 0.5f) * reach;
  const Vector3 c = p + d * reach;
  BoundingBox box(p, p);
  for (const Vector3& v : {c, c + x * h, c - x * h, c + y * h, c - y * h}) box.Expand(v);
  ShadowCellRange range;
  if (!result.mpGrid->GetCellRange(box, range)) return;
  ShadowVolume volume;
  volume.BuildFromSpot(m, job.mSpotAngle);
  ClipCellsInto(result, range, volume);
}

void RunShadowCasterJob(void* job) {
  auto* j = static_cast<ShadowCasterJob*>(job);
  ExecuteShadowCasterJob(*j);
  // Completing the counter comes last, since whoever waits on it may then read the result. Keeping
  // it outside the work function means that function's early returns still count the job as done.
  j->mpCounter->Complete(true);
}

void RunShadowGoboJob(void* job) {
  // The pool passes an untyped pointer, so this entry must only be submitted with a ShadowGoboJob.
  auto* j = static_cast<ShadowGoboJob*>(job);
  ExecuteShadowGoboJob(*j);
  j->mpCounter->Complete(true);
}
