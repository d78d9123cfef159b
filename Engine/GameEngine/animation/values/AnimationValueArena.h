// AnimationValueArena: the context in which an animated value reads or writes
// its stored form: the stream, and the animation's key-data block from which
// the packed values take the memory for their keys.
//
// Reading: Allocate hands out the next bytes of the block (rounded up to a
// multiple of 4) and answers null when they would pass its end, so counts
// from a damaged file never carve outside the block. Writing: a value calls
// Reserve with the bytes its reader will Allocate, so the writer learns the
// size of the block the file must announce.
//
// Owned by the reader or writer of one animation (on its stack); the block
// belongs to the animation. Threads: the thread that reads or writes.
#pragma once

#include <cstdint>

class MetaStream;

struct AnimationValueArena {
  MetaStream* mpStream = nullptr;                   // first member: what a value reads from or writes to
  uint8_t* mpBase = nullptr;                        // the key-data block, or null (no block)
  uint32_t mSize = 0;                               // bytes in the block
  uint32_t mUsed = 0;                               // bytes handed out (or reserved) so far

  AnimationValueArena() = default;
  explicit AnimationValueArena(MetaStream* stream) : mpStream(stream) {}
  AnimationValueArena(MetaStream* stream, void* base, uint32_t size)
      : mpStream(stream), mpBase(static_cast<uint8_t*>(base)), mSize(size) {}

  // The next `bytes` of the block (used advances by bytes rounded up to 4);
  // null, with nothing changed, when they would pass the block's end.
  void* Allocate(uint32_t bytes);
  // Writing: counts `bytes` as Allocate would, without a block.
  void Reserve(uint32_t bytes);
  // Rounds used up to a multiple of 32 (each value's data starts there).
  void Align32();
};
