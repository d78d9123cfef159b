/*
 * Exercises the in-memory stream kinds through the factories and the shared ReadAt and WriteAt
 * helpers: paged memory streams, null streams, buffer streams with their windows, and cached
 * streams laid over a source. Data usually goes in with WriteAt and comes back with ReadAt, and
 * the bytes, the processed count and the size are then compared. Shared pages go through one
 * static pool that outlives the streams and the tests, so a test that needs an exact free count
 * empties the pool first. Scope matters throughout: closing a block drops the stream, which is
 * what hands its pages back before the next step looks at them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/base/JobMemory.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamCached.h"
#include "resources/DataStreamMemory.h"
#include "resources/DataStreamNull.h"
#include "StreamTestSupport.h"

using namespace streamtest;

namespace {

// Gives null when the stream is of another type or is itself null, so it doubles as a type check.
// Callers that dereference the result directly must know that the stream is a memory stream.
DataStreamMemory* AsMemory(const Ptr<DataStream>& stream) { return dynamic_cast<DataStreamMemory*>(stream.get()); }

}  // namespace

// --- Memory streams ----------------------------------------------------------------------------------

TEST(DataStreamMemory, FactoryChecksModeAndPageSize) {
  // The refused rows are a zero page size on the heap, a size of 2^32, and modes -1 and 3, which
  // lie just outside the valid 0 to 2. With shared pages the requested size is ignored, so zero is
  // accepted there. actualPageSize is not looked at in rows where made is false.
  struct Case {
    uint64_t pageSize;
    int32_t mode;
    bool made;
    uint64_t actualPageSize;
  } cases[] = {
      {0x40000, eMemoryStreamAlloc_JobMemory, true, 0x40000},
      {0x10000, eMemoryStreamAlloc_MainHeap, true, 0x10000},
      {4096, eMemoryStreamAlloc_SharedPages, true, 0x80000},  // shared pages are always 512 KiB
      {0, eMemoryStreamAlloc_SharedPages, true, 0x80000},
      {3000, eMemoryStreamAlloc_MainHeap, true, 4096},         // rounded up to a power of two
      {0, eMemoryStreamAlloc_MainHeap, false, 0},
      {0x100000000ull, eMemoryStreamAlloc_MainHeap, false, 0},
      {4096, -1, false, 0},
      {4096, 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pageSize << " mode " << c.mode);
    Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), c.pageSize, c.mode);
    // Must stop the test on a mismatch, since the lines below dereference the stream.
    ASSERT_EQ(static_cast<bool>(stream), c.made);
    if (!c.made) continue;
    EXPECT_EQ(AsMemory(stream)->GetPageSize(), c.actualPageSize);
    EXPECT_EQ(stream->mResourceAddress, ResourceAddress(Symbol("m"), kMemoryStreamScheme));
    DataStreamInfo info;
    stream->GetInfo(info);
    EXPECT_EQ(info.mSize, 0u);
    EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_Memory);
  }
}

TEST(DataStreamMemory, WritesAndReadsAcrossPageBoundaries) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    // Mode 2 uses shared pages and ignores the 64 asked for, so the offsets have to be scaled to
    // its real page size or the accesses would stay inside one page.
    const uint64_t page = mode == 2 ? 0x80000 : 64;
    Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 64, mode);
    // With 64-byte pages this is 209 bytes written at offset 5, ending at 214, so the write starts
    // inside page 0 and ends inside page 3.
    const std::vector<uint8_t> data = Pattern(page * 3 + 17);
    EXPECT_TRUE(WriteAt(*stream, 5, data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(stream->GetSize(), data.size() + 5);
    const ReadResult all = ReadAt(*stream, 5, static_cast<uint32_t>(data.size()));
    EXPECT_TRUE(all.mbResult);
    EXPECT_EQ(all.mBytes, data);
    const ReadResult middle = ReadAt(*stream, page * 2 - 3, 50);  // across a page boundary
    // The data starts at stream offset 5, so stream offset 2 * page - 3 is data index 2 * page -
    // 8. With 64-byte pages the read covers 125 to 174 and crosses the boundary at 128.
    EXPECT_EQ(middle.mBytes, Pattern(50, page * 2 - 8));
    const ReadResult past = ReadAt(*stream, data.size(), 100);  // the last 5 bytes, then the end
    EXPECT_EQ(past.mProcessed, 5u);
    EXPECT_EQ(ReadAt(*stream, data.size() + 5, 10).mProcessed, 0u);
    // Memory streams refuse truncation, even to zero and with data present.
    EXPECT_FALSE(stream->Truncate(0));
  }
}

TEST(DataStreamMemory, JobMemoryPagesComeFromTheJobHeapWhenThereIsOne) {
  ASSERT_NE(JobMemory::Create(), nullptr);
  const uint32_t before = JobMemory::Get()->GetPeakRegionBytes();
  {
    Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 4096, eMemoryStreamAlloc_JobMemory);
    const std::vector<uint8_t> data = Pattern(3 * 4096);
    EXPECT_TRUE(WriteAt(*stream, 0, data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(ReadAt(*stream, 0, static_cast<uint32_t>(data.size())).mBytes, data);
    // The peak is compared, not the current use, so three pages of 4096 must raise it by at least
    // 12288 bytes. If the pages came from the main heap the peak would not move.
    EXPECT_GE(JobMemory::Get()->GetPeakRegionBytes(), before + 3 * 4096);
  }
  JobMemory::Destroy();  // the stream gave its pages back first
  // Without job memory the same mode still works, from the main heap.
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 4096, eMemoryStreamAlloc_JobMemory);
  const std::vector<uint8_t> data = Pattern(100);
  EXPECT_TRUE(WriteAt(*stream, 0, data.data(), 100));
  EXPECT_EQ(ReadAt(*stream, 0, 100).mBytes, data);
}

TEST(DataStreamMemory, NeverWrittenBytesReadAsZeros) {
  const uint64_t page = 4096;
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), page, eMemoryStreamAlloc_MainHeap);
  const std::vector<uint8_t> data = Pattern(10);
  // Starts 100 bytes into page 2, at offset 8292, which leaves pages 0 and 1 as holes and puts the
  // size at 8302.
  EXPECT_TRUE(WriteAt(*stream, 2 * page + 100, data.data(), 10));
  EXPECT_EQ(stream->GetSize(), 2 * page + 110);
  // Only the page that was touched is allocated; the count is of real pages, not of the range the
  // size spans.
  EXPECT_EQ(AsMemory(stream)->GetPageCount(), 1u);

  // Two pages that were never allocated, and the unwritten head of the third.
  const ReadResult r = ReadAt(*stream, 0, static_cast<uint32_t>(2 * page + 110), 0xAA);
  EXPECT_TRUE(r.mbResult);
  // Holes count as bytes read: 8302 are reported although only 10 were ever written.
  EXPECT_EQ(r.mProcessed, 2 * page + 110);
  for (uint64_t i = 0; i < 2 * page + 100; ++i) ASSERT_EQ(r.mBytes[i], 0) << i;
  EXPECT_EQ(std::vector<uint8_t>(r.mBytes.end() - 10, r.mBytes.end()), data);
}

TEST(DataStreamMemory, RecycledSharedPagesNeverShowAnEarlierStreamsBytes) {
  {
    Ptr<DataStream> first = CreateMemoryStream(Symbol("a"), 0, eMemoryStreamAlloc_SharedPages);
    // A whole page of a nonzero value, so that any byte left uncleared when the page is reused
    // shows up.
    const std::vector<uint8_t> full(MemoryStreamPagePool::kPageSize, 0x5A);
    EXPECT_TRUE(WriteAt(*first, 0, full.data(), static_cast<uint32_t>(full.size())));
  }
  // A lower bound rather than an exact count, because earlier tests may have left pages in the
  // pool.
  EXPECT_GE(MemoryStreamPagePool::GetFreePageCount(), 1u);
  Ptr<DataStream> second = CreateMemoryStream(Symbol("b"), 0, eMemoryStreamAlloc_SharedPages);
  const uint8_t one = 7;
  EXPECT_TRUE(WriteAt(*second, 1000, &one, 1));
  const ReadResult r = ReadAt(*second, 0, 1001, 0xAA);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(r.mBytes[i], 0) << i;
  EXPECT_EQ(r.mBytes[1000], 7);
  // The bytes past the size are inside the page but outside the stream.
  EXPECT_EQ(ReadAt(*second, 1001, 10).mProcessed, 0u);
}

// Pages are cleared only as far as the size reaches, so a later write past
// the size, or one into a hole below it, must still show zeros around it.
TEST(DataStreamMemory, StaleBytesOfARecycledPageNeverShowAfterLaterWrites) {
  const uint64_t page = MemoryStreamPagePool::kPageSize;
  {
    Ptr<DataStream> first = CreateMemoryStream(Symbol("a"), 0, eMemoryStreamAlloc_SharedPages);
    const std::vector<uint8_t> full(page, 0x5A);
    // Fills three pages because the second stream also spans three, so each page it takes can be a
    // recycled one.
    for (uint64_t i = 0; i < 3; ++i) EXPECT_TRUE(WriteAt(*first, i * page, full.data(), static_cast<uint32_t>(page)));
  }
  Ptr<DataStream> second = CreateMemoryStream(Symbol("b"), 0, eMemoryStreamAlloc_SharedPages);
  const uint8_t one = 7;
  // The size goes 11, 5001, 2 * page + 4 and then stays. The gap from 11 to 4999 comes into view
  // only with the second write, so it has to be zeroed then.
  EXPECT_TRUE(WriteAt(*second, 10, &one, 1));
  EXPECT_TRUE(WriteAt(*second, 5000, &one, 1));        // past the size, same page
  EXPECT_TRUE(WriteAt(*second, 2 * page + 3, &one, 1));  // a page further on
  // Page 1 gets its storage only now, when the size already reaches beyond it. The whole page is
  // therefore readable at once and must be clear apart from the byte written.
  EXPECT_TRUE(WriteAt(*second, page + 20, &one, 1));     // a hole below the size
  const uint64_t size = 2 * page + 4;
  ASSERT_EQ(second->GetSize(), size);
  const ReadResult r = ReadAt(*second, 0, static_cast<uint32_t>(size), 0xAA);
  ASSERT_EQ(r.mProcessed, size);
  for (uint64_t i = 0; i < size; ++i) {
    const bool written = i == 10 || i == 5000 || i == 2 * page + 3 || i == page + 20;
    ASSERT_EQ(r.mBytes[i], written ? 7 : 0) << i;
  }
}

TEST(DataStreamMemory, WritesAtAbsurdOffsetsFailCleanly) {
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 4096, eMemoryStreamAlloc_MainHeap);
  const uint8_t byte = 1;
  // Starts nonzero, so the zero checked below has to come from the failed write.
  uint32_t processed = 9;
  // The end offset would be 2^64, which wraps to 0 in 64 bits; a bounds check made on the wrapped
  // sum would let the write through.
  EXPECT_FALSE(WriteAt(*stream, UINT64_MAX, &byte, 1, &processed));  // one past the last offset
  EXPECT_EQ(processed, 0u);
  // Here the sum does not wrap, but the page index would be about 2^51.
  EXPECT_FALSE(WriteAt(*stream, UINT64_MAX / 2, &byte, 1, &processed));  // no table that large
  // A far smaller offset, 64 GiB, is still refused: its page index is 2^24.
  EXPECT_FALSE(WriteAt(*stream, 4096ull << 24, &byte, 1, &processed));
  // A refused write must not move the size, or the stream would claim bytes it never took.
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_TRUE(WriteAt(*stream, 0, &byte, 0, &processed));  // nothing written, size unchanged
  EXPECT_EQ(stream->GetSize(), 0u);
}

TEST(DataStreamMemory, CopyStopsAtTheSizeAndWritesZerosForUnwrittenPages) {
  const uint64_t page = 256;
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), page, eMemoryStreamAlloc_MainHeap);
  const std::vector<uint8_t> data = Pattern(50);
  EXPECT_TRUE(WriteAt(*stream, 3 * page, data.data(), 50));

  Ptr<DataStream> dest(new RecordingStream);
  // A borrowed pointer for inspecting the recorder; dest holds the reference that keeps it alive.
  auto* rec = static_cast<RecordingStream*>(dest.get());
  rec->mBytes.assign(4 * page, 0xAA);  // stale bytes a skipped page would leave behind
  DataStreamCopyOp op;
  op.mpDestination = dest;
  op.mSourceOffset = 10;
  op.mSize = 10 * page;  // more than the stream holds
  op.mbLast = true;
  EXPECT_TRUE(stream->CopyToStream(op));
  // The stream holds 3 * 256 + 50 = 818 bytes, and starting at 10 leaves 808, so the request for
  // 2560 is cut short and still succeeds.
  EXPECT_EQ(op.mBytesCopied, 3 * page + 40);
  for (uint64_t i = 0; i < 3 * page - 10; ++i) ASSERT_EQ(rec->mBytes[i], 0) << i;
  // Destination offsets count from the start of the copy, not of the source: source offset 768
  // lands at 758, and the 50 data bytes end at 808.
  EXPECT_EQ(std::vector<uint8_t>(rec->mBytes.begin() + (3 * page - 10), rec->mBytes.begin() + (3 * page + 40)), data);
  EXPECT_TRUE(rec->mPieces.back().mbLast);
  // The last flag of the operation may be passed on only with the final piece, since a destination
  // told too early would take the copy as complete.
  for (size_t i = 0; i + 1 < rec->mPieces.size(); ++i) EXPECT_FALSE(rec->mPieces[i].mbLast);

  // A destination that takes only 5 bytes of a write makes the copy fail, and the count reports
  // just what was accepted.
  rec->mMaxPerWrite = 5;
  op.mBytesCopied = 0;
  EXPECT_FALSE(stream->CopyToStream(op));
  EXPECT_EQ(op.mBytesCopied, 5u);
}

TEST(DataStreamMemory, PagePoolReleasesOnRequestAndIsSafeAcrossThreads) {
  // The exact counts below hold only from an empty pool.
  MemoryStreamPagePool::ReleaseAll();
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 0u);
  {
    Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 0, eMemoryStreamAlloc_SharedPages);
    const std::vector<uint8_t> data(3 * MemoryStreamPagePool::kPageSize, 1);
    EXPECT_TRUE(WriteAt(*stream, 0, data.data(), static_cast<uint32_t>(data.size())));
  }
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 3u);
  // The argument and the result are in bytes, but pages are freed whole: asking for 1 byte frees
  // 524288.
  EXPECT_EQ(MemoryStreamPagePool::Release(1), MemoryStreamPagePool::kPageSize);  // whole pages
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 2u);
  // Asking for more than the pool holds is no error; the result is what was really freed, here two
  // pages.
  EXPECT_EQ(MemoryStreamPagePool::Release(100 * MemoryStreamPagePool::kPageSize), 2 * MemoryStreamPagePool::kPageSize);
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 0u);

  // Streams made and destroyed on several threads at once share the pool;
  // each must read back exactly its own bytes.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run; mismatches is
    // shared by reference and so has to be atomic.
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 40; ++i) {
        Ptr<DataStream> stream = CreateMemoryStream(Symbol("m"), 0, eMemoryStreamAlloc_SharedPages);
        // The extra 1000 bytes make each stream take two pages. The start value differs by thread
        // and round, so a page shared by mistake would show foreign bytes.
        const std::vector<uint8_t> data = Pattern(MemoryStreamPagePool::kPageSize + 1000, t * 1000 + i);
        WriteAt(*stream, 0, data.data(), static_cast<uint32_t>(data.size()));
        if (ReadAt(*stream, 0, static_cast<uint32_t>(data.size())).mBytes != data) ++mismatches;
      }
    });
  }
  // Joining first makes the count final, and mismatches must outlive the threads that refer to it.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Four threads with one two-page stream each hold at most 8 pages at a time. The 160 streams
  // need 320 pages in total, so a larger free count would mean that pages are not being reused.
  EXPECT_LE(MemoryStreamPagePool::GetFreePageCount(), 8u);
  MemoryStreamPagePool::ReleaseAll();
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 0u);
}

TEST(DataStreamMemory, LoadStreamIntoMemoryCopiesTheWholeStream) {
  // More than two shared pages of 524288 bytes, so the copy must fill a third one partly.
  std::vector<uint8_t> bytes = Pattern(1200000);
  Ptr<DataStream> source = StreamOver(bytes, "source");
  Ptr<DataStream> copy = LoadStreamIntoMemory(source);
  ASSERT_NE(AsMemory(copy), nullptr);
  EXPECT_EQ(AsMemory(copy)->GetAllocMode(), eMemoryStreamAlloc_SharedPages);
  EXPECT_EQ(copy->mResourceAddress, source->mResourceAddress);
  EXPECT_EQ(ReadAt(*copy, 0, static_cast<uint32_t>(bytes.size())).mBytes, bytes);

  // An empty source becomes a null stream instead of a memory stream without pages, so callers
  // must not assume the result is a DataStreamMemory.
  Ptr<DataStream> empty = LoadStreamIntoMemory(CreateNullStream(Symbol("e")));
  EXPECT_NE(dynamic_cast<DataStreamNull*>(empty.get()), nullptr);
  EXPECT_EQ(empty->mResourceAddress, ResourceAddress(Symbol("e"), kMemoryStreamScheme));

  // A source that fails part-way gives no stream rather than a partial copy.
  Ptr<DataStream> broken(new RecordingStream);
  // Gives the source content, so the load has to read and does not end in the empty case above.
  static_cast<RecordingStream*>(broken.get())->mBytes.assign(100, 1);
  static_cast<RecordingStream*>(broken.get())->mbFailReads = true;
  EXPECT_EQ(LoadStreamIntoMemory(broken), nullptr);
  EXPECT_EQ(LoadStreamIntoMemory(nullptr), nullptr);
}

// --- Null and buffer streams ---------------------------------------------------------------------------

TEST(DataStreamNull, AcceptsAndYieldsNothing) {
  Ptr<DataStream> stream = CreateNullStream(ResourceAddress(Symbol("n")));
  uint8_t byte = 1;
  uint32_t processed = 9;
  // Success with nothing processed: a caller that looks only at the result will not notice that
  // its byte was dropped.
  EXPECT_TRUE(WriteAt(*stream, 0, &byte, 1, &processed));
  EXPECT_EQ(processed, 0u);
  const ReadResult r = ReadAt(*stream, 0, 4);
  EXPECT_TRUE(r.mbResult);
  EXPECT_EQ(r.mProcessed, 0u);
  DataStreamInfo info;
  stream->GetInfo(info);
  EXPECT_EQ(info.mSize, 0u);
  EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_Memory);
  EXPECT_FALSE(stream->Truncate(0));
}

// Either a null pointer or a zero size is enough for the factory to choose a null stream, even
// when the other argument looks valid; one byte already gives a real buffer stream.
TEST(DataStreamBuffer, EmptyBuffersAreNullStreams) {
  uint8_t byte = 0;
  EXPECT_NE(dynamic_cast<DataStreamNull*>(CreateBufferStream(Symbol("b"), nullptr, 10).get()), nullptr);
  EXPECT_NE(dynamic_cast<DataStreamNull*>(CreateBufferStream(Symbol("b"), &byte, 0).get()), nullptr);
  EXPECT_NE(dynamic_cast<DataStreamBuffer*>(CreateBufferStream(Symbol("b"), &byte, 1).get()), nullptr);
}

TEST(DataStreamBuffer, ReadsWritesAndWindowsNeverLeaveTheBuffer) {
  // Guard bytes on both sides of the 32 bytes the stream may touch.
  std::vector<uint8_t> memory(48, 0x11);
  Ptr<DataStream> stream = CreateBufferStream(Symbol("b"), memory.data() + 8, 32);
  const std::vector<uint8_t> data = Pattern(40);

  // In the window rows, writeOffset is relative to the window and firstByte to the 32 bytes.
  // Window {4, 0} runs to the end and so has 28 bytes; a write at 20 has room for 8 and lands at 4
  // + 20 = 24.
  struct Case {
    uint64_t windowOffset, windowSize;  // windowOffset ~0: the stream itself
    uint64_t writeOffset;
    uint32_t writeSize, processed;
    uint64_t firstByte;  // where in the 32 bytes the write lands
  } cases[] = {
      {~0ull, 0, 0, 40, 32, 0}, {~0ull, 0, 30, 10, 2, 30}, {~0ull, 0, 32, 1, 0, 0},
      {4, 8, 6, 10, 2, 10},     // window inside
      {4, 0, 20, 40, 8, 24},    // window to the end
      {30, 10, 0, 40, 2, 30},   // window cut at the end
      {32, 0, 0, 5, 0, 0},      // window at the end: empty
      {100, 5, 0, 5, 0, 0},     // window past the end: empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowOffset << "+" << c.windowSize << " @" << c.writeOffset);
    // The cases share one buffer, so it is reset to the guard value before each.
    std::fill(memory.begin(), memory.end(), 0x11);
    Ptr<DataStream> target = c.windowOffset == ~0ull ? stream : stream->GetWindow(c.windowOffset, c.windowSize);
    // Empty windows are still buffer streams, unlike what the factory returns for an empty buffer.
    ASSERT_NE(dynamic_cast<DataStreamBuffer*>(target.get()), nullptr);
    uint32_t processed = 99;
    // A write cut short at the end, even to nothing, still returns true; only processed tells how
    // much was stored.
    EXPECT_TRUE(WriteAt(*target, c.writeOffset, data.data(), c.writeSize, &processed));
    ASSERT_EQ(processed, c.processed);
    for (size_t i = 0; i < memory.size(); ++i) {
      // Shifts by the 8 guard bytes. For window {4, 8} with a write at 6, firstByte is 10, so
      // memory[18] and memory[19] hold the first two data bytes and the rest must still be 0x11.
      const bool written = i >= 8 + c.firstByte && i < 8 + c.firstByte + c.processed;
      ASSERT_EQ(memory[i], written ? data[i - 8 - c.firstByte] : 0x11) << i;
    }
    const ReadResult r = ReadAt(*target, c.writeOffset, c.writeSize);
    EXPECT_TRUE(r.mbResult);
    EXPECT_EQ(r.mProcessed, c.processed);
  }
  DataStreamInfo info;
  stream->GetWindow(4, 8)->GetInfo(info);
  EXPECT_EQ(info.mSize, 8u);
  EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_Memory);
}

// --- Cached streams -------------------------------------------------------------------------------------

TEST(DataStreamCached, ReadsTheCacheWhileItLivesAndTheSourceAfter) {
  std::vector<uint8_t> sourceBytes(100, 'S');
  std::vector<uint8_t> cacheBytes(40, 'C');  // a "copy" of the first 40 bytes, told apart by its content
  Ptr<DataStream> source = StreamOver(sourceBytes, "source");
  Ptr<DataStream> cache = StreamOver(cacheBytes, "cache");
  // The cache is passed as a weak pointer, so the local variable alone decides how long it lives.
  Ptr<DataStream> cached = CreateCachedStream(WeakPtr<DataStream>(cache.get()), source);
  ASSERT_NE(dynamic_cast<DataStreamCached*>(cached.get()), nullptr);
  EXPECT_EQ(cached->mResourceAddress, source->mResourceAddress);
  // The size is that of the source, not of the 40-byte cache.
  EXPECT_EQ(cached->GetSize(), 100u);

  // The cache serves a read only if it holds the whole range. The read of 20 at 30 ends at 50, so
  // it goes entirely to the source: its first byte is 'S' although the cache covers offset 30.
  struct Case {
    uint64_t offset;
    uint32_t size;
    uint8_t from;
  } cases[] = {{0, 40, 'C'}, {10, 20, 'C'}, {30, 20, 'S'}, {40, 10, 'S'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const ReadResult r = ReadAt(*cached, c.offset, c.size);
    EXPECT_EQ(r.mProcessed, c.size);
    EXPECT_EQ(r.mBytes[0], c.from);
  }

  // A window keeps using the cache while it lives.
  Ptr<DataStream> window = cached->GetWindow(10, 50);
  ASSERT_NE(dynamic_cast<DataStreamCached*>(window.get()), nullptr);
  EXPECT_EQ(window->GetSize(), 50u);
  // Window offset 0 is offset 10 of the parent, well inside the cached 40 bytes.
  EXPECT_EQ(ReadAt(*window, 0, 10).mBytes[0], 'C');
  EXPECT_EQ(ReadAt(*window, 45, 20).mProcessed, 5u);

  cache = nullptr;  // the cache goes away: the source serves every read
  EXPECT_EQ(ReadAt(*cached, 0, 10).mBytes[0], 'S');
  EXPECT_EQ(ReadAt(*window, 0, 10).mBytes[0], 'S');
  // Once the cache is gone, a new window is no longer wrapped as a cached stream, while windows
  // made earlier keep working through the source.
  EXPECT_EQ(dynamic_cast<DataStreamCached*>(cached->GetWindow(5, 5).get()), nullptr);
  EXPECT_EQ(cached->GetWindow(5, 5)->GetSize(), 5u);

  // Without a live cache the factory answers the source itself.
  EXPECT_EQ(CreateCachedStream(WeakPtr<DataStream>(), source), source);
}

TEST(DataStreamCached, ASuccessfulWriteDropsTheCacheForGood) {
  std::vector<uint8_t> sourceBytes(100, 'S');
  std::vector<uint8_t> cacheBytes(40, 'C');
  Ptr<DataStream> source = StreamOver(sourceBytes);
  Ptr<DataStream> cache = StreamOver(cacheBytes);
  Ptr<DataStream> cached = CreateCachedStream(WeakPtr<DataStream>(cache.get()), source);
  const uint8_t w = 'W';
  EXPECT_TRUE(WriteAt(*cached, 5, &w, 1));
  // The write reaches the source, whose stream works directly on this vector; the vector must
  // therefore outlive it.
  EXPECT_EQ(sourceBytes[5], 'W');
  // Tells whether this stream still uses its cache, not whether the cache object exists: cache is
  // still held here.
  EXPECT_FALSE(static_cast<DataStreamCached*>(cached.get())->IsCacheAlive());
  // The range 0 to 10 would fit in the 40 cached bytes, so reading 'S' shows that the cache is
  // bypassed even for bytes the write did not touch.
  const ReadResult r = ReadAt(*cached, 0, 10);  // the cache is still alive, but stale
  EXPECT_EQ(r.mBytes[0], 'S');
  EXPECT_EQ(r.mBytes[5], 'W');
  EXPECT_EQ(cache->GetRefCount(), 1);  // the cached stream never held it
}
