/*
 * Pins down the behaviour of the engine's string class, from storage and editing to paths,
 * formatting and hashing. Many tests run from tables whose rows hold an input and its expected
 * results, while the editing and searching operations also run at random beside std::string as the
 * reference. Results are mostly copied by length into std::string before comparing, so a wrong
 * size fails as well as a wrong byte. Several formatting tests run on threads of their own,
 * because the place where text is formatted depends on the scratch stack of the calling thread.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Crc.h"
#include "core/ScratchStack.h"
#include "platform/base/Thread.h"

namespace {

// Copies by size() and not up to the first zero byte, so embedded zeros take part in the
// comparison.
std::string Std(const String& s) { return std::string(s.c_str(), s.size()); }

TEST(StringStorage, GrowthSequenceAppendingOneByteAtATime) {
  String s;
  std::vector<uint32_t> capacities{s.capacity()};
  for (int i = 0; i < 792; ++i) {
    s.push_back('x');
    if (s.capacity() != capacities.back()) capacities.push_back(s.capacity());
  }
  // From 47 on, each capacity is the previous one plus half of it, rounded down: 47 + 23 = 70, 70
  // + 35 = 105, 105 + 52 = 157. The step from 31 goes to 47, one more than that rule gives. The
  // 792 bytes fill the last capacity exactly, so no further growth follows.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{15, 31, 47, 70, 105, 157, 235, 352, 528, 792}));
  EXPECT_EQ(s.size(), 792u);
  // Size equals capacity here, so the terminator needs a byte that capacity() does not count.
  EXPECT_EQ(s.c_str()[792], '\0');
}

TEST(StringStorage, InlineUpTo15BytesThenHeap) {
  String s("123456789012345");
  EXPECT_EQ(s.capacity(), 15u);
  const char* inlineText = s.c_str();
  // The text pointer must lie within the bytes of the object itself, which shows that 15
  // characters need no separate buffer.
  EXPECT_TRUE(reinterpret_cast<const char*>(&s) <= inlineText &&
              inlineText < reinterpret_cast<const char*>(&s) + sizeof(String));
  s += "6";
  EXPECT_EQ(s.capacity(), 31u);
  EXPECT_EQ(Std(s), "1234567890123456");
}

TEST(StringStorage, MoveHandsOverTheBufferAndLeavesSourceEmptyInline) {
  String a("a text long enough to need the heap");
  const char* buffer = a.c_str();
  String b(std::move(a));
  // The text has 35 characters and so lives on the heap. Only such a buffer can change owner by
  // pointer; inline text sits inside its object and has to be copied.
  EXPECT_EQ(b.c_str(), buffer);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.capacity(), 15u);
  EXPECT_STREQ(a.c_str(), "");

  String c("short");
  // The target holds inline text this time, and must switch to the heap buffer it takes over.
  c = std::move(b);
  EXPECT_EQ(c.c_str(), buffer);
  EXPECT_EQ(b.capacity(), 15u);
  EXPECT_STREQ(b.c_str(), "");
}

TEST(StringStorage, CopyOwnsItsBuffer) {
  String a("a text long enough to need the heap");
  String b(a);
  EXPECT_NE(a.c_str(), b.c_str());
  // Writing through the copy must leave the original alone, which would fail if the two shared a
  // buffer until a write.
  b[0] = 'A';
  EXPECT_EQ(a[0], 'a');
  a = a;  // self-assignment keeps the text
  EXPECT_EQ(Std(a), "a text long enough to need the heap");
}

TEST(StringStorage, NeverShrinksExceptReserveBelow16) {
  String s(std::string(40, 'x').c_str());
  uint32_t cap = s.capacity();
  // With one argument, erase cuts everything from that index on: 40 characters become 5, but the
  // buffer stays.
  s.erase(5);
  EXPECT_EQ(s.capacity(), cap);
  s.Clear();
  EXPECT_EQ(s.capacity(), cap);
  EXPECT_STREQ(s.c_str(), "");
  s = "abc";
  EXPECT_EQ(s.capacity(), cap);
  s.reserve(2);  // below the size: nothing
  EXPECT_EQ(s.capacity(), cap);
  s.reserve(20);  // between 16 and capacity: nothing
  EXPECT_EQ(s.capacity(), cap);
  s.reserve(10);  // fits inline again
  EXPECT_EQ(s.capacity(), 15u);
  EXPECT_EQ(Std(s), "abc");
}

TEST(StringStorage, EmptyStringIsStaticallyInitialised) {
  EXPECT_EQ(String::EmptyString.size(), 0u);
  EXPECT_EQ(String::EmptyString.capacity(), 15u);
  EXPECT_STREQ(String::EmptyString.c_str(), "");
  EXPECT_EQ(String(), String::EmptyString);
}

TEST(StringConstruction, FromTextRangeAndNumbers) {
  const char* text = "hello world";
  // The casts select the constructor: a null text pointer gives an empty string. INT32_MIN is in
  // the table because its magnitude, 2147483648, does not fit an int32_t, so simply negating it
  // before printing the digits would overflow. Floats print with six decimals.
  struct Case {
    String value;
    const char* expected;
  } cases[] = {
      {String(static_cast<const char*>(nullptr)), ""},
      {String(text), "hello world"},
      {String(text + 6, text + 11), "world"},
      {String(text, text), ""},
      {String(-42), "-42"},
      {String(INT32_MIN), "-2147483648"},
      {String(uint32_t(4294967295u)), "4294967295"},
      {String(uint64_t(18446744073709551615ull)), "18446744073709551615"},
      {String(1.5f), "1.500000"},
      {String(-0.25f), "-0.250000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Std(c.value), c.expected);
  EXPECT_EQ(String(3.4028235e38f).size(), 46u);  // 39 digits, '.', 6 decimals
}

TEST(StringErrors, StandardErrorTexts) {
  String s("abc");
  // Passes only if f throws std::out_of_range with this text. Returning normally is reported as a
  // failure, and an exception of another type leaves the helper and fails the test.
  auto expectPosition = [](auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid string position");
    }
  };
  expectPosition([&] { (void)s.Substr(4); });
  expectPosition([&] { s.insert(4, "x"); });
  expectPosition([&] { s.erase(4); });
  expectPosition([&] { s.replace(4, 1, "x"); });
  EXPECT_EQ(Std(s.Substr(3)), "");  // the end itself is a valid position

  try {
    // 3 + 0xFFFFFFFF wraps to 2 in 32 bits, so the length check must not rely on the plain sum.
    s.append(0xFFFFFFFFu, 'x');
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "string too long");
  }
  // None of the failed calls above may have changed the text.
  EXPECT_EQ(Std(s), "abc");
}

// Every editing and searching operation against std::string, including
// sources that lie inside the string being edited.
TEST(StringOperations, MatchStdStringIncludingOverlappingSources) {
  // The fixed seed repeats the same sequence in every run of a build, so a reported step can be
  // reproduced.
  std::mt19937 rng(12345);
  String s;
  std::string ref;
  // The range includes n itself, so positions can fall on the end of the text and counts can be
  // zero.
  auto pick = [&](uint32_t n) { return uint32_t(rng() % (n + 1)); };
  for (int step = 0; step < 4000; ++step) {
    if (ref.size() > 300) {
      s.erase(0, 200);
      ref.erase(0, 200);
    }
    uint32_t size = uint32_t(ref.size());
    uint32_t pos = pick(size), count = pick(size - pos);
    uint32_t from = pick(size), n = pick(size - from);
    std::string piece = ref.substr(from, n);  // copied before the edit
    // Taken anew in each step, because an edit may move the buffer and leave an older pointer
    // dangling.
    const char* self = s.c_str() + from;      // the same bytes, inside s
    bool useSelf = rng() % 2;
    const char* src = useSelf ? self : piece.c_str();
    // Cases 0 to 4 only copy or remove bytes that are already there. Case 5 is the one that brings
    // in new letters; without it both strings would stay empty from start to end.
    switch (rng() % 6) {
      case 0: s.append(src, n); ref.append(piece); break;
      case 1: s.insert(pos, src, n); ref.insert(pos, piece); break;
      case 2: s.erase(pos, count); ref.erase(pos, count); break;
      // The source may overlap the part being replaced or the tail that has to move. With "abcd",
      // replacing the first byte by the inner "bc" must give "bcbcd", even though the tail shifts
      // by one.
      case 3: s.replace(pos, count, src, n); ref.replace(pos, count, piece); break;
      case 4: s.assign(src, n); ref.assign(piece); break;
      case 5: {
        std::string word(1 + rng() % 3, char('a' + rng() % 3));
        s.append(word.c_str());
        ref.append(word);
        break;
      }
    }
    // Stops at the first difference, since later steps build on this text and would only repeat
    // the failure.
    ASSERT_EQ(Std(s), ref) << "step " << step;
    ASSERT_EQ(s.c_str()[s.size()], '\0');
    ASSERT_GE(s.capacity(), s.size());

    std::string needle(1 + rng() % 2, char('a' + rng() % 3));
    // Reaches up to two past the end, so searches that start outside the text are compared too.
    uint32_t start = pick(uint32_t(ref.size()) + 2);
    // The two classes have different "not found" values: the largest size_t for std::string and
    // 0xFFFFFFFF for String.
    auto expect = [](size_t r) { return r == std::string::npos ? String::npos : uint32_t(r); };
    ASSERT_EQ(s.find(needle.c_str(), start), expect(ref.find(needle, start)));
    ASSERT_EQ(s.rfind(needle.c_str(), start), expect(ref.rfind(needle, start)));
    ASSERT_EQ(s.find(needle[0], start), expect(ref.find(needle[0], start)));
    ASSERT_EQ(s.rfind(needle[0]), expect(ref.rfind(needle[0])));
    ASSERT_EQ(s.find_first_of("bc", start), expect(ref.find_first_of("bc", start)));
    ASSERT_EQ(s.find_first_not_of("ab", start), expect(ref.find_first_not_of("ab", start)));
    ASSERT_EQ(s.find_last_not_of("ac", start), expect(ref.find_last_not_of("ac", start)));
  }
}

TEST(StringOperations, EmptyNeedleAndNotFound) {
  String s("abc");
  EXPECT_EQ(s.find(""), 0u);
  // An empty needle matches at any position up to and including the end, here 3, but not beyond
  // it.
  EXPECT_EQ(s.find("", 3), 3u);
  EXPECT_EQ(s.find("", 4), String::npos);
  EXPECT_EQ(s.rfind(""), 3u);
  // The needle is longer than the text, so an unsigned 3 - 4 must not wrap round into a huge
  // search range.
  EXPECT_EQ(s.find("abcd"), String::npos);
  EXPECT_EQ(String::npos, 0xFFFFFFFFu);
}

TEST(StringCompare, OrderIsUnsignedBytesThenLength) {
  // Each text sorts strictly before the next.
  const char* ordered[] = {"", "B", "a", "ab", "b", "z", "\x7f", "\x80", "\xc3\xa9", "\xff"};
  for (size_t i = 0; i < std::size(ordered); ++i)
    for (size_t j = 0; j < std::size(ordered); ++j) {
      String a(ordered[i]), b(ordered[j]);
      // Bytes compare as unsigned: as signed values, "\x80" and "\xff" would sort before "B".
      // Length decides only when one text is a prefix of the other, so "a" precedes "ab", while
      // "ab" precedes "b" on its first byte. Running both indexes over the whole list also checks
      // the reversed and equal pairs.
      EXPECT_EQ(a < b, i < j) << i << " " << j;
      EXPECT_EQ(a == b, i == j) << i << " " << j;
      EXPECT_EQ(a.compare(b) < 0, i < j);
      EXPECT_EQ(a.compare(ordered[j]) == 0, i == j);
    }
}

TEST(StringCompare, EqualityIsExactNotPrefix) {
  EXPECT_FALSE(String("abc") == String("abcd"));
  EXPECT_FALSE(String("abcd") == "abc");
  EXPECT_FALSE(String("abc") == String("ABC"));
  // A null pointer compares as the empty text.
  EXPECT_TRUE(String("") == static_cast<const char*>(nullptr));
  EXPECT_TRUE(String("abc") != "abd");
  const char zeroInside[] = {'a', '\0', 'b'};
  // Comparison must use the stored length of 3; stopping at the zero byte would make the two
  // equal.
  EXPECT_FALSE(String(zeroInside, zeroInside + 3) == String("a"));
}

TEST(StringCompare, PredicatesTable) {
  // An empty argument is a prefix of and contained in every text here. As a suffix it matches
  // "abc" but not the empty text, as the first two rows show.
  struct Case {
    const char* text;
    const char* other;
    bool startsWith, endsWith, contains, containsIgnoreCase, equalsIgnoreCase;
  } cases[] = {
      {"", "", true, false, true, true, true},
      {"abc", "", true, true, true, true, false},
      {"", "a", false, false, false, false, false},
      {"abc", "ab", true, false, true, true, false},
      {"abc", "bc", false, true, true, true, false},
      {"abc", "abc", true, true, true, true, true},
      {"abc", "abcd", false, false, false, false, false},
      {"Hello World", "WORLD", false, false, false, true, false},
      {"Hello", "hELLO", false, false, false, true, true},
      {"abab", "ab", true, true, true, true, false},
      // Only 'A'-'Z' fold: the bytes of 'Ä' and 'ä' (C3 84, C3 A4) stay distinct.
      {"\xc3\x84", "\xc3\xa4", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    String t(c.text), o(c.other);
    EXPECT_EQ(t.StartsWith(o), c.startsWith) << c.text << " / " << c.other;
    EXPECT_EQ(t.EndsWith(o), c.endsWith) << c.text << " / " << c.other;
    EXPECT_EQ(t.Contains(o), c.contains) << c.text << " / " << c.other;
    EXPECT_EQ(t.ContainsIgnoreCase(o), c.containsIgnoreCase) << c.text << " / " << c.other;
    EXPECT_EQ(t.EqualsIgnoreCase(o), c.equalsIgnoreCase) << c.text << " / " << c.other;
  }
  EXPECT_TRUE(String("a/b").HasPathSeparator());
  EXPECT_TRUE(String("a\\b").HasPathSeparator());
  // Only the slash and the backslash count as separators; a drive-style colon does not.
  EXPECT_FALSE(String("a:b").HasPathSeparator());
}

TEST(StringEdit, InPlaceTransformsTable) {
  using Fn = String& (*)(String&);
  // Trim takes spaces, tabs and line ends off both sides and keeps those inside, while
  // TrimLineEnds works on the end only. RemoveSpaces drops the space character but leaves tabs.
  // StripQualifiers keeps what follows the last ':' or '|'.
  struct Case {
    const char* name;
    Fn fn;
    const char* in;
    // ReplaceAll does not scan its own output again: "a" to "aa" ends after two replacements, and
    // removing "ab" from "aabbab" leaves the "ab" that forms when the rest closes up. An empty
    // pattern changes nothing. MakeFileNameSafe turns seven characters of its row into underscores
    // but keeps '/', '\' and '|'.
    const char* out;
  } cases[] = {
      {"ToLower", [](String& s) -> String& { return s.ToLower(); }, "AbC-\xc3\x84Z", "abc-\xc3\x84z"},
      {"ToUpper", [](String& s) -> String& { return s.ToUpper(); }, "stra\xc3\x9f" "e", "STRA\xc3\x9f" "E"},
      {"Trim", [](String& s) -> String& { return s.Trim(); }, " \t\r\n \n", ""},
      {"Trim", [](String& s) -> String& { return s.Trim(); }, " a b ", "a b"},
      {"Trim", [](String& s) -> String& { return s.Trim(); }, "\ta\vb\n", "a\vb"},
      {"TrimLineEnds", [](String& s) -> String& { return s.TrimLineEnds(); }, "\r\na\r\n\n\r", "\r\na"},
      {"RemoveSpaces", [](String& s) -> String& { return s.RemoveSpaces(); }, " a b\tc ", "ab\tc"},
      {"RemoveChars", [](String& s) -> String& { return s.RemoveChars(String("xz")); }, "axbzcx", "abc"},
      {"StripQualifiers", [](String& s) -> String& { return s.StripQualifiers(); }, "a:b|c:d|e", "e"},
      {"StripQualifiers", [](String& s) -> String& { return s.StripQualifiers(); }, "x|y:z", "z"},
      {"StripQualifiers", [](String& s) -> String& { return s.StripQualifiers(); }, "x|y", "y"},
      {"StripQualifiers", [](String& s) -> String& { return s.StripQualifiers(); }, "plain", "plain"},
      {"ReplaceAll", [](String& s) -> String& { return s.ReplaceAll("a", "aa"); }, "aa", "aaaa"},
      {"ReplaceAll", [](String& s) -> String& { return s.ReplaceAll("ab", ""); }, "aabbab", "ab"},
      {"ReplaceAll", [](String& s) -> String& { return s.ReplaceAll("", "x"); }, "abc", "abc"},
      {"SlashesToBackslashes", [](String& s) -> String& { return s.SlashesToBackslashes(); }, "a/b\\c/", "a\\b\\c\\"},
      {"BackslashesToSlashes", [](String& s) -> String& { return s.BackslashesToSlashes(); }, "a/b\\c\\", "a/b/c/"},
      {"SpacesToUnderscores", [](String& s) -> String& { return s.SpacesToUnderscores(); }, " a b ", "_a_b_"},
      {"MakeFileNameSafe", [](String& s) -> String& { return s.MakeFileNameSafe(); }, "a:\"<> *?/\\|b", "a_______/\\|b"},
  };
  for (const Case& c : cases) {
    String s(c.in);
    String& r = c.fn(s);
    // The functions edit in place and return the same object, so calls can be chained.
    EXPECT_EQ(&r, &s) << c.name;
    EXPECT_EQ(Std(s), c.out) << c.name << " of '" << c.in << "'";
  }
}

TEST(StringEdit, RemoveCharsStopsAtFirstZeroByte) {
  const char bytes[] = {'a', 'x', 'b', '\0', 'c'};
  String s(bytes, bytes + 5);
  s.RemoveChars(String("x"));
  // The 'c' behind the zero byte is lost as well: the five bytes end up as "ab", so this call does
  // not suit strings with embedded zeros.
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(Std(s), "ab");
}

TEST(StringPath, QueriesTable) {
  // A backslash wins over a slash even when the slash comes later: "a\b/c" splits into "a\" and
  // "b/c". A '!' also starts a file name but does not end a path, so in the "pack!" row Path() and
  // FileName() overlap in "dir/". FolderName() returns the whole text if there is no separator,
  // and ParentPath() skips a trailing one.
  struct Case {
    const char* in;
    const char* fileName;
    const char* withoutExt;
    const char* path;
    const char* folder;
    const char* parent;
    // Everything after the last dot of the whole text, even if that dot belongs to a folder, as in
    // "dir.old\file".
    const char* ext;
  } cases[] = {
      {"a\\b/c", "b/c", "b/c", "a\\", "a", "a\\", ""},
      {"noseparator", "noseparator", "noseparator", "", "noseparator", "", ""},
      {"a/b/c.txt", "c.txt", "c", "a/b/", "b", "a/b/", "txt"},
      {"a/b/c/", "", "", "a/b/c/", "c", "a/b/", ""},
      {"a/b/c", "c", "c", "a/b/", "b", "a/b/", ""},
      {"pack!dir/a.txt", "dir/a.txt", "dir/a", "pack!dir/", "dir", "pack!dir/", "txt"},
      {"dir.old\\file", "file", "file", "dir.old\\", "dir.old", "dir.old\\", "old\\file"},
      {"x.tar.gz", "x.tar.gz", "x.tar", "", "x.tar.gz", "", "gz"},
      {"", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    String s(c.in);
    EXPECT_EQ(Std(s.FileName()), c.fileName) << c.in;
    EXPECT_EQ(Std(s.FileNameWithoutExtension()), c.withoutExt) << c.in;
    EXPECT_EQ(Std(s.Path()), c.path) << c.in;
    EXPECT_EQ(Std(s.FolderName()), c.folder) << c.in;
    EXPECT_EQ(Std(s.ParentPath()), c.parent) << c.in;
    EXPECT_EQ(Std(s.Extension()), c.ext) << c.in;
  }
}

TEST(StringPath, ExtensionEditsTable) {
  struct Case {
    const char* in;
    // The leading dot is optional. Null and the empty text act alike: the old extension goes but
    // the dot stays, giving "a.".
    const char* ext;  // for SetExtension
    const char* set;
    const char* removed;
    // Cuts from the second dot on, so "a.b.c" becomes "a.b" and a text with a single dot is
    // unchanged.
    const char* keepFirst;
  } cases[] = {
      {"a.txt", ".png", "a.png", "a", "a.txt"},
      {"a.txt", "png", "a.png", "a", "a.txt"},
      {"a", "png", "a.png", "a", "a"},
      {"", ".png", ".png", "", ""},
      {"a.txt", "", "a.", "a", "a.txt"},
      {"a.txt", nullptr, "a.", "a", "a.txt"},
      {"file", "x", "file.x", "file", "file"},
      {"a.b.c", "d", "a.b.d", "a.b", "a.b"},
      {"dir.d/f", "e", "dir.e", "dir", "dir.d/f"},
  };
  for (const Case& c : cases) {
    String s(c.in);
    EXPECT_EQ(Std(s.SetExtension(c.ext)), c.set) << c.in;
    // Restored before the next call, so that no edit carries over from the previous one.
    s = c.in;
    EXPECT_EQ(Std(s.RemoveExtension()), c.removed) << c.in;
    s = c.in;
    EXPECT_EQ(Std(s.KeepFirstExtension()), c.keepFirst) << c.in;
  }
}

TEST(StringConcat, OperatorsAndOperands) {
  String a("left "), b("right side that is rather long");
  String sum = a + b;
  EXPECT_EQ(Std(sum), "left right side that is rather long");
  EXPECT_EQ(Std(a + "x"), "left x");
  EXPECT_EQ(Std(a), "left ");
  String self("ab");
  // The source is the string's own text. "ab" becomes "abab", then the tail "bab" from index 1 is
  // added to make "ababbab". The first byte appended overwrites the terminator that ends the
  // source, so its length must be known before copying starts.
  self += self;
  self += self.c_str() + 1;
  EXPECT_EQ(Std(self), "ababbab");
}

TEST(StringFormat, FormatsPrintfStyle) {
  EXPECT_EQ(Std(String::Format("%s-%d-%u-%05.2f", "x", -3, 7u, 2.5)), "x--3-7-02.50");
  EXPECT_EQ(Std(String::Format("%s", "")), "");
  // With the brackets the result has 100002 characters, so a formatter with a small fixed buffer
  // would cut it short.
  std::string big(100000, 'q');
  EXPECT_EQ(Std(String::Format("<%s>", big.c_str())), "<" + big + ">");
}

// Runs f on a fresh thread that has a per-thread block and a scratch stack
// of the given size (0: a block without a stack).
template <class F>
void OnThreadWithScratch(uint32_t scratchSize, F f) {
  // A new thread starts without a scratch stack of its own, so each case controls exactly what the
  // formatter finds.
  std::thread worker([&] {
    Thread::AttachCurrentThread();
    if (scratchSize) {
      // On failure this returns from the lambda only, so f does not run.
      ASSERT_TRUE(ScratchStack::Create(int32_t(scratchSize)));
    }
    f();
    // Also reached when no stack was created, so it must accept that state.
    ScratchStack::Destroy();
  });
  // Waiting here keeps the objects captured by reference alive until the worker has finished.
  worker.join();
}

TEST(StringFormat, UsesTheScratchStackWhenTheTextFits) {
  OnThreadWithScratch(64, [] {
    // Moves the top away from the start of the buffer, so that formatting at the start instead of
    // at the mark would be noticed.
    ScratchStack::Alloc(8, 1);
    uint32_t mark = ScratchStack::GetMark();
    String s = String::Format("%s=%d", "answer", 42);
    EXPECT_STREQ(s.c_str(), "answer=42");
    // Formatted at the top of the stack, which is unlocked and unmoved after.
    const ScratchStack* stack = ScratchStack::GetCurrent();
    // Ten bytes are nine characters and the terminator. They lie above the mark, so they stay
    // readable only until something else uses the stack.
    EXPECT_EQ(std::memcmp(stack->mpBuffer + mark, "answer=42", 10), 0);
    EXPECT_EQ(ScratchStack::GetMark(), mark);
    EXPECT_FALSE(ScratchStack::IsLocked());
  });
}

TEST(StringFormat, FallsBackToTheHeapWhenScratchCannotTakeIt) {
  std::string big(200, 'q');
  // The short text follows the long one to show that falling back leaves the formatter usable.
  auto check = [&] {
    EXPECT_EQ(Std(String::Format("<%s>", big.c_str())), "<" + big + ">");
    EXPECT_EQ(Std(String::Format("%d", 7)), "7");
  };
  OnThreadWithScratch(64, check);  // longer than the whole stack
  OnThreadWithScratch(64, [&] {   // exactly one byte too long for the free space
    ScratchStack::Alloc(54, 1);   // 10 bytes free: 9 characters and the terminator
    EXPECT_EQ(Std(String::Format("%s", "123456789")), "123456789");
    // Ten characters and the terminator need 11 bytes where 10 are free. The previous call must
    // have given its bytes back, or this would not test the exact limit.
    EXPECT_EQ(Std(String::Format("%s", "1234567890")), "1234567890");
    EXPECT_FALSE(ScratchStack::IsLocked());
  });
  OnThreadWithScratch(0, check);          // a block but no stack
  std::thread bare(check);                // no per-thread block at all
  bare.join();
  OnThreadWithScratch(64, [&] {           // the caller holds the top locked
    // With the top already locked, even the short text has to be formatted elsewhere.
    ASSERT_NE(ScratchStack::LockTop(), nullptr);
    check();
    EXPECT_TRUE(ScratchStack::IsLocked());  // still the caller's lock
    ScratchStack::Unlock();
  });
}

TEST(StringFormat, BytesToHexString) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x10, 0xFF};
  // The count is in bytes, not digits. Each byte gives two lower-case digits, with the leading
  // zero kept.
  EXPECT_EQ(Std(BytesToHexString(bytes, 2)), "00ab");
  EXPECT_EQ(Std(BytesToHexString(bytes, 4)), "00ab10ff");
  EXPECT_EQ(Std(BytesToHexString(bytes, 0)), "");
}

TEST(StringHash, GetCRC32FoldsOnlyAsciiLettersWhenAsked) {
  // This is the well-known check value of standard CRC-32 for these nine digits.
  EXPECT_EQ(String("123456789").GetCRC32(true), 0xCBF43926u);
  // Passing false hashes the lower-case form, so "ABC" and "abc" share a value; true hashes the
  // bytes as they are.
  EXPECT_EQ(String("ABC").GetCRC32(false), CRC32(0, "abc", 3));
  EXPECT_EQ(String("ABC").GetCRC32(true), CRC32(0, "ABC", 3));
  EXPECT_EQ(String("\xC3\x84").GetCRC32(false), CRC32(0, "\xC3\x84", 2));
  EXPECT_EQ(String().GetCRC32(true), 0u);
}

TEST(StringMetaOperations, EquivalenceCrcToAndFromString) {
  EXPECT_TRUE(String::MetaEquivalence(String("a"), String("a")));
  EXPECT_FALSE(String::MetaEquivalence(String("a"), String("A")));
  // The CRC continues over the bytes without the terminator.
  uint32_t start = CRC32(0, "x", 1);
  // Feeding "yz" into the CRC of "x" must equal the CRC of "xyz" in one go, so values can be
  // chained across several fields.
  EXPECT_EQ(String::MetaAddToCRC32(String("yz"), start), CRC32(0, "xyz", 3));
  EXPECT_EQ(String::MetaAddToCRC32(String(), start), start);

  String out("old");
  String::MetaToString(String("text"), &out);
  EXPECT_STREQ(out.c_str(), "text");
  // A null destination is accepted and ignored.
  String::MetaToString(String("text"), nullptr);

  String target("old");
  String source("new value");
  String::MetaFromString(&target, &source);
  EXPECT_STREQ(target.c_str(), "new value");
  // A null source empties the target instead of leaving the old text, while a null target, as
  // below, is ignored.
  String::MetaFromString(&target, nullptr);
  EXPECT_STREQ(target.c_str(), "");
  String::MetaFromString(nullptr, &source);
}

}  // namespace
