// The Notes node's instance (DlgNodeInstanceNotes.h).
#include "dialog/dlg/DlgNodeInstanceNotes.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

// Has no effect on a run beyond its execution count and is done after one update.
void DlgNodeInstanceNotes::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitNotes(Ptr<DlgNodeInstanceNotes>(this));
}

int32_t DlgNodeInstanceNotes::Update() {
  BeginShortFrame();
  // An evaluation skips the count but still ends with status done.
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
  }
  mStatus = eStatusDone;
  return mStatus;
}
