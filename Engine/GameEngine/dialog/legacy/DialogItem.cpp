#include "dialog/legacy/DialogItem.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<DialogItem::EnumPlaybackMode>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DialogItem::EnumPlaybackMode>(d, {
      {"sequential_looping", DialogItem::EnumPlaybackMode::eSequentialLooping},
      {"sequential_repeat_final", DialogItem::EnumPlaybackMode::eSequentialRepeatFinal},
      {"sequential_die_off", DialogItem::EnumPlaybackMode::eSequentialDieOff},
      {"shuffle_repeat_all", DialogItem::EnumPlaybackMode::eShuffleRepeatAll},
      {"shuffle_repeat_final", DialogItem::EnumPlaybackMode::eShuffleRepeatFinal},
      {"shuffle_die_off", DialogItem::EnumPlaybackMode::eShuffleDieOff},
      {"first_then_shuffle_repeat_remaining", DialogItem::EnumPlaybackMode::eFirstThenShuffleRepeatRemaining},
  });
}
