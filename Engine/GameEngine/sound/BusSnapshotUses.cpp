// Low-level bus snapshots (BusSnapshotUses.h).
#include "sound/BusSnapshotUses.h"

#include <cmath>
#include <vector>

#include "core/StdAllocator.h"

// --- BusSnapshotFade ---------------------------------------------------------------------------

float BusSnapshotFade::GetLevel() const {
  // The duration test comes first so that the division below never meets 0: a fade that was never
  // started has duration 0 and reads as its target, 0. Advance adds time without a cap, so the
  // second test holds the level at the target afterwards.
  if (std::fabs(mfDuration) <= 1e-6f || mfElapsed >= mfDuration) return mfTargetLevel;
  // From 1.0 to 0.5 over 2 s, at 0.5 s: 1.0 - 0.5 x 0.5 / 2 = 0.875.
  return mfStartLevel + (mfTargetLevel - mfStartLevel) * mfElapsed / mfDuration;
}

void BusSnapshotFade::Start(float target, float fadeTime, int32_t owner) {
  // Must come before the other assignments, because GetLevel reads the target, duration and
  // elapsed time they overwrite. A fade interrupted at 0.875 goes on from 0.875 without a jump.
  mfStartLevel = GetLevel();
  mfTargetLevel = target;
  mfDuration = fadeTime > kMinDuration ? fadeTime : kMinDuration;
  mfElapsed = 0.0f;
  mOwnerUse = owner;
}

// --- BusSnapshotUses ---------------------------------------------------------------------------

int32_t BusSnapshotUses::AddBusSnapshotUse(const SnapshotBlock& block, float intensity) {
  if (!block) return -1;
  const int32_t id = mNextBusSnapshotUseId++;
  // The new entry starts with mbChanged true, which makes the next update fade its buses in over
  // its own fade time.
  BusSnapshotUse& use = mBusSnapshotUses[id];
  use.mpSnapshot = block;
  use.mfIntensity = intensity;
  mbBusSnapshotsDirty = true;
  return id;
}

void BusSnapshotUses::StopBusSnapshotUse(int32_t id) {
  auto it = mBusSnapshotUses.find(id);
  if (it == mBusSnapshotUses.end()) return;
  // Only marked here: the update still reads this use's fade time before it erases the entry.
  it->second.mbStopping = true;
  mbBusSnapshotsDirty = true;
}

void BusSnapshotUses::SetBusSnapshotUseIntensity(int32_t id, float intensity) {
  auto it = mBusSnapshotUses.find(id);
  if (it == mBusSnapshotUses.end()) return;
  it->second.mfIntensity = intensity;
  mbBusSnapshotsDirty = true;
}

void BusSnapshotUses::UpdateLowLevelBusSnapshots(BusSnapshotFadeSet& buses) {
  if (!mbBusSnapshotsDirty) return;
  mbBusSnapshotsDirty = false;

  // 1. The smallest value per bus name and the use that gives it; uses that
  //    stop (or hold no levels) are set aside.
  struct Winner {
    float mfValue;
    int32_t mUse;
  };
  std::map<Symbol, Winner, std::less<Symbol>, StdAllocator<std::pair<const Symbol, Winner>>> winners;
  std::vector<int32_t, StdAllocator<int32_t>> removed;
  std::vector<int32_t, StdAllocator<int32_t>> changed;
  // The map runs in rising id order and the comparison below is strict, which is what leaves a tie
  // with the smaller id. Level 0.5 at intensity 1.0 gives 0.5; a later use with 0.5 at 0.5 gives
  // 0.25 and takes the bus.
  for (auto& [id, use] : mBusSnapshotUses) {
    if (use.mbStopping || !use.mpSnapshot) {
      removed.push_back(id);
      continue;
    }
    if (use.mbChanged) changed.push_back(id);
    for (const auto& [bus, level] : use.mpSnapshot->mBusVolumes) {
      const float value = level * use.mfIntensity;
      auto [it, added] = winners.try_emplace(bus, Winner{value, id});
      if (!added && value < it->second.mfValue) it->second = Winner{value, id};
    }
  }

  // 2. Each bus goes to its winner, from the level it has now.
  for (const auto& [bus, winner] : winners) {
    BusSnapshotFade* fade = buses.FindBusFade(bus);
    if (!fade) continue;
    const BusSnapshotUse& use = mBusSnapshotUses.at(winner.mUse);
    if (fade->mOwnerUse == winner.mUse) {
      // Its owner again: only a changed intensity moves the bus.
      if (fade->mfTargetLevel != winner.mfValue) fade->Start(winner.mfValue, FadeTimeOf(use), winner.mUse);
      continue;
    }
    // A new use brings its own fade time; a settled one that inherits the bus from a stopping use
    // takes that use's. In other cases 0 stays, which Start raises to 0.001 s.
    float fadeTime = 0.0f;
    if (use.mbChanged) {
      fadeTime = FadeTimeOf(use);
    } else if (auto previous = mBusSnapshotUses.find(fade->mOwnerUse);
               previous != mBusSnapshotUses.end() && previous->second.mbStopping) {
      fadeTime = FadeTimeOf(previous->second);
    }
    fade->Start(winner.mfValue, fadeTime, winner.mUse);
  }

  // 3. Buses still owned by a stopping use fade back to 0.
  struct Context {
    UseMap* mpUses;
  } context{&mBusSnapshotUses};
  // Has to follow step 2, which has already given contested buses a new owner, and precede the
  // erasing, since the owner is looked up here. Owner -1 matches no use, as ids start at 0.
  buses.ForEachBusFade(
      [](BusSnapshotFade& fade, void* pContext) {
        UseMap& uses = *static_cast<Context*>(pContext)->mpUses;
        auto owner = uses.find(fade.mOwnerUse);
        if (owner == uses.end() || !owner->second.mbStopping) return;
        fade.Start(0.0f, FadeTimeOf(owner->second), -1);
      },
      &context);

  // 4. The stopped uses go; the new ones are settled.
  for (int32_t id : removed) mBusSnapshotUses.erase(id);
  // The lookup cannot fail: step 1 puts an id in at most one of the two lists.
  for (int32_t id : changed) mBusSnapshotUses.at(id).mbChanged = false;
}
