// DlgTickSource: the clock of the node dialogs' time conditions: a tick
// counter and the seconds one tick lasts. By default it is the engine's
// performance counter; a test puts a manual clock in its place to drive time
// exactly.
//
// Ownership: the source in use is not owned (Set's caller keeps it alive
// until it sets another). Threads: main thread.
#pragma once

#include <cstdint>

class DlgTickSource {
 public:
  virtual ~DlgTickSource() = default;
  virtual int64_t Now() = 0;                       // ticks now
  virtual double GetSecondsPerTick() = 0;          // seconds per tick

  static DlgTickSource& Get();                     // the source in use
  static void Set(DlgTickSource* source);          // null: the performance counter again
};

// A clock that moves only when told (tests): starts at tick 0, one tick per
// microsecond.
class DlgManualTickSource : public DlgTickSource {
 public:
  static constexpr double kSecondsPerTick = 1e-6;

  int64_t Now() override { return mNow; }
  double GetSecondsPerTick() override { return kSecondsPerTick; }
  void AdvanceTicks(int64_t ticks) { mNow += ticks; }
  void AdvanceSeconds(double seconds) { mNow += static_cast<int64_t>(seconds / kSecondsPerTick + 0.5); }

  int64_t mNow = 0;
};
