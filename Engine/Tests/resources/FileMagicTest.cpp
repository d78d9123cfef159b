// The first four bytes of every file kind the engine reads or writes, as they
// stand on disk. Each magic is stored as a little-endian word whose value is
// its four characters read as a big-endian number, so the text shows reversed.
// Written here as literal bytes, never taken from the engine's constants: a
// changed constant must fail here, not silently change the files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ArchiveBuilders.h"
#include "core/Blowfish.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamHeader.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamContainer.h"
#include "resources/KVArchive2.h"

namespace filemagictest {

using arctest::Bytes;

namespace {

enum class Kind { kMetaStream, kContainer, kArchive };

struct MagicRow {
  const char* name;
  uint8_t bytes[4];  // on disk, in file order
  Kind kind;
  int32_t version;   // meta streams: the stream version the magic sets
};

const MagicRow kMagics[] = {
    {"MSV5", {0x35, 0x56, 0x53, 0x4D}, Kind::kMetaStream, 5},  // bundles, saves and every written resource
    {"MSV4", {0x34, 0x56, 0x53, 0x4D}, Kind::kMetaStream, 4},
    {"MCOM", {0x4D, 0x4F, 0x43, 0x4D}, Kind::kMetaStream, 3},
    {"MTRE", {0x45, 0x52, 0x54, 0x4D}, Kind::kMetaStream, 3},
    {"MBIN", {0x4E, 0x49, 0x42, 0x4D}, Kind::kMetaStream, 1},
    {"MBES", {0x53, 0x45, 0x42, 0x4D}, Kind::kMetaStream, 1},
    {"0xFB4A1764", {0x64, 0x17, 0x4A, 0xFB}, Kind::kMetaStream, 2},
    {"0xEB794091", {0x91, 0x40, 0x79, 0xEB}, Kind::kMetaStream, 2},
    {"0x64AFDEFB", {0xFB, 0xDE, 0xAF, 0x64}, Kind::kMetaStream, 2},
    {"0x64AFDEAA", {0xAA, 0xDE, 0xAF, 0x64}, Kind::kMetaStream, 3},
    {"0x64AFDEBB", {0xBB, 0xDE, 0xAF, 0x64}, Kind::kMetaStream, 3},
    {"KVCN", {0x4E, 0x43, 0x56, 0x4B}, Kind::kContainer, 0},
    {"KVCZ", {0x5A, 0x43, 0x56, 0x4B}, Kind::kContainer, 0},
    {"KVCE", {0x45, 0x43, 0x56, 0x4B}, Kind::kContainer, 0},
    {"KVA2", {0x32, 0x41, 0x56, 0x4B}, Kind::kArchive, 0},
    {"KVA3", {0x33, 0x41, 0x56, 0x4B}, Kind::kArchive, 0},
};

Bytes WithMagic(const MagicRow& row, Bytes rest) {
  rest.insert(rest.begin(), row.bytes, row.bytes + 4);
  return rest;
}

Ptr<DataStream> Over(Bytes& bytes) { return CreateBufferStream(Symbol("magic"), bytes.data(), bytes.size()); }

}  // namespace

class FileMagicTest : public testing::Test {
 protected:
  void SetUp() override { Blowfish::InitSharedInstance(); }
  void TearDown() override { Blowfish::ReleaseInstance(); }
};

// Each magic is recognised for what it is, and only as that.
TEST_F(FileMagicTest, EveryMagicIsReadAsItsKind) {
  for (const MagicRow& row : kMagics) {
    SCOPED_TRACE(row.name);
    // A meta stream with an empty version table; the old magics with a word
    // behind them get it. Its short body is stored plain in every form.
    Bytes meta;
    if (row.version == 3 && (row.bytes[0] == 0x4D || row.bytes[0] == 0xBB)) meta = {0, 0, 0, 0};
    const size_t sizes = row.version == 5 ? 12 : row.version == 4 ? 8 : 0;
    meta.resize(meta.size() + sizes + 4, 0);
    Bytes metaFile = WithMagic(row, meta);
    MetaStreamHeader header;
    const MetaStreamHeaderStatus status = ReadMetaStreamHeader(Over(metaFile), metaFile.size(), Blowfish::GetInstance(),
                                                               ResourceAddress(Symbol("magic")), header);
    EXPECT_EQ(status == eMetaStreamHeader_Ok, row.kind == Kind::kMetaStream);
    if (row.kind == Kind::kMetaStream) {
      EXPECT_EQ(header.mVersion, row.version);
    }

    // A container of 8 bytes: the plain form's size, or one stored chunk.
    Bytes container;
    if (row.kind == Kind::kContainer && row.bytes[0] == 0x4E) {
      arctest::PutU64(container, 8);
      container.resize(16, 'x');
    } else {
      arctest::PutU32(container, 8);
      arctest::PutU32(container, 1);
      arctest::PutU64(container, 28);
      arctest::PutU64(container, 36);
      Bytes chunk(8, 'x');
      if (row.bytes[0] == 0x45) {
        ASSERT_TRUE(Blowfish::GetInstance()->EncryptBlocks(chunk.data(), 8));
      }
      container.insert(container.end(), chunk.begin(), chunk.end());
    }
    Bytes containerFile = WithMagic(row, container);
    uint64_t size = 0;
    Ptr<DataStream> opened = OpenContainer(Over(containerFile), 0, &size);
    EXPECT_EQ(opened != nullptr, row.kind == Kind::kContainer);
    if (opened) {
      Bytes read(8, 0);
      DataStreamOp op;
      op.mpBuffer = read.data();
      op.mSize = 8;
      EXPECT_TRUE(opened->Read(op));
      EXPECT_EQ(read, Bytes(8, 'x'));
    }

    // An archive (always inside a container) with one file.
    Bytes archive = arctest::MakeArchive(row.bytes[0] == 0x32 ? 2 : 3, {{"a.txt", {'a'}}});
    std::memcpy(archive.data(), row.bytes, 4);
    Bytes archiveFile = arctest::MakePlain(archive);
    KVArchive2* loaded = KVArchive2::Load(Over(archiveFile));
    EXPECT_EQ(loaded != nullptr, row.kind == Kind::kArchive);
    delete loaded;
  }
}

// What the engine writes starts with the bytes above: a meta stream (a bundle
// is one) in its current form.
TEST_F(FileMagicTest, WrittenMetaStreamsStartWithMSV5) {
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("written")), 0));
  int32_t value = 7;
  writer.SerializeInt32(&value);
  Ptr<DataStream> written = writer.CloseToDataStream();
  ASSERT_TRUE(written);
  uint8_t first[4] = {};
  DataStreamOp op;
  op.mpBuffer = first;
  op.mSize = 4;
  ASSERT_TRUE(written->Read(op));
  EXPECT_EQ(std::vector<uint8_t>(first, first + 4), std::vector<uint8_t>(kMagics[0].bytes, kMagics[0].bytes + 4));
}

}  // namespace filemagictest
