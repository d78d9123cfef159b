// The Cancel Choices node's running instance (DlgNodeInstanceCancelChoices.h).
#include "dialog/dlg/DlgNodeInstanceCancelChoices.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"

DlgNodeInstanceCancelChoices::DlgNodeInstanceCancelChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                           const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceCancelChoices::~DlgNodeInstanceCancelChoices() = default;

void DlgNodeInstanceCancelChoices::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitCancelChoices(Ptr<DlgNodeInstanceCancelChoices>(this));
}

int32_t DlgNodeInstanceCancelChoices::Update() {
  if (!BeginFullFrame()) return mStatus;
  DlgNode* node = mpNode.Get();
  if (mMode == eModeEvaluate) {
    mStatus = 3;
  } else if (mMode == eModeText) {
    if (mStatus == 1 && node) IncrementExecutionCount(node->GetID());
    mStatus = 3;
  } else if (mStatus == 1) {
    if (node) IncrementExecutionCount(node->GetID());
    if (dynamic_cast<DlgNodeCancelChoices*>(node)) DlgNodeInstanceChoices::CancelAllChoices(Ptr<DlgContext>(this));
    mStatus = 3;
  }
  return mStatus;
}
