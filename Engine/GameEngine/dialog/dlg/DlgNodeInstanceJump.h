// DlgNodeInstanceJump: the running instance of a Jump node, which moves the
// run elsewhere in one of three ways, by the node's jump behaviour:
//
// - jump and execute: posts a jump request (kind 1, priority 500) naming the
//   target node and its dialog; the dialog instance carries it out and leaves
//   the node, which stays at status 2. A hidden target (when the node obeys
//   visibility) or, in a run, a target that cannot be found skips the jump
//   (status 3: the run goes on after the node);
// - jump, execute and return: runs the target's chain as a nested run of the
//   organizer's executor (DlgNodeInstanceOrganizer) and is done when that run
//   has ended, so the run goes on after the node;
// - return: posts a return request (kind 2, priority 500) for the dialog
//   instance that takes it; when nobody took it by the node's next update,
//   the node removes it and is done.
//
// The target is resolved by the node (DlgNodeJump::ResolveTarget) in the
// jump's own dialog when that loads, else in the instance's dialog.
//
// Ownership: reference-counted (DlgContext); the organizer part owns the
// nested run. Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgContext;

class DlgNodeInstanceJump : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitJump
  int32_t Update() override;
  void EmptyHook() override {}
  // The active instance of the nested run's current node when the organizer
  // runs exactly one run; otherwise null.
  void GetActiveInstance(Ptr<DlgNodeInstance>& out) override;
  // The jump target, no child, and (when asked) the jump's dialog.
  void GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChild, bool visit, bool notify,
                     Handle<Dlg>* dlg) override;

  Handle<Dlg> GetJumpDlg() const;                  // the node's dialog when it loads, else the instance's
  DlgObjID GetJumpTargetID() const;                // the resolved target, or the null id
  // Whether the node `target` of `dlg` may be run from `context`: false when
  // the dialog does not load, the context is null or the dialog has no such
  // node; true without obey; else the visibility of a new instance of it.
  static bool IsTargetVisible(const Handle<Dlg>& dlg, const DlgObjID& target, const Ptr<DlgContext>& context,
                              bool obey);
};
