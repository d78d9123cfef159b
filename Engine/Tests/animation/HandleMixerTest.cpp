// Handle mixers: the handle of the highest group that counts, the largest
// group contribution and the thresholds compared strictly.
#include <gtest/gtest.h>

#include "AnimationTestSupport.h"
#include "MixerTestSupport.h"
#include "animation/playback/Animation.h"

namespace {

using mixtest::Add;
using mixtest::Playing;
using AnimHandle = Handle<Animation>;
using HandleValue = mixtest::FixedValue<AnimHandle>;

// Three distinct names let a test tell which input a result came from. The first test uses the
// third as the starting value, so an untouched result can be recognised.
class HandleMixerTest : public animtest::HandleWorld {
 protected:
  AnimHandle mA = Named<Animation>("a.anm");
  AnimHandle mB = Named<Animation>("b.anm");
  AnimHandle mC = Named<Animation>("c.anm");
};

TEST_F(HandleMixerTest, TheHighestCountingGroupGivesTheHandleAndTheStrongestGroupTheContribution) {
  struct Side {
    int32_t priority;
    float contribution;
  };
  struct Case {
    const char* what;
    Side first, second;          // added in this order: the second is listed first within a priority
    int expectedHandle;          // 0 first, 1 second, -1 untouched
    float contribution;
  };
  // The handle and the contribution may come from different entries. In the first row the handle
  // is that of the 0.4 entry while the contribution is the 0.9 of the other; in the second the
  // handle comes from priority 10 at 0.3 and the contribution from priority 5 at 1.0. In the third
  // row 1e-5 is not above the threshold, so priority 5 supplies both.
  const Case cases[] = {
      {"equal priority: the entry listed last wins, the strongest counts", {3, 0.4f}, {3, 0.9f}, 0, 0.9f},
      {"a weak top layer over a strong one", {10, 0.3f}, {5, 1.0f}, 0, 1.0f},
      {"exactly 1e-5 does not count", {10, 1e-5f}, {5, 0.5f}, 1, 0.5f},
      {"nothing counts: value untouched", {10, 0.0f}, {5, 0.0f}, -1, 0.0f},
  };
  for (const Case& c : cases) {
    AnimationMixer<AnimHandle> mixer;
    Ptr<PlaybackController> one = Playing(c.first.priority);
    Ptr<PlaybackController> two = Playing(c.second.priority);
    Add(mixer, one, new HandleValue(mA, c.first.contribution));
    Add(mixer, two, new HandleValue(mB, c.second.contribution));
    ComputedValue<AnimHandle> start;
    start.mValue = mC;
    // Both fields start with the third handle, which separates the two outcomes: the value may
    // survive, as in the last row, but the additive handle is cleared in every row.
    start.mAdditiveValue = mC;
    const ComputedValue<AnimHandle> out = mixtest::Evaluate<AnimHandle>(mixer, start);
    const AnimHandle& expected = c.expectedHandle == 0 ? mA : c.expectedHandle == 1 ? mB : mC;
    EXPECT_EQ(out.mValue.GetObjectName(), expected.GetObjectName()) << c.what;
    EXPECT_FLOAT_EQ(out.mContribution, c.contribution) << c.what;
    EXPECT_TRUE(out.mAdditiveValue.IsNull()) << c.what;  // handles are never added
    EXPECT_FLOAT_EQ(out.mPassThrough, 1.0f) << c.what;
  }
}

TEST_F(HandleMixerTest, AFullGroupEndsTheWalkOnlyAboveTheThresholdAndWhenNothingMustPass) {
  struct Case {
    const char* what;
    float topContribution;
    float topAdditiveMix;
    bool lowerEvaluated;
    float passThrough;
  };
  // The walk stops when the top group is above 0.99999 and passes nothing on. The second row sits
  // exactly on that limit, so it goes on. In the third the contribution is full, but a mix of 0.5
  // leaves a pass-through of 0.5, so the lower group is still visited.
  const Case cases[] = {
      {"full top group stops", 1.0f, 1.0f, false, 1.0f},
      {"0.99999 is not full", 0.99999f, 1.0f, true, 1.0f},
      {"a partially blended top group lets the walk go on", 1.0f, 0.5f, true, 0.5f},
  };
  for (const Case& c : cases) {
    AnimationMixer<AnimHandle> mixer;
    Ptr<PlaybackController> top = Playing(10, 1.0f, c.topAdditiveMix);
    Ptr<PlaybackController> bottom = Playing(5);
    Add(mixer, top, new HandleValue(mA, c.topContribution));
    // The pointer is kept to read the evaluation count afterwards: 0 shows that the walk ended
    // before priority 5.
    HandleValue* lower = Add(mixer, bottom, new HandleValue(mB, 1.0f));
    const ComputedValue<AnimHandle> out = mixtest::Evaluate<AnimHandle>(mixer);
    EXPECT_EQ(lower->mEvaluations, c.lowerEvaluated ? 1 : 0) << c.what;
    // Visiting the lower group does not change the handle; the top group counts in every row and
    // keeps it.
    EXPECT_EQ(out.mValue.GetObjectName(), mA.GetObjectName()) << c.what;
    EXPECT_FLOAT_EQ(out.mPassThrough, c.passThrough) << c.what;
  }
}

TEST_F(HandleMixerTest, ANestedMixerThatLetsNothingThroughBlocksTheLayersBelow) {
  AnimationMixer<AnimHandle> outer;
  Ptr<AnimationMixer<AnimHandle>> inner(new AnimationMixer<AnimHandle>);
  Ptr<PlaybackController> innerController = Playing(0, 1.0f, 0.0f);
  Add(*inner, innerController, new HandleValue(mA, 1.0f));
  Ptr<PlaybackController> top = Playing(10);
  Ptr<PlaybackController> bottom = Playing(5);
  // A mixer is itself an animation value, so it is added to the outer one directly, under the
  // controller with priority 10.
  outer.AddValue(top.get(), inner.get());
  Add(outer, bottom, new HandleValue(mB, 0.5f));
  // The nested mixer is additive (its controller blends at 0), so the
  // outer walk tracks pass-through from the top; the nested result lets
  // nothing through.
  const ComputedValue<AnimHandle> out = mixtest::Evaluate<AnimHandle>(outer);
  // The pass-through of 0 comes from the nested result, although both outer controllers are made
  // with the default mix. The lower entry's 0.5 therefore cannot show in the handle.
  EXPECT_EQ(out.mPassThrough, 0.0f);
  EXPECT_EQ(out.mValue.GetObjectName(), mA.GetObjectName());
}

}  // namespace
