/*
 * Runs the Base64 encoder and both decoders over fixed texts and round trips, comparing the bytes
 * and the reported counts. Encode and Decode wrap the raw calls: they copy a result by its count,
 * so zero bytes survive, and then free it through MainHeap. The lenient decoder is the reference
 * for the strict one, which must give the same bytes for each listed text it accepts. A failed
 * decode leaves the caller's count alone, whereas a refused encode sets the length to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Base64.h"
#include "core/MainHeap.h"

namespace {

std::string Encode(const std::string& bytes) {
  uint32_t length = 12345;
  char* text = Base64Encode(bytes.data(), uint32_t(bytes.size()), &length);
  EXPECT_NE(text, nullptr);
  std::string result(text, length);
  MainHeap::Free(text);
  return result;
}

// Decodes from a heap copy of exactly `text.size()` bytes (no terminator), so the
// address sanitizer sees any read past the text.
bool Decode(const std::string& text, std::string* bytes) {
  std::vector<char> exact(text.begin(), text.end());
  // A marker that no test text could produce as a count, so a write on the failure path is
  // noticed.
  uint32_t count = 0xDEADBEEF;
  uint8_t* out = Base64Decode(exact.data(), uint32_t(exact.size()), &count);
  if (!out) {
    EXPECT_EQ(count, 0xDEADBEEF) << "count written on failure";
    return false;
  }
  bytes->assign(reinterpret_cast<char*>(out), count);
  MainHeap::Free(out);
  return true;
}

}  // namespace

TEST(Base64, KnownAnswersBothWays) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x01\0\0\0\0\0\0\0", 8), "AQAAAAAAAAA="},  // the 64-bit value 1
      {"\xFF\xFE\xFD", "//79"},
      {"\xFB\xEF\xBE", "++++"},
  };
  // For "YQ==", 'Y' is 24 and 'Q' is 16, so the one byte is 24 << 2 | 16 >> 4 = 97, which is 'a'.
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    std::string decoded;
    ASSERT_TRUE(Decode(c.text, &decoded)) << c.text;
    EXPECT_EQ(decoded, c.bytes) << c.text;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  // These sizes leave remainders 2, 0 and 1 when divided by three, so the texts end in one, no and
  // two '=' signs.
  for (size_t n : {size_t(254), size_t(255), size_t(256)}) {
    std::string decoded;
    ASSERT_TRUE(Decode(Encode(all.substr(0, n)), &decoded));
    EXPECT_EQ(decoded, all.substr(0, n));
  }
}

TEST(Base64, DecoderIsLenientButStaysInsideItsBuffers) {
  std::string out;
  // Lengths 5 and 3 are not multiples of four, which even the lenient decoder refuses.
  EXPECT_FALSE(Decode("YWJjY", &out));  // length 5
  EXPECT_FALSE(Decode("YWI", &out));
  EXPECT_EQ(Base64Decode(nullptr, 4, nullptr), nullptr);

  uint32_t count = 7;
  // An empty text is a success with no bytes. It returns a buffer that must be freed, so null
  // keeps its meaning of failure.
  uint8_t* empty = Base64Decode("", 0, &count);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(count, 0u);
  MainHeap::Free(empty);

  // In "Y!J=" the values are 24, 0, 9 and 0, giving 24 << 2 = 0x60 and 9 >> 2 = 0x02; the final
  // '=' drops the third byte. At most two closing '=' shorten the result, so "====" still yields
  // one byte.
  const struct {
    const char* text;
    std::string bytes;
  } lenient[] = {
      {"Y!J=", std::string("\x60\x02", 2)},       // '!' counts as 0
      {"====", std::string("\0", 1)},             // padding only: one zero byte
      {"YQ==YQ==", std::string("a\0\0a", 4)},     // '=' inside the text counts as 0
      {"YW I", std::string("a\x60\x08", 3)},      // a blank counts as 0
      {"=A==", std::string("\0", 1)},
      {"\xFF\x80\x7F\x01", std::string("\0\0\0", 3)},
  };
  for (const auto& c : lenient) {
    ASSERT_TRUE(Decode(c.text, &out)) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

// The strict decoder reads canonical text as the lenient one does and refuses
// every text the lenient one reads by counting stray bytes as 0.
TEST(Base64, StrictDecoderRefusesWhatIsNotBase64) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"", true},          {"YQ==", true},     {"YWI=", true},     {"Zm9vYmFy", true},  {"//79", true},
      {"Y!J=", false},     {"====", false},    {"YQ==YQ==", false}, {"YW I", false},    {"=A==", false},
      {"YQ=A", false},     {"Y===", false},    {"\xFF\x80\x7F\x01", false}, {"YWJjY", false},
  };
  for (const auto& c : cases) {
    const std::vector<char> exact(c.text, c.text + std::strlen(c.text));
    uint32_t count = 0xDEADBEEF;
    uint8_t* strict = Base64DecodeStrict(exact.data(), uint32_t(exact.size()), &count);
    EXPECT_EQ(strict != nullptr, c.accepted) << c.text;
    if (!strict) {
      EXPECT_EQ(count, 0xDEADBEEF) << c.text;
      continue;
    }
    std::string lenient;
    ASSERT_TRUE(Decode(c.text, &lenient));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(strict), count), lenient) << c.text;
    MainHeap::Free(strict);
  }
}

TEST(Base64, EncoderRefusesWhatCannotBeEncoded) {
  uint32_t length = 99;
  EXPECT_EQ(Base64Encode(nullptr, 3, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // 4 * ceil(count / 3) would not fit 32 bits: refused before any byte is read.
  const uint8_t one = 1;
  // Set again because the call above left 0, which would hide a missing write.
  length = 99;
  // The text would need 4 * 1431655765 = 5726623060 characters. Only one source byte exists, so
  // the refusal has to come before any reading.
  EXPECT_EQ(Base64Encode(&one, 0xFFFFFFFFu, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // A null source is accepted when the count is 0, and the result is an empty text, not null.
  char* empty = Base64Encode(nullptr, 0, &length);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(length, 0u);
  MainHeap::Free(empty);
  Base64BuildDecodeTable();
}
