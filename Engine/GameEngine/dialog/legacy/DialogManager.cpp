#include "dialog/legacy/DialogManager.h"

#include <algorithm>
#include <vector>

#include "dialog/legacy/DialogInstance.h"

namespace {

PropertySet* gGlobalPropertySet = nullptr;
std::vector<DialogInstance*> gRunningInstances;  // oldest first
int32_t gCurrentDialogInstanceID = -1;

}  // namespace

Handle<PropertySet> DialogManager::GetGlobalPropertySet() {
  if (!gGlobalPropertySet) gGlobalPropertySet = new PropertySet();
  if (!gGlobalPropertySet) return Handle<PropertySet>();
  return gGlobalPropertySet->GetHandleToSelf();
}

void DialogManager::ReleaseGlobalPropertySet() {
  delete gGlobalPropertySet;
  gGlobalPropertySet = nullptr;
}

DialogInstance* DialogManager::FindDialogInstance(int32_t id) {
  if (id == -1) return nullptr;
  for (DialogInstance* instance : gRunningInstances) {
    if (instance->mID == id) return instance;
  }
  return nullptr;
}

void DialogManager::AddRunningInstance(DialogInstance* instance) {
  if (instance && std::find(gRunningInstances.begin(), gRunningInstances.end(), instance) == gRunningInstances.end())
    gRunningInstances.push_back(instance);
}

void DialogManager::RemoveRunningInstance(DialogInstance* instance) {
  std::erase(gRunningInstances, instance);
}

int32_t DialogManager::GetCurrentDialogInstanceID() { return gCurrentDialogInstanceID; }

void DialogManager::SetCurrentDialogInstanceID(int32_t id) { gCurrentDialogInstanceID = id; }
