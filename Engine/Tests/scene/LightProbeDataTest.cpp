// Light-probe lookups: the walk through the cells from the record's hint,
// inner and outer (extruded hull) cells, the neighbour and step-back rules,
// the step budget and the blend; and the checking of stored sets, which
// refuses indices that leave their arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "meta/MetaSerialize.h"
#include "scene/LightProbeData.h"
#include "support/TypeTestSupport.h"

namespace {

using Cell = LightProbeData::Tetrahedra;
constexpr float kTolerance = 1e-5f;

// Probe k's coefficient i: red 100k + i, green 1000 + 100k + i, blue -(100k + i).
LightProbeData::ProbeSH ProbeValues(int k) {
  LightProbeData::ProbeSH sh;
  for (int i = 0; i < 9; ++i) {
    sh.mRed[i] = 100.0f * k + i;
    sh.mGreen[i] = 1000.0f + 100.0f * k + i;
    sh.mBlue[i] = -(100.0f * k + i);
  }
  return sh;
}

// Builds sets probe by probe and cell by cell.
struct ProbeSet {
  LightProbeData data;

  int Probe(Vector3 position, Vector3 ray = Vector3(0, 0, 1)) {
    const int k = data.mVertices.GetSize();
    data.mVertices.Add(position);
    data.mHullRays.Add(ray);
    data.mProbeSH.Add(ProbeValues(k));
    return k;
  }
  // An inner cell: its matrix inverts the rows corner j - corner 3.
  int Inner(std::initializer_list<int> corners, std::initializer_list<int> neighbours) {
    Cell cell = MakeCell(corners, neighbours);
    const Vector3 d = data.mVertices[cell.mPointIndex[3]];
    Matrix4 rows;
    for (int j = 0; j < 3; ++j) {
      const Vector3 e = data.mVertices[cell.mPointIndex[j]] - d;
      rows.m[j][0] = e.x;
      rows.m[j][1] = e.y;
      rows.m[j][2] = e.z;
    }
    cell.mMatrix = rows.Inverse();
    return Append(cell);
  }
  // An outer cell with its polynomial's coefficient matrix given.
  int Outer(std::initializer_list<int> corners, std::initializer_list<int> neighbours, const Matrix4& polynomial) {
    Cell cell = MakeCell(corners, neighbours);
    cell.mMatrix = polynomial;
    return Append(cell);
  }

  static Cell MakeCell(std::initializer_list<int> corners, std::initializer_list<int> neighbours) {
    Cell cell;
    int j = 0;
    for (int c : corners) cell.mPointIndex[j++] = c;
    j = 0;
    for (int n : neighbours) cell.mNeighbourIndex[j++] = n;
    return cell;
  }
  int Append(const Cell& cell) {
    data.mTetrahedra.Add(cell);
    return data.mTetrahedra.GetSize() - 1;
  }
};

// The polynomial matrix of an outer cell: coefficient j = P . column j + row 3.
Matrix4 Polynomial(Vector3 column0, float constant0, Vector3 column1, float constant1, Vector3 column2,
                   float constant2) {
  Matrix4 m;
  const Vector3 columns[3] = {column0, column1, column2};
  const float constants[3] = {constant0, constant1, constant2};
  for (int j = 0; j < 3; ++j) {
    m.m[0][j] = columns[j].x;
    m.m[1][j] = columns[j].y;
    m.m[2][j] = columns[j].z;
    m.m[3][j] = constants[j];
  }
  return m;
}

// The rows a blend of the given probes with the given (already clamped) weights gives.
void ExpectBlend(const LightProbeSample& s, std::initializer_list<int> probes, std::initializer_list<float> weights) {
  for (int i = 0; i < 9; ++i) {
    float red = 0, green = 0, blue = 0;
    auto w = weights.begin();
    for (int k : probes) {
      const LightProbeData::ProbeSH sh = ProbeValues(k);
      red += sh.mRed[i] * *w;
      green += sh.mGreen[i] * *w;
      blue += sh.mBlue[i] * *w;
      ++w;
    }
    EXPECT_NEAR(s.mCoefficients[i][0], red, 1e-2f) << "row " << i;
    EXPECT_NEAR(s.mCoefficients[i][1], green, 1e-2f) << "row " << i;
    EXPECT_NEAR(s.mCoefficients[i][2], blue, 1e-2f) << "row " << i;
    EXPECT_EQ(s.mCoefficients[i][3], 0.0f) << "row " << i;
  }
}

void ExpectWeights(const LightProbeSample& s, float w0, float w1, float w2, float w3) {
  EXPECT_NEAR(s.mWeights[0], w0, kTolerance);
  EXPECT_NEAR(s.mWeights[1], w1, kTolerance);
  EXPECT_NEAR(s.mWeights[2], w2, kTolerance);
  EXPECT_NEAR(s.mWeights[3], w3, kTolerance);
}

LightProbeSample Lookup(const LightProbeData& data, Vector3 p, int32_t hint) {
  LightProbeSample s;
  s.mCellIndex = hint;
  data.Sample(p, s);
  return s;
}

// Two inner cells over the unit triangle A B C: cell 0 with its apex at the
// origin, cell 1 with its apex at (1, 1, 1), joined across A B C.
struct TwoInnerCells : ProbeSet {
  TwoInnerCells() {
    Probe({1, 0, 0});  // 0 = A
    Probe({0, 1, 0});  // 1 = B
    Probe({0, 0, 1});  // 2 = C
    Probe({0, 0, 0});  // 3 = origin
    Probe({1, 1, 1});  // 4 = E
    Inner({0, 1, 2, 3}, {0, 0, 0, 1});
    Inner({0, 1, 2, 4}, {1, 1, 1, 0});
  }
};

TEST(LightProbeSampleTest, NewRecordHasUnitFourthColumnAndNoCell) {
  const LightProbeSample s;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(s.mCoefficients[i][0], 0.0f);
    EXPECT_EQ(s.mCoefficients[i][3], 1.0f);
  }
  EXPECT_EQ(s.mCellIndex, -1);
  EXPECT_EQ(s.mWeights[3], 0.0f);
}

TEST(LightProbeSampleTest, InnerCellGivesBarycentricWeightsAndWalksToTheNeighbourAcrossTheFace) {
  TwoInnerCells set;
  EXPECT_TRUE(set.data.mTetrahedra[0].mMatrix.IsIdentity(1e-6f)) << "corners on the axes, apex at the origin";

  struct Case {
    Vector3 mPoint;
    int32_t mHint;
    int32_t mEndCell;
    float mWeights[4];
  };
  const Case cases[] = {
      // Inside cell 0, hint right: no step; the weights sum to 1.
      {{0.25f, 0.25f, 0.25f}, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
      // (0.5, 0.5, 0.5) is (0.5, 0.5, 0.5, -0.5) in cell 0: across A B C into cell 1.
      {{0.5f, 0.5f, 0.5f}, 0, 1, {0.25f, 0.25f, 0.25f, 0.25f}},
      // On a face of cell 0 (weight of C is 0): the walk ends there.
      {{0.5f, 0.5f, 0.0f}, 0, 0, {0.5f, 0.5f, 0.0f, 0.0f}},
      // A new record (-1) and a hint past the last cell both start at cell 0.
      {{0.25f, 0.25f, 0.25f}, -1, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
      {{0.25f, 0.25f, 0.25f}, 7, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hint " << c.mHint << " point " << c.mPoint.x << "," << c.mPoint.y << ","
                                    << c.mPoint.z);
    const LightProbeSample s = Lookup(set.data, c.mPoint, c.mHint);
    EXPECT_EQ(s.mCellIndex, c.mEndCell);
    ExpectWeights(s, c.mWeights[0], c.mWeights[1], c.mWeights[2], c.mWeights[3]);
    const int apex = c.mEndCell == 0 ? 3 : 4;
    ExpectBlend(s, {0, 1, 2, apex}, {c.mWeights[0], c.mWeights[1], c.mWeights[2], c.mWeights[3]});
  }

  // The next lookup with the same record starts where the last one ended.
  LightProbeSample s = Lookup(set.data, {0.5f, 0.5f, 0.5f}, 0);
  set.data.Sample({0.4f, 0.4f, 0.4f}, s);
  EXPECT_EQ(s.mCellIndex, 1);
}

// One inner cell below the hull face A B C (z = 0, outward +z) and one outer
// cell above it whose hull rays lean along +x: the face pushed out to s lies
// at height s, shifted by s along x.
struct HullSet : ProbeSet {
  int mInner, mOuter;
  explicit HullSet(int corner3, const Matrix4& polynomial) {
    const Vector3 ray(1, 0, 1);
    Probe({0, 0, 0}, ray);   // 0 = A
    Probe({1, 0, 0}, ray);   // 1 = B
    Probe({0, 1, 0}, ray);   // 2 = C
    Probe({0, 0, -1}, ray);  // 3 = below
    mInner = Inner({0, 1, 2, 3}, {0, 0, 0, 1});
    mOuter = Outer({0, 1, 2, corner3}, {1, 1, 1, 0}, polynomial);
  }
};

TEST(LightProbeSampleTest, OuterCellsPushTheHullFaceOutToTheRootOfTheirPolynomial) {
  // Quadratic s^2 * 0 + s - P.z = 0: s = P.z.
  const Matrix4 linear = Polynomial({0, 0, 0}, 0, {0, 0, 0}, 1, {0, 0, -1}, 0);
  // Cubic s^3 - 8 = 0: s = 2 wherever the point is.
  const Matrix4 cubic = Polynomial({0, 0, 0}, 0, {0, 0, 0}, 0, {0, 0, 0}, -8);
  struct Case {
    const char* mpName;
    int mCorner3;
    Matrix4 mPolynomial;
  };
  const Case cases[] = {{"quadratic", -2, linear}, {"cubic", -1, cubic}, {"cubic (any other negative)", -7, cubic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    HullSet set(c.mCorner3, c.mPolynomial);
    // Two above the hull: the face at s = 2 is shifted by 2 along x.
    const LightProbeSample s = Lookup(set.data, {2.25f, 0.25f, 2.0f}, set.mOuter);
    EXPECT_EQ(s.mCellIndex, set.mOuter);
    ExpectWeights(s, 0.5f, 0.25f, 0.25f, 0.0f);
    ExpectBlend(s, {0, 1, 2}, {0.5f, 0.25f, 0.25f});  // three probes; the fourth corner has none
  }
}

TEST(LightProbeSampleTest, QuadraticWithoutRealRootUsesTheHullFaceItself) {
  // s^2 + 1 = 0 has no real root: s = 0, so the point is weighed in A B C
  // unshifted; its negative weight for A ends the walk by the step-back rule
  // (the neighbour across is where it started), stays stored, and adds nothing.
  HullSet set(-2, Polynomial({0, 0, 0}, 1, {0, 0, 0}, 0, {0, 0, 0}, 1));
  set.data.mTetrahedra[set.mOuter].mNeighbourIndex[0] = set.mOuter;
  const LightProbeSample s = Lookup(set.data, {2.25f, 0.25f, 2.0f}, set.mOuter);
  EXPECT_EQ(s.mCellIndex, set.mOuter);
  ExpectWeights(s, -1.5f, 2.25f, 0.25f, 0.0f);
  ExpectBlend(s, {0, 1, 2}, {0.0f, 2.25f, 0.25f});
}

TEST(LightProbeSampleTest, PointInsideTheHullWithAnOuterHintGoesInsideFirst) {
  HullSet set(-2, Polynomial({0, 0, 0}, 0, {0, 0, 0}, 1, {0, 0, -1}, 0));
  const LightProbeSample s = Lookup(set.data, {0.2f, 0.2f, -0.5f}, set.mOuter);
  EXPECT_EQ(s.mCellIndex, set.mInner);
  ExpectWeights(s, 0.1f, 0.2f, 0.2f, 0.5f);
  ExpectBlend(s, {0, 1, 2, 3}, {0.1f, 0.2f, 0.2f, 0.5f});
}

TEST(LightProbeSampleTest, StepBudgetStopsACycleAndBlendsTheCellItWeighed) {
  // Three cells on the same corner positions (different probes) whose
  // neighbours across the apex face form a cycle 0 -> 1 -> 2 -> 0. The point
  // is outside all of them, so the walk runs until its budget (3 steps) ends:
  // the record resumes in cell 0, the weights and the blend are cell 2's.
  ProbeSet set;
  for (int cell = 0; cell < 3; ++cell) {
    const int a = set.Probe({1, 0, 0});
    set.Probe({0, 1, 0});
    set.Probe({0, 0, 1});
    set.Probe({0, 0, 0});
    set.Inner({a, a + 1, a + 2, a + 3}, {cell, cell, cell, (cell + 1) % 3});
  }
  const LightProbeSample s = Lookup(set.data, {2.0f, 0.1f, 0.1f}, 0);
  EXPECT_EQ(s.mCellIndex, 0);
  ExpectWeights(s, 2.0f, 0.1f, 0.1f, -1.2f);
  ExpectBlend(s, {8, 9, 10, 11}, {2.0f, 0.1f, 0.1f, 0.0f});
}

TEST(LightProbeSampleTest, SetWithoutCellsGivesBlackLightingAndNoCell) {
  LightProbeData empty;
  LightProbeSample s;
  s.mCellIndex = 3;
  empty.Sample({1, 2, 3}, s);
  EXPECT_EQ(s.mCellIndex, -1);
  ExpectBlend(s, {}, {});
  ExpectWeights(s, 0, 0, 0, 0);
}

// --- Stored sets ----------------------------------------------------------------------------

using namespace typetest;

class LightProbeStoredTest : public testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }

  // Reads a set from the stream the given set writes: the serialise answer
  // and whether the stream holds an error entry for the read.
  static int32_t ReadBack(LightProbeData& written, LightProbeData& read, bool* reported) {
    Ptr<DataStream> data = WriteBinary(written);
    MetaStream reader;
    EXPECT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
    const int32_t result = Meta::SerializeObject(&read, GetTypeDescription<LightProbeData>(), nullptr, &reader);
    *reported = reader.GetErrorCount() > 0;
    reader.Close();
    return result;
  }
};

TEST_F(LightProbeStoredTest, SetsWithIndicesOutsideTheirArraysAreRefusedAndLeftEmpty) {
  struct Case {
    const char* mpName;
    void (*mpBreak)(LightProbeData&);
  };
  const Case cases[] = {
      {"corner past the probes", [](LightProbeData& d) { d.mTetrahedra[0].mPointIndex[1] = 5; }},
      {"negative corner 0", [](LightProbeData& d) { d.mTetrahedra[0].mPointIndex[0] = -1; }},
      {"corner past the shorter hull-ray array", [](LightProbeData& d) { d.mHullRays.RemoveElement(4); }},
      {"neighbour past the cells", [](LightProbeData& d) { d.mTetrahedra[1].mNeighbourIndex[2] = 2; }},
      {"negative neighbour", [](LightProbeData& d) { d.mTetrahedra[0].mNeighbourIndex[3] = -1; }},
      {"probes without cells", [](LightProbeData& d) { d.mTetrahedra.ClearElements(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    TwoInnerCells set;
    c.mpBreak(set.data);
    EXPECT_FALSE(set.data.Validate(nullptr));
    LightProbeData read;
    bool reported = false;
    EXPECT_EQ(ReadBack(set.data, read, &reported), 0);
    EXPECT_TRUE(reported) << "the refusal is in the stream's error report";
    EXPECT_EQ(read.mTetrahedra.GetSize(), 0);
    EXPECT_EQ(read.mVertices.GetSize(), 0);
    EXPECT_EQ(read.mProbeSH.GetSize(), 0);
    LightProbeSample s = Lookup(read, {0.25f, 0.25f, 0.25f}, 1);
    EXPECT_EQ(s.mCellIndex, -1) << "a refused set has nothing left to walk";
  }

  // Valid sets read back: one with an outer cell's negative corner, and the
  // empty set.
  HullSet hull(-2, Matrix4());
  LightProbeData read;
  bool reported = true;
  EXPECT_EQ(ReadBack(hull.data, read, &reported), 1);
  EXPECT_FALSE(reported);
  EXPECT_EQ(read.mTetrahedra.GetSize(), 2);
  LightProbeData empty, emptyRead;
  EXPECT_EQ(ReadBack(empty, emptyRead, &reported), 1);
  EXPECT_FALSE(reported);
}

}  // namespace
