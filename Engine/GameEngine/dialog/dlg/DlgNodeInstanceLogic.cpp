// The Logic node's instance (DlgNodeInstanceLogic.h).
#include "dialog/dlg/DlgNodeInstanceLogic.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeLogic.h"

// Executes the node's rule once, on the first step of a run, and reports done in the same update.
void DlgNodeInstanceLogic::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitLogic(Ptr<DlgNodeInstanceLogic>(this));
}

int32_t DlgNodeInstanceLogic::Update() {
  if (!BeginFullFrame()) return mStatus;
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
    if (mMode == eModeRun) {
      // Reached in run mode only, so a text look-up counts the node without triggering the rule's
      // actions.
      if (DlgNodeLogic* logic = dynamic_cast<DlgNodeLogic*>(mpNode.Get())) logic->mRule.Execute();
    }
  }
  mStatus = eStatusDone;
  return mStatus;
}
