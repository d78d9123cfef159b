// Test support for the meta stream tests: byte builders for hand-made
// streams, writing a stream into bytes, streams over test bytes, and a
// console that records the lines printed while it is the engine console.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "meta/MetaStream.h"
#include "platform/base/Console.h"
#include "support/ConsoleCapture.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"

namespace metastreamtest {

using Bytes = std::vector<uint8_t>;

// Little-endian byte building for hand-made streams.
struct ByteWriter {
  Bytes mBytes;

  ByteWriter& U8(uint8_t v) { mBytes.push_back(v); return *this; }
  ByteWriter& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  ByteWriter& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  ByteWriter& Text(const char* text) {  // u32 length, then the bytes
    const uint32_t n = static_cast<uint32_t>(std::strlen(text));
    U32(n);
    mBytes.insert(mBytes.end(), text, text + n);
    return *this;
  }
  ByteWriter& Raw(const Bytes& bytes) {
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ByteWriter& Fill(size_t n, uint8_t v) {
    mBytes.insert(mBytes.end(), n, v);
    return *this;
  }
};

inline uint32_t ReadU32(const Bytes& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

inline Bytes StreamBytes(const Ptr<DataStream>& stream) {
  Bytes bytes(stream ? stream->GetSize() : 0);
  if (bytes.empty()) return bytes;
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  stream->Read(op);
  bytes.resize(op.mProcessed);
  return bytes;
}

// Writes a stream through `body` into a memory target; the closed stream's bytes.
inline Bytes WriteStream(const std::function<void(MetaStream&)>& body, uint8_t flags = 0,
                         uint64_t* pCloseResult = nullptr) {
  Ptr<DataStream> target = CreateMemoryStream(Symbol("written.test"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream stream;
  if (!stream.Open(target, MetaStream::eMode_Write, flags)) return {};
  body(stream);
  const uint64_t result = stream.Close();
  if (pCloseResult) *pCloseResult = result;
  return StreamBytes(target);
}

// A stream over the test's bytes (which must outlive it).
inline Ptr<DataStream> Over(Bytes& bytes, const char* name = "read.test") {
  return CreateBufferStream(Symbol(name), bytes.data(), bytes.size());
}

using ::ConsoleCapture;  // support/ConsoleCapture.h

}  // namespace metastreamtest
