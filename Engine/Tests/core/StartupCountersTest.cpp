// The frame timer's start-up baseline.
#include <gtest/gtest.h>

#include "core/StartupCounters.h"
#include "platform/base/Timer.h"

namespace {

TEST(StartupCounters, BaselineIsReadBeforeTheProgramStarts) {
  // Nothing in this program updates the frame timer, so the baseline still
  // holds the start-up reading: taken, and not in the future.
  EXPECT_NE(gFrameTimerBaseline, 0);
  EXPECT_LE(gFrameTimerBaseline, PerformanceTimer::ReadCounter());
}

}  // namespace
