// Low-level bus snapshots: which use owns which bus, the fades they start,
// stops, ties and intensity changes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>

#include "sound/BusSnapshotUses.h"

namespace bussnapshottest {

// The audio thread's buses, by name.
struct Buses : BusSnapshotFadeSet {
  std::map<Symbol, BusSnapshotFade> mFades;
  Buses() {
    for (const char* name : {"music", "sfx", "voice"}) mFades[Symbol(name)];
  }
  BusSnapshotFade* FindBusFade(const Symbol& bus) override {
    auto it = mFades.find(bus);
    return it == mFades.end() ? nullptr : &it->second;
  }
  void ForEachBusFade(void (*visit)(BusSnapshotFade&, void*), void* context) override {
    for (auto& [name, fade] : mFades) visit(fade, context);
  }
  BusSnapshotFade& operator[](const char* name) { return mFades.at(Symbol(name)); }
  void Advance(float dt) {
    for (auto& [name, fade] : mFades) fade.Advance(dt);
  }
};

BusSnapshotUses::SnapshotBlock Snapshot(std::initializer_list<std::pair<const char*, float>> levels, float fadeTime) {
  auto* snapshot = new SoundBusSnapshot::Snapshot;
  for (const auto& [bus, level] : levels) snapshot->mBusVolumes[Symbol(bus)] = level;
  snapshot->mfFadeTime = fadeTime;
  return BusSnapshotUses::SnapshotBlock(snapshot);
}

// The fade of a bus as {target, duration, owner}.
void ExpectFade(const BusSnapshotFade& fade, float target, float duration, int32_t owner) {
  EXPECT_FLOAT_EQ(fade.mfTargetLevel, target);
  EXPECT_FLOAT_EQ(fade.mfDuration, duration);
  EXPECT_EQ(fade.mOwnerUse, owner);
}

TEST(BusSnapshotUses, TheSmallestValueTakesEachBusAndTheSmallerIdWinsATie) {
  BusSnapshotUses uses;
  Buses buses;
  EXPECT_EQ(uses.AddBusSnapshotUse(nullptr, 1.0f), -1);
  EXPECT_FALSE(uses.IsDirty());

  const int32_t a = uses.AddBusSnapshotUse(Snapshot({{"music", -10}, {"sfx", -6}, {"lobby", -3}}, 0.5f), 1.0f);
  const int32_t b = uses.AddBusSnapshotUse(Snapshot({{"music", -5}, {"sfx", -3}, {"voice", -8}}, 0.0f), 2.0f);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(uses.IsDirty());
  uses.UpdateLowLevelBusSnapshots(buses);
  EXPECT_FALSE(uses.IsDirty());

  ExpectFade(buses["music"], -10, 0.5f, a);  // -10 against -5 x 2: a tie, the smaller id keeps it
  ExpectFade(buses["sfx"], -6, 0.5f, a);     // -6 against -3 x 2: a tie
  ExpectFade(buses["voice"], -16, 0.001f, b);  // a fade time of 0 lasts 1 ms
  EXPECT_EQ(buses["music"].mfStartLevel, 0.0f);

  // Nothing changed: the next run does nothing, even mid-fade.
  buses.Advance(0.25f);
  uses.UpdateLowLevelBusSnapshots(buses);
  EXPECT_FLOAT_EQ(buses["music"].mfElapsed, 0.25f);
  EXPECT_FLOAT_EQ(buses["music"].GetLevel(), -5.0f);
  buses.Advance(1.0f);
  EXPECT_FLOAT_EQ(buses["music"].GetLevel(), -10.0f) << "a finished fade holds its target";
}

TEST(BusSnapshotUses, StoppingHandsBusesOnOrFadesThemBackToZero) {
  BusSnapshotUses uses;
  Buses buses;
  const int32_t a = uses.AddBusSnapshotUse(Snapshot({{"music", -10}, {"sfx", -6}}, 2.0f), 1.0f);
  uses.UpdateLowLevelBusSnapshots(buses);
  buses.Advance(1.0f);  // music halfway to -10

  // A use whose value is not below the owner's does not take the bus.
  const int32_t b = uses.AddBusSnapshotUse(Snapshot({{"music", -4}}, 0.3f), 1.0f);
  uses.UpdateLowLevelBusSnapshots(buses);
  ExpectFade(buses["music"], -10, 2.0f, a);
  EXPECT_FLOAT_EQ(buses["music"].mfElapsed, 1.0f) << "the running fade goes on";

  // When the owner stops, music goes to b in the same run, from where it
  // was, over the stopping owner's fade time; sfx fades back to 0.
  uses.StopBusSnapshotUse(a);
  uses.StopBusSnapshotUse(77);  // unknown: nothing
  uses.UpdateLowLevelBusSnapshots(buses);
  ExpectFade(buses["music"], -4, 2.0f, b);
  EXPECT_FLOAT_EQ(buses["music"].mfStartLevel, -5.0f);
  ExpectFade(buses["sfx"], 0, 2.0f, -1);
  EXPECT_FLOAT_EQ(buses["sfx"].mfStartLevel, -3.0f);
  EXPECT_FALSE(uses.HasUse(a));
  EXPECT_EQ(uses.GetUseCount(), 1);

  // A use added and stopped before the next run takes nothing.
  const int32_t c = uses.AddBusSnapshotUse(Snapshot({{"voice", -20}, {"music", -30}}, 1.0f), 1.0f);
  uses.StopBusSnapshotUse(c);
  uses.UpdateLowLevelBusSnapshots(buses);
  ExpectFade(buses["voice"], 0, 0, -1);
  EXPECT_EQ(buses["music"].mOwnerUse, b);
  EXPECT_FALSE(uses.HasUse(c));
}

TEST(BusSnapshotUses, AChangedIntensityRefadesTheBusesAUseOwns) {
  BusSnapshotUses uses;
  Buses buses;
  const int32_t a = uses.AddBusSnapshotUse(Snapshot({{"music", -10}}, 0.4f), 0.5f);
  uses.UpdateLowLevelBusSnapshots(buses);
  ExpectFade(buses["music"], -5, 0.4f, a);
  buses.Advance(0.4f);

  uses.SetBusSnapshotUseIntensity(a, 1.0f);
  uses.SetBusSnapshotUseIntensity(42, 1.0f);  // unknown: nothing
  EXPECT_TRUE(uses.IsDirty());
  uses.UpdateLowLevelBusSnapshots(buses);
  ExpectFade(buses["music"], -10, 0.4f, a);
  EXPECT_FLOAT_EQ(buses["music"].mfStartLevel, -5.0f);
  EXPECT_FLOAT_EQ(buses["music"].mfElapsed, 0.0f);

  // The same intensity again starts nothing.
  buses.Advance(0.1f);
  uses.SetBusSnapshotUseIntensity(a, 1.0f);
  uses.UpdateLowLevelBusSnapshots(buses);
  EXPECT_FLOAT_EQ(buses["music"].mfElapsed, 0.1f);
}

}  // namespace bussnapshottest
