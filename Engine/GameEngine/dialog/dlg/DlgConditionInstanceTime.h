// DlgConditionInstanceTime: a time condition at run time: a clock that
// banks the time between successive evaluations, scaled by the engine's
// time scale and the bottom scene's, and holds once the banked time reaches
// the condition's seconds (never for eIndefinitely). Pausing banks the time
// run so far and stops the clock; resuming restarts it from now; setting it
// active restarts it from zero. The clock is DlgTickSource's.
//
// Its UID::Owner part draws no id (always -1).
//
// Ownership: as DlgConditionInstance. Threads: main thread.
#pragma once

#include <cstdint>

#include "core/UID.h"
#include "dialog/dlg/DlgConditionInstance.h"

class DlgConditionInstanceTime : public DlgConditionInstance, public UID::Owner {
 public:
  static constexpr float kIndefiniteTimeRemaining = 10000.0f;
  static constexpr float kIndefiniteDuration = -1.0f;

  explicit DlgConditionInstanceTime(const WeakPtr<DlgCondition>& condition);  // inactive, clock stamped now

  bool Evaluate(Ptr<DlgContext> context) override;
  void SetActive(bool active) override;            // true also restarts the clock from zero
  void Pause() override;                           // banks the time so far, then stands still
  void Resume() override;                          // runs again from now
  virtual float GetTimeRemaining();                // 10000 when indefinite, else seconds - elapsed
  virtual float GetDuration();                     // -1 when indefinite, else seconds

  int64_t mLastCounter;                            // tick of the last stamp
  float mElapsed = 0.0f;                           // seconds banked, scaled
  bool mbPaused = false;
};
