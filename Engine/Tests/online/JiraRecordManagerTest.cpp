// Issue-tracker records: only their keys are stored, in the debug section of
// a meta stream, which only nested streams keep when read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "meta/Meta.h"
#include "meta/MetaStream.h"
#include "online/JiraRecordManager.h"

namespace JiraRecordManagerTest {

// Writes body inside a nested stream (whose debug section survives a read).
Ptr<DataStream> WriteNested(const std::function<void(MetaStream&)>& body) {
  // When either begin fails the result is null, which ReadNested reports as a failure, so the
  // tests hand the result on without checking it.
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("jira-test")), 0)) return nullptr;
  if (!writer.BeginNestedStream()) return nullptr;
  body(writer);
  writer.EndNestedStream();
  return writer.CloseToDataStream();
}

// An ASSERT returns from this helper alone: body is skipped when the stream does not open or has
// no debug section, but the calling test goes on and its later expectations see a manager that was
// never read into.
void ReadNested(const Ptr<DataStream>& data, const std::function<void(MetaStream&)>& body) {
  MetaStream reader;
  ASSERT_TRUE(data && reader.Open(data, MetaStream::eMode_Read, 0));
  ASSERT_TRUE(reader.BeginNestedStream());
  ASSERT_TRUE(reader.HasDebugSection());
  body(reader);
  reader.EndNestedStream();
  reader.Close();
}

// The mode of s decides the direction, so the tests write and read through this same call.
int32_t Serialize(JiraRecordManager& manager, MetaStream& s) {
  return Meta::PerformSerialize(&manager, GetTypeDescription<JiraRecordManager>(), nullptr, &s);
}

// Keys are appended in the map's own order, and a null record ends the walk right after its key
// was added.
void CollectKeys(const JiraRecordManager& manager, std::vector<std::string>& keys) {
  for (const auto& [key, record] : manager.mRecords) {
    keys.emplace_back(key.c_str());
    ASSERT_TRUE(record) << key.c_str();
    EXPECT_TRUE(record->mText0.empty() && record->mText3.empty() && record->mText5.empty());
  }
}

TEST(JiraRecordManager, KeysRoundTripAndReadingAddsEmptyRecordsToThoseHeld) {
  JiraRecordManager written;
  // B-2 goes in before A-1 and carries texts: the expected list shows the map's order instead of
  // the insertion order, and CollectKeys shows that the texts did not travel with the key.
  written.mRecords[String("B-2")] = Ptr<JiraRecord>(new JiraRecord(String("title"), String("owner")));
  written.mRecords[String("A-1")] = Ptr<JiraRecord>(new JiraRecord);
  const Ptr<DataStream> data = WriteNested([&](MetaStream& s) { EXPECT_EQ(Serialize(written, s), eMetaOpResult_Succeeded); });

  JiraRecordManager read;
  read.mRecords[String("HELD-1")] = Ptr<JiraRecord>(new JiraRecord);
  ReadNested(data, [&](MetaStream& s) { EXPECT_EQ(Serialize(read, s), eMetaOpResult_Succeeded); });
  std::vector<std::string> keys;
  CollectKeys(read, keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"A-1", "B-2", "HELD-1"})) << "record texts are never stored";
}

// Hand-written debug sections: a count, then the keys.
TEST(JiraRecordManager, RepeatedKeysReplaceAndAZeroCountKeepsWhatIsHeld) {
  // The rows store zero, two and one keys. K-1 stored twice leaves one K-1 entry beside the held
  // one.
  const struct {
    std::vector<std::string> mStored;
    std::vector<std::string> mExpected;
  } cases[] = {
      {{}, {"HELD-1"}},
      {{"K-1", "K-1"}, {"HELD-1", "K-1"}},
      {{"HELD-1"}, {"HELD-1"}},
  };
  for (const auto& c : cases) {
    const Ptr<DataStream> data = WriteNested([&](MetaStream& s) {
      ASSERT_TRUE(s.BeginDebugSection());
      // The serialize calls take pointers to writable values, so the count and each key of the
      // const case are copied into locals first.
      uint32_t count = static_cast<uint32_t>(c.mStored.size());
      s.SerializeUInt32(&count);
      for (const std::string& key : c.mStored) {
        String text(key.c_str());
        s.SerializeString(&text);
      }
      s.EndDebugSection();
    });
    JiraRecordManager read;
    // This second reference keeps the old record alive after the map drops it. Otherwise a new
    // record could be given the same address and the pointer comparison at the end would prove
    // nothing.
    const Ptr<JiraRecord> held(new JiraRecord(String("kept"), String()));
    read.mRecords[String("HELD-1")] = held;
    ReadNested(data, [&](MetaStream& s) { EXPECT_EQ(Serialize(read, s), eMetaOpResult_Succeeded); });
    std::vector<std::string> keys;
    for (const auto& entry : read.mRecords) keys.emplace_back(entry.first.c_str());
    EXPECT_EQ(keys, c.mExpected) << c.mStored.size();
    // Only the row that stores HELD-1 has exactly one key, so the size picks it out. Another
    // one-key row with a different key would need its own flag.
    const bool replaced = c.mStored.size() == 1;
    EXPECT_EQ(read.mRecords[String("HELD-1")] == held, !replaced) << "a key read again gets a new empty record";
  }
}

// Inside an owner's block the record map stands as an empty member block,
// while the keys go to the debug section; a manager whose block holds
// nothing (the older layout) still reads its keys.
TEST(JiraRecordManager, TheRecordMapHasAMemberBlockAndOlderBlocksStillRead) {
  JiraRecordManager written;
  written.mRecords[String("A-1")] = Ptr<JiraRecord>(new JiraRecord);
  uint64_t blockBytes = 0;
  const Ptr<DataStream> data = WriteNested([&](MetaStream& s) {
    s.BeginBlock();
    const uint64_t start = s.GetPos();
    EXPECT_EQ(Serialize(written, s), eMetaOpResult_Succeeded);
    // The keys must not count here: a 32-bit count and the text A-1 would already take more than
    // the 4 bytes expected below.
    blockBytes = s.GetPos() - start;
    s.EndBlock();
  });
  EXPECT_EQ(blockBytes, 4u) << "the map's own empty block";
  JiraRecordManager read;
  ReadNested(data, [&](MetaStream& s) {
    // The reader has to open and close the owner's block just as the writer did, or Serialize
    // would start at the wrong position.
    s.BeginBlock();
    EXPECT_EQ(Serialize(read, s), eMetaOpResult_Succeeded);
    s.EndBlock();
  });
  EXPECT_EQ(read.mRecords.count(String("A-1")), 1u);

  const Ptr<DataStream> older = WriteNested([&](MetaStream& s) {
    // The block is closed at once, so there is not even an empty map block inside it; the count of
    // 1 and the key OLD-1 follow in the debug section.
    s.BeginBlock();
    s.EndBlock();
    ASSERT_TRUE(s.BeginDebugSection());
    uint32_t count = 1;
    s.SerializeUInt32(&count);
    String key("OLD-1");
    s.SerializeString(&key);
    s.EndDebugSection();
  });
  JiraRecordManager fromOlder;
  ReadNested(older, [&](MetaStream& s) {
    s.BeginBlock();
    EXPECT_EQ(Serialize(fromOlder, s), eMetaOpResult_Succeeded);
    s.EndBlock();
    // Finding the block empty must not count as reading past its end. The check stands inside the
    // body because ReadNested closes the reader afterwards.
    EXPECT_FALSE(s.HasReadFault());
  });
  EXPECT_EQ(fromOlder.mRecords.count(String("OLD-1")), 1u);
  EXPECT_EQ(fromOlder.GetTypeDescription(), GetTypeDescription<JiraRecordManager>());
}

TEST(JiraRecordManager, CopiesShareTheirRecords) {
  JiraRecordManager a;
  a.mRecords[String("A-1")] = Ptr<JiraRecord>(new JiraRecord);
  JiraRecordManager b = a;
  EXPECT_EQ(b.mRecords[String("A-1")].get(), a.mRecords[String("A-1")].get());
  // One reference is held by each map. The temporary Ptr that filled a's entry is gone by now, so
  // a deep copy would show 1 here.
  EXPECT_EQ(a.mRecords[String("A-1")]->mRefCount.load(), 2);
}

}  // namespace JiraRecordManagerTest
