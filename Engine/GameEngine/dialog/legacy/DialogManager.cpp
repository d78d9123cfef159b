#include "dialog/legacy/DialogManager.h"

#include <climits>
#include <string>

#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogItem.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogResource.h"
#include "dialog/legacy/DialogRunScope.h"
#include "dialog/legacy/DialogUI.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/FunctionBase.h"
#include "script/ScriptManager.h"

Map<int32_t, DialogInstance*> DialogManager::mInstances;
Map<int32_t, DialogManager::Pending> DialogManager::mPending;
DCArray<String> DialogManager::mStateKeysToPrune;
int32_t DialogManager::mStartID = -1;
DialogInstance* DialogManager::mpStartInstance = nullptr;
String DialogManager::mStartDialogName;
String DialogManager::mStartBranchName;
bool DialogManager::mbStartContinues = false;
uint32_t DialogManager::mBehaviorFlags = 0;
int32_t DialogManager::mCurrentID = -1;
int32_t DialogManager::mNextID = 1;
int32_t DialogManager::mPlayingInstanceID = -1;
Map<String, String> DialogManager::mChoreAgentRemap;
String DialogManager::mExchangeRepeatedCallback;

namespace {

const char kRuntimeStateName[] = "runtime_dialog_logic.prop";

PropertySet* gGlobalPropertySet = nullptr;

// The id after this one, 1 after the largest.
int32_t FollowingInstanceID(int32_t id) { return id == INT_MAX ? 1 : id + 1; }

bool InstanceRunsSoloItem(const DialogInstance* instance) {
  return instance && instance->mpSoloItemInstance != nullptr;
}

}  // namespace

// --- Lifetime and frame -----------------------------------------------------------------------

void DialogManager::Update() {
  if (Dlg::Is20SystemEnabled()) return;

  // Prune the state sets that element instances left without own keys.
  if (mStateKeysToPrune.GetSize() > 0) {
    Handle<PropertySet> state = GetRuntimeState();
    if (PropertySet* set = state.Get()) {
      for (int32_t i = 0; i < mStateKeysToPrune.GetSize(); ++i) {
        const Symbol key(mStateKeysToPrune[i]);
        PropertySet* embedded = set->GetKeyValuePtr<PropertySet>(key, false);
        if (embedded && embedded->GetNumKeys(false) == 0) set->RemoveKey(key);
      }
    }
    mStateKeysToPrune.ClearElements();
  }

  // Advance every running instance; remember the finished ones. The ids are
  // taken first and looked up again: what an instance calls back may stop,
  // clear or request others (each update keeps what it deletes meanwhile
  // until it returns).
  DCArray<int32_t> ids;
  for (const auto& entry : mInstances) ids.Add(entry.first);
  Map<int32_t, DialogInstance*> finished;
  for (int32_t i = 0; i < ids.GetSize(); ++i) {
    auto found = mInstances.find(ids[i]);
    if (found == mInstances.end()) continue;
    DialogInstance* instance = found->second;
    if (!instance) {
      if (ids[i] == mCurrentID) mCurrentID = -1;
      continue;
    }
    instance->Update();
    found = mInstances.find(ids[i]);
    if (found != mInstances.end() && found->second == instance && instance->mbFinished) finished[ids[i]] = instance;
  }
  for (const auto& entry : finished) mInstances.erase(entry.first);

  for (const auto& entry : finished) {
    const int32_t id = entry.first;
    const bool spoken = entry.second->IsSpoken();
    // A request to continue the finished instance goes with it.
    if (mStartID == id && mbStartContinues) DropStartRequest();
    DialogRunScope::Delete(entry.second);
    if (id == mCurrentID) mCurrentID = -1;
    if (spoken) DialogUI::CallDlgEnd(id);
    DialogUI::StopTimedTexts(id);
  }

  StartRequested();
}

void DialogManager::StartRequested() {
  // The instances started here stay allocated until every begin has returned.
  const DialogRunScope scope;
  if (mStartID != -1) {
    const int32_t id = mStartID;
    DialogInstance* instance = mpStartInstance;
    const String dialogName = mStartDialogName;
    const String branchName = mStartBranchName;
    const bool continues = mbStartContinues;
    // The request is taken before anything is called back, so a callback that
    // stops or replaces it finds the instance running, never half started.
    DropStartRequest();
    if (!continues) {
      mInstances[id] = instance;
    } else {
      // A continued instance must still be the one running under its id.
      auto running = mInstances.find(id);
      if (running == mInstances.end() || running->second != instance) instance = nullptr;
    }
    if (instance) {
      mCurrentID = id;
      DialogUI::CallDlgBegin(id);
      if (GetInstance(id) == instance && !instance->mbFinished) instance->StartDialog(dialogName, branchName);
    }
  }

  // The ids waiting now start; what a begin callback requests waits for the
  // next update, and what it stops or clears is not started.
  DCArray<int32_t> ids;
  for (const auto& entry : mPending) ids.Add(entry.first);
  for (int32_t i = 0; i < ids.GetSize(); ++i) {
    auto found = mPending.find(ids[i]);
    if (found == mPending.end()) continue;
    const int32_t id = found->first;
    DialogInstance* instance = found->second.mpInstance;
    const String itemName = found->second.mItemName;
    mPending.erase(found);
    if (!instance) continue;
    mInstances[id] = instance;
    DialogResource* resource = instance->mhDialogResource.Get();
    Ptr<DialogItem> item = resource ? resource->FindSoloItemByName(itemName, false) : Ptr<DialogItem>();
    if (!item || item->mbSpoken) DialogUI::CallDlgBegin(id);
    if (GetInstance(id) == instance && !instance->mbFinished) instance->StartSoloItem(itemName);
  }
}

void DialogManager::DropStartRequest() {
  mStartID = -1;
  mpStartInstance = nullptr;
  mStartDialogName = String();
  mStartBranchName = String();
  mbStartContinues = false;
}

void DialogManager::Clear(bool releaseWaiters) {
  // Called from a callback, the instances whose step is running stay
  // allocated until that step returns; nothing finds them any more.
  const DialogRunScope scope;
  Map<int32_t, DialogInstance*> running;
  running.swap(mInstances);
  Map<int32_t, Pending> pending;
  pending.swap(mPending);
  DialogInstance* start = mpStartInstance;
  const bool startRuns = mbStartContinues;
  mStartID = -1;
  mpStartInstance = nullptr;
  mStartDialogName = String();
  mStartBranchName = String();
  mbStartContinues = false;
  mCurrentID = -1;
  mChoreAgentRemap.clear();
  DCArray<DialogInstance*> cleared;
  for (auto& entry : running) cleared.Add(entry.second);
  // A continuing request names an instance of the running map: deleted there.
  if (!startRuns && start) cleared.Add(start);
  for (auto& entry : pending) cleared.Add(entry.second.mpInstance);
  // The waiters are woken once everything is off the lists: what they start
  // belongs to the world after the clear.
  if (releaseWaiters) {
    for (DialogInstance* instance : cleared)
      if (instance) instance->Finish();
  }
  for (DialogInstance* instance : cleared) DialogRunScope::Delete(instance);
}

void DialogManager::DiscardRequest(DialogInstance* instance) {
  if (!instance) return;
  instance->Finish();
  DialogRunScope::Delete(instance);
}

void DialogManager::Shutdown() {
  Clear();
  Handle<PropertySet> state = GetRuntimeState();
  if (PropertySet* set = state.Get()) set->ClearAll();
}

void DialogManager::ClearRuntimeState() {
  Handle<PropertySet> state = GetRuntimeState();
  if (PropertySet* set = state.Get()) set->ClearAll();
}

void DialogManager::QueueStateKeyPrune(const String& keyName) { mStateKeysToPrune.Add(keyName); }

// --- Requests ---------------------------------------------------------------------------------

int32_t DialogManager::RunDialog(const Handle<DialogResource>& resource, const String& name,
                                 const String& branchName) {
  if (!resource.IsLoaded()) return -1;
  DialogResource* res = resource.Get();
  const bool isDialog = static_cast<bool>(res->FindDialogByName(name));
  const bool isSoloItem = static_cast<bool>(res->FindSoloItemByName(name, false));
  if (isDialog == isSoloItem) return -1;

  const int32_t id = NextInstanceID();
  auto* instance = new DialogInstance(resource, new FunctionImpl<void (*)(int32_t)>(&DialogUI::CallNewChoice));
  instance->mInstanceID.mID = id;

  if (isDialog) {
    if (mCurrentID > 0 && GetInstance(mCurrentID)) Stop(mCurrentID);
    // A request waiting from earlier in this frame is replaced and never
    // starts; its instance goes now (unless it continues a running one),
    // once the new request has taken its place.
    DialogInstance* replaced = mStartID != -1 && !mbStartContinues ? mpStartInstance : nullptr;
    mStartID = id;
    mpStartInstance = instance;
    mStartDialogName = name;
    mStartBranchName = branchName;
    mbStartContinues = false;
    DiscardRequest(replaced);
  } else {
    Pending& entry = mPending[id];
    entry.mpInstance = instance;
    entry.mItemName = name;
    entry.mBranchName = String();
  }
  return id;
}

bool DialogManager::Continue(int32_t id, const String& dialogName, const String& branchName) {
  auto found = mInstances.find(id);
  if (found == mInstances.end()) return false;
  DialogInstance* instance = found->second;
  if (instance && instance->GetActiveDialogInstance() && id == mCurrentID &&
      instance->GetActiveDialogName().EqualsIgnoreCase(dialogName))
    return true;
  DialogInstance* replaced = mStartID != -1 && !mbStartContinues && mpStartInstance != instance ? mpStartInstance : nullptr;
  mStartID = id;
  mpStartInstance = instance;
  mStartDialogName = dialogName;
  mStartBranchName = branchName;
  mbStartContinues = true;
  DiscardRequest(replaced);
  return true;
}

bool DialogManager::Stop(int32_t id) {
  auto running = mInstances.find(id);
  if (running != mInstances.end()) {
    if (running->second) running->second->Finish();
    return true;
  }
  if (id != -1 && id == mStartID) {
    DialogInstance* instance = mpStartInstance;
    const bool continues = mbStartContinues;
    DropStartRequest();
    if (!continues) DiscardRequest(instance);
    return true;
  }
  auto pending = mPending.find(id);
  if (pending != mPending.end()) {
    DialogInstance* instance = pending->second.mpInstance;
    mPending.erase(pending);
    DiscardRequest(instance);
    return true;
  }
  return false;
}

void DialogManager::StopAll() {
  // Finishing calls script waiters, which may change the map: walk a copy of the ids.
  DCArray<int32_t> ids;
  for (const auto& entry : mInstances) ids.Add(entry.first);
  for (int32_t i = 0; i < ids.GetSize(); ++i) {
    auto found = mInstances.find(ids[i]);
    if (found != mInstances.end() && found->second) found->second->Finish();
  }
  if (mStartID != -1) {
    // A continue request names a running instance, which stays in the map.
    DialogInstance* start = mbStartContinues ? nullptr : mpStartInstance;
    DropStartRequest();
    DiscardRequest(start);
  }
  Map<int32_t, Pending> pending;
  pending.swap(mPending);
  for (auto& entry : pending) DiscardRequest(entry.second.mpInstance);
}

// --- Queries ----------------------------------------------------------------------------------

DialogInstance* DialogManager::GetInstance(int32_t id) {
  auto running = mInstances.find(id);
  if (running != mInstances.end()) return running->second;
  if (id != -1 && id == mStartID) return mpStartInstance;
  auto pending = mPending.find(id);
  if (pending != mPending.end()) return pending->second.mpInstance;
  return nullptr;
}

int32_t DialogManager::GetInstanceID(const DialogInstance* instance) {
  if (!instance) return -1;
  for (const auto& entry : mInstances)
    if (entry.second == instance) return entry.first;
  if (mStartID != -1 && mpStartInstance == instance) return mStartID;
  for (const auto& entry : mPending)
    if (entry.second.mpInstance == instance) return entry.first;
  return -1;
}

DialogInstance* DialogManager::GetCurrentInstance() {
  if (mCurrentID <= 0) return nullptr;
  auto found = mInstances.find(mCurrentID);
  return found == mInstances.end() ? nullptr : found->second;
}

bool DialogManager::IsAnyRunning() { return !mInstances.empty() || mStartID != -1 || !mPending.empty(); }

bool DialogManager::IsPendingSoloItem(int32_t id) { return mPending.find(id) != mPending.end(); }

Ptr<DialogItem> DialogManager::GetPendingSoloItem(int32_t id) {
  auto found = mPending.find(id);
  if (found == mPending.end() || !found->second.mpInstance) return Ptr<DialogItem>();
  DialogResource* resource = found->second.mpInstance->mhDialogResource.Get();
  if (!resource) return Ptr<DialogItem>();
  return resource->FindSoloItemByName(found->second.mItemName, true);
}

void DialogManager::GetSoloItemInstanceIDs(DCArray<int32_t>& ids) {
  ids.ClearElements();
  for (const auto& entry : mInstances)
    if (InstanceRunsSoloItem(entry.second)) ids.Add(entry.first);
}

int32_t DialogManager::CountSoloItemInstances() {
  int32_t count = 0;
  for (const auto& entry : mInstances)
    if (InstanceRunsSoloItem(entry.second)) ++count;
  return count;
}

int32_t DialogManager::GetActiveInstanceID() {
  if (mCurrentID > 0) return mCurrentID;
  int32_t only = -1;
  int32_t count = 0;
  for (const auto& entry : mInstances) {
    if (!InstanceRunsSoloItem(entry.second)) continue;
    only = entry.first;
    ++count;
  }
  return count == 1 ? only : -1;
}

// --- Lines and state --------------------------------------------------------------------------

void DialogManager::AdvanceCurrentLine(int32_t id) {
  auto found = mInstances.find(id);
  if (found == mInstances.end() || !found->second) return;
  if (DialogItemInstance* item = found->second->GetActiveItemInstance()) item->AdvanceLine();
}

void DialogManager::AdvanceAllCurrentLines() {
  for (const auto& entry : mInstances) {
    if (!entry.second) continue;
    if (DialogItemInstance* item = entry.second->GetActiveItemInstance()) item->AdvanceLine();
  }
}

void DialogManager::SetChoreAgentRemap(const Map<String, String>& remap) { mChoreAgentRemap = remap; }

void DialogManager::SetExchangeRepeatedCallback(const String& functionName) {
  mExchangeRepeatedCallback = functionName;
}

void DialogManager::CallExchangeRepeatedCallback(uint32_t id) {
  if (mExchangeRepeatedCallback.empty()) return;
  // Only the registered name and a decimal number go into the chunk.
  String text = mExchangeRepeatedCallback;
  text += "(";
  text += std::to_string(id).c_str();
  text += ")";
  ScriptManager::DoString(text);
}

Handle<PropertySet> DialogManager::GetRuntimeState() {
  return SaveLoadManager::GetRuntimeProperties(String(kRuntimeStateName));
}

int32_t DialogManager::NextInstanceID() {
  int32_t candidate = mNextID > 0 ? mNextID : 1;
  while (mInstances.find(candidate) != mInstances.end()) candidate = FollowingInstanceID(candidate);
  mNextID = FollowingInstanceID(candidate);
  return candidate;
}

// --- The global property set ------------------------------------------------------------------

Handle<PropertySet> DialogManager::GetGlobalPropertySet() {
  if (!gGlobalPropertySet) gGlobalPropertySet = new PropertySet();
  if (!gGlobalPropertySet) return Handle<PropertySet>();
  return gGlobalPropertySet->GetHandleToSelf();
}

void DialogManager::ReleaseGlobalPropertySet() {
  delete gGlobalPropertySet;
  gGlobalPropertySet = nullptr;
}
