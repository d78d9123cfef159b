// AmbienceChannel (kind 5): an ambience, a set of Studio events that come
// and go at random, each with its own chance, silent and playing times,
// volume range and fade times. It plays nothing itself: it keeps one entry
// per event of its definition and starts, re-levels and stops ordinary
// event channels (internal channels, id -1, that the main thread never
// hears of) for them. It counts as looped, so a temporary shutdown suspends
// it; when it starts again it first stops the events of its earlier run.
//
// SharedAmbienceDefinition: the definition the main thread handed over,
// counted, shared by an ambience and its clones.
//
// Ownership: counted like every channel; the definition through its count.
// Threads: audio thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sound/AudioChannel.h"
#include "sound/AudioRef.h"
#include "sound/SoundEventData.h"

namespace SoundSystemInternal::AudioThread {

class SharedAmbienceDefinition {
 public:
  // Takes over a heap copy (AmbienceDefinition::CopyToHeap); null gives an
  // empty ambience.
  explicit SharedAmbienceDefinition(SoundAmbience::AmbienceDefinition* copy) : mpCopy(copy) {}
  ~SharedAmbienceDefinition() { SoundAmbience::AmbienceDefinition::FreeHeapCopy(mpCopy); }
  SharedAmbienceDefinition(const SharedAmbienceDefinition&) = delete;
  SharedAmbienceDefinition& operator=(const SharedAmbienceDefinition&) = delete;
  void AddRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetEventCount() const { return mpCopy != nullptr ? mpCopy->mEvents.GetSize() : 0; }
  const SoundAmbience::EventContext& GetEvent(int32_t i) const { return mpCopy->mEvents[i]; }

 private:
  std::atomic<int32_t> mRefCount{0};
  SoundAmbience::AmbienceDefinition* mpCopy;
};

class AmbienceChannel : public Channel {
 public:
  struct Entry {
    const SoundAmbience::EventContext* mpContext;
    int32_t mSubChannel = -1;  // internal index of the event channel playing it
    float mTimer = 0.0f;       // seconds to the next decision
    float mVolume = 0.0f;      // dB
    int32_t mFade = -1;        // the fade id on the sub-channel
  };

  AmbienceChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters,
                  SharedAmbienceDefinition* definition, Symbol name);
  ~AmbienceChannel() override;  // FreeFmodObjects

  void Stop(bool immediate) override;
  bool IsLooping() override { return true; }
  bool CanResume() override { return false; }
  Channel* Clone() override;
  bool IsFailed() override { return false; }
  bool Start(float position) override;
  void FreeFmodObjects() override;
  void Update(float dt) override;
  void ApplyVolume(float volume) override;
  void ApplyPaused(bool paused) override;
  bool IsPlaying() override;

  Channel* SubChannel(const Entry& entry) const;   // live or made this tick; null when none

  AudioRef<SharedAmbienceDefinition> mpDefinition;
  std::vector<Entry> mEntries;

 private:
  float Draw();                                    // r in [0, 1) from the audio thread's generator
  float DrawIn(float min, float max) { return min + Draw() * (max - min); }
  void StopSubChannel(Channel* channel, bool immediate);
  void Decide(Entry& entry);
  void RandomizeParameters(Channel& channel);
};

}  // namespace SoundSystemInternal::AudioThread
