#include <gtest/gtest.h>

#include "core/MemoryPool.h"
#include "handles/WeakPointer.h"

namespace weakpointertest {

namespace {

struct Target : WeakPointerID {
  int mValue = 0;
};

int64_t SlotsInUse() { return gPoolWeakPointerSlot.GetUsedBytes() / gPoolWeakPointerSlot.GetBlockSize(); }

}  // namespace

TEST(WeakPointer, ObjectWithoutWeakReferencesNeverTouchesASlot) {
  const int64_t before = SlotsInUse();
  Target* target = new Target;
  EXPECT_EQ(target->mpWeakPointerSlot, nullptr);
  delete target;
  EXPECT_EQ(SlotsInUse(), before);
}

TEST(WeakPointer, ReadsNullAfterTheObjectGoesAndTheLastDropFreesTheSlot) {
  const int64_t before = SlotsInUse();
  Target* target = new Target;
  WeakPtr<Target> first(target);
  WeakPtr<Target> second = first;  // shares the slot
  WeakPtr<Target> third;
  third = target;                  // counts into the same slot
  EXPECT_EQ(first.GetSlot(), target->mpWeakPointerSlot);
  EXPECT_EQ(second.GetSlot(), first.GetSlot());
  EXPECT_EQ(third.GetSlot(), first.GetSlot());
  EXPECT_EQ(first.GetSlot()->mWeakCount, 3);
  EXPECT_EQ(SlotsInUse(), before + 1);
  EXPECT_EQ(second.Get(), target);

  delete target;
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_FALSE(third);
  EXPECT_EQ(SlotsInUse(), before + 1);  // kept for the weak references

  first.Reset();
  second = nullptr;
  EXPECT_EQ(SlotsInUse(), before + 1);
  third.Reset();
  EXPECT_EQ(SlotsInUse(), before);
}

TEST(WeakPointer, DroppingAllWeakReferencesWhileTheObjectLivesKeepsItsSlotUntilItGoes) {
  const int64_t before = SlotsInUse();
  Target* target = new Target;
  {
    WeakPtr<Target> weak(target);
    WeakPtr<Target> moved(static_cast<WeakPtr<Target>&&>(weak));
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(moved.Get(), target);
  }
  ASSERT_NE(target->mpWeakPointerSlot, nullptr);
  EXPECT_EQ(target->mpWeakPointerSlot->mWeakCount, 0);
  EXPECT_EQ(SlotsInUse(), before + 1);
  delete target;  // no weak reference left: the slot goes with the object
  EXPECT_EQ(SlotsInUse(), before);
}

TEST(WeakPointer, RepointingAndCopyingObjects) {
  Target* a = new Target;
  Target* b = new Target;
  WeakPtr<Target> weak(a);
  weak = b;  // leaves a's slot, joins b's
  EXPECT_EQ(a->mpWeakPointerSlot->mWeakCount, 0);
  EXPECT_EQ(weak.Get(), b);
  weak = weak;  // self-assignment keeps the reference
  EXPECT_EQ(weak.Get(), b);
  EXPECT_EQ(b->mpWeakPointerSlot->mWeakCount, 1);

  // A copy of an object is a new identity: weak references to the original
  // do not follow it.
  Target* copy = new Target(*b);
  EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
  *copy = *a;
  EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
  delete b;
  EXPECT_EQ(weak.Get(), nullptr);
  delete copy;
  delete a;
}

}  // namespace weakpointertest
