#include "core/Crc.h"

#include <immintrin.h>

#include <atomic>
#include <cstring>

// Two ways to the same result:
//   - Tables, generated at compile time from their rules, run slicing-by-8: eight
//     bytes per step through eight derived tables (table k gives the effect of a
//     byte followed by k zero bytes). Any x86-64 processor.
//   - Carry-less multiplication (PCLMULQDQ), used when the processor has it: the
//     message is folded 16 or 64 bytes per step with constants x^k mod P, and the
//     CRC-64 is finished by a Barrett reduction. This is what keeps long buffers and
//     16-byte names fast.
// Both are exact forms of the byte-by-byte definition; the tests hold them to it.

namespace {

constexpr uint64_t kCRC64Poly = 0x42F0E1EBA9EA3693ull;  // x^64 implied
constexpr uint32_t kCRC32Poly = 0xEDB88320u;            // reflected
constexpr uint32_t kCRC32PolyNormal = 0x04C11DB7u;      // the same, unreflected; x^32 implied

// --- Tables -------------------------------------------------------------------

struct CRC64Slices {
  uint64_t t[8][256];
};
struct CRC32Slices {
  uint32_t t[8][256];
};
struct FoldTable {
  uint8_t t[256];
};

constexpr CRC64Slices MakeCRC64Slices() {
  CRC64Slices s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint64_t crc = uint64_t(i) << 56;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000000000000000ull) ? (crc << 1) ^ kCRC64Poly : crc << 1;
    s.t[0][i] = crc;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      s.t[k][i] = (s.t[k - 1][i] << 8) ^ s.t[0][s.t[k - 1][i] >> 56];
  return s;
}

constexpr CRC32Slices MakeCRC32Slices() {
  CRC32Slices s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kCRC32Poly : crc >> 1;
    s.t[0][i] = crc;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
  return s;
}

constexpr FoldTable MakeFoldTable() {
  FoldTable f{};
  for (uint32_t i = 0; i < 256; ++i) f.t[i] = uint8_t((i >= 'A' && i <= 'Z') ? i + ('a' - 'A') : i);
  return f;
}

alignas(64) constexpr CRC64Slices kCRC64 = MakeCRC64Slices();
alignas(64) constexpr CRC32Slices kCRC32 = MakeCRC32Slices();
constexpr FoldTable kFold = MakeFoldTable();

inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Lower-cases the ASCII letters of eight bytes at once; bytes of 0x80 and above,
// and every non-letter, stay as they are (the mapping of gCaseFoldTable).
inline uint64_t FoldEightBytes(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t low = w & kLow7;
  const uint64_t atLeastA = low + 0x3F3F3F3F3F3F3F3Full;     // high bit set when low >= 'A'
  const uint64_t aboveZ = low + 0x2525252525252525ull;       // high bit set when low > 'Z'
  const uint64_t letters = atLeastA & ~aboveZ & ~w & kHigh;  // ASCII upper-case letters
  return w | (letters >> 2);                                 // 0x80 >> 2 is the case bit 0x20
}

template <bool kFoldCase>
[[gnu::noinline]] uint64_t CRC64Tables(uint64_t crc, const uint8_t* p, size_t n) {
  const auto& t = kCRC64.t;
  while (n >= 8) {
    uint64_t w = LoadLittleEndian64(p);
    if constexpr (kFoldCase) w = FoldEightBytes(w);
    crc ^= __builtin_bswap64(w);
    crc = t[7][crc >> 56] ^ t[6][(crc >> 48) & 0xFF] ^ t[5][(crc >> 40) & 0xFF] ^
          t[4][(crc >> 32) & 0xFF] ^ t[3][(crc >> 24) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^
          t[1][(crc >> 8) & 0xFF] ^ t[0][crc & 0xFF];
    p += 8;
    n -= 8;
  }
  while (n--) {
    const uint8_t b = kFoldCase ? kFold.t[*p++] : *p++;
    crc = (crc << 8) ^ t[0][(crc >> 56) ^ b];
  }
  return crc;
}

// CRC-32 without the complements (the caller applies them).
uint32_t CRC32Tables(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = kCRC32.t;
  while (n >= 8) {
    const uint64_t w = LoadLittleEndian64(p) ^ crc;
    crc = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
          t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

// --- Carry-less multiplication ----------------------------------------------------
//
// CRC-64 (most significant bit first): a 64-bit word holds the coefficient of x^i in
// bit i, and 16 message bytes loaded in reverse byte order form a 128-bit polynomial
// whose first byte is the highest. The CRC with start value c over a message M of n
// bytes is (c x^(8n) + M x^64) mod P. An accumulator R congruent to the message read
// so far moves over d more bits as R x^d = R_hi x^(d+64) + R_lo x^d, each product
// taken with a constant x^k mod P of degree below 64.
//
// CRC-32 (reflected): bit k of a 128-bit register holds the coefficient of x^(127-k),
// so bytes load in memory order. A carry-less product of two such operands is the
// reflected product times x, so its constants are x^(k-1) mod P. After folding, the
// 16 bytes of the accumulator go through the tables, which reduces them to 32 bits.

// x^e mod P for the CRC-64 polynomial.
constexpr uint64_t XPowMod64(unsigned e) {
  uint64_t v = 1;
  for (unsigned i = 0; i < e; ++i) v = (v & 0x8000000000000000ull) ? (v << 1) ^ kCRC64Poly : v << 1;
  return v;
}

// The low 64 bits of floor(x^128 / P) for the Barrett reduction (x^64 is implied).
constexpr uint64_t BarrettMu64() {
  // x^128 = x^64 P + x^64 Plo, so floor(x^128 / P) = x^64 + floor(x^64 Plo / P).
  unsigned __int128 d = static_cast<unsigned __int128>(kCRC64Poly) << 64;
  const unsigned __int128 p = (static_cast<unsigned __int128>(1) << 64) | kCRC64Poly;
  uint64_t q = 0;
  for (int i = 127; i >= 64; --i) {
    if ((d >> i) & 1) {
      d ^= p << (i - 64);
      q |= 1ull << (i - 64);
    }
  }
  return q;
}

constexpr uint64_t Reverse64(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
  return r;
}

// x^e mod P for the CRC-32 polynomial, bit-reversed into 64 bits.
constexpr uint64_t XPowMod32Reflected(unsigned e) {
  uint64_t v = 1;
  for (unsigned i = 0; i < e; ++i) {
    v <<= 1;
    if (v & 0x100000000ull) v ^= 0x100000000ull | kCRC32PolyNormal;
  }
  return Reverse64(v);
}

struct Fold64 {
  uint64_t hi, lo;  // x^(d+64) mod P and x^d mod P
};
struct Fold64Table {
  Fold64 byBytes[17];  // d = 8 * index bits, for index 1..16
  Fold64 by256, by384, by512;
};
constexpr Fold64 MakeFold64(unsigned d) { return {XPowMod64(d + 64), XPowMod64(d)}; }
constexpr Fold64Table MakeFold64Table() {
  Fold64Table t{};
  for (unsigned i = 1; i <= 16; ++i) t.byBytes[i] = MakeFold64(8 * i);
  t.by256 = MakeFold64(256);
  t.by384 = MakeFold64(384);
  t.by512 = MakeFold64(512);
  return t;
}
constexpr Fold64Table kFold64 = MakeFold64Table();
constexpr uint64_t kMu64 = BarrettMu64();

struct Fold32 {
  uint64_t hi, lo;  // reflected x^(d+63) mod P and x^(d-1) mod P
};
constexpr Fold32 MakeFold32(unsigned d) { return {XPowMod32Reflected(d + 63), XPowMod32Reflected(d - 1)}; }
constexpr Fold32 kFold32By128 = MakeFold32(128);
constexpr Fold32 kFold32By256 = MakeFold32(256);
constexpr Fold32 kFold32By384 = MakeFold32(384);
constexpr Fold32 kFold32By512 = MakeFold32(512);

#define CRC_CLMUL __attribute__((target("pclmul,ssse3,sse4.1")))

CRC_CLMUL inline __m128i Fold(__m128i r, Fold64 k) {
  const __m128i kv = _mm_set_epi64x(int64_t(k.hi), int64_t(k.lo));
  return _mm_xor_si128(_mm_clmulepi64_si128(r, kv, 0x11), _mm_clmulepi64_si128(r, kv, 0x00));
}

CRC_CLMUL inline __m128i Fold(__m128i r, Fold32 k) {
  // The low quadword holds the high-order coefficients in the reflected layout.
  const __m128i kv = _mm_set_epi64x(int64_t(k.lo), int64_t(k.hi));
  return _mm_xor_si128(_mm_clmulepi64_si128(r, kv, 0x00), _mm_clmulepi64_si128(r, kv, 0x11));
}

// ASCII letters to lower case, sixteen bytes at once: 'A'..'Z' plus 0x3F land on
// the sixteen smallest signed bytes; nothing else (high bytes included) does.
CRC_CLMUL inline __m128i FoldCase16(__m128i v) {
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(0x3F));
  const __m128i letters = _mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 26));
  return _mm_or_si128(v, _mm_and_si128(letters, _mm_set1_epi8(0x20)));
}

// 16 message bytes as a 128-bit polynomial, the first byte highest.
template <bool kFoldCase>
CRC_CLMUL inline __m128i LoadBlock64(const uint8_t* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kFoldCase) v = FoldCase16(v);
  return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// T mod P for a 128-bit T.
CRC_CLMUL inline uint64_t Barrett64(__m128i t) {
  const __m128i k = _mm_set_epi64x(int64_t(kCRC64Poly), int64_t(kMu64));
  // q = floor(T_hi mu / x^64) = high half of T_hi mu_lo, plus T_hi for mu's x^64 term.
  const __m128i q = _mm_xor_si128(_mm_clmulepi64_si128(t, k, 0x01), t);
  // T mod P = T_lo + the low half of q Plo (q x^64 lies above the result).
  return uint64_t(_mm_cvtsi128_si64(_mm_xor_si128(_mm_clmulepi64_si128(q, k, 0x11), t)));
}

// (R x^64) mod P: the CRC once R is congruent to the whole message.
CRC_CLMUL inline uint64_t Finish64(__m128i r) {
  const Fold64 k128 = kFold64.byBytes[16];
  const __m128i kv = _mm_set_epi64x(0, int64_t(k128.lo));
  return Barrett64(_mm_xor_si128(_mm_clmulepi64_si128(r, kv, 0x01), _mm_slli_si128(r, 8)));
}

// The last r (1..15) bytes of a message of at least 16 bytes ending at `end`, as a
// polynomial of degree below 8r: the 16 bytes before `end` with the older ones masked.
template <bool kFoldCase>
CRC_CLMUL inline __m128i LoadTail64(const uint8_t* end, size_t r) {
  alignas(16) static constexpr uint8_t kMask[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMask + 16 - r));
  return _mm_and_si128(LoadBlock64<kFoldCase>(end - 16), mask);
}

// CRC-64 over n >= 16 bytes.
template <bool kFoldCase>
CRC_CLMUL uint64_t CRC64Clmul(uint64_t crc, const uint8_t* p, size_t n) {
  const uint8_t* const end = p + n;
  const __m128i init = _mm_set_epi64x(int64_t(crc), 0);  // c joins the first eight bytes
  __m128i r;
  if (n >= 128) {
    __m128i a0 = _mm_xor_si128(LoadBlock64<kFoldCase>(p), init);
    __m128i a1 = LoadBlock64<kFoldCase>(p + 16);
    __m128i a2 = LoadBlock64<kFoldCase>(p + 32);
    __m128i a3 = LoadBlock64<kFoldCase>(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
      a0 = _mm_xor_si128(Fold(a0, kFold64.by512), LoadBlock64<kFoldCase>(p));
      a1 = _mm_xor_si128(Fold(a1, kFold64.by512), LoadBlock64<kFoldCase>(p + 16));
      a2 = _mm_xor_si128(Fold(a2, kFold64.by512), LoadBlock64<kFoldCase>(p + 32));
      a3 = _mm_xor_si128(Fold(a3, kFold64.by512), LoadBlock64<kFoldCase>(p + 48));
      p += 64;
      n -= 64;
    }
    r = _mm_xor_si128(_mm_xor_si128(Fold(a0, kFold64.by384), Fold(a1, kFold64.by256)),
                      _mm_xor_si128(Fold(a2, kFold64.byBytes[16]), a3));
  } else {
    r = _mm_xor_si128(LoadBlock64<kFoldCase>(p), init);
    p += 16;
    n -= 16;
  }
  while (n >= 16) {
    r = _mm_xor_si128(Fold(r, kFold64.byBytes[16]), LoadBlock64<kFoldCase>(p));
    p += 16;
    n -= 16;
  }
  if (n) r = _mm_xor_si128(Fold(r, kFold64.byBytes[n]), LoadTail64<kFoldCase>(end, n));
  return Finish64(r);
}

// CRC-64 over 8 <= n < 16 bytes, from two overlapping eight-byte loads.
template <bool kFoldCase>
CRC_CLMUL uint64_t CRC64ClmulShort(uint64_t crc, const uint8_t* p, size_t n) {
  uint64_t first = LoadLittleEndian64(p), last = LoadLittleEndian64(p + n - 8);
  if constexpr (kFoldCase) {
    first = FoldEightBytes(first);
    last = FoldEightBytes(last);
  }
  // M = first x^s + (last mod x^s) with s = 8 (n - 8); c joins at x^s too.
  const unsigned s = unsigned(8 * (n - 8));
  const unsigned __int128 head = static_cast<unsigned __int128>(__builtin_bswap64(first) ^ crc) << s;
  const uint64_t tail = s ? __builtin_bswap64(last) & ((1ull << s) - 1) : 0;
  const unsigned __int128 m = head ^ tail;
  return Finish64(_mm_set_epi64x(int64_t(uint64_t(m >> 64)), int64_t(uint64_t(m))));
}

// CRC-32 without the complements over n >= 64 bytes.
CRC_CLMUL uint32_t CRC32Clmul(uint32_t crc, const uint8_t* p, size_t n) {
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i a0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int32_t(crc)));
  __m128i a1 = load(p + 16);
  __m128i a2 = load(p + 32);
  __m128i a3 = load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    a0 = _mm_xor_si128(Fold(a0, kFold32By512), load(p));
    a1 = _mm_xor_si128(Fold(a1, kFold32By512), load(p + 16));
    a2 = _mm_xor_si128(Fold(a2, kFold32By512), load(p + 32));
    a3 = _mm_xor_si128(Fold(a3, kFold32By512), load(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i r = _mm_xor_si128(_mm_xor_si128(Fold(a0, kFold32By384), Fold(a1, kFold32By256)),
                            _mm_xor_si128(Fold(a2, kFold32By128), a3));
  while (n >= 16) {
    r = _mm_xor_si128(Fold(r, kFold32By128), load(p));
    p += 16;
    n -= 16;
  }
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), r);
  return CRC32Tables(CRC32Tables(0, folded, 16), p, n);
}

// Whether to multiply carry-less: decided on first use from the processor's
// features; on processors without them the tables serve, with the same results.
constinit std::atomic<int> gClmulState{0};  // 0 not yet known, 1 no, 2 yes

[[gnu::noinline]] bool DetectClmul() {
  __builtin_cpu_init();
  const int s = (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) ? 2 : 1;
  gClmulState.store(s, std::memory_order_relaxed);
  return s == 2;
}

inline bool HasClmul() {
  const int s = gClmulState.load(std::memory_order_relaxed);
  return s == 0 ? DetectClmul() : s == 2;
}

// Compiled for the carry-less unit so that its forms inline here; on processors
// without it only the length, the flag test and the table call run.
template <bool kFoldCase>
CRC_CLMUL inline uint64_t CRC64Any(uint64_t crc, const uint8_t* p, size_t n) {
  if (n >= 8 && HasClmul())
    return n >= 16 ? CRC64Clmul<kFoldCase>(crc, p, n) : CRC64ClmulShort<kFoldCase>(crc, p, n);
  return CRC64Tables<kFoldCase>(crc, p, n);
}

// The length of a text, sixteen bytes at a time. Aligned 16-byte loads never
// cross a page, so reading past the terminator within one cannot fault; the
// bytes read past it (or before the text) are never used, and the
// sanitizers are told not to check these loads. This spares the short names
// that make most symbols a library call.
__attribute__((no_sanitize("address", "thread"))) inline size_t TextLength(const char* text) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  const char* block = reinterpret_cast<const char*>(at & ~uintptr_t{15});
  const __m128i zero = _mm_setzero_si128();
  uint32_t ends = static_cast<uint32_t>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero))) >>
                  (at & 15);
  if (ends) return static_cast<size_t>(__builtin_ctz(ends));
  for (;;) {
    block += 16;
    ends = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
    if (ends) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(ends));
  }
}

}  // namespace

const uint64_t gCRC64Table[256] = {
#define E(i) kCRC64.t[0][i]
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define E64(i) E8(i), E8(i + 8), E8(i + 16), E8(i + 24), E8(i + 32), E8(i + 40), E8(i + 48), E8(i + 56)
    E64(0), E64(64), E64(128), E64(192)
#undef E
};

const uint32_t gCRC32Table[256] = {
#define E(i) kCRC32.t[0][i]
    E64(0), E64(64), E64(128), E64(192)
#undef E
};

const uint8_t gCaseFoldTable[256] = {
#define E(i) kFold.t[i]
    E64(0), E64(64), E64(128), E64(192)
#undef E
#undef E8
#undef E64
};

bool SetCRCAcceleration(bool enabled) {
  const bool was = HasClmul();
  gClmulState.store(enabled ? 0 : 1, std::memory_order_relaxed);
  return was;
}

CRC_CLMUL uint64_t CRC64(uint64_t previous, const void* bytes, uint32_t count) {
  if (!bytes) return previous;
  return CRC64Any<false>(previous, static_cast<const uint8_t*>(bytes), count);
}

CRC_CLMUL uint64_t CRC64String(uint64_t previous, const char* text) {
  if (!text) return previous;
  return CRC64Any<false>(previous, reinterpret_cast<const uint8_t*>(text), TextLength(text));
}

CRC_CLMUL uint64_t CRC64StringLower(uint64_t previous, const char* text) {
  if (!text) return previous;
  return CRC64Any<true>(previous, reinterpret_cast<const uint8_t*>(text), TextLength(text));
}

uint32_t CRC32(uint32_t previous, const void* bytes, uint32_t count) {
  if (!bytes) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (count >= 64 && HasClmul()) return ~CRC32Clmul(~previous, p, count);
  return ~CRC32Tables(~previous, p, count);
}

uint32_t GetCRC32(const char* text, uint32_t count, bool caseSensitive) {
  if (!text || count == 0) return 0;
  if (caseSensitive) return CRC32(0, text, count);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  uint32_t crc = ~0u;
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCRC32.t[0][(crc ^ kFold.t[p[i]]) & 0xFF];
  return ~crc;
}

uint32_t HashWords32(uint32_t previous, const uint32_t* words, uint32_t count) {
  uint32_t h = previous;
  for (uint32_t i = 0; i < count; ++i) h = (h << 8) ^ kCRC32.t[0][(h + words[i]) >> 24] ^ words[i];
  return h;
}
