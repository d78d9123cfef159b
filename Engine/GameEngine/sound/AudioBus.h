// The audio thread's buses: a bus groups channels for volume, mute, pause,
// filtering and reverb send. Two kinds, chosen once when the thread starts:
// EventSystemBus wraps a Studio bus of the master bank; LowLevelBus is a
// tree of the sound library's channel groups built from the engine's bus
// descriptions. The AudioThreadState keeps them in its bus map, with the
// master, music, voice, ambience and sfx buses also named directly.
//
// How levels combine on a low-level bus: its group carries base gain x the
// SetVolume factor x the bus snapshot's level (in dB) and the mute; its "_User" group, a child of the group,
// carries the user-control volume; channels and child buses join the attach
// group (the user group when there is one), so a sound is scaled by every
// group on its path up to the master. A bus is muted while its override
// mute or its system mute is set.
//
// Ownership: counted (AudioRef); the bus map holds one count. Parents and
// children point at each other without counts: the map owns them all.
// Threads: audio thread only (counts change with locked additions).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "sound/BusSnapshotUses.h"
#include "sound/SoundBusSystem.h"

namespace FMOD {
class ChannelGroup;
class DSP;
namespace Studio {
class Bus;
}  // namespace Studio
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class AudioThreadState;

class Bus {
 public:
  enum Kind : int32_t { kOther = -1, kMaster = 0, kMusic = 1, kVoice = 2, kAmbience = 3, kSfx = 4 };

  Bus() = default;
  virtual ~Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  void AddRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

  virtual void Update(int64_t counterNow) { (void)counterNow; }  // once per tick
  virtual float GetVolume() { return 1.0f; }
  virtual void SetVolume(float) {}
  virtual void SetUserControlVolume(float) {}
  virtual void SetPaused(bool) {}
  virtual bool HasLowPass() const { return false; }
  virtual bool HasHighPass() const { return false; }
  virtual FMOD::ChannelGroup* GetAttachGroup() { return nullptr; }  // where this bus's channels join
  virtual float GetReverbGain() { return 1.0f; }                    // linear reverb send factor
  virtual void ApplyMute() {}

  bool IsMuted() const { return mbOverrideMute || mbSystemMute; }

  std::atomic<int32_t> mRefCount{0};
  String mName;
  int32_t mKind = kOther;
  bool mbOverrideMute = false;  // the user-control override
  bool mbSystemMute = false;    // "MuteSystem" (master only)
};

class EventSystemBus : public Bus {
 public:
  void SetUserControlVolume(float volume) override;  // the fader level, kept for a restart
  void SetPaused(bool paused) override;
  FMOD::ChannelGroup* GetAttachGroup() override;     // the Studio bus's group while it is valid
  void ApplyMute() override;

  FMOD::Studio::Bus* mpStudioBus = nullptr;          // null while unresolved
  float mFaderLevel = 1.0f;
};

class LowLevelBus : public Bus {
 public:
  ~LowLevelBus() override;  // releases high-pass, low-pass, group and user group, in that order

  // Advances the snapshot fade by the time since the last update and applies
  // its level.
  void Update(int64_t counterNow) override;
  float GetVolume() override;             // the SetVolume factor
  void SetVolume(float volume) override;  // the group's volume becomes base gain x volume x snapshot gain
  void SetUserControlVolume(float volume) override;
  void SetPaused(bool paused) override;
  bool HasLowPass() const override;
  bool HasHighPass() const override;
  FMOD::ChannelGroup* GetAttachGroup() override { return mpAttachGroup; }
  float GetReverbGain() override;         // 10^(accumulated wet dB / 20) x effective reverb scale
  void ApplyMute() override;

  // The filters' cut-off parameters from the cut-offs and amounts: the
  // low-pass at cut-off x amount; the high-pass at the cut-off for amount 1
  // and 22000 Hz for amount 0.
  float LowPassParameter() const { return mLowPassCutoff * mLowPassAmount; }
  float HighPassParameter() const {
    return (22000.0f - mHighPassCutoff) * (1.0f - mHighPassAmount) + mHighPassCutoff;
  }
  void ApplyFilters();
  void ApplyGroupVolume();

  LowLevelBus* mpParent = nullptr;
  std::vector<LowLevelBus*> mChildren;
  int64_t mUpdateStamp = 0;               // counter of the last update; 0 before the first
  BusSnapshotFade mSnapshotFade;           // level in dB, 0 while no snapshot holds the bus
  float mVolume = 1.0f;                    // the SetVolume factor
  float mAppliedSnapshotDb = 0.0f;         // the snapshot level the group carries
  FMOD::ChannelGroup* mpGroup = nullptr;
  FMOD::ChannelGroup* mpUserGroup = nullptr;
  FMOD::ChannelGroup* mpAttachGroup = nullptr;
  FMOD::DSP* mpLowPass = nullptr;
  FMOD::DSP* mpHighPass = nullptr;
  const SoundBusSystem::BusDescription* mpDescription = nullptr;  // not owned
  float mBaseGain = 1.0f;
  float mReverbWetLeveldB = 0.0f;
  float mAccumulatedWetLeveldB = 0.0f;
  float mReverbScale = 1.0f;
  float mEffectiveReverbScale = 1.0f;
  float mLowPassCutoff = 22000.0f;
  float mHighPassCutoff = 0.0f;
  float mLowPassAmount = 1.0f;
  float mHighPassAmount = 1.0f;
};

// --- The bus map ------------------------------------------------------------------------------

// Builds the buses once the sound library is set up: Studio buses when the
// state says so, else the low-level tree; then one "CreateBus" report per
// bus in map order.
void CreateBuses(AudioThreadState& state);
void CreateStudioBuses(AudioThreadState& state);
void CreateLowLevelBuses(AudioThreadState& state);
// Makes a low-level bus and its sub-buses, and answers the bus map's entry
// under the name. A name the map already holds makes nothing and answers
// the existing entry.
Bus* MakeBus(AudioThreadState& state, const String& name, LowLevelBus* parent,
             const SoundBusSystem::BusDescription& description, int32_t kind);

// The bus a user-control volume (index 0-4) acts on: master and music
// always, voice, ambience and sfx only with low-level buses made without a
// bus holder; null otherwise.
Bus* SelectUserControlBus(AudioThreadState& state, int32_t index);
// The bus a user-control mute override acts on (0-4), null otherwise.
Bus* SelectOverrideBus(AudioThreadState& state, int32_t index);

// Sets a low-level bus's reverb scale and updates the effective scales of
// it and its descendants (each the product of the scales along its chain).
void SetReverbScale(LowLevelBus& bus, float scale);

// A temporary shutdown and the restart: both run their Studio part (nothing
// with low-level buses) and their low-level part (nothing with Studio buses).
void ReleaseForShutdown(AudioThreadState& state);
void RebuildAfterShutdown(AudioThreadState& state);
// The thread's end: every bus goes (Studio buses unlock their groups first).
void DestroyBuses(AudioThreadState& state);
void RebuildStudioBusesAfterShutdown(AudioThreadState& state);  // also after the loaded banks change

}  // namespace SoundSystemInternal::AudioThread
