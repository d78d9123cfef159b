/*
 * Checks the stream classes against byte patterns that run with position, so a read from the wrong
 * offset shows up as wrong bytes. Memory streams serve as sources and a RecordingStream as
 * destination, whose piece list shows how a window, an append stream or a copy split and clipped
 * the work. Where a window must be a real sub-stream, the source is first appended to an empty
 * null stream, which shifts no offsets. The cursor tests read and write fields on top of a stream,
 * with the position kept in the cursor.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ScratchStack.h"
#include "resources/DataStream.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamNull.h"
#include "StreamTestSupport.h"
#include "support/RunOnEngineThread.h"

using namespace streamtest;

namespace {

// Expected bytes of a read: `count` pattern bytes starting at parent byte `first`.
std::vector<uint8_t> Expected(uint64_t first, uint32_t count) { return Pattern(count, first); }

}  // namespace

// --- Reference counting ---------------------------------------------------------------------

TEST(DataStream, LastReferenceDestroysTheStreamAndWeakReferencesSeeIt) {
  WeakPtr<DataStream> weak;
  {
    std::vector<uint8_t> bytes = Pattern(64);
    Ptr<DataStream> stream = StreamOver(bytes);
    EXPECT_EQ(stream->GetRefCount(), 1);
    weak = stream.get();
    Ptr<DataStream> null = CreateNullStream(Symbol("n"));
    Ptr<DataStream> sub = null->GetWindow(0, 4);  // a sub-stream keeps its parent
    WeakPtr<DataStream> parentWeak(null.get());
    // Drops the test's own reference, leaving the sub-stream as the parent's only owner. Releasing
    // the sub-stream below must therefore destroy the parent too.
    null = nullptr;
    EXPECT_NE(parentWeak.Get(), nullptr);
    sub = nullptr;
    EXPECT_EQ(parentWeak.Get(), nullptr);
    EXPECT_EQ(weak.Get(), stream.get());
  }
  EXPECT_EQ(weak.Get(), nullptr);
}

// --- Windows ------------------------------------------------------------------------------------

TEST(DataStream, SubStreamReadsStayInsideTheirWindow) {
  std::vector<uint8_t> bytes = Pattern(100);
  Ptr<DataStream> parent = CreateNullStream(Symbol("p"))->Append(StreamOver(bytes));  // not a buffer: real sub-streams

  // A window size of 0 means unbounded. Window 10+20 covers parent bytes 10 to 29, so a read at 15
  // starts at byte 25 and gets 5 of its 10 bytes. The overflow rows guard sums that wrap: 1 +
  // UINT64_MAX is 0 and UINT64_MAX + 5 is 4, both real parent bytes, so an unchecked sum would
  // read data instead of nothing. Reading nothing still counts as success.
  struct Case {
    uint64_t windowOffset, windowSize, readOffset;
    uint32_t readSize;
    bool ok;
    uint32_t processed;
    uint64_t firstParentByte;
  } cases[] = {
      {10, 20, 0, 20, true, 20, 10},    // the whole window
      {10, 20, 15, 10, true, 5, 25},    // cut at the window's end
      {10, 20, 20, 5, true, 0, 0},      // at the end: nothing
      {10, 20, 500, 5, true, 0, 0},     // past the end: nothing
      {10, 0, 80, 50, true, 10, 90},    // unbounded: the parent's end cuts
      {90, 50, 0, 50, true, 10, 90},    // window larger than the parent
      {200, 0, 0, 10, true, 0, 0},      // window past the parent's end
      {1, 0, UINT64_MAX, 10, true, 0, 0},         // offset overflow: nothing
      {UINT64_MAX, 0, 5, 10, true, 0, 0},         // window overflow: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.windowOffset << "+" << c.windowSize << " read "
                                    << c.readOffset << "+" << c.readSize);
    SubStreamParams params;
    params.mAddress = ResourceAddress(Symbol("w"));
    params.mOffset = c.windowOffset;
    params.mSize = c.windowSize;
    Ptr<DataStream> window = parent->GetSubStream(params);
    ASSERT_TRUE(window);
    ASSERT_NE(dynamic_cast<DataStreamSubStream*>(window.get()), nullptr);
    const ReadResult r = ReadAt(*window, c.readOffset, c.readSize);
    EXPECT_EQ(r.mbResult, c.ok);
    // Fatal on mismatch because the count bounds the iterator range below.
    ASSERT_EQ(r.mProcessed, c.processed);
    EXPECT_EQ(std::vector<uint8_t>(r.mBytes.begin(), r.mBytes.begin() + r.mProcessed),
              Expected(c.firstParentByte, c.processed));
    // The bytes past what was processed are untouched.
    for (uint32_t i = r.mProcessed; i < c.readSize; ++i) EXPECT_EQ(r.mBytes[i], 0xEE);
  }
}

// An inner window becomes a window on the outer one's parent as soon as it is made. The outer
// window takes no part in later reads, so its end has to be applied at that moment, by cutting the
// inner size.
TEST(DataStream, WindowsOfWindowsHangOnTheFirstParentAndNeverPassTheOuterEnd) {
  std::vector<uint8_t> bytes = Pattern(100);
  Ptr<DataStream> parent = CreateNullStream(Symbol("p"))->Append(StreamOver(bytes));

  // Outer 10+50 ends at parent byte 60. Inner 40+30 starts at byte 50 and keeps 10 bytes; inner
  // 5+0 keeps 50 - 5 = 45. Inner 50+0 leaves nothing, and that must not be taken for the size 0
  // that means unbounded, which would expose the 40 bytes from parent byte 60 on.
  struct Case {
    uint64_t outerOffset, outerSize, innerOffset, innerSize;
    uint64_t expectedSize, firstParentByte;
  } cases[] = {
      {10, 50, 5, 10, 10, 15},   // inside
      {10, 50, 5, 0, 45, 15},    // size 0: the rest of the outer window
      {10, 50, 40, 30, 10, 50},  // cut at the outer end
      {10, 50, 50, 0, 0, 0},     // at the outer end: empty, not unbounded
      {10, 50, 70, 5, 0, 0},     // past the outer end: empty
      {10, 0, 5, 0, 85, 15},     // unbounded outer: to the parent's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outer " << c.outerOffset << "+" << c.outerSize << " inner "
                                    << c.innerOffset << "+" << c.innerSize);
    Ptr<DataStream> outer = parent->GetWindow(c.outerOffset, c.outerSize);
    Ptr<DataStream> inner = outer->GetWindow(c.innerOffset, c.innerSize);
    auto* sub = dynamic_cast<DataStreamSubStream*>(inner.get());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParent(), parent);  // flattened: one level only
    EXPECT_EQ(inner->GetSize(), c.expectedSize);
    const ReadResult r = ReadAt(*inner, 0, 100);
    EXPECT_TRUE(r.mbResult);
    ASSERT_EQ(r.mProcessed, c.expectedSize);
    EXPECT_EQ(std::vector<uint8_t>(r.mBytes.begin(), r.mBytes.begin() + r.mProcessed),
              Expected(c.firstParentByte, static_cast<uint32_t>(c.expectedSize)));
  }
}

// Offset 0 with size 0 asks for the stream as it is, so GetWindow hands back the same object. A
// different address or a non-zero offset is enough to get another result.
TEST(DataStream, GetSubStreamOfItselfReturnsTheSameStream) {
  Ptr<DataStream> stream = CreateNullStream(Symbol("same"));
  EXPECT_EQ(stream->GetWindow(0, 0), stream);
  SubStreamParams other;
  other.mAddress = ResourceAddress(Symbol("other"));
  EXPECT_NE(stream->GetSubStream(other), stream);
  EXPECT_NE(stream->GetWindow(1, 0), stream);
}

TEST(DataStream, SubStreamInfoIsTheParentsClippedAndWritesStayInside) {
  std::vector<uint8_t> bytes(40, 0);
  Ptr<DataStream> parent = CreateNullStream(Symbol("p"))->Append(StreamOver(bytes));
  // The append stream is not writable; write through a sub-stream of a
  // recording destination instead, which reports its writes.
  Ptr<DataStream> recording(new RecordingStream);
  auto* rec = static_cast<RecordingStream*>(recording.get());
  rec->mBytes.assign(40, 0);

  Ptr<DataStream> window = recording->GetWindow(10, 8);
  const std::vector<uint8_t> data = Pattern(20);
  uint32_t processed = 0;
  // The window is 8 bytes long, so a write at 5 has room for 8 - 5 = 3 of the 20 bytes, and they
  // land at 10 + 5 = 15 in the destination. The shortened write is a success; only the processed
  // count tells.
  EXPECT_TRUE(WriteAt(*window, 5, data.data(), 20, &processed));
  EXPECT_EQ(processed, 3u);
  ASSERT_EQ(rec->mPieces.size(), 1u);
  EXPECT_EQ(rec->mPieces[0].mOffset, 15u);
  EXPECT_EQ(rec->mPieces[0].mSize, 3u);
  EXPECT_TRUE(WriteAt(*window, 8, data.data(), 20, &processed));  // at the end: nothing
  EXPECT_EQ(processed, 0u);
  // Still one piece: an empty remainder is not passed on as a zero-length write.
  EXPECT_EQ(rec->mPieces.size(), 1u);

  DataStreamInfo info;
  parent->GetWindow(16, 8)->GetInfo(info);
  EXPECT_EQ(info.mSize, 8u);
  EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_Composite);
  EXPECT_EQ(info.mUnderlyingClass, eDataStreamDevice_Memory);
  // Offset 200 lies beyond the 40 bytes, so the size must come out as 0 and not as a wrapped 40 -
  // 200.
  EXPECT_EQ(parent->GetWindow(200, 0)->GetSize(), 0u);
  EXPECT_EQ(parent->GetWindow(30, 0)->GetSize(), 10u);
  EXPECT_FALSE(window->Truncate(0));
}

// --- Append streams -------------------------------------------------------------------------------

TEST(DataStream, AppendFlattensAppendStreamsIntoOneListOfParts) {
  std::vector<uint8_t> a = Pattern(10, 0), b = Pattern(20, 10), c = Pattern(5, 30);
  Ptr<DataStream> sa = StreamOver(a, "a"), sb = StreamOver(b, "b"), sc = StreamOver(c, "c");
  // The right-hand side of the next append is itself an append stream. Its two parts must be taken
  // over one by one, giving three parts and not a nested pair.
  Ptr<DataStream> bc = sb->Append(sc);
  Ptr<DataStream> all = sa->Append(bc);
  auto* append = dynamic_cast<DataStreamAppendStream*>(all.get());
  ASSERT_NE(append, nullptr);
  ASSERT_EQ(append->GetParts().size(), 3u);
  EXPECT_EQ(append->GetParts()[0], sa);
  EXPECT_EQ(append->GetParts()[1], sb);
  EXPECT_EQ(append->GetParts()[2], sc);
  EXPECT_EQ(all->mResourceAddress, sa->mResourceAddress);

  // An append stream appending keeps its parts first; appending to itself doubles them.
  Ptr<DataStream> more = all->Append(sa);
  EXPECT_EQ(static_cast<DataStreamAppendStream*>(more.get())->GetParts().size(), 4u);
  // Six parts also show that the append of `sa` above built a new stream: had it grown `all` to 4
  // parts, doubling would give 8. The size follows as 2 * 35 = 70.
  Ptr<DataStream> twice = all->Append(all);
  EXPECT_EQ(static_cast<DataStreamAppendStream*>(twice.get())->GetParts().size(), 6u);
  EXPECT_EQ(twice->GetSize(), 70u);
  EXPECT_EQ(sa->Append(nullptr), nullptr);
}

TEST(DataStream, AppendStreamReadsAcrossParts) {
  // The patterns continue one another (bytes 0 to 9, 10 to 29, 30 to 34), so the joined stream
  // reads like a single 35-byte pattern.
  std::vector<uint8_t> a = Pattern(10, 0), b = Pattern(20, 10), c = Pattern(5, 30);
  Ptr<DataStream> all = StreamOver(a)->Append(StreamOver(b))->Append(StreamOver(c));
  // Read 8+25 takes 2 bytes from the first part, all 20 of the second and 3 of the third. Read
  // 29+100 gets the second part's last byte and the third's 5, so 6. Starting at the end, 35, or
  // past it is a success with no bytes.
  struct Case {
    uint64_t offset;
    uint32_t size, processed;
  } cases[] = {
      {0, 35, 35},  {5, 10, 10},  // spans parts 1 and 2
      {8, 25, 25},  // spans all three
      {10, 20, 20}, {29, 100, 6}, {35, 5, 0}, {1000, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
    const ReadResult r = ReadAt(*all, c.offset, c.size);
    EXPECT_TRUE(r.mbResult);
    ASSERT_EQ(r.mProcessed, c.processed);
    EXPECT_EQ(std::vector<uint8_t>(r.mBytes.begin(), r.mBytes.begin() + r.mProcessed), Expected(c.offset, c.processed));
  }
  DataStreamInfo info;
  all->GetInfo(info);
  EXPECT_EQ(info.mSize, 35u);
  EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_Composite);
  EXPECT_EQ(info.mUnderlyingClass, eDataStreamDevice_Memory);
  // Starts non-zero so that the 0 afterwards proves the refused write stores its count.
  uint32_t processed = 7;
  EXPECT_FALSE(WriteAt(*all, 0, a.data(), 1, &processed));
  EXPECT_EQ(processed, 0u);
}

TEST(DataStream, AppendStreamFailsWhenAPartFails) {
  std::vector<uint8_t> a = Pattern(10);
  Ptr<DataStream> failing(new RecordingStream);
  auto* rec = static_cast<RecordingStream*>(failing.get());
  rec->mBytes.assign(10, 1);
  Ptr<DataStream> all = StreamOver(a)->Append(failing);
  rec->mbFailReads = true;
  const ReadResult r = ReadAt(*all, 5, 10);
  EXPECT_FALSE(r.mbResult);
  EXPECT_EQ(r.mProcessed, 5u);  // what came from the first part
}

TEST(DataStream, AppendStreamCopiesPartByPart) {
  std::vector<uint8_t> a = Pattern(10, 0), b = Pattern(20, 10);
  Ptr<DataStream> all = StreamOver(a)->Append(StreamOver(b));
  Ptr<DataStream> dest(new RecordingStream);
  auto* rec = static_cast<RecordingStream*>(dest.get());
  DataStreamCopyOp op;
  op.mpDestination = dest;
  op.mDestinationOffset = 100;
  // Source bytes 4 to 23 are wanted. The first part holds 4 to 9, 6 bytes for destination offset
  // 100; the second gives 14 more at 100 + 6 = 106. The caller's last flag belongs to the final
  // piece only, so the first part's copy must go out without it.
  op.mSourceOffset = 4;
  op.mSize = 20;
  op.mbLast = true;
  EXPECT_TRUE(all->CopyToStream(op));
  EXPECT_EQ(op.mBytesCopied, 20u);
  ASSERT_EQ(rec->mPieces.size(), 2u);
  EXPECT_EQ(rec->mPieces[0].mOffset, 100u);
  EXPECT_EQ(rec->mPieces[0].mSize, 6u);
  EXPECT_FALSE(rec->mPieces[0].mbLast);
  EXPECT_EQ(rec->mPieces[1].mOffset, 106u);
  EXPECT_EQ(rec->mPieces[1].mSize, 14u);
  EXPECT_TRUE(rec->mPieces[1].mbLast);
  EXPECT_EQ(std::vector<uint8_t>(rec->mBytes.begin() + 100, rec->mBytes.end()), Expected(4, 20));

  // The cap cuts the first part's 6 bytes to 3. Carrying on with the second part would leave a gap
  // at 103 to 105, while the default copy in CopyEdgeCases can report a short write as success
  // because it simply stops there.
  rec->mMaxPerWrite = 3;  // a short part copy fails the whole copy
  op.mBytesCopied = 0;
  EXPECT_FALSE(all->CopyToStream(op));
}

// --- Copies ----------------------------------------------------------------------------------------

TEST(DataStream, CopyOfSizeZeroCopiesTheWholeSourceInPieces) {
  // On a thread with a large scratch stack the pieces are 512 KiB; without
  // one they are 8 KiB from the heap. Either way every byte arrives, and only
  // the final piece carries the last flag.
  struct Case {
    // In the last row the free scratch space is below 0x80000, so it sets the piece size itself.
    // That row also splits 1300000 evenly into 65 pieces, so the end of the source cannot be
    // recognised there by a short final piece.
    int32_t scratch;
    uint32_t pieceSize;
  } cases[] = {{4 * 1024 * 1024, 0x80000}, {0, 8192}, {20000, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scratch);
    ASSERT_TRUE(RunOnEngineThread(c.scratch, [&] {
      std::vector<uint8_t> bytes = Pattern(1300000);
      Ptr<DataStream> source = StreamOver(bytes);
      Ptr<DataStream> dest(new RecordingStream);
      auto* rec = static_cast<RecordingStream*>(dest.get());
      ASSERT_EQ(ScratchStack::GetFree(), static_cast<uint32_t>(c.scratch));
      // A copy that takes its piece buffer from the scratch stack has to give it back, so the mark
      // must be the same once it returns.
      const uint32_t markBefore = ScratchStack::GetMark();
      DataStreamCopyOp op;
      op.mpDestination = dest;
      op.mSize = bytes.size();
      op.mbLast = true;
      EXPECT_TRUE(source->CopyToStream(op));
      EXPECT_EQ(op.mBytesCopied, bytes.size());
      EXPECT_EQ(ScratchStack::GetMark(), markBefore);
      EXPECT_EQ(rec->mBytes, bytes);
      ASSERT_FALSE(rec->mPieces.empty());
      EXPECT_EQ(rec->mPieces[0].mSize, c.pieceSize);
      for (size_t i = 0; i + 1 < rec->mPieces.size(); ++i) EXPECT_FALSE(rec->mPieces[i].mbLast);
      EXPECT_TRUE(rec->mPieces.back().mbLast);

      Ptr<DataStream> again(new RecordingStream);
      // Here the size really is 0 and stands for the whole source; the op above named the full
      // size.
      EXPECT_EQ(source->Copy(again, 0, 0, 0), bytes.size());
      EXPECT_EQ(static_cast<RecordingStream*>(again.get())->mBytes, bytes);
    }));
  }
}

// One op is carried through the cases, so their order matters: each changes just the fields it
// needs and relies on the rest from before.
TEST(DataStream, CopyEdgeCases) {
  Ptr<DataStream> empty = CreateNullStream(Symbol("empty"));
  Ptr<DataStream> dest(new RecordingStream);
  auto* rec = static_cast<RecordingStream*>(dest.get());
  DataStreamCopyOp op;
  op.mpDestination = dest;
  op.mSize = 100;  // the source ends at once: nothing written, still a success
  EXPECT_TRUE(empty->CopyToStream(op));
  EXPECT_EQ(op.mBytesCopied, 0u);
  EXPECT_TRUE(rec->mPieces.empty());
  EXPECT_EQ(empty->Copy(dest, 0, 0, 0), 0u);

  std::vector<uint8_t> bytes = Pattern(100);
  Ptr<DataStream> source = StreamOver(bytes);  // a buffer stream copies with the default
  rec->mbFailWrites = true;
  op.mSize = 50;
  EXPECT_FALSE(source->CopyToStream(op));
  EXPECT_EQ(op.mBytesCopied, 0u);
  rec->mbFailWrites = false;
  rec->mMaxPerWrite = 10;  // a short write ends the copy; the count tells how far it got
  // Success alone does not mean that all was copied: a caller has to compare mBytesCopied, 10
  // here, with the 50 it asked for.
  EXPECT_TRUE(source->CopyToStream(op));
  EXPECT_EQ(op.mBytesCopied, 10u);
  op.mpDestination = nullptr;
  EXPECT_FALSE(source->CopyToStream(op));

  // A window copies only its own bytes.
  Ptr<DataStream> window = source->GetWindow(90, 0);
  Ptr<DataStream> out(new RecordingStream);
  EXPECT_EQ(window->Copy(out, 0, 0, 50), 10u);
  EXPECT_EQ(static_cast<RecordingStream*>(out.get())->mBytes, Expected(90, 10));
}

// --- Asynchronous defaults ---------------------------------------------------------------------------

namespace {
// Collects what an asynchronous call reports. Callback() stores this object's address and Record()
// gets it back through mpUserData, so a Completion must stay in place until its call has
// completed. The count lets a test notice a callback that did not run or ran twice.
struct Completion {
  int mCalls = 0;
  AsyncOpResult mResult;
  static void Record(const AsyncOpResult& r) {
    auto* self = static_cast<Completion*>(r.mpUserData);
    ++self->mCalls;
    self->mResult = r;
  }
  AsyncOpCallback Callback() {
    AsyncOpCallback cb;
    cb.mpFunction = &Record;
    cb.mpUserData = this;
    return cb;
  }
};
}  // namespace

// Nothing here waits: the checks directly after each call hold only because the default versions
// run the callback before they return.
TEST(DataStream, AsynchronousDefaultsCompleteOnTheCallingThread) {
  std::vector<uint8_t> bytes = Pattern(100);
  Ptr<DataStream> source = CreateNullStream(Symbol("p"))->Append(StreamOver(bytes));

  Completion read;
  std::vector<uint8_t> buffer(30, 0);
  DataStreamOp op;
  op.mpBuffer = buffer.data();
  op.mSize = 30;
  op.mOffset = 80;
  source->ReadAsync(read.Callback(), op);
  EXPECT_EQ(read.mCalls, 1);
  EXPECT_TRUE(read.mResult.mbResult);
  EXPECT_EQ(read.mResult.mBytesProcessed, 20u);
  EXPECT_EQ(read.mResult.mZero, 0u);

  Completion written;
  source->WriteAsync(written.Callback(), op);  // append streams do not write
  EXPECT_EQ(written.mCalls, 1);
  EXPECT_FALSE(written.mResult.mbResult);

  // Copy: read the range, then write it.
  Completion copied;
  Ptr<DataStream> dest(new RecordingStream);
  DataStreamCopyOp copy;
  copy.mpDestination = dest;
  copy.mDestinationOffset = 5;
  copy.mSourceOffset = 10;
  copy.mSize = 40;
  copy.mbLast = true;
  // Taken after `copy` has stored its own reference, so that one is in the baseline and an extra
  // one kept by the request would show.
  const int32_t destinationRefs = dest->GetRefCount();
  source->GetWindow(0, 0)->CopyAsync(copied.Callback(), copy);
  EXPECT_EQ(copied.mCalls, 1);
  EXPECT_TRUE(copied.mResult.mbResult);
  EXPECT_EQ(copied.mResult.mBytesProcessed, 40u);
  auto* rec = static_cast<RecordingStream*>(dest.get());
  ASSERT_EQ(rec->mPieces.size(), 1u);
  EXPECT_TRUE(rec->mPieces[0].mbLast);
  EXPECT_EQ(std::vector<uint8_t>(rec->mBytes.begin() + 5, rec->mBytes.end()), Expected(10, 40));
  EXPECT_EQ(dest->GetRefCount(), destinationRefs);  // the request let go of the destination

  // A failed read reports the read's result and never writes.
  Completion failed;
  Ptr<DataStream> broken(new RecordingStream);
  static_cast<RecordingStream*>(broken.get())->mbFailReads = true;
  // `copy` still names `dest`, so an unwanted write would add a second piece to `rec`.
  broken->CopyAsync(failed.Callback(), copy);
  EXPECT_EQ(failed.mCalls, 1);
  EXPECT_FALSE(failed.mResult.mbResult);
  EXPECT_EQ(rec->mPieces.size(), 1u);

  // A window forwards its asynchronous work cut to the window.
  Completion windowRead;
  // The op still asks for 30 bytes. Window offset 5 is parent byte 95, which leaves 5, and they
  // overwrite the front of the shared buffer.
  op.mOffset = 5;
  source->GetWindow(90, 0)->ReadAsync(windowRead.Callback(), op);
  EXPECT_TRUE(windowRead.mResult.mbResult);
  EXPECT_EQ(windowRead.mResult.mBytesProcessed, 5u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5), Expected(95, 5));
}

// --- Cursors -----------------------------------------------------------------------------------------

TEST(DataStreamCursor, ReadsAndWritesFieldsAndAdvances) {
  std::vector<uint8_t> bytes(64, 0);
  DataStreamCursor cursor(StreamOver(bytes));
  const uint32_t magic = 0x4B564341;
  EXPECT_TRUE(cursor.WriteExact(&magic, 4));
  EXPECT_TRUE(cursor.WriteString(String("hello")));
  // 4 bytes of value, 4 of string length and 5 of text; no terminator is stored.
  EXPECT_EQ(cursor.mPosition, 13u);

  DataStreamCursor reader(cursor.mpStream);
  uint32_t value = 0;
  uint32_t processed = 0;
  EXPECT_TRUE(reader.Read(&value, 4, &processed));
  EXPECT_EQ(processed, 4u);
  EXPECT_EQ(value, magic);
  String text;
  EXPECT_TRUE(reader.ReadString(text));
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(reader.mPosition, 13u);

  reader.mPosition = 60;  // a short read is a success with a short count
  uint8_t tail[8];
  EXPECT_TRUE(reader.Read(tail, 8, &processed));
  EXPECT_EQ(processed, 4u);
  EXPECT_EQ(reader.mPosition, 64u);
  // The short read moved the position to the end, so it is set back before ReadExact, which treats
  // the same 4 of 8 bytes as a failure.
  reader.mPosition = 60;
  EXPECT_FALSE(reader.ReadExact(tail, 8));

  DataStreamCursor nothing;
  EXPECT_FALSE(nothing.Read(tail, 1));
}

TEST(DataStreamCursor, StringLengthsAreChecked) {
  // 65536 is the longest length accepted. The 65537 row has all its bytes present, so only the
  // limit can refuse it; the row of 10 passes the limit and fails for its 6 missing bytes.
  struct Case {
    uint32_t storedLength;
    uint32_t bytesPresent;
    bool ok;
  } cases[] = {
      {0, 0, true}, {5, 5, true}, {65536, 65536, true},
      {65537, 65537, false},  // longer than any stored string may be
      {10, 4, false},         // the stream ends inside the string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedLength);
    std::vector<uint8_t> bytes(4 + c.bytesPresent, 'x');
    std::memcpy(bytes.data(), &c.storedLength, 4);
    DataStreamCursor cursor(StreamOver(bytes));
    // Holds text beforehand, so the zero-length row passes only if reading replaces the old
    // content.
    String text("previous");
    EXPECT_EQ(cursor.ReadString(text), c.ok);
    if (c.ok) {
      EXPECT_EQ(text.size(), c.storedLength);
    }
  }
  // A too-short header fails too.
  std::vector<uint8_t> two(2, 0);
  DataStreamCursor cursor(StreamOver(two));
  String text;
  EXPECT_FALSE(cursor.ReadString(text));

  // Writing a string that no reader would accept is refused.
  std::vector<uint8_t> big(70000, 0);
  // 70000 bytes would hold the 4 + 65537 needed, so the refusal comes from the length limit. The
  // position staying at 0 shows that the cursor did not move past a length word first.
  DataStreamCursor writer(StreamOver(big));
  String longText;
  longText.resize(65537, 'a');
  EXPECT_FALSE(writer.WriteString(longText));
  EXPECT_EQ(writer.mPosition, 0u);
}

TEST(DataStreamCursor, ReadStringIntoABufferStoresWhatFits) {
  std::vector<uint8_t> bytes(4 + 10);
  const uint32_t length = 10;
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 4, "abcdefghij", 10);
  // Capacity goes in as the buffer size and comes back as the bytes stored, terminator included:
  // 10 characters give 11. With 4, three characters and the terminator fit, and the position stops
  // at 4 + 3 = 7, inside the string, so a caller wanting the next field has to move past the rest
  // itself.
  struct Case {
    uint32_t capacity;
    const char* stored;
    uint32_t capacityAfter;
    uint64_t positionAfter;
  } cases[] = {
      {32, "abcdefghij", 11, 14},
      {11, "abcdefghij", 11, 14},
      {4, "abc", 4, 7},  // the rest is not skipped
      {1, "", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    DataStreamCursor cursor(StreamOver(bytes));
    char buffer[32];
    // A non-zero filler makes the string comparison depend on the terminator that ReadString
    // writes.
    std::memset(buffer, '#', sizeof(buffer));
    uint32_t capacity = c.capacity;
    EXPECT_TRUE(cursor.ReadString(buffer, capacity));
    EXPECT_STREQ(buffer, c.stored);
    EXPECT_EQ(capacity, c.capacityAfter);
    EXPECT_EQ(cursor.mPosition, c.positionAfter);
  }
  DataStreamCursor cursor(StreamOver(bytes));
  char buffer[4];
  // Capacity 1 still holds an empty string, but 0 has no room even for the terminator, so the call
  // fails.
  uint32_t capacity = 0;
  EXPECT_FALSE(cursor.ReadString(buffer, capacity));
}
