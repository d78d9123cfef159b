// Range: an inclusive span of positions {min, max}; the text utilities use it
// for the first and last byte of a marked span. Plain value, no invariants
// beyond what its producer states.
#pragma once

#include <cstdint>

struct Range {
  int32_t min;  // first position
  int32_t max;  // last position, inclusive
};
