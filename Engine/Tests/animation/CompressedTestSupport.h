// Test support for the compressed and bit-packed values: a reading stream
// over given main-section bytes with an arena over a key-data block, and the
// writing side that gives back the main-section bytes of what was written.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/values/AnimationValueArena.h"
#include "resources/DataStreamMemory.h"

namespace animtest {

using ByteList = std::vector<uint8_t>;

inline void PutU16(ByteList& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(ByteList& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutFloat(ByteList& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, u);
}

// A stream whose main section holds `main`, read through an arena over a
// key-data block of blockSize bytes (32-byte aligned).
class ArenaReader {
 public:
  ArenaReader(const ByteList& main, uint32_t blockSize) : mBlock((blockSize + 31) / 32 + 1) {
    MetaStream writer;
    writer.BeginWriteToMemory(ResourceAddress(Symbol("packed-test")), 0);
    if (!main.empty()) writer.Serialize(const_cast<uint8_t*>(main.data()), static_cast<uint32_t>(main.size()));
    Ptr<DataStream> data = writer.CloseToDataStream();
    mOpen = data && mStream.Open(data, MetaStream::eMode_Read, 0);
    mArena = AnimationValueArena(&mStream, blockSize ? reinterpret_cast<uint8_t*>(mBlock.data()) : nullptr, blockSize);
  }
  ~ArenaReader() { mStream.Close(); }

  bool IsOpen() const { return mOpen; }
  AnimationValueArena* Arena() { return &mArena; }
  MetaStream& Stream() { return mStream; }
  uint64_t BytesRead() { return mStream.GetPos(); }
  uint32_t ArenaUsed() const { return mArena.mUsed; }

 private:
  struct alignas(32) Chunk {
    uint8_t mBytes[32];
  };
  std::vector<Chunk> mBlock;
  MetaStream mStream;
  AnimationValueArena mArena;
  bool mOpen = false;
};

// The main-section bytes value.Serialize writes, and the key data it counts.
struct Written {
  ByteList mMain;
  uint32_t mArenaBytes = 0;
  int32_t mResult = 0;
};
inline Written WriteValue(AnimationValueInterfaceBase& value) {
  Written out;
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("packed-test")), 0)) return out;
  AnimationValueArena arena(&writer, nullptr, 0);
  out.mResult = value.Serialize(&arena, 0);
  out.mArenaBytes = arena.mUsed;
  out.mMain = MainSection(writer.CloseToDataStream());
  return out;
}

}  // namespace animtest
