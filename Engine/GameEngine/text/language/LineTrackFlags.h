// The flags a chore track that plays a spoken line sets and reads: the
// priority and flag its controller gets, and the track's own flags that keep
// mouth motion out of the chore or open and close a subtitle sequence. Both
// line records (LanguageRes and LanguageResource) add themselves to chores
// by them.
#pragma once

#include <cstdint>

namespace LineTrack {
constexpr int32_t kPriority = 10000;              // a spoken line's track plays over the others
constexpr uint32_t kControllerFlag = 0x2000;      // the track controller plays a voice line
// Track flags that keep the mouth motion out of the chore.
constexpr uint32_t kNoMouth = 0x2;
constexpr uint32_t kNoLineAnimation = 0x400;
// Track flags that open and close a subtitle sequence.
constexpr uint32_t kBeginsSequence = 0x100;
constexpr uint32_t kEndsSequence = 0x200;
}  // namespace LineTrack
