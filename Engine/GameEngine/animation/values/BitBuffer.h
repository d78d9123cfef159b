// BitBuffer: the reading side of the bit-packed key streams of animations,
// and the dequantisation rules every stream shares.
//
// Bit i of a stream is bit (i mod 8) of byte i / 8; a field of n bits at
// position p has its least significant bit at p, and may straddle bytes and
// 32-bit words. The data lives in an animation's key-data block (attached,
// never owned or changed here).
//
// Streams come from files, so reading is bounded: a field that reaches past
// the stream's size, or is wider than 32 bits, reads as 0 and marks the
// buffer (HasFault). The packed values check the mark and treat a marked
// stream as malformed. Widths of quantised fields above 31 are refused by
// their readers the same way (MarkFault).
//
// The writing side (and the quantisers) belong to the tools that make
// streams, not to the engine. Allocation-free; threads: the owner's.
#pragma once

#include <cstdint>

class BitBuffer {
 public:
  BitBuffer() = default;

  void Attach(const void* data, uint32_t bytes);    // reads from data; position 0, mark cleared
  void Clear();                                     // no data, size 0, position 0
  void SetPosition(uint32_t p) { mPosition = p; }
  uint32_t GetPosition() const { return mPosition; }
  uint32_t GetSizeInBits() const { return mSizeBits; }
  uint32_t GetSizeInBytes() const { return mSizeBits / 8; }
  const uint8_t* GetData() const { return mpData; }

  // The n-bit field at bit p (0 <= n <= 32; n = 0 gives 0); past the end or
  // wider than 32 bits: 0, and the buffer is marked.
  uint32_t ReadBits(uint32_t p, uint32_t n) const;
  // The next n bits; the position advances by n.
  uint32_t Read(uint32_t n) {
    const uint32_t v = ReadBits(mPosition, n);
    mPosition += n;
    return v;
  }
  float ReadFloat();                                // the next 32 bits as an IEEE float
  // count consecutive fields from p, the i-th widths[i] bits wide, into
  // out[i]; answers the position after the last.
  uint32_t ReadFields(uint32_t p, uint32_t* out, const uint8_t* widths, int count) const;

  bool HasFault() const { return mbFault; }          // a read ran past the end or was refused
  void MarkFault() const { mbFault = true; }

 private:
  const uint8_t* mpData = nullptr;
  uint32_t mSizeBits = 0;
  uint32_t mPosition = 0;
  mutable bool mbFault = false;
};

// --- Quantisation rules (m = 2^n - 1) -------------------------------------------------------

// q = m gives R exactly (so 0 bits give R), q = 0 gives 0, else q R / m in
// extended precision, clamped to [0, R].
float DequantizeUnsigned(uint32_t q, uint32_t n, float range);
// q = m gives hi, q = 0 gives lo, else lo + q (hi - lo) / m within [lo, hi].
float DequantizeRange(uint32_t q, uint32_t n, float lo, float hi);
// 0 for n = 0; signed: -R + 2R q / m; unsigned: R q / m.
float DequantizeDelta(uint32_t q, uint32_t n, float range, bool isSigned);
// 0 for n = 0, else -R + 2R q / m (the vector and rotation components).
float DequantizeSymmetric(uint32_t q, uint32_t n, float range);

// Widest field a quantised value may have.
constexpr uint32_t kMaxQuantizedBits = 31;
