// The Exchange node finder (DlgVisitorNodeFinder.h).
#include "dialog/dlg/DlgVisitorNodeFinder.h"

#include <new>

#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgRequestList.h"

// Finds an Exchange node during a walk: the factory supplies the visitor, which tests each
// instance's node by dynamic_cast, records a hit and asks the run to stop.
DlgVisitorNodeFinderFactory<DlgNodeExchange> DlgVisitorNodeFinderFactory<DlgNodeExchange>::sFactory;

void DlgVisitorNodeFinderFactory<DlgNodeExchange>::CreateVisitor(Ptr<DlgContextVisitor>& out) {
  out = new (std::nothrow) DlgVisitorNodeFinder<DlgNodeExchange>;
}

void DlgVisitorNodeFinder<DlgNodeExchange>::VisitContext(Ptr<DlgContext> context) {
  ++mVisitCount;
  context = nullptr;
}

void DlgVisitorNodeFinder<DlgNodeExchange>::VisitNodeInstance(Ptr<DlgNodeInstance> instance) {
  ++mVisitCount;
  auto* exchange = instance ? dynamic_cast<DlgNodeExchange*>(instance->mpNode.Get()) : nullptr;
  // A null instance, a node that is gone and a node of another kind all end here, already counted.
  if (!exchange) return;
  // A further visit that hits overwrites this one.
  mpFound = exchange;
  mhFoundDlg = instance->mhDlg;
  instance->mbStopMarked = true;
  if (DlgRequestList* list = instance->GetRequestList()) list->Insert(DlgContext::eRequestStop, DlgContext::ePriorityHigh);
}
