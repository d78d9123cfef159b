// The property collector (DlgVisitorPropCollector.h).
#include "dialog/dlg/DlgVisitorPropCollector.h"

#include <new>

#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeInstance.h"

// Gathers object properties during a walk: node and child visits both pass their properties to
// Collect, which imports the chosen kind into mCollectedProps.
DlgVisitorPropCollectorFactory DlgVisitorPropCollectorFactory::sFactory;

void DlgVisitorPropCollectorFactory::CreateVisitor(Ptr<DlgContextVisitor>& out) {
  out = new (std::nothrow) DlgVisitorPropCollector;
}

// The handle is made from mKeyFilter, so that set must stay declared before mhKeyFilter.
DlgVisitorPropCollector::DlgVisitorPropCollector() : mhKeyFilter(mKeyFilter.GetHandleToSelf()) {}

// The handle is dropped while the set it refers to still exists.
DlgVisitorPropCollector::~DlgVisitorPropCollector() { mhKeyFilter.Clear(); }

void DlgVisitorPropCollector::VisitContext(Ptr<DlgContext> context) {
  ++mVisitCount;
  context = nullptr;
}

void DlgVisitorPropCollector::VisitNodeInstance(Ptr<DlgNodeInstance> instance) {
  ++mVisitCount;
  if (DlgNode* node = instance ? instance->mpNode.Get() : nullptr) Collect(node->mDlgObjectProps);
}

void DlgVisitorPropCollector::VisitChildInstance(Ptr<DlgChildInstance> instance) {
  ++mVisitCount;
  if (const Ptr<DlgChild> child = instance ? instance->GetChild() : nullptr) Collect(child->mDlgObjectProps);
}

void DlgVisitorPropCollector::Collect(DlgObjectProps& props) {
  // Asking first matters, because GetProps can create an empty set on an object that had none.
  if (!props.HasProps(mPropsKind)) return;
  PropertySet* set = props.GetProps(mPropsKind);
  if (!set) return;
  // An empty filter set is passed on as an empty handle.
  const bool filtered = mKeyFilter.GetNumKeys(false) > 0;
  mCollectedProps.ImportKeyValues(*set, true, false, filtered ? mhKeyFilter : Handle<PropertySet>(), true);
}
