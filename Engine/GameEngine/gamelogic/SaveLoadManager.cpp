#include "gamelogic/SaveLoadManager.h"

#include "render/scene/SaveIndicatorHooks.h"

namespace {

// Allocated on first use and never destroyed, so that no handle is released
// by a static destructor after the handle table has gone.
HandleLock<ResourceBundle>& Slot(int index) {
  static HandleLock<ResourceBundle>* slots = new HandleLock<ResourceBundle>[2];
  return slots[index];
}

SaveIndicatorSource* gSaveIndicator = nullptr;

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
