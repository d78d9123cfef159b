// The sound data loader's sounds, schedules and tick (see SoundDataLoader.h).
#include "sound/SoundDataLoader.h"

#include <algorithm>
#include <cstdio>

#include "Sound/StudioLibrary.h"
#include "platform/base/Thread.h"
#include "sound/AudioBus.h"
#include "sound/AudioEventChannel.h"
#include "sound/AudioThreadState.h"
#include "sound/FmodFileSystem.h"
#include "sound/FmodMemoryArena.h"

namespace SoundSystemInternal::AudioThread {

namespace SoundDataLoaderDetail {

constexpr FMOD_MODE kStreamMode = 0x0A01008A;   // loop, 2D, stream, non-blocking, no tags, low memory
constexpr FMOD_MODE kSampleMode = 0x0A01020A;   // the same as a compressed sample
constexpr FMOD_MODE kProbeMode = 0x12000;       // open only, non-blocking

// The open state of a sound; error when the call fails (a stale handle).
FMOD_OPENSTATE OpenState(FMOD::Sound* sound) {
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  if (sound == nullptr || sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
    return FMOD_OPENSTATE_ERROR;
  return state;
}

bool OpenEnded(FMOD::Sound* sound) {
  const FMOD_OPENSTATE state = OpenState(sound);
  return state == FMOD_OPENSTATE_READY || state == FMOD_OPENSTATE_ERROR;
}

int32_t LibraryBytes() {
  int32_t current = 0;
  FMOD_Memory_GetStats(&current, nullptr, false);
  return current;
}

// One sub-sound call, made only while the sound's open has not failed (the
// failure is reported and the call skipped). The answer "not ready" is
// handed back, never waited out here: the callback that makes these calls
// runs on the library's file thread, under the library's lock.
template <class Call>
FMOD_RESULT UnlessOpenFailed(FMOD::Sound* sound, Call call) {
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  const FMOD_RESULT asked = sound->getOpenState(&state, nullptr, nullptr, nullptr);
  if (asked != FMOD_OK || state == FMOD_OPENSTATE_ERROR) {
    ReportFailedSoundCall(asked);
    return FMOD_ERR_FORMAT;
  }
  return call();
}

// Where the debug reports go in this build: nowhere.
void DiscardDebugReport(const char*) {}

}  // namespace SoundDataLoaderDetail

using namespace SoundDataLoaderDetail;

void ReportFailedSoundCall(FMOD_RESULT result) {
  char text[64];
  std::snprintf(text, sizeof text, "FMOD Sound call failed with error code %d.\n", static_cast<int>(result));
  DiscardDebugReport(text);
}

SoundDataLoader::SoundDataLoader(AudioThreadState& owner) : mpOwner(&owner), mLastTickCounter(owner.ReadCounter()) {}

SoundDataLoader::~SoundDataLoader() { Shutdown(); }

// --- Sounds ------------------------------------------------------------------------------------

void SoundDataLoader::Request(const SoundDataKey& key, int32_t loadKind, bool wholeFile) {
  if (loadKind < kSample || loadKind > kPreloadStream) return;
  const bool stream = loadKind == kStream || loadKind == kPreloadStream;
  const bool counts = loadKind == kSample || loadKind == kStream;
  auto it = mSounds.find(key);
  if (it != mSounds.end()) {
    SoundEntry& entry = it->second;
    if (entry.mState.load() == kReleasePending) {
      RemoveFromReleasePending(key);
      entry.mState.store(entry.mpPlayable.load() != nullptr ? kReady : kOpening);
      // An open that ended while the release waited was left by its callback:
      // the tick finishes it, or the entry would stay opening for ever.
      if (entry.mpPlayable.load() == nullptr && entry.mpSound != nullptr && OpenEnded(entry.mpSound))
        entry.mbPickPending.store(true);
    }
    if (entry.mpSound != nullptr) {
      MoveToBackOfIdleQueue(key);
      if (counts) ++entry.mRefCount;
      return;
    }
    // Reopened in place.
    RemoveFromReleasePending(key);
    RemoveFromIdleQueue(key);
  }
  SoundEntry& entry = mSounds[key];
  entry.mKey = key;
  // Opening from here on, so the tick below keeps the entry (it drops
  // released ones); eviction makes room first (nothing when a tick is
  // under way).
  entry.mState.store(kOpening);
  Tick();
  FMOD::System* system = mpOwner->mpLowLevelSystem;
  entry.mpOwner = mpOwner;
  entry.mbStream = stream;
  entry.mbWholeFile = wholeFile;
  entry.mpPlayable.store(nullptr);
  entry.mbPickPending.store(false);
  entry.mState.store(kOpening);
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = static_cast<int32_t>(sizeof(FMOD_CREATESOUNDEXINFO));
  info.nonblockcallback = OnOpenEnded;
  info.userdata = &entry;
  info.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
  char name[40];
  FmodFileSystem::FmodFileName(name, sizeof(name), key.mLocation, key.mName);
  FMOD::Sound* sound = nullptr;
  const FMOD_RESULT result =
      system != nullptr ? system->createSound(name, stream ? kStreamMode : kSampleMode, &info, &sound)
                        : FMOD_ERR_UNINITIALIZED;
  if (result == FMOD_OK && sound != nullptr) {
    if (counts) ++entry.mRefCount;
    entry.mpSound = sound;
    RemoveFromIdleQueue(key);
    mIdleQueue.push_back(key);
    return;
  }
  if (sound != nullptr) sound->release();
  // The open never starts: the entry is failed, so its holders stop waiting
  // for it, and it is the first to go.
  entry.mState.store(kFailed);
  if (counts) ++entry.mRefCount;
  RemoveFromIdleQueue(key);
  mIdleQueue.push_front(key);
}

FMOD_RESULT SoundDataLoader::OnOpenEnded(FMOD::Sound* sound, FMOD_RESULT) {
  void* data = nullptr;
  if (sound == nullptr || sound->getUserData(&data) != FMOD_OK || data == nullptr) return FMOD_OK;
  SoundEntry& entry = *static_cast<SoundEntry*>(data);
  if (entry.mState.load() != kOpening) return FMOD_OK;
  // "Not ready" is asked again at the audio thread's next tick instead of
  // in a loop here, which would hold the library's lock and file thread.
  if (!FinishOpen(entry, sound)) entry.mbPickPending.store(true);
  return FMOD_OK;
}

bool SoundDataLoader::FinishOpen(SoundEntry& entry, FMOD::Sound* sound) {
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  if (sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK || state == FMOD_OPENSTATE_ERROR) {
    entry.mState.store(kFailed);
    return true;
  }
  FMOD::Sound* playable = nullptr;
  if (!entry.mbWholeFile) {
    int32_t count = 0;
    FMOD_RESULT result = UnlessOpenFailed(sound, [&] { return sound->getNumSubSounds(&count); });
    if (result == FMOD_OK && count > 0)
      result = UnlessOpenFailed(sound, [&] { return sound->getSubSound(0, &playable); });
    if (result == FMOD_ERR_NOTREADY) return false;
  }
  if (playable == nullptr) playable = sound;
  entry.mpPlayable.store(playable);
  entry.mState.store(kReady);
  return true;
}

void SoundDataLoader::RetryPendingPicks() {
  for (auto& [key, entry] : mSounds) {
    if (!entry.mbPickPending.load() || entry.mState.load() != kOpening || entry.mpSound == nullptr) continue;
    if (FinishOpen(entry, entry.mpSound)) entry.mbPickPending.store(false);
  }
}

FMOD::Sound* SoundDataLoader::GetSound(const SoundDataKey& key, bool takeReference) {
  auto it = mSounds.find(key);
  if (it == mSounds.end() || it->second.mState.load() != kReady) return nullptr;
  if (takeReference) {
    ++it->second.mRefCount;
    MoveToBackOfIdleQueue(key);
  }
  return it->second.mpPlayable.load();
}

void SoundDataLoader::Release(const SoundDataKey& key, bool releaseNow) {
  auto it = mSounds.find(key);
  if (it == mSounds.end()) return;
  SoundEntry& entry = it->second;
  if (entry.mRefCount > 0) --entry.mRefCount;
  if (entry.mRefCount != 0 || !releaseNow) return;
  RemoveFromIdleQueue(key);
  RemoveFromReleasePending(key);
  ReleaseEntryNow(entry);
}

bool SoundDataLoader::HasFailed(const SoundDataKey& key) const {
  auto it = mSounds.find(key);
  return it != mSounds.end() && it->second.mState.load() == kFailed;
}

void SoundDataLoader::Touch(const SoundDataKey& key) { MoveToBackOfIdleQueue(key); }

void SoundDataLoader::QueueSoundPreload(Symbol name, Symbol location, float delaySeconds) {
  mSoundSchedule.push_back({nullptr, name, location, mClock + double(delaySeconds)});
  mbSoundScheduleDirty = true;
}

void SoundDataLoader::QueueEventPreload(Symbol event, float delaySeconds) {
  mEventSchedule.push_back({event, mClock + double(delaySeconds)});
  mbEventScheduleDirty = true;
}

const SoundDataLoader::SoundEntry* SoundDataLoader::FindEntry(const SoundDataKey& key) const {
  auto it = mSounds.find(key);
  return it == mSounds.end() ? nullptr : &it->second;
}

// --- Releasing ---------------------------------------------------------------------------------

bool SoundDataLoader::ReleaseEntryNow(SoundEntry& entry) {
  if (entry.mpSound != nullptr && !OpenEnded(entry.mpSound)) {
    entry.mState.store(kReleasePending);
    mReleasePending.push_back(entry.mKey);
    return false;
  }
  if (entry.mpSound != nullptr) {
    entry.mpSound->setUserData(nullptr);
    entry.mpSound->release();
  }
  entry.mpSound = nullptr;
  entry.mpPlayable.store(nullptr);
  entry.mState.store(kReleased);
  return true;
}

void SoundDataLoader::StopChannelsPlaying(const SoundEntry& entry) {
  FMOD::System* system = mpOwner->mpLowLevelSystem;
  if (system == nullptr || entry.mpSound == nullptr) return;
  FMOD::Sound* playable = entry.mpPlayable.load();
  for (int32_t i = 0; i < 128; ++i) {
    FMOD::Channel* channel = nullptr;
    FMOD::Sound* current = nullptr;
    if (system->getChannel(i, &channel) != FMOD_OK || channel == nullptr) continue;
    if (channel->getCurrentSound(&current) == FMOD_OK && current != nullptr &&
        (current == entry.mpSound || current == playable))
      channel->stop();
  }
}

void SoundDataLoader::DestroyEntry(SoundEntry& entry) {
  RemoveFromIdleQueue(entry.mKey);
  RemoveFromReleasePending(entry.mKey);
  if (entry.mpSound != nullptr) {
    // The callback must not reach an entry that is going.
    entry.mpSound->setUserData(nullptr);
    StopChannelsPlaying(entry);
    // A sound still opening after the bounded wait is left to the library,
    // which frees it with its system.
    if (WaitForOpen(entry.mpSound)) entry.mpSound->release();
  }
  entry.mpSound = nullptr;
  entry.mpPlayable.store(nullptr);
  entry.mState.store(kReleased);
}

bool SoundDataLoader::WaitForOpen(FMOD::Sound* sound) {
  for (int32_t i = 0; i < kOpenWaitUpdates && !OpenEnded(sound); ++i) {
    if (mpOwner->mpStudioSystem != nullptr) mpOwner->mpStudioSystem->update();
    if (!OpenEnded(sound)) Thread::Sleep(1);
  }
  return OpenEnded(sound);
}

void SoundDataLoader::UnloadAll() {
  mIdleQueue.clear();
  mReleasePending.clear();
  for (auto& [key, entry] : mSounds) DestroyEntry(entry);
  mSounds.clear();
}

void SoundDataLoader::Shutdown() {
  UnloadAll();
  UnloadAllBanks();
  mBanks.clear();
  mDialogBankLoads.clear();
}

// --- Idle queue and release-pending list ---------------------------------------------------------

void SoundDataLoader::RemoveFromIdleQueue(const SoundDataKey& key) {
  mIdleQueue.erase(std::remove(mIdleQueue.begin(), mIdleQueue.end(), key), mIdleQueue.end());
}

void SoundDataLoader::RemoveFromReleasePending(const SoundDataKey& key) {
  mReleasePending.erase(std::remove(mReleasePending.begin(), mReleasePending.end(), key), mReleasePending.end());
}

void SoundDataLoader::MoveToBackOfIdleQueue(const SoundDataKey& key) {
  RemoveFromIdleQueue(key);
  mIdleQueue.push_back(key);
}

// --- Tick --------------------------------------------------------------------------------------

void SoundDataLoader::Evict(int32_t allocated, bool allocationFailed) {
  size_t i = 0;
  for (int32_t steps = 0; i < mIdleQueue.size(); ++steps) {
    if (allocated <= kEvictionThreshold || (steps >= kEvictionStepsPerTick && !allocationFailed)) break;
    const SoundDataKey key = mIdleQueue[i];
    if (key.mKind != 0) {
      const FMOD_GUID* guid = mpOwner->LookupEventGuid(key.mName);
      FMOD::Studio::EventDescription* description = nullptr;
      if (guid != nullptr && mpOwner->mpStudioSystem != nullptr &&
          mpOwner->mpStudioSystem->getEventByID(guid, &description) == FMOD_OK && description != nullptr)
        description->unloadSampleData();
      mIdleQueue.erase(mIdleQueue.begin() + std::ptrdiff_t(i));
    } else {
      auto it = mSounds.find(key);
      if (it == mSounds.end()) {
        mIdleQueue.erase(mIdleQueue.begin() + std::ptrdiff_t(i));
      } else if (it->second.mRefCount > 0) {
        ++i;
      } else {
        mIdleQueue.erase(mIdleQueue.begin() + std::ptrdiff_t(i));
        RemoveFromReleasePending(key);
        ReleaseEntryNow(it->second);
      }
    }
    allocated = LibraryBytes();
  }
}

void SoundDataLoader::Tick() {
  if (mbInTick) return;
  mbInTick = true;
  const bool allocationFailed = FmodMemoryArena::TakeAllocationFailed();
  if (!mIdleQueue.empty()) Evict(LibraryBytes(), allocationFailed);
  // The open callbacks' "not ready" is asked again here, once a tick, as
  // the audio thread does with every such answer.
  RetryPendingPicks();

  for (size_t i = 0; i < mReleasePending.size();) {
    auto it = mSounds.find(mReleasePending[i]);
    if (it == mSounds.end()) {
      mReleasePending.erase(mReleasePending.begin() + std::ptrdiff_t(i));
      continue;
    }
    SoundEntry& entry = it->second;
    if (entry.mpSound == nullptr || OpenEnded(entry.mpSound)) {
      ReleaseEntryNow(entry);  // the open has ended: released at once
      mReleasePending.erase(mReleasePending.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
  }
  for (auto it = mSounds.begin(); it != mSounds.end();) {
    if (it->second.mState.load() == kReleased) {
      DestroyEntry(it->second);
      it = mSounds.erase(it);
    } else {
      ++it;
    }
  }

  // The schedules are sorted latest first, so the earliest due lie at the end.
  if (mbSoundScheduleDirty) {
    std::stable_sort(mSoundSchedule.begin(), mSoundSchedule.end(),
                     [](const ScheduledSound& a, const ScheduledSound& b) { return a.mDue > b.mDue; });
    mbSoundScheduleDirty = false;
  }
  if (mbEventScheduleDirty) {
    std::stable_sort(mEventSchedule.begin(), mEventSchedule.end(),
                     [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.mDue > b.mDue; });
    mbEventScheduleDirty = false;
  }
  const int64_t now = mpOwner->ReadCounter();
  // A clock set back (a test's manual clock) counts as no time.
  if (now > mLastTickCounter) mClock += AudioThreadState::TicksToSeconds(now - mLastTickCounter);
  mLastTickCounter = now;
  const double horizon = mClock + kLookAheadSeconds;

  FMOD::System* system = mpOwner->mpLowLevelSystem;
  for (size_t n = mSoundSchedule.size(); n-- > 0;) {
    ScheduledSound& scheduled = mSoundSchedule[n];
    if (scheduled.mDue >= horizon) continue;
    if (scheduled.mpOpenOnly == nullptr) {
      char name[40];
      FmodFileSystem::FmodFileName(name, sizeof(name), scheduled.mLocation, scheduled.mName);
      FMOD::Sound* probe = nullptr;
      if (system != nullptr && system->createSound(name, kProbeMode, nullptr, &probe) == FMOD_OK)
        scheduled.mpOpenOnly = probe;
      else
        scheduled.mpOpenOnly = nullptr;  // not probed: dropped below
      continue;
    }
    const FMOD_OPENSTATE state = OpenState(scheduled.mpOpenOnly);
    if (state == FMOD_OPENSTATE_READY) {
      uint32_t ms = 0;
      scheduled.mpOpenOnly->getLength(&ms, FMOD_TIMEUNIT_MS);
      scheduled.mpOpenOnly->release();
      scheduled.mpOpenOnly = nullptr;
      const SoundDataKey key{scheduled.mName, scheduled.mLocation, 0};
      Request(key, ms > kStreamAboveMs ? kPreloadStream : kPreloadSample, false);
    } else if (state != FMOD_OPENSTATE_LOADING) {
      scheduled.mpOpenOnly->release();
      scheduled.mpOpenOnly = nullptr;
    }
  }
  mSoundSchedule.erase(std::remove_if(mSoundSchedule.begin(), mSoundSchedule.end(),
                                      [&](const ScheduledSound& s) { return s.mpOpenOnly == nullptr && s.mDue < horizon; }),
                       mSoundSchedule.end());

  for (size_t n = mEventSchedule.size(); n-- > 0;) {
    const ScheduledEvent& scheduled = mEventSchedule[n];
    if (scheduled.mDue >= horizon) continue;
    const FMOD_GUID* guid = mpOwner->LookupEventGuid(scheduled.mEvent);
    FMOD::Studio::EventDescription* description = nullptr;
    if (guid == nullptr || mpOwner->mpStudioSystem == nullptr ||
        mpOwner->mpStudioSystem->getEventByID(guid, &description) != FMOD_OK || description == nullptr)
      continue;
    description->loadSampleData();
    mIdleQueue.push_back({scheduled.mEvent, Symbol(), 1});
  }
  mEventSchedule.erase(std::remove_if(mEventSchedule.begin(), mEventSchedule.end(),
                                      [&](const ScheduledEvent& s) { return s.mDue < horizon; }),
                       mEventSchedule.end());

  if (mbBanksChanged) {
    mbBanksChanged = false;
    ApplyBankChange();
  }
  FmodMemoryArena::TakeAllocationFailed();
  mbInTick = false;
}

void SoundDataLoader::ApplyBankChange() {
  mpOwner->RebuildStudioTables();
  RebuildStudioBusesAfterShutdown(*mpOwner);
  // Snapshots are found through the same lookup as events: both tables are
  // read from the loaded banks.
  for (auto& [index, channel] : mpOwner->mChannels) {
    if (channel->mKind == Channel::kEvent || channel->mKind == Channel::kDialog || channel->mKind == Channel::kSnapshot)
      static_cast<EventChannel*>(channel.Get())->mbStopReport = mpOwner->LookupEventGuid(channel->mName) == nullptr;
  }
}

}  // namespace SoundSystemInternal::AudioThread
