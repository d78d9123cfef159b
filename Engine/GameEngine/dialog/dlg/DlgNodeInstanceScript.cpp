// The Script node's instance (DlgNodeInstanceScript.h).
#include "dialog/dlg/DlgNodeInstanceScript.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "script/ScriptManager.h"

// Starts the node's script or queues it for after the run, then holds the run only while a
// blocking script's thread is alive.
void DlgNodeInstanceScript::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitScript(Ptr<DlgNodeInstanceScript>(this));
}

int32_t DlgNodeInstanceScript::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;

  if (mStatus == eStatusReady) {
    DlgNodeScript* script = dynamic_cast<DlgNodeScript*>(mpNode.Get());
    // An existing thread is never replaced by a second one.
    if (!mpScriptThread && script && !script->mScriptText.empty()) {
      if (script->mbExecuteOnInstanceRetire) {
        AddPostExitScriptCall(script->mScriptText);
      } else {
        mpScriptThread = ScriptManager::StartThreadFromText(script->mScriptText);  // null when it does not compile
      }
    }
    // A node that is gone does not block.
    mStatus = script && script->mbBlocking ? eStatusRunning : eStatusDone;
  }
  // Also reached in the update that started the node: a blocking node with no thread, because its
  // text is empty, did not compile or was queued for retirement, is done at once instead of
  // waiting forever.
  if (mStatus == eStatusRunning && (!mpScriptThread || mpScriptThread->IsDead())) {
    mStatus = eStatusDone;
    mpScriptThread = nullptr;
  }
  return mStatus;
}
