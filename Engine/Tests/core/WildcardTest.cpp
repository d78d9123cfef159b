/*
 * Checks the wildcard matcher on single patterns, on patterns that end inside a longer string, and
 * on semicolon-separated lists with exclusions. The list rules build on the single-pattern rules,
 * including the three modes, so a failure in the first table is likely to show in the last one
 * too.
 */
#include "core/Wildcard.h"

#include <gtest/gtest.h>

#include "core/String.h"

namespace {

// Mode 0 must cover the whole text, mode 1 matches anywhere in it, and mode 2 matches at its end:
// "bot" fits "robot" in mode 2 but "rob" does not. '?' takes one character but refuses a dot. '*'
// must be able to extend: in "aXbYb" it first meets a 'b' too early and has to go on to the last
// one.
TEST(Wildcard, MatchTable) {
  struct Case {
    const char* pattern;
    const char* text;
    int32_t mode;
    bool expected;
  } cases[] = {
      {"*.lua", "boot.lua", 0, true},
      {"*.lua", "BOOT.LUA", 0, true},
      {"*.lua", "boot.luac", 0, false},
      {"a?c", "abc", 0, true},
      {"a?c", "a.c", 0, false},
      {"*", "", 0, true},
      {"*", "anything at all", 0, true},
      {"", "", 0, true},
      {"", "a", 0, false},
      {"a", "", 0, false},
      {"ob", "robot", 1, true},
      {"bot", "robot", 2, true},
      {"rob", "robot", 2, false},
      {"rob", "robot", 0, false},
      {"rob", "robot", 1, true},
      {"robot", "robot", 2, true},
      {"x", "robot", 1, false},
      {"a*b*c", "aXbYc", 0, true},
      {"a*b", "aXbYb", 0, true},
      {"a*b", "aXbYc", 0, false},
      {"*a", "ba", 0, true},
      {"**a**", "bab", 0, true},
      {"?", ".", 0, false},
      {"*?", "ab", 0, true},
      // Only ASCII letters fold: the two bytes of 'ä' and 'Ä' differ.
      {"\xC3\xA4", "\xC3\x84", 0, false},
      {"\xC3\xA4*", "\xC3\xA4x", 0, true},
      {"[a]", "[A]", 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.text, nullptr, c.mode), c.expected)
        << "'" << c.pattern << "' vs '" << c.text << "' mode " << c.mode;
    // The String methods take no mode, so only the mode 0 rows apply to them.
    if (c.mode == 0) {
      EXPECT_EQ(String(c.pattern).WildcardMatch(c.text), c.expected);
      EXPECT_EQ(String(c.pattern).WildcardMatch(String(c.text)), c.expected);
      EXPECT_EQ(String(c.pattern).WildcardNoMatch(c.text), !c.expected);
      EXPECT_EQ(String(c.pattern).WildcardNoMatch(String(c.text)), !c.expected);
    }
  }
}

// The third argument points just past the last pattern character, which lets a pattern be matched
// in place inside a list. With list + 3 only "abc" counts, and with list itself nothing does.
TEST(Wildcard, PatternEndsAtGivenPosition) {
  const char* list = "abc;def";
  EXPECT_TRUE(MatchWildcard(list, "abc", list + 3, 0));
  EXPECT_FALSE(MatchWildcard(list, "abc;def", list + 3, 0));
  EXPECT_TRUE(MatchWildcard(list, "ab", list + 2, 0));
  const char* stars = "a**;";
  EXPECT_TRUE(MatchWildcard(stars, "a", stars + 3, 0));
  EXPECT_TRUE(MatchWildcard(list, "anything", list, 1));  // empty pattern, mode 1
}

// A pattern that starts with '-' excludes, and it wins wherever it stands in the list. An empty
// list accepts everything, but a list whose patterns all miss does not. The excluded flag
// separates a text that was turned away from one that merely found no match.
TEST(Wildcard, ListTable) {
  struct Case {
    const char* text;
    const char* list;
    int32_t mode;
    bool expected;
    bool excluded;
  } cases[] = {
      {"robot", "r*;-*bot", 0, false, true},
      {"robot", "-*bot;r*", 0, false, true},
      {"robot", "*;x", 0, true, false},
      {"robot", "", 0, true, false},
      {"robot", "x;", 0, false, false},
      {"robot", "x;-", 0, false, false},
      {"robot", "x;;robot", 0, true, false},
      {"", "x;;y", 0, true, false},  // the empty pattern matches the empty text
      {"abc", "zz;", 1, false, false},   // nothing left after the trailing ';'
      {"abc", "zz;;", 1, true, false},   // the empty pattern between matches anywhere
      {"robot", "ro;-bot", 1, false, true},
      {"robot", "-x;bot", 2, true, false},
      {"Robot.LUA", "*.lua;-boot*", 0, true, false},
  };
  for (const Case& c : cases) {
    bool excluded = false;
    EXPECT_EQ(MatchWildcardList(c.text, c.list, c.mode, &excluded), c.expected)
        << "'" << c.text << "' vs '" << c.list << "'";
    EXPECT_EQ(excluded, c.excluded) << "'" << c.text << "' vs '" << c.list << "'";
    EXPECT_EQ(MatchWildcardList(String(c.text), String(c.list), c.mode, nullptr), c.expected);
  }
}

}  // namespace
