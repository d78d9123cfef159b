// DlgNodeInstanceWait: the running instance of a Wait node. It holds the run
// (status 2) until every condition of the node holds at once (its rule,
// time and input conditions, as a condition set made when the instance is
// made); a node without conditions is done at its first step. Pausing the
// dialog stops the time conditions' clocks. Evaluations and text look-ups do
// not wait.
//
// Ownership: reference-counted (DlgContext); owns its condition instances.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgConditionSetInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"

class DlgNodeInstanceWait : public DlgNodeInstance, public DlgConditionSetInstance {
 public:
  // The node part, then one active condition instance per condition of the
  // node (none when the node is gone).
  DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitWait
  int32_t Update() override;
  void EmptyHook() override {}
  void Pause() override;                           // the condition set's Pause
  void Resume() override;                          // the condition set's Resume
};
