// The Marker node's instance (DlgNodeInstanceMarker.h).
#include "dialog/dlg/DlgNodeInstanceMarker.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

// Passes control straight through: it is done after one update and posts no request.
void DlgNodeInstanceMarker::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitMarker(Ptr<DlgNodeInstanceMarker>(this));
}

int32_t DlgNodeInstanceMarker::Update() {
  BeginShortFrame();
  // The ready test keeps a repeated update from counting the node twice.
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
  }
  mStatus = eStatusDone;
  return mStatus;
}
