// Walk boxes as data and geometry: the stored form (quads into triangle pairs,
// refused sets), the merge thresholds, degenerate triangles, neighbour links,
// corner insets on the border, and the point queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "navigation/WalkBoxes.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"
#include "WalkBoxTestSupport.h"

namespace {

using namespace typetest;

class WalkBoxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineTypes(); }
};
::testing::Environment* const gWalkBoxEnvironment = ::testing::AddGlobalTestEnvironment(new WalkBoxEnvironment);

WalkBoxes::Vert V(float x, float y, float z) {
  WalkBoxes::Vert v;
  v.mPos = Vector3(x, y, z);
  return v;
}

WalkBoxes::Tri T(int a, int b, int c) {
  WalkBoxes::Tri t;
  t.mVerts[0] = a;
  t.mVerts[1] = b;
  t.mVerts[2] = c;
  return t;
}

WalkBoxes LoneTriangle() {
  WalkBoxes boxes;
  boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
  return boxes;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(WalkBoxes, AQuadLoadsAsTwoLinkedTriangles) {
  WalkBoxes stored;
  for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1)})
    stored.mVerts.Add(V(p.x, p.y, p.z));
  WalkBoxes::Quad quad;
  quad.mVerts = {{0, 1, 2, 3}};
  stored.mQuads.Add(quad);
  WalkBoxes::Tri wrongRadius = T(0, 1, 2);
  wrongRadius.mMaxRadius = 3.0f;
  stored.mTris.Add(wrongRadius);

  WalkBoxes loaded;
  const auto bytes = WriteBinary(stored);
  // The writer converts too, after the members went out as they were.
  EXPECT_EQ(stored.mQuads.GetSize(), 0);
  EXPECT_EQ(stored.mTris.GetSize(), 3);
  ASSERT_EQ(ReadBinary(bytes, loaded), 1);
  ASSERT_EQ(loaded.mTris.GetSize(), 3);
  EXPECT_EQ(loaded.mQuads.GetSize(), 0);
  const int expected[2][3] = {{0, 1, 2}, {3, 2, 1}};
  for (int t = 1; t <= 2; ++t) {
    const WalkBoxes::Tri& tri = loaded.mTris[t];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tri.mVerts[i], expected[t - 1][i]);
    EXPECT_EQ(tri.mQuadBuddy, -1);
    EXPECT_EQ(tri.mFootstepMaterial.mVal, 1);
  }
  // The quad's two triangles share edge q1-q2 (and the first stored triangle
  // repeats the first quad triangle, so it links there too).
  const WalkBoxes::Edge& shared = loaded.mTris[2].mEdgeInfo[1];  // q2 -> q1
  EXPECT_TRUE(shared.mLinkFlags & WalkBoxes::eEdgeLink_HasNeighbour);
  EXPECT_EQ(loaded.mTris[2].mEdgeInfo[0].mLinkFlags & WalkBoxes::eEdgeLink_HasNeighbour, 0u);
  EXPECT_EQ(loaded.mTris[1].mEdgeInfo[1].mEdgeDest, 2);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(loaded.mTris[t].mMaxRadius, 100000.0f);
  EXPECT_EQ(loaded.mName, Symbol("type-test").AsString());
}

TEST(WalkBoxes, TheEditorsSmallGeometry) {
  EXPECT_EQ(WalkBoxes::GetXZ(Vector3(1, 2, 3)), Vector2(1, 3));
  EXPECT_EQ(WalkBoxes::GetPerpendicular(Vector2(1, 2)), Vector2(-2, 1));
  const struct {
    Vector3 mA, mB;
    float mSlope;
  } slopes[] = {
      {Vector3(0, 0, 0), Vector3(3, 1, 4), 0.2f},
      {Vector3(1, 1, 1), Vector3(1, -1, 1), 999999.875f},
      {Vector3(0, 0, 0), Vector3(5e-7f, 2, 0), 999999.875f},
  };
  for (const auto& row : slopes) EXPECT_FLOAT_EQ(WalkBoxes::GetSlope(row.mA, row.mB), row.mSlope);

  const WalkBoxes boxes = LoneTriangle();
  // The exact test takes no tolerance where the query's takes 1e-5.
  EXPECT_TRUE(boxes.TestPointInTriExact(0, Vector3(0.2f, 3, 0.2f)));
  EXPECT_FALSE(boxes.TestPointInTriExact(0, Vector3(-1e-6f, 0, 0.5f)));
  EXPECT_TRUE(boxes.TestPointInTri(0, Vector3(-1e-6f, 0, 0.5f), 0.0f, nullptr, false));
  EXPECT_FALSE(boxes.TestPointInTriExact(7, Vector3()));
  // The x = 0 edge's point nearest a segment crossing it at z = 0.25.
  ExpectNear(boxes.GetEdgePointNearestSegment(0, 0, 0.0f, Vector3(-1, 1, 0.25f), Vector3(1, 1, 0.25f)),
             Vector3(0, 0, 0.25f));
}

TEST(WalkBoxes, SetsWithIndicesOutsideTheirArraysAreRefused) {
  WalkBoxes bad;
  bad.mVerts.Add(V(0, 0, 0));
  bad.mTris.Add(T(0, 0, 5));
  int32_t result = -1;
  WriteBinary(bad, &result);
  EXPECT_NE(result, 1);

  // A good set whose stored triangle is changed to name vertex 7 reads as a failure and leaves the set empty.
  WalkBoxes good = LoneTriangle();
  Bytes bytes = StreamBytes(WriteBinary(good));
  const int32_t original[3] = {0, 1, 2};
  auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(original),
                        reinterpret_cast<const uint8_t*>(original) + sizeof(original));
  ASSERT_NE(at, bytes.end());
  const int32_t seven = 7;
  std::memcpy(&*(at + 8), &seven, 4);
  WalkBoxes loaded = LoneTriangle();
  EXPECT_NE(ReadBinary(CreateBufferStream(Symbol("bad.wbox"), bytes.data(), bytes.size()), loaded), 1);
  EXPECT_EQ(loaded.mTris.GetSize(), 0);
  EXPECT_EQ(loaded.mVerts.GetSize(), 0);

  // A stream cut short fails as well.
  Bytes full = StreamBytes(WriteBinary(good));
  full.resize(full.size() - 10);
  WalkBoxes shortRead;
  EXPECT_NE(ReadBinary(CreateBufferStream(Symbol("short.wbox"), full.data(), full.size()), shortRead), 1);
  EXPECT_EQ(shortRead.mTris.GetSize(), 0);
}

TEST(WalkBoxes, VerticesAndUnitVectorsMergeBelowTheirThresholds) {
  WalkBoxes boxes;
  EXPECT_EQ(boxes.AddVert(0, 0, 0, false), 0);
  EXPECT_EQ(boxes.AddVert(0.9e-6f, 0, 0, false), 0);
  EXPECT_EQ(boxes.AddVert(1.1e-6f, 0, 0, false), 1);
  EXPECT_EQ(boxes.AddVert(0, 0, 0, true), 2);
  EXPECT_EQ(boxes.AddNormal(0, 1, 0), 0);
  EXPECT_EQ(boxes.AddNormal(0.00099f, 1, 0), 0);
  EXPECT_EQ(boxes.AddNormal(0.00101f, 1, 0), 1);
  // Two triangles facing the same way share their normal.
  WalkBoxes grid = MakeGridBoxes(2, 1, [](int, int) { return true; });
  EXPECT_EQ(grid.mTris[0].mNormal, grid.mTris[3].mNormal);
}

TEST(WalkBoxes, TrianglesWithoutAreaAreDegenerate) {
  struct Case {
    const char* mName;
    Vector3 p0, p1, p2;
    bool mDegenerate;
  };
  const Case cases[] = {
      {"ordinary", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, false},
      {"collinear, one side", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
      {"collinear, corner 0 between", {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, true},
      {"coincident corners", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, true},
  };
  for (const Case& c : cases) {
    WalkBoxes boxes;
    boxes.AddTri(c.p0, c.p1, c.p2, true);
    EXPECT_EQ(boxes.mTris[0].mFlags.Test(WalkBoxes::eTriFlag_Degenerate), c.mDegenerate) << c.mName;
    // A triangle without area is never found, whatever the point.
    if (c.mDegenerate) {
      EXPECT_EQ(boxes.FindTri(Vector3(5, 3, 7)), -1) << c.mName;
      for (float s : boxes.mTris[0].mVertScales) EXPECT_TRUE(std::isfinite(s)) << c.mName;
    }
  }
}

TEST(WalkBoxes, CornerInsetsKeepTheRadiusFromTheBorder) {
  // A lone right-angled triangle: the right angle's inset runs along the bisector, √2 per unit.
  WalkBoxes lone = LoneTriangle();
  EXPECT_NEAR(lone.mTris[0].mVertScales[0], 1.41421f, 1e-4f);
  ExpectNear(lone.GetInsetCorner(0, 0, 0.1f), Vector3(0.1f, 0, 0.1f));

  // A unit square split along its diagonal: each corner, shared or not, keeps the radius from both square sides.
  WalkBoxes square = MakeGridBoxes(1, 1, [](int, int) { return true; });
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 3; ++c) {
      const Vector3 p = square.mVerts[square.mTris[t].mVerts[c]].mPos;
      const Vector3 expected(p.x == 0 ? 0.1f : 0.9f, 0, p.z == 0 ? 0.1f : 0.9f);
      ExpectNear(square.GetInsetCorner(t, c, 0.1f), expected);
    }
  }

  // A straight border through a vertex: the corner moves straight inward, by the radius.
  WalkBoxes strip = MakeGridBoxes(2, 1, [](int, int) { return true; });
  for (int t = 0; t < strip.mTris.GetSize(); ++t) {
    for (int c = 0; c < 3; ++c) {
      const Vector3 p = strip.mVerts[strip.mTris[t].mVerts[c]].mPos;
      if (p.x != 1.0f) continue;
      ExpectNear(strip.GetInsetCorner(t, c, 0.2f), Vector3(1, 0, p.z == 0 ? 0.2f : 0.8f));
    }
  }
}

TEST(WalkBoxes, OnlySharedVertexIndicesLinkTriangles) {
  WalkBoxes boxes;
  boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), true);
  boxes.AddTri(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), true);
  for (int t = 0; t < 2; ++t)
    for (const WalkBoxes::Edge& e : boxes.mTris[t].mEdgeInfo) EXPECT_EQ(e.mEdgeDest, -1);
  boxes.MergeCoincidentVerts();
  boxes.Rebuild();
  EXPECT_EQ(boxes.mVerts.GetSize(), 4);
  EXPECT_EQ(boxes.mTris[0].mEdgeInfo[1].mEdgeDest, 1);
}

TEST(WalkBoxQueries, PointInTriangleToleranceAndClamping) {
  WalkBoxes lone = LoneTriangle();
  Vector3 out(9, 9, 9);
  EXPECT_TRUE(lone.TestPointInTri(0, Vector3(0.2f, 3, 0.2f), 0, &out, true));
  ExpectNear(out, Vector3(0.2f, 0, 0.2f));
  EXPECT_TRUE(lone.TestPointInTri(0, Vector3(0.5f, 0, -0.000005f), 0, nullptr, false));
  EXPECT_FALSE(lone.TestPointInTri(0, Vector3(0.5f, 0, -0.0001f), 0, nullptr, false));
  // Beyond a corner the clamp answers the inset corner itself.
  EXPECT_TRUE(lone.TestPointInTri(0, Vector3(-1, 0, -1), 0.1f, &out, false));
  ExpectNear(out, Vector3(0.1f, 0, 0.1f));

  WalkBoxes flat;
  flat.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), true);
  out = Vector3(9, 9, 9);
  EXPECT_FALSE(flat.TestPointInTri(0, Vector3(1, 0, 0), 0, &out, false));
  EXPECT_EQ(out, Vector3(9, 9, 9));
}

TEST(WalkBoxQueries, FindingAndSnappingPoints) {
  // Two floors above each other: the nearer plane wins; disabled triangles are found too.
  WalkBoxes floors;
  floors.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), true);
  floors.AddTri(Vector3(0, 2, 0), Vector3(0, 2, 1), Vector3(1, 2, 0), true);
  EXPECT_EQ(floors.FindTri(Vector3(0.2f, 0.5f, 0.2f)), 0);
  EXPECT_EQ(floors.FindTri(Vector3(0.2f, 1.5f, 0.2f)), 1);
  EXPECT_EQ(floors.FindTri(Vector3(0.2f, 1.0f, 0.2f)), 0);
  floors.mTris[1].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  EXPECT_EQ(floors.FindTri(Vector3(0.2f, 1.9f, 0.2f)), 1);
  EXPECT_EQ(floors.FindTri(Vector3(2, 0, 2)), -1);

  // Straight above an enabled triangle: on the walk boxes, moved vertically.
  Vector3 out;
  EXPECT_TRUE(floors.GetClosestPoint(Vector3(0.2f, 1.5f, 0.2f), 0, &out, false, -1));
  ExpectNear(out, Vector3(0.2f, 0, 0.2f));
  // Off the walk boxes: the nearest point of the triangle shrunk by the radius.
  EXPECT_FALSE(floors.GetClosestPoint(Vector3(0.5f, 0, -1), 0.1f, &out, false, -1));
  EXPECT_NEAR(out.z, 0.1f, 1e-4f);
  // A height range probes down from above and ignores the radius.
  EXPECT_TRUE(floors.GetClosestPoint(Vector3(0.2f, 0.3f, 0.2f), 5.0f, &out, false, 1.0f));
  ExpectNear(out, Vector3(0.2f, 0, 0.2f));
  // Non-finite points are refused and leave the output alone.
  out = Vector3(7, 7, 7);
  EXPECT_FALSE(floors.GetClosestPoint(Vector3(NAN, 0, 0), 0, &out, false, -1));
  EXPECT_EQ(out, Vector3(7, 7, 7));

  // Disabled triangles are passed over unless they are asked for: with the
  // lower floor off, points above it and beside it go to the upper floor.
  floors.mTris[1].mFlags.Clear(WalkBoxes::eTriFlag_Disabled);
  floors.mTris[0].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  EXPECT_TRUE(floors.GetClosestPoint(Vector3(0.2f, 0.5f, 0.2f), 0, &out, false, -1));
  ExpectNear(out, Vector3(0.2f, 2, 0.2f));
  EXPECT_FALSE(floors.GetClosestPoint(Vector3(0.5f, 0, -1), 0, &out, false, -1));
  ExpectNear(out, Vector3(0.5f, 2, 0));
  EXPECT_TRUE(floors.GetClosestPoint(Vector3(0.2f, 0.5f, 0.2f), 0, &out, true, -1));
  ExpectNear(out, Vector3(0.2f, 0, 0.2f));
}

TEST(WalkBoxQueries, RaysHitEveryTriangleAlike) {
  WalkBoxes lone = LoneTriangle();
  Vector3 out;
  // A direct hit on triangle 0 answers true.
  EXPECT_TRUE(lone.CastRay(Vector3(0.2f, 5, 0.2f), Vector3(0, -1, 0), 0, &out, false, -1));
  ExpectNear(out, Vector3(0.2f, 0, 0.2f));
  // A miss still writes the nearest clamped point.
  EXPECT_FALSE(lone.CastRay(Vector3(3, 5, 0.2f), Vector3(0, -1, 0), 0, &out, false, -1));
  ExpectNear(out, Vector3(1, 0, 0));
  // A disabled triangle 0 gives nothing unless asked for.
  lone.mTris[0].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  out = Vector3(7, 7, 7);
  EXPECT_FALSE(lone.CastRay(Vector3(0.2f, 5, 0.2f), Vector3(0, -1, 0), 0, &out, false, -1));
  EXPECT_EQ(out, Vector3(0, 0, 0));
  EXPECT_TRUE(lone.CastRay(Vector3(0.2f, 5, 0.2f), Vector3(0, -1, 0), 0, &out, true, -1));
}

TEST(WalkBoxQueries, EdgeSegmentsAndAreas) {
  WalkBoxes lone = LoneTriangle();
  Vector3 a, b;
  lone.GetEdgeSegment(0, 0, 0, &a, &b);
  EXPECT_EQ(a, Vector3(0, 0, 0));
  EXPECT_EQ(b, Vector3(0, 0, 1));
  lone.GetEdgeSegment(0, 0, 0.25f, &a, &b);
  ExpectNear(a, Vector3(0, 0, 0.25f));
  ExpectNear(b, Vector3(0, 0, 0.75f));

  // A box turned by 45 degrees about y reaches a cell the unturned box misses.
  WalkBoxes grid = MakeGridBoxes(3, 3, [](int, int) { return true; });
  const BoundingBox box(Vector3(-0.1f, -1, -0.1f), Vector3(1.6f, 1, 0.1f));
  Transform turned;
  turned.mRot = Quaternion(0, std::sin(-0.3926991f), 0, std::cos(-0.3926991f));  // 45 degrees
  grid.EnableTrisInBox(box, turned, false);
  const int corner = grid.FindTri(Vector3(1.2f, 0, 1.1f));  // along the diagonal, inside cell (1, 1)
  EXPECT_TRUE(grid.mTris[corner].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
  EXPECT_FALSE(grid.mTris[grid.FindTri(Vector3(2.5f, 0, 0.05f))].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
  grid.EnableAllTris();
  for (int t = 0; t < grid.mTris.GetSize(); ++t) EXPECT_FALSE(grid.mTris[t].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
}

// A point takes the material of the triangle under it, or above it, also
// within 0.1 of a triangle's edge; farther off every enabled triangle it
// stands on no walk box and takes "Default" (1), however near the boxes are.
TEST(WalkBoxQueries, TheMaterialUnderAPoint) {
  WalkBoxes grid = MakeGridBoxes(2, 1, [](int, int) { return true; });
  for (int t = 0; t < grid.mTris.GetSize(); ++t) grid.mTris[t].mFootstepMaterial = SoundFootsteps::EnumMaterial(t < 2 ? 8 : 6);
  EXPECT_EQ(WalkBoxes().GetMaterialAt(Vector3()).mVal, 1);
  const struct {
    Vector3 mPoint;
    int32_t mMaterial;
  } cases[] = {
      {Vector3(0.3f, 1, 0.3f), 8},          // above the left cell
      {Vector3(1.7f, 0.2f, 0.5f), 6},       // above the right cell
      {Vector3(1.7f, -3, 0.5f), 6},         // below it
      {Vector3(1, 0, 0.5f), 8},             // on the shared edge: the lower index
      {Vector3(1, 0, 1), 8},                // on a shared corner
      {Vector3(-0.05f, 0, 0.5f), 8},        // off the border, within 0.1
      {Vector3(2.05f, 0, 1.05f), 6},        // off a corner, within 0.1
      {Vector3(-0.15f, 0, 0.5f), 1},        // off the border by more
      {Vector3(2.08f, 0, 1.08f), 1},        // off a corner by more
      {Vector3(5, 0, 5), 1},                // far off
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid.GetMaterialAt(c.mPoint).mVal, c.mMaterial) << c.mPoint.x << " " << c.mPoint.y << " " << c.mPoint.z;

  // Switched-off triangles are no ground: the right cell's two.
  grid.mTris[2].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  grid.mTris[3].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  EXPECT_EQ(grid.GetMaterialAt(Vector3(1.5f, 0, 0.5f)).mVal, 1);
  EXPECT_EQ(grid.GetMaterialAt(Vector3(1.05f, 0, 0.5f)).mVal, 8);
}

// The triangle lookup and the material query answer from a grid of the
// triangles near the point; they must give what the scans over every
// triangle give (the lookup's scan written out here). The fixture holds what
// can mislead a grid: a hole, a second floor above the first, a slope, a
// sliver, a triangle without area, triangles switched off after the grid was
// made, and vertices moved afterwards.
int32_t FindTriByScan(const WalkBoxes& boxes, const Vector3& p) {
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < boxes.mTris.GetSize(); ++i) {
    Vector3 x;
    if (!boxes.TestPointInTri(i, p, 0.0f, &x, true)) continue;
    const float d = (x - p).Length();
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Whether an enabled triangle lies within 0.1 of p straight above or below,
// measured to the triangle's own edges.
bool NearAnEnabledTriByScan(const WalkBoxes& boxes, const Vector3& p) {
  for (int32_t i = 0; i < boxes.mTris.GetSize(); ++i) {
    if (boxes.mTris[i].mFlags.Test(WalkBoxes::kBlockedMask)) continue;
    const Vector3 n = boxes.GetTriNormal(i);
    if (n.y == 0.0f) continue;
    const Vector3 p0 = boxes.mVerts[boxes.mTris[i].mVerts[0]].mPos;
    const Vector3 dropped = p - Vector3(0, 1, 0) * ((Dot(n, p) - Dot(n, p0)) / n.y);
    Vector3 k;
    if (boxes.TestPointInTri(i, dropped, 0.0f, &k, false) && (k - dropped).Length() <= 0.1f) return true;
  }
  return false;
}

SoundFootsteps::EnumMaterial MaterialByScans(const WalkBoxes& boxes, const Vector3& p) {
  Vector3 onBoxes;
  if (!boxes.GetClosestPoint(p, 0.1f, &onBoxes, false, -1.0f) && !NearAnEnabledTriByScan(boxes, p))
    return SoundFootsteps::EnumMaterial();
  const int32_t tri = FindTriByScan(boxes, onBoxes);
  return tri >= 0 ? boxes.mTris[tri].mFootstepMaterial : SoundFootsteps::EnumMaterial();
}

WalkBoxes MaterialFixture() {
  WalkBoxes boxes = MakeGridBoxes(6, 4, [](int x, int z) { return !(x == 2 && z == 1); });
  // An upper floor over cells (1..3, 0..1), a ramp climbing off the grid's
  // far side, a sliver and a flat triangle.
  boxes.AddTri(Vector3(1, 1.5f, 0), Vector3(1, 1.5f, 2), Vector3(4, 1.5f, 0), true);
  boxes.AddTri(Vector3(6, 0, 0), Vector3(6, 0, 4), Vector3(8, 1.2f, 0), true);
  boxes.AddTri(Vector3(0.2f, 0.5f, 3.0f), Vector3(5.8f, 0.5f, 3.02f), Vector3(5.8f, 0.5f, 3.0f), true);
  boxes.AddTri(Vector3(1, 0.3f, 1), Vector3(2, 0.3f, 2), Vector3(3, 0.3f, 3), true);
  for (int t = 0; t < boxes.mTris.GetSize(); ++t) boxes.mTris[t].mFootstepMaterial = SoundFootsteps::EnumMaterial(2 + t % 20);
  return boxes;
}

void ExpectMaterialsAsByScans(const WalkBoxes& boxes, const char* stage) {
  SCOPED_TRACE(stage);
  const Vector3 named[] = {
      Vector3(0.5f, 0, 0.5f),      // inside a cell
      Vector3(1, 0, 0.5f),         // on a shared edge
      Vector3(1, 0, 1),            // on a shared vertex
      Vector3(0.05f, 0, 0.5f),     // within the radius of the border
      Vector3(-0.05f, 0, 0.5f),    // just off the border
      Vector3(-3, 0, -3),          // far off the walk boxes
      Vector3(2.5f, 0, 1.5f),      // over the hole
      Vector3(2.5f, 1.4f, 0.5f),   // between the floors
      Vector3(2.5f, 3, 0.5f),      // above the upper floor
      Vector3(2.5f, -2, 0.5f),     // below both
      Vector3(7, 0.5f, 1),         // over the ramp
      Vector3(3, 0.5f, 3.01f),     // on the sliver
      Vector3(2, 0.3f, 2),         // on the flat triangle
      Vector3(100, 0, 100),        // outside any grid
  };
  for (const Vector3& p : named) {
    EXPECT_EQ(boxes.GetMaterialAt(p).mVal, MaterialByScans(boxes, p).mVal) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(boxes.FindTri(p), FindTriByScan(boxes, p)) << p.x << " " << p.y << " " << p.z;
  }
  int differences = 0;
  for (float y : {-0.5f, 0.0f, 0.7f, 2.0f}) {
    for (float z = -1.0f; z <= 5.0f; z += 0.11f) {
      for (float x = -1.0f; x <= 9.0f; x += 0.11f) {
        const Vector3 p(x, y, z);
        const bool same = boxes.GetMaterialAt(p).mVal == MaterialByScans(boxes, p).mVal &&
                          boxes.FindTri(p) == FindTriByScan(boxes, p);
        if (!same && ++differences <= 5) ADD_FAILURE() << "answers differ at " << x << " " << y << " " << z;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(WalkBoxQueries, TheMaterialIsTheOneTheScansFind) {
  WalkBoxes boxes = MaterialFixture();
  ExpectMaterialsAsByScans(boxes, "as made");

  // Flags are read at each query: triangles switched off after the grid was
  // made, one of them on each floor.
  boxes.mTris[0].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  boxes.mTris[boxes.mTris.GetSize() - 4].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  ExpectMaterialsAsByScans(boxes, "with disabled triangles");

  // A vertex moved without a rebuild, as scripts do, and the grid dropped.
  boxes.mVerts[3].mPos = Vector3(5.6f, 0.3f, 0.6f);
  boxes.InvalidateTriangleGrid();
  ExpectMaterialsAsByScans(boxes, "with a moved vertex");

  // The editing operations drop the grid themselves.
  boxes.EnableAllTris();
  boxes.RemoveTri(5);
  ExpectMaterialsAsByScans(boxes, "after removing a triangle");
}

// Triangles the grid cannot place (no area, or slivers whose reach spans
// the floor) are asked beside every cell instead of filling every cell: a
// set with tens of thousands of them builds its grid in a moment and small,
// and still answers as the scans do. Listed in every cell, 20,000 of them
// made 4 * 10^8 entries (1.6 GB).
TEST(WalkBoxQueries, TrianglesWithoutAReachStayOutOfTheCells) {
  WalkBoxes boxes = MakeGridBoxes(10, 10, [](int, int) { return true; });
  // A sliver across the whole floor, and a roof over all of it.
  boxes.AddTri(Vector3(0, 0.5f, 0), Vector3(10, 0.5f, 10), Vector3(10, 0.5f, 10.0001f), true);
  boxes.AddTri(Vector3(-1, 2, -1), Vector3(-1, 2, 30), Vector3(30, 2, -1), true);
  const int32_t floorTris = boxes.mTris.GetSize();
  for (int32_t i = 0; i < 20000; ++i) {
    WalkBoxes::Tri t;
    t.mVerts[0] = t.mVerts[1] = t.mVerts[2] = i % boxes.mVerts.GetSize();
    boxes.mTris.Add(t);
  }
  boxes.Rebuild();
  for (int t = 0; t < boxes.mTris.GetSize(); ++t) boxes.mTris[t].mFootstepMaterial = SoundFootsteps::EnumMaterial(2 + t % 7);
  ASSERT_TRUE(boxes.Validate());
  ASSERT_EQ(boxes.mTris.GetSize(), floorTris + 20000);

  const Vector3 points[] = {
      Vector3(0.5f, 0, 0.5f),    Vector3(3.3f, 0.1f, 7.2f), Vector3(5, 0.5f, 5),   Vector3(9.9f, 0.45f, 9.95f),
      Vector3(4.5f, 2.5f, 1.5f), Vector3(-0.5f, 0, 4),      Vector3(12, 1.5f, 3),  Vector3(7.5f, -1, 2.5f),
  };
  for (const Vector3& p : points) {
    EXPECT_EQ(boxes.FindTri(p), FindTriByScan(boxes, p)) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(boxes.GetMaterialAt(p).mVal, MaterialByScans(boxes, p).mVal) << p.x << " " << p.y << " " << p.z;
  }
}

}  // namespace
