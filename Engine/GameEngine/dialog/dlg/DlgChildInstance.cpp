// The child instances' base (DlgChildInstance.h).
#include "dialog/dlg/DlgChildInstance.h"

#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

DlgChildInstance::DlgChildInstance(Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> ownerNode,
                                   DlgObjID childID)
    : DlgContext(parent, dlg),
      DlgVisibilityConditionsOwnerInstance(WeakPtr<DlgVisibilityConditions>()),
      mpOwnerNode(ownerNode),
      mChildID(childID) {
  // GetChild reads mpOwnerNode and mChildID, so this has to wait for the body, when both are set.
  // Until then the visibility part holds the null pointer passed above, and it keeps it when no
  // child is found.
  if (const Ptr<DlgChild> child = GetChild()) mpVisCond = &child->mVisCond;
}

DlgChildInstance::~DlgChildInstance() { mpOwnerNode = nullptr; }

void DlgChildInstance::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitChildInstance(Ptr<DlgChildInstance>(this));
  visitor = nullptr;
}

// Looks the child up on each call instead of storing a pointer, so an expired owner node gives
// null. An index still at -1 also means not found.
Ptr<DlgChild> DlgChildInstance::GetChild() const {
  const DlgNode* owner = mpOwnerNode.Get();
  if (!owner) return nullptr;
  Symbol setName;
  int32_t index = -1;
  const Ptr<DlgChildSet> set = owner->FindChildSetOfChild(mChildID, setName, &index);
  if (!set || index < 0) return nullptr;
  return set->GetChild(index);
}

void DlgChildInstance::RegisterStateKeys() {
  if (const Ptr<DlgChild> child = GetChild()) RegisterStatePropKeys(child.get(), child->GetID());
}

bool DlgChildInstance::EvaluateDownstreamVisibility() {
  const Ptr<DlgChild> child = GetChild();
  if (!child) return false;
  const DlgDownstreamVisibilityConditions& downstream = child->mVisCond.mDownstreamVisCond;
  // Evaluate takes the budget by pointer, so it gets a local copy and the limit stored in the
  // child stays unchanged.
  int32_t budget = downstream.mMaxNumNodeEvals;
  return downstream.Evaluate(this, &budget, mpOwnerNode.Get(), child.get());
}
