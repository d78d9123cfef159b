// Wildcard: matching names against patterns with '*' (any run of bytes) and
// '?' (any one byte except '.'), and against ';'-separated pattern lists in
// which a leading '-' marks an exclusion. Letters compare without regard to
// case ('A'-'Z' against 'a'-'z' only); every other byte compares exactly.
//
// Pure functions over zero-terminated texts: no allocation, no shared state
// (the case table is a compile-time constant), any thread. A null pattern,
// text or list reads as the empty text.
#pragma once

#include <cstdint>

class String;

enum WildcardMode : int32_t {
  eWildcard_Whole = 0,     // the pattern covers the whole text
  eWildcard_Anywhere = 1,  // the pattern may match anywhere inside the text
  eWildcard_Suffix = 2,    // the pattern must match the end of the text
};

// The pattern ends at its terminator or at patternEnd (when not null).
bool MatchWildcard(const char* pattern, const char* text, const char* patternEnd, int32_t mode);
// An empty list matches; a matching exclusion answers false and sets *excluded.
bool MatchWildcardList(const char* text, const char* list, int32_t mode, bool* excluded);
bool MatchWildcardList(const String& text, const String& list, int32_t mode, bool* excluded);
