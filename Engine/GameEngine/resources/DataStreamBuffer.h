// DataStreamBuffer: a stream over memory that its caller owns, for handing a
// block of bytes to code that reads streams. Reads copy out, writes copy in;
// nothing is transferred at or past the end, and the stream never grows.
//
// Ownership: the stream never frees the memory; the caller keeps it valid for
// the stream's whole life (and that of every window cut from it).
// Threads: one thread at a time, like every stream.
#pragma once

#include "resources/DataStream.h"

class DataStreamBuffer : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStreamBuffer")
  DataStreamBuffer(const ResourceAddress& address, void* buffer, uint64_t size)
      : DataStream(address), mpBuffer(static_cast<uint8_t*>(buffer)), mSize(size) {}

  bool Read(DataStreamOp& op) override;                                  // copy out, cut to the end
  bool Write(DataStreamOp& op) override;                                 // copy in, cut to the end
  void GetInfo(DataStreamInfo& info) override;                           // own size, class 3
  Ptr<DataStream> GetSubStream(const SubStreamParams& params) override;  // a buffer over the window
  bool Truncate(uint64_t newSize) override { return false; }

  uint8_t* GetBuffer() const { return mpBuffer; }
  uint64_t GetBufferSize() const { return mSize; }

 private:
  uint64_t Available(uint64_t offset, uint32_t size) const;  // bytes that fit at offset

  uint8_t* mpBuffer;  // caller-owned
  uint64_t mSize;     // bytes
};

// A DataStreamBuffer over [buffer, buffer + size); a DataStreamNull when the
// pointer is null or the size is 0.
Ptr<DataStream> CreateBufferStream(const ResourceAddress& address, void* buffer, uint64_t size);
Ptr<DataStream> CreateBufferStream(const Symbol& name, void* buffer, uint64_t size);  // "memory" scheme
