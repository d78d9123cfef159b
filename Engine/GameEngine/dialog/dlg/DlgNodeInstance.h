// DlgNodeInstance: the run-time object of one node of a running node dialog,
// made by the node's create-instance operation from the owning context, the
// dialog's handle and a weak pointer to the node.
//
// Provisional: the node-dialog runtime is not built yet. Only what the data
// model hands over is kept (parent context, dialog, node); Init does nothing
// and there are no per-kind instances.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include "dialog/dlg/DlgContext.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"

class Dlg;
class DlgNode;

class DlgNodeInstance : public DlgContext {
 public:
  DlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node)
      : mpParent(parent), mhDlg(dlg), mpNode(node) {}

  virtual void Init() {}                           // called once by the node after construction

  Ptr<DlgContext> mpParent;                        // the owning context
  Handle<Dlg> mhDlg;                               // the running dialog
  WeakPtr<DlgNode> mpNode;                         // the node; null once it is destroyed
};

inline void PtrRefCountHook(DlgNodeInstance* instance, int delta) {
  PtrRefCountHook(static_cast<DlgContext*>(instance), delta);
}
