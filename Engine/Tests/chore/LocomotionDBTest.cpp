// The locomotion database: its descriptions, the stored form of its records,
// reading an empty file, and copies that keep the records.
#include <gtest/gtest.h>

#include "chore/LocomotionDB.h"
#include "containers/ContainerDescriptions.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaMemberDescription.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace typetest;
using Info = LocomotionDB::AnimationInfo;

// Only three of the six flags are set; the others must come out false by default, as the stored
// bytes below expect. The time stamp has eight different bytes, so a wrong byte order shows. The
// floats are exact in binary and can be compared for equality.
Info WalkRecord() {
  Info info;
  info.mu64TimeStamp = 0x0102030405060708ull;
  info.mzName = "walk";
  info.meCategory = Info::Category_MoveAndTurn;
  info.mfDuration = 1.5f;
  info.mfStartSpeed = 0.25f;
  info.mfEndSpeed = 0.5f;
  info.mfTurnAngle = -90.0f;
  info.mfMoveDistance = 2.0f;
  info.mbMove = true;
  info.mbTurnLeft = true;
  info.mbTurn = true;
  return info;
}

class LocomotionDBTest : public ::testing::Test {
 protected:
  // The handle table is created before the cache, and teardown takes them in the opposite order,
  // so the cache never outlives the table.
  void SetUp() override {
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
  }
  void TearDown() override {
    // The cache frees its objects while the handle table still exists. The null check covers a
    // cache that is already gone.
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
  }
};

TEST_F(LocomotionDBTest, DescriptionsNameTheRecordMembersAndCategories) {
  ExpectDescriptionRow({GetTypeDescription<LocomotionDB>(), "LocomotionDB", "ldb", 0,
                        {{"maAnimInfoList", 0, "Map<String,LocomotionDB::AnimationInfo,less<String>>"}}, {}});
  // The members are listed in the order in which they are stored, so moving one here means a
  // change of the file format that the byte test below also catches.
  ExpectDescriptionRow({GetTypeDescription<Info>(), "LocomotionDB::AnimationInfo", nullptr, 0,
                        {{"mu64TimeStamp", 0, "uint64"},
                         {"mzName", 0, "String"},
                         {"meCategory", 0x40, "int32"},
                         {"mfDuration", 0, "float"},
                         {"mfStartSpeed", 0, "float"},
                         {"mfEndSpeed", 0, "float"},
                         {"mfTurnAngle", 0, "float"},
                         {"mfMoveDistance", 0, "float"},
                         {"mbMoveStart", 0, "bool"},
                         {"mbMoveStop", 0, "bool"},
                         {"mbMove", 0, "bool"},
                         {"mbTurnLeft", 0, "bool"},
                         {"mbTurnRight", 0, "bool"},
                         {"mbTurn", 0, "bool"}},
                        {}});
  ExpectContainerRow(GetTypeDescription<Map<String, Info>>(), "Map<String,LocomotionDB::AnimationInfo,less<String>>",
                     GetTypeDescription<Info>(), GetTypeDescription<String>());

  // Category is reached by position: time stamp, name, then category. A member added ahead of it
  // would make this point at the wrong one.
  const MetaMemberDescription* category = GetTypeDescription<Info>()->mpFirstMember->mpNextMember->mpNextMember;
  const struct {
    int32_t value;
    const char* name;
  } names[] = {{0, "Category_Idle"},         {1, "Category_Start"},       {2, "Category_Move"},
               {3, "Category_Stop"},         {4, "Category_Turn"},        {5, "Category_TurnAndStart"},
               {6, "Category_MoveAndTurn"},  {7, "Category_StopAndTurn"}, {8, "Category_Unknown"},
               {9, "Category_Number"},       {-1, "Category_None"}};
  for (const auto& row : names) {
    const MetaEnumDescription* e = category->FindEnumByValue(row.value);
    // Must stop the test on a missing value, because the next line reads through the pointer.
    ASSERT_NE(e, nullptr) << row.value;
    EXPECT_STREQ(e->mpEnumName, row.name);
  }
}

TEST_F(LocomotionDBTest, FileIsTheMapOfRecordsInKeyOrderAndReadsBack) {
  LocomotionDB db;
  db.maAnimInfoList[String("walk")] = WalkRecord();
  RecordingMetaStream writer;
  ASSERT_EQ(Meta::SerializeObject(&db, GetTypeDescription<LocomotionDB>(), nullptr, &writer), 1);
  // The map is one block; in each record only the name is blocked.
  const Bytes expected = Expect()
                             .U32(66)
                             .U32(1)
                             .Text("walk")
                             .U64(0x0102030405060708ull)
                             .U32(12)
                             .Text("walk")
                             .U32(6)
                             .F32(1.5f)
                             .F32(0.25f)
                             .F32(0.5f)
                             .F32(-90.0f)
                             .F32(2.0f)
                             .U8('0').U8('0').U8('1').U8('1').U8('0').U8('1')
                             .b;
  // Block sizes include their own four bytes. The name's block is 4 + 4 + 4 = 12, and the map's is
  // 4 + 4 + 8 + 8 + 12 + 4 + 20 + 6 = 66: size, count, key, time stamp, name, category, five
  // floats and six flags. The flags are stored as the characters 0 and 1, not as raw bytes. The
  // text walk appears twice because the map's key and the record's name are written separately.
  EXPECT_EQ(writer.bytes, expected);

  LocomotionDB back;
  ASSERT_EQ(ReadBinary(WriteBinary(db), back), 1);
  // The size is checked before the lookup because indexing a map adds a missing key, which would
  // hide a record that was not read.
  ASSERT_EQ(back.maAnimInfoList.size(), 1u);
  const Info& walk = back.maAnimInfoList[String("walk")];
  EXPECT_EQ(walk.mu64TimeStamp, 0x0102030405060708ull);
  EXPECT_EQ(walk.meCategory, Info::Category_MoveAndTurn);
  EXPECT_EQ(walk.mfTurnAngle, -90.0f);
  EXPECT_TRUE(walk.mbTurnLeft);
  EXPECT_FALSE(walk.mbTurnRight);

  // A file with no entries gives an empty database.
  LocomotionDB none;
  LocomotionDB empty;
  ASSERT_EQ(ReadBinary(WriteBinary(none), empty), 1);
  EXPECT_TRUE(empty.maAnimInfoList.empty());
  // Category_Number is 9, so this visits the categories 0 to 8, Category_Unknown included.
  for (int32_t c = 0; c < Info::Category_Number; ++c) EXPECT_EQ(empty.GetCategoryList(c).GetSize(), 0) << c;
}

TEST_F(LocomotionDBTest, ObjectOperationsCopyTheRecords) {
  MetaClassDescription* d = GetTypeDescription<LocomotionDB>();
  auto* source = static_cast<LocomotionDB*>(d->New());
  ASSERT_NE(source, nullptr);
  source->maAnimInfoList[String("walk")] = WalkRecord();
  auto* copy = static_cast<LocomotionDB*>(d->New());
  ASSERT_NE(copy, nullptr);
  // Destroy ends the object but keeps its memory, which CopyConstruct then builds in. Leaving it
  // out would construct over a live object and leak what that one held.
  d->Destroy(copy);
  d->CopyConstruct(copy, source);
  // The source is deleted before the copy is looked at, so a copy that merely shared the source's
  // records would fail the checks below.
  d->Delete(source);
  ASSERT_EQ(copy->maAnimInfoList.size(), 1u);
  EXPECT_EQ(copy->maAnimInfoList[String("walk")].mfMoveDistance, 2.0f);
  // The copy holds a walk record, yet its category lists are empty: copying the records does not
  // sort them into categories.
  for (int32_t c = 0; c < Info::Category_Number; ++c) EXPECT_EQ(copy->GetCategoryList(c).GetSize(), 0) << c;
  d->Delete(copy);
}

}  // namespace
