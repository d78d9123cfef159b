// DlgNodeInstanceCancelChoices: the running instance of a Cancel Choices
// node. In a run (mode 1) its first step counts the node executed, empties
// both choice sets of the run (every offered choice is withdrawn; the sets
// stay) and calls the choices-changed callbacks with the run's id; in the
// text mode it only counts the execution, in the evaluate mode it does
// nothing. Either way it is done in that same step.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"

class Dlg;
class DlgNode;

class DlgNodeInstanceCancelChoices : public DlgNodeInstance {
 public:
  DlgNodeInstanceCancelChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceCancelChoices() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;
  int32_t Update() override;
  void EmptyHook() override {}
};

