/*
 * Checks a manual-reset event: once set it stays signalled for every waiter and poll until Reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/SyncEvent.h"

TEST(SyncEvent, ManualResetStates) {
  const struct {
    bool initial;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SyncEvent event(c.initial);
    EXPECT_EQ(event.IsSet(), c.initial);
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.IsSet());  // stays signalled: polling does not consume it
    EXPECT_TRUE(event.WaitTimeout(0));
    // Wait has no time limit, so this line would hang if the timed wait before it had consumed the
    // signal.
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
  }
}

TEST(SyncEvent, TimedWaitRunsOutWhenNotSignalled) {
  SyncEvent event(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.WaitTimeout(20));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_FALSE(event.WaitTimeout(0));
}

TEST(SyncEvent, SetReleasesEveryWaiter) {
  SyncEvent event(false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      // Odd threads block without a limit and even ones with a limit, so a single Set must release
      // both kinds of waiter.
      if (i % 2)
        event.Wait();
      else
        EXPECT_TRUE(event.WaitTimeout(10000));
      released.fetch_add(1);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Holds even if some threads have not reached their wait yet, so a slow start cannot fail the
  // test.
  EXPECT_EQ(released.load(), 0);
  event.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_TRUE(event.IsSet());
}
