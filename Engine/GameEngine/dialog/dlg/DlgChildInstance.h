// DlgChildInstance: the run-time object of one child of a composite node
// (a choice, a pre- or post-choice child, a case, a sequence or parallel
// element), made by the child's CreateInstance from the parent context, the
// dialog, a weak pointer to the owning node and the child's id. The child
// itself is looked up in the owner node when needed (GetChild).
//
// Ownership: reference-counted (DlgContext's count) through
// Ptr<DlgChildInstance>. Threads: main thread.
#pragma once

#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgVisibilityConditionsOwnerInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgChild;
class DlgNode;

class DlgChildInstance : public DlgContext, public DlgVisibilityConditionsOwnerInstance {
 public:
  // The context derived from parent and dlg; the visibility part on the
  // child's conditions when the owner node has the child.
  DlgChildInstance(Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> ownerNode, DlgObjID childID);
  ~DlgChildInstance() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // VisitChildInstance
  // The search from the child's chain, with the child's own budget.
  bool EvaluateDownstreamVisibility() override;

  Ptr<DlgChild> GetChild() const;                  // the owner node's child of mChildID, or null
  void RegisterStateKeys();                        // the child's "vis died off" key, when it exists

  WeakPtr<DlgNode> mpOwnerNode;                    // the composite node owning the child
  DlgObjID mChildID;                               // the child
};

inline void PtrRefCountHook(DlgChildInstance* instance, int delta) {
  PtrRefCountHook(static_cast<DlgContext*>(instance), delta);
}
