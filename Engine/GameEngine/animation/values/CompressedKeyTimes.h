// CompressedKeyTimes: the delta-coded key times that every bit-packed
// animated value carries beside its value stream, and the stored form of
// both packed byte runs.
//
// The time stream starts with a 13-bit header (bits per step field width,
// block length field width minus 1, scale field width, scale table index:
// 7 for a raw float scale), then blocks: relative flag, bits per step D,
// key count N (0 means 256), the step scale when D > 0, and N steps. Times
// start at -1/30 with a last step of 1/30, so a relative block of D = 0
// counts 0, 1/30, 2/30 ...
//
// The stream holds no key count; the owner passes its own to every call and
// decoding never goes past it. Decoding is a forward cursor: Seek to an
// earlier segment restarts from key 0, later times cost only the keys in
// between. A stream that runs short or holds a refused width marks its
// buffer (HasFault); the owner then fails its load.
//
// Stored form of a packed run: a uint8 byte count (255: a uint16 count
// follows), then the bytes, carved from the animation's key-data block.
//
// Owns nothing (the bytes are the arena's). Threads: the owner's.
#pragma once

#include <cstdint>

#include "animation/values/BitBuffer.h"

struct AnimationValueArena;

// Reads a packed run into the arena and attaches buffer to it, or writes the
// run buffer holds. 1, or 0 with a report on the stream.
int32_t SerializePackedBytes(AnimationValueArena* arena, BitBuffer& buffer, const char* what);

class CompressedKeyTimes {
 public:
  // The time scale table (index 0-6); index 7 stores the scale as a raw float.
  static const float kScaleTable[7];
  static constexpr uint32_t kFirstBlockBit = 13;

  int32_t Load(AnimationValueArena* arena);         // reads (or writes) the stream; 1 or 0
  // Back to key 0 of a stream of count keys: t0 = t1 = its time, index 0.
  void Prepare(int32_t count);
  // Decodes every key of count once; false when the stream is malformed.
  // Leaves the cursor as Prepare does.
  bool Check(int32_t count);
  void Reset();                                     // before key 0: index -1, t0 = t1 = -1/30
  void Advance(int32_t count);                      // to the next key (nothing past count)
  // The key at or before time (0 before key 0, the last past the end) and
  // the times of its segment.
  int32_t Seek(float time, int32_t count, float* t0, float* t1);
  // Every key time raised by 0.000001 into times[0 .. count).
  void DecodeAll(float* times, int32_t count);
  bool HasFault() const { return mBuffer.HasFault(); }

  BitBuffer mBuffer;                                // the time stream
  float mT0 = 0.0f;                                 // previous key time
  float mT1 = 0.0f;                                 // current key time
  float mLastStep = 0.0f;
  int32_t mKeyIndex = -1;                           // -1 before the first key
  float mStepScale = 0.0f;                          // of the current block
  uint32_t mKeysLeft = 0;                           // in the current block
  uint8_t mBitsPerStep = 0;                         // D of the current block
  bool mbRelative = false;                          // steps change the last step

 private:
  void ReadBlockHeader();
};

// The blend factor of a segment: time - t0 (at least 0) over t1 - t0, or
// capped at 1 when the segment has no length.
inline float SegmentFraction(float time, float t0, float t1) {
  float u = time - t0;
  if (!(u >= 0.0f)) u = 0.0f;
  if (t1 != t0) return u / (t1 - t0);
  return u > 1.0f ? 1.0f : u;
}
