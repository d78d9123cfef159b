// The Jump node's instance (DlgNodeInstanceJump.h).
#include "dialog/dlg/DlgNodeInstanceJump.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgRequestList.h"
#include "handles/PropertySet.h"

// Turns a Jump node into a request for the dialog instance or into a nested run, depending on the
// node's jump behaviour. Update is the driver: for a plain jump or a return it works on the
// request list shared with the run, and for execute-and-return it hands over to the organizer
// base, which calls back into GetNextNodeID for the target. Both jumping paths take their target
// from GetJumpTargetID and GetJumpDlg and can drop a hidden one through IsTargetVisible.
void DlgNodeInstanceJump::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitJump(Ptr<DlgNodeInstanceJump>(this));
}

Handle<Dlg> DlgNodeInstanceJump::GetJumpDlg() const {
  const DlgNodeJump* jump = dynamic_cast<const DlgNodeJump*>(mpNode.Get());
  if (jump && jump->mhJumpToDlg.IsLoaded()) return jump->mhJumpToDlg;
  return mhDlg;
}

// The id belongs together with the dialog from GetJumpDlg(); callers that look the node up need
// both.
DlgObjID DlgNodeInstanceJump::GetJumpTargetID() const {
  const DlgNodeJump* jump = dynamic_cast<const DlgNodeJump*>(mpNode.Get());
  return jump ? jump->ResolveTarget(mhDlg) : DlgObjID::Null;
}

bool DlgNodeInstanceJump::IsTargetVisible(const Handle<Dlg>& dlg, const DlgObjID& target,
                                          const Ptr<DlgContext>& context, bool obey) {
  Dlg* dialog = dlg.Get();
  if (!dialog || !context) return false;
  DlgNode* node = dialog->FindNode(target);
  if (!node) return false;
  // Without obey it is enough that the node exists, so no instance is made for it.
  if (!obey) return true;
  Ptr<DlgNodeInstance> probe;
  node->CreateInstance(probe, context, dlg);  // made and initialised
  // The probe serves as its own context for the test and is not stored anywhere; the run makes its
  // own instance if the jump goes ahead.
  return probe && probe->EvaluateVisibility(node, Ptr<DlgContext>(probe.get()));
}

// Called by the organizer when it starts the nested run. The target does not depend on mode, visit
// or notify, so those are ignored and repeated calls change nothing here.
void DlgNodeInstanceJump::GetNextNodeID(DlgObjID& outNode, int32_t, DlgObjID& outChild, bool, bool,
                                        Handle<Dlg>* dlg) {
  outNode = GetJumpTargetID();
  outChild = DlgObjID::Null;
  if (dlg) *dlg = GetJumpDlg();
}

void DlgNodeInstanceJump::GetActiveInstance(Ptr<DlgNodeInstance>& out) {
  out = nullptr;
  if (mExecutor.GetInstanceCount() != 1) return;
  const Ptr<DlgInstance> nested = *mExecutor.mInstances.begin();
  // Asks the nested node in turn, so a jump inside a jump is followed down to the innermost run.
  if (nested && nested->mpCurrentNodeInstance) nested->mpCurrentNodeInstance->GetActiveInstance(out);
}

int32_t DlgNodeInstanceJump::Update() {
  if (!BeginFullFrame()) return mStatus;
  DlgNodeJump* jump = dynamic_cast<DlgNodeJump*>(mpNode.Get());
  if (!jump) {
    mStatus = eStatusDone;
    return mStatus;
  }

  if (jump->mJumpBehavior == DlgNodeJump::eJumpExecuteAndReturn) {
    // Tested just before the nested run starts; once it exists, its target's visibility no longer
    // matters. A hidden target returns before the organizer has counted the node. A null target is
    // left to the organizer, which counts the node and answers done.
    if (mStatus == eStatusReady && mExecutor.GetInstanceCount() == 0) {
      const DlgObjID target = GetJumpTargetID();
      if (!target.IsNull() && jump->mVisibilityBehavior == DlgNodeJump::eObeyVisibility &&
          !IsTargetVisible(GetJumpDlg(), target, Ptr<DlgContext>(this), true)) {
        mStatus = eStatusDone;  // the hidden target is skipped
        return mStatus;
      }
    }
    mStatus = DlgNodeInstanceOrganizer::Update(Ptr<DlgNodeInstance>(this));
    return mStatus;
  }

  if (mStatus == eStatusReady) {
    CountExecution();
    if (mMode == eModeRun) MarkDiedOff(jump, Ptr<DlgContext>(this));
    if (jump->mJumpBehavior == DlgNodeJump::eReturn) {
      if (DlgRequestList* requests = GetRequestList()) requests->Insert(eRequestReturn, ePriorityLow);
      mStatus = eStatusRunning;
    } else if (jump->mJumpBehavior == DlgNodeJump::eJumpAndExecute) {
      const DlgObjID target = GetJumpTargetID();
      if (target.IsNull()) {
        // With no target a run moves on past the node, while evaluations and text look-ups stop
        // here at status 2.
        mStatus = mMode == eModeRun ? eStatusDone : eStatusRunning;
      } else {
        const bool obey = jump->mVisibilityBehavior == DlgNodeJump::eObeyVisibility;
        const Handle<Dlg> targetDlg = GetJumpDlg();
        // Even with obey false this fails when the dialog does not load or lacks the node, so no
        // request is posted for a target that cannot be found.
        if (!IsTargetVisible(targetDlg, target, Ptr<DlgContext>(this), obey)) {
          mStatus = eStatusDone;  // skipped: the run goes on after the jump
        } else {
          if (DlgRequestList* requests = GetRequestList()) {
            if (Request* request = requests->Insert(eRequestJump, ePriorityLow)) {
              request->mArgs.SetKeyValue(kJumpToNodeIDKey, &target, true);
              request->mArgs.SetKeyValue(kJumpToNodeDlgKey, &targetDlg, true);
            }
          }
          mStatus = eStatusRunning;
        }
      }
    } else {
      mStatus = eStatusRunning;
    }
  } else if (mStatus == eStatusRunning && jump->mJumpBehavior == DlgNodeJump::eReturn) {
    // Still first at the next update: nobody took the return.
    DlgRequestList* requests = GetRequestList();
    // Just a return request at the very front is withdrawn. For example, update 1 posts it and
    // sets status 2; if update 2 finds it still first, it is popped and the status becomes 3. With
    // another kind in front, the list is left alone and the node keeps waiting.
    const Request* first = requests ? requests->Front() : nullptr;
    if (first && first->mKind == eRequestReturn) {
      requests->PopFront();
      mStatus = eStatusDone;
    }
  }
  return mStatus;
}
