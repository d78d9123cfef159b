// The time conditions' clock (DlgTickSource.h).
#include "dialog/dlg/DlgTickSource.h"

#include "platform/base/Timer.h"

namespace {

// Hands out the clock in use: Get falls back to the static performance counter while no source is
// set, so callers always receive a valid reference.
class PerformanceCounterTickSource : public DlgTickSource {
 public:
  int64_t Now() override { return PerformanceTimer::ReadCounter(); }
  double GetSecondsPerTick() override { return SecondsPerTick(); }
};

PerformanceCounterTickSource gPerformanceCounter;
DlgTickSource* gpTickSource = nullptr;

}  // namespace

DlgTickSource& DlgTickSource::Get() { return gpTickSource ? *gpTickSource : gPerformanceCounter; }

// Ticks read before a switch do not compare with later ones.
void DlgTickSource::Set(DlgTickSource* source) { gpTickSource = source; }
