// Container files: the writer, the opener's checks, the chunk reader and its
// per-thread cache, and the container queries.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>

#include "../support/RunOnEngineThread.h"
#include "ArchiveTestSupport.h"
#include "StreamTestSupport.h"
#include "core/Blowfish.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/ContainerCache.h"
#include "resources/ContainerCompression.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ContainerWriter.h"
#include "resources/DataStreamContainer.h"

using namespace arctest;

namespace {

class ContainerFileTest : public ::testing::Test {
 protected:
  // The services the engine starts before any container is read or written.
  void SetUp() override {
    JobMemory::Create();
    ThreadPool::CreateDefaultPools(4);
    JobRequestProcessor::Create();
    AsyncStreamManager::Create();
    Blowfish::InitSharedInstance();
  }
  void TearDown() override {
    AsyncStreamManager::Destroy();
    JobRequestProcessor::Destroy();
    ThreadPool::DestroyDefaultPools();
    JobMemory::Destroy();
    Blowfish::ReleaseInstance();
  }

  // Writes `data` with the engine's writer; the container's bytes.
  static Bytes Write(const Bytes& data, bool compress, bool encipher, uint32_t chunkSize = kContainerChunkSize,
                     uint64_t* pTotal = nullptr) {
    Bytes source = data;
    Ptr<streamtest::RecordingStream> destination(new streamtest::RecordingStream());
    ContainerWriteParams params;
    params.mpDestination = destination;
    params.mpSource = CreateBufferStream(Symbol("source"), source.data(), source.size());
    params.mChunkSize = chunkSize;
    params.mbCompress = compress;
    params.mbEncipher = encipher;
    const uint64_t total = WriteContainer(params);
    if (pTotal) *pTotal = total;
    return destination->mBytes;
  }

  // Opens container bytes held by the caller.
  static Ptr<DataStream> Open(Bytes& bytes, uint64_t* pSize = nullptr) {
    return OpenContainer(CreateBufferStream(Symbol("container"), bytes.data(), bytes.size()), 0, pSize);
  }

  // The container opens and its data reads back as `data`, in one read.
  static void ExpectReadsBack(Bytes& file, const Bytes& data) {
    Ptr<DataStream> stream = Open(file);
    ASSERT_TRUE(stream);
    Bytes read;
    ASSERT_TRUE(ReadBytes(*stream, 0, static_cast<uint32_t>(data.size()), read));
    EXPECT_TRUE(read == data);
  }

  static Bytes Padded(Bytes data, uint32_t chunkSize) {
    data.resize((data.size() + chunkSize - 1) / chunkSize * chunkSize, 0);
    return data;
  }
};

}  // namespace

// Every form written by the engine reads back whole, with the stated header.
TEST_F(ContainerFileTest, EveryFormRoundTrips) {
  struct Case {
    const char* mLabel;
    bool mbCompress, mbEncipher;
    size_t mSize;
    uint32_t mMagic;
  };
  const Case cases[] = {
      {"plain", false, false, 5, kContainerMagicPlain},
      {"plain large", false, false, 200000, kContainerMagicPlain},
      {"compressed", true, false, 100000, kContainerMagicCompressed},
      {"compressed exact chunks", true, false, 3 * 65536, kContainerMagicCompressed},
      {"compressed one byte", true, false, 1, kContainerMagicCompressed},
      {"enciphered", true, true, 300001, kContainerMagicEnciphered},
      {"enciphered without compression", false, true, 70000, kContainerMagicEnciphered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mLabel);
    const Bytes data = TextLike(c.mSize);
    uint64_t total = 0;
    Bytes file = Write(data, c.mbCompress, c.mbEncipher, kContainerChunkSize, &total);
    ASSERT_EQ(total, file.size());
    EXPECT_EQ(GetU32(file, 0), c.mMagic);
    uint64_t size = 0;
    Ptr<DataStream> stream = Open(file, &size);
    ASSERT_TRUE(stream);
    Bytes expected = data;
    if (c.mMagic == kContainerMagicPlain) {
      EXPECT_EQ(size, data.size());
    } else {
      const uint32_t n = GetU32(file, 8);
      EXPECT_EQ(GetU32(file, 4), kContainerChunkSize);
      EXPECT_EQ(n, (data.size() + 65535) / 65536);
      EXPECT_EQ(GetU64(file, 12), 8ull * n + 20);      // the first chunk right after the table
      EXPECT_EQ(GetU64(file, 12 + 8ull * n), total);   // the last offset is the size
      EXPECT_EQ(size, total);
      expected = Padded(data, kContainerChunkSize);
    }
    EXPECT_EQ(stream->GetSize(), expected.size());
    Bytes read;
    ASSERT_TRUE(ReadBytes(*stream, 0, static_cast<uint32_t>(expected.size()) + 10, read));
    EXPECT_TRUE(read == expected);
  }
}

// More chunks in flight than the stream manager has request slots: the
// chunks it cannot take are read on the writing thread.
TEST_F(ContainerFileTest, ManySmallChunksInFlight) {
  const Bytes data = TextLike(3 << 20, 21);
  uint64_t total = 0;
  Bytes file = Write(data, true, true, 512, &total);
  ASSERT_NE(total, 0u);
  EXPECT_EQ(GetU32(file, 8), 6144u);
  ExpectReadsBack(file, data);
}

TEST_F(ContainerFileTest, HeaderEdgeCases) {
  // 100,000 bytes: two chunks, the first at 36, zeros after the data.
  Bytes file = Write(TextLike(100000), true, false);
  EXPECT_EQ(GetU32(file, 8), 2u);
  EXPECT_EQ(GetU64(file, 12), 36u);
  Ptr<DataStream> stream = Open(file);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetSize(), 131072u);
  Bytes tail;
  ASSERT_TRUE(ReadBytes(*stream, 100000, 40000, tail));
  EXPECT_EQ(tail, Bytes(31072, 0));

  // An empty source: 20 bytes whose one offset is 20.
  uint64_t total = 0;
  Bytes empty = Write(Bytes(), true, false, kContainerChunkSize, &total);
  EXPECT_EQ(total, 20u);
  ASSERT_EQ(empty.size(), 20u);
  EXPECT_EQ(GetU32(empty, 8), 0u);
  EXPECT_EQ(GetU64(empty, 12), 20u);
  Ptr<DataStream> emptyStream = Open(empty);
  ASSERT_TRUE(emptyStream);
  EXPECT_EQ(emptyStream->GetSize(), 0u);

  // "KVCN" of 5 bytes: a 5-byte window at offset 12; of 0 bytes: an empty stream.
  Bytes plain = MakePlain({1, 2, 3, 4, 5});
  plain.push_back(99);  // not part of the container
  uint64_t size = 0;
  Ptr<DataStream> window = Open(plain, &size);
  ASSERT_TRUE(window);
  EXPECT_EQ(size, 5u);
  Bytes read;
  ASSERT_TRUE(ReadBytes(*window, 0, 10, read));
  EXPECT_EQ(read, Bytes({1, 2, 3, 4, 5}));
  Bytes plainEmpty = MakePlain({});
  plainEmpty.push_back(99);
  Ptr<DataStream> none = Open(plainEmpty);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetSize(), 0u);  // not "to the end of the file"
}

TEST_F(ContainerFileTest, ChunksAreStoredRawUnlessCompressionHelps) {
  Bytes noise = Write(Noise(3 * 65536), true, false);
  const uint32_t n = GetU32(noise, 8);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(GetU64(noise, 20 + 8 * i) - GetU64(noise, 12 + 8 * i), 65536u);
  EXPECT_FALSE(IsContainerCompressed(Open(noise)));
  Bytes text = Write(TextLike(3 * 65536), true, false);
  EXPECT_LT(GetU64(text, 20) - GetU64(text, 12), 65536u);
  EXPECT_TRUE(IsContainerCompressed(Open(text)));
}

// "KVCE" enciphers whole 8-byte blocks of each stored chunk and leaves the
// rest plain: a 1,003-byte chunk keeps its last 3 bytes.
TEST_F(ContainerFileTest, EncipheringLeavesTheTailPlain) {
  const Bytes data = Noise(1003);
  Bytes file = Write(data, false, true, 1003);
  const size_t start = GetU64(file, 12);
  ASSERT_EQ(GetU64(file, 20) - start, 1003u);
  EXPECT_FALSE(std::equal(data.begin(), data.begin() + 1000, file.begin() + start));
  EXPECT_TRUE(std::equal(data.begin() + 1000, data.end(), file.begin() + start + 1000));
  Ptr<DataStream> stream = Open(file);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(IsContainerEnciphered(stream));
  Bytes read;
  ASSERT_TRUE(ReadBytes(*stream, 0, 1003, read));
  EXPECT_EQ(read, data);
}

// Containers made by another encoder (best compression, own enciphering) read
// the same, at every offset and size, through windows too.
TEST_F(ContainerFileTest, RangesReadThroughChunksAndWindows) {
  const Bytes data = TextLike(5 * 4096 + 123, 3);
  for (bool encipher : {false, true}) {
    SCOPED_TRACE(encipher ? "KVCE" : "KVCZ");
    Bytes file = MakeChunked(data, 4096, encipher);
    Ptr<DataStream> stream = Open(file);
    ASSERT_TRUE(stream);
    const Bytes expected = Padded(data, 4096);
    struct Range {
      uint64_t mOffset;
      uint32_t mSize;
    };
    const Range ranges[] = {{0, 1}, {10, 10}, {4090, 12}, {4096, 4096}, {100, 3 * 4096}, {0, 6 * 4096},
                            {6 * 4096 - 5, 100}, {6 * 4096, 10}, {1 << 30, 10}, {777, 0}};
    for (const Range& r : ranges) {
      SCOPED_TRACE(r.mOffset);
      Bytes read;
      ASSERT_TRUE(ReadBytes(*stream, r.mOffset, r.mSize, read));
      const uint64_t from = std::min<uint64_t>(r.mOffset, expected.size());
      const uint64_t to = std::min<uint64_t>(r.mOffset + r.mSize, expected.size());
      EXPECT_TRUE(read == Bytes(expected.begin() + from, expected.begin() + to));
    }
    // A window of a window reads from the same implementation at the summed offset.
    Ptr<DataStream> outer = stream->GetWindow(4000, 10000);
    Ptr<DataStream> inner = outer->GetWindow(50, 0);
    EXPECT_EQ(inner->GetSize(), 9950u);
    Bytes read;
    ASSERT_TRUE(ReadBytes(*inner, 9900, 500, read));
    EXPECT_TRUE(read == Bytes(expected.begin() + 13950, expected.begin() + 14000));
  }
}

// Small reads inside one chunk decode it once: the second read is served by
// the thread's cache without touching the source.
TEST_F(ContainerFileTest, SmallReadsDecodeAChunkOnce) {
  const Bytes data = TextLike(3 * 65536);
  Ptr<CountingStream> source(new CountingStream(MakeChunked(data, 65536, true)));
  Ptr<DataStream> stream = OpenContainer(source, 0, nullptr);
  ASSERT_TRUE(stream);
  const int32_t afterOpen = source->mReads.load();
  Bytes first, second;
  ASSERT_TRUE(ReadBytes(*stream, 70000, 10, first));
  const int32_t afterFirst = source->mReads.load();
  EXPECT_EQ(afterFirst, afterOpen + 1);
  ASSERT_TRUE(ReadBytes(*stream, 70010, 10, second));
  EXPECT_EQ(source->mReads.load(), afterFirst);
  EXPECT_TRUE(first == Bytes(data.begin() + 70000, data.begin() + 70010));
  EXPECT_TRUE(second == Bytes(data.begin() + 70010, data.begin() + 70020));
}

// Closing the last stream of a container lets the cache drop its chunks, so
// the implementation (and with it the source) is released.
TEST_F(ContainerFileTest, ClosingTheLastStreamReleasesCachedChunks) {
  Ptr<CountingStream> source(new CountingStream(MakeChunked(TextLike(200000), 65536, false)));
  const int32_t before = source->GetRefCount();
  {
    Ptr<DataStream> stream = OpenContainer(source, 0, nullptr);
    Ptr<DataStream> window = stream->GetWindow(1000, 0);
    Bytes read;
    ASSERT_TRUE(ReadBytes(*window, 5, 10, read));
    ASSERT_TRUE(ReadBytes(*stream, 131072 + 7, 10, read));
    ContainerCache* cache = ContainerCache::GetCurrent();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetListedCount(), ContainerCache::kEntryCount);
    EXPECT_GT(source->GetRefCount(), before);
    stream = nullptr;
    ASSERT_TRUE(ReadBytes(*window, 5, 10, read));  // the window still holds the implementation
  }
  EXPECT_EQ(source->GetRefCount(), before);
}

// Another writer's chunks may be larger than the engine's 64 KiB cache
// entries, up to the header's limit: whole reads, reads that take part of one
// chunk or straddle two, and every form read back.
TEST_F(ContainerFileTest, ChunksLargerThanACacheEntryRead) {
  for (uint32_t chunkSize : {0x10001u, 0x20000u, 0x100000u - 1}) {
    for (bool encipher : {false, true}) {
      SCOPED_TRACE(testing::Message() << "chunk size " << chunkSize << (encipher ? " enciphered" : ""));
      const Bytes data = TextLike(2 * chunkSize + 1000, 7);
      Bytes file = MakeChunked(data, chunkSize, encipher);
      Ptr<DataStream> stream = Open(file);
      ASSERT_TRUE(stream);
      const Bytes expected = Padded(data, chunkSize);
      EXPECT_EQ(stream->GetSize(), expected.size());
      struct Range {
        uint64_t mOffset;
        uint32_t mSize;
      };
      for (const Range& r : {Range{0, static_cast<uint32_t>(expected.size())}, Range{10, 100},
                             Range{chunkSize - 50, 100}, Range{chunkSize + 1000, chunkSize}}) {
        Bytes read;
        ASSERT_TRUE(ReadBytes(*stream, r.mOffset, r.mSize, read)) << r.mOffset;
        ASSERT_EQ(read.size(), r.mSize);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin() + r.mOffset)) << r.mOffset;
      }
    }
  }
  // The engine's writer may be asked for such chunks too; its own files keep 64 KiB.
  const Bytes data = TextLike(300000, 9);
  Bytes file = Write(data, true, false, 0x20000);
  EXPECT_EQ(GetU32(file, 4), 0x20000u);
  ExpectReadsBack(file, data);
}

TEST_F(ContainerFileTest, OpenerRejectsBadHeaders) {
  const Bytes good = MakeChunked(TextLike(3 * 4096), 4096, false);
  auto withU32 = [&](size_t at, uint32_t value) {
    Bytes b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  auto withU64 = [&](size_t at, uint64_t value) {
    Bytes b = good;
    std::memcpy(b.data() + at, &value, 8);
    return b;
  };
  const uint64_t o1 = GetU64(good, 20), end = GetU64(good, 36);
  struct Case {
    const char* mLabel;
    Bytes mBytes;
  };
  const std::vector<Case> cases = {
      {"other magic", withU32(0, 0x4B564358u)},
      {"chunk size 0x100000", withU32(4, 0x100000)},
      {"chunk count 0x100000", withU32(8, 0x100000)},
      {"chunk count beyond the file", withU32(8, 0xFFFFF)},
      {"first offset not right after the table", withU64(12, 40)},
      {"offsets descending", withU64(28, o1 - 1)},
      {"chunk longer than C", ChunkedFromStored(kContainerMagicCompressed, 4096, {Bytes(4097, 1)})},
      {"last offset beyond the file", withU64(36, end + 1)},
      {"truncated offsets", Bytes(good.begin(), good.begin() + 30)},
      {"truncated header", Bytes(good.begin(), good.begin() + 6)},
      {"empty file", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mLabel);
    Bytes bytes = c.mBytes;
    EXPECT_FALSE(Open(bytes));
  }
  Bytes intact = good;
  EXPECT_TRUE(Open(intact));
}

// A damaged chunk fails the read, never hands out garbage, and is not kept in
// the cache; intact chunks still read.
TEST_F(ContainerFileTest, CorruptChunkFailsTheRead) {
  const Bytes data = TextLike(3 * 4096);
  for (bool encipher : {false, true}) {
    SCOPED_TRACE(encipher ? "KVCE" : "KVCZ");
    Bytes file = MakeChunked(data, 4096, encipher);
    const uint64_t start = GetU64(file, 20), stop = GetU64(file, 28);  // chunk 1
    ASSERT_LT(stop - start, 4096u);
    for (uint64_t i = start; i < stop; ++i) file[i] ^= 0x5A;
    Ptr<DataStream> stream = Open(file);
    ASSERT_TRUE(stream);
    Bytes read;
    EXPECT_FALSE(ReadBytes(*stream, 0, 3 * 4096, read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(ReadBytes(*stream, 4096 + 10, 10, read));  // a few bytes of the bad chunk
    EXPECT_FALSE(ReadBytes(*stream, 4096 + 20, 10, read));  // still not served from the cache
    ASSERT_TRUE(ReadBytes(*stream, 2 * 4096 + 5, 100, read));
    EXPECT_TRUE(read == Bytes(data.begin() + 2 * 4096 + 5, data.begin() + 2 * 4096 + 105));
  }
  // A chunk that inflates to fewer than C bytes is corrupt too.
  Bytes shortChunk = ChunkedFromStored(kContainerMagicCompressed, 4096, {DeflateRaw(Bytes(4000, 'x'))});
  Ptr<DataStream> stream = Open(shortChunk);
  ASSERT_TRUE(stream);
  Bytes read;
  EXPECT_FALSE(ReadBytes(*stream, 0, 4096, read));
  // A source that fails under the chunk fails the read.
  Ptr<CountingStream> failing(new CountingStream(MakeChunked(data, 4096, false)));
  failing->mFailFrom = GetU64(failing->mBytes, 28);
  Ptr<DataStream> onFailing = OpenContainer(failing, 0, nullptr);
  ASSERT_TRUE(onFailing);
  EXPECT_FALSE(ReadBytes(*onFailing, 0, 3 * 4096, read));
  EXPECT_TRUE(ReadBytes(*onFailing, 0, 4096, read));
}

TEST_F(ContainerFileTest, WriterReportsFailure) {
  Bytes data = TextLike(5 * 65536);
  // A source that cannot be read past its third chunk.
  Ptr<CountingStream> source(new CountingStream(data));
  source->mFailFrom = 2 * 65536 + 100;
  Ptr<streamtest::RecordingStream> destination(new streamtest::RecordingStream());
  ContainerWriteParams params;
  params.mpDestination = destination;
  params.mpSource = source;
  params.mbCompress = true;
  EXPECT_EQ(WriteContainer(params), 0u);
  // A destination that refuses writes, or takes only part of one.
  source->mFailFrom = UINT64_MAX;
  for (bool refuse : {true, false}) {
    destination->mbFailWrites = refuse;
    destination->mMaxPerWrite = refuse ? UINT32_MAX : 1000;
    params.mbCompress = true;
    EXPECT_EQ(WriteContainer(params), 0u);
    params.mbCompress = false;  // the plain form too
    EXPECT_EQ(WriteContainer(params), 0u);
  }
  // Chunk sizes a reader would refuse are not written.
  destination->mbFailWrites = false;
  destination->mMaxPerWrite = UINT32_MAX;
  params.mbCompress = true;
  for (uint32_t chunkSize : {0u, 0x100000u}) {
    params.mChunkSize = chunkSize;
    EXPECT_EQ(WriteContainer(params), 0u);
  }
}

TEST_F(ContainerFileTest, WritesToContainerStreamsFail) {
  Bytes file = Write(TextLike(1000), true, false);
  Ptr<DataStream> stream = Open(file);
  ASSERT_TRUE(stream);
  uint32_t processed = 1;
  uint8_t byte = 0;
  EXPECT_FALSE(streamtest::WriteAt(*stream, 0, &byte, 1, &processed));
  EXPECT_EQ(processed, 0u);
  DataStreamInfo info;
  stream->GetInfo(info);
  EXPECT_EQ(info.mDeviceClass, uint32_t(eDataStreamDevice_Composite));
  EXPECT_EQ(info.mUnderlyingClass, uint32_t(eDataStreamDevice_Memory));
}

TEST_F(ContainerFileTest, EstimateStoredBytesWeighsChunks) {
  Bytes file = MakeChunked(Bytes(2 * 4096, 'a'), 4096, false);  // two tiny stored chunks
  const uint64_t m0 = GetU64(file, 20) - GetU64(file, 12), m1 = GetU64(file, 28) - GetU64(file, 20);
  Ptr<DataStream> stream = Open(file);
  struct Case {
    uint64_t mOffset, mSize, mExpected;
  };
  const Case cases[] = {
      {0, 4096, m0}, {0, 8192, m0 + m1}, {2048, 4096, 2048 * m0 / 4096 + 2048 * m1 / 4096}, {8192, 100, 0}};
  for (const Case& c : cases) EXPECT_EQ(EstimateStoredBytes(stream, c.mOffset, c.mSize), c.mExpected);
  Bytes plain(100);
  EXPECT_EQ(EstimateStoredBytes(streamtest::StreamOver(plain), 10, 77), 77u);
  EXPECT_FALSE(IsContainerEnciphered(streamtest::StreamOver(plain)));
  EXPECT_FALSE(LoadContainerIntoMemory(streamtest::StreamOver(plain)));
}

// With the container in memory, reads no longer touch the source; released,
// they do again.
TEST_F(ContainerFileTest, ContainerMemoryCopy) {
  const Bytes data = TextLike(4 * 4096);
  Ptr<CountingStream> source(new CountingStream(MakeChunked(data, 4096, true)));
  Ptr<DataStream> stream = OpenContainer(source, 0, nullptr);
  ASSERT_TRUE(LoadContainerIntoMemory(stream));
  const int32_t loaded = source->mReads.load();
  Bytes read;
  ASSERT_TRUE(ReadBytes(*stream, 0, 4 * 4096, read));
  EXPECT_TRUE(read == data);
  EXPECT_EQ(source->mReads.load(), loaded);
  ASSERT_TRUE(ReleaseContainerMemory(stream));
  ASSERT_TRUE(ReadBytes(*stream, 0, 4 * 4096, read));
  EXPECT_TRUE(read == data);
  EXPECT_GT(source->mReads.load(), loaded);
}

// A compressed container stored inside another (a compressed section of a
// file in a compressed archive) reads through both at once.
TEST_F(ContainerFileTest, NestedContainersRead) {
  const Bytes inner = TextLike(10 * 4096 + 17, 9);
  Bytes innerFile = MakeChunked(inner, 4096, false);
  Bytes outerData = Noise(5000);
  const uint64_t at = outerData.size();
  outerData.insert(outerData.end(), innerFile.begin(), innerFile.end());
  Bytes outerFile = MakeChunked(outerData, 8192, true);
  Ptr<DataStream> outer = Open(outerFile);
  ASSERT_TRUE(outer);
  Ptr<DataStream> nested = OpenContainer(outer, at, nullptr);
  ASSERT_TRUE(nested);
  Bytes read;
  ASSERT_TRUE(ReadBytes(*nested, 3, static_cast<uint32_t>(inner.size()), read));
  Bytes expected(inner.begin() + 3, inner.end());
  expected.insert(expected.end(), 3, 0);  // the padding of the inner container's last chunk
  EXPECT_TRUE(read == expected);
}

// Many threads read one container through their own caches and streams.
TEST_F(ContainerFileTest, ThreadsShareAnImplementation) {
  const Bytes data = TextLike(40 * 4096, 5);
  Bytes file = MakeChunked(data, 4096, true);
  Ptr<DataStream> stream = Open(file);
  ASSERT_TRUE(stream);
  std::atomic<int32_t> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      RunOnEngineThread(0, [&, t] {
        Ptr<DataStream> mine = stream->GetWindow(0, 0);
        uint32_t state = 17u + t;
        for (int i = 0; i < 400; ++i) {
          state = state * 1664525u + 1013904223u;
          const uint64_t offset = (state >> 8) % data.size();
          const uint32_t size = (state & 1) ? 37 : 5000;
          Bytes read;
          if (!ReadBytes(*mine, offset, size, read) ||
              read != Bytes(data.begin() + offset, data.begin() + std::min<uint64_t>(offset + size, data.size())))
            mismatches.fetch_add(1);
        }
      });
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Without the engine's services, reads, compression and decodes all run on
// the calling thread.
TEST_F(ContainerFileTest, WorksWithoutEngineServices) {
  AsyncStreamManager::Destroy();
  ThreadPool::DestroyDefaultPools();
  JobMemory::Destroy();
  const Bytes data = TextLike(5 * 65536 + 3);
  Bytes file = Write(data, true, true);
  Ptr<DataStream> stream = Open(file);
  ASSERT_TRUE(stream);
  Bytes read;
  ASSERT_TRUE(ReadBytes(*stream, 1, static_cast<uint32_t>(data.size()) - 1, read));
  EXPECT_TRUE(read == Bytes(data.begin() + 1, data.end()));
}

TEST_F(ContainerFileTest, RawDeflateCodecs) {
  const Bytes text = TextLike(65536);
  Bytes packed(65536);
  uint32_t length = static_cast<uint32_t>(packed.size());
  ASSERT_TRUE(CompressRawDeflate(packed.data(), length, text.data(), 65536));
  EXPECT_LT(length, 65536u);
  Bytes out(65536);
  EXPECT_TRUE(InflateRaw(out.data(), 65536, packed.data(), length));
  EXPECT_TRUE(out == text);
  EXPECT_FALSE(InflateRaw(out.data(), 65535, packed.data(), length));  // more data than expected
  EXPECT_FALSE(InflateRaw(out.data(), 65536, packed.data(), length / 2));  // cut short
  const Bytes noise = Noise(65536);
  length = 1000;
  EXPECT_FALSE(CompressRawDeflate(packed.data(), length, noise.data(), 65536));  // does not fit
}
