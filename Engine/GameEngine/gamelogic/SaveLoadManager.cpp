#include "gamelogic/SaveLoadManager.h"

#include "containers/Map.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "render/scene/SaveIndicatorHooks.h"

namespace {

// Allocated on first use and never destroyed, so that no handle is released
// by a static destructor after the handle table has gone.
HandleLock<ResourceBundle>& Slot(int index) {
  static HandleLock<ResourceBundle>* slots = new HandleLock<ResourceBundle>[2];
  return slots[index];
}

SaveIndicatorSource* gSaveIndicator = nullptr;

// The run-time property sets by name: each set is this manager's (registered
// in the handle table, not owned by it). Allocated on first use and never
// destroyed, like the bundle slots.
struct RuntimeSet {
  PropertySet* mpSet = nullptr;
  Handle<PropertySet> mHandle;
};
Map<String, RuntimeSet>& RuntimeSets() {
  static auto* sets = new Map<String, RuntimeSet>;
  return *sets;
}

// Bundle writes (resources/) ask for the source bundle and the promotion
// through these hooks, installed once this manager is given a bundle: before
// that, their answers without it (no source, nothing to promote) are its own.
Handle<ResourceBundle> SourceBundle() { return SaveLoadManager::GetSourceBundle(); }
bool PromoteSecondBundle() { return SaveLoadManager::PromoteSecondBundle(); }
constexpr ResourceBundle::SaveBundleHooks kBundleHooks = {&SourceBundle, &PromoteSecondBundle};

void InstallBundleHooks() { ResourceBundle::SetSaveBundleHooks(&kBundleHooks); }

}  // namespace

Handle<ResourceBundle> SaveLoadManager::GetSourceBundle() { return Handle<ResourceBundle>(Slot(0)); }

void SaveLoadManager::SetSourceBundle(const HandleBase& bundle) {
  InstallBundleHooks();
  Slot(0) = bundle;
}

Handle<ResourceBundle> SaveLoadManager::GetSecondBundle() { return Handle<ResourceBundle>(Slot(1)); }

void SaveLoadManager::SetSecondBundle(const HandleBase& bundle) {
  InstallBundleHooks();
  Slot(1) = bundle;
}

bool SaveLoadManager::PromoteSecondBundle() {
  HandleLock<ResourceBundle>& second = Slot(1);
  HandleObjectInfo* record = second.GetHandleObjectInfo();
  if (!record || !record->mpObject) return false;
  Slot(0) = second;  // the lock moves with the handle
  second = HandleBase::kNullHandle;
  return true;
}

void SaveLoadManager::Shutdown() {
  Slot(0) = HandleBase::kNullHandle;
  Slot(1) = HandleBase::kNullHandle;
  Map<String, RuntimeSet>& sets = RuntimeSets();
  for (auto& [name, entry] : sets) {
    delete entry.mpSet;  // first: a set that handed out a handle to itself detaches from its record
    entry.mHandle.Clear();
  }
  sets.clear();
}

Handle<PropertySet> SaveLoadManager::GetRuntimeProperties(const String& name) {
  Map<String, RuntimeSet>& sets = RuntimeSets();
  const auto found = sets.find(name);
  if (found != sets.end()) return found->second.mHandle;
  HandleTable* table = HandleTable::Get();
  if (!table) return Handle<PropertySet>();
  auto* set = new PropertySet;
  set->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  const Handle<PropertySet> handle(
      table->CreateHandleForObject(set, GetTypeDescription<PropertySet>(), false, Symbol(name)));
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || record->mpObject != set) {
    delete set;
    return Handle<PropertySet>();
  }
  record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  RuntimeSet& entry = sets[name];
  entry.mpSet = set;
  entry.mHandle = handle;
  return handle;
}

bool SaveLoadManager::IsSaveIndicatorVisible() { return gSaveIndicator && gSaveIndicator->IsVisible(); }

void SaveLoadManager::DrawSaveIndicator(RenderPass* pass) {
  if (gSaveIndicator && pass) gSaveIndicator->Draw(pass);
}

void SaveLoadManager::SetSaveIndicatorSource(SaveIndicatorSource* source) { gSaveIndicator = source; }

void InstallSaveIndicatorHooks() {
  SaveIndicatorHooks& hooks = GetSaveIndicatorHooks();
  hooks.mpIsVisible = &SaveLoadManager::IsSaveIndicatorVisible;
  hooks.mpDraw = &SaveLoadManager::DrawSaveIndicator;
}
