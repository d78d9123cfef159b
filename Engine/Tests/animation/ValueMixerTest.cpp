// Mixing of the plain value types: groups by priority, strength relative to
// the strongest group, additive parts let through the groups above them, the
// discrete types' half-strength rule and the rotation types' sign handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MixerTestSupport.h"
#include "animation/playback/ValueMixing.h"
#include "animation/values/KeyInterpolation.h"
#include "core/PhonemeKey.h"

namespace {

using mixtest::Add;
using mixtest::FixedValue;
using mixtest::Playing;

// Runs fixed values through AnimationMixer and checks the record it computes: the plain mix, the
// additive part, the strength and the share let through. Playing makes a controller with a
// priority and strengths, Add ties a value to it in the mixer, and Evaluate walks the groups from
// the highest priority down. Values flagged with this constant go to the additive part and leave
// the plain mix alone. The last test calls the two mixing functions directly on one sorted mixer
// and compares their records bit by bit.
constexpr uint32_t kAdditive = AnimationValueInterfaceBase::eAnimValue_Additive;

// One plain value under a controller of its own. The contribution here belongs to the value; the
// controller keeps the strength that Playing gives by default.
struct Entry {
  int32_t priority;
  float value;
  float contribution;
};

TEST(ValueMixer, FloatsAverageWithinAPriorityAndBlendAcrossPriorities) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;  // in the order they are added
    float value;
    float contribution;
  };
  // More entries than a walk keeps on its stack: ten halves of 1 to 10 (a
  // group of 5.5 at strength 0.5) over two full 20s.
  std::vector<Entry> crowded;
  // The average is 5.5, and the group's strength stays 0.5 however many entries it has. Over the
  // base of 20 that gives 20 + (5.5 - 20) x 0.5 = 12.75.
  for (int i = 1; i <= 10; ++i) crowded.push_back({2, static_cast<float>(i), 0.5f});
  crowded.insert(crowded.end(), {{1, 20.0f, 1.0f}, {1, 20.0f, 1.0f}});
  // Across groups, the base moves by the upper group's share of the strongest: 10 + (2 - 10) x
  // 0.25 = 8. Within one group, values are weighed by contribution: (2 x 0.25 + 10 x 1) / 1.25 =
  // 8.4. Three halves of 1, 2 and 6 average to 3 and report 0.5, since a group is as strong as its
  // strongest entry and not as the sum.
  const Case cases[] = {
      {"higher group pulls the base by its relative strength", {{5, 2.0f, 0.25f}, {1, 10.0f, 1.0f}}, 8.0f, 1.0f},
      {"a crowded mixer mixes as a small one", crowded, 12.75f, 1.0f},
      {"one group averages by contribution", {{5, 2.0f, 0.25f}, {5, 10.0f, 1.0f}}, 8.4f, 1.0f},
      {"a lone entry keeps its value; its strength is the contribution", {{0, 4.0f, 0.5f}}, 4.0f, 0.5f},
      {"three halves average, the group is as strong as one", {{0, 1.0f, 0.5f}, {0, 2.0f, 0.5f}, {0, 6.0f, 0.5f}}, 3.0f, 0.5f},
  };
  for (const Case& c : cases) {
    AnimationMixer<float> mixer;
    // Holds a reference to each controller until the mixer has been evaluated.
    std::vector<Ptr<PlaybackController>> controllers;
    for (const Entry& e : c.entries) {
      controllers.push_back(Playing(e.priority));
      Add(mixer, controllers.back(), new FixedValue<float>(e.value, e.contribution));
    }
    const ComputedValue<float> out = mixtest::Evaluate<float>(mixer);
    EXPECT_NEAR(out.mValue, c.value, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(out.mContribution, c.contribution) << c.what;
  }
}

TEST(ValueMixer, TheControllersOwnContributionWeighsAndIsNotCapped) {
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> loud = Playing(0, 2.0f);
  auto* value = Add(mixer, loud, new FixedValue<float>(3.0f));
  // The controller's 2 times the value's own 1 gives 2; a cap at full strength would give 1.
  EXPECT_FLOAT_EQ(mixtest::Evaluate<float>(mixer).mContribution, 2.0f);
  EXPECT_FLOAT_EQ(value->mLastWeight, 2.0f);

  // A parent's contribution does not reach the weight: only the
  // controller's own counts (the adder scales for the tree).
  Ptr<PlaybackController> parent = Playing(0, 0.5f);
  Ptr<PlaybackController> child = Playing(0, 1.0f);
  child->SetParent(parent.get());
  AnimationMixer<float> other;
  auto* childValue = Add(other, child, new FixedValue<float>(1.0f));
  mixtest::Evaluate<float>(other);
  EXPECT_FLOAT_EQ(childValue->mLastWeight, 1.0f);
}

TEST(ValueMixer, AFullTopGroupEndsTheWalkUnlessAdditivePartsMustPassBelowIt) {
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> top = Playing(10);
  Ptr<PlaybackController> bottom = Playing(5);
  Add(mixer, top, new FixedValue<float>(1.0f));
  auto* below = Add(mixer, bottom, new FixedValue<float>(2.0f));
  EXPECT_FLOAT_EQ(mixtest::Evaluate<float>(mixer).mValue, 1.0f);
  // The lower value is not merely weighed by nothing, it is never evaluated. A value cannot rely
  // on being called each time the mixer runs.
  EXPECT_EQ(below->mEvaluations, 0);
  // The full group hides the plain value below it, yet the record still reports that everything
  // may pass through.
  EXPECT_FLOAT_EQ(mixtest::Evaluate<float>(mixer).mPassThrough, 1.0f);
}

TEST(ValueMixer, AnAdditivePartBelowAGroupPassesAsMuchAsTheGroupLetsThrough) {
  struct Case {
    float blendWeight;
    float contribution;
    float added;
  };
  // The layer's 3 is scaled by the share that the plain group lets through. A blend weight of 0 at
  // full strength passes nothing, and a weight of 1 passes all of it. A weight of 0 at half
  // strength blocks only half, which leaves 1.5.
  const Case cases[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 3.0f}, {0.0f, 0.5f, 1.5f}};
  for (const Case& c : cases) {
    AnimationMixer<float> mixer;
    Ptr<PlaybackController> plain = Playing(10, c.contribution, c.blendWeight);
    Ptr<PlaybackController> layer = Playing(5);
    Add(mixer, plain, new FixedValue<float>(1.0f));
    Add(mixer, layer, new FixedValue<float>(3.0f, 1.0f, kAdditive));
    const ComputedValue<float> out = mixtest::Evaluate<float>(mixer);
    EXPECT_NEAR(out.mAdditiveValue, c.added, 1e-6f) << c.blendWeight << " " << c.contribution;
    // The additive value never leaks into the plain one, however much of it passes.
    EXPECT_FLOAT_EQ(out.mValue, 1.0f);
  }
}

TEST(ValueMixer, NothingCountingLeavesTheValueButKeepsTheAdditivePart) {
  AnimationMixer<float> mixer;
  Ptr<PlaybackController> controller = Playing(0);
  Add(mixer, controller, new FixedValue<float>(9.0f, 1.0f, kAdditive));
  ComputedValue<float> start;
  // A recognisable start value: if the mixer reset the record's value when no plain entry counts,
  // the 42 would be gone.
  start.mValue = 42.0f;
  const ComputedValue<float> out = mixtest::Evaluate<float>(mixer, start);
  EXPECT_EQ(out.mValue, 42.0f);
  // A contribution of 0 is how a caller can tell that the value is just what it passed in.
  EXPECT_EQ(out.mContribution, 0.0f);
  EXPECT_FLOAT_EQ(out.mAdditiveValue, 9.0f);
}

TEST(ValueMixer, DiscreteValuesTakeTheHighestGroupAtLeastHalfAsStrongAsTheStrongest) {
  struct Case {
    float topContribution;
    bool expected;
  };
  // The strongest group has strength 1, so the top group needs at least 0.5. At 0.4 it is passed
  // over and the lower group's false is taken; exactly 0.5 is enough.
  for (const Case& c : {Case{0.4f, false}, Case{0.5f, true}}) {
    AnimationMixer<bool> mixer;
    Ptr<PlaybackController> top = Playing(5);
    Ptr<PlaybackController> bottom = Playing(1);
    Add(mixer, top, new FixedValue<bool>(true, c.topContribution));
    Add(mixer, bottom, new FixedValue<bool>(false, 1.0f));
    EXPECT_EQ(mixtest::Evaluate<bool>(mixer).mValue, c.expected) << c.topContribution;
  }
  // Within one group the last counted entry in list order decides; entries
  // made active together stand newest first.
  AnimationMixer<bool> mixer;
  Ptr<PlaybackController> one = Playing(0);
  Add(mixer, one, new FixedValue<bool>(false));
  Add(mixer, one, new FixedValue<bool>(true));  // listed first
  // The order in the list is true, then false. The last one counted is false, although it was
  // added first.
  EXPECT_FALSE(mixtest::Evaluate<bool>(mixer).mValue);
}

TEST(ValueMixer, PhonemeKeysTakeTheLowestGroupReached) {
  const PhonemeKey high(Symbol("AA"), 0, 0, 0, 1);
  const PhonemeKey low(Symbol("EE"), 0, 0, 0, 1);
  struct Case {
    float topContribution;
    const PhonemeKey* expected;
  };
  // At 0.6 the top group is not full, so the walk goes on and the lower key replaces the higher,
  // although 0.6 would win under the half-strength rule. At 1.0 the walk ends at the top and the
  // lower group is never reached.
  for (const Case& c : {Case{0.6f, &low}, Case{1.0f, &high}}) {
    AnimationMixer<PhonemeKey> mixer;
    Ptr<PlaybackController> top = Playing(5);
    Ptr<PlaybackController> bottom = Playing(1);
    Add(mixer, top, new FixedValue<PhonemeKey>(high, c.topContribution));
    Add(mixer, bottom, new FixedValue<PhonemeKey>(low, 1.0f));
    EXPECT_EQ(mixtest::Evaluate<PhonemeKey>(mixer).mValue.mPhoneme, c.expected->mPhoneme) << c.topContribution;
  }
}

TEST(ValueMixer, QuaternionsOfOppositeSignAreOneRotationAndADegenerateResultIsTheIdentity) {
  const float h = std::sqrt(0.5f);
  // A quarter turn about the y axis; the squares of the two parts add up to 1.
  const Quaternion q(0.0f, h, 0.0f, h);
  AnimationMixer<Quaternion> mixer;
  Ptr<PlaybackController> controller = Playing(0);
  Add(mixer, controller, new FixedValue<Quaternion>(q));
  // Added part by part, q and -q would cancel to zero. The mixer has to bring them to the same
  // sign first.
  Add(mixer, controller, new FixedValue<Quaternion>(-q));
  const Quaternion out = mixtest::Evaluate<Quaternion>(mixer).mValue;
  // Either sign of the result is the same rotation, so the test compares the size of the dot
  // product.
  EXPECT_NEAR(std::fabs(Dot(out, q)), 1.0f, 1e-5f);

  AnimationMixer<Quaternion> degenerate;
  // A quaternion of zero length cannot be brought to unit length, so the mixer must answer with
  // the identity.
  Add(degenerate, controller, new FixedValue<Quaternion>(Quaternion(0.0f, 0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(mixtest::Evaluate<Quaternion>(degenerate).mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(ValueMixer, TypesWithoutAdditiveMixingWriteTheirNeutralAdditivePart) {
  AnimationMixer<Color> colors;
  AnimationMixer<Polar> polars;
  AnimationMixer<int32_t> ints;
  Ptr<PlaybackController> controller = Playing(0);
  Add(colors, controller, new FixedValue<Color>(Color(1, 0, 0, 1)));
  Add(polars, controller, new FixedValue<Polar>(Polar(2, 1, 0)));
  Add(ints, controller, new FixedValue<int32_t>(7));
  ComputedValue<Color> colorStart;
  // Filled with something else on purpose, to show that the mix writes the neutral part instead of
  // leaving the caller's value in place.
  colorStart.mAdditiveValue = Color(5, 5, 5, 5);
  EXPECT_EQ(mixtest::Evaluate<Color>(colors, colorStart).mAdditiveValue, Color(0, 0, 0, 1));
  const Polar polar = mixtest::Evaluate<Polar>(polars).mAdditiveValue;
  // For a polar value the neutral part has radius 1 and angle 0, not all zeros.
  EXPECT_EQ(polar.mR, 1.0f);
  EXPECT_EQ(polar.mTheta, 0.0f);
  EXPECT_EQ(mixtest::Evaluate<int32_t>(ints).mValue, 7);
}

TEST(ValueMixer, IntegersTruncateEachWeightedTermAndSaturateHugeProducts) {
  AnimationMixer<int32_t> mixer;
  Ptr<PlaybackController> controller = Playing(0);
  // Truncating each term gives 1 + 2 = 3. Truncating just the full sum of 4.33 would give 4, so
  // the result shows where the fraction is dropped.
  Add(mixer, controller, new FixedValue<int32_t>(5, 0.5f));
  Add(mixer, controller, new FixedValue<int32_t>(4, 1.0f));
  // 5 x (0.5 / 1.5) = 1.67 -> 1; 4 x (1 / 1.5) = 2.67 -> 2
  EXPECT_EQ(mixtest::Evaluate<int32_t>(mixer).mValue, 3);

  AnimationMixer<int32_t> extremes;
  Ptr<PlaybackController> top = Playing(5);
  Ptr<PlaybackController> bottom = Playing(1);
  // The distance between the two extremes is 2^32 - 1, more than an int32 can hold, so the pull
  // from the bottom value to the top one must saturate and still end at the top value.
  Add(extremes, top, new FixedValue<int32_t>(INT32_MAX, 1.0f));
  Add(extremes, bottom, new FixedValue<int32_t>(INT32_MIN, 1.0f));
  top->SetAdditiveMix(0.5f);  // keeps the walk going below the full top group
  EXPECT_EQ(mixtest::Evaluate<int32_t>(extremes).mValue, INT32_MAX);
}

// A group pulls the base group by the same arithmetic as a blend of two
// integer keys, so the two agree at the extremes; a group's sum is held to
// the int32 range.
TEST(ValueMixer, IntegerMixesAgreeWithKeyBlendsAtTheExtremes) {
  struct Case {
    int32_t base, top;
    float topContribution;
  };
  // Each pair lies further apart than an int32 can express; even from INT32_MIN to 0 the distance
  // is 2^31.
  const Case cases[] = {
      {INT32_MIN, 0, 0.5f}, {INT32_MIN, INT32_MAX, 0.5f}, {INT32_MAX, INT32_MIN, 0.5f}, {INT32_MAX, INT32_MIN, 0.75f}};
  for (const Case& c : cases) {
    AnimationMixer<int32_t> mixer;
    Ptr<PlaybackController> top = Playing(5);
    Ptr<PlaybackController> bottom = Playing(1);
    Add(mixer, top, new FixedValue<int32_t>(c.top, c.topContribution));
    Add(mixer, bottom, new FixedValue<int32_t>(c.base, 1.0f));
    // At full strength the base group is the value pulled, and the top group's contribution is the
    // blend factor, so one key blend must give the same integer.
    EXPECT_EQ(mixtest::Evaluate<int32_t>(mixer).mValue, BlendKeys<int32_t>(c.base, c.top, c.topContribution))
        << c.base << " towards " << c.top;
  }
  // Fixes one result as a number, half way from -2^31 to 0, so the two functions cannot pass by
  // being wrong in the same way.
  EXPECT_EQ(BlendKeys<int32_t>(INT32_MIN, 0, 0.5f), -1073741824);

  // Two halves of INT32_MAX: each term is 2^30 once INT32_MAX is a float.
  AnimationMixer<int32_t> group;
  Ptr<PlaybackController> controller = Playing(0);
  Add(group, controller, new FixedValue<int32_t>(INT32_MAX, 1.0f));
  Add(group, controller, new FixedValue<int32_t>(INT32_MAX, 1.0f));
  // INT32_MAX becomes 2^31 as a float and each half is 2^30. Their sum is one more than an int32
  // holds, so it is held at the maximum.
  EXPECT_EQ(mixtest::Evaluate<int32_t>(group).mValue, INT32_MAX);
}

TEST(ValueMixer, TransformsInTheLowerRangeFormAGroupEvenAtZeroStrength) {
  AnimationMixer<Transform> mixer;
  Ptr<PlaybackController> controller = Playing(0);
  // The last two numbers are the strengths of the translation and of the rotation. Both are zero,
  // and so is the rotation itself.
  Add(mixer, controller, new mixtest::FixedTransform(Transform(Quaternion(0, 0, 0, 0), Vector3(1, 2, 3)), 0.0f, 0.0f));
  ComputedValue<Transform> start;
  // A float record keeps its start value when nothing counts. Here the start must be replaced, so
  // both channels begin with something that could not be mistaken for the result.
  start.mValue = Transform(Quaternion(0, 1, 0, 0), Vector3(9, 9, 9));
  const ComputedValue<Transform> out = mixtest::Evaluate<Transform>(mixer, start);
  // The group's value: every position weighed by nothing, no rotation.
  EXPECT_EQ(out.mValue.mTrans, Vector3(0, 0, 0));
  EXPECT_EQ(out.mValue.mRot, Quaternion());
  EXPECT_EQ(out.mTranslationContribution, 0.0f);
  EXPECT_EQ(out.mRotationContribution, 0.0f);
}

TEST(ValueMixer, TransformChannelsBlendApart) {
  const float h = std::sqrt(0.5f);
  const Quaternion turn(0.0f, h, 0.0f, h);
  AnimationMixer<Transform> mixer;
  Ptr<PlaybackController> top = Playing(5);
  Ptr<PlaybackController> bottom = Playing(1);
  top->SetAdditiveMix(0.5f);  // the walk goes on below the full top group
  // Half strength for the translation and full strength for the rotation. One shared strength
  // could not give both results checked below.
  Add(mixer, top, new mixtest::FixedTransform(Transform(turn, Vector3(4, 0, 0)), 0.5f, 1.0f));
  Add(mixer, bottom, new mixtest::FixedTransform(Transform(Quaternion(), Vector3(0, 0, 0)), 1.0f, 1.0f));
  const ComputedValue<Transform> out = mixtest::Evaluate<Transform>(mixer);
  EXPECT_NEAR(out.mValue.mTrans.x, 2.0f, 1e-5f);           // half way by the top's translation strength
  EXPECT_NEAR(std::fabs(Dot(out.mValue.mRot, turn)), 1.0f, 1e-5f);  // fully turned by its rotation strength
  // The top's translation has just 0.5, so this 1 comes from the bottom group: each channel
  // reports its strongest group.
  EXPECT_FLOAT_EQ(out.mTranslationContribution, 1.0f);
  EXPECT_FLOAT_EQ(out.mRotationContribution, 1.0f);
}

TEST(ValueMixer, SkippingPausedPlaybackIgnoresEntriesUnderAPausedRoot) {
  for (bool skip : {false, true}) {
    AnimationMixer<float> mixer;
    // Ignoring paused playback is a choice made per mixer. Without the flag a paused entry mixes
    // like any other.
    if (skip) mixer.mFlags |= AnimationValueInterfaceBase::eAnimValue_IgnorePaused;
    Ptr<PlaybackController> root = Playing(0);
    Ptr<PlaybackController> paused = Playing(3, 1.0f, 0.0f);  // would let nothing through
    paused->SetParent(root.get());
    // The root is paused and not the entry's own controller, so the mixer must look up the tree to
    // find out.
    root->Pause();
    Ptr<PlaybackController> running = Playing(1);
    Add(mixer, paused, new FixedValue<float>(9.0f));
    Add(mixer, running, new FixedValue<float>(2.0f));
    const ComputedValue<float> out = mixtest::Evaluate<float>(mixer);
    // Counted, the paused entry fills the top group with 9 and lets nothing through. Skipped, it
    // must leave no trace, so the result is the running 2 with everything let through.
    EXPECT_FLOAT_EQ(out.mValue, skip ? 2.0f : 9.0f) << skip;
    EXPECT_FLOAT_EQ(out.mPassThrough, skip ? 1.0f : 0.0f) << skip;
  }
}

// The two-entry walk is a shortcut of the general one: both must give the
// same record to the bit. The float steps of the engine's mixer, restated.
struct WalkFloat {
  static constexpr bool kAdditive = true;
  static constexpr bool kStartsWholeRecord = true;
  static void StartAdditive(float& a) { a = 0.0f; }
  // Nothing has been mixed yet, so the record starts with no strength and everything let through.
  static void Start(ComputedValue<float>& r) {
    r.mValue = 0.0f;
    r.mAdditiveValue = 0.0f;
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  static void Accumulate(float& a, const float& add, float R) { a = a + R * add; }
  static void GroupBegin(float& g) { g = 0.0f; }
  static void GroupAdd(float& g, const float& v, float w) { g += w * v; }
  static void Assign(float& to, const float& from) { to = from; }
  // A factor of 0 leaves the record as it is and a factor of 1 takes it to the group's value. From
  // 10 towards 2 by 0.25 gives 8.
  static void Blend(float& r, const float& g, float f) { r = r + (g - r) * f; }
  static void Finish(float&) {}
};

TEST(ValueMixer, TwoEntriesMixExactlyAsTheGeneralWalk) {
  // One of the two entries, with everything that can change its weight: the value's own settings,
  // its controller's, and whether it hangs under a paused root.
  struct Side {
    int32_t priority;
    float value, contribution;  // the value's own contribution (NaN counts nothing)
    uint32_t flags;
    float controllerContribution, additiveMix, passThrough;
    bool paused;
  };
  const float nan = std::nanf("");
  // Covers the ways in which two entries can meet: one group or two, plain or additive on either
  // side, one or both counting nothing, and paused entries kept or skipped. In the first row the
  // top's strength is 0.5 and the mix is 7 + (3 - 7) x 0.5 = 5. Some rows use an incoming share
  // other than 1, so the shortcut cannot pass by assuming a full one.
  const struct Case {
    const char* what;
    Side a, b;
    bool skipPaused;
    float incoming;
  } cases[] = {
      {"half over full", {2, 3.0f, 1.0f, 0, 0.5f, 1.0f, 1.0f, false}, {1, 7.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"one group", {4, 3.0f, 0.25f, 0, 1.0f, 1.0f, 1.0f, false}, {4, 10.0f, 0.6f, 0, 1.0f, 1.0f, 1.0f, false}, false, 0.7f},
      {"a full top stops the walk", {5, 1.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, false}, {1, 2.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"additive below a full top", {5, 1.0f, 1.0f, 0, 1.0f, 0.5f, 0.4f, false}, {1, 3.0f, 1.0f, kAdditive, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"additive on top", {6, 2.0f, 1.0f, kAdditive, 0.8f, 1.0f, 0.3f, false}, {2, 5.0f, 0.9f, 0, 1.0f, 0.5f, 1.0f, false}, false, 1.0f},
      {"a plain base below the additive range", {6, 2.0f, 1.0f, kAdditive, 1.0f, 1.0f, 0.3f, false}, {2, 5.0f, 0.9f, 0, 1.0f, 1.0f, 0.2f, false}, false, 1.0f},
      {"two additive", {3, 2.0f, 1.0f, kAdditive, 1.0f, 1.0f, 0.5f, false}, {3, 4.0f, 1.0f, kAdditive, 0.5f, 1.0f, 1.0f, false}, false, 1.0f},
      {"top counts nothing", {3, 2.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, false}, {1, 4.0f, 0.5f, 0, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"bottom counts nothing", {3, 2.0f, 0.4f, 0, 1.0f, 1.0f, 1.0f, false}, {1, 4.0f, nan, 0, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"nothing counts", {3, 2.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, false}, {3, 4.0f, 1e-6f, 0, 1.0f, 1.0f, 1.0f, false}, false, 1.0f},
      {"paused top skipped", {3, 9.0f, 1.0f, 0, 1.0f, 0.0f, 1.0f, true}, {1, 2.0f, 0.5f, 0, 1.0f, 1.0f, 1.0f, false}, true, 1.0f},
      {"paused bottom kept", {3, 9.0f, 0.5f, 0, 1.0f, 1.0f, 1.0f, false}, {1, 2.0f, 0.5f, 0, 1.0f, 1.0f, 1.0f, true}, false, 1.0f},
      {"over-strong top", {3, 9.0f, 1.0f, 0, 2.0f, 1.0f, 1.0f, false}, {1, 2.0f, 1.0f, 0, 1.0f, 1.0f, 1.0f, false}, false, 0.3f},
  };
  for (const Case& c : cases) {
    AnimationMixer<float> mixer;
    if (c.skipPaused) mixer.mFlags |= AnimationValueInterfaceBase::eAnimValue_IgnorePaused;
    // Keeps the controllers, and the paused roots made inside the loop, alive until both mixes
    // have run.
    std::vector<Ptr<PlaybackController>> held;
    for (const Side& side : {c.a, c.b}) {
      Ptr<PlaybackController> controller = Playing(side.priority, side.controllerContribution, side.additiveMix);
      if (side.paused) {  // under a paused root, as playback pauses a tree
        Ptr<PlaybackController> root = Playing(0);
        controller->SetParent(root.get());
        root->Pause();
        held.push_back(root);
      }
      auto* value = Add(mixer, controller, new FixedValue<float>(side.value, side.contribution, side.flags));
      value->mPassThrough = side.passThrough;
      held.push_back(controller);
    }
    // The mixing functions are called directly here, so the test puts the entries in order itself.
    mixer.Sort();
    // The shortcut is for exactly two entries. With another count the comparison would no longer
    // test it.
    ASSERT_EQ(mixer.mActiveValues.GetCount(), 2) << c.what;
    ComputedValue<float> shortcut, walked;
    shortcut.mValue = walked.mValue = -5.0f;  // shows a value the mix leaves alone
    ValueMixing::Mix<float, WalkFloat>(mixer, shortcut, &c.incoming);
    // The general walk is told about pausing by an argument, while the call above is given just
    // the mixer, whose flag was set from the same case.
    ValueMixing::MixWalk<float, WalkFloat>(mixer, walked, c.incoming, c.skipPaused);
    // A plain float comparison takes 0 and -0 as equal and a NaN as different from itself.
    // Comparing the bits gets both right for a test that wants identical records.
    const auto bits = [](float f) {
      uint32_t u;
      std::memcpy(&u, &f, sizeof(u));
      return u;
    };
    EXPECT_EQ(bits(shortcut.mValue), bits(walked.mValue)) << c.what;
    EXPECT_EQ(bits(shortcut.mAdditiveValue), bits(walked.mAdditiveValue)) << c.what;
    EXPECT_EQ(bits(shortcut.mContribution), bits(walked.mContribution)) << c.what;
    EXPECT_EQ(bits(shortcut.mPassThrough), bits(walked.mPassThrough)) << c.what;
  }
}

}  // namespace
