// DlgNodeInstanceExit: the running instance of an Exit node. In a run its
// first step posts one exit request (kind 3, priority 1000), which the dialog
// instance carries out by ending the run; the node then waits at status 2
// however often it is updated. An evaluation stops at it (status 2); a text
// look-up counts it and goes on (status 3).
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceExit : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitExit
  int32_t Update() override;
  void EmptyHook() override {}
};
