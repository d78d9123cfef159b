// The Wait node's instance (DlgNodeInstanceWait.h).
#include "dialog/dlg/DlgNodeInstanceWait.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeWait.h"

// The cast yields null when the node is gone or is of another kind, and the condition set is then
// built from that null.
DlgNodeInstanceWait::DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                         const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node), DlgConditionSetInstance(dynamic_cast<DlgNodeWait*>(node.Get())) {}

void DlgNodeInstanceWait::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitWait(Ptr<DlgNodeInstanceWait>(this));
}

void DlgNodeInstanceWait::Pause() { DlgConditionSetInstance::Pause(); }

void DlgNodeInstanceWait::Resume() { DlgConditionSetInstance::Resume(); }

int32_t DlgNodeInstanceWait::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;
  if (mStatus == eStatusReady) mStatus = eStatusRunning;
  // Tested in the same Update that turned ready into running, so conditions that already hold cost
  // no extra step; otherwise the status stays running and the next Update evaluates again.
  if (mStatus == eStatusRunning && DlgConditionSetInstance::Evaluate(Ptr<DlgContext>(this))) mStatus = eStatusDone;
  return mStatus;
}
