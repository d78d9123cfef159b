// Path search over hand-made walk boxes: routes around holes and through a
// narrow door stay on the walk boxes and come close to the shortest route;
// (the crossings lie on the crossed edges, so a route may run a little
// longer than the shortest one); symmetric routes, disabled triangles, unreachable and off-mesh goals,
// and a search that cannot reach its goal ending quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"
#include "WalkBoxTestSupport.h"

namespace {

// Every point along the path, 0.02 apart, lies on an enabled triangle.
void ExpectPathOnEnabledTriangles(const WalkBoxes& boxes, const WalkPath& path) {
  const float length = path.GetTotalLength();
  for (float d = 0.0f; d <= length; d += 0.02f) {
    const Vector3 p = path.GetPointAtDistance(d);
    const int tri = boxes.FindTri(p);
    ASSERT_NE(tri, -1) << "off the walk boxes at " << d << ": " << p.x << "," << p.z;
    EXPECT_FALSE(boxes.mTris[tri].mFlags.Test(WalkBoxes::eTriFlag_Disabled)) << d;
  }
}

float Distance2D(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

TEST(WalkBoxPathSearch, RoutesGoAroundHolesAndThroughDoors) {
  struct Case {
    const char* mName;
    int mNx, mNz;
    bool (*mOpen)(int, int);
    Vector3 mStart, mGoal;
    float mShortest;
  };
  const Case cases[] = {
      // A 3 by 3 hole in a 5 by 5 floor: round the corners (1, 1) and (4, 1).
      {"hole", 5, 5, [](int x, int z) { return !(x >= 1 && x <= 3 && z >= 1 && z <= 3); }, Vector3(0.5f, 0, 2.5f),
       Vector3(4.5f, 0, 2.5f), 2 * Distance2D(0.5f, 2.5f, 1, 1) + 3},
      // Two rooms joined by a one-cell door at x = 4, z = 2 in the wall row x = 3..4.
      {"door", 8, 5, [](int x, int z) { return x != 3 && x != 4 ? true : z == 2; }, Vector3(0.5f, 0, 0.5f),
       Vector3(7.5f, 0, 0.5f), Distance2D(0.5f, 0.5f, 3, 2) + 2 + Distance2D(5, 2, 7.5f, 0.5f)},
      // An open floor: one straight piece.
      {"open", 6, 3, [](int, int) { return true; }, Vector3(0.5f, 0, 0.5f), Vector3(5.5f, 0, 2.5f),
       Distance2D(0.5f, 0.5f, 5.5f, 2.5f)},
  };
  for (const Case& c : cases) {
    WalkBoxes boxes = MakeGridBoxes(c.mNx, c.mNz, c.mOpen);
    WalkPath path;
    ASSERT_TRUE(boxes.FindPath(c.mStart, c.mGoal, 0.0f, path, true)) << c.mName;
    EXPECT_EQ(path.GetPoint(0), c.mStart) << c.mName;
    EXPECT_EQ(path.GetPoint(path.GetSegmentCount()), c.mGoal) << c.mName;
    EXPECT_TRUE(path.ReachesDestination()) << c.mName;
    EXPECT_GE(path.GetTotalLength(), c.mShortest - 1e-3f) << c.mName;
    EXPECT_LE(path.GetTotalLength(), c.mShortest * 1.15f) << c.mName;
    ExpectPathOnEnabledTriangles(boxes, path);
  }
  WalkBoxes open = MakeGridBoxes(6, 3, [](int, int) { return true; });
  WalkPath straight;
  ASSERT_TRUE(open.FindPath(Vector3(0.5f, 0, 0.5f), Vector3(5.5f, 0, 2.5f), 0.0f, straight, true));
  EXPECT_EQ(straight.GetSegmentCount(), 1);
}

TEST(WalkBoxPathSearch, SymmetricRoutesAreEquallyShortEitherWay) {
  // A hole in the middle of a 5 by 3 floor: over or under it, both routes have one length.
  WalkBoxes boxes = MakeGridBoxes(5, 3, [](int x, int z) { return !(x == 2 && z == 1); });
  WalkPath both, under, over;
  ASSERT_TRUE(boxes.FindPath(Vector3(0.5f, 0, 1.5f), Vector3(4.5f, 0, 1.5f), 0.0f, both, true));
  const float shortest = 2 * Distance2D(0.5f, 1.5f, 2, 1) + 1;
  EXPECT_NEAR(both.GetTotalLength(), shortest, shortest * 0.12f);
  // Closing either side leaves the mirrored route, no longer.
  for (int side = 0; side < 2; ++side) {
    WalkBoxes closed = boxes;
    const int tri = closed.FindTri(Vector3(2.5f, 0, side == 0 ? 0.5f : 2.5f));
    closed.mTris[tri].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
    const int other = tri % 2 == 0 ? tri + 1 : tri - 1;
    closed.mTris[other].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
    WalkPath& path = side == 0 ? under : over;
    ASSERT_TRUE(closed.FindPath(Vector3(0.5f, 0, 1.5f), Vector3(4.5f, 0, 1.5f), 0.0f, path, true)) << side;
    ExpectPathOnEnabledTriangles(closed, path);
    EXPECT_NEAR(path.GetTotalLength(), both.GetTotalLength(), 1e-3f) << side;
  }
}

TEST(WalkBoxPathSearch, StartAndGoalTriangles) {
  WalkBoxes boxes = MakeGridBoxes(4, 1, [](int, int) { return true; });
  // One triangle: one piece, even when that triangle is disabled.
  const int tri = boxes.FindTri(Vector3(0.2f, 0, 0.2f));
  boxes.mTris[tri].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  WalkPath path;
  ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(0.3f, 0, 0.3f), 0.0f, path, true));
  ASSERT_EQ(path.GetSegmentCount(), 1);
  EXPECT_EQ(static_cast<PathSegment*>(path.GetSegment(0))->GetWalkBoxTri(), tri);
  boxes.EnableAllTris();

  // A start off the walk boxes moves onto them first; the moved point is recorded.
  ASSERT_TRUE(boxes.FindPath(Vector3(-1, 0, 0.5f), Vector3(3.5f, 0, 0.5f), 0.0f, path, true));
  EXPECT_EQ(path.mRequestedStart, Vector3(-1, 0, 0.5f));
  EXPECT_NEAR(path.mStart.x, 0.0f, 1e-5f);
  EXPECT_NEAR(path.GetPoint(0).x, 0.0f, 1e-5f);
  // The last piece carries the goal triangle.
  PathSegment* last = static_cast<PathSegment*>(path.GetSegment(path.GetSegmentCount() - 1));
  EXPECT_EQ(last->GetWalkBoxTri(), boxes.FindTri(Vector3(3.5f, 0, 0.5f)));
  EXPECT_TRUE(path.GetTriangles().count(last->GetWalkBoxTri()));

  // Non-finite points find nothing.
  EXPECT_FALSE(boxes.FindPath(Vector3(NAN, 0, 0), Vector3(1, 0, 0), 0.0f, path, false));
  EXPECT_TRUE(path.IsEmpty());
}

TEST(WalkBoxPathSearch, UnreachableGoalsFallBackToTheNearestReachablePoint) {
  // Two floors with a gap of disabled cells: x = 0..2 and x = 4..5 joined by x = 3, which is disabled.
  WalkBoxes boxes = MakeGridBoxes(6, 1, [](int, int) { return true; });
  for (int t = 0; t < boxes.mTris.GetSize(); ++t) {
    float x = 0.0f;
    for (int c = 0; c < 3; ++c) x += boxes.mVerts[boxes.mTris[t].mVerts[c]].mPos.x / 3.0f;
    if (x > 3.0f && x < 4.0f) boxes.mTris[t].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  }
  WalkPath path;
  const Vector3 goal(5.5f, 0, 0.5f);
  EXPECT_FALSE(boxes.FindPath(Vector3(0.5f, 0, 0.5f), goal, 0.0f, path, true));
  EXPECT_TRUE(path.IsEmpty());
  ASSERT_TRUE(boxes.FindPath(Vector3(0.5f, 0, 0.5f), goal, 0.0f, path, false));
  EXPECT_NEAR(path.mEnd.x, 3.0f, 1e-4f);
  EXPECT_EQ(path.mRequestedGoal, path.mEnd);
  ExpectPathOnEnabledTriangles(boxes, path);
}

// Goals that land on an island: a far corner triangle whose twin is switched
// off, reached from the goal off the floor beyond that corner. Two vertices
// are moved off the grid and one more triangle is switched off. The search
// covers every reachable triangle, then the retry walks to the nearest
// reached point. On the larger floor (the demo courtyard's shape, with the
// fountain's hole) an unbounded search makes millions of elements; bounded,
// both take milliseconds.
TEST(WalkBoxPathSearch, ABlockedGoalEndsQuicklyAtTheNearestReachablePoint) {
  struct Case {
    const char* mName;
    int mNx, mNz;
    bool (*mOpen)(int, int);
    Vector3 mMoved[2][2];  // from, to
    Vector3 mAlsoOff;      // a point in the other triangle switched off
    Vector3 mStart;
  };
  const Case cases[] = {
      {"70 triangles", 7, 5, [](int, int) { return true; },
       {{Vector3(3, 0, 2), Vector3(3.3f, 0, 2.2f)}, {Vector3(5, 0, 3), Vector3(4.8f, 0, 3.35f)}}, Vector3(2.5f, 0, 2.5f),
       Vector3(0.2f, 0, 0.3f)},
      {"courtyard", 14, 15, [](int x, int z) { return !(x >= 5 && x < 9 && z >= 4 && z < 8); },
       {{Vector3(1, 0, 13), Vector3(0.9f, 0, 13.1f)}, {Vector3(9, 0, 1), Vector3(8.8f, 0, 0.7f)}},
       Vector3(11.7f, 0, 5.7f), Vector3(1.5f, 0, 14.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    WalkBoxes boxes = MakeGridBoxes(c.mNx, c.mNz, c.mOpen);
    for (WalkBoxes::Vert& v : boxes.mVerts) {
      for (const auto& [from, to] : c.mMoved)
        if (v.mPos == from) v.mPos = to;
    }
    boxes.Rebuild();
    const float nx = static_cast<float>(c.mNx), nz = static_cast<float>(c.mNz);
    const int island = boxes.FindTri(Vector3(nx - 0.1f, 0, nz - 0.1f));
    const int twin = boxes.FindTri(Vector3(nx - 0.6f, 0, nz - 0.6f));
    const int alsoOff = boxes.FindTri(c.mAlsoOff);
    ASSERT_NE(island, -1);
    ASSERT_NE(twin, island);
    ASSERT_NE(alsoOff, -1);
    boxes.mTris[twin].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
    boxes.mTris[alsoOff].mFlags.Set(WalkBoxes::eTriFlag_Disabled);

    const Vector3 goal(nx + 0.6f, 0, nz + 0.4f);
    WalkPath path;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(boxes.FindPath(c.mStart, goal, 0.0f, path, true)) << "the island cannot be reached";
    ASSERT_TRUE(boxes.FindPath(c.mStart, goal, 0.0f, path, false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(seconds, 1.0) << "the searches are bounded by the triangle count";
    ExpectPathOnEnabledTriangles(boxes, path);
    EXPECT_EQ(path.mRequestedGoal, path.mEnd) << "the retry asks for the reachable point";
    EXPECT_LT(Distance2D(path.mEnd.x, path.mEnd.z, nx, nz), 1.5f) << path.mEnd.x << "," << path.mEnd.z;
  }
}

}  // namespace
