// DlgNodeInstanceLogic: the running instance of a Logic node. At its first
// step in a run it applies the node's rule (Rule::Execute: the actions when
// the rule's conditions hold, else the else-actions; a one-shot rule then
// switches itself off) and is done. Evaluations and text look-ups apply
// nothing.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceLogic : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitLogic
  int32_t Update() override;
  void EmptyHook() override {}
};
