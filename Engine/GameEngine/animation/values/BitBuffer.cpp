// BitBuffer: bounded field reads and writes, owned blocks, and the
// quantisers.
#include "animation/values/BitBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MainHeap.h"

// Implements a bit stream over borrowed or owned memory, and the arithmetic that turns floats into
// n-bit levels and back. mbOwned is true only while mpData is the buffer's own block, and Free
// relies on that. Reads and writes through the buffer check their bounds and record a refusal in
// mbFault, so a caller can decode a run of fields and test once at the end. The quantisers climb
// with the matching dequantiser, so a change to a decoding rule also changes the levels written.
BitBuffer::BitBuffer(const BitBuffer& other) { CopyFrom(other); }

BitBuffer& BitBuffer::operator=(const BitBuffer& other) {
  if (this != &other) {
    Free();
    CopyFrom(other);
  }
  return *this;
}

BitBuffer::BitBuffer(BitBuffer&& other) noexcept { TakeFrom(other); }

BitBuffer& BitBuffer::operator=(BitBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    TakeFrom(other);
  }
  return *this;
}

void BitBuffer::CopyFrom(const BitBuffer& other) {
  mpData = other.mpData;
  mSizeBits = other.mSizeBits;
  mPosition = other.mPosition;
  // Must be false while mpData still points at other's block: Allocate below starts with Clear,
  // which would free that block if the flag were set.
  mbOwned = false;
  mbFault = other.mbFault;
  if (!other.mbOwned || !other.mpData) return;
  // Two owners of one block would free it twice.
  const uint32_t position = other.mPosition;
  if (Allocate(other.mSizeBits)) {
    std::memcpy(mpData, other.mpData, GetSizeInBytes());
    // Allocate has reset the position and the mark, so both are put back.
    mPosition = position;
    mbFault = other.mbFault;
  } else {
    mbFault = true;
  }
}

void BitBuffer::TakeFrom(BitBuffer& other) {
  mpData = other.mpData;
  mSizeBits = other.mSizeBits;
  mPosition = other.mPosition;
  mbOwned = other.mbOwned;
  mbFault = other.mbFault;
  // Emptying the source leaves its destructor nothing to free.
  other.mpData = nullptr;
  other.mSizeBits = 0;
  other.mPosition = 0;
  other.mbOwned = false;
  other.mbFault = false;
}

bool BitBuffer::Allocate(uint32_t bits) {
  Clear();
  // The sum is 64-bit because a size near 2^32 would wrap to 0 bytes. For example, 33 bits need 5
  // bytes and get a block of 8.
  const uint32_t bytes = static_cast<uint32_t>((static_cast<uint64_t>(bits) + 7u) / 8u);
  if (bytes == 0) return false;
  // Whole 32-bit words, so that the last word of the stream can be read and
  // written as a word.
  const size_t block = (static_cast<size_t>(bytes) + 3u) & ~size_t(3);
  void* data = MainHeap::Alloc(block, 4);
  if (!data) return false;
  std::memset(data, 0, block);
  mpData = static_cast<uint8_t*>(data);
  mSizeBits = bits;
  mbOwned = true;
  return true;
}

void BitBuffer::Attach(const void* data, uint32_t bytes) {
  Free();
  // The readers never write; a writer attaches memory it may write.
  mpData = static_cast<uint8_t*>(const_cast<void*>(data));
  mSizeBits = mpData ? bytes * 8u : 0u;
  mPosition = 0;
  mbOwned = false;
  mbFault = false;
}

void BitBuffer::Free() {
  // An attached buffer keeps its pointer, size and position here; Clear and Attach reset those
  // themselves.
  if (!mbOwned) return;
  MainHeap::Free(mpData);
  mpData = nullptr;
  mSizeBits = 0;
  mPosition = 0;
  mbOwned = false;
  mbFault = false;
}

void BitBuffer::Clear() {
  Free();
  mpData = nullptr;
  mSizeBits = 0;
  mPosition = 0;
  mbFault = false;
}

void WriteBitsAt(uint8_t* bytes, uint32_t value, uint32_t p, uint32_t n) {
  if (!bytes || n == 0 || n > 32) return;
  uint64_t bits = n == 32 ? value : value & ((1ull << n) - 1u);
  uint32_t at = p >> 3;
  uint32_t shift = p & 7u;
  uint32_t left = n;
  while (left > 0) {
    // Each pass fills at most the rest of one byte. With n = 10 and p = 6, the first takes 2 bits
    // under mask 0xC0 and the second takes 8 bits under mask 0xFF.
    const uint32_t take = std::min(8u - shift, left);
    const uint32_t mask = ((1u << take) - 1u) << shift;
    bytes[at] = static_cast<uint8_t>((bytes[at] & ~mask) | ((static_cast<uint32_t>(bits) << shift) & mask));
    bits >>= take;
    left -= take;
    shift = 0;
    ++at;
  }
}

void BitBuffer::WriteBits(uint32_t value, uint32_t n) {
  if (n > 32 || static_cast<uint64_t>(mPosition) + n > mSizeBits) {
    if (n != 0) mbFault = true;
  } else {
    WriteBitsAt(mpData, value, mPosition, n);
  }
  // Advancing after a refusal too keeps later fields at their intended positions.
  mPosition += n;
}

void BitBuffer::Append(BitBuffer& other) {
  other.mPosition = 0;
  // A 70-bit source goes over as two words and a 6-bit rest.
  const uint32_t words = other.mSizeBits / 32;
  for (uint32_t i = 0; i < words; ++i) WriteWord(other.Read(32));
  const uint32_t rest = other.mSizeBits % 32;
  if (rest > 0) WriteBits(other.Read(rest), rest);
}

uint32_t BitBuffer::ReadBits(uint32_t p, uint32_t n) const {
  if (n == 0) return 0;
  // Adding in 64 bits stops a position near 2^32 from wrapping back into range.
  if (n > 32 || static_cast<uint64_t>(p) + n > mSizeBits) {
    mbFault = true;
    return 0;
  }
  const uint32_t first = p >> 3;
  const uint32_t shift = p & 7u;
  const uint32_t bytes = mSizeBits >> 3;
  uint64_t word = 0;
  // Shift and field together need at most 7 + 32 = 39 bits, so one 8-byte load holds them. Near
  // the end, where that load would overrun, only the bytes the field touches are gathered.
  if (first + 8u <= bytes) {
    std::memcpy(&word, mpData + first, 8);  // little-endian hosts
  } else {
    const uint32_t last = (p + n - 1) >> 3;  // within the stream (checked above)
    for (uint32_t i = first; i <= last; ++i) word |= static_cast<uint64_t>(mpData[i]) << (8u * (i - first));
  }
  word >>= shift;
  return static_cast<uint32_t>(n == 32 ? word & 0xFFFFFFFFull : word & ((1ull << n) - 1u));
}

float BitBuffer::ReadFloat() {
  // A refused read gives zero bits, hence 0.0f, with the buffer marked.
  const uint32_t bits = Read(32);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t BitBuffer::ReadFields(uint32_t p, uint32_t* out, const uint8_t* widths, int count) const {
  for (int i = 0; i < count; ++i) {
    out[i] = ReadBits(p, widths[i]);
    p += widths[i];
  }
  return p;
}

uint32_t QuantizeUnsigned(float v, uint32_t n, float range) {
  const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
  // Every level of an empty range decodes to 0: the climb below would go
  // to m one step at a time.
  if (range == 0.0f) return v > 0.0f ? m : 0u;
  const double ratio = static_cast<double>(v) / range;
  // The truncated level may decode too low, so it is a starting point for the climb. With v = 0.5,
  // n = 8 and range 1, 127.5 becomes 127, which decodes to about 0.498; the climb then stops at
  // 128.
  double q = std::trunc(static_cast<double>(m) * ratio);
  if (!(q >= 0.0)) q = 0.0;  // a value below the range, or not a number
  // Without this cap, a v far above the range would make the cast to uint32_t undefined.
  q = std::min(q, static_cast<double>(m));
  uint32_t out = static_cast<uint32_t>(q);
  while (out < m && v > DequantizeUnsigned(out, n, range)) ++out;
  return out;
}

uint32_t QuantizeRange(float v, uint32_t n, float lo, float hi) {
  const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
  const double span = static_cast<double>(hi) - lo;
  // As in QuantizeUnsigned: every level of an empty range decodes to lo.
  if (span == 0.0) return v > lo ? m : 0u;
  const double ratio = (static_cast<double>(v) - lo) / span;
  // With v = 0, n = 2, lo = -1 and hi = 3, 0.75 truncates to 0, which decodes to -1; the climb
  // stops at level 1, about 0.333.
  double q = std::trunc(static_cast<double>(m) * ratio);
  if (!(q >= 0.0)) q = 0.0;
  q = std::min(q, static_cast<double>(m));
  uint32_t out = static_cast<uint32_t>(q);
  while (out < m && v > DequantizeRange(out, n, lo, hi)) ++out;
  return out;
}

float DequantizeUnsigned(uint32_t q, uint32_t n, float range) {
  const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
  if (q == m) return range;
  if (q == 0) return 0.0f;
  long double v = static_cast<long double>(q & m) * static_cast<long double>(range) / static_cast<long double>(m);
  if (v < 0.0L) v = 0.0L;
  if (v > static_cast<long double>(range)) v = range;
  return static_cast<float>(v);
}

float DequantizeRange(uint32_t q, uint32_t n, float lo, float hi) {
  const uint32_t m = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
  // Tested before q == 0, so a field of zero bits, where m is 0, gives hi and not lo.
  if (q == m) return hi;
  if (q == 0) return lo;
  // Level 51 of 8 bits over [-1, 1] gives -1 + 51 * 2 / 255 = -0.6. The clamps below catch
  // rounding past either end.
  float v = lo + static_cast<float>(q) * (hi - lo) / static_cast<float>(m);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

float DequantizeDelta(uint32_t q, uint32_t n, float range, bool isSigned) {
  // With no bits m would be 0 and the division 0 / 0.
  if (n == 0) return 0.0f;
  const float m = static_cast<float>(n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
  const float f = static_cast<float>(q) / m;
  // m is odd, so no signed level falls on zero: with n = 4 and range 3, levels 7 and 8 give -0.2
  // and 0.2.
  return isSigned ? -range + 2.0f * range * f : range * f;
}

float DequantizeSymmetric(uint32_t q, uint32_t n, float range) {
  if (n == 0) return 0.0f;
  const float m = static_cast<float>(n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
  // Multiplies before dividing, unlike the signed case of DequantizeDelta, so the two can differ
  // in the last bits and are not interchangeable for exact results.
  return -range + 2.0f * range * static_cast<float>(q) / m;
}
