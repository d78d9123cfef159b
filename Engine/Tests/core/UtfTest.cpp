/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, the one-character decoder, and
 * the string types built on them. Two helpers run every table row through a measuring call and
 * then a filling call, so the reported size and the written text are tested together. Malformed
 * input is expected to turn into U+FFFD rather than to stop the conversion.
 */
#include "core/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Converts exactly the given bytes from a heap copy with no terminator, so
// the address sanitizer catches any read past the end.
std::u16string ToUtf16(const std::string& bytes) {
  std::unique_ptr<char[]> exact(new char[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  uint32_t n = uint32_t(bytes.size());
  // With no output buffer the converter only answers how many units it needs. The string gets
  // exactly that size, and the second call must report the same count.
  std::u16string out(Utf8ToUtf16(exact.get(), n, nullptr, 0), u'\0');
  EXPECT_EQ(Utf8ToUtf16(exact.get(), n, out.data(), uint32_t(out.size())), out.size());
  return out;
}

// The opposite direction, measured and then filled in the same way. The units are copied without a
// closing zero, so the length argument alone marks the end.
std::string ToUtf8(const std::u16string& units) {
  std::unique_ptr<char16_t[]> exact(new char16_t[units.size() ? units.size() : 1]);
  std::copy(units.begin(), units.end(), exact.get());
  uint32_t n = uint32_t(units.size());
  std::string out(Utf16ToUtf8(exact.get(), n, nullptr, 0), '\0');
  EXPECT_EQ(Utf16ToUtf8(exact.get(), n, out.data(), uint32_t(out.size())), out.size());
  return out;
}

// The number of R units is part of the contract. A valid start that is cut short becomes one
// replacement: E2 82 gives one R. Bytes that can't form a sequence are replaced singly: 80 may not
// follow E0, so E0 80 AF gives three. The byte after a broken sequence is read afresh, which is
// why the 'A' after C3 survives.
TEST(Utf, Utf8ToUtf16ValidAndInvalidTable) {
  const char16_t R = 0xFFFD;
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "Az09", u"Az09"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {"largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray continuation", "a\x80z", {u'a', R, u'z'}},
      {"lead at end", "a\xC3", {u'a', R}},
      {"lead then ascii", "\xC3" "A", {R, u'A'}},
      {"truncated three", "\xE2\x82", {R}},
      {"truncated three then ascii", "\xE2\x82" "A", {R, u'A'}},
      {"truncated four", "\xF0\x9D\x84", {R}},
      {"overlong two", "\xC0\xAF", {R, R}},
      {"overlong three", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above 10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"never valid", "\xF5\xFF\xFE", {R, R, R}},
      {"zero byte kept", std::string("a\0b", 3), {u'a', 0, u'b'}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.in), c.out) << c.name;
}

// One character at a time from an exact heap copy: a sequence that the end
// cuts short is U+FFFD and leaves the cursor at the end, where decoding
// answers 0 and stays.
TEST(Utf, DecodeNextStopsAtTheEnd) {
  // The literal is split after \xC3 because a hex escape would otherwise swallow the 'b' as a
  // further digit. C3 lacks its continuation byte, so it decodes to U+FFFD and 'b' is still
  // delivered on its own.
  const std::string bytes = "a\xE2\x82\xAC\xC3" "b\xF0\x9D\x84";
  std::unique_ptr<char[]> exact(new char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  const char* cursor = exact.get();
  const char* end = cursor + bytes.size();
  std::vector<uint32_t> decoded;
  while (cursor < end) decoded.push_back(Utf8DecodeNext(cursor, end));
  EXPECT_EQ(decoded, (std::vector<uint32_t>{'a', 0x20AC, 0xFFFD, 'b', 0xFFFD}));
  EXPECT_EQ(cursor, end);
  EXPECT_EQ(Utf8DecodeNext(cursor, end), 0u);
  EXPECT_EQ(cursor, end);
}

// Surrogates without a partner each become EF BF BD. In the last row the first D800 is followed by
// another high one and is replaced, while the second pairs with DC00 to make U+10000, which is F0
// 90 80 80.
TEST(Utf, Utf16ToUtf8WithUnpairedSurrogatesTable) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"ascii", u"Az", "Az"},
      {"bmp", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"pair", u"\U0001D11E", "\xF0\x9D\x84\x9E"},
      {"lone high", {0xD800, u'a'}, R + "a"},
      {"high at end", {u'a', 0xDBFF}, "a" + R},
      {"lone low", {0xDC00}, R},
      {"reversed pair", {0xDC00, 0xD800}, R + R},
      {"two highs then low", {0xD800, 0xD800, 0xDC00}, R + "\xF0\x90\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.in), c.out) << c.name;
}

TEST(Utf, EveryScalarValueRoundTrips) {
  std::u16string units;
  std::string bytes;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values, and an unpaired one would come back as U+FFFD and break
    // the comparison.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      units.push_back(char16_t(cp));
    } else {
      // The 20 bits left after subtracting 0x10000 are split in halves. For U+1D11E that leaves
      // 0xD11E: the upper ten bits are 0x34 and the lower ten 0x11E, giving D834 DD1E.
      units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  bytes = ToUtf8(units);
  // One byte each for 1 to 0x7F, two for the 0x780 values up to 0x7FF, three for the rest below
  // 0x10000 less the 0x800 surrogates, and four for the 0x100000 above.
  EXPECT_EQ(bytes.size(), 0x7Fu + 2 * 0x780 + 3 * (0x10000 - 0x800 - 0x800) + 4 * 0x100000);
  EXPECT_EQ(ToUtf16(bytes), units);
}

// The return value is the size needed, not the size written, so a caller detects a short buffer by
// comparing it with the capacity. The elements preset to 1 show that nothing lands beyond it. A
// null source answers 0 even when a length is given.
TEST(Utf, BoundedOutputNeverWritesPastCapacity) {
  char16_t out[4] = {1, 1, 1, 1};
  EXPECT_EQ(Utf8ToUtf16("abcdef", 6, out, 2), 6u);  // answers the full need
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], u'b');
  EXPECT_EQ(out[2], 1);
  char bytes[4] = {1, 1, 1, 1};
  EXPECT_EQ(Utf16ToUtf8(u"\u20AC", 1, bytes, 2), 3u);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(Utf8ToUtf16(nullptr, 5, nullptr, 0), 0u);
}

TEST(Utf, Utf16ToString) {
  EXPECT_STREQ(Utf16ToString(u"caf\u00E9 \U0001D11E").c_str(), "caf\xC3\xA9 \xF0\x9D\x84\x9E");
  EXPECT_STREQ(Utf16ToString(u"").c_str(), "");
  EXPECT_STREQ(Utf16ToString(nullptr).c_str(), "");
  const char16_t lone[] = {u'x', 0xD800, 0};
  EXPECT_STREQ(Utf16ToString(lone).c_str(), "x\xEF\xBF\xBD");
}

// GetLength counts the closing zero, so 259 characters report 260 and are still held inline, while
// 300 characters report 301 and are not. Clear drops the text entirely, leaving a null pointer
// instead of an empty string.
TEST(Utf, WideStringUsesInlineBufferUpTo259Characters) {
  String short259(std::string(259, 'a').c_str());
  WideString a(short259, kCodePageUtf8);
  EXPECT_EQ(a.GetLength(), 260);
  EXPECT_TRUE(a.IsInline());
  EXPECT_EQ(a.c_str()[258], u'a');
  EXPECT_EQ(a.c_str()[259], 0);

  String long300(std::string(300, 'b').c_str());
  WideString b(long300, kCodePageUtf8);
  EXPECT_EQ(b.GetLength(), 301);
  EXPECT_FALSE(b.IsInline());
  EXPECT_EQ(std::u16string(b.c_str()), std::u16string(300, u'b'));
  b.Clear();
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.c_str(), nullptr);

  WideString c("\xE2\x82\xAC\xC3", kCodePageUtf8);  // ends in a truncated sequence
  EXPECT_EQ(c.GetLength(), 3);
  EXPECT_EQ(std::u16string(c.c_str()), u"\u20AC\uFFFD");
}

// Failure shows as length 0 with a null pointer. An empty text is a success and differs from it:
// its length is 1, for the closing zero, and its pointer can be read.
TEST(Utf, WideStringFailures) {
  WideString nullText(static_cast<const char*>(nullptr), kCodePageUtf8);
  EXPECT_EQ(nullText.GetLength(), 0);
  EXPECT_EQ(nullText.c_str(), nullptr);
  WideString otherCodePage("abc", 1252);
  EXPECT_EQ(otherCodePage.GetLength(), 0);
  EXPECT_EQ(otherCodePage.c_str(), nullptr);
  WideString empty("", kCodePageUtf8);
  EXPECT_EQ(empty.GetLength(), 1);
  EXPECT_EQ(empty.c_str()[0], 0);
}

}  // namespace
