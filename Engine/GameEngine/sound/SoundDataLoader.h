// SoundDataLoader: the audio thread's keeper of every low-level sound the
// engine opens from its own resources (sound files played by channels,
// voice and dialog sounds) and of the Studio banks its users asked for.
//
// Sounds: Request opens a key's file without blocking (the library calls
// back when the open ends) and counts a reference for the holders that take
// one; GetSound answers the playable sound once it is ready. A sound nobody
// holds stays cached in the idle queue, front evicted first, until the
// library's memory passes 74 MiB (at most 10 evictions a tick, unless an
// allocation failed). A release that finds the sound still opening waits on
// the release-pending list. Preloads of sound files and of events' sample
// data are scheduled a few seconds ahead and started by the tick.
//
// Banks (SoundBankRecords.cpp): a bank is loaded while at least one user
// wants it; UpdateBanks applies the changes once per iteration. Dialog banks
// are counted per load, so the last owner's unload unloads.
//
// Entry states: 0 failed, 1 opening, 2 ready, 3 release pending, 4 released.
//
// Ownership: the audio thread's state holds one; the loader owns its sounds
// and banks. Threads: audio thread only, except the non-blocking open
// callback, which the library calls (from its file thread or inside its
// update) and which touches only an entry's state, playable sound and
// pick-pending mark (all atomic). The callback never waits: when the library
// is not ready to give the sub-sounds, the audio thread's next tick asks
// again. Nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "core/Symbol.h"

namespace FMOD {
namespace Studio {
class Bank;
}  // namespace Studio
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class AudioThreadState;

// The one failure text of the library's sound calls, formatted when an
// open-state query before a length or sub-sound call fails or reports an
// error, for a debug report that is not shown.
void ReportFailedSoundCall(FMOD_RESULT result);

// A sound file {name, location, kind 0} or an event's sample data {event
// name, empty, kind 1}. Ordered by name, then location, as unsigned 64-bit
// numbers; equal when all three fields are.
struct SoundDataKey {
  Symbol mName;
  Symbol mLocation;
  uint8_t mKind = 0;
  bool operator==(const SoundDataKey& other) const {
    return mName == other.mName && mLocation == other.mLocation && mKind == other.mKind;
  }
};
struct SoundDataKeyOrder {
  bool operator()(const SoundDataKey& a, const SoundDataKey& b) const {
    if (a.mName.GetCRC() != b.mName.GetCRC()) return a.mName.GetCRC() < b.mName.GetCRC();
    return a.mLocation.GetCRC() < b.mLocation.GetCRC();
  }
};

class SoundDataLoader {
 public:
  enum EntryState : int32_t { kFailed = 0, kOpening = 1, kReady = 2, kReleasePending = 3, kReleased = 4 };
  // Load kinds: 0 sample, 1 stream (both take a reference), 2 sample and 3
  // stream preloaded for later use (no reference).
  enum LoadKind : int32_t { kSample = 0, kStream = 1, kPreloadSample = 2, kPreloadStream = 3 };

  static constexpr double kLookAheadSeconds = 5.0;
  static constexpr int32_t kEvictionThreshold = 0x4A00000;  // bytes of the library's allocation
  static constexpr int32_t kEvictionStepsPerTick = 10;
  static constexpr uint32_t kStreamAboveMs = 9999;          // a longer probed file preloads as a stream
  static constexpr int32_t kOpenWaitUpdates = 2000;         // bounded wait for an opening sound (about 2 s)

  struct SoundEntry {
    AudioThreadState* mpOwner = nullptr;
    SoundDataKey mKey;
    FMOD::Sound* mpSound = nullptr;
    std::atomic<FMOD::Sound*> mpPlayable{nullptr};
    std::atomic<int32_t> mState{kOpening};
    int32_t mRefCount = 0;
    bool mbWholeFile = false;
    bool mbStream = false;
    // The open ended but the library answered "not ready" for its
    // sub-sounds: the tick asks again (the entry stays opening meanwhile).
    std::atomic<bool> mbPickPending{false};
  };
  struct BankRecord {
    FMOD::Studio::Bank* mpBank = nullptr;
    std::set<Symbol> mUsers;
  };

  explicit SoundDataLoader(AudioThreadState& owner);
  ~SoundDataLoader();  // Shutdown
  SoundDataLoader(const SoundDataLoader&) = delete;
  SoundDataLoader& operator=(const SoundDataLoader&) = delete;

  // --- Sounds ----------------------------------------------------------------------------------
  void Request(const SoundDataKey& key, int32_t loadKind, bool wholeFile);
  FMOD::Sound* GetSound(const SoundDataKey& key, bool takeReference);  // null unless ready
  void Release(const SoundDataKey& key, bool releaseNow);
  bool HasFailed(const SoundDataKey& key) const;
  void Touch(const SoundDataKey& key);
  void QueueSoundPreload(Symbol name, Symbol location, float delaySeconds);
  void QueueEventPreload(Symbol event, float delaySeconds);
  void Tick();
  // Releases every sound (the temporary shutdown).
  void UnloadAll();
  // Stops whatever plays the loader's sounds and forgets every sound and bank.
  void Shutdown();

  // Waits a bounded time (running the Studio update) while `sound` is still
  // opening; true when its open has ended, so it may be released.
  bool WaitForOpen(FMOD::Sound* sound);

  // --- Banks (SoundBankRecords.cpp) -------------------------------------------------------------
  void AddBankUser(const SoundDataKey& bank, Symbol user);
  void RemoveBankUser(const SoundDataKey& bank, Symbol user);
  void RemoveBankUserByName(Symbol bankName, Symbol user);
  void RemoveBankUserEverywhere(Symbol user);
  // A dialog bank's load and unload: counted, the dialog user leaves with the last.
  void AddDialogBankLoad(const SoundDataKey& bank);
  void RemoveDialogBankLoad(const SoundDataKey& bank);
  void UpdateBanks();
  void UnloadAllBanks();
  void ReloadBanks();
  static Symbol DialogBankUser();  // Symbol("__INTERNAL__DIALOG__")

  // --- Inspection (tests, length queries) --------------------------------------------------------
  const SoundEntry* FindEntry(const SoundDataKey& key) const;
  const std::deque<SoundDataKey>& GetIdleQueue() const { return mIdleQueue; }
  const std::vector<SoundDataKey>& GetReleasePending() const { return mReleasePending; }
  const std::map<SoundDataKey, BankRecord, SoundDataKeyOrder>& GetBanks() const { return mBanks; }
  size_t GetSoundCount() const { return mSounds.size(); }
  size_t GetScheduledSoundCount() const { return mSoundSchedule.size(); }
  size_t GetScheduledEventCount() const { return mEventSchedule.size(); }
  double GetClock() const { return mClock; }
  bool mbBanksChanged = false;

 private:
  struct ScheduledSound {
    FMOD::Sound* mpOpenOnly = nullptr;
    Symbol mName;
    Symbol mLocation;
    double mDue = 0.0;
  };
  struct ScheduledEvent {
    Symbol mEvent;
    double mDue = 0.0;
  };
  using SoundMap = std::map<SoundDataKey, SoundEntry, SoundDataKeyOrder>;

  static FMOD_RESULT OnOpenEnded(FMOD::Sound* sound, FMOD_RESULT result);  // the non-blocking callback
  // An ended open: a failed one fails the entry; else the playable sound is
  // picked (the first sub-sound unless the whole file was asked for) and the
  // entry is ready. False, with nothing changed, while the library answers
  // "not ready" for the sub-sounds.
  static bool FinishOpen(SoundEntry& entry, FMOD::Sound* sound);
  void RetryPendingPicks();                 // the tick's turn for entries FinishOpen left waiting
  bool ReleaseEntryNow(SoundEntry& entry);  // false: still opening (the release waits)
  void DestroyEntry(SoundEntry& entry);
  void StopChannelsPlaying(const SoundEntry& entry);
  void RemoveFromIdleQueue(const SoundDataKey& key);
  void RemoveFromReleasePending(const SoundDataKey& key);
  void MoveToBackOfIdleQueue(const SoundDataKey& key);
  bool LoadBank(const SoundDataKey& key, BankRecord& record);
  void Evict(int32_t allocated, bool allocationFailed);
  void ApplyBankChange();

  AudioThreadState* mpOwner;
  int64_t mLastTickCounter;
  double mClock = 0.0;
  bool mbSoundScheduleDirty = false;
  std::vector<ScheduledSound> mSoundSchedule;
  bool mbEventScheduleDirty = false;
  std::vector<ScheduledEvent> mEventSchedule;
  SoundMap mSounds;
  std::map<SoundDataKey, BankRecord, SoundDataKeyOrder> mBanks;
  std::map<SoundDataKey, int32_t, SoundDataKeyOrder> mDialogBankLoads;
  std::deque<SoundDataKey> mIdleQueue;
  std::vector<SoundDataKey> mReleasePending;
  bool mbBankSetDirty = false;
  bool mbInTick = false;
};

}  // namespace SoundSystemInternal::AudioThread
