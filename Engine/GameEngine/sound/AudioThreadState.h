// AudioThreadState: the audio thread's one state object, as far as its buses
// and channels need it: the two sound-library systems, the bus map with its
// five special buses, the live and pending channel maps and the map from
// main-thread channel id to channel, the thread's flags, the listener
// mapping, the bus GUID table, the queue of reports to the main thread, and
// the clock that channels measure their ticks with.
//
// Provisional: only the share the buses and the channel state machine use;
// the receive queues and their dispatch, the loader, the reverb blend, the
// snapshot and dialog tables and the length queries are not here yet.
//
// Ownership: the state owns its buses and channels through counted
// references; the systems and the bus holder are the
// audio thread's set-up's. Threads: audio thread only, except that the
// reports it posts are taken by the main thread through the queue.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/Symbol.h"
#include "core/Vector.h"
#include "sound/AudioRef.h"
#include "sound/FmodGuidTables.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundMessageQueue.h"

namespace FMOD {
class System;
namespace Studio {
class System;
}  // namespace Studio
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class Bus;
class Channel;

class AudioThreadState {
 public:
  AudioThreadState();
  ~AudioThreadState();  // channels first, then the buses
  AudioThreadState(const AudioThreadState&) = delete;
  AudioThreadState& operator=(const AudioThreadState&) = delete;

  // --- Channels -----------------------------------------------------------------------
  int32_t NextChannelIndex() { return mNextChannelIndex++; }
  // Gives the channel its internal index and inserts it into the live map
  // (the pending map while the tick walks the live one) and, when the id
  // is >= 0, maps the id to it, replacing an older channel of that id.
  void RegisterChannel(Channel* channel, int32_t internalIndex, int32_t channelId);
  Channel* FindChannel(int32_t internalIndex) const;    // live or pending; null when none
  Channel* FindChannelById(int32_t channelId) const;    // null when none
  int32_t GetChannelCount() const { return int32_t(mChannels.size() + mPendingChannels.size()); }

  // One tick's channel work: every live channel's bus Update (low-level
  // buses), one state-machine step of every live channel in ascending
  // internal index, removal of each finished channel with its
  // "ChannelStopped" report, the reverb-sends flag cleared, the pending
  // channels merged.
  // Provisional: the queue dispatch, the loader's bank update and the reverb
  // blend that begin the tick are not here yet.
  void AudioTick();
  // A temporary shutdown suspends every channel; the restart resumes them.
  void SuspendChannels();
  void ResumeChannels();
  void ReleaseChannels();                               // forgets every channel (the thread's end)

  // --- Listener -------------------------------------------------------------------------
  // Where a channel at `position` is heard: with the player origin in use
  // (and not ignored by the channel), at the distance from the player origin
  // in the direction from the listener; else the position unchanged.
  Vector3 MapPosition(const Vector3& position, bool ignoresPlayerOrigin) const;

  // --- Buses and tables -------------------------------------------------------------------
  const FMOD_GUID* LookupBusGuid(Symbol key) const;       // from the bus GUID table; null when absent
  int32_t RawSpeakerCount();                             // the output's raw speakers, read once

  // --- Reports to the main thread ----------------------------------------------------------
  // Appends a message to the queue to the main thread. A message that does
  // not fit waits, in order, and goes out before any later one once the
  // main thread has taken the earlier buffer: nothing is dropped.
  void PostToMain(Symbol kind, const void* payload, uint32_t size);
  // Publishes the write buffer (after moving waiting messages into it);
  // false while the main thread has not taken the previous one.
  bool FlushToMain();
  SoundMessageQueue& GetToMainQueue() { return mToMain; }
  size_t GetWaitingToMainCount() const { return mWaitingToMain.size(); }

  // --- Clock ----------------------------------------------------------------------------------
  // Performance-counter ticks now; tests may hold the clock still and step it.
  int64_t ReadCounter() const;
  static double TicksToSeconds(int64_t ticks);
  void UseManualClock(int64_t start);
  void AdvanceManualClock(double seconds);

  // --- Fields ---------------------------------------------------------------------------------
  FMOD::Studio::System* mpStudioSystem = nullptr;
  FMOD::System* mpLowLevelSystem = nullptr;

  std::map<int32_t, AudioRef<Channel>> mChannels;         // live, by internal index
  std::map<int32_t, AudioRef<Channel>> mPendingChannels;  // made during the channel walk
  std::map<int32_t, AudioRef<Channel>> mChannelsById;     // main-thread id -> channel

  std::map<Symbol, AudioRef<Bus>> mBuses;                 // the bus map
  Bus* mpMasterBus = nullptr;                              // entries of the bus map, or null
  Bus* mpMusicBus = nullptr;
  Bus* mpSfxBus = nullptr;
  Bus* mpVoiceBus = nullptr;
  Bus* mpAmbienceBus = nullptr;
  // Provisional: the set-up's loaded "master.audiobus" copy; null without it.
  const SoundBusSystem::BusHolder* mpBusHolder = nullptr;
  FmodGuidTables mGuidTables;                              // the bus table is mBusGuidMap

  bool mbBusHolder = false;                                // low-level buses built from a holder
  bool mbStudioBuses = false;                              // Studio buses in use
  bool mbInChannelWalk = false;
  bool mbReverbSendsChanged = false;
  bool mbTemporarilyShutDown = false;
  bool mbEnding = false;

  Vector3 mListenerPosition;
  bool mbUsePlayerOrigin = false;
  Vector3 mPlayerOrigin;

 private:
  struct WaitingMessage {
    Symbol mKind;
    std::vector<uint8_t> mPayload;
  };

  int32_t mNextChannelIndex = 0;
  int32_t mRawSpeakerCount = -1;
  SoundMessageQueue mToMain;
  std::vector<WaitingMessage> mWaitingToMain;
  bool mbManualClock = false;
  int64_t mManualCounter = 0;
};

}  // namespace SoundSystemInternal::AudioThread
