// Path segments as data: the straight segment's geometry, the curved
// segment's recomputation mark, copies, and both stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "navigation/paths/HermiteCurvePathSegment.h"
#include "navigation/paths/PathSegment.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Stored forms need the start-up registration (the intrinsic serialisers).
class PathEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineTypes(); }
};
::testing::Environment* const gPathEnvironment = ::testing::AddGlobalTestEnvironment(new PathEnvironment);

// Writes `piece` through its description and reads it into `back`; answers
// the read's result.
template <class P>
int32_t RoundTrip(P& piece, P& back) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("path.test")), 0)) return -1;
  if (Meta::SerializeObject(&piece, GetTypeDescription<P>(), nullptr, &writer) != 1) return -1;
  Ptr<DataStream> data = writer.CloseToDataStream();
  MetaStream reader;
  if (!reader.Open(data, MetaStream::eMode_Read, 0)) return -1;
  return Meta::SerializeObject(&back, GetTypeDescription<P>(), nullptr, &reader);
}

TEST(PathSegments, AStraightSegmentMeasuresItsChord) {
  PathSegment segment(Vector3(0, 0, 0), Vector3(3, 4, 0));
  EXPECT_EQ(segment.GetLength(), 5.0f);
  struct Case {
    float mDistance;
    Vector3 mExpected;
  };
  for (const Case& c : {Case{10.0f, Vector3(3, 4, 0)}, Case{-1.0f, Vector3(0, 0, 0)}, Case{2.5f, Vector3(1.5f, 2, 0)}}) {
    EXPECT_EQ(segment.GetPointAtDistance(c.mDistance), c.mExpected) << c.mDistance;
  }
  EXPECT_EQ(segment.GetStartDir(), Vector3(3, 4, 0));
  EXPECT_EQ(segment.GetEndDir(), Vector3(3, 4, 0));
  // Its directions follow from its points; setting one changes nothing.
  segment.SetStartDir(Vector3(0, 0, 1));
  segment.SetEndDir(Vector3(0, 0, 1));
  EXPECT_EQ(segment.GetStartDir(), Vector3(3, 4, 0));
  segment.SetEnd(Vector3(0, 0, 2));
  EXPECT_EQ(segment.GetLength(), 2.0f);
}

TEST(PathSegments, ACurvedSegmentRecomputesOnlyWhenMarked) {
  HermiteCurvePathSegment curve;
  EXPECT_TRUE(curve.IsMarked());
  EXPECT_EQ(curve.mStartNodeId, 0u);
  EXPECT_TRUE(curve.mArcLengthTable.IsEmpty());
  curve.SetEnd(Vector3(0, 0, 6));
  EXPECT_EQ(curve.GetLength(), 6.0f);  // asking the length runs the update first
  EXPECT_FALSE(curve.IsMarked());
  EXPECT_FALSE(curve.mArcLengthTable.IsEmpty());

  // Every setter marks, even with the value the piece already has.
  struct Accessor {
    void (HermiteCurvePathSegment::*mSet)(const Vector3&);
    Vector3 (HermiteCurvePathSegment::*mGet)() const;
  };
  const Accessor accessors[] = {{&HermiteCurvePathSegment::SetStart, &HermiteCurvePathSegment::GetStart},
                                {&HermiteCurvePathSegment::SetEnd, &HermiteCurvePathSegment::GetEnd},
                                {&HermiteCurvePathSegment::SetStartDir, &HermiteCurvePathSegment::GetStartDir},
                                {&HermiteCurvePathSegment::SetEndDir, &HermiteCurvePathSegment::GetEndDir}};
  for (const Accessor& a : accessors) {
    curve.Update();
    ASSERT_FALSE(curve.IsMarked());
    (curve.*a.mSet)((curve.*a.mGet)());
    EXPECT_TRUE(curve.IsMarked());
  }

  // A copy has every member, the table and the mark included.
  curve.SetStart(Vector3(0, 0, 0));
  curve.SetEnd(Vector3(0, 0, 4));
  curve.mStartNodeId = 7;
  curve.mEndNodeId = 9;
  curve.GetLength();
  HermiteCurvePathSegment copy(curve);
  EXPECT_FALSE(copy.IsMarked());
  EXPECT_EQ(copy.mArcLengthTable.mSamples.GetSize(), curve.mArcLengthTable.mSamples.GetSize());
  EXPECT_EQ(copy.mEndNodeId, 9u);
  EXPECT_EQ(copy.GetPointAtDistance(2.0f), Vector3(0, 0, 2));
}

TEST(PathSegments, StoredFormsHoldTheDescribedMembers) {
  PathSegment straight(Vector3(1, 2, 3), Vector3(4, 6, 3));
  straight.mStartNodeId = 5;
  straight.mEndNodeId = 6;
  PathSegment straightBack;
  EXPECT_EQ(RoundTrip(straight, straightBack), 1);
  EXPECT_EQ(straightBack.mEnd, Vector3(4, 6, 3));
  EXPECT_EQ(straightBack.mEndNodeId, 6u);
  EXPECT_EQ(straightBack.GetLength(), 5.0f);  // recomputed by the read

  HermiteCurvePathSegment curve;
  curve.SetStart(Vector3(1, 0, 0));
  curve.SetEnd(Vector3(1, 0, 3));
  curve.SetStartDir(Vector3(0, 0, 1));
  curve.SetEndDir(Vector3(1, 0, 0));
  curve.mStartNodeId = 2;
  curve.mEndNodeId = 3;
  curve.Update();
  HermiteCurvePathSegment curveBack;
  curveBack.Update();
  EXPECT_EQ(RoundTrip(curve, curveBack), 1);
  EXPECT_TRUE(curveBack.IsMarked());  // rebuilt on first use
  EXPECT_EQ(curveBack.GetEndDir(), Vector3(1, 0, 0));
  EXPECT_EQ(curveBack.mEndNodeId, 3u);
  EXPECT_EQ(curveBack.GetLength(), curve.GetLength());

  // The description lists the points, directions and node ids only.
  std::vector<const char*> names;
  for (MetaMemberDescription* m = GetTypeDescription<HermiteCurvePathSegment>()->mpFirstMember; m; m = m->mpNextMember) {
    names.push_back(m->mpName);
  }
  const std::vector<std::string> expected = {"Baseclass_PathBase", "mStart", "mEnd", "mStartDir",
                                             "mEndDir", "mStartNodeId", "mEndNodeId"};
  ASSERT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]);

  // Made and cast through the description, a piece answers its own type.
  MetaClassDescription* type = GetTypeDescription<HermiteCurvePathSegment>();
  void* object = type->New();
  ASSERT_NE(object, nullptr);
  void* asBase = static_cast<PathBase*>(static_cast<HermiteCurvePathSegment*>(object));
  MetaClassDescription* concrete = GetTypeDescription<PathBase>();
  concrete->CastToConcrete(&asBase, &concrete);
  EXPECT_EQ(concrete, type);
  type->Delete(object);
}

TEST(PathSegments, ACurveFollowsItsCubicByArcLength) {
  // Tangents along the chord: the straight line, 32 pieces after the first key.
  HermiteCurvePathSegment line;
  line.SetStart(Vector3(0, 0, 0));
  line.SetEnd(Vector3(3, 0, 4));
  line.SetStartDir(Vector3(3, 0, 4));
  line.SetEndDir(Vector3(3, 0, 4));
  EXPECT_NEAR(line.GetLength(), 5.0f, 1e-4f);
  ASSERT_EQ(line.mArcLengthTable.mSamples.GetSize(), 33);
  EXPECT_EQ(line.mArcLengthTable.mSamples[0].mTime, 0.0f);
  EXPECT_EQ(line.mArcLengthTable.mSamples[0].mValue, 0.0f);
  EXPECT_EQ(line.mArcLengthTable.mSamples[32].mValue, 1.0f);
  EXPECT_NEAR(line.mArcLengthTable.mSamples[32].mTime, line.GetLength(), 1e-5f);
  const Vector3 half = line.GetPointAtDistance(2.5f);
  EXPECT_NEAR(half.x, 1.5f, 1e-3f);
  EXPECT_NEAR(half.z, 2.0f, 1e-3f);
  float gap = 0.0f;
  EXPECT_TRUE(line.IntersectRay(Vector3(1.5f, 5, 2.05f), Vector3(0, -1, 0), &gap, nullptr));  // the straight test

  // A quarter bend: longer than its chord, points at equal steps of distance,
  // a nearest point on the curve and a ray through its plane.
  HermiteCurvePathSegment bend;
  bend.SetStart(Vector3(0, 0, 0));
  bend.SetEnd(Vector3(2, 0, 2));
  bend.SetStartDir(Vector3(0, 0, 3));
  bend.SetEndDir(Vector3(3, 0, 0));
  const float length = bend.GetLength();
  EXPECT_GT(length, std::sqrt(8.0f));
  EXPECT_GT(bend.mArcLengthTable.mSamples.GetSize(), 33);
  Vector3 previous = bend.GetPointAtDistance(0.0f);
  for (int i = 1; i <= 10; ++i) {
    const Vector3 p = bend.GetPointAtDistance(length * i / 10.0f);
    EXPECT_NEAR((p - previous).Length(), length / 10.0f, length * 0.01f) << i;
    previous = p;
  }
  EXPECT_EQ(bend.GetPointAtDistance(length + 1.0f), Vector3(2, 0, 2));
  Vector3 nearest;
  float distance = 0.0f, along = 0.0f;
  bend.GetNearestPoint(bend.GetPointAtDistance(length * 0.5f) + Vector3(0, 0.05f, 0), &nearest, &distance, &along);
  EXPECT_NEAR(distance, 0.05f, 1e-3f);
  EXPECT_NEAR(along, length * 0.5f, 1e-2f);
}

}  // namespace
