// The Exit node's instance (DlgNodeInstanceExit.h).
#include "dialog/dlg/DlgNodeInstanceExit.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

// Posts a single exit request when a run first steps the node, and from then on just reports that
// the node is still running.
void DlgNodeInstanceExit::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitExit(Ptr<DlgNodeInstanceExit>(this));
}

int32_t DlgNodeInstanceExit::Update() {
  BeginShortFrame();
  if (mMode == eModeEvaluate) {
    mStatus = eStatusRunning;
  } else if (mMode == eModeText) {
    if (mStatus == eStatusReady) {
      CountExecution();
    }
    mStatus = eStatusDone;
  } else if (mMode == eModeRun && mStatus == eStatusReady) {
    // The ready test keeps later updates from counting again or posting a second request.
    CountExecution();
    PushRequest(ePriorityMedium);
    mStatus = eStatusRunning;
  }
  return mStatus;
}
