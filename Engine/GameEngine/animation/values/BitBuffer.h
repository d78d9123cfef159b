// BitBuffer: the bit-packed key streams of animations: reading, writing and
// ownership, and the quantisation rules every stream shares.
//
// Bit i of a stream is bit (i mod 8) of byte i / 8; a field of n bits at
// position p has its least significant bit at p, and may straddle bytes and
// 32-bit words.
//
// A buffer either reads memory attached to it (an animation's key-data
// block, never owned, freed by its owner) or owns a zero-filled block of its
// own (Allocate), freed with the buffer. Writers (the tools that make
// streams, through Allocate, WriteBits, WriteWord and Append) change only the
// bits they write. Writing into attached memory writes the caller's memory:
// attach only writable memory to write.
//
// Streams come from files, so reading is bounded: a field that reaches past
// the stream's size, or is wider than 32 bits, reads as 0 and marks the
// buffer (HasFault). The packed values check the mark and treat a marked
// stream as malformed. Widths of quantised fields above 31 are refused by
// their readers the same way (MarkFault). Writes are bounded the same way: a
// field past the size or wider than 32 bits writes nothing and marks the
// buffer, so a writer can never run past its block.
//
// Allocation-free except Allocate and copies of an owned buffer; threads:
// the owner's.
#pragma once

#include <cstdint>

class BitBuffer {
 public:
  BitBuffer() = default;                            // no data, size 0, position 0, not owned
  ~BitBuffer() { Free(); }
  // A copy of an owned buffer owns a copy of the data (empty and marked when
  // no memory is had); a copy of an attached one reads the same memory.
  BitBuffer(const BitBuffer& other);
  BitBuffer& operator=(const BitBuffer& other);
  BitBuffer(BitBuffer&& other) noexcept;
  BitBuffer& operator=(BitBuffer&& other) noexcept;

  // Frees owned data, then takes bits / 8 (rounded up) zero-filled bytes,
  // 4-byte aligned, from the main heap: size bits, position 0, owned. False,
  // and an empty buffer, when the memory is not had (or bits is 0).
  bool Allocate(uint32_t bits);
  bool AllocateBytes(uint32_t bytes) { return bytes <= UINT32_MAX / 8 && Allocate(bytes * 8u); }
  // Frees owned data, then reads data: size 8 x bytes, position 0, not
  // owned, mark cleared.
  void Attach(const void* data, uint32_t bytes);
  // Owned data goes back to the main heap and the buffer is cleared;
  // attached data is left alone (nothing changes).
  void Free();
  void Clear();                                     // Free, then no data, size 0, position 0
  void SetPosition(uint32_t p) { mPosition = p; }
  uint32_t GetPosition() const { return mPosition; }
  uint32_t GetSizeInBits() const { return mSizeBits; }
  uint32_t GetSizeInBytes() const { return (mSizeBits + 7) / 8; }
  const uint8_t* GetData() const { return mpData; }
  bool IsOwned() const { return mbOwned; }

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

  // Writes the low n bits of value at the position, byte by byte from the
  // least significant bit, keeping every other bit of the bytes it touches;
  // the position advances by n. Past the size or wider than 32 bits:
  // nothing is written, the position still advances and the buffer is
  // marked.
  void WriteBits(uint32_t value, uint32_t n);
  void WriteWord(uint32_t value) { WriteBits(value, 32); }
  // Writes the whole of other at the position: other's position goes to 0,
  // its whole 32-bit words are written with WriteWord, then the rest of its
  // size; both positions advance.
  void Append(BitBuffer& other);

  bool HasFault() const { return mbFault; }          // a read or write ran past the end or was refused
  void MarkFault() const { mbFault = true; }

 private:
  void CopyFrom(const BitBuffer& other);
  void TakeFrom(BitBuffer& other);

  // Bytes, not 32-bit words: reads and writes go byte by byte in stream
  // order, which is the little-endian word order the streams are stored in.
  uint8_t* mpData = nullptr;
  uint32_t mSizeBits = 0;
  uint32_t mPosition = 0;
  bool mbOwned = false;                             // mpData is this buffer's own block
  mutable bool mbFault = false;
};

// Writes the low n bits (n <= 32) of value into bytes at bit p, byte by
// byte, keeping the other bits; no bounds (the caller's array must hold
// them).
void WriteBitsAt(uint8_t* bytes, uint32_t value, uint32_t p, uint32_t n);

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

// A level q (at most m) whose DequantizeUnsigned is not below v (unless v
// lies above the range): trunc(m v / R) (v / R taken as 0 when R = 0),
// increased while it decodes below v. Used by the tools that write streams.
uint32_t QuantizeUnsigned(float v, uint32_t n, float range);
// As QuantizeUnsigned over v - lo and hi - lo, with DequantizeRange over
// [lo, hi].
uint32_t QuantizeRange(float v, uint32_t n, float lo, float hi);

// Widest field a quantised value may have.
constexpr uint32_t kMaxQuantizedBits = 31;
