// Wildcard matching with one remembered backtrack point (the last '*').
#include "core/Wildcard.h"

#include <array>

#include "core/String.h"

namespace {

// Lower-case ASCII letters to upper case, every other byte to itself.
constexpr std::array<uint8_t, 256> MakeCaseTable() {
  std::array<uint8_t, 256> table{};
  // For example 'a' (97) becomes 97 - 32 = 65, which is 'A'.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t((i >= 'a' && i <= 'z') ? i - ('a' - 'A') : i);
  return table;
}
constexpr std::array<uint8_t, 256> kWildcardCase = MakeCaseTable();

// The unsigned cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
inline uint8_t Fold(char c) { return kWildcardCase[uint8_t(c)]; }

}  // namespace

// Walks both texts together and on a mismatch returns to the last '*'. With "a*c" and "abcc", 'b'
// fails, the first 'c' matches but text remains, so the retry starts at the second 'c' and
// succeeds.
bool MatchWildcard(const char* pattern, const char* text, const char* patternEnd, int32_t mode) {
  if (!pattern) pattern = "";
  if (!text) text = "";
  auto atEnd = [patternEnd](const char* p) { return *p == '\0' || p == patternEnd; };
  const char* p = pattern;
  const char* t = text;
  const char* sp = pattern;  // where the pattern resumes after the last '*'
  const char* st = text;     // where the text resumed last time
  // These two modes act as if a '*' stood before the pattern, so a first mismatch moves on through
  // the text.
  bool starSeen = (mode == eWildcard_Anywhere || mode == eWildcard_Suffix);

  while (*t != '\0') {
    bool match = false;
    if (!atEnd(p)) {
      if (*p == '*') {
        starSeen = true;
        while (!atEnd(p) && *p == '*') ++p;
        if (atEnd(p)) return true;
        sp = p;
        st = t;
        continue;
      }
      match = (*p == '?') ? (*t != '.') : (Fold(*p) == Fold(*t));
      if (match) {
        ++p;
        ++t;
        continue;
      }
    }
    // Mismatch: retry the part after the last '*' one text byte further on.
    if (!starSeen) return false;
    // Here the pattern is used up with text left: Anywhere accepts that, while the other modes
    // must also reach the end of the text.
    if (mode == eWildcard_Anywhere && atEnd(p)) return true;
    t = ++st;
    p = sp;
  }
  while (!atEnd(p) && *p == '*') ++p;
  return atEnd(p);
}

// Reads on after a match because a later exclusion still wins: "*.lua;-test*" rejects "test.lua".
// *excluded is written only on that path, so the caller sets its starting value.
bool MatchWildcardList(const char* text, const char* list, int32_t mode, bool* excluded) {
  if (!list || *list == '\0') return true;
  bool result = false;
  const char* p = list;
  while (*p != '\0') {
    bool exclusion = (*p == '-');
    if (exclusion && *++p == '\0') break;  // a trailing lone '-'
    const char* end = p;
    while (*end != '\0' && *end != ';') ++end;
    if (exclusion) {
      if (MatchWildcard(p, text, end, mode)) {
        if (excluded) *excluded = true;
        return false;
      }
    } else if (!result && MatchWildcard(p, text, end, mode)) {
      result = true;
    }
    if (*end == '\0') break;
    p = end + 1;
  }
  return result;
}

bool MatchWildcardList(const String& text, const String& list, int32_t mode, bool* excluded) {
  return MatchWildcardList(text.c_str(), list.c_str(), mode, excluded);
}

bool String::WildcardMatch(const String& text) const { return MatchWildcard(c_str(), text.c_str(), nullptr, 0); }
bool String::WildcardMatch(const char* text) const { return MatchWildcard(c_str(), text, nullptr, 0); }
bool String::WildcardNoMatch(const String& text) const { return !WildcardMatch(text); }
bool String::WildcardNoMatch(const char* text) const { return !WildcardMatch(text); }
