// The Idle node's instance (DlgNodeInstanceIdle.h).
#include "dialog/dlg/DlgNodeInstanceIdle.h"

#include "chore/IdleInstance.h"
#include "chore/IdleManager.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeIdle.h"

namespace {

// Puts the node's idle into its slot in a single step, then reports done whether or not a group or
// slot was found.
constexpr float kIdleDefaultTime = -1.0f;          // the slot's own transition time

}  // namespace

void DlgNodeInstanceIdle::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitIdle(Ptr<DlgNodeInstanceIdle>(this));
}

int32_t DlgNodeInstanceIdle::Update() {
  if (!BeginFullFrame()) return mStatus;
  if (mStatus == eStatusReady && (mMode == eModeRun || mMode == eModeText)) {
    CountExecution();
    // A text look-up leaves this null, so it is counted but never reaches the idle manager.
    DlgNodeIdle* idle = mMode == eModeRun ? dynamic_cast<DlgNodeIdle*>(mpNode.Get()) : nullptr;
    if (IdleGroup* group = idle ? IdleManager::Get().GetGroup(GetName(), true) : nullptr) {
      if (IdleInstance* slot = group->GetIdleInstance(idle->mIdleSlot)) {
        // Style and time are overridden independently: a node that overrides just the time still
        // plays with eStyle_Default, and one that overrides just the style passes -1 as its time.
        const int32_t style =
            idle->mOverrideOptionStyle == DlgNodeIdle::eOverride ? idle->mTransitionStyleOverride : IdleTransitionSettings::eStyle_Default;
        const float time =
            idle->mOverrideOptionTime == DlgNodeIdle::eOverride ? idle->mTransitionTimeOverride : kIdleDefaultTime;
        slot->Play(idle->mhIdle, style, time);
      }
    }
  }
  mStatus = eStatusDone;
  return mStatus;
}
