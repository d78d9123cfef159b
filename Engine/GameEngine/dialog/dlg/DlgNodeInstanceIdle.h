// DlgNodeInstanceIdle: the running instance of an Idle node. At its first
// step in a run it sets the node's idle in the node's slot of the run's own
// idle group (named after the run: "DlgContext" and the run's id, so two runs
// never share a slot), with the node's transition style and time where the
// node overrides them; an empty or unloadable idle clears the slot. It is
// done at once. Evaluations and text look-ups set nothing.
//
// Ownership: reference-counted (DlgContext); the idle manager owns the group.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceIdle : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitIdle
  int32_t Update() override;
  void EmptyHook() override {}
};
