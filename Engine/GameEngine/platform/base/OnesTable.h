// OnesTable: 512 floats of 1.0, filled once at start-up (InitOnesTable) and
// read-only afterwards. Code that takes a run of weights (animation mixing,
// chores, rendering, movement, sound) passes it where every weight is one.
//
// Threads: filled on the main thread before any other thread reads it; then
// any thread may read.
#pragma once

#include <cstdint>

constexpr int32_t kOnesTableSize = 512;
extern float OnesTable[kOnesTableSize];

void InitOnesTable();  // every entry 1.0
