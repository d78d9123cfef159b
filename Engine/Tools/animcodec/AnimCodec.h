// animcodec: the tools' side of the bit-packed animated values: a growing
// bit writer over the engine's BitBuffer, and the encoders that lay out
// key-time, vector, rotation, transform and phoneme streams in the form the
// engine decodes (with the engine's quantisers, QuantizeUnsigned and
// QuantizeRange).
//
// The engine only decodes; tools (animbuild) and tests make streams here.
// Every encoder quantises each key against the value the decoder will have
// rebuilt for the key before it, so quantisation errors never accumulate:
// a decoded key lies within one quantisation step of its source.
//
// Layout choices of these encoders (any layout the format allows decodes):
// key times in blocks of up to 256 keys with absolute 16-bit steps and a raw
// float scale; values in blocks of up to 255 keys of one tangent code, each
// block with its own code, absolute 16-bit components and a raw float scale;
// phoneme keys in blocks of up to 255 keys with 16-bit fields.
//
// Encoders answer an empty vector for what the format cannot hold (more than
// 16383 keys, times out of order). Plain functions; no shared state.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/values/BitBuffer.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "core/Vector.h"

namespace AnimCodec {

using Bytes = std::vector<uint8_t>;

// Writes fields least significant bit first at a growing bit position (the
// engine's BitBuffer::WriteBits into an owned block, moved into a larger
// block with BitBuffer::Append when full); the bytes are padded with zeros
// to a multiple of four.
class BitWriter {
 public:
  void WriteBits(uint32_t value, uint32_t n);       // the low n bits (n <= 32)
  void WriteFloat(float value);                     // its 32-bit pattern
  // Overwrites n bits at bit p of what is written (p + n <= position).
  void WriteBitsAt(uint32_t p, uint32_t value, uint32_t n);
  uint32_t GetPosition() const { return mPosition; }
  Bytes Finish() const;                             // the bytes, padded to 4

 private:
  bool Reserve(uint32_t bits);                      // room for bits; false without memory

  BitBuffer mBuffer;                                // owned; its position is mPosition
  uint32_t mPosition = 0;                           // bits written (the end of what is written)
};

// Key times, ascending.
Bytes EncodeKeyTimes(const float* times, int count);
// Value streams; modes are tangent modes 1-4, one per key.
Bytes EncodeVector3Keys(const Vector3* keys, const int32_t* modes, int count);
Bytes EncodeQuaternionKeys(const Quaternion* keys, const int32_t* modes, int count);
Bytes EncodeTransformKeys(const Transform* keys, const int32_t* modes, int count);
Bytes EncodePhonemeKeys(const PhonemeKey* keys, int count);

// The stored form of a packed value: the value run, then the time run (each
// a byte count, 255 then a uint16 for 255 and more, and the bytes).
Bytes PackedValueForm(const Bytes& values, const Bytes& times);
// Key-data bytes a packed value of these runs takes when read.
uint32_t PackedArenaBytes(const Bytes& values, const Bytes& times);

}  // namespace AnimCodec
