// DialogItem: an item of a legacy dialog. Only its playback-mode enumeration
// wrapper exists so far (meta/EnumBase.h): how the item steps through its
// exchanges ("sequential_looping" ... "first_then_shuffle_repeat_remaining").
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// Provisional: the item itself (its exchanges, state and playback) does not
// exist until the legacy dialog system is built; only its enumeration.
class DialogItem {
 public:
  // The playback modes 0 .. 6.
  struct EnumPlaybackMode : EnumBase {
    enum : int32_t {
      eSequentialLooping = 0,
      eSequentialRepeatFinal = 1,
      eSequentialDieOff = 2,
      eShuffleRepeatAll = 3,
      eShuffleRepeatFinal = 4,
      eShuffleDieOff = 5,
      eFirstThenShuffleRepeatRemaining = 6,
    };
    int32_t mVal = eSequentialLooping;
  };
};

template <> struct MetaTypeName<DialogItem::EnumPlaybackMode> { static constexpr MetaName kName{"DialogItem::EnumPlaybackMode"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<DialogItem::EnumPlaybackMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
