#include "dialog/legacy/DialogManager.h"

namespace {

PropertySet* gGlobalPropertySet = nullptr;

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
