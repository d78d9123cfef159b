// The node-dialog manager (DlgManager.h).
#include "dialog/dlg/DlgManager.h"

#include <new>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgNodeChainContext.h"

Callbacks DlgManager::sDialogBeginCallbacks;
Callbacks DlgManager::sDialogEndCallbacks;
Callbacks DlgManager::sChoicesAvailableCallbacks;
Callbacks DlgManager::sChoicesChangedCallbacks;
Map<int32_t, String> DlgManager::sNodeBeginCallbacks;
Map<int32_t, String> DlgManager::sNodeEndCallbacks;
DlgManager* DlgManager::spManager = nullptr;

DlgManager::DlgManager() { mFlags = eDlgExecutorFlag_Root | eDlgExecutorFlag_Evaluating; }

DlgManager::~DlgManager() = default;

void DlgManager::Create() {
  if (spManager || !Dlg::Is20SystemEnabled()) return;
  spManager = new (std::nothrow) DlgManager();
  if (!spManager) return;
  DlgNodeChainContext::RegisterContexts();
  DlgDownstreamVisibilityConditions::InitNodeTypeMasks();
  RegisterDlgClasses();
  spManager->mbInitialised = true;
}

void DlgManager::Destroy() {
  if (!spManager || !spManager->mbInitialised) return;
  ClearCallbacks();
  spManager->RemoveAllInstances();
  ClearDlgClasses();
  spManager->mbInitialised = false;
  delete spManager;
  spManager = nullptr;
}

DlgManager* DlgManager::Get() { return spManager; }

void DlgManager::ClearCallbacks() {
  sChoicesAvailableCallbacks.Clear();
  sChoicesChangedCallbacks.Clear();
  sDialogBeginCallbacks.Clear();
  sDialogEndCallbacks.Clear();
  sNodeBeginCallbacks.clear();
  sNodeEndCallbacks.clear();
}

void DlgManager::PeriodicUpdate() {}  // TODO(rt)
void DlgManager::StopAllAndResetRemap() {}  // TODO(rt)
void DlgManager::ClearRuntimeState() {}  // TODO(rt)
void DlgManager::ProcessStopCommands() {}  // TODO(rt)

void DlgManager::Stop(int32_t id, bool now, bool fireEndCallbacks) {
  DlgExecutor::Stop(id, now, fireEndCallbacks);  // TODO(rt): queue while updating
}
void DlgManager::OnInstanceStarted(const Ptr<DlgInstance>&) {}  // TODO(rt)
void DlgManager::OnInstanceRemoved(const Ptr<DlgInstance>&) {}  // TODO(rt)
bool DlgManager::CanStart(DlgVisibilityConditionsOwnerInstance*, DlgVisibilityConditionsOwner*,
                          const Ptr<DlgContext>&) {
  return true;
}
void DlgManager::OnContextNotice(Ptr<DlgContext>, int32_t, int32_t) {}
