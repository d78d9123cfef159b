// Editing a walk path point by point: a first point, the extension of a
// one-point path, inserting in front, splitting, appending, joining and
// moving points; straight and curved pieces mixed.
#include <gtest/gtest.h>

#include "navigation/paths/HermiteCurvePathSegment.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"

namespace {

bool IsCurvePiece(const PathBase* piece) { return dynamic_cast<const HermiteCurvePathSegment*>(piece) != nullptr; }

TEST(WalkPathEditing, BuildingAPathPointByPoint) {
  WalkPath path;
  path.AppendPoint(Vector3(0, 0, 0), Vector3(), 2);
  ASSERT_EQ(path.GetSegmentCount(), 1);
  EXPECT_EQ(path.GetPoint(1), Vector3(1e-6f, 1e-6f, 1e-6f));
  EXPECT_EQ(path.mStartDir, Vector3(0, 0, 1));
  EXPECT_EQ(path.mEndDir, Vector3(0, 0, 1));

  // A second point extends the only piece; a straight one asked to be a curve is replaced.
  WalkPath straight;
  straight.AppendPoint(Vector3(0, 0, 0), Vector3(), 1);
  straight.AppendPoint(Vector3(0, 0, 4), Vector3(), 2);
  ASSERT_EQ(straight.GetSegmentCount(), 1);
  EXPECT_TRUE(IsCurvePiece(straight.GetSegment(0)));
  EXPECT_EQ(straight.GetPoint(0), Vector3(0, 0, 0));
  path.AppendPoint(Vector3(0, 0, 4), Vector3(), 2);
  ASSERT_EQ(path.GetSegmentCount(), 1);
  EXPECT_TRUE(IsCurvePiece(path.GetSegment(0)));
  EXPECT_EQ(path.GetPoint(0), Vector3(0, 0, 0));
  EXPECT_EQ(path.GetPoint(1), Vector3(0, 0, 4));

  // In front: a new first piece moves the start.
  path.InsertPoint(0, Vector3(0, 0, -2), Vector3(), 1);
  ASSERT_EQ(path.GetSegmentCount(), 2);
  EXPECT_EQ(path.mStart, Vector3(0, 0, -2));
  EXPECT_FALSE(IsCurvePiece(path.GetSegment(0)));

  // Splitting the curve with kind 0 makes a curve.
  path.InsertPoint(2, Vector3(1, 0, 2), Vector3(), 0);
  ASSERT_EQ(path.GetSegmentCount(), 3);
  EXPECT_TRUE(IsCurvePiece(path.GetSegment(2)));
  EXPECT_EQ(path.GetPoint(2), Vector3(1, 0, 2));
  EXPECT_EQ(path.GetPoint(3), Vector3(0, 0, 4));

  // Moving points: the inner point moves both neighbours' ends.
  path.SetPoint(2, Vector3(2, 0, 2));
  EXPECT_EQ(path.GetSegment(1)->GetEnd(), Vector3(2, 0, 2));
  EXPECT_EQ(path.GetSegment(2)->GetStart(), Vector3(2, 0, 2));
  path.SetPoint(3, Vector3(0, 0, 5));
  EXPECT_EQ(path.mEnd, Vector3(0, 0, 5));
  path.SetPoint(9, Vector3(7, 7, 7));  // no such point
  EXPECT_EQ(path.mEnd, Vector3(0, 0, 5));

  // Removing the inner point joins its pieces; the first keeps its kind.
  path.RemovePoint(2);
  ASSERT_EQ(path.GetSegmentCount(), 2);
  EXPECT_TRUE(IsCurvePiece(path.GetSegment(1)));
  EXPECT_EQ(path.GetSegment(1)->GetEnd(), Vector3(0, 0, 5));
  path.RemovePoint(0);
  EXPECT_EQ(path.mStart, Vector3(0, 0, 0));
  path.RemovePoint(-1);
  path.RemovePoint(5);
  EXPECT_EQ(path.GetSegmentCount(), 1);
}

}  // namespace
