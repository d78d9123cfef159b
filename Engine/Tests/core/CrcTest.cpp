#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/Crc.h"

namespace {

// Bit-at-a-time CRC-64/ECMA-182, MSB first: the definition the sliced code must match.
uint64_t ReferenceCRC64(uint64_t crc, const uint8_t* p, size_t n, bool fold) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (fold && b >= 'A' && b <= 'Z') b += 'a' - 'A';
    crc ^= uint64_t(b) << 56;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 63) ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
  }
  return crc;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(gen());
  return v;
}

}  // namespace

TEST(Crc, KnownAnswers) {
  const char* check = "123456789";
  EXPECT_EQ(CRC64(0, check, 9), 0x6C40DF5F0B497347ull);
  EXPECT_EQ(CRC64String(0, check), 0x6C40DF5F0B497347ull);
  EXPECT_EQ(CRC64StringLower(0, check), 0x6C40DF5F0B497347ull);
  EXPECT_EQ(CRC32(0, check, 9), 0xCBF43926u);
  EXPECT_EQ(gCRC64Table[1], 0x42F0E1EBA9EA3693ull);
  EXPECT_EQ(gCRC32Table[1], 0x77073096u);
  EXPECT_EQ(gCRC64Table[0], 0u);
  EXPECT_EQ(gCRC32Table[0], 0u);
  // A single byte from 0 lands exactly on its table entry.
  for (uint32_t i = 0; i < 256; i += 37) {
    const uint8_t b = uint8_t(i);
    EXPECT_EQ(CRC64(0, &b, 1), gCRC64Table[i]) << i;
  }
}

TEST(Crc, CaseFoldTableFoldsAsciiLettersOnly) {
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t expected = (i >= 'A' && i <= 'Z') ? uint8_t(i + 32) : uint8_t(i);
    EXPECT_EQ(gCaseFoldTable[i], expected) << i;
  }
}

// Restores the processor-dependent forms after a test that switched them off.
struct AccelerationGuard {
  bool was = SetCRCAcceleration(true);
  ~AccelerationGuard() { SetCRCAcceleration(was); }
};

// Every length from 0 to 300 at start offsets 0..3, with the carry-less forms on and
// off, against the bit-at-a-time definition (and zlib for CRC-32): this covers the
// eight-byte table steps, the 16- and 64-byte folds, short and partial blocks, tails
// and unaligned loads, for all three CRC-64 forms and for CRC-32.
TEST(Crc, EveryFormMatchesTheByteByByteDefinition) {
  AccelerationGuard guard;
  std::vector<uint8_t> bytes = RandomBytes(320, 7);
  // Every boundary of the folding rule: '@' 'A' 'Z' '[' '`' 'a' 'z' '{' and high bytes.
  const uint8_t edges[] = {0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B, 0xC1, 0xDA, 0x80, 0xFF};
  for (size_t at = 0; at + sizeof edges <= bytes.size(); at += 40) std::memcpy(bytes.data() + at, edges, sizeof edges);
  for (bool accelerated : {true, false}) {
    SetCRCAcceleration(accelerated);
    for (size_t offset = 0; offset < 4; ++offset) {
      for (size_t n = 0; n <= 300; ++n) {
        const uint8_t* p = bytes.data() + offset;
        const uint64_t start = 0x0123456789ABCDEFull * (n + 1);
        EXPECT_EQ(CRC64(start, p, uint32_t(n)), ReferenceCRC64(start, p, n, false)) << accelerated << "/" << offset << "/" << n;
        EXPECT_EQ(CRC32(uint32_t(start), p, uint32_t(n)), uint32_t(crc32(uint32_t(start), p, uInt(n))))
            << accelerated << "/" << offset << "/" << n;

        // The text forms stop at the first zero byte.
        std::vector<char> text(p, p + n);
        for (auto& c : text)
          if (c == 0) c = 1;
        text.push_back(0);
        const auto* tp = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ(CRC64String(start, text.data()), ReferenceCRC64(start, tp, n, false)) << accelerated << "/" << n;
        EXPECT_EQ(CRC64StringLower(start, text.data()), ReferenceCRC64(start, tp, n, true)) << accelerated << "/" << n;
      }
    }
  }
}

// The text forms find the terminator wherever the text lies: at every
// offset from a 16-byte boundary, and with its terminator on the last byte
// before a page that cannot be read (nothing past it may be touched).
TEST(Crc, TextFormsReadNoFurtherThanTheTextsPage) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
  char* end = static_cast<char*>(map) + page;  // the first unreadable byte
  const char* name = "Scene_Library01.Agent_Name_That_Runs_Long";
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{16}, size_t{17}, size_t{40}}) {
    for (size_t shift = 0; shift < 16; ++shift) {
      // The text ends `shift` bytes before the unreadable page.
      char* text = end - 1 - shift - n;
      std::memset(text - 16, 'q', 16);
      std::memcpy(text, name, n);
      text[n] = 0;
      std::memset(text + n + 1, 'q', shift);
      const auto* tp = reinterpret_cast<const uint8_t*>(text);
      EXPECT_EQ(CRC64String(5, text), ReferenceCRC64(5, tp, n, false)) << n << "/" << shift;
      EXPECT_EQ(CRC64StringLower(5, text), ReferenceCRC64(5, tp, n, true)) << n << "/" << shift;
    }
  }
  munmap(map, 2 * page);
}

TEST(Crc, ContinuingEqualsHashingTheJoinedBytes) {
  const std::vector<uint8_t> bytes = RandomBytes(1000, 11);
  EXPECT_EQ(CRC64(0, bytes.data(), 1000), ReferenceCRC64(0, bytes.data(), 1000, false));
  EXPECT_EQ(CRC32(0, bytes.data(), 1000), uint32_t(crc32(0, bytes.data(), 1000)));
  const uint64_t whole64 = CRC64(0, bytes.data(), 1000);
  const uint32_t whole32 = CRC32(0, bytes.data(), 1000);
  for (uint32_t split : {0u, 1u, 7u, 8u, 9u, 500u, 999u, 1000u}) {
    EXPECT_EQ(CRC64(CRC64(0, bytes.data(), split), bytes.data() + split, 1000 - split), whole64) << split;
    EXPECT_EQ(CRC32(CRC32(0, bytes.data(), split), bytes.data() + split, 1000 - split), whole32) << split;
  }
  EXPECT_EQ(CRC64StringLower(CRC64StringLower(0, "Dialog "), "SYSTEM"), CRC64StringLower(0, "dialog system"));
}

TEST(Crc, NullPointersAndEmptyCounts) {
  const char* abc = "abc";
  EXPECT_EQ(CRC64(77, nullptr, 5), 77u);
  EXPECT_EQ(CRC64String(77, nullptr), 77u);
  EXPECT_EQ(CRC64StringLower(77, nullptr), 77u);
  EXPECT_EQ(CRC64(77, abc, 0), 77u);
  EXPECT_EQ(CRC32(0x12345678u, nullptr, 4), 0u);
  EXPECT_EQ(CRC32(0x12345678u, nullptr, 0), 0u);
  EXPECT_EQ(CRC32(0x12345678u, abc, 0), 0x12345678u);
}

TEST(Crc, GetCRC32FoldsCaseOnRequest) {
  const uint32_t lower = CRC32(0, "abc", 3);
  const uint32_t upper = CRC32(0, "ABC", 3);
  ASSERT_NE(lower, upper);
  EXPECT_EQ(GetCRC32("ABC", 3, false), lower);
  EXPECT_EQ(GetCRC32("ABC", 3, true), upper);
  EXPECT_EQ(GetCRC32("\xC4" "B", 2, false), CRC32(0, "\xC4" "b", 2));  // high bytes unchanged
  EXPECT_EQ(GetCRC32("", 0, false), 0u);
  EXPECT_EQ(GetCRC32("", 0, true), 0u);
  EXPECT_EQ(GetCRC32(nullptr, 0, false), 0u);
}

TEST(Crc, HashWords32) {
  const uint32_t words[] = {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x12345678u};
  const uint32_t two[] = {0xDEADBEEFu, 0x12345678u};
  const uint32_t one[] = {0x01000000u};
  EXPECT_EQ(HashWords32(0, one, 1), 0x77073096u ^ 0x01000000u);  // table entry 1, no complement
  EXPECT_EQ(HashWords32(0, words, 4), 0x1A5415B1u);
  EXPECT_EQ(HashWords32(0xFFFFFFFFu, two, 2), 0xAEEF5AA0u);
  EXPECT_EQ(HashWords32(HashWords32(0, words, 2), words + 2, 2), 0x1A5415B1u);
  EXPECT_EQ(HashWords32(77, words, 0), 77u);
}
