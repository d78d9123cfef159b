// The Text node's instance (DlgNodeInstanceText.h).
#include "dialog/dlg/DlgNodeInstanceText.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

void DlgNodeInstanceText::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitText(Ptr<DlgNodeInstanceText>(this));
}

int32_t DlgNodeInstanceText::Update() {
  BeginShortFrame();
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
  }
  // Set whatever the mode or earlier status, so a single Update is enough and the flow is never
  // held at this node.
  mStatus = eStatusDone;
  return mStatus;
}
