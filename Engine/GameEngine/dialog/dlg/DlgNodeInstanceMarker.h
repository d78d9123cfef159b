// DlgNodeInstanceMarker: the running instance of a Marker node: nothing
// happens at run time; it counts itself executed (in runs and text
// look-ups) at its first step and is done at once in every mode.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceMarker : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitMarker
  int32_t Update() override;
  void EmptyHook() override {}
};
