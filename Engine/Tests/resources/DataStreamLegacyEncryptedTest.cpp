// The legacy enciphered stream: the block scheme of each kind undone on read.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "core/Blowfish.h"
#include "resources/DataStreamLegacyEncrypted.h"

using namespace arctest;

namespace {

constexpr uint32_t kHeaderBytes = 12;

// The block scheme of each kind, as the old files were written: literal
// values, so that a changed scheme fails here rather than misreading files.
struct Scheme {
  int32_t kind;
  uint32_t blockSize;
  uint32_t cipherPeriod;
  uint32_t plainPeriod;
};
constexpr Scheme kSchemes[] = {
    {1, 128, 64, 100},
    {2, 256, 64, 100},
    {3, 64, 64, 100},  // every kind but 1 and 2
    {9, 64, 64, 100},
};

class LegacyEncryptedTest : public ::testing::Test {
 protected:
  void SetUp() override { Blowfish::InitSharedInstance(); }
  void TearDown() override { Blowfish::ReleaseInstance(); }

  // The tests' own scrambler: a plain header, then the body block by block.
  static Bytes Scramble(const Bytes& header, const Bytes& body, const Scheme& scheme) {
    const uint32_t blockSize = scheme.blockSize, cipherPeriod = scheme.cipherPeriod, plainPeriod = scheme.plainPeriod;
    Bytes out = header;
    for (size_t at = 0, k = 0; at < body.size(); at += blockSize, ++k) {
      Bytes block(body.begin() + at, body.begin() + std::min(body.size(), at + blockSize));
      if (block.size() == blockSize) {
        if (k % cipherPeriod == 0)
          Encipher(block);
        else if (k % plainPeriod != 0)
          for (uint8_t& b : block) b = static_cast<uint8_t>(~b);
      }
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  static Ptr<DataStream> Over(Ptr<DataStream> source, int32_t kind) {
    return Ptr<DataStream>(new DataStreamLegacyEncrypted(source, source->GetResourceAddress(), Blowfish::GetInstance(),
                                                         kind, kHeaderBytes));
  }
};

}  // namespace

TEST_F(LegacyEncryptedTest, EachKindReadsBackWholeAndByteByByte) {
  for (const Scheme& scheme : kSchemes) {
    const int32_t kind = scheme.kind;
    SCOPED_TRACE(kind);
    uint32_t blockSize, cipherPeriod, plainPeriod;
    DataStreamLegacyEncrypted::GetBlockScheme(kind, blockSize, cipherPeriod, plainPeriod);
    EXPECT_EQ(blockSize, scheme.blockSize);
    EXPECT_EQ(cipherPeriod, scheme.cipherPeriod);
    EXPECT_EQ(plainPeriod, scheme.plainPeriod);
    ASSERT_LE(blockSize, DataStreamLegacyEncrypted::kMaxBlockSize);
    blockSize = scheme.blockSize;
    const Bytes header = TextLike(kHeaderBytes, 2);
    const Bytes body = TextLike(130 * blockSize + 37, 4);  // blocks 0, 64, 128 enciphered; 100 plain; a short tail
    Bytes file = Scramble(header, body, scheme);
    // The three treatments all occur: block 1 inverted, block 64 enciphered, block 100 plain.
    for (uint32_t k : {1u, 64u}) EXPECT_NE(file[kHeaderBytes + k * blockSize], body[k * blockSize]);
    EXPECT_EQ(file[kHeaderBytes + 100 * blockSize], body[100 * blockSize]);

    Bytes whole = header;
    whole.insert(whole.end(), body.begin(), body.end());
    Ptr<DataStream> stream = Over(CreateBufferStream(Symbol("legacy"), file.data(), file.size()), kind);
    EXPECT_EQ(stream->GetSize(), file.size());
    Bytes read;
    ASSERT_TRUE(ReadBytes(*stream, 0, static_cast<uint32_t>(whole.size()) + 100, read));
    EXPECT_TRUE(read == whole);

    Bytes bytewise;
    for (uint64_t at = 0; at < whole.size(); ++at) {
      Bytes one;
      ASSERT_TRUE(ReadBytes(*stream, at, 1, one));
      ASSERT_EQ(one.size(), 1u);
      bytewise.push_back(one[0]);
    }
    EXPECT_TRUE(bytewise == whole);

    // Inside the short last block, asking for more: only what remains.
    const uint64_t lastStart = kHeaderBytes + 130ull * blockSize + 30;
    ASSERT_TRUE(ReadBytes(*stream, lastStart, 1000, read));
    EXPECT_TRUE(read == Bytes(whole.begin() + lastStart, whole.end()));
    ASSERT_TRUE(ReadBytes(*stream, whole.size() + 5, 10, read));
    EXPECT_TRUE(read.empty());
  }
}

TEST_F(LegacyEncryptedTest, SourceErrorsFailAndWritesAreRefused) {
  const Bytes body = TextLike(4 * 128);
  Ptr<CountingStream> source(new CountingStream(Scramble(TextLike(kHeaderBytes), body, kSchemes[0])));
  source->mFailFrom = kHeaderBytes + 2 * 128;
  Ptr<DataStream> stream = Over(source, 1);
  Bytes read;
  EXPECT_TRUE(ReadBytes(*stream, kHeaderBytes, 100, read));
  EXPECT_FALSE(ReadBytes(*stream, kHeaderBytes, 4 * 128, read));
  EXPECT_EQ(read.size(), 2u * 128);  // what was delivered before the failure
  DataStreamOp op;
  op.mpBuffer = read.data();
  op.mSize = 1;
  EXPECT_FALSE(stream->Write(op));
  EXPECT_EQ(op.mProcessed, 0u);
  DataStreamInfo info;
  stream->GetInfo(info);
  EXPECT_EQ(info.mSize, source->mBytes.size());
  EXPECT_EQ(info.mFlags, 0u);
}
