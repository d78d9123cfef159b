// DataStreamBuffer: a stream over caller-owned memory, and its factory.
#include "resources/DataStreamBuffer.h"

#include <algorithm>
#include <cstring>

#include "resources/DataStreamMemory.h"
#include "resources/DataStreamNull.h"

// Serves reads and writes by copying between the caller's operation and one fixed block. Both
// directions size their copy through Available, so a request crossing the end is shortened and
// still succeeds. Windows and factory streams point into the same block, so a write through one
// shows in the others.
uint64_t DataStreamBuffer::Available(uint64_t offset, uint32_t size) const {
  // Must precede the subtraction, which would wrap for an offset past the end. With mSize 100, 20
  // bytes at offset 90 become 10.
  if (offset >= mSize) return 0;
  return std::min<uint64_t>(size, mSize - offset);
}

bool DataStreamBuffer::Read(DataStreamOp& op) {
  const uint64_t n = Available(op.mOffset, op.mSize);
  if (n != 0) std::memcpy(op.mpBuffer, mpBuffer + op.mOffset, n);
  op.mProcessed = static_cast<uint32_t>(n);
  return true;
}

bool DataStreamBuffer::Write(DataStreamOp& op) {
  const uint64_t n = Available(op.mOffset, op.mSize);
  if (n != 0) std::memcpy(mpBuffer + op.mOffset, op.mpBuffer, n);
  op.mProcessed = static_cast<uint32_t>(n);
  return true;
}

void DataStreamBuffer::GetInfo(DataStreamInfo& info) {
  info.mSize = mSize;
  info.mDeviceClass = eDataStreamDevice_Memory;
}

// The window rules over a bounded block: the new buffer starts at the
// requested offset (at most the end) and never reaches past this one's end.
Ptr<DataStream> DataStreamBuffer::GetSubStream(const SubStreamParams& params) {
  DataStreamWindow outer;
  outer.mSize = mSize;
  // A window size of 0 means no limit, so a zero-byte buffer needs the flag to stay empty.
  outer.mbEmpty = mSize == 0;
  const DataStreamWindow window = outer.Combine(params.mOffset, params.mSize);
  const uint64_t start = std::min(window.mOffset, mSize);
  const uint64_t size = window.mbEmpty ? 0 : window.mSize;
  return Ptr<DataStream>(new DataStreamBuffer(params.mAddress, mpBuffer ? mpBuffer + start : nullptr, size));
}

Ptr<DataStream> CreateBufferStream(const ResourceAddress& address, void* buffer, uint64_t size) {
  // Ensures that streams made here have a non-null, non-empty block.
  if (!buffer || size == 0) return CreateNullStream(address);
  return Ptr<DataStream>(new DataStreamBuffer(address, buffer, size));
}

Ptr<DataStream> CreateBufferStream(const Symbol& name, void* buffer, uint64_t size) {
  return CreateBufferStream(ResourceAddress(name, kMemoryStreamScheme), buffer, size);
}
