// Affector groups: the changed mark (set when made and by MarkChanged, one
// rebuild per step however often it was set) and the counted lifetime (a
// group the set lets go lives while a Ptr holds it; the sanitizer build
// catches both an early free and a leak).
#include <gtest/gtest.h>

#include "handles/Ptr.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleAffectorGroup.h"

namespace {

class CountingGroup : public ParticleAffectorGroup {
 public:
  using ParticleAffectorGroup::ParticleAffectorGroup;
  int mRebuilds = 0;

 protected:
  void Rebuild() override { ++mRebuilds; }
};

TEST(ParticleAffectorGroupTest, MarksAreRebuiltOnceAtTheNextStep) {
  CountingGroup group(nullptr, Symbol("wind"));
  EXPECT_TRUE(group.IsChanged()) << "a new group is rebuilt at its first step";
  group.Update();
  EXPECT_EQ(group.mRebuilds, 1);
  EXPECT_FALSE(group.IsChanged());
  group.Update();
  EXPECT_EQ(group.mRebuilds, 1) << "nothing changed, nothing rebuilt";

  group.MarkChanged();
  group.MarkChanged();
  EXPECT_TRUE(group.IsChanged());
  group.Update();
  EXPECT_EQ(group.mRebuilds, 2) << "two marks, one rebuild";
  EXPECT_FALSE(group.IsChanged());
}

TEST(ParticleAffectorGroupTest, APtrNeitherChangesNorFreesAGroupItsSetStillHolds) {
  SceneParticleSet set(nullptr);
  ParticleAffectorGroup* wind = set.FindAffectorGroup(Symbol("wind"), true);
  wind->Update();
  {
    Ptr<ParticleAffectorGroup> held(wind);
    Ptr<ParticleAffectorGroup> copy = held;
    EXPECT_EQ(wind->GetRefCount(), 2);
  }
  EXPECT_EQ(wind->GetRefCount(), 0);
  EXPECT_EQ(set.FindAffectorGroup(Symbol("wind"), false), wind);
  EXPECT_EQ(wind->mpSet, &set);
  EXPECT_FALSE(wind->IsChanged());
  EXPECT_EQ(set.GetAffectorGroups().GetCount(), 1);
}

TEST(ParticleAffectorGroupTest, AGroupLetGoWhileHeldLivesUntilItsLastPtrGoes) {
  SceneParticleSet set(nullptr);
  set.FindAffectorGroup(Symbol("wind"), true);
  set.FindAffectorGroup(Symbol("rain"), true);
  Ptr<ParticleAffectorGroup> bucketsWind(set.FindAffectorGroup(Symbol("wind"), false));

  EXPECT_FALSE(set.RemoveAffectorGroup(Symbol("snow")));
  EXPECT_TRUE(set.RemoveAffectorGroup(Symbol("rain"))) << "unheld: freed at once";
  EXPECT_TRUE(set.RemoveAffectorGroup(Symbol("wind")));
  EXPECT_EQ(set.GetAffectorGroups().GetCount(), 0);
  EXPECT_EQ(set.FindAffectorGroup(Symbol("wind"), false), nullptr);

  // Still readable through the Ptr, detached from the set.
  EXPECT_EQ(bucketsWind->mName, Symbol("wind"));
  EXPECT_EQ(bucketsWind->mpSet, nullptr);
  bucketsWind->MarkChanged();
  bucketsWind = nullptr;  // the last Ptr frees it

  // Clearing the set lets held groups go the same way.
  Ptr<ParticleAffectorGroup> held(set.FindAffectorGroup(Symbol("fog"), true));
  set.FindAffectorGroup(Symbol("mist"), true);
  set.Clear();
  EXPECT_EQ(held->mName, Symbol("fog"));
  EXPECT_EQ(held->mpSet, nullptr);
  EXPECT_EQ(held->GetRefCount(), 1);
}

}  // namespace
