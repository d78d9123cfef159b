// DlgNodeInstanceStart: the running instance of a Start node. At its first
// step it counts itself executed (in runs and text look-ups) and, in a run,
// asks the dialog's preload package to start loading the resources that the
// dialog uses from this node on. It is done at once in every mode.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceStart : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitStart
  int32_t Update() override;
  void EmptyHook() override {}
};
