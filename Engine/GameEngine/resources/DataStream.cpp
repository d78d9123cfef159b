// DataStream: shared defaults, windows, sub-streams, append streams, cursors.
#include "resources/DataStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/ScratchStack.h"
#include "core/TempBuffer.h"
#include "platform/base/JobMemory.h"

// --- Reference counting and memory -------------------------------------------------

void PtrRefCountHook(DataStream* stream, int delta) {
  if (!stream) return;
  // fetch_add returns the count from before the change, so exactly one caller sees the sum reach 0
  // and deletes. With a count of 1 and a delta of -1, before + delta is 0. The acquire-release
  // order makes writes done by other threads under their own references visible to the destructor.
  const int32_t before = stream->mRefCount.fetch_add(delta, std::memory_order_acq_rel);
  if (before + delta == 0) delete stream;
}

// A null block is a normal outcome here. Because the operator new that calls this is noexcept, a
// null result makes the whole new-expression null and skips the constructor, which is what the
// null checks after `new` in this code depend on.
void* DataStream::AllocStream(size_t size, const char* tag) noexcept { return PooledBlock::Alloc(nullptr, size, tag); }

// The deleting destructor passes the size of the most-derived class, so the
// block goes back to the same size class it was taken from.
void DataStream::FreeStream(void* block, size_t size) noexcept { PooledBlock::Free(nullptr, block, size); }

DataStream::~DataStream() = default;

void AsyncOpCallback::Call(bool result, uint32_t processed) const {
  if (!mpFunction) return;
  AsyncOpResult r;
  r.mpUserData = mpUserData;
  r.mbResult = result;
  r.mBytesProcessed = processed;
  r.mZero = 0;
  mpFunction(r);
}

// --- Windows -----------------------------------------------------------------------

bool DataStreamWindow::Cut(uint64_t offset, uint64_t& size, uint64_t& parentOffset) const {
  if (mbEmpty) return false;
  // For a window at 100 of 50 bytes, a request for 20 bytes at 40 becomes 10 bytes at parent
  // offset 140, and a request at 50 fails. The test against mSize has to come first, or the
  // subtraction below would wrap.
  if (mSize != 0) {
    if (offset >= mSize) return false;
    size = std::min(size, mSize - offset);
  }
  if (offset > UINT64_MAX - mOffset) return false;  // beyond any parent
  parentOffset = mOffset + offset;
  return true;
}

uint64_t DataStreamWindow::ClipSize(uint64_t parentSize) const {
  if (mbEmpty) return 0;
  // The comparison guards the unsigned subtraction: a parent that ends before the window starts
  // gives 0, not a huge number. With offset 100 and size 50, a parent of 120 bytes yields 20 and
  // one of 80 yields 0.
  uint64_t size = parentSize > mOffset ? parentSize - mOffset : 0;
  if (mSize != 0) size = std::min(size, mSize);
  return size;
}

DataStreamWindow DataStreamWindow::Combine(uint64_t offset, uint64_t size) const {
  DataStreamWindow result;
  // An empty window stays empty whatever is cut from it. The same goes for a start that would pass
  // 64 bits; the old offset is kept because the sum cannot be represented.
  if (mbEmpty || offset > UINT64_MAX - mOffset) {
    result.mOffset = mOffset;
    result.mbEmpty = true;
    return result;
  }
  result.mOffset = mOffset + offset;
  if (mSize == 0) {
    result.mSize = size;  // unbounded outside: the request decides (0 stays unbounded)
    return result;
  }
  if (offset >= mSize) {  // at or past the outer end: nothing of the outer window is left
    result.mOffset = mOffset + mSize;
    result.mbEmpty = true;
    return result;
  }
  // Cutting 40 bytes at 30 out of a window at 100 of 50 bytes gives offset 130 and size 20. A
  // request of size 0 takes the same remaining 20. The rest is at least 1 here, so the result
  // cannot turn into 0 and be read as unbounded.
  const uint64_t rest = mSize - offset;
  result.mSize = size != 0 ? std::min(size, rest) : rest;
  return result;
}

// --- Defaults ------------------------------------------------------------------------

namespace {
constexpr uint32_t kCopyHeapBufferSize = 8192;     // when the scratch stack is short
constexpr uint32_t kCopyMaxBufferSize = 0x80000;   // at most 512 KiB per piece
}  // namespace

// Buffered copy through the thread's scratch stack (or a small heap block when
// the stack is short): read a piece, write it, until done or a write falls short.
bool DataStream::CopyToStream(DataStreamCopyOp& op) {
  op.mBytesCopied = 0;
  if (!op.mpDestination) return false;
  if (op.mSize == 0) return true;

  // Declared ahead of the branch because the loop further down still uses the memory taken from
  // it.
  TempBuffer temp;
  void* heapBlock = nullptr;
  uint8_t* buffer;
  uint32_t bufferSize;
  const uint32_t freeBytes = ScratchStack::GetFree();
  if (freeBytes < kCopyHeapBufferSize) {
    heapBlock = MainHeap::Alloc(kCopyHeapBufferSize, 32);
    buffer = static_cast<uint8_t*>(heapBlock);
    bufferSize = kCopyHeapBufferSize;
  } else {
    // The piece size follows the free scratch space, from 8192 bytes up to the cap, so larger free
    // space means fewer read and write calls.
    bufferSize = std::min(freeBytes, kCopyMaxBufferSize);
    buffer = static_cast<uint8_t*>(temp.Allocate(static_cast<int32_t>(bufferSize), 1));
  }
  if (!buffer) return false;

  uint64_t done = 0;
  uint64_t left = op.mSize;
  bool result = true;
  while (left > 0) {
    DataStreamOp read;
    read.mpBuffer = buffer;
    read.mSize = static_cast<uint32_t>(std::min<uint64_t>(left, bufferSize));
    // One counter drives both offsets. It grows only by bytes the destination accepted, so source
    // and destination stay in step.
    read.mOffset = op.mSourceOffset + done;
    read.mPriority = op.mPriority;
    read.mTime = op.mTime;
    if (!Read(read)) {
      // The loop is left with break and not return, so the byte count is still stored and the heap
      // block still freed below. Pieces written earlier remain counted.
      result = false;
      break;
    }
    const uint32_t got = std::min(read.mProcessed, read.mSize);
    if (got == 0) break;  // the source ended early: what was copied stands

    DataStreamOp write;
    write.mpBuffer = buffer;
    write.mSize = got;
    write.mOffset = op.mDestinationOffset + done;
    // Only the piece that completes the requested size is marked last. Copying 20000 bytes through
    // an 8192-byte buffer writes 8192, 8192 and 3616, and just the third has got == left.
    write.mbLast = op.mbLast && got == left;
    write.mPriority = op.mPriority;
    write.mTime = op.mTime;
    result = op.mpDestination->Write(write);
    const uint32_t put = std::min(write.mProcessed, got);
    done += put;
    left -= put;
    // A short write stops the copy even when the destination reported success, so the result can
    // be true with fewer bytes copied than asked. Callers that need everything must compare
    // mBytesCopied.
    if (!result || put != got) break;
  }
  op.mBytesCopied = done;
  MainHeap::Free(heapBlock);
  return result;
}

Ptr<DataStream> DataStream::GetSubStream(const SubStreamParams& params) {
  // Asking for the whole stream under its own address needs no wrapper. The same range under
  // another address still gets a sub-stream, because the address belongs to the stream object.
  if (params.mAddress == mResourceAddress && params.mOffset == 0 && params.mSize == 0)
    return Ptr<DataStream>(this);
  DataStreamWindow window;
  window.mOffset = params.mOffset;
  window.mSize = params.mSize;
  return DataStreamSubStream::Create(Ptr<DataStream>(this), params.mAddress, window);
}

Ptr<DataStream> DataStream::Append(const Ptr<DataStream>& other) {
  return DataStreamAppendStream::Create(mResourceAddress, this, other.get());
}

bool DataStream::Truncate(uint64_t) { return false; }

void DataStream::ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  // The work is finished and the callback has run on the calling thread before this returns.
  // Callers must therefore be ready for their callback to fire inside the call.
  const bool result = Read(op);
  callback.Call(result, op.mProcessed);
}

void DataStream::WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  const bool result = Write(op);
  callback.Call(result, op.mProcessed);
}

// --- Asynchronous copy: read the whole range into one buffer, then write it -------

namespace {

// One asynchronous copy in flight: the copy, the caller's callback and the
// buffer that carries the bytes from the read to the write.
struct AsyncCopyRequest {
  // Holds a counted reference to the destination, which keeps that stream alive until the request
  // is deleted.
  DataStreamCopyOp mOp;
  AsyncOpCallback mCallback;
  void* mpBuffer = nullptr;
  // Recorded at allocation time so that the buffer goes back to the allocator it came from.
  bool mbBufferFromJobMemory = false;

  static void* operator new(size_t size) noexcept { return PooledBlock::Alloc(nullptr, size, "AsyncCopyRequest"); }
  static void operator delete(void* block, size_t size) noexcept { PooledBlock::Free(nullptr, block, size); }
};

// The copy buffer comes from job memory; a program without job memory (tools,
// tests) takes it from the main heap.
void* AllocCopyBuffer(uint64_t size, bool& fromJobMemory) {
  fromJobMemory = JobMemory::Get() != nullptr;
  // An empty copy still asks for one byte, so that it gets a real buffer and is not taken for a
  // failed allocation by the null check in CopyAsync.
  const size_t bytes = size != 0 ? static_cast<size_t>(size) : 1;
  return fromJobMemory ? JobMemory::Alloc(bytes, 4) : MainHeap::Alloc(bytes, 4);
}
void FreeCopyBuffer(void* buffer, bool fromJobMemory) {
  if (fromJobMemory)
    JobMemory::Free(buffer);
  else
    MainHeap::Free(buffer);
}

void FinishAsyncCopy(AsyncCopyRequest* request, bool result, uint32_t processed) {
  // The callback is copied out because the request holding it is deleted before the call. By the
  // time the caller's function runs, the buffer and the request's hold on the destination are
  // gone, so it can start another copy or drop the stream.
  const AsyncOpCallback callback = request->mCallback;
  FreeCopyBuffer(request->mpBuffer, request->mbBufferFromJobMemory);
  delete request;  // releases the destination
  callback.Call(result, processed);
}

void OnAsyncCopyWritten(const AsyncOpResult& written) {
  auto* request = static_cast<AsyncCopyRequest*>(written.mpUserData);
  // The write's result and count go to the caller unchanged, so a short write shows up only in the
  // count.
  FinishAsyncCopy(request, written.mbResult, written.mBytesProcessed);
}

void OnAsyncCopyRead(const AsyncOpResult& read) {
  auto* request = static_cast<AsyncCopyRequest*>(read.mpUserData);
  // A failed read ends the copy here without touching the destination.
  if (!read.mbResult) {
    FinishAsyncCopy(request, false, read.mBytesProcessed);
    return;
  }
  DataStreamOp write;
  write.mpBuffer = request->mpBuffer;
  // Only the bytes that arrived are written. If 1000 were requested and the read delivered 600,
  // the write is for 600.
  write.mSize = read.mBytesProcessed;
  write.mOffset = request->mOp.mDestinationOffset;
  write.mbLast = request->mOp.mbLast;
  write.mPriority = request->mOp.mPriority;
  write.mTime = request->mOp.mTime;
  AsyncOpCallback next;
  next.mpFunction = &OnAsyncCopyWritten;
  next.mpUserData = request;
  Ptr<DataStream> destination = request->mOp.mpDestination;  // the request may be gone after the call
  destination->WriteAsync(next, write);
}

}  // namespace

void DataStream::CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op) {
  // One operation moves at most 32 bits of bytes; a larger range cannot be
  // carried in one piece and is refused rather than silently cut.
  if (!op.mpDestination || op.mSize > UINT32_MAX) {
    callback.Call(false, 0);
    return;
  }
  AsyncCopyRequest* request = new AsyncCopyRequest;
  if (!request) {
    callback.Call(false, 0);
    return;
  }
  // The copy is stored by value because the caller's op may be gone when a later completion needs
  // the destination, offset and priority.
  request->mOp = op;
  request->mCallback = callback;
  request->mpBuffer = AllocCopyBuffer(op.mSize, request->mbBufferFromJobMemory);
  if (!request->mpBuffer) {
    // From this point the request carries the callback, so failures go through FinishAsyncCopy,
    // which both cleans up and reports.
    FinishAsyncCopy(request, false, 0);
    return;
  }
  // This record lives on the stack, as does the write record in OnAsyncCopyRead. A ReadAsync or
  // WriteAsync override that completes later has to take what it needs from the record before
  // returning.
  DataStreamOp read;
  read.mpBuffer = request->mpBuffer;
  read.mSize = static_cast<uint32_t>(op.mSize);
  read.mOffset = op.mSourceOffset;
  read.mPriority = op.mPriority;
  read.mTime = op.mTime;
  AsyncOpCallback next;
  next.mpFunction = &OnAsyncCopyRead;
  next.mpUserData = request;
  // Do not touch the request after this call. With the default ReadAsync the read, the write and
  // the caller's callback may all have run by now, and the request may be deleted.
  ReadAsync(next, read);
}

// --- Non-virtual helpers ----------------------------------------------------------------

Ptr<DataStream> DataStream::GetWindow(uint64_t offset, uint64_t size) {
  SubStreamParams params;
  params.mAddress = mResourceAddress;
  params.mOffset = offset;
  params.mSize = size;
  // Goes through the virtual call, so a window of a sub-stream is flattened onto its parent. With
  // offset 0 and size 0, the default implementation hands back this same stream.
  return GetSubStream(params);
}

uint64_t DataStream::Copy(const Ptr<DataStream>& destination, uint64_t destinationOffset,
                          uint64_t sourceOffset, uint64_t size) {
  DataStreamCopyOp op;
  op.mpDestination = destination;
  op.mDestinationOffset = destinationOffset;
  op.mSourceOffset = sourceOffset;
  op.mSize = size != 0 ? size : GetSize();
  // The boolean result is dropped on purpose of the interface: callers learn of a failure by
  // comparing the returned count with the size they wanted.
  CopyToStream(op);
  return op.mBytesCopied;
}

bool DataStream::CopyAllTo(const Ptr<DataStream>& destination) {
  const uint64_t size = GetSize();
  if (size == 0 || Copy(destination, 0, 0, size) == size) return true;  // an empty source copies nothing
  if (destination) destination->AbandonWrite();
  return false;
}

uint64_t DataStream::GetSize() {
  // A fresh record starts with size 0, so a stream that leaves it unfilled reports 0.
  DataStreamInfo info;
  GetInfo(info);
  return info.mSize;
}

// --- Sub-stream ---------------------------------------------------------------------------

Ptr<DataStream> DataStreamSubStream::Create(const Ptr<DataStream>& parent, const ResourceAddress& address,
                                            const DataStreamWindow& window) {
  if (!parent) return nullptr;
  return Ptr<DataStream>(new DataStreamSubStream(parent, address, window));
}

bool DataStreamSubStream::CutOp(const DataStreamOp& op, DataStreamOp& parentOp) const {
  // Cut works on 64-bit sizes, while an operation holds 32 bits. Cut can only shrink the value, so
  // narrowing it back below loses nothing.
  uint64_t size = op.mSize;
  parentOp = op;
  parentOp.mProcessed = 0;
  if (!mWindow.Cut(op.mOffset, size, parentOp.mOffset)) return false;
  parentOp.mSize = static_cast<uint32_t>(size);
  return true;
}

bool DataStreamSubStream::Read(DataStreamOp& op) {
  DataStreamOp parentOp;
  op.mProcessed = 0;
  // Being outside the window counts as reaching the end, not as an error: the result is true with
  // 0 bytes processed.
  if (!CutOp(op, parentOp)) return true;
  const bool result = mpParent->Read(parentOp);
  op.mProcessed = parentOp.mProcessed;
  return result;
}

bool DataStreamSubStream::Write(DataStreamOp& op) {
  DataStreamOp parentOp;
  op.mProcessed = 0;
  // A write past the window also returns true with nothing written, so writers have to check
  // mProcessed as well as the result.
  if (!CutOp(op, parentOp)) return true;
  const bool result = mpParent->Write(parentOp);
  op.mProcessed = parentOp.mProcessed;
  return result;
}

void DataStreamSubStream::GetInfo(DataStreamInfo& info) {
  // The parent starts from the caller's preset values, so fields it leaves alone keep them.
  // Everything but the size is then passed on, which means a window over a file still reports the
  // file's device class.
  DataStreamInfo parentInfo = info;
  mpParent->GetInfo(parentInfo);
  info = parentInfo;
  info.mSize = mWindow.ClipSize(parentInfo.mSize);
}

bool DataStreamSubStream::CopyToStream(DataStreamCopyOp& op) {
  DataStreamCopyOp parentOp = op;
  parentOp.mBytesCopied = 0;
  op.mBytesCopied = 0;
  // Outside the window there is nothing to copy, which is a success unless the destination is
  // missing, matching the null check in the default copy.
  if (!mWindow.Cut(op.mSourceOffset, parentOp.mSize, parentOp.mSourceOffset)) return op.mpDestination != nullptr;
  const bool result = mpParent->CopyToStream(parentOp);
  op.mBytesCopied = parentOp.mBytesCopied;
  return result;
}

Ptr<DataStream> DataStreamSubStream::GetSubStream(const SubStreamParams& params) {
  // The new window hangs on mpParent, not on this object, so every request passes through one cut
  // only and this sub-stream may be released first. A window of 20 at 30 inside a window at 100 of
  // 50 becomes 20 bytes at parent offset 130.
  return Create(mpParent, params.mAddress, mWindow.Combine(params.mOffset, params.mSize));
}

void DataStreamSubStream::ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  DataStreamOp parentOp;
  op.mProcessed = 0;
  if (!CutOp(op, parentOp)) {
    callback.Call(true, 0);
    return;
  }
  // The caller's callback goes straight to the parent, so the completion carries the parent's
  // count. Read the number of bytes there and not from op.
  mpParent->ReadAsync(callback, parentOp);
}

void DataStreamSubStream::WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  DataStreamOp parentOp;
  op.mProcessed = 0;
  if (!CutOp(op, parentOp)) {
    callback.Call(true, 0);
    return;
  }
  mpParent->WriteAsync(callback, parentOp);
}

void DataStreamSubStream::CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op) {
  DataStreamCopyOp parentOp = op;
  parentOp.mBytesCopied = 0;
  // Cutting comes before the parent's own checks. A request above the 32-bit limit of the default
  // CopyAsync can still pass when the window trims it below that limit.
  if (!mWindow.Cut(op.mSourceOffset, parentOp.mSize, parentOp.mSourceOffset)) {
    callback.Call(op.mpDestination != nullptr, 0);
    return;
  }
  mpParent->CopyAsync(callback, parentOp);
}

// --- Append stream ---------------------------------------------------------------------------

Ptr<DataStream> DataStreamAppendStream::Create(const ResourceAddress& address, DataStream* first,
                                               DataStream* second) {
  if (!first || !second) return nullptr;
  DataStreamAppendStream* stream = new DataStreamAppendStream(address);
  if (!stream) return nullptr;
  Ptr<DataStream> result(stream);  // owns it from here on, also on the early return below
  stream->AddParts(first);
  stream->AddParts(second);
  return result;
}

void DataStreamAppendStream::AddParts(DataStream* stream) {
  auto add = [this](const Ptr<DataStream>& part) {
    // Capacity grows from 0 to 10, then doubles to 20, 40 and so on.
    if (mParts.size() == mParts.capacity()) mParts.reserve(mParts.capacity() + std::max<size_t>(mParts.capacity(), 10));
    mParts.push_back(part);
  };
  // Append streams are taken apart so that their parts are read directly and do not nest. A
  // sub-stream cut from an append stream is not one itself and is added as a single part.
  if (auto* append = dynamic_cast<DataStreamAppendStream*>(stream)) {
    // Copy first: `stream` may be this stream's own source of parts.
    const PartArray parts = append->mParts;
    for (const Ptr<DataStream>& part : parts) add(part);
  } else {
    add(Ptr<DataStream>(stream));
  }
}

Ptr<DataStream> DataStreamAppendStream::Append(const Ptr<DataStream>& other) {
  // Builds a new stream that shares the parts; this one and `other` stay as they were.
  return Create(mResourceAddress, this, other.get());
}

int32_t DataStreamAppendStream::Locate(uint64_t& offset) const {
  const int32_t count = static_cast<int32_t>(mParts.size());
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t size = mParts[i]->GetSize();
    // With parts of 10, 0 and 5 bytes, offset 12 loses 10, then 0, and ends as offset 2 in part 2.
    // An offset of 20 also stops at part 2 but leaves 10, beyond its 5 bytes, so callers must
    // check the offset against the part size.
    if (size > offset || i == count - 1) return i;
    offset -= size;
  }
  return -1;
}

bool DataStreamAppendStream::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  uint64_t inPart = op.mOffset;
  int32_t index = Locate(inPart);
  if (index < 0) return true;
  uint32_t left = op.mSize;
  uint8_t* out = static_cast<uint8_t*>(op.mpBuffer);
  for (; left > 0 && index < static_cast<int32_t>(mParts.size()); ++index, inPart = 0) {
    const uint64_t partSize = mParts[index]->GetSize();
    // Skips empty parts, and an offset past the end of the last part. In the latter case the loop
    // ends and the read returns true with 0 bytes.
    if (inPart >= partSize) continue;
    DataStreamOp part = op;
    part.mpBuffer = out + op.mProcessed;
    part.mSize = static_cast<uint32_t>(std::min<uint64_t>(left, partSize - inPart));
    part.mOffset = inPart;
    part.mProcessed = 0;
    const bool ok = mParts[index]->Read(part);
    const uint32_t got = std::min(part.mProcessed, part.mSize);
    op.mProcessed += got;
    left -= got;
    // A part that delivers less than its share stops the read, since bytes from the next part
    // would otherwise be placed at the wrong position. What arrived before stays counted in
    // mProcessed.
    if (!ok || got != part.mSize) return false;
  }
  return true;
}

bool DataStreamAppendStream::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  return false;
}

void DataStreamAppendStream::GetInfo(DataStreamInfo& info) {
  uint64_t total = 0;
  for (size_t i = 0; i < mParts.size(); ++i) {
    DataStreamInfo partInfo;
    mParts[i]->GetInfo(partInfo);
    total += partInfo.mSize;
    // The first part alone decides the underlying class. If it is a composite, its own underlying
    // class is taken, so the answer names the device below and not another composite.
    if (i == 0)
      info.mUnderlyingClass = partInfo.mDeviceClass == eDataStreamDevice_Composite ? partInfo.mUnderlyingClass
                                                                                    : partInfo.mDeviceClass;
  }
  info.mSize = total;
  info.mDeviceClass = eDataStreamDevice_Composite;
}

bool DataStreamAppendStream::CopyToStream(DataStreamCopyOp& op) {
  op.mBytesCopied = 0;
  if (!op.mpDestination) return false;
  uint64_t inPart = op.mSourceOffset;
  int32_t index = Locate(inPart);
  if (index < 0) return true;
  uint64_t left = op.mSize;
  for (; left > 0 && index < static_cast<int32_t>(mParts.size()); ++index, inPart = 0) {
    const uint64_t partSize = mParts[index]->GetSize();
    if (inPart >= partSize) continue;
    DataStreamCopyOp part = op;
    // Each part lands directly behind the bytes already copied, so the destination receives one
    // continuous range.
    part.mDestinationOffset = op.mDestinationOffset + op.mBytesCopied;
    part.mSourceOffset = inPart;
    part.mSize = std::min(left, partSize - inPart);
    part.mBytesCopied = 0;
    // Only the part that covers all the remaining bytes may pass the last mark on. Otherwise the
    // destination would see it in the middle of the transfer.
    part.mbLast = op.mbLast && part.mSize == left;
    const bool ok = mParts[index]->CopyToStream(part);
    const uint64_t copied = std::min(part.mBytesCopied, part.mSize);
    op.mBytesCopied += copied;
    left -= copied;
    if (!ok || copied != part.mSize) return false;
  }
  // Running out of parts is not a failure: asking for more than the stream holds returns true, and
  // mBytesCopied tells how much there was.
  return true;
}

// --- Cursor ----------------------------------------------------------------------------------------

bool DataStreamCursor::Read(void* buffer, uint32_t size, uint32_t* pProcessed) {
  if (pProcessed) *pProcessed = 0;
  if (!mpStream) return false;
  DataStreamOp op;
  op.mpBuffer = buffer;
  op.mSize = size;
  op.mOffset = mPosition;
  const bool result = mpStream->Read(op);
  // Clamped so that the position never moves further than the caller asked. It advances even when
  // the read fails, by whatever was transferred.
  const uint32_t processed = std::min(op.mProcessed, size);
  mPosition += processed;
  if (pProcessed) *pProcessed = processed;
  return result;
}

bool DataStreamCursor::Write(const void* buffer, uint32_t size, uint32_t* pProcessed) {
  if (pProcessed) *pProcessed = 0;
  if (!mpStream) return false;
  DataStreamOp op;
  // Reads and writes share one record with a non-const buffer pointer, hence the cast; for a write
  // the buffer is the source.
  op.mpBuffer = const_cast<void*>(buffer);
  op.mSize = size;
  op.mOffset = mPosition;
  const bool result = mpStream->Write(op);
  const uint32_t processed = std::min(op.mProcessed, size);
  mPosition += processed;
  if (pProcessed) *pProcessed = processed;
  return result;
}

bool DataStreamCursor::ReadExact(void* buffer, uint32_t size) {
  uint32_t processed = 0;
  // On false the position may still have moved by a partial transfer. Code that wants to retry has
  // to restore mPosition itself.
  return Read(buffer, size, &processed) && processed == size;
}

bool DataStreamCursor::WriteExact(const void* buffer, uint32_t size) {
  uint32_t processed = 0;
  return Write(buffer, size, &processed) && processed == size;
}

bool DataStreamCursor::ReadString(String& out) {
  uint32_t length = 0;
  // The length is checked before any memory is sized from it, so a damaged length field cannot
  // cause a huge allocation.
  if (!ReadExact(&length, sizeof(length)) || length > kMaxStringLength) return false;
  String text;
  text.resize(length);
  if (length != 0 && !ReadExact(&text[0], length)) return false;
  // The text is built in a local and moved out only at the end, so `out` keeps its old value on
  // failure.
  out = static_cast<String&&>(text);
  return true;
}

bool DataStreamCursor::ReadString(char* buffer, uint32_t& capacity) {
  if (!buffer || capacity == 0) return false;
  uint32_t length = 0;
  if (!ReadExact(&length, sizeof(length)) || length > kMaxStringLength) return false;
  // One byte is kept for the terminator, and the capacity test above stops the subtraction from
  // wrapping at 0. A 5-byte text with capacity 16 stores 5 and sets capacity to 6; a 10-byte text
  // with capacity 4 stores 3 and leaves capacity at 4.
  const uint32_t stored = std::min(length, capacity - 1);
  if (stored != 0 && !ReadExact(buffer, stored)) return false;
  buffer[stored] = '\0';
  capacity = stored + 1;
  return true;
}

// A text longer than any reader accepts is refused, so that no file is
// written that cannot be read back.
bool DataStreamCursor::WriteString(const String& text) {
  const uint32_t length = text.size();
  if (length > kMaxStringLength) return false;
  if (!WriteExact(&length, sizeof(length))) return false;
  // An empty text is complete with its 4-byte length alone, and ReadString likewise reads no bytes
  // after a length of 0.
  return length == 0 || WriteExact(text.data(), length);
}
