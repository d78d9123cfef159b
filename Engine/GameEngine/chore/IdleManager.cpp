// The idle manager and idle groups (IdleManager.h).
#include "chore/IdleManager.h"

#include <vector>

#include "chore/IdleInstance.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"

// --- IdleGroup ------------------------------------------------------------------------------------

IdleGroup::~IdleGroup() { RemoveAllIdleInstances(); }

IdleInstance* IdleGroup::FindIdleInstance(int32_t slot) const {
  const auto found = mIdleInstances.find(slot);
  return found == mIdleInstances.end() ? nullptr : found->second.get();
}

IdleInstance* IdleGroup::CreateIdleInstance(int32_t slot) {
  // An occupied slot is refused rather than overwritten: the map's Ptr keeps no count on an
  // instance (its PtrRefCountHook is empty), so replacing the entry would leave the old instance
  // undeleted.
  if (FindIdleInstance(slot)) return nullptr;
  auto* instance = new IdleInstance(slot);
  mIdleInstances[slot] = instance;
  return instance;
}

IdleInstance* IdleGroup::GetIdleInstance(int32_t slot) {
  if (IdleInstance* instance = FindIdleInstance(slot)) return instance;
  return CreateIdleInstance(slot);
}

bool IdleGroup::RemoveIdleInstance(int32_t slot) {
  const auto found = mIdleInstances.find(slot);
  if (found == mIdleInstances.end()) return false;
  // The pointer is taken before the erase, which invalidates the iterator. The entry goes before
  // the delete, so a lookup made while the dying instance stops its controllers finds an empty
  // slot and not a half-destroyed object.
  IdleInstance* instance = found->second.get();
  mIdleInstances.erase(found);
  delete instance;
  return true;
}

void IdleGroup::RemoveAllIdleInstances() {
  // The slot numbers are copied first because RemoveIdleInstance erases from the map that would
  // otherwise be being walked.
  std::vector<int32_t> slots;
  for (const auto& [slot, instance] : mIdleInstances) slots.push_back(slot);
  for (int32_t slot : slots) RemoveIdleInstance(slot);
}

int32_t IdleGroup::CountActiveInstances() const {
  int32_t count = 0;
  for (const auto& [slot, instance] : mIdleInstances) {
    if (instance && instance->IsActive()) ++count;
  }
  return count;
}

void IdleGroup::StopAll(int32_t style, float time) {
  std::vector<int32_t> slots;
  for (const auto& [slot, instance] : mIdleInstances) slots.push_back(slot);
  for (int32_t slot : slots) {
    // Each slot is looked up afresh, so one whose instance went away during an earlier Stop is
    // skipped.
    if (IdleInstance* instance = FindIdleInstance(slot)) instance->Stop(style, time);
  }
}

// --- IdleManager ----------------------------------------------------------------------------------

namespace {
IdleManager gIdleManager;
}  // namespace

IdleManager& IdleManager::Get() { return gIdleManager; }

IdleManager::~IdleManager() { RemoveAllGroups(); }

IdleGroup* IdleManager::FindGroup(const Symbol& name) const {
  const auto found = mIdleGroups.find(name);
  return found == mIdleGroups.end() ? nullptr : found->second.get();
}

IdleGroup* IdleManager::GetOrCreateGroup(const Symbol& name) {
  if (IdleGroup* group = FindGroup(name)) return group;
  auto* group = new IdleGroup();
  mIdleGroups[name] = group;
  return group;
}

IdleGroup* IdleManager::GetGroup(const Symbol& name, bool create) {
  IdleGroup* group = FindGroup(name);
  // Groups as (group || !create) ? group : ..., so a missing name with create false gives null and
  // adds nothing to the map.
  return group || !create ? group : GetOrCreateGroup(name);
}

bool IdleManager::RemoveGroup(const Symbol& name) {
  const auto found = mIdleGroups.find(name);
  if (found == mIdleGroups.end()) return false;
  IdleGroup* group = found->second.get();
  mIdleGroups.erase(found);
  delete group;
  return true;
}

void IdleManager::RemoveAllGroups() {
  std::vector<Symbol> names;
  for (const auto& [name, group] : mIdleGroups) names.push_back(name);
  for (const Symbol& name : names) RemoveGroup(name);
}

void IdleManager::Update() {
  std::vector<Symbol> idle;
  for (const auto& [name, group] : mIdleGroups) {
    // A new group counts as idle until one of its instances is active, so a pointer from
    // GetOrCreateGroup lasts only up to the next Update unless something is started in the group
    // first.
    if (!group || group->CountActiveInstances() == 0) idle.push_back(name);
  }
  // Looked up again: deleting one group stops controllers, which may change
  // the others.
  for (const Symbol& name : idle) RemoveGroup(name);
}

bool IdleManager::WriteDefaultProjectProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  for (int32_t slot = 1; slot <= IdleSlots::kSlotCount; ++slot) {
    IdleSlotDefaults defaults;
    // Takes the place of the class default of 100, which still applies where a slot has no stored
    // defaults. The transition times and styles keep the struct's 0.25 s and eased.
    defaults.mBasePriority = -998;
    // The friendly names run one behind the slot numbers: slot 2 is "Idle Slot 1" and slot 11 is
    // "Idle Slot 10".
    defaults.mSlotFriendlyName =
        Symbol(slot == 1 ? String("Background Slot") : String::Format("Idle Slot %d", static_cast<int>(slot - 1)));
    set.SetKeyValue<IdleSlotDefaults>(Symbol(IdleSlots::GetSlotKey(slot)), &defaults, true);
  }
  return WritePropertySetToLocation(location, String("project_idle.prop"), set);
}
