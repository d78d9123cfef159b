// The Start node's instance (DlgNodeInstanceStart.h).
#include "dialog/dlg/DlgNodeInstanceStart.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "resources/PreloadPackage.h"

void DlgNodeInstanceStart::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitStart(Ptr<DlgNodeInstanceStart>(this));
}

int32_t DlgNodeInstanceStart::Update() {
  BeginShortFrame();
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    const DlgNode* node = mpNode.Get();
    if (node) IncrementExecutionCount(node->mDlgObjID);
    Dlg* dlg = mMode == eModeRun && node ? mhDlg.Get() : nullptr;
    // From this node on: no time offset, no window, the lowest priority.
    if (PreloadPackage::RuntimeDataDialog* preload = dlg ? dlg->mhPreloadData.Get() : nullptr) {
      preload->Preload(node->mDlgObjID, 0.0f, 0.0f, -1);
    }
  }
  mStatus = eStatusDone;
  return mStatus;
}
