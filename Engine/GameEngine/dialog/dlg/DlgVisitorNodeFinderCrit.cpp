// The criteria node finder (DlgVisitorNodeFinderCrit.h).
#include "dialog/dlg/DlgVisitorNodeFinderCrit.h"

#include <new>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgRequestList.h"

// Collects the nodes that pass mCriteria during a walk: the factory supplies the visitor, and each
// hit goes into mFound before the optional stop request is posted.
DlgVisitorNodeFinderCritFactory DlgVisitorNodeFinderCritFactory::sFactory;

void DlgVisitorNodeFinderCritFactory::CreateVisitor(Ptr<DlgContextVisitor>& out) {
  out = new (std::nothrow) DlgVisitorNodeFinderCrit;
}

void DlgVisitorNodeFinderCrit::VisitContext(Ptr<DlgContext> context) {
  ++mVisitCount;
  context = nullptr;
}

void DlgVisitorNodeFinderCrit::VisitNodeInstance(Ptr<DlgNodeInstance> instance) {
  ++mVisitCount;
  DlgNode* node = instance ? instance->mpNode.Get() : nullptr;
  if (!node || !mCriteria.Evaluate(Ptr<DlgNode>(node))) return;
  // The hit is kept as an id and a dialog handle, not as a node pointer.
  DlgStructs::DlgObjIDAndDlg found;
  found.mID = node->GetID();
  found.mDlg = instance->mhDlg;
  mFound.Add(found);
  // With the flag off, the walk goes on and later hits are appended.
  if (!mbStopOnFind) return;
  instance->mbStopMarked = true;
  if (DlgRequestList* list = instance->GetRequestList()) list->Insert(DlgContext::eRequestStop, DlgContext::ePriorityHigh);
}
