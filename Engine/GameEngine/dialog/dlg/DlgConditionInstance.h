// DlgConditionInstance: the run-time state of one condition of a node
// dialog (DlgCondition): whether it takes part in evaluation and a weak
// pointer to the data-model condition, which reads null once its dialog is
// gone. Kinds: rule, time and input (DlgConditionInstanceRule/Time/Input.h),
// made by the condition's CreateInstance.
//
// Ownership: owned by its condition set instance (DlgConditionSetInstance),
// which deletes it. Threads: main thread.
#pragma once

#include "handles/Ptr.h"
#include "handles/WeakPointer.h"

class DlgCondition;
class DlgContext;

void PtrRefCountHook(DlgContext* context, int delta);

class DlgConditionInstance {
 public:
  DlgConditionInstance(const WeakPtr<DlgCondition>& condition, bool active)
      : mbActive(active), mpCondition(condition) {}
  DlgConditionInstance(const DlgConditionInstance&) = delete;
  DlgConditionInstance& operator=(const DlgConditionInstance&) = delete;
  virtual ~DlgConditionInstance() = default;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual bool Evaluate(Ptr<DlgContext> context) = 0;  // whether the condition holds now
  virtual void SetActive(bool active) { mbActive = active; }
  virtual void Pause() {}
  virtual void Resume() {}

  bool mbActive;                                   // takes part in evaluation (time and input kinds)
  WeakPtr<DlgCondition> mpCondition;               // null once the condition is destroyed
};
