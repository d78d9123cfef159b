#include "core/StartupCounters.h"

#include "platform/base/Timer.h"

constinit int64_t gFrameTimerBaseline = 0;

namespace {

// The counter needs no set-up (its frequency is constant-initialised), so the
// reading may run among the ordinary static initialisers.
struct FrameTimerBaselineStartup {
  FrameTimerBaselineStartup() { gFrameTimerBaseline = PerformanceTimer::ReadCounter(); }
};
FrameTimerBaselineStartup gFrameTimerBaselineStartup;

}  // namespace
