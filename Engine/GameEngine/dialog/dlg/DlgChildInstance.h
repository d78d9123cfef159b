// DlgChildInstance: the run-time object of one child of a running node
// dialog, made by the child's create-instance operation from the parent
// context, the dialog's handle, a weak pointer to the owning node and the
// child's id. The instance knows its child by that id only.
//
// Provisional: the node-dialog runtime is not built yet. Only what the data
// model hands over is kept; there is no visibility state and there are no
// per-kind instances.
//
// Ownership: reference-counted through its Ptr hook below. Threads: the count
// changes atomically; the object itself is used on the main thread.
#pragma once

#include "dialog/dlg/DlgContext.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgNode;

class DlgChildInstance : public DlgContext {
 public:
  DlgChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                   const DlgObjID& childID)
      : mpParent(parent), mhDlg(dlg), mpNode(node), mChildID(childID) {}

  Ptr<DlgContext> mpParent;                        // the owning context
  Handle<Dlg> mhDlg;                               // the running dialog
  WeakPtr<DlgNode> mpNode;                         // the node whose set holds the child
  DlgObjID mChildID;                               // the child
};

// The hook of Ptr<DlgChildInstance>: adds delta (+1 when a Ptr takes the
// instance, -1 when it lets go) with one atomic addition and deletes the
// instance through its virtual destructor when the count reaches 0. Unlike
// the data model's Ptrs, this one owns what it points at.
void PtrRefCountHook(DlgChildInstance* instance, int delta);
