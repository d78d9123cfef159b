// Dialog lines and line collections: their descriptions and stored form,
// byte for byte through a write, a read and a second write; look-ups by id,
// clearing, copying, and a key stored twice.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using typetest::Bytes;
using typetest::Expect;

using StoredBytes = MatchingRecordingMetaStream;

// Holds what the tests below share: a builder for lines, the hand-written stored form of one line,
// and a write and read through the bare serializer with the bytes in memory.
class DlgLineTest : public testing::Test {
 protected:
  // Each test body works through type descriptions, so the engine types are registered before it
  // starts.
  void SetUp() override { RegisterEngineTypes(); }

  // Sets each of the three values a line stores. It does not touch any collection, so a test that
  // files the line under a key must pass the same number as key and as unique id.
  static DlgLine Line(int32_t uniqueID, const char* dlgID, uint32_t textID) {
    DlgLine line;
    line.miUniqueID = uniqueID;
    line.mDlgObjID = DlgObjID(Symbol(dlgID));
    line.mLangResProxy.mID = textID;
    return line;
  }
  // A line as stored: each base part and the proxy in a block of its own.
  static Expect& StoredLine(Expect& e, int32_t uniqueID, const char* dlgID, uint32_t textID) {
    // A block's size counts its own four bytes: 8 is the size word plus the id, and 16 is two size
    // words plus the eight-byte CRC, with the inner 12 covering the second size word and the CRC.
    // A line therefore takes 8 + 16 + 8 = 32 bytes, the figure the collection tests use in their
    // block sizes.
    return e.U32(8).U32(static_cast<uint32_t>(uniqueID))
        .U32(16).U32(12).U64(Symbol(dlgID).GetCRC())
        .U32(8).U32(textID);
  }
  template <class T>
  static Bytes Write(T& object) {
    RecordingMetaStream out;
    EXPECT_EQ(Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &out), 1);
    return out.bytes;
  }
  // A read fault noted by the stream takes precedence over the serializer's answer and gives -2,
  // so a test expecting 1 fails even if the serializer itself reported success.
  template <class T>
  static int32_t Read(const Bytes& bytes, T& object) {
    StoredBytes in(bytes);
    const int32_t result = Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &in);
    return in.ReadFault() ? -2 : result;
  }
};

TEST_F(DlgLineTest, DescriptionsListTheBasesThenTheirOwnMembers) {
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgLine>(),
                                  "DlgLine",
                                  nullptr,
                                  0,
                                  {{"Baseclass_UID::Owner", 0x10, "UID::Owner"},
                                   {"Baseclass_DlgObjIDOwner", 0x30, "DlgObjIDOwner"},
                                   {"mLangResProxy", 0, "LanguageResProxy"}},
                                  {}});
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgLineCollection>(),
                                  "DlgLineCollection",
                                  nullptr,
                                  0,
                                  {{"Baseclass_UID::Generator", 0x10, "UID::Generator"},
                                   {"mLines", 0, "Map<int,DlgLine,less<int>>"}},
                                  {}});
  DlgLine line;
  EXPECT_EQ(line.miUniqueID, -1);
  EXPECT_TRUE(line.mDlgObjID.IsNull());
  EXPECT_EQ(line.mLangResProxy.mID, 0u);
  DlgLineCollection collection;
  EXPECT_EQ(collection.miNextUniqueID, 1);
  EXPECT_TRUE(collection.mLines.empty());
}

// With two bases, a base pointer need not hold the address of the whole line, so each base has to
// answer with the complete object and its type.
TEST_F(DlgLineTest, EitherBasePartReachesTheCompleteLine) {
  DlgLine line = Line(3, "line-3", 30);
  MetaClassDescription* lineType = GetTypeDescription<DlgLine>();
  DlgObjIDOwner* owner = &line;
  EXPECT_EQ(owner->GetTypeDescription(), lineType);
  EXPECT_EQ(owner->GetMetaObject(), static_cast<void*>(&line));
  UID::Owner* unique = &line;
  EXPECT_EQ(unique->GetTypeDescription(), lineType);
  EXPECT_EQ(unique->GetMetaObject(), static_cast<void*>(&line));

  // Starting from the complete type, the cast must leave both pointer and type as they were.
  void* object = &line;
  MetaClassDescription* type = lineType;
  lineType->CastToConcrete(&object, &type);
  EXPECT_EQ(object, static_cast<void*>(&line));
  EXPECT_EQ(type, lineType);

  DlgLineCollection collection;
  void* collectionObject = &collection;
  MetaClassDescription* collectionType = GetTypeDescription<UID::Generator>();
  collectionType->CastToConcrete(&collectionObject, &collectionType);
  EXPECT_EQ(collectionType, GetTypeDescription<DlgLineCollection>());
}

TEST_F(DlgLineTest, ACollectionIsStoredAsItsCounterAndItsLinesInKeyOrder) {
  DlgLineCollection collection;
  collection.miNextUniqueID = 12;
  collection.mLines[9] = Line(9, "line-9", 900);
  collection.mLines[2] = Line(2, "line-2", 200);

  const Bytes written = Write(collection);
  Expect expected;
  expected.U32(8).U32(12);         // Baseclass_UID::Generator
  // The block is 80 bytes: its size word, the count, and two entries of a four-byte key and a
  // 32-byte line.
  expected.U32(4 + 4 + 2 * (4 + 32)).U32(2);  // mLines: block, count
  StoredLine(expected.U32(2), 2, "line-2", 200);
  StoredLine(expected.U32(9), 9, "line-9", 900);
  EXPECT_EQ(written, expected.b);

  DlgLineCollection read;
  ASSERT_EQ(Read(written, read), 1);
  EXPECT_EQ(read.miNextUniqueID, 12);
  ASSERT_EQ(read.mLines.size(), 2u);
  EXPECT_EQ(read.GetLine(9)->mDlgObjID, DlgObjID(Symbol("line-9")));
  EXPECT_EQ(Write(read), written);

  // Through a whole binary stream as well.
  DlgLineCollection again;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(collection), again), 1);
  EXPECT_EQ(Write(again), written);
}

TEST_F(DlgLineTest, GetLineFindsExactIdsOnly) {
  DlgLineCollection collection;
  collection.mLines[10] = Line(10, "ten", 1);
  collection.mLines[20] = Line(20, "twenty", 2);
  const struct {
    int32_t mID;
    const char* mpFound;  // null: no line
  } cases[] = {{-1, nullptr}, {5, nullptr}, {10, "ten"}, {15, nullptr}, {20, "twenty"}, {25, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mID);
    DlgLine* line = collection.GetLine(c.mID);
    if (!c.mpFound) {
      EXPECT_EQ(line, nullptr);
    } else {
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->mDlgObjID, DlgObjID(Symbol(c.mpFound)));
    }
  }
}

// The counter goes back to 1, the value of a new collection, so ids used before the clear can be
// given out again.
TEST_F(DlgLineTest, ClearEmptiesTheCollectionAndRestartsItsCounter) {
  DlgLineCollection collection;
  collection.miNextUniqueID = 40;
  collection.mLines[39] = Line(39, "late", 3);
  collection.Clear();
  EXPECT_TRUE(collection.mLines.empty());
  EXPECT_EQ(collection.miNextUniqueID, 1);
  EXPECT_EQ(collection.GetLine(39), nullptr);
}

// The bytes are built by hand because a map cannot hold key 1 twice. The count and block size
// still cover both entries, while the collection read from them ends with one line.
TEST_F(DlgLineTest, AKeyStoredTwiceLeavesTheLaterLine) {
  Expect stored;
  stored.U32(8).U32(3);
  stored.U32(4 + 4 + 2 * (4 + 32)).U32(2);
  StoredLine(stored.U32(1), 1, "first", 100);
  StoredLine(stored.U32(1), 1, "second", 200);
  DlgLineCollection read;
  ASSERT_EQ(Read(stored.b, read), 1);
  ASSERT_EQ(read.mLines.size(), 1u);
  EXPECT_EQ(read.GetLine(1)->mDlgObjID, DlgObjID(Symbol("second")));
  // The text id is checked too, which shows that the whole line was replaced and not just its
  // dialog id.
  EXPECT_EQ(read.GetLine(1)->mLangResProxy.mID, 200u);
}

TEST_F(DlgLineTest, CopiesTakeTheCounterAndEveryLine) {
  DlgLineCollection collection;
  collection.miNextUniqueID = 7;
  collection.mLines[4] = Line(4, "four", 44);
  const DlgLineCollection copy(collection);
  EXPECT_EQ(copy.miNextUniqueID, 7);
  ASSERT_EQ(copy.mLines.size(), 1u);
  EXPECT_EQ(copy.mLines.at(4).miUniqueID, 4);
  EXPECT_EQ(copy.mLines.at(4).mLangResProxy.mID, 44u);
  // Changing the original to 45 must leave the copy at 44; the copy made further down is taken
  // after this change and so expects 45.
  collection.mLines[4].mLangResProxy.mID = 45;
  EXPECT_EQ(copy.mLines.at(4).mLangResProxy.mID, 44u) << "lines are values of their own";

  MetaClassDescription* type = GetTypeDescription<DlgLineCollection>();
  auto* made = static_cast<DlgLineCollection*>(type->New());
  ASSERT_NE(made, nullptr);
  // Destroy ends the object's life but must leave its memory in place, since CopyConstruct builds
  // the new collection there. Without it, a live collection would be overwritten and its contents
  // never released. Delete then ends the copy and frees the memory.
  type->Destroy(made);
  type->CopyConstruct(made, &collection);
  EXPECT_EQ(made->miNextUniqueID, 7);
  EXPECT_EQ(made->GetLine(4)->mLangResProxy.mID, 45u);
  type->Delete(made);

  DlgLine line = Line(1, "one", 11);
  line = Line(2, "two", 22);
  EXPECT_EQ(line.miUniqueID, 2);
  EXPECT_EQ(line.mDlgObjID, DlgObjID(Symbol("two")));
  EXPECT_EQ(line.mLangResProxy.mID, 22u);
  // Assigns the line to itself through a reference; it must keep its values.
  const DlgLine& same = line;
  line = same;
  EXPECT_EQ(line.miUniqueID, 2);
}

}  // namespace
