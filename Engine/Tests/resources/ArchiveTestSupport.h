// Helpers of the container and archive tests: the tests' own writers (in
// ArchiveBuilders.h), and streams that count or fail reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#define ARCHIVE_BUILDER_CHECK(condition) EXPECT_TRUE(condition)
#include "ArchiveBuilders.h"
#include "resources/DataStream.h"
#include "resources/DataStreamBuffer.h"

namespace arctest {

// A memory stream of fixed bytes that counts its reads and can be told to
// fail reads from a given offset on. Safe to read from several threads.
class CountingStream : public DataStream {
 public:
  explicit CountingStream(Bytes bytes) : DataStream(ResourceAddress(Symbol("counting"), kMemoryStreamScheme)),
                                         mBytes(std::move(bytes)) {}
  bool Read(DataStreamOp& op) override {
    op.mProcessed = 0;
    mReads.fetch_add(1);
    if (op.mOffset + op.mSize > mFailFrom && op.mSize > 0) return false;
    if (op.mOffset >= mBytes.size()) return true;
    const uint64_t n = std::min<uint64_t>(op.mSize, mBytes.size() - op.mOffset);
    std::memcpy(op.mpBuffer, mBytes.data() + op.mOffset, n);
    op.mProcessed = static_cast<uint32_t>(n);
    return true;
  }
  bool Write(DataStreamOp& op) override {
    op.mProcessed = 0;
    return false;
  }
  void GetInfo(DataStreamInfo& info) override {
    info.mSize = mBytes.size();
    info.mDeviceClass = eDataStreamDevice_Memory;
  }

  Bytes mBytes;
  std::atomic<int32_t> mReads{0};
  uint64_t mFailFrom = UINT64_MAX;
};

// Reads `size` bytes at `offset`; the bytes actually processed, or "<failed>".
inline bool ReadBytes(DataStream& stream, uint64_t offset, uint32_t size, Bytes& out) {
  out.assign(size, 0xEE);
  DataStreamOp op;
  op.mpBuffer = out.data();
  op.mSize = size;
  op.mOffset = offset;
  const bool result = stream.Read(op);
  out.resize(op.mProcessed);
  return result;
}

}  // namespace arctest
