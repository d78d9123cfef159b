/*
 * Checks the order in which queued calls run, by having each call append a letter to one shared
 * string.
 */
#include "platform/program/PendingSystemMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gCalls;

TEST(PendingSystemMessages, CallsRunOnceInOrderAndOnesAddedMeanwhileRunInTheSamePass) {
  PendingSystemMessages queue;
  queue.Update();  // empty: nothing
  gCalls.clear();
  const int32_t a = queue.Add([] { gCalls += "A"; });
  const int32_t b = queue.Add([] {
    gCalls += "B";
    PendingSystemMessages::Get().Add([] { gCalls += "D"; });
  });
  queue.Add([] { gCalls += "C"; });
  EXPECT_NE(a, b);
  EXPECT_EQ(queue.GetCount(), 3);
  queue.Update();
  EXPECT_EQ(gCalls, "ABC");
  EXPECT_EQ(queue.GetCount(), 0);

  // Through the engine's queue, a call added while the queue runs runs in that pass.
  gCalls.clear();
  PendingSystemMessages& engine = PendingSystemMessages::Get();
  // Runs the D that the local queue's second call left in the engine's queue. The string is
  // cleared after it, otherwise the pass below would give DABCD.
  engine.Update();
  gCalls.clear();
  engine.Add([] { gCalls += "A"; });
  engine.Add([] {
    gCalls += "B";
    PendingSystemMessages::Get().Add([] { gCalls += "D"; });
  });
  engine.Add([] { gCalls += "C"; });
  engine.Update();
  EXPECT_EQ(gCalls, "ABCD");
  engine.Update();
  EXPECT_EQ(gCalls, "ABCD");
}

}  // namespace
