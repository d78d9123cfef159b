// The counting semaphore's timed wait: giving up leaves the count as it was,
// so no unit is lost or made up, and a unit that arrives in time is taken.
#include "core/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Semaphore, ATimedWaitThatGivesUpLeavesTheCountAsItWas) {
  Semaphore semaphore(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(semaphore.WaitFor(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(semaphore.GetCount(), 0);
  // A later unit is neither lost to the waiter that left nor doubled.
  semaphore.Signal(1);
  EXPECT_EQ(semaphore.TryWait(2), 1);
  EXPECT_EQ(semaphore.GetCount(), 0);

  semaphore.Signal(1);
  EXPECT_TRUE(semaphore.WaitFor(0));  // an available unit is taken at once
  EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(Semaphore, ATimedWaitTakesAUnitSignalledWhileItWaits) {
  Semaphore semaphore(0);
  std::thread signaller([&semaphore] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    semaphore.Signal(1);
  });
  EXPECT_TRUE(semaphore.WaitFor(30000));
  signaller.join();
  EXPECT_EQ(semaphore.GetCount(), 0);
  EXPECT_FALSE(semaphore.WaitFor(10));
}

// Waiters giving up while units arrive: afterwards every unit signalled is
// either taken by a wait that answered true or still in the count.
TEST(Semaphore, UnitsAreNeitherLostNorMadeUpWhenTimedWaitsRaceSignals) {
  Semaphore semaphore(0);
  constexpr int kUnits = 2000;
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::thread waiters[3];
  for (std::thread& waiter : waiters)
    waiter = std::thread([&] {
      while (!done.load())
        if (semaphore.WaitFor(1)) taken.fetch_add(1);
    });
  for (int i = 0; i < kUnits; ++i) {
    semaphore.Signal(1);
    if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = true;
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(taken.load() + semaphore.GetCount(), kUnits);
  EXPECT_GE(semaphore.GetCount(), 0);
}

}  // namespace
