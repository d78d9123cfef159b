/*
 * Pins down the 64-bit name hash and the operations built on it. The expected hashes are literal
 * numbers, so a change in the algorithm or in its case folding shows up here even where symbols
 * would still agree with one another. With those values fixed, the later tests can mostly compare
 * one symbol with another to check joining, ordering, name repair and the reflection entry points.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/String.h"
#include "core/Symbol.h"

// Both constructors, from a character pointer and from String, must agree on every row. The three
// spellings of hello share one value because ASCII letters are folded before hashing. Digits have
// no case, so the last row checks the hash without folding.
TEST(Symbol, KnownValues) {
  const struct {
    const char* name;
    uint64_t value;
  } cases[] = {
      {"", 0},
      {"a", 6093108618008534114ull},
      {"Hello", 4635411488121009900ull},
      {"hello", 4635411488121009900ull},
      {"HELLO", 4635411488121009900ull},
      {"Neutral", 6675906533782001351ull},
      {"DCArray<String>", 2622267307375660852ull},
      {"dialog_system_info.prop", 9155063592817328199ull},
      {"Dialog System Version", 2958323024196200482ull},
      {"R7VertexArrayEffectData_D3D", 6545998771189855942ull},
      {"123456789", 0x6C40DF5F0B497347ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Symbol(c.name).GetCRC(), c.value) << c.name;
    EXPECT_EQ(Symbol(String(c.name)).GetCRC(), c.value) << c.name;
  }
}

TEST(Symbol, EmptyAndValueForms) {
  EXPECT_EQ(Symbol(), Symbol(""));
  EXPECT_EQ(Symbol::EmptySymbol, Symbol());
  EXPECT_EQ(Symbol::EmptySymbol.GetCRC(), 0u);

  Symbol s(0xFEDCBA9876543210ull);
  EXPECT_EQ(s.mCrc64, 0xFEDCBA9876543210ull);
  EXPECT_EQ(s.SetCRC(42), 42u);
  EXPECT_EQ(s, Symbol(uint64_t(42)));
  Symbol copy;
  copy = s;
  EXPECT_EQ(copy.GetCRC(), 42u);
}

TEST(Symbol, ConcatContinuesTheHash) {
  Symbol ab("ab");
  // Concat resumes from the stored hash, and the added part is folded as well: "ab" plus "C" gives
  // the hash of "abc".
  EXPECT_EQ(ab.Concat("C"), Symbol("abc"));
  EXPECT_EQ(Symbol("Dialog").Concat(" System ").Concat("VERSION"), Symbol("dialog system version"));
  EXPECT_EQ(Symbol("x").Concat(""), Symbol("x"));
}

TEST(Symbol, HighBytesAreHashedUnchanged) {
  // U+00C4 and U+00E4 in UTF-8 differ only in the case of a non-ASCII letter.
  EXPECT_NE(Symbol("\xC3\x84pfel"), Symbol("\xC3\xA4pfel"));
  // These two bytes differ by 0x20, the same gap as between ASCII cases, so folding by arithmetic
  // on any byte would make them equal.
  EXPECT_NE(Symbol("\xC4"), Symbol("\xE4"));
  EXPECT_EQ(Symbol("\xC3\x84PFEL"), Symbol("\xC3\x84pfel"));
}

TEST(Symbol, StringFormStopsAtFirstZeroByte) {
  // The explicit length is needed to get the zero byte and the tail into the String; a plain C
  // string would end at "ab".
  String withZero;
  withZero.assign("ab\0cd", 5);
  ASSERT_EQ(withZero.size(), 5u);
  EXPECT_EQ(Symbol(withZero), Symbol("ab"));
}

TEST(Symbol, OrderIsUnsigned) {
  // Read as a signed number, high would be the smallest 64-bit value and would sort before 1.
  const Symbol high(0x8000000000000000ull), low(uint64_t(1));
  EXPECT_LT(low, high);
  EXPECT_GT(high, low);
  EXPECT_NE(low, high);
  std::map<Symbol, int> byName{{high, 2}, {low, 1}};
  EXPECT_EQ(byName.begin()->first, low);
}

TEST(Symbol, TextFormIsTheDecimalValue) {
  EXPECT_STREQ(Symbol("a").AsCString(), "6093108618008534114");
  // The largest value takes 20 digits, so the text buffer needs room for 21 bytes with the
  // terminator.
  EXPECT_STREQ(Symbol(~0ull).AsCString(), "18446744073709551615");
  EXPECT_STREQ(Symbol().AsCString(), "0");
  EXPECT_EQ(Symbol("a").AsString(), "6093108618008534114");
}

TEST(Symbol, AsCStringBufferBelongsToTheCallingThread) {
  const char* mine = Symbol(uint64_t(111)).AsCString();
  const char* theirs = nullptr;
  std::thread other([&] {
    theirs = Symbol(uint64_t(222)).AsCString();
    // Repeated calls would overwrite the first thread's text if the threads shared a buffer, even
    // one that rotates through several slots.
    for (int i = 0; i < 1000; ++i) Symbol(uint64_t(i)).AsCString();
  });
  other.join();
  EXPECT_NE(mine, theirs);
  EXPECT_STREQ(mine, "111");
}

TEST(Symbol, RepairName) {
  const uint64_t door = Symbol("door").GetCRC();
  const struct {
    const char* text;
    bool repaired;
    const char* after;
  } cases[] = {
      {"do#r", true, "door"},
      {"DO#R", true, "door"},    // the answer is the lower-cased copy
      {"d##r", false, "d##r"},   // two bad bytes: one change cannot fix it
      {"do#x", false, "do#x"},
      {"doxr", false, "doxr"},   // nothing outside the allowed set: nothing is tried
      {"", false, ""},
  };
  for (const auto& c : cases) {
    String text(c.text);
    EXPECT_EQ(Symbol::RepairName(door, text), c.repaired) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
  String path("ui/ma!n_menu.prop");
  // The CRC comes from a mixed-case name and still matches the lower-case repair, because hashing
  // folds case.
  EXPECT_TRUE(Symbol::RepairName(Symbol("UI/main_menu.prop").GetCRC(), path));
  EXPECT_EQ(path, "ui/main_menu.prop");
}

TEST(Symbol, ReflectionOperationBehaviour) {
  EXPECT_TRUE(Symbol::MetaEquivalence(Symbol("A"), Symbol("a")));
  EXPECT_FALSE(Symbol::MetaEquivalence(Symbol("a"), Symbol("b")));

  // From text hashes the text it is given: the decimal form does not round-trip.
  Symbol target("unchanged");
  const String digits(Symbol("a").AsString());
  Symbol::MetaFromString(&target, &digits);
  EXPECT_EQ(target, Symbol("6093108618008534114"));
  EXPECT_NE(target, Symbol("a"));
  Symbol::MetaFromString(&target, nullptr);
  EXPECT_EQ(target, Symbol::EmptySymbol);
  Symbol::MetaFromString(nullptr, &digits);  // no target: nothing happens

  Symbol converted;
  Symbol::MetaConvertFromString(&converted, String("Neutral"));
  EXPECT_EQ(converted.GetCRC(), 6675906533782001351ull);

  String out("old text");
  Symbol::MetaToString(Symbol("a"), &out);
  // A hash cannot be turned back into its name, so the conversion empties the output instead of
  // leaving the old text.
  EXPECT_TRUE(out.empty());
  Symbol::MetaToString(Symbol("a"), nullptr);
}
