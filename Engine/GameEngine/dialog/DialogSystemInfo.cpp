/*
 * Defines the process-wide dialog settings and the check that resets the stored conflict choice
 * when a resource name is already taken.
 */
#include "dialog/DialogSystemInfo.h"

#include "dialog/legacy/DialogManager.h"
#include "handles/PropertySet.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

int32_t gDialogSystemVersion = -1;
bool gDlgNodeScriptBlockingDefault = false;

const Symbol kApplyConflictToAllKey("apply conflict to all");
const Symbol kConflictActionKey("conflict action");

bool CheckResourceConflict(const String& name) {
  Handle<PropertySet> global = DialogManager::GetGlobalPropertySet();
  PropertySet* set = global.Get();
  bool applyToAll = false;  // an absent key reads as false
  if (set) set->GetKeyValue<bool>(kApplyConflictToAllKey, &applyToAll, 1);

  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), location);
  if (!location) return false;

  // With applyToAll set, the stored choice is kept for the next conflict. Without a global set
  // there is nothing to reset, yet the conflict is still reported by the answer true.
  if (!applyToAll && set) {
    const bool applyToAllValue = false;
    const int32_t conflictAction = -1;
    set->SetKeyValue<bool>(kApplyConflictToAllKey, &applyToAllValue, true);
    set->SetKeyValue<int32_t>(kConflictActionKey, &conflictAction, true);
  }
  return true;
}
