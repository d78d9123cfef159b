// The callback records of a frame's update list and the function objects
// they own: an owned function object goes once its call is done for good,
// or with its record when the record is dropped unrun; one that is not
// owned is never deleted.
#include <gtest/gtest.h>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "render/device/RenderFrameUpdateList.h"
#include "RenderDeviceTestSupport.h"

namespace {

using rendertest::Counters;
using rendertest::RenderFixture;
using rendertest::TestResource;

struct Tally {
  int32_t mCalls = 0;
  int32_t mDeleted = 0;
};

// Answers false (having asked for memory) `failures` times, then true.
class Probe final : public RenderFrameUpdateList::Function {
 public:
  Probe(Tally* tally, int32_t failures = 0) : mpTally(tally), mFailures(failures) {}
  ~Probe() override { ++mpTally->mDeleted; }
  bool Call(void*, R7RenderResource*) override {
    ++mpTally->mCalls;
    if (mFailures == 0) return true;
    --mFailures;
    ScratchStack::AddCounterB(64);  // a failure that asked for memory stays queued
    return false;
  }

 private:
  Tally* mpTally;
  int32_t mFailures;
};

using UpdateListTest = RenderFixture;

TEST_F(UpdateListTest, AnOwnedFunctionObjectIsDeletedAfterItsCallAndAKeptOneIsNot) {
  Counters counters;
  TestResource object(&counters);
  LinearHeap heap(0x10000);
  RenderFrameUpdateList updates(&heap);
  Tally owned, kept, objectless;
  Probe stays(&kept);
  ASSERT_NE(updates.QueueCallback(&object, new Probe(&owned), nullptr, true), nullptr);
  ASSERT_NE(updates.QueueCallback(&object, &stays, nullptr, false), nullptr);
  // A record without an object is not called; its function object still goes.
  ASSERT_NE(updates.QueueCallback(nullptr, new Probe(&objectless), nullptr, true), nullptr);
  uint32_t tallies[2] = {1, 1};
  ASSERT_TRUE(updates.Execute(tallies, 0));
  EXPECT_EQ(updates.GetCallbackCount(), 0);
  EXPECT_EQ(owned.mCalls, 1);
  EXPECT_EQ(owned.mDeleted, 1);
  EXPECT_EQ(kept.mCalls, 1);
  EXPECT_EQ(kept.mDeleted, 0);
  EXPECT_EQ(objectless.mCalls, 0);
  EXPECT_EQ(objectless.mDeleted, 1);
}

// A call that failed for want of memory runs again when the slot comes back:
// its function object stays until that call is done.
TEST_F(UpdateListTest, AFailedCallKeepsItsFunctionObjectForTheRetry) {
  Counters counters;
  TestResource object(&counters);
  LinearHeap heap(0x10000);
  RenderFrameUpdateList updates(&heap);
  Tally tally;
  ASSERT_NE(updates.QueueCallback(&object, new Probe(&tally, 1), nullptr, true), nullptr);
  uint32_t tallies[2] = {0, 0};
  EXPECT_FALSE(updates.Execute(tallies, 0));
  EXPECT_EQ(tallies[1], 64u);
  EXPECT_EQ(updates.GetCallbackCount(), 1);
  EXPECT_EQ(tally.mDeleted, 0);
  EXPECT_TRUE(updates.Execute(tallies, 0));
  EXPECT_EQ(tally.mCalls, 2);
  EXPECT_EQ(tally.mDeleted, 1);
}

// Dropped records never call: a destroyed resource's records, and every
// record of a list that goes away unexecuted.
TEST_F(UpdateListTest, DroppedRecordsDeleteTheirOwnedFunctionObjectsUncalled) {
  Counters counters;
  TestResource gone(&counters), other(&counters);
  LinearHeap heap(0x10000);
  Tally removed, dropped, notOwned;
  Probe stays(&notOwned);
  {
    RenderFrameUpdateList updates(&heap);
    ASSERT_NE(updates.QueueCallback(&gone, new Probe(&removed), nullptr, true), nullptr);
    ASSERT_NE(updates.QueueCallback(&gone, &stays, nullptr, false), nullptr);
    ASSERT_NE(updates.QueueCallback(&other, new Probe(&dropped), nullptr, true), nullptr);
    updates.RemoveResource(&gone);
    EXPECT_EQ(updates.GetCallbackCount(), 1);
    EXPECT_EQ(removed.mDeleted, 1);
    EXPECT_EQ(dropped.mDeleted, 0);
    updates.DropAll();
    EXPECT_EQ(dropped.mDeleted, 1);
    ASSERT_NE(updates.QueueCallback(&other, new Probe(&dropped), nullptr, true), nullptr);
  }  // the slot's list is destroyed with the record still queued
  EXPECT_EQ(dropped.mDeleted, 2);
  EXPECT_EQ(removed.mCalls + dropped.mCalls + notOwned.mCalls, 0);
  EXPECT_EQ(notOwned.mDeleted, 0);
}

}  // namespace
