/*
 * Exercises the text helpers on String and plain character pointers: identifier search, escaping,
 * bracketed spans, key and value options, tokens and number conversion. Most tests run a table of
 * inputs, and the odd rows record behaviour that callers can observe, such as what happens to
 * outputs on failure. Spans are Range values with both ends inclusive, and they flow from the
 * finding functions into the extracting and removing ones. Marked guard bytes and exactly sized
 * heap copies expose reads or writes beyond the permitted bounds.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/DCArray.h"

namespace {

std::vector<std::string> Texts(const DCArray<String>& array) {
  std::vector<std::string> out;
  // The size is passed along so that a zero byte inside a String would not shorten the copy being
  // compared.
  for (const String& s : array) out.emplace_back(s.c_str(), s.size());
  return out;
}

std::vector<std::pair<int32_t, int32_t>> Spans(const DCArray<Range>& array) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const Range& r : array) out.emplace_back(r.min, r.max);
  return out;
}

// A heap copy of exactly the given bytes (no terminator unless included), so
// the address sanitizer reports any read beyond them.
std::unique_ptr<char[]> Exact(const char* bytes, size_t n) {
  std::unique_ptr<char[]> copy(new char[n]);
  std::memcpy(copy.get(), bytes, n);
  return copy;
}

// A match counts when the byte after it cannot continue an identifier. With "." as an extra
// identifier character, the first word of "Angle.x Angle" is passed over and the second one
// matches. Find and Replace differ on "AngleXAngle": Find accepts the match at the end, while
// Replace leaves the whole run alone after the first failed match. In "x = x + xx" the replacement
// contains the word itself, so the scan must continue after the inserted text or it would replace
// its own output.
TEST(TextIdentifiers, FindAndReplaceTable) {
  struct Case {
    const char* text;
    const char* word;
    const char* replacement;
    const char* extra;  // null: the form without an extra set
    bool found;
    const char* replaced;
  } cases[] = {
      {"Angle AngleX Angle_2 (Angle)", "Angle", "Turn", nullptr, true, "Turn AngleX Angle_2 (Turn)"},
      {"Angle.x Angle", "Angle", "Turn", ".", true, "Angle.x Turn"},
      {"Angle.x", "Angle", "Turn", ".", false, "Angle.x"},
      {"AngleX Angle2", "Angle", "Turn", nullptr, false, "AngleX Angle2"},
      {"XAngle", "Angle", "Turn", nullptr, true, "XTurn"},  // the byte before is not examined
      {"AngleXAngle", "Angle", "T", nullptr, true, "AngleXAngle"},  // Replace skips the identifier run
      {"a(b(", "(", "[", nullptr, true, "a[b["},  // a word that does not end as an identifier
      {"x = x + xx", "x", "xx", nullptr, true, "xx = xx + xx"},
      {"", "a", "b", nullptr, false, ""},
  };
  for (const Case& c : cases) {
    String text(c.text);
    bool found = c.extra ? text.FindIdentifier(String(c.word), c.extra) : text.FindIdentifier(String(c.word));
    EXPECT_EQ(found, c.found) << c.text << " / " << c.word;
    if (c.extra)
      text.ReplaceIdentifier(String(c.word), String(c.replacement), c.extra);
    else
      text.ReplaceIdentifier(String(c.word), String(c.replacement));
    EXPECT_STREQ(text.c_str(), c.replaced) << c.text << " / " << c.word;
  }
  // An empty word counts as found but replaces nothing; replacing it would match at every position
  // without advancing.
  EXPECT_TRUE(String("abc").FindIdentifier(String()));
  String unchanged("abc");
  EXPECT_STREQ(unchanged.ReplaceIdentifier(String(), String("x")).c_str(), "abc");
  EXPECT_TRUE(IsIdentifierChar('_', nullptr));
  EXPECT_FALSE(IsIdentifierChar('\xC3', nullptr));
  // A strchr lookup in the extra set would match the set's own terminator, so the zero byte has to
  // be ruled out separately or a scan could run past the end of the text.
  EXPECT_FALSE(IsIdentifierChar('\0', ""));
}

TEST(TextEscaping, EscapesTable) {
  // The text is a\b"c d. Separate copies show that each escape changes its own character and
  // leaves the other two kinds alone.
  String a("a\\b\"c d"), b(a), c(a);
  EXPECT_STREQ(a.EscapeBackslashes().c_str(), "a\\\\b\"c d");
  EXPECT_STREQ(b.EscapeQuotes().c_str(), "a\\b\\\"c d");
  EXPECT_STREQ(c.EscapeSpaces().c_str(), "a\\b\"c%20d");
}

// A span runs from an opening marker to the first closing one, so "[a [b] c]" loses "[a [b]" and
// keeps "c]". Blanks on both sides of a cut collapse to one, or to two after a full stop: the six
// blanks in "a.   [b]   c" become two. Blanks left at the ends of the text are trimmed.
TEST(TextBrackets, RemoveBracketTextTable) {
  using Fn = void (*)(String&);
  Fn square = RemoveSquareBracketText;
  Fn curly = RemoveCurlyBracketText;
  // A lambda without captures converts to a plain function pointer, which lets the member function
  // share the table with the two free functions.
  Fn both = [](String& s) { s.RemoveBracketedText(); };
  struct Case {
    Fn fn;
    const char* in;
    const char* out;
  } cases[] = {
      {square, "Hello [laughs] there", "Hello there"},
      {square, "Stop. [beat] Go", "Stop.  Go"},
      {square, "[aside] Hi", "Hi"},
      {square, "[a [b] c]", "c]"},
      {square, "a] [b", "a] [b"},  // a closing marker first stops everything
      {square, "x  [y]  z", "x z"},
      {square, "a.   [b]   c", "a.  c"},
      {square, "one[x]two", "onetwo"},
      {square, "[a][b] [c]", ""},
      {square, "[unclosed", "[unclosed"},
      {curly, "Wait {delay:5} now", "Wait now"},
      {curly, "keep [this]", "keep [this]"},
      {both, "Hi [x] there {y} you ", "Hi there you"},
      {both, " {only} ", ""},
  };
  for (const Case& c : cases) {
    String s(c.in);
    c.fn(s);
    EXPECT_STREQ(s.c_str(), c.out) << "'" << c.in << "'";
  }
  String s("a (b) c");
  // With false as the last argument the blanks on both sides of the cut stay, hence two of them.
  EXPECT_STREQ(s.RemoveDelimited("(", ")", false).c_str(), "a  c");
  // A null marker leaves the text as it is; even the tidying of blanks requested by true does not
  // happen.
  EXPECT_STREQ(s.RemoveDelimited(nullptr, ")", true).c_str(), "a  c");
}

// Markers match without regard to case, so "<b>" finds "<B>". The search resumes after a finished
// span, and an opening marker without a closing one yields nothing. In the row "ab" the markers
// share the letter b: the span is {0,1}, and the text inside comes out empty instead of getting a
// negative length.
TEST(TextBrackets, FindExtractAndRemoveDelimited) {
  struct Case {
    const char* text;
    const char* open;
    const char* close;
    std::vector<std::pair<int32_t, int32_t>> spans;
    std::vector<std::string> inside;
    const char* removed;
  } cases[] = {
      {"x{a}y{B}", "{", "}", {{1, 3}, {5, 7}}, {"a", "B"}, "xy"},
      {"<B>bold</b> plain", "<b>", "</B>", {{0, 10}}, {"bold"}, " plain"},
      {"{a{b}c}", "{", "}", {{0, 4}}, {"a{b"}, "c}"},
      {"{unclosed", "{", "}", {}, {}, "{unclosed"},
      {"}x{", "{", "}", {}, {}, "}x{"},
      {"{}", "{", "}", {{0, 1}}, {""}, ""},
      // The closing marker may begin right after the first byte of the opening one.
      {"ab", "ab", "b", {{0, 1}}, {""}, ""},
      {"", "{", "}", {}, {}, ""},
  };
  for (const Case& c : cases) {
    DCArray<Range> ranges;
    ranges.Add(Range{9, 9});  // emptied first
    FindDelimitedRanges(c.text, ranges, c.open, c.close);
    EXPECT_EQ(Spans(ranges), c.spans) << c.text;

    DCArray<String> inside;
    inside.Add(String("stale"));  // emptied first
    DCArray<Range> extracted;
    String::ExtractDelimitedText(c.text, inside, c.open, c.close, &extracted);
    EXPECT_EQ(Texts(inside), c.inside) << c.text;
    EXPECT_EQ(Spans(extracted), c.spans) << c.text;
    // The list of ranges is optional; the extracted texts must be the same without it.
    String::ExtractDelimitedText(c.text, inside, c.open, c.close, nullptr);
    EXPECT_EQ(Texts(inside), c.inside) << c.text;

    EXPECT_STREQ(RemoveDelimitedText(c.text, c.open, c.close).c_str(), c.removed) << c.text;
  }
  // A null or empty marker gives no spans, so removal returns the whole text.
  EXPECT_STREQ(RemoveDelimitedText("a{b}", nullptr, "}").c_str(), "a{b}");
  DCArray<Range> none;
  FindDelimitedRanges("a{b}", none, "", "}");
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(TextBrackets, RemoveRangesSkipsSpansOutsideTheText) {
  // Spans refer to positions in the original text and must ascend for the shift to be right.
  // Removing {0,1} leaves "cdefgh"; 'd' then sits at 3 - 2 = 1, and its removal leaves "cefgh".
  // The last span starts at 5 - 3 = 2 and cuts the rest, giving "ce". The skipped spans add
  // nothing to the shift.
  DCArray<Range> ranges;
  ranges.Add(Range{0, 1});
  ranges.Add(Range{-1, 3});
  ranges.Add(Range{100, 200});
  ranges.Add(Range{2, 1});
  ranges.Add(Range{3, 3});    // 'd', shifted left by the two bytes already erased
  ranges.Add(Range{5, 1000});  // runs past the end: cut at the end
  EXPECT_STREQ(RemoveRanges("abcdefgh", ranges).c_str(), "ce");
  EXPECT_STREQ(RemoveRanges(nullptr, ranges).c_str(), "");

  // A two-byte closing marker lets spans overlap: {0,3} and {2,5} in "<a>>b>>".
  DCArray<Range> overlapping;
  FindDelimitedRanges("<a>>b>>", overlapping, "<", ">>");
  EXPECT_EQ(Spans(overlapping), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
  // Less the four bytes already erased, this span would start at -2, so it is passed over and
  // "b>>" survives.
  overlapping.Add(Range{2, 5});
  EXPECT_STREQ(RemoveRanges("<a>>b>>", overlapping).c_str(), "b>>");
}

// The first colon splits, which keeps "v:w" whole. Success requires at least one byte on each side
// before trimming: " : x" succeeds although its key trims to nothing, while ":b" fails. Both
// outputs are overwritten even on failure, so the old contents cannot be mistaken for a result.
TEST(TextOptions, SplitAndJoinKeyValue) {
  struct Case {
    const char* text;
    bool ok;
    const char* key;
    const char* value;
  } cases[] = {
      {"a:", false, "a", ""},
      {":", false, "", ""},
      {":b", false, "", "b"},
      {" : x", true, "", "x"},
      {" key : v:w ", true, "key", "v:w"},
      {"none", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    String key("old"), value("old");
    EXPECT_EQ(SplitKeyValue(String(c.text), key, value), c.ok) << c.text;
    EXPECT_STREQ(key.c_str(), c.key) << c.text;
    EXPECT_STREQ(value.c_str(), c.value) << c.text;
  }
  // With the key aliasing the text, writing the key too early would destroy the value before it is
  // read.
  String same("k:v"), value;
  EXPECT_TRUE(SplitKeyValue(same, same, value));  // the key may be the text itself
  EXPECT_STREQ(same.c_str(), "k");
  EXPECT_STREQ(value.c_str(), "v");
  EXPECT_STREQ(JoinKeyValue(String("a"), String("b")).c_str(), "a:b");
}

// The answer -1 stands for no usable option, so an option whose value is -1 does not count and the
// next one, 6, is taken. Two usable options, 5 and 6, cancel each other and also give -1. Zero is
// accepted when written as "0" but not as "00", which keeps it apart from text without a number.
// Trailing letters are ignored, and a number too large for 32 bits is held at INT32_MAX.
TEST(TextOptions, ParseOptionIntTable) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"{delay:5}", 5},
      {"{Delay:0}", 0},
      {"{Delay:00}", -1},
      {"{Delay:5}{delay:6}", -1},
      {"{Delay:-1}{Delay:6}", 6},
      {"{Other:3}", -1},
      {"Say {Other:3} then {DELAY: 7 } go", 7},
      {"{Delay:12abc}", 12},
      {"{Delay:x}", -1},
      {"{Delay:}", -1},
      {"{Delay:99999999999}", INT32_MAX},
      {"[Delay:5]", -1},
      {"{Delay:5", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseOptionInt(c.text, "Delay", "{", "}"), c.expected) << c.text;
  EXPECT_EQ(ParseOptionInt("{Delay:5}", "", "{", "}"), -1);
  EXPECT_EQ(ParseOptionInt("{Delay:5}", nullptr, "{", "}"), -1);
  EXPECT_EQ(ParseOptionInt("{Delay:5}", "Delay", nullptr, "}"), -1);
  EXPECT_EQ(ParseOptionInt("{Delay:5}", "Delay", "{", nullptr), -1);
  EXPECT_EQ(ParseOptionInt(nullptr, "Delay", "{", "}"), -1);
}

// Null delimiters mean splitting at whitespace, with quotes grouping words. A quote groups only at
// the start of a token, so a"b c" splits at its blank, and an unclosed quote keeps the rest
// together, quote included. Tokens are trimmed. An empty pair of double quotes still produces an
// empty token, whereas an empty or blank pair of single quotes produces none. With "," as the
// delimiter, blanks no longer split and empty fields are dropped.
TEST(TextTokens, TokenizeTable) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"  run \"my file\" 'x' ''  last", nullptr, {"run", "my file", "x", "last"}},
      {"\"\"", nullptr, {""}},
      {"\"open end", nullptr, {"\"open end"}},
      {"a\"b c\"", nullptr, {"a\"b", "c\""}},
      {"\" padded \"", nullptr, {"padded"}},
      {"'  '", nullptr, {}},
      {"\"  ", nullptr, {"\""}},
      {"", nullptr, {}},
      {" \t\r\n", nullptr, {}},
      {"one\ttwo\nthree\rfour", nullptr, {"one", "two", "three", "four"}},
      {"a, b,,c ,", ",", {"a", "b", "c"}},
      {"a b,c", ",", {"a b", "c"}},
  };
  for (const Case& c : cases) {
    DCArray<String> tokens;
    tokens.Add(String("kept"));  // appended to, not emptied
    TokenizeString(String(c.text), tokens, c.delimiters);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    EXPECT_EQ(Texts(tokens), expected) << "'" << c.text << "'";
  }
}

// Vertical tab and form feed separate words too. Bytes of 0x80 and above belong to a word, so the
// accented UTF-8 text counts as one word before "ok".
TEST(TextTokens, CountWords) {
  struct Case {
    const char* text;
    int32_t words;
  } cases[] = {{"", 0}, {"one", 1}, {"  a b\tc\n", 3}, {"\v\f\r\n\t ", 0}, {"x\vy\fz", 3}, {"\xC3\xA9t\xC3\xA9 ok", 2}};
  for (const Case& c : cases) EXPECT_EQ(String(c.text).CountWords(), c.words) << c.text;
}

// A minus sign negates modulo 2^64, so "-2" becomes UINT64_MAX - 1, but a magnitude that does not
// fit gives UINT64_MAX whatever its sign. Radix 0 lets the prefix choose between 16, 8 and 10.
// Digits run up to z for radix 36: "Zz" is 35 * 36 + 35 = 1295. Parsing stops at the first byte
// that is no digit in the radix, and a radix outside 2 to 36 gives 0.
TEST(TextNumbers, ParseUInt64Table) {
  struct Case {
    const char* text;
    int32_t radix;
    uint64_t expected;
  } cases[] = {
      {"  +42", 10, 42},
      {"\t\n-1", 10, UINT64_MAX},
      {"-2", 10, UINT64_MAX - 1},
      {"0x1F", 16, 31},
      {"0X1f", 0, 31},
      {"1f", 16, 31},
      {"017", 0, 15},
      {"17", 0, 17},
      {"089", 0, 0},  // octal: stops at the 8
      {"z", 36, 35},
      {"Zz", 36, 1295},
      {"101", 2, 5},
      {"2", 2, 0},
      {"18446744073709551615", 10, UINT64_MAX},
      {"18446744073709551616", 10, UINT64_MAX},
      {"-18446744073709551616", 10, UINT64_MAX},
      {"99999999999999999999999", 10, UINT64_MAX},
      {"12abc", 10, 12},
      {"", 10, 0},
      {"0x", 16, 0},
      {"0xg", 16, 0},
      {"- 5", 10, 0},
      {"5", 1, 0},
      {"5", 37, 0},
      {"5", -1, 0},
      {nullptr, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseUInt64(c.text, c.radix), c.expected) << (c.text ? c.text : "null") << " radix " << c.radix;
}

// Out-of-range values are held at the nearer limit. The negative limit is one larger in magnitude
// than the positive one, so "-9223372036854775808" must be accepted as an exact value.
TEST(TextNumbers, ParseInt64Table) {
  struct Case {
    const char* text;
    int32_t radix;
    int64_t expected;
  } cases[] = {
      {"-9223372036854775808", 10, INT64_MIN},
      {"9223372036854775807", 10, INT64_MAX},
      {"9223372036854775808", 10, INT64_MAX},
      {"-9223372036854775809", 10, INT64_MIN},
      {"-99999999999999999999999", 10, INT64_MIN},
      {" -42", 10, -42},
      {"-0x10", 16, -16},
      {"-0x10", 0, -16},
      {"+7z", 0, 7},
      {"", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt64(c.text, c.radix), c.expected) << c.text;
}

TEST(TextNumbers, UInt64ToStringTable) {
  struct Case {
    uint64_t value;
    int32_t radix;
    const char* expected;
  } cases[] = {
      {35, 36, "z"},
      {0, 10, "0"},
      {255, 16, "ff"},
      {UINT64_MAX, 36, "3w5e11264sgsf"},
      {UINT64_MAX, 10, "18446744073709551615"},
      {5, 2, "101"},
      {1, 1, ""},
      {1, 37, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(UInt64ToString(c.value, c.radix).c_str(), c.expected);
  // Radix 2 gives the longest text, one digit per bit, which sets the size any digit buffer needs.
  EXPECT_EQ(UInt64ToString(UINT64_MAX, 2).size(), 64u);
  // The radix is passed explicitly on the way back because the text carries no prefix to tell it.
  for (uint64_t v : {uint64_t(0), uint64_t(1), uint64_t(123456789), UINT64_MAX})
    for (int32_t radix : {2, 8, 10, 16, 36}) EXPECT_EQ(ParseUInt64(UInt64ToString(v, radix).c_str(), radix), v);
}

// General number parsers skip blanks and accept signs or a 0x prefix; inside a pair these would
// let malformed text through, so both characters must be hex digits.
TEST(TextNumbers, HexToBytesRequiresTwoDigitsPerByte) {
  struct Case {
    const char* hex;
    uint32_t count;
    bool ok;
    std::vector<uint8_t> bytes;  // the bytes written before any failure
  } cases[] = {
      {"0aFF", 2, true, {0x0A, 0xFF}},
      {"0g", 1, false, {}},
      {"00ab10", 3, true, {0x00, 0xAB, 0x10}},
      {"0a", 2, false, {0x0A}},   // the text ends early
      {"0", 1, false, {}},
      {" 1", 1, false, {}},       // no blank,
      {"+1", 1, false, {}},       // no sign,
      {"0x", 1, false, {}},       // no prefix inside a pair
      {"a0-1", 2, false, {0xA0}},
      {"", 0, true, {}},
  };
  for (const Case& c : cases) {
    size_t n = std::strlen(c.hex) + 1;
    auto exact = Exact(c.hex, n);
    // One byte more than requested is filled with a marker, so writing past the count shows up in
    // the check below.
    std::vector<uint8_t> out(c.count + 1, 0xEE);
    EXPECT_EQ(HexToBytes(out.data(), exact.get(), c.count), c.ok) << c.hex;
    std::vector<uint8_t> written(out.begin(), out.begin() + c.bytes.size());
    EXPECT_EQ(written, c.bytes) << c.hex;
    EXPECT_EQ(out[c.count], 0xEE) << c.hex;  // nothing beyond the count
  }
  // With a count of zero neither pointer is needed and the call succeeds.
  EXPECT_TRUE(HexToBytes(nullptr, nullptr, 0));
  uint8_t one;
  EXPECT_FALSE(HexToBytes(&one, nullptr, 1));
}

// The size includes the terminator: with 3, two characters and the zero byte are written and 2 is
// returned.
TEST(TextNumbers, StringCopyBounded) {
  struct Case {
    const char* text;
    int32_t size;
    int32_t copied;
    const char* result;
  } cases[] = {
      {"hello", 3, 2, "he"},
      {"hello", 1, 0, ""},
      {"hello", 6, 5, "hello"},
      {"hello", 10, 5, "hello"},
      {nullptr, 4, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> dest(size_t(c.size) + 1, '#');
    EXPECT_EQ(StringCopyBounded(dest.data(), c.text, c.size), c.copied);
    EXPECT_STREQ(dest.data(), c.result);
    EXPECT_EQ(dest[size_t(c.size)], '#');  // never past the given size
  }
  // With size 0 there is no room even for a terminator, so the destination must stay unwritten.
  char untouched = '#';
  EXPECT_EQ(StringCopyBounded(&untouched, "x", 0), 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(StringCopyBounded(nullptr, "x", 5), 0);
  // A source longer than the bound is read no further than size - 1 bytes.
  auto unterminated = Exact("abcd", 4);
  char small[5];
  // Measuring the source with strlen first would read past its four bytes.
  EXPECT_EQ(StringCopyBounded(small, unterminated.get(), 5), 4);
  EXPECT_STREQ(small, "abcd");
}

}  // namespace
