// BusSnapshotUses: the bus snapshots in effect while no Studio snapshots are
// there (low-level mode). Each use holds a counted copy of one snapshot's
// levels per bus name, an intensity, and whether it is stopping; a
// recomputation gives every bus named by some use the smallest level x
// intensity among the uses (the smaller use id wins a tie), fading from the
// bus's level at that moment, and fades the buses of stopping uses back to 0.
//
// BusSnapshotFade: the fade fields that each low-level bus carries; the bus's
// own update advances the elapsed time and applies GetLevel.
//
// A use whose intensity changes refades the buses it already owns to the new
// value, so that a change of intensity is heard at once.
//
// Ownership: the audio thread's state holds one; the uses hold their
// snapshot copies. Threads: audio thread only.
#pragma once

#include <cstdint>
#include <map>

#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "sound/SoundBusSnapshot.h"

struct BusSnapshotFade {
  static constexpr float kMinDuration = 0.001f;     // seconds; a fade of 0 lasts this long

  // start + (target - start) x elapsed / duration, capped at the target; the
  // target when |duration| <= 1e-6.
  float GetLevel() const;
  // A fade from the current level to target over max(fadeTime, 0.001) s, owned by use.
  void Start(float target, float fadeTime, int32_t owner);
  void Advance(float dt) { mfElapsed += dt; }       // the bus update's step

  float mfStartLevel = 0.0f;
  float mfTargetLevel = 0.0f;
  float mfDuration = 0.0f;
  float mfElapsed = 0.0f;
  int32_t mOwnerUse = -1;                           // -1: no use owns the bus
};

// The audio thread's low-level buses by name; the audio thread's state
// answers it over its bus map.
class BusSnapshotFadeSet {
 public:
  virtual ~BusSnapshotFadeSet() = default;
  virtual BusSnapshotFade* FindBusFade(const Symbol& bus) = 0;                 // null: no such bus
  virtual void ForEachBusFade(void (*visit)(BusSnapshotFade& fade, void* context), void* context) = 0;
};

class BusSnapshotUses {
 public:
  using SnapshotBlock = Ptr<SoundBusSnapshot::Snapshot>;

  // -1 for a null block; else the new use's id (ids count up from 0).
  int32_t AddBusSnapshotUse(const SnapshotBlock& block, float intensity);
  void StopBusSnapshotUse(int32_t id);                          // unknown ids change nothing
  void SetBusSnapshotUseIntensity(int32_t id, float intensity); // unknown ids change nothing

  // After the buses' own updates: nothing unless a use changed since the last run.
  void UpdateLowLevelBusSnapshots(BusSnapshotFadeSet& buses);

  bool IsDirty() const { return mbBusSnapshotsDirty; }
  int32_t GetUseCount() const { return static_cast<int32_t>(mBusSnapshotUses.size()); }
  bool HasUse(int32_t id) const { return mBusSnapshotUses.count(id) != 0; }

 private:
  struct BusSnapshotUse {
    SnapshotBlock mpSnapshot;                                   // the levels and fade time
    float mfIntensity = 1.0f;
    bool mbStopping = false;
    bool mbChanged = true;
  };
  using UseMap = std::map<int32_t, BusSnapshotUse>;

  static float FadeTimeOf(const BusSnapshotUse& use) { return use.mpSnapshot ? use.mpSnapshot->mfFadeTime : 0.0f; }

  UseMap mBusSnapshotUses;                                      // by use id
  int32_t mNextBusSnapshotUseId = 0;
  bool mbBusSnapshotsDirty = false;
};
