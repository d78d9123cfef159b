// DlgConditionInstanceRule: a rule condition at run time: holds while the
// rule's conditions hold (false once the condition is gone).
//
// Ownership: as DlgConditionInstance. Threads: main thread.
#pragma once

#include "dialog/dlg/DlgConditionInstance.h"

class DlgConditionInstanceRule : public DlgConditionInstance {
 public:
  explicit DlgConditionInstanceRule(const WeakPtr<DlgCondition>& condition)  // active
      : DlgConditionInstance(condition, true) {}

  bool Evaluate(Ptr<DlgContext> context) override;
};
