// Helpers shared by the data-stream tests: patterned bytes, streams over test
// memory, and a destination stream that records every write it receives.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/DataStream.h"
#include "resources/DataStreamBuffer.h"

namespace streamtest {

// Runs `body` while this process may write files only up to `bytes`: writes
// past that fail (EFBIG) instead of raising the signal. False when the limit
// could not be set (body not run).
template <class Body>
bool WithFileSizeLimit(uint64_t bytes, Body body) {
  struct rlimit old;
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    signal(SIGXFSZ, oldHandler);
    return false;
  }
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  return true;
}

// Byte i of every test pattern; never 0, so zero-filled bytes stand out.
inline uint8_t PatternByte(uint64_t i) { return static_cast<uint8_t>((i * 7 + 3) % 251 + 1); }

inline std::vector<uint8_t> Pattern(size_t size, uint64_t first = 0) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = PatternByte(first + i);
  return bytes;
}

inline Ptr<DataStream> StreamOver(std::vector<uint8_t>& bytes, const char* name = "test") {
  return CreateBufferStream(Symbol(name), bytes.data(), bytes.size());
}

// Reads `size` bytes at `offset` into a buffer pre-filled with `fill`.
struct ReadResult {
  bool mbResult = false;
  uint32_t mProcessed = 0;
  std::vector<uint8_t> mBytes;
};

inline ReadResult ReadAt(DataStream& stream, uint64_t offset, uint32_t size, uint8_t fill = 0xEE) {
  ReadResult r;
  r.mBytes.assign(size, fill);
  DataStreamOp op;
  op.mpBuffer = r.mBytes.data();
  op.mSize = size;
  op.mOffset = offset;
  r.mbResult = stream.Read(op);
  r.mProcessed = op.mProcessed;
  return r;
}

inline bool WriteAt(DataStream& stream, uint64_t offset, const void* bytes, uint32_t size,
                    uint32_t* pProcessed = nullptr) {
  DataStreamOp op;
  op.mpBuffer = const_cast<void*>(bytes);
  op.mSize = size;
  op.mOffset = offset;
  const bool result = stream.Write(op);
  if (pProcessed) *pProcessed = op.mProcessed;
  return result;
}

// A growable in-memory destination that records each write (offset, size,
// last flag) and can be told to accept only so many bytes per write or to
// fail reads and writes.
class RecordingStream : public DataStream {
 public:
  struct Piece {
    uint64_t mOffset;
    uint32_t mSize;
    bool mbLast;
  };

  RecordingStream() : DataStream(ResourceAddress(Symbol("recording"), kMemoryStreamScheme)) {}

  bool Read(DataStreamOp& op) override {
    op.mProcessed = 0;
    if (mbFailReads) return false;
    if (op.mOffset >= mBytes.size()) return true;
    const uint64_t n = std::min<uint64_t>(op.mSize, mBytes.size() - op.mOffset);
    std::memcpy(op.mpBuffer, mBytes.data() + op.mOffset, n);
    op.mProcessed = static_cast<uint32_t>(n);
    return true;
  }
  bool Write(DataStreamOp& op) override {
    op.mProcessed = 0;
    if (mbFailWrites) return false;
    const uint32_t n = std::min(op.mSize, mMaxPerWrite);
    if (mBytes.size() < op.mOffset + n) mBytes.resize(op.mOffset + n, 0);
    std::memcpy(mBytes.data() + op.mOffset, op.mpBuffer, n);
    mPieces.push_back({op.mOffset, n, op.mbLast});
    op.mProcessed = n;
    return true;
  }
  void GetInfo(DataStreamInfo& info) override {
    info.mSize = mBytes.size();
    info.mDeviceClass = eDataStreamDevice_Memory;
  }

  std::vector<uint8_t> mBytes;
  std::vector<Piece> mPieces;
  uint32_t mMaxPerWrite = UINT32_MAX;
  bool mbFailReads = false;
  bool mbFailWrites = false;
};

}  // namespace streamtest
