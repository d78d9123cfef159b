// BitBuffer: bounded field reads and the dequantisers.
#include "animation/values/BitBuffer.h"

#include <cstring>

void BitBuffer::Attach(const void* data, uint32_t bytes) {
  mpData = static_cast<const uint8_t*>(data);
  mSizeBits = mpData ? bytes * 8u : 0u;
  mPosition = 0;
  mbFault = false;
}

void BitBuffer::Clear() {
  mpData = nullptr;
  mSizeBits = 0;
  mPosition = 0;
  mbFault = false;
}

uint32_t BitBuffer::ReadBits(uint32_t p, uint32_t n) const {
  if (n == 0) return 0;
  if (n > 32 || static_cast<uint64_t>(p) + n > mSizeBits) {
    mbFault = true;
    return 0;
  }
  const uint32_t first = p >> 3;
  const uint32_t shift = p & 7u;
  const uint32_t bytes = mSizeBits >> 3;
  uint64_t word = 0;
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
  if (q == m) return hi;
  if (q == 0) return lo;
  float v = lo + static_cast<float>(q) * (hi - lo) / static_cast<float>(m);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

float DequantizeDelta(uint32_t q, uint32_t n, float range, bool isSigned) {
  if (n == 0) return 0.0f;
  const float m = static_cast<float>(n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
  const float f = static_cast<float>(q) / m;
  return isSigned ? -range + 2.0f * range * f : range * f;
}

float DequantizeSymmetric(uint32_t q, uint32_t n, float range) {
  if (n == 0) return 0.0f;
  const float m = static_cast<float>(n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
  return -range + 2.0f * range * static_cast<float>(q) / m;
}
