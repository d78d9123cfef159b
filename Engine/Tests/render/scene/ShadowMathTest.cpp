// Shadow maths without a device: cascade splits, bound snapping, caster
// depth clipping, the atlas packing, grid cells and quads, shadow volumes,
// and finite answers for degenerate inputs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/LinearHeap.h"
#include "render/scene/RenderContext.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"

namespace {

bool Finite(const Matrix4& m) {
  for (auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

TEST(ShadowCascadeTest, SplitsFollowTheBlendOfLogarithmicAndUniform) {
  struct Case {
    int32_t n;
    float near, far, reach;
    std::vector<float> start, end;
  };
  const Case cases[] = {
      {3, 0.1f, 1000.0f, 100.0f, {0.1f, 20.44f, 44.02f, 100.0f}, {20.5422f, 44.2401f, 100.0f, 100.0f}},
      {1, 0.5f, 50.0f, 100.0f, {0.5f, 50.0f}, {50.0f, 50.0f}},   // reach beyond the far plane: up to far
  };
  for (const Case& c : cases) {
    float start[11], end[11];
    ComputeCascadeSplits(c.n, c.near, c.far, c.reach, start, end);
    for (int32_t i = 0; i <= c.n; ++i) {
      EXPECT_NEAR(start[i], c.start[i], 0.01f) << c.n << " start " << i;
      EXPECT_NEAR(end[i], c.end[i], 0.001f * c.end[i]) << c.n << " end " << i;
    }
  }
  // A camera near of 0 still splits into finite, rising distances.
  float start[4], end[4];
  ComputeCascadeSplits(3, 0.0f, 100.0f, 100.0f, start, end);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(start[i]) && std::isfinite(end[i])) << i;
    EXPECT_LT(start[i], start[i + 1]) << i;
  }
}

TEST(ShadowCascadeTest, SnappingGrowsHalfATexelAndRoundsOutward) {
  Vector3 lo(0.0f, 0.0f, -3.0f), hi(10.0f, 0.0f, -3.0f);   // y and z flat
  SnapShadowBounds(lo, hi, 10.0f);
  EXPECT_NEAR(lo.x, -1.1f, 1e-5f);
  EXPECT_NEAR(hi.x, 11.0f, 1e-5f);                         // up, so the casters' edge stays inside
  for (float v : {lo.y, hi.y, lo.z, hi.z}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LE(lo.z, -3.0f);
  EXPECT_GE(hi.z, -3.0f);
}

TEST(ShadowCascadeTest, CasterDepthIsClippedToTheFootprint) {
  // A box from z -10 to -2 in light space, x and y from 0 to 4.
  Vector3 corners[8];
  for (int32_t k = 0; k < 8; ++k)
    corners[k] = Vector3((k & 4) ? 4.0f : 0.0f, (k & 2) ? 4.0f : 0.0f, (k & 1) ? -2.0f : -10.0f);
  ShadowDepthRange inside = ClipCasterDepthRange(corners, Vector3(-1, -1, 0), Vector3(5, 5, 0));
  EXPECT_FLOAT_EQ(inside.mNear, 2.0f);
  EXPECT_FLOAT_EQ(inside.mFar, 10.0f);
  ShadowDepthRange missed = ClipCasterDepthRange(corners, Vector3(6, 6, 0), Vector3(9, 9, 0));
  EXPECT_GT(missed.mNear, missed.mFar);                    // nothing left: an empty range
}

TEST(ShadowCascadeTest, ACascadeWhoseCastersMissItsFootprintGetsTheUnitDepthRange) {
  Camera main;
  main.SetHFOV(60.0f);
  main.SetAspectRatio(1.6f);
  main.SetNearClip(0.1f);
  main.SetFarClip(1000.0f);
  main.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, 10));
  struct Case {
    const char* name;
    Vector3 lo, hi;   // the casters' box
    bool missed;
  };
  const Case cases[] = {
      {"casters inside the slice", Vector3(-1, 3, 25), Vector3(1, 5, 27), false},
      {"casters nearer than the slice", Vector3(-1, 3, 11), Vector3(1, 5, 13), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A light shining almost straight down on the slice from 20.44 to 44.24.
    Camera light;
    FitCascadeCamera(main, Vector3(0, 0, 30), c.lo, c.hi, light, 1024, Vector3(0, 100, 31), 20.44f, 44.24f);
    if (c.missed) {
      EXPECT_EQ(light.mNearClip, 0.0f);
      EXPECT_EQ(light.mFarClip, 1.0f);
      EXPECT_EQ(light.mOrthoNear, 0.0f);
      EXPECT_EQ(light.mOrthoFar, 1.0f);
    } else {
      EXPECT_GT(light.mNearClip, 90.0f);
      EXPECT_LT(light.mFarClip, 100.0f);
      EXPECT_LT(light.mNearClip, light.mFarClip);
    }
    ShadowMap map;
    ComputeShadowTextureMatrix(1, 1024, map, 0.2f, light);
    EXPECT_TRUE(Finite(map.mShadowMatrix));
  }
}

TEST(ShadowAtlasTest, MapsPackIntoPagesByFormat) {
  LinearHeap heap(1 << 16);
  RenderContext context(&heap);
  ShadowAtlas atlas(&heap);
  struct Case {
    int32_t size, format;
    float x, y, w;
    int32_t pages;
  };
  const Case cases[] = {
      {512, 12, 0.0f, 0.0f, 0.5f, 1}, {512, 12, 0.5f, 0.0f, 0.5f, 1}, {512, 12, 0.0f, 0.5f, 0.5f, 1},
      {512, 12, 0.5f, 0.5f, 0.5f, 1}, {512, 12, 0.0f, 0.0f, 0.5f, 2},   // a fifth opens a page
      {512, 7, 0.0f, 0.0f, 0.5f, 3},                                    // formats never share
      {1024, 12, 0.0f, 0.0f, 1.0f, 4},                                  // does not fit page 2's rest
  };
  int32_t firstTarget = -1;
  for (const Case& c : cases) {
    const ShadowMapAllocation a = atlas.Allocate(context, c.size, c.size, c.format);
    EXPECT_EQ(a.mX, c.x) << c.size;
    EXPECT_EQ(a.mY, c.y) << c.size;
    EXPECT_EQ(a.mWidth, c.w) << c.size;
    EXPECT_EQ(a.mHeight, c.w) << c.size;
    EXPECT_EQ(atlas.GetPageCount(), c.pages);
    EXPECT_GE(a.mTarget, 0);
    if (firstTarget < 0) firstTarget = a.mTarget;
  }
  // A whole page leaves no free rectangle.
  ShadowAtlasPage* last = atlas.GetFirstPage();
  while (last->mpNext) last = last->mpNext;
  EXPECT_EQ(last->mFree.mCount, 0);
  // A request above 1024 texels takes a page of its own size and fractions of it.
  const ShadowMapAllocation big = atlas.Allocate(context, 2048, 1024, 3);
  EXPECT_EQ(big.mWidth, 1.0f);
  EXPECT_EQ(big.mHeight, 1.0f);
  const ShadowMapAllocation rest = atlas.Allocate(context, 512, 512, 3);
  EXPECT_EQ(rest.mX, 0.0f);
  EXPECT_EQ(rest.mY, 0.0f);
  EXPECT_EQ(atlas.GetPageCount(), 6);
}

// A map per caster fills hundreds of pages: full pages are passed over,
// and a map still goes to the first page in page order with room, even
// when later pages were opened for larger maps or other formats.
TEST(ShadowAtlasTest, HundredsOfMapsFillPagesInOrder) {
  LinearHeap heap(1 << 16);
  RenderContext context(&heap);
  ShadowAtlas atlas(&heap);
  const float corner[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
  std::vector<int32_t> targets12, targets7;
  for (int32_t i = 0; i < 400; ++i) {
    const int32_t format = i % 2 ? 7 : 12;
    const int32_t k = i / 2;
    const ShadowMapAllocation a = atlas.Allocate(context, 512, 512, format);
    ASSERT_GE(a.mTarget, 0);
    EXPECT_EQ(a.mX, corner[k % 4][0]) << i;
    EXPECT_EQ(a.mY, corner[k % 4][1]) << i;
    std::vector<int32_t>& targets = format == 12 ? targets12 : targets7;
    if (k % 4 == 0) targets.push_back(a.mTarget);
    EXPECT_EQ(a.mTarget, targets.back()) << i;
  }
  EXPECT_EQ(atlas.GetPageCount(), 100);
  // Three quarters of a page, a whole page after it, then the last quarter
  // of the earlier page.
  int32_t partial = -1;
  for (int32_t i = 0; i < 3; ++i) partial = atlas.Allocate(context, 512, 512, 12).mTarget;
  const ShadowMapAllocation whole = atlas.Allocate(context, 1024, 1024, 12);
  EXPECT_NE(whole.mTarget, partial);
  const ShadowMapAllocation last = atlas.Allocate(context, 512, 512, 12);
  EXPECT_EQ(last.mTarget, partial);
  EXPECT_EQ(last.mX, 0.5f);
  EXPECT_EQ(last.mY, 0.5f);
  EXPECT_EQ(atlas.GetPageCount(), 102);
  EXPECT_EQ(atlas.Allocate(context, 512, 512, 12).mTarget, 31 + 102) << "every page full: a new one";
}

// A grid view by hand: 20 x 10 cells, 90 degrees wide and high, depth 1 to 100.
struct GridFixture {
  LinearHeap heap{1 << 20};
  ShadowGridView view;
  ShadowGrid grid;
  GridFixture() {
    view.mpHeap = &heap;
    view.mColumns = 20;
    view.mRows = 10;
    view.mTanHalfFov = 1.0f;
    view.mAspect = 1.0f;
    view.mNear = 1.0f;
    view.mFar = 100.0f;
    // Planes of the frustum |x| <= z, |y| <= z, 1 <= z <= 100 (grid space = world here).
    const float s = 1.0f / std::sqrt(2.0f);
    view.mPlanes[0] = Plane{0, 0, 1, -1};
    view.mPlanes[1] = Plane{s, 0, s, 0};
    view.mPlanes[2] = Plane{-s, 0, s, 0};
    view.mPlanes[3] = Plane{0, -s, s, 0};
    view.mPlanes[4] = Plane{0, s, s, 0};
    view.mPlanes[5] = Plane{0, 0, -1, 100};
    grid.Init(&view);
  }
};

TEST(ShadowGridTest, ReceiversFillCellsClampedToTheGridAndTheFarPlane) {
  GridFixture f;
  f.grid.AddReceiver(Sphere(Vector3(0.0f, 0.0f, 99.0f), 5.0f));   // reaches past far
  f.grid.AddReceiver(Sphere(Vector3(49.0f, 0.0f, 50.0f), 3.0f));  // past the right edge: the last column
  f.grid.AddReceiver(Sphere(Vector3(500.0f, 0.0f, 50.0f), 1.0f)); // wholly outside the view: no cell
  int32_t filled = 0;
  for (int32_t k = 0; k < 200; ++k) filled += f.grid.mpCells[k].IsEmpty() ? 0 : 1;
  EXPECT_GT(filled, 0);
  EXPECT_FLOAT_EQ(f.grid.Cell(10, 5).mFar, 100.0f);
  EXPECT_FLOAT_EQ(f.grid.Cell(10, 5).mNear, 94.0f);
  EXPECT_FALSE(f.grid.Cell(19, 5).IsEmpty());
  EXPECT_FLOAT_EQ(f.grid.Cell(19, 5).mNear, 47.0f);
  ShadowCellRange range;
  EXPECT_FALSE(f.grid.GetCellRange(BoundingBox(Vector3(0, 0, 200), Vector3(1, 1, 300)), range));
}

TEST(ShadowGridTest, ResultCellsStartEmptyAndAWholeCellIsTheUnitRectangle) {
  GridFixture f;
  ShadowGridResult result;
  ASSERT_TRUE(result.Init(&f.grid, Vector3(0, -1, 0)));
  const ShadowResultCell& c = result.Cell(3, 4);
  EXPECT_EQ(std::vector<float>({c.mX0, c.mY0, c.mX1, c.mY1, c.mNear, c.mFar}),
            std::vector<float>({1.0f, 1.0f, -1.0f, -1.0f, FLT_MAX, -1.0f}));
  EXPECT_EQ(result.CountCells(0.0f, 100.0f), 0);
  result.AddCasterBounds(BoundingBox(Vector3(-50, -50, 10), Vector3(50, 50, 20)), 3, 4);
  EXPECT_EQ(std::vector<float>({c.mX0, c.mY0, c.mX1, c.mY1, c.mNear, c.mFar}),
            std::vector<float>({0.0f, 0.0f, 1.0f, 1.0f, 10.0f, 20.0f}));
  EXPECT_EQ(result.CountCells(20.0f, 30.0f), 1);           // a near equal to the far counts
  EXPECT_EQ(result.CountCells(20.5f, 30.0f), 0);

  // Quads: one per counted cell, at the cell's corners in device and screen space.
  Camera camera;
  camera.SetHFOV(60.0f);
  camera.SetAspectRatio(1.0f);
  camera.SetNearClip(1.0f);
  camera.SetFarClip(100.0f);
  float quads[20];
  ASSERT_EQ(WriteShadowCellQuads(quads, 1, result, camera, 5.0f, 50.0f), 1);
  const float z = camera.GetProjectedDepth(10.0f);
  const float expected[20] = {-0.7f, -0.2f, z, 0.15f, 0.6f, -0.7f, 0.0f, z, 0.15f, 0.5f,
                              -0.6f, 0.0f,  z, 0.2f,  0.5f, -0.6f, -0.2f, z, 0.2f, 0.6f};
  for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(quads[k], expected[k], 1e-5f) << k;
}

TEST(ShadowVolumeTest, ACasterAboveAReceiverShadowsIt) {
  GridFixture f;
  f.grid.AddReceiver(Sphere(Vector3(0.0f, -5.0f, 30.0f), 4.0f));
  f.grid.BuildCellCorners();
  struct Case {
    Vector3 centre;
    bool reaches;
  };
  // The light shines straight down; one caster hangs over the receiver,
  // one hangs beside it.
  for (const Case& c : {Case{Vector3(0.0f, 5.0f, 30.0f), true}, Case{Vector3(20.0f, 5.0f, 30.0f), false}}) {
    ShadowGridResult result;
    ASSERT_TRUE(result.Init(&f.grid, Vector3(0, -1, 0)));
    ShadowCasterJob job;
    job.mCentre = c.centre;
    for (int32_t k = 0; k < 8; ++k) {
      static const float kx[8] = {-1, 1, 1, -1, -1, 1, 1, -1}, ky[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
      job.mCorners[k] = c.centre + Vector3(kx[k], ky[k], k < 4 ? -1.0f : 1.0f);
    }
    job.mpResult = &result;
    ExecuteShadowCasterJob(job);
    const int32_t n = result.CountCells(1.0f, 100.0f);
    if (c.reaches) {
      EXPECT_GT(n, 0);
      // The shadow's column stays within a few cells of the caster's.
      for (int32_t i = 0; i < 10; ++i) {
        for (int32_t j = 0; j < 20; ++j) {
          if (result.Cell(j, i).Overlaps(1.0f, 100.0f)) {
            EXPECT_NEAR(j, 10, 2) << i;
          }
        }
      }
    } else {
      EXPECT_EQ(n, 0);
    }
  }
}

TEST(ShadowVolumeTest, ClippingKeepsWhatIsInsideAndOverflowGivesTheWholeCell) {
  Vector3 cell[8];
  for (int32_t k = 0; k < 8; ++k) {
    const float x = (k == 1 || k == 2 || k == 5 || k == 6) ? 1.0f : 0.0f;
    const float y = (k == 2 || k == 3 || k == 6 || k == 7) ? 1.0f : 0.0f;
    cell[k] = Vector3(x, y, k < 4 ? 0.0f : 1.0f);
  }
  ShadowVolume volume;
  BoundingBox box;
  volume.mCount = 0;
  ASSERT_TRUE(volume.ClipCell(cell, box));
  EXPECT_EQ(box.mMin, Vector3(0, 0, 0));
  EXPECT_EQ(box.mMax, Vector3(1, 1, 1));
  volume.mCount = 1;
  volume.mPlanes[0] = Plane{-1, 0, 0, 0.25f};              // x <= 0.25
  ASSERT_TRUE(volume.ClipCell(cell, box));
  EXPECT_NEAR(box.mMax.x, 0.25f, 1e-6f);
  EXPECT_EQ(box.mMax.y, 1.0f);
  volume.mPlanes[0] = Plane{1, 0, 0, -2.0f};               // x >= 2: nothing left
  EXPECT_FALSE(volume.ClipCell(cell, box));
  // Many shallow cuts at the corners outgrow the edge storage: the whole cell answers.
  volume.mCount = 8;
  for (int32_t k = 0; k < 8; ++k) {
    const Vector3 n = (Vector3(0.5f, 0.5f, 0.5f) - cell[k]).Normalized();
    volume.mPlanes[k] = Plane{n.x, n.y, n.z, -Dot(n, cell[k] + n * 0.01f)};
  }
  ASSERT_TRUE(volume.ClipCell(cell, box));
  EXPECT_LE(box.mMin.x, 0.011f);
  EXPECT_GE(box.mMax.x, 0.989f);
}

TEST(ShadowCameraTest, DegenerateInputsGiveFiniteMatrices) {
  // A flat caster seen edge-on, a point light at the caster's centre (no
  // direction), a zero spot angle and a zero bias range.
  Vector3 flat[8];
  for (int32_t k = 0; k < 8; ++k) flat[k] = Vector3((k & 1) ? 1.0f : 0.0f, 0.0f, (k & 2) ? 1.0f : 0.0f);
  struct Case {
    Vector3 direction;
    const Vector3* corners;
  };
  Vector3 point[8];
  for (Vector3& p : point) p = Vector3(2, 2, 2);
  for (const Case& c : {Case{Vector3(0, 1, 0), flat}, Case{Vector3(0, 0, 1), point}, Case{Vector3(), flat}}) {
    Camera camera;
    FitCasterShadowCamera(Vector3(0.5f, 0.0f, 0.5f), c.corners, c.direction, camera, 1024);
    ShadowMap map;
    ComputeShadowTextureMatrix(1, 1024, map, 0.2f, camera);
    EXPECT_TRUE(Finite(map.mShadowMatrix));
    EXPECT_TRUE(std::isfinite(map.mLightDirection.x));
  }
  Matrix4 gobo;
  ComputeGoboTextureMatrix(Quaternion(), Vector3(1, 2, 3), gobo, 0.0f);
  EXPECT_TRUE(Finite(gobo));
}

}  // namespace
