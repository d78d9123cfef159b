// SoundPlayReports: the play reports the main thread awaits. A record names
// a channel whose "ChannelPlayed" report it waits for, with the controller
// that plays the channel. A channel that reports it did not play, or that
// stops before it reported, ends its controller (Kill: the end-reached
// callbacks run, so a script thread waiting for the controller goes on);
// one that played lets its record go, and the controller ends with the
// sound as usual.
//
// Ownership: the records hold a reference to their controllers.
// Threads: main thread only (the reply handlers and the facade).
#pragma once

#include <cstdint>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "handles/Ptr.h"

class SoundPlayReports {
 public:
  struct Record {
    int32_t mChannelId = -1;
    Ptr<PlaybackController> mpController;
  };

  // Adds a record for the channel (a second one for the same channel and
  // controller changes nothing).
  void Await(int32_t channelId, const Ptr<PlaybackController>& controller);
  // "ChannelPlayed": answers every record of the channel, in order. A
  // channel that did not play ends each record's controller.
  void Answer(int32_t channelId, bool played);
  bool IsAwaited(int32_t channelId) const;
  int32_t GetCount() const { return static_cast<int32_t>(mRecords.size()); }
  void Clear() { mRecords.clear(); }

 private:
  std::vector<Record> mRecords;
};
