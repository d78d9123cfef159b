// AudioThreadState: the audio thread's one state object: the two
// sound-library systems, the bus map with its five special buses, the live
// and pending channel maps and the map from main-thread channel id to
// channel, the thread's flags, the listener mapping, the GUID tables, the
// low-level reverb fade and bus snapshots, the queue of reports to the main
// thread, and the clock that channels measure their ticks with. The audio
// thread's Context (AudioThread.h) is this state with the thread, its
// receive queues and the library's set-up added.
//
// Ownership: the state owns its buses and channels through counted
// references; the systems and the bus holder are the audio thread's
// set-up's. The queue to the main thread is the state's own unless one is
// lent at construction. Threads: audio thread only, except that the
// reports it posts are taken by the main thread through the queue.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "sound/AudioRef.h"
#include "sound/DialogSoundNames.h"
#include "sound/BusSnapshotUses.h"
#include "sound/FmodGuidTables.h"
#include "sound/LowLevelReverbFade.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundDataLoader.h"
#include "sound/SoundMessagePayloads.h"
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
class SharedAmbienceDefinition;

class AudioThreadState : public BusSnapshotFadeSet {
 public:
  // `toMain`: the queue the reports go to (the main thread consumes it; it
  // must outlive the state); null gives the state a queue of its own.
  explicit AudioThreadState(SoundMessageQueue* toMain = nullptr);
  ~AudioThreadState() override;  // channels first, then the buses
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

  // One tick's work after the queues: in low-level mode one step of the
  // reverb fade, every bus's Update (with its snapshot fade) and the bus
  // snapshots' recomputation; then one state-machine step of every live
  // channel in ascending internal index, removal of each finished channel
  // with its "ChannelStopped" report, the reverb-sends flag cleared, the
  // pending channels merged.
  void AudioTick();
  // A temporary shutdown suspends every channel; the restart resumes them.
  void SuspendChannels();
  void ResumeChannels();
  // The thread's end: every channel stops at once, then all are forgotten.
  void StopChannelsAtOnce();
  void ReleaseChannels();                               // forgets every channel

  // --- Play requests (AudioChannelRequests.cpp) -------------------------------------------------
  // Each takes the next internal index, makes the channel of the request
  // (for events by its kind: 0 event, 1 snapshot, 2 dialog line; another
  // kind makes none), registers it and answers the index.
  int32_t PlayEventRequest(const SoundMsgPlaySoundEventData& request);
  int32_t PlayAmbienceRequest(int32_t channelId, const ChannelParameterBlock& parameters,
                              SharedAmbienceDefinition* definition, Symbol name);
  int32_t PlayLowLevelRequest(const SoundMsgPlaySoundData& request);
  // The channel alone, not registered; null for an unknown kind.
  Channel* MakeEventChannel(const SoundMsgPlaySoundEventData& request, int32_t internalIndex);

  // --- Studio lookups ------------------------------------------------------------------------------
  const FMOD_GUID* LookupEventGuid(Symbol key) const { return mGuidTables.FindEventGuid(key); }
  Symbol LookupDisplayName(Symbol path) const { return mGuidTables.FindGuidKeyByPath(path); }
  // With Studio buses: the bus map's key of a bus named by the main thread
  // (a key, a user bus name "master", "music", "voice", "ambient", "sfx",
  // or a path such as "/SFX"); the name itself otherwise or when unknown.
  Symbol TranslateBusName(Symbol name) const;
  Symbol KeyOfBus(const Bus* bus) const;                 // the bus map's key, empty when absent
  // The sound name of a dialog line from the dialog bank registry; null when none.
  const String* LookupDialogSoundName(Symbol bank, Symbol wave) const;
  void RebuildStudioTables() { mGuidTables.BuildGuidMaps(mpStudioSystem); }

  // --- Bus snapshot entries of low-level channels -----------------------------------------------
  int32_t AddSnapshotEntry(const Ptr<SoundBusSnapshot::Snapshot>& snapshot, float weight) {
    return mBusSnapshotUses.AddBusSnapshotUse(snapshot, weight);
  }
  void SetSnapshotEntryWeight(int32_t index, float weight) { mBusSnapshotUses.SetBusSnapshotUseIntensity(index, weight); }
  void EndSnapshotEntry(int32_t index) { mBusSnapshotUses.StopBusSnapshotUse(index); }

  // --- Sound length queries ------------------------------------------------------------------------
  struct SoundLengthQuery {
    SoundDataKey mKey;
    SoundQueryCell* mpReply = nullptr;  // answered with seconds; null once answered
    bool mbAsync = false;               // answered with "AsyncSoundDataLengthResult"
    bool mbStream = false;              // opened as a stream
    bool mbHoldsReference = false;      // the loader counted a reference for it
  };
  // Answers the query when the sound's length is known (or its open
  // failed: 0); false when the sound must load first or the library does
  // not know its length yet (the query then waits for a later tick).
  bool AnswerLengthQueryNow(SoundLengthQuery& query);
  // A query not answered at once: the loader opens the sound and the query waits.
  void AddLengthQuery(SoundLengthQuery query);
  void PollLengthQueries();                             // once per tick
  size_t GetLengthQueryCount() const { return mSoundLengthQueries.size(); }

  // --- Low-level bus snapshots (over the bus map) ----------------------------------------------
  BusSnapshotFade* FindBusFade(const Symbol& bus) override;
  void ForEachBusFade(void (*visit)(BusSnapshotFade& fade, void* context), void* context) override;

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
  SoundMessageQueue& GetToMainQueue() { return *mpToMain; }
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
  // The main thread's copy of "master.audiobus" (it outlives the thread),
  // set before the thread starts; null without one.
  const SoundBusSystem::BusHolder* mpBusHolder = nullptr;
  // The dialog bank registry's sound names, set before the thread starts
  // (see DialogSoundNames.h); null: no dialog banks.
  const DialogSoundNames* mpDialogSoundNames = nullptr;
  FmodGuidTables mGuidTables;                              // the bus table is mBusGuidMap
  LowLevelReverbFade mReverbFade;                          // low-level mode only
  BusSnapshotUses mBusSnapshotUses;                        // low-level mode only

  bool mbEventSystem = false;                              // master banks loaded: event mode
  bool mbBusHolder = false;                                // low-level buses built from a holder
  bool mbStudioBuses = false;                              // Studio buses in use
  bool mbInChannelWalk = false;
  bool mbReverbSendsChanged = false;
  bool mbTemporarilyShutDown = false;
  bool mbEnding = false;

  Vector3 mListenerPosition;
  float mListenerOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
  bool mbUsePlayerOrigin = false;
  Vector3 mPlayerOrigin;
  Random mRandom;                                          // the handlers' and the ambiences' draws

 private:
  struct WaitingMessage {
    Symbol mKind;
    std::vector<uint8_t> mPayload;
  };

  int32_t mNextChannelIndex = 0;
  int32_t mRawSpeakerCount = -1;
  std::unique_ptr<SoundMessageQueue> mpOwnToMain;          // when none was lent
  SoundMessageQueue* mpToMain;
  std::vector<WaitingMessage> mWaitingToMain;
  bool mbManualClock = false;
  int64_t mManualCounter = 0;
  std::vector<SoundLengthQuery> mSoundLengthQueries;

 public:
  // Made last, so the clock it reads is set up; destroyed first (after the
  // channels, which give their sounds back to it).
  SoundDataLoader mLoader{*this};
};

}  // namespace SoundSystemInternal::AudioThread
