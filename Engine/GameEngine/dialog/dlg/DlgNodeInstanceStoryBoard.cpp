// The StoryBoard node's instance (DlgNodeInstanceStoryBoard.h).
#include "dialog/dlg/DlgNodeInstanceStoryBoard.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"

void DlgNodeInstanceStoryBoard::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitStoryBoard(Ptr<DlgNodeInstanceStoryBoard>(this));
}

int32_t DlgNodeInstanceStoryBoard::Update() {
  BeginShortFrame();
  // Counts only while the status is still ready, in run and text modes; other modes reach done
  // without touching the execution count.
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
  }
  mStatus = eStatusDone;
  return mStatus;
}
