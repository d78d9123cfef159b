// The mixer base: the order of the sorted entries, what makes a mixer dirty,
// removal, nested mixers, what a copy and a destruction do to entries, and
// the pass-through of a partially blended group.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MixerTestSupport.h"

namespace {

using mixtest::Add;
using mixtest::FixedValue;
using mixtest::Playing;

// Sorts first, because entries added or changed since the last sort are not yet in their place,
// then lists the active ones from head to tail.
std::vector<float> ActiveValues(AnimationMixerBase& mixer) {
  mixer.Sort();
  std::vector<float> out;
  for (AnimationMixerValueInfo* e = mixer.mActiveValues.GetHead(); e; e = AnimationMixerBase::EntryList::Next(e)) {
    // The cast is unchecked, so this helper fits mixers that hold FixedValue<float> entries and
    // nothing else, such as no nested mixer.
    out.push_back(static_cast<FixedValue<float>*>(e->mpValue.get())->mValue);
  }
  return out;
}

// Set when the split into active and inactive entries or their order may be out of date. Sort
// clears it.
constexpr uint32_t kDirty = AnimationValueInterfaceBase::eAnimValue_MixerDirty;

TEST(AnimationMixerBase, ANewMixerIsEmptyAndEvaluatesToNothing) {
  AnimationMixer<float> mixer;
  EXPECT_EQ(mixer.mFlags, 0u);
  EXPECT_EQ(mixer.mLowestAdditivePriority, 9999999);
  // IsEmpty is no test for entries: it answers false for a mixer without any. GetValueCount gives
  // their number.
  EXPECT_FALSE(mixer.IsEmpty());
  EXPECT_FALSE(mixer.IsConstant());
  EXPECT_EQ(mixer.Clone(), nullptr);
  EXPECT_EQ(mixer.GetStartTime(), 10000.0f);
  EXPECT_EQ(mixer.GetEndTime(), 0.0f);
  EXPECT_EQ(mixer.GetMixer(), &mixer);

  // Each field starts with a value of its own, so the checks can tell that evaluating without
  // entries resets the contribution and leaves the other three as they were.
  ComputedValue<float> start;
  start.mValue = 42.0f;
  start.mAdditiveValue = 7.0f;
  start.mContribution = 0.75f;
  start.mPassThrough = 0.25f;
  const ComputedValue<float> out = mixtest::Evaluate<float>(mixer, start);
  EXPECT_EQ(out.mContribution, 0.0f);
  EXPECT_EQ(out.mValue, 42.0f);
  EXPECT_EQ(out.mAdditiveValue, 7.0f);
  EXPECT_EQ(out.mPassThrough, 0.25f);
}

TEST(AnimationMixerBase, EntriesSortByDescendingPriorityNewestFirstAmongThoseMadeActiveTogether) {
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> five = Playing(5);
  for (float v : {1.0f, 2.0f, 3.0f}) Add(mixer, five, new FixedValue<float>(v));  // A, B, C
  EXPECT_EQ(ActiveValues(mixer), (std::vector<float>{3, 2, 1}));
  // Already sorted entries keep their places, so 4 lands behind 1 although it is the newest of
  // priority 5.
  Add(mixer, five, new FixedValue<float>(4.0f));  // D joins after those already active
  EXPECT_EQ(ActiveValues(mixer), (std::vector<float>{3, 2, 1, 4}));
  Ptr<PlaybackController> seven = Playing(7);
  Add(mixer, seven, new FixedValue<float>(7.0f));
  Ptr<PlaybackController> zero = Playing(0);
  Ptr<PlaybackController> minusThree = Playing(-3);
  Add(mixer, minusThree, new FixedValue<float>(-3.0f));
  Add(mixer, zero, new FixedValue<float>(0.0f));
  // The order in which the controllers were added does not matter across priorities: -3 was added
  // before 0 and still comes last.
  EXPECT_EQ(ActiveValues(mixer), (std::vector<float>{7, 3, 2, 1, 4, 0, -3}));
}

TEST(AnimationMixerBase, AnEntryIsActiveFromAContributionOf1eMinus5) {
  struct Case {
    float contribution;
    bool active;
  };
  // The limit itself counts as active. NaN fails every ordered comparison and so ends up inactive
  // like 0.
  const Case cases[] = {{1e-5f, true}, {9.9e-6f, false}, {0.0f, false}, {std::nanf(""), false}};
  for (const Case& c : cases) {
    AnimationMixer<float> mixer;
    Ptr<PlaybackController> controller = Playing(0, c.contribution);
    Add(mixer, controller, new FixedValue<float>(1.0f));
    mixer.Sort();
    EXPECT_EQ(mixer.mActiveValues.GetCount(), c.active ? 1 : 0) << c.contribution;
    // With its single entry inactive the mixer marks itself disabled, which is how a parent can
    // tell that nothing in it plays.
    EXPECT_EQ((mixer.mFlags & AnimationValueInterfaceBase::eAnimValue_Disabled) != 0, !c.active) << c.contribution;
  }
  // A controller that never played has no active contribution.
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> idle(new PlaybackController);
  Add(mixer, idle, new FixedValue<float>(1.0f));
  EXPECT_EQ(mixtest::Evaluate<float>(mixer).mContribution, 0.0f);
  EXPECT_TRUE(mixer.mFlags & AnimationValueInterfaceBase::eAnimValue_Disabled);
}

TEST(AnimationMixerBase, ControllerChangesMarkDirtyOnlyWhenTheyCrossAThreshold) {
  struct Case {
    const char* what;
    void (*change)(PlaybackController&);
    bool dirty;
  };
  // 0.5 to 0.2 stays above the limit of 1e-5, so the entry remains active and in place. The other
  // three changes alter its activity, its additive state or its rank.
  const Case cases[] = {
      {"contribution 0.5 to 0.2", [](PlaybackController& c) { c.SetContribution(0.2f); }, false},
      {"contribution 0.5 to 0", [](PlaybackController& c) { c.SetContribution(0.0f); }, true},
      {"additive mix 1 to 0.5", [](PlaybackController& c) { c.SetAdditiveMix(0.5f); }, true},
      {"priority", [](PlaybackController& c) { c.SetPriority(3); }, true},
  };
  for (const Case& c : cases) {
    AnimationMixer<float> mixer;
    Ptr<PlaybackController> controller = Playing(0, 0.5f);
    Add(mixer, controller, new FixedValue<float>(1.0f));
    mixer.Sort();
    // Adding had made the mixer dirty. This makes sure that the sort cleared it, so a flag seen
    // below comes from the change.
    ASSERT_FALSE(mixer.mFlags & kDirty);
    c.change(*controller);
    EXPECT_EQ((mixer.mFlags & kDirty) != 0, c.dirty) << c.what;
  }

  // The additive mix below 1 makes the controller's entries additive.
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> controller = Playing(4);
  Add(mixer, controller, new FixedValue<float>(1.0f));
  controller->SetAdditiveMix(0.5f);
  mixer.Sort();
  EXPECT_EQ(mixer.mLowestAdditivePriority, 4);
  EXPECT_TRUE(mixer.mFlags & AnimationValueInterfaceBase::eAnimValue_Additive);
  // From 0.5 to 0.7 the mix stays below 1, so the entries are additive before and after and no new
  // sort is due.
  controller->SetAdditiveMix(0.7f);
  EXPECT_FALSE(mixer.mFlags & kDirty);
}

TEST(AnimationMixerBase, RemovingMarksDirtyOnlyWhenAnActiveEntryGoes) {
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> playing = Playing(0);
  // At contribution 0 its two entries are inactive, so removing them leaves the sorted active list
  // as it was.
  Ptr<PlaybackController> silent = Playing(0, 0.0f);
  Ptr<PlaybackController> other = Playing(0);
  Add(mixer, playing, new FixedValue<float>(1.0f));
  Add(mixer, silent, new FixedValue<float>(2.0f));
  Add(mixer, silent, new FixedValue<float>(3.0f));
  mixer.Sort();
  // The result tells whether anything was removed; this controller has no entry here.
  EXPECT_FALSE(mixer.RemoveValuesOf(other.get()));
  EXPECT_TRUE(mixer.RemoveValuesOf(silent.get()));
  EXPECT_FALSE(mixer.mFlags & kDirty);
  // Entries are listed at the controller as well as in the mixer, and a removal has to take them
  // out of both.
  EXPECT_EQ(silent->mMixerEntries.GetCount(), 0);
  EXPECT_TRUE(mixer.RemoveValuesOf(playing.get()));
  EXPECT_TRUE(mixer.mFlags & kDirty);
  EXPECT_EQ(mixer.GetValueCount(), 0);
}

TEST(AnimationMixerBase, ANestedMixerSortsFirstAndCountsAsDisabledWhenNothingInItPlays) {
  AnimationMixer<float> parent;
  Ptr<AnimationMixer<float>> child(new AnimationMixer<float>);
  Ptr<PlaybackController> outer = Playing(0);
  Ptr<PlaybackController> inner = Playing(0);
  Add(*child, inner, new FixedValue<float>(5.0f));
  parent.AddValue(outer.get(), child.get());
  EXPECT_EQ(child->mpParentMixer, &parent);
  EXPECT_NEAR(mixtest::Evaluate<float>(parent).mValue, 5.0f, 1e-6f);

  inner->SetContribution(0.0f);  // dirties the child and, through it, the parent
  EXPECT_TRUE(parent.mFlags & kDirty);
  // Sorting the parent sorts the dirty child too. The child turns out to have nothing active, so
  // its entry moves to the parent's inactive list.
  parent.Sort();
  EXPECT_FALSE(child->mFlags & kDirty);
  EXPECT_EQ(parent.mActiveValues.GetCount(), 0);
  EXPECT_EQ(parent.mInactiveValues.GetCount(), 1);

  EXPECT_TRUE(parent.RemoveValuesOf(outer.get()));
  // The link back is cleared with the entry, so later changes in the child no longer reach for
  // this parent.
  EXPECT_EQ(child->mpParentMixer, nullptr);
}

TEST(AnimationMixerBase, EntriesHoldTheirControllersAndAreFreedOnceWhetherCopiedOrDestroyed) {
  Ptr<PlaybackController> controller = Playing(2);
  Ptr<FixedValue<float>> kept(new FixedValue<float>(1.0f));
  {
    AnimationMixer<float> mixer;
    mixer.mName = Symbol("height");
    mixer.AddValue(controller.get(), kept.get());
    Add(mixer, controller, new FixedValue<float>(2.0f, 1.0f, AnimationValueInterfaceBase::eFlag_OwnedByHolder));
    EXPECT_EQ(controller->mMixerEntries.GetCount(), 2);
    mixer.Sort();

    // A copy takes the name, flags and lowest additive priority but no entries, so no entry
    // belongs to two mixers when both are destroyed.
    AnimationMixer<float> copy(mixer);
    EXPECT_EQ(copy.GetValueCount(), 0);
    EXPECT_EQ(copy.mName, Symbol("height"));
    EXPECT_EQ(copy.mFlags, mixer.mFlags);
    EXPECT_EQ(copy.mLowestAdditivePriority, mixer.mLowestAdditivePriority);
  }
  // The destroyed mixer has taken its entries off the controller, which lives on and would
  // otherwise list entries that are gone.
  EXPECT_EQ(controller->mMixerEntries.GetCount(), 0);
  EXPECT_EQ(kept->mValue, 1.0f);  // still alive: the test holds it
}

TEST(AnimationMixerBase, APartiallyBlendedTopGroupLetsTheWalkReachTheGroupBelow) {
  AnimationMixer<float> mixer;
  // The third argument is the additive mix. At 0.5 the top group lets half pass through although
  // its contribution is 1, so the lower entry is still evaluated.
  Ptr<PlaybackController> top = Playing(10, 1.0f, 0.5f);
  Ptr<PlaybackController> bottom = Playing(5);
  Add(mixer, top, new FixedValue<float>(1.0f));
  auto* below = Add(mixer, bottom, new FixedValue<float>(2.0f));
  const ComputedValue<float> out = mixtest::Evaluate<float>(mixer);
  EXPECT_EQ(mixer.mLowestAdditivePriority, 10);
  EXPECT_EQ(below->mEvaluations, 1);
  EXPECT_FLOAT_EQ(out.mPassThrough, 0.5f);
  EXPECT_FLOAT_EQ(out.mContribution, 1.0f);
}

}  // namespace
