// The light-probe resource's descriptions, its element arrays and its stored
// forms in binary and JSON meta streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handles/HandleDescriptions.h"
#include "scene/LightProbeData.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Cells = DCArray<LightProbeData::Tetrahedra>;
using Coefficients = DCArray<LightProbeData::ProbeSH>;

// Only the type registration is shared between these tests. Each test builds its own sets, so
// changing one, as the renaming below does, cannot affect another test.
class LightProbeTypesTest : public testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }
};

// A small valid set: one inner and one outer cell over four probes, with
// values that need every bit of their floats.
LightProbeData MakeSet() {
  LightProbeData d;
  d.mName = "room.probe";
  // Values such as 0.1f and -1.0f / 3.0f have no short exact decimal form, so a JSON writer that
  // printed too few digits would fail the round trip.
  const Vector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.1f, 0.2f, -1.0f / 3.0f}};
  for (int k = 0; k < 4; ++k) {
    d.mVertices.Add(points[k]);
    d.mHullRays.Add(Vector3(0.5f * k, -1.0f, 1e-7f));
    LightProbeData::ProbeSH sh;
    // Each channel follows its own formula, so swapped channels or probes would be noticed. For k
    // = 1 and i = 2, red is 1 + 2/7, green is -3.25 + 2 = -1.25 and blue is 0.001 * 2 * 3 = 0.006.
    for (int i = 0; i < 9; ++i) {
      sh.mRed[i] = k + i / 7.0f;
      sh.mGreen[i] = -k * 3.25f + i;
      sh.mBlue[i] = 1e-3f * (k + 1) * (i + 1);
    }
    d.mProbeSH.Add(sh);
  }
  LightProbeData::Tetrahedra inner, outer;
  inner.mPointIndex = {{0, 1, 2, 3}};
  inner.mNeighbourIndex = {{0, 0, 0, 1}};
  inner.mMatrix.m[2][1] = 0.75f;
  // The outer cell has only three points, with -1 in the fourth place. The fourth neighbour
  // entries link the two cells: the inner one holds 1 and the outer one 0.
  outer.mPointIndex = {{0, 1, 2, -1}};
  outer.mNeighbourIndex = {{1, 1, 1, 0}};
  outer.mMatrix = Matrix4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, -1.5f, 2.5f, -8, 1);
  // The neighbour entries are positions in this array, so the inner cell must be added first to
  // become 0 and the outer one second to become 1.
  d.mTetrahedra.Add(inner);
  d.mTetrahedra.Add(outer);
  return d;
}

// The sizes are asserted before any element is read, which keeps the indexing in range. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameSet(const LightProbeData& a, const LightProbeData& b) {
  EXPECT_EQ(a.mName, b.mName);
  ASSERT_EQ(a.mTetrahedra.GetSize(), b.mTetrahedra.GetSize());
  for (int32_t c = 0; c < a.mTetrahedra.GetSize(); ++c) {
    // Comparing bytes is stricter than comparing floats with ==, which treats 0.0 and -0.0 as
    // equal.
    EXPECT_EQ(std::memcmp(&a.mTetrahedra[c], &b.mTetrahedra[c], sizeof(LightProbeData::Tetrahedra)), 0) << c;
  }
  ASSERT_EQ(a.mVertices.GetSize(), b.mVertices.GetSize());
  ASSERT_EQ(a.mHullRays.GetSize(), b.mHullRays.GetSize());
  ASSERT_EQ(a.mProbeSH.GetSize(), b.mProbeSH.GetSize());
  // One index walks three arrays, so a set passed here needs as many hull rays and probe
  // coefficients as vertices. MakeSet gives four of each, and the empty set none.
  for (int32_t k = 0; k < a.mVertices.GetSize(); ++k) {
    EXPECT_EQ(a.mVertices[k], b.mVertices[k]);
    EXPECT_EQ(a.mHullRays[k], b.mHullRays[k]);
    EXPECT_EQ(std::memcmp(&a.mProbeSH[k], &b.mProbeSH[k], sizeof(LightProbeData::ProbeSH)), 0) << k;
  }
}

TEST_F(LightProbeTypesTest, DescriptionsAsRegistered) {
  // Member order is part of what is checked, and the stored form below follows the same order.
  const DescriptionRow rows[] = {
      {GetTypeDescription<LightProbeData>(), "LightProbeData", "probe", 0,
       {{"mName", 0, "String"},
        {"mTetrahedra", 0, "DCArray<LightProbeData::Tetrahedra>"},
        {"mVertices", 0, "DCArray<Vector3>"},
        {"mHullRays", 0, "DCArray<Vector3>"},
        {"mProbeSH", 0, "DCArray<LightProbeData::ProbeSH>"}},
       {74, 22}},
      {GetTypeDescription<LightProbeData::Tetrahedra>(), "LightProbeData::Tetrahedra", nullptr, 0,
       {{"mPointIndex", 0, "SArray<int,4>"}, {"mNeighbourIndex", 0, "SArray<int,4>"}, {"mMatrix", 0, "Matrix4"}},
       {}},
      {GetTypeDescription<LightProbeData::ProbeSH>(), "LightProbeData::ProbeSH", nullptr, 0,
       {{"mRed", 0, "SArray<float,9>"}, {"mGreen", 0, "SArray<float,9>"}, {"mBlue", 0, "SArray<float,9>"}},
       {}},
  };
  for (const DescriptionRow& row : rows) ExpectDescriptionRow(row);
  ExpectContainerRow(GetTypeDescription<Cells>(), "DCArray<LightProbeData::Tetrahedra>",
                     GetTypeDescription<LightProbeData::Tetrahedra>());
  ExpectContainerRow(GetTypeDescription<Coefficients>(), "DCArray<LightProbeData::ProbeSH>",
                     GetTypeDescription<LightProbeData::ProbeSH>());
  EXPECT_STREQ(GetTypeDescription<Handle<LightProbeData>>()->GetTypeName().c_str(), "Handle<LightProbeData>");

  // New objects: an identity matrix, 27 zero coefficients, an empty set; the
  // cells' storage is 16-byte aligned.
  auto* cell = static_cast<LightProbeData::Tetrahedra*>(GetTypeDescription<LightProbeData::Tetrahedra>()->New());
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->mMatrix.IsIdentity(1e-9f));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 16, 0u);
  GetTypeDescription<LightProbeData::Tetrahedra>()->Delete(cell);
  auto* sh = static_cast<LightProbeData::ProbeSH*>(GetTypeDescription<LightProbeData::ProbeSH>()->New());
  ASSERT_NE(sh, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(sh->mRed[i] + sh->mGreen[i] + sh->mBlue[i], 0.0f);
  GetTypeDescription<LightProbeData::ProbeSH>()->Delete(sh);
  Cells cells;
  cells.Add(LightProbeData::Tetrahedra());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cells.mpStorage) % 16, 0u);

  // Naming a set stores the name; copying keeps all four arrays.
  LightProbeData set = MakeSet();
  String name("hall.probe");
  EXPECT_EQ(RunOp(set, eMetaOp_SetObjectName, &name), 1);
  EXPECT_EQ(set.mName, "hall.probe");
  // CopyConstruct builds into memory the caller supplies, so the block is allocated here with the
  // type's own size and alignment.
  void* copy = MainHeap::Alloc(sizeof(LightProbeData), alignof(LightProbeData));
  GetTypeDescription<LightProbeData>()->CopyConstruct(copy, &set);
  ExpectSameSet(set, *static_cast<LightProbeData*>(copy));
  // The copy takes over the capacity too, not just the elements in use.
  EXPECT_EQ(static_cast<LightProbeData*>(copy)->mTetrahedra.mCapacity, set.mTetrahedra.mCapacity);
  // Destroy ends the object but does not release its memory, so it has to run before the separate
  // Free.
  GetTypeDescription<LightProbeData>()->Destroy(copy);
  MainHeap::Free(copy);
}

TEST_F(LightProbeTypesTest, StoredFormIsTheMembersInOrderEachInItsBlock) {
  LightProbeData set;
  set.mName = "p";
  LightProbeData::Tetrahedra cell;
  cell.mPointIndex = {{0, 1, 2, -2}};
  cell.mNeighbourIndex = {{0, 0, 0, 0}};
  cell.mMatrix.m[3][1] = 0.5f;
  set.mTetrahedra.Add(cell);
  set.mVertices.Add(Vector3(1, 2, 3));
  set.mHullRays.Add(Vector3(0, 0, 1));
  LightProbeData::ProbeSH sh;
  sh.mRed[0] = 1.0f;
  sh.mGreen[8] = 2.0f;
  sh.mBlue[4] = -1.0f;
  set.mProbeSH.Add(sh);

  RecordingMetaStream out;
  ASSERT_EQ(RunOp(set, eMetaOp_Serialize, &out), 1);
  Expect e;
  // A block size includes its own four bytes: 4 for the size, 4 for the text's length and 1 for
  // the letter make 9.
  e.U32(9).Text("p");                                      // mName
  // The 112 is made up of 4 for the size, 4 for the count, two index arrays of 20 each and 64 for
  // the matrix.
  e.U32(112).U32(1);                                       // mTetrahedra: block, count
  // A fixed array has a block size but no count: 4 + 4 * 4 = 20. The -2 is stored as its two's
  // complement bits, 0xFFFFFFFE.
  e.U32(20).U32(0).U32(1).U32(2).U32(0xFFFFFFFEu);         //   mPointIndex
  e.U32(20).U32(0).U32(0).U32(0).U32(0);                   //   mNeighbourIndex
  for (int r = 0; r < 4; ++r) {                            //   mMatrix, in place, row by row
    // A new cell starts with an identity matrix, so the expected values are ones on the diagonal,
    // zeros elsewhere and the 0.5 set at [3][1].
    for (int c = 0; c < 4; ++c) e.F32(r == 3 && c == 1 ? 0.5f : (r == c ? 1.0f : 0.0f));
  }
  // Vectors lie in the array without blocks of their own: 4 for the size, 4 for the count and 12
  // for three floats make 20.
  e.U32(20).U32(1).F32(1).F32(2).F32(3);                   // mVertices
  e.U32(20).U32(1).F32(0).F32(0).F32(1);                   // mHullRays
  // Each channel takes 4 + 9 * 4 = 40 bytes, so one probe gives 4 + 4 + 3 * 40 = 128.
  e.U32(128).U32(1);                                       // mProbeSH: block, count
  for (int channel = 0; channel < 3; ++channel) {          //   mRed, mGreen, mBlue
    e.U32(40);
    for (int i = 0; i < 9; ++i) {
      const float v = channel == 0 ? sh.mRed[i] : channel == 1 ? sh.mGreen[i] : sh.mBlue[i];
      e.F32(v);
    }
  }
  EXPECT_EQ(out.bytes, e.b);
}

TEST_F(LightProbeTypesTest, SetRoundTripsByteExactlyThroughBinaryAndJson) {
  LightProbeData set = MakeSet();
  // These bytes are the reference for both paths: the set read from binary and the one read from
  // JSON must each write them again.
  const std::vector<uint8_t> first = StreamBytes(WriteBinary(set));
  ASSERT_FALSE(first.empty());

  // Binary: read back, then written again to the same bytes.
  LightProbeData fromBinary;
  ASSERT_EQ(ReadBinary(WriteBinary(set), fromBinary), 1);
  ExpectSameSet(set, fromBinary);
  // Writing again also catches differences in the stored data that a member-by-member comparison
  // could miss.
  EXPECT_EQ(StreamBytes(WriteBinary(fromBinary)), first);

  // JSON: the document reads back to the same set, whose binary form is the
  // same, and writes the same document again.
  const std::string json = WriteJson(set);
  ASSERT_FALSE(json.empty());
  LightProbeData fromJson;
  ASSERT_EQ(ReadJson(json, fromJson), 1);
  ExpectSameSet(set, fromJson);
  EXPECT_EQ(StreamBytes(WriteBinary(fromJson)), first);
  EXPECT_EQ(WriteJson(fromJson), json);

  // The empty set: five members with empty arrays, both ways.
  LightProbeData empty, emptyBack, emptyJson;
  ASSERT_EQ(ReadBinary(WriteBinary(empty), emptyBack), 1);
  // With no elements the loops do not run, so this compares the names and the four array sizes.
  ExpectSameSet(empty, emptyBack);
  ASSERT_EQ(ReadJson(WriteJson(empty), emptyJson), 1);
  ExpectSameSet(empty, emptyJson);
}

TEST_F(LightProbeTypesTest, CellsReadIntoAFilledArrayAreAppended) {
  LightProbeData set = MakeSet();
  Cells held;
  // The array starts with the outer cell, so after the read the order must be outer, inner, outer.
  held.Add(set.mTetrahedra[1]);
  ASSERT_EQ(ReadBinary(WriteBinary(set.mTetrahedra), held), 1);
  ASSERT_EQ(held.GetSize(), 3);
  // The fourth point index tells the cells apart: -1 belongs to the outer cell that was already
  // held, and 3 to the inner cell read in after it.
  EXPECT_EQ(held[0].mPointIndex[3], -1);
  EXPECT_EQ(held[1].mPointIndex[3], 3);
  // The -8 is the fifteenth value given to the outer cell's matrix, row 3 and column 2, so the
  // last cell's matrix was read as well as its indices.
  EXPECT_EQ(held[2].mMatrix.m[3][2], -8.0f);
}

}  // namespace
