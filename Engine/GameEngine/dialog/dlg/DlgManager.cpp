// The node-dialog manager's start-up and shutdown (DlgManager.h).
#include "dialog/dlg/DlgManager.h"

#include <new>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgCallbacks.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgNodeChainContext.h"

DlgManager* DlgManager::spManager = nullptr;

void DlgManager::Startup() {
  if (spManager || !Dlg::Is20SystemEnabled()) return;
  spManager = new (std::nothrow) DlgManager();
  if (!spManager) return;
  DlgNodeChainContext::RegisterContexts();
  DlgDownstreamVisibilityConditions::InitNodeTypeMasks();
  RegisterDlgClasses();
  spManager->mbStarted = true;
}

void DlgManager::Shutdown() {
  if (!spManager || !spManager->mbStarted) return;
  gDlgChoicesAvailableCallbacks.Clear();
  gDlgChoicesChangedCallbacks.Clear();
  gDlgDialogBeginCallbacks.Clear();
  gDlgDialogEndCallbacks.Clear();
  gDlgNodeBeginCallbacks.clear();
  gDlgNodeEndCallbacks.clear();
  ClearDlgClasses();
  spManager->mbStarted = false;
  delete spManager;
  spManager = nullptr;
}

DlgManager* DlgManager::Get() { return spManager; }
