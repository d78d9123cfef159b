// AnimationValueArena: the reader's context handed to every animated value
// while an animation reads its values: the stream being read or written and
// a bump allocator over the animation's one key-data block, from which the
// compressed and bit-packed values carve their arrays.
//
// Allocate answers base + used and advances used by the size rounded up to
// four bytes. The block's size comes from the file, so every carve is
// checked: a request past the block's end answers null and moves nothing;
// the value that asked fails its load. An arena without a block (old
// animation versions, or a value read on its own) answers null to every
// request of one byte or more.
//
// Writing carves nothing: Count advances used by what reading the same value
// will take, so a writer learns the key-data size of what it writes.
//
// A plain record on the reader's stack; it owns nothing. Threads: the
// reader's.
#pragma once

#include <cstdint>

class MetaStream;

struct AnimationValueArena {
  AnimationValueArena() = default;
  AnimationValueArena(MetaStream* stream, uint8_t* base, uint32_t size, uint32_t used = 0)
      : mpStream(stream), mpBase(base), mSize(size), mUsed(used) {}

  // The next `bytes` of the block (4-byte steps), or null past its end.
  // Zero bytes answer the current position (null without a block).
  void* Allocate(uint32_t bytes);
  // Writing: counts what Allocate(bytes) takes when the value is read back.
  void Count(uint32_t bytes) { mUsed += RoundUp4(bytes); }
  // Rounds used up to a multiple of 32 (each value's data starts there).
  void Align32() { mUsed = (mUsed + 31u) & ~31u; }
  bool IsWriting() const;                           // the stream writes

  static uint32_t RoundUp4(uint32_t bytes) { return (bytes + 3u) & ~3u; }

  MetaStream* mpStream = nullptr;                   // where values are read from or written to
  uint8_t* mpBase = nullptr;                        // the key-data block; null: none
  uint32_t mSize = 0;                               // bytes in the block
  uint32_t mUsed = 0;                               // bytes handed out (or counted)
};
