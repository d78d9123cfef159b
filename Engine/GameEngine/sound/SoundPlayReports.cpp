/*
 * Keeps pairs of channel and controller until the channel's report comes in. Await adds a pair
 * unless the list has it, and Answer takes out all pairs of that channel, killing their
 * controllers if it did not play.
 */
#include "sound/SoundPlayReports.h"

#include <algorithm>

void SoundPlayReports::Await(int32_t channelId, const Ptr<PlaybackController>& controller) {
  for (const Record& record : mRecords) {
    if (record.mChannelId == channelId && record.mpController == controller) return;
  }
  mRecords.push_back(Record{channelId, controller});
}

void SoundPlayReports::Answer(int32_t channelId, bool played) {
  // The records go before any controller ends: ending one runs callbacks
  // that may stop channels or await others.
  std::vector<Ptr<PlaybackController>> ended;
  auto answered = [&](const Record& record) {
    if (record.mChannelId != channelId) return false;
    // This copy keeps the controller alive after its record is erased.
    if (!played && record.mpController) ended.push_back(record.mpController);
    return true;
  };
  mRecords.erase(std::remove_if(mRecords.begin(), mRecords.end(), answered), mRecords.end());
  for (const Ptr<PlaybackController>& controller : ended) {
    // Callbacks of an earlier Kill may have finished this one already.
    if (!controller->HasFlag(PlaybackController::eFinished)) controller->Kill();
  }
}

bool SoundPlayReports::IsAwaited(int32_t channelId) const {
  return std::any_of(mRecords.begin(), mRecords.end(),
                     [channelId](const Record& record) { return record.mChannelId == channelId; });
}
