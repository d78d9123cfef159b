// BlockingValue: the animated placement carried by the blocking value, the
// transparent cases and the end of its controller.
#include <gtest/gtest.h>

#include "AnimationTestSupport.h"
#include "animation/playback/BlockingValue.h"
#include "animation/playback/PlaybackController.h"

namespace {

using PC = PlaybackController;

// Builds blocking values from a base placement and an additive shift, then checks what they write
// while their playback controller runs and after it ends. Placement makes the inputs, SetValues
// ties them to a track, and Evaluate reads the result at time 0 with full contribution. One test
// follows evaluation through disabling, copying and the end of the track; the other counts the end
// callbacks left on controllers when the value is set up again or deleted.
class BlockingValueTest : public animtest::HandleWorld {
 protected:
  // Controllers go first, while the handle table and object cache that the base TearDown destroys
  // still exist.
  void TearDown() override {
    PC::KillAll();
    PC::DeleteReleased();
    HandleWorld::TearDown();
  }
  static Ptr<AnimationValueInterfaceBase> Placement(const Transform& t, uint32_t flags = 0) {
    auto* v = new KeyframedValue<Transform>();
    v->mName = Symbol("absoluteNode");
    v->mFlags |= flags;
    // Both keys hold the same placement, so the expected result does not depend on how the segment
    // is blended.
    animtest::SetKeys<Transform>(*v, {{0.0f, t, 2}, {1.0f, t, 2}});
    return Ptr<AnimationValueInterfaceBase>(v);
  }
  static ComputedValue<Transform> Evaluate(BlockingValue& value) {
    ComputedValue<Transform> r;
    r.mValue = Transform(Quaternion(), Vector3(9, 9, 9));  // untouched unless written
    const float full = 1.0f;
    value.ComputeValue(&r, nullptr, 0.0f, &full);
    return r;
  }
};

TEST_F(BlockingValueTest, TheBlockingPartCarriesTheAnimatedPlacementUntilTheControllerEnds) {
  // Of these three bits only 0x40 should reach the wrapper; with kind 4 in the top byte its flags
  // become 0x04000040.
  Ptr<AnimationValueInterfaceBase> base = Placement(Transform(Quaternion(), Vector3(1, 2, 3)), 0x4000 | 0x8000 | 0x40);
  base->SetKind(4);
  Ptr<AnimationValueInterfaceBase> shift =
      Placement(Transform(Quaternion(), Vector3(1, 0, 0)), AnimationValueInterfaceBase::eAnimValue_Additive);
  Ptr<PC> parent(new PC());
  Ptr<PC> track(new PC());
  // The parent has to be set before SetValues, since the wrapper is expected to hold the track's
  // parent as its blocking controller.
  track->SetParent(parent);

  BlockingValue wrapper;
  wrapper.SetValues(base.get(), shift.get(), track);
  EXPECT_EQ(wrapper.mName, Symbol("absoluteNode"));
  EXPECT_EQ(wrapper.mFlags, (4u << 24) | 0x40u) << "the ownership and dirty bits are not taken";
  EXPECT_EQ(wrapper.mpBlockingController, parent);
  EXPECT_EQ(wrapper.GetValueType(), GetTypeDescription<Transform>());

  ComputedValue<Transform> r = Evaluate(wrapper);
  EXPECT_EQ(r.mValue.mTrans, Vector3(2, 2, 3)) << "one unit along x";
  EXPECT_EQ(r.mValue.mRot, Quaternion());
  EXPECT_FLOAT_EQ(r.mTranslationContribution, 1.0f);

  // The flag is changed on the shift itself with no new SetValues, so the wrapper must look at it
  // on each evaluation.
  shift->mFlags |= AnimationValueInterfaceBase::eAnimValue_Disabled;
  EXPECT_EQ(Evaluate(wrapper).mValue.mTrans, Vector3(1, 2, 3)) << "a disabled blocking value is transparent";
  shift->mFlags &= ~uint32_t(AnimationValueInterfaceBase::eAnimValue_Disabled);

  // Taken before the track ends: the copy must keep its values when the kill empties the original,
  // and still give (1,2,3) + (1,0,0) = (2,2,3).
  BlockingValue copy(wrapper);
  EXPECT_EQ(parent->GetRefCount() > 0, true);
  track->Kill();
  EXPECT_EQ(wrapper.mpBaseValue, nullptr);
  EXPECT_EQ(wrapper.mpBlockingController, nullptr);
  EXPECT_EQ(Evaluate(wrapper).mValue.mTrans, Vector3(9, 9, 9)) << "after the end it writes nothing";
  EXPECT_EQ(track->mEndReachedCallbacks.Count(), 0);
  EXPECT_EQ(Evaluate(copy).mValue.mTrans, Vector3(2, 2, 3)) << "the base value itself lives on";
}

// A wrapper let go before its controller ends (a mixer that could not take
// it, an agent instance destroyed while a script holds the controller)
// leaves no end callback behind; set up again, it follows the new one only.
TEST_F(BlockingValueTest, AWrapperLetGoBeforeTheEndLeavesNoCallbackBehind) {
  Ptr<AnimationValueInterfaceBase> base = Placement(Transform(Quaternion(), Vector3(1, 2, 3)));
  Ptr<PC> parent(new PC());
  Ptr<PC> first(new PC());
  Ptr<PC> second(new PC());
  first->SetParent(parent);
  second->SetParent(parent);

  // Held by a raw pointer so that it can be deleted at a chosen moment, while both controllers are
  // still alive.
  auto* wrapper = new BlockingValue();
  wrapper->SetValues(base.get(), nullptr, first);
  wrapper->SetValues(base.get(), nullptr, second);
  EXPECT_EQ(first->mEndReachedCallbacks.Count(), 0) << "set up again: the first is not followed";
  EXPECT_EQ(second->mEndReachedCallbacks.Count(), 1);
  delete wrapper;
  EXPECT_EQ(second->mEndReachedCallbacks.Count(), 0);
  first->Kill();
  second->Kill();  // would call into the freed wrapper
}

}  // namespace
