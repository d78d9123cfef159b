// The node-instance organizer (DlgNodeInstanceOrganizer.h).
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeInstance.h"

namespace {

constexpr int32_t kOrganizerReady = 1;
constexpr int32_t kOrganizerRunning = 2;
constexpr int32_t kOrganizerDone = 3;

}  // namespace

int32_t DlgNodeInstanceOrganizer::Update(const Ptr<DlgNodeInstance>& composite) {
  if (!composite) return kOrganizerDone;
  int32_t status = composite->GetStatus();
  bool started = false;
  if (status == kOrganizerReady) {
    const int32_t mode = composite->mMode;
    const bool counts = mode == DlgContext::eModeRun || mode == DlgContext::eModeText;
    if (counts) {
      if (const DlgNode* node = composite->mpNode.Get()) composite->IncrementExecutionCount(node->GetID());
    }
    DlgObjID next;
    DlgObjID child;
    Handle<Dlg> dlg(composite->mhDlg);
    GetNextNodeID(next, mode, child, true, counts, &dlg);
    if (next.IsNull()) {
      status = kOrganizerDone;
    } else {
      const Handle<Dlg> previous(composite->mhDlg);
      composite->SetDlg(dlg);
      const int32_t id = mExecutor.RunDialog(Ptr<DlgContext>(composite), next, true);
      composite->SetDlg(previous);
      started = true;
      const Ptr<DlgInstance> run = id == -1 ? Ptr<DlgInstance>() : mExecutor.FindInstance(id);
      // A chain that could not start counts as done, so the outer run goes on.
      if (!run || run->mState == DlgInstance::eState_Finished) {
        status = kOrganizerDone;
      } else if (run->mState == DlgInstance::eState_Running || run->mState == DlgInstance::eState_Stopped) {
        // A chain stopped after its first node posted an exit for the outer
        // run: keep control until that run acts on it.
        status = kOrganizerRunning;
      }
    }
  }
  if (status == kOrganizerRunning) {
    if (mExecutor.GetInstanceCount() > 0 && !started) mExecutor.Update();
    if (mExecutor.GetInstanceCount() == 0) status = kOrganizerDone;
  }
  return status;
}
