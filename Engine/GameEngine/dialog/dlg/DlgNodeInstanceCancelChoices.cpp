// The Cancel Choices node's running instance (DlgNodeInstanceCancelChoices.h).
#include "dialog/dlg/DlgNodeInstanceCancelChoices.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"

// Withdraws the offered choices of a run in a single step. Update lets the shared frame and
// look-ahead handling go first, and only a ready instance in the run mode reaches
// CancelAllChoices, which works on the property sets shared by the run.
DlgNodeInstanceCancelChoices::DlgNodeInstanceCancelChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                           const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceCancelChoices::~DlgNodeInstanceCancelChoices() = default;

void DlgNodeInstanceCancelChoices::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitCancelChoices(Ptr<DlgNodeInstanceCancelChoices>(this));
}

int32_t DlgNodeInstanceCancelChoices::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;
  if (mStatus == eStatusReady) {
    // If the node is gone or of another kind nothing is cancelled, yet the instance still becomes
    // done, so the run is not held up.
    if (dynamic_cast<DlgNodeCancelChoices*>(mpNode.Get()))
      DlgNodeInstanceChoices::CancelAllChoices(Ptr<DlgContext>(this));
    mStatus = eStatusDone;
  }
  return mStatus;
}
