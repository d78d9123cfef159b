#include "gamelogic/SaveLoadManager.h"

#include <memory>

#include "containers/Map.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "animation/playback/PlaybackController.h"
#include "gamelogic/EventLogMgr.h"
#include "gamelogic/SaveGame.h"
#include "gamelogic/SaveIndicator.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "render/scene/SaveIndicatorHooks.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourcePatchSet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneSaveHooks.h"
#include "script/ScriptManager.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageDB.h"

namespace {

using SaveRecord = ::SaveGame;

// The queued request and what a load leaves for agents still to come.
struct ManagerState {
  String mRequestScript;                          // a queued new game's script
  HandleLock<ResourceBundle> mPendingLoad;        // a queued load's bundle
  Handle<SaveRecord> mLoadedSave;                   // the record of the bundle loaded last
  DCArray<SaveRecord::AgentInfo> mPendingPoses;     // poses for agents not yet made
  DCArray<Symbol> mNewGamePatchSets;              // what a queued new game wants enabled
  SaveIndicator mIndicator;
};

ManagerState* gManager = nullptr;
SaveIndicatorSource* gIndicatorOverride = nullptr;

// Allocated on first use and never destroyed, so that no handle is released
// by a static destructor after the handle table has gone.
HandleLock<ResourceBundle>& Slot(int index) {
  static HandleLock<ResourceBundle>* slots = new HandleLock<ResourceBundle>[2];
  return slots[index];
}

// The run-time property sets by name: each set is this manager's (registered
// in the handle table, not owned by it).
struct RuntimeSet {
  PropertySet* mpSet = nullptr;
  Handle<PropertySet> mHandle;
  int32_t mOwnCount = 1;                // the record's handle count while only the manager holds it
  bool HeldElsewhere(int32_t callerHandles) const {
    const HandleObjectInfo* record = mHandle.GetHandleObjectInfo();
    return record && record->GetHandleCount() > mOwnCount + callerHandles;
  }
};
Map<Symbol, RuntimeSet>& RuntimeSets() {
  static auto* sets = new Map<Symbol, RuntimeSet>;
  return *sets;
}

Handle<ResourceBundle> SourceBundle() { return SaveLoadManager::GetSourceBundle(); }
bool PromoteLastSave() { return SaveLoadManager::PromoteSecondBundle(); }
constexpr ResourceBundle::SaveBundleHooks kBundleHooks = {&SourceBundle, &PromoteLastSave};
void InstallBundleHooks() { ResourceBundle::SetSaveBundleHooks(&kBundleHooks); }

int64_t GameSeconds() { return static_cast<int64_t>(FrameTimer::Get().GetTotalTime()); }

void RecordTime() { EventLogMgr::AddEventDatumInt("Time", GameSeconds(), 10, 2); }

void ShowIndicator(bool show) {
  if (gManager) gManager->mIndicator.Show(show);
}

constexpr uint32_t kModified = PropertySet::eChange_Unsaved;

void DeleteRuntimeSet(RuntimeSet& entry) {
  delete entry.mpSet;  // first: a set that handed out a handle to itself detaches from its record
  entry.mpSet = nullptr;
  entry.mHandle.Clear();
}

// Whether a run-time set goes into a save: it must be run-time, not
// excluded, and hold keys of its own; a set whose only key says the agent is
// as visible as the scene starts it adds nothing.
bool WorthSaving(PropertySet& set) {
  if (set.mPropertyFlags.Test(PropertySet::eFlag_ExcludedFromSaves)) return false;
  if (!set.mPropertyFlags.Test(PropertySet::eFlag_RunTime)) return false;
  const int32_t own = set.GetNumKeys(false);
  if (own == 0) return false;
  if (own == 1) {
    bool visible = false;
    bool start = false;
    if (set.GetKeyValue<bool>(Symbol("Runtime: Visible"), &visible, 1) &&
        set.GetKeyValue<bool>(Symbol("Scene: Start Visibility"), &start, 1) && visible == start)
      return false;
  }
  return true;
}

void AddRuntimeSetsToBundle(ResourceBundle& bundle, SaveRecord& record) {
  ResourceBundle* source = SaveLoadManager::GetSourceBundle().Get();
  // One index of each bundle's entries for the whole walk: a game keeps a
  // run-time set for every agent, and a search per set would be quadratic.
  ResourceBundle::EntryIndex entries;
  bundle.MakeEntryIndex(entries);
  ResourceBundle::EntryIndex sourceEntries;
  if (source && source != &bundle) source->MakeEntryIndex(sourceEntries);
  for (auto& [name, entry] : RuntimeSets()) {
    PropertySet* set = entry.mHandle.Get();
    if (!set || !WorthSaving(*set)) continue;
    const Symbol symbol = name;
    record.mRuntimePropNames.insert(symbol);
    const bool unchanged = !(set->mChangeFlags & kModified);
    const ResourceBundle::ResourceInfo* stored =
        !source || !unchanged ? nullptr : source->FindEntry(symbol, source == &bundle ? entries : sourceEntries);
    if (stored && source->GetEntryStoredSize(*stored) > 0) {
      // The bytes in the source bundle are still current.
      if (source != &bundle) bundle.CarryOverResource(entry.mHandle, entries);
    } else {
      bundle.LinkResource(entry.mHandle, entries);
    }
    set->mChangeFlags &= ~kModified;
  }
}

void SwitchPatchSets(const Set<ResourcePatchSet*>& revert, const Set<ResourcePatchSet*>& apply) {
  for (ResourcePatchSet* set : revert) set->Disable(true, nullptr);
  for (ResourcePatchSet* set : apply) set->Enable(false, true);
}

void TearDownWorld() {
  if (Dlg::Is20SystemEnabled()) {
    if (DlgManager* manager = DlgManager::Get()) manager->StopAllAndResetRemap();
  } else {
    DialogUI::Reset();
    DialogManager::Clear();
  }
  // The per-language database names are gathered again at the next search.
  LanguageDB::ForgetLanguageDatabaseNames();
  if (SoundSystem* sound = SoundSystem::Get()) sound->ResetBusEffects();
  ScriptManager::CollectGarbage(1);
  Scene::RemoveAllScenes();
  ScriptManager::Shutdown();
  SaveLoadManager::ClearRuntimeProperties(false);
  PlaybackController::KillAll();
  PlaybackController::DeleteReleased();
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
    cache->UnloadAllOfType(GetTypeDescription<Scene>());
    cache->UnloadAllOfType(GetTypeDescription<Dlg>());
    cache->OnLowMemory(3);
  }
}

// Reads one saved run-time set over the live one of that name.
Handle<PropertySet> RuntimePropertiesOf(const Symbol& name);

void RestoreRuntimeSet(ResourceBundle& bundle, const Symbol& name) {
  Ptr<DataStream> bytes = bundle.OpenEntryData(name);
  if (!bytes) return;
  Handle<PropertySet> handle = RuntimePropertiesOf(name);
  PropertySet* set = handle.Get();
  if (!set) return;
  MetaStream reader;
  if (!reader.Open(bytes, MetaStream::eMode_Read, 0)) return;
  set->ClearKeys(true);
  set->mPropVersion = 0;
  MetaClassDescription* type = GetTypeDescription<PropertySet>();
  if (Meta::PerformSerialize(set, type, nullptr, &reader) == eMetaOpResult_Succeeded)
    Meta::PerformPostSerialize(set, type, nullptr, &reader);
  reader.Close();
  set->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  set->mChangeFlags &= ~kModified;
}

}  // namespace

// --- Life --------------------------------------------------------------------------------------

void SaveLoadManager::Initialize() {
  if (!gManager) gManager = new ManagerState;
  InstallBundleHooks();
  SceneSaveHooks& hooks = GetSceneSaveHooks();
  hooks.mpGetRuntimeProperties = &SaveLoadManager::GetRuntimeProperties;
  hooks.mpApplyPendingAgentInfo = &SaveLoadManager::ApplyPendingAgentInfo;
}

bool SaveLoadManager::Exists() { return gManager != nullptr; }

void SaveLoadManager::Shutdown() {
  delete gManager;
  gManager = nullptr;
  SceneSaveHooks& hooks = GetSceneSaveHooks();
  hooks.mpGetRuntimeProperties = nullptr;
  hooks.mpApplyPendingAgentInfo = nullptr;
  Slot(0) = HandleBase::kNullHandle;
  Slot(1) = HandleBase::kNullHandle;
  Map<Symbol, RuntimeSet>& sets = RuntimeSets();
  for (auto& [name, entry] : sets) DeleteRuntimeSet(entry);
  sets.clear();
}

// --- Saving ------------------------------------------------------------------------------------

bool SaveLoadManager::SaveGameToBundle(const HandleBase& bundleHandle) {
  ResourceBundle* bundle = static_cast<ResourceBundle*>(bundleHandle.GetHandleObjectPointer());
  if (!bundle) return false;
  ShowIndicator(true);
  const Symbol entryName(SaveRecord::kEntryName);
  HandleBase entry = bundle->GetResourceHandle(entryName);
  if (entry.IsNull() || entry.GetTypeDescription() != GetTypeDescription<SaveRecord>())
    entry = bundle->CreateResource(String(SaveRecord::kEntryName), GetTypeDescription<SaveRecord>());
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  RecordTime();
  EventLogMgr::AddEventDatumString("Saving", bundle->mName, 10, 0);
  EventLogMgr::EndEvent();
  SaveRecord* record = entry.GetTypeDescription() == GetTypeDescription<SaveRecord>()
                           ? static_cast<SaveRecord*>(entry.GetHandleObjectPointer())
                           : nullptr;
  if (!record) {
    ShowIndicator(false);
    return false;
  }
  record->mAgentInfo.ClearElements();
  record->mRuntimePropNames.clear();
  record->mEnabledDynamicSets.clear();
  record->FillEnabledDynamicSets();
  record->mLuaDoFile = ScriptManager::GetCurrentScriptName();
  record->FillAgentInfo();
  bundle->LinkResource(entry);
  AddRuntimeSetsToBundle(*bundle, *record);
  SetSecondBundle(bundleHandle);
  ShowIndicator(false);
  return true;
}

bool SaveLoadManager::SaveGame(const Ptr<ResourceConcreteLocation>& location, const String& name) {
  if (!location || name.empty()) return false;
  ShowIndicator(true);
  const float started = FrameTimer::Get().GetTotalTime();
  bool saved = false;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  const ResourceAddress address = location->GetAddress().CreateChildAddress(Symbol(name));
  MetaClassDescription* type = GetTypeDescription<ResourceBundle>();
  if (cache) {
    // A first save makes the file (empty) so that the bundle's record finds
    // its location; later saves replace the file only once the new bytes are
    // complete.
    const bool madeFile = !location->HasResource(Symbol(name)) && location->CreateResource(name, eResourceAccess_Write);
    HandleLock<ResourceBundle> handle(cache->FindHandleObjectInfo(address));
    ResourceBundle* bundle = handle.IsNull() ? nullptr : handle.Get();
    if (!bundle) {
      // No bundle yet, or the old file cannot be read: a new bundle takes its
      // place (the old file is replaced only once the new one is complete).
      bundle = new ResourceBundle;
      String objectName(name);
      Meta::PerformOperation(bundle, type, nullptr, eMetaOp_SetObjectName, &objectName);
      bundle->mName = name;
      handle = HandleLock<ResourceBundle>(cache->AddObject(address, bundle, type));
      if (handle.GetHandleObjectPointer() != bundle) {
        if (!bundle->mpInfo) delete bundle;  // never attached: still ours
        bundle = nullptr;
      }
    }
    if (bundle && SaveGameToBundle(handle)) {
      SaveRequest request;
      request.mpHandleObjectInfo = handle.GetHandleObjectInfo();
      request.mName = Symbol(name);
      request.mpLocation = location;
      saved = ResourceBundle::Save(bundle, type, nullptr, &request) == eMetaOpResult_Succeeded;
    }
    // An empty file is no bundle: a later load of it would fail, and the
    // slot would look used.
    if (!saved && madeFile) location->DeleteResource(Symbol(name));
  }
  if (saved) ProgramServices::SavePreferences();
  ShowIndicator(false);
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  EventLogMgr::AddEventDatumFloat("Save Duration", FrameTimer::Get().GetTotalTime() - started, 10, 2);
  EventLogMgr::EndEvent();
  return saved;
}

// --- Loading and new games ---------------------------------------------------------------------

void SaveLoadManager::LoadGame(const HandleBase& bundle) {
  if (!gManager) return;
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  RecordTime();
  EventLogMgr::AddEventDatumSymbol("Loading", bundle.GetObjectName(), 10, 0);
  EventLogMgr::EndEvent();
  gManager->mPendingLoad = bundle;
  gManager->mRequestScript = String();
  gManager->mNewGamePatchSets.ClearElements();
  SetSourceBundle(bundle);
}

void SaveLoadManager::NewGame(const String& scriptFile, const DCArray<Symbol>& patchSets) {
  if (!gManager) return;
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  RecordTime();
  EventLogMgr::AddEventDatumString("New Game", scriptFile, 10, 0);
  EventLogMgr::EndEvent();
  gManager->mRequestScript = scriptFile;
  gManager->mPendingLoad = HandleBase::kNullHandle;
  gManager->mNewGamePatchSets = patchSets;
  SetSourceBundle(HandleBase::kNullHandle);
  SetSecondBundle(HandleBase::kNullHandle);
}

bool SaveLoadManager::HasPendingRequest() {
  return gManager && (!gManager->mRequestScript.empty() || !gManager->mPendingLoad.IsNull());
}

Handle<ResourceBundle> SaveLoadManager::GetPendingLoad() {
  return gManager ? Handle<ResourceBundle>(gManager->mPendingLoad) : Handle<ResourceBundle>();
}

bool SaveLoadManager::Update() {
  if (!gManager) return false;
  ManagerState& m = *gManager;
  // A load is checked before anything is torn down: a bundle or record that
  // cannot be read is refused and the running game goes on.
  HandleLock<ResourceBundle> pending(m.mPendingLoad);
  ResourceBundle* bundle = nullptr;
  Handle<SaveRecord> saved;
  if (!m.mRequestScript.empty()) {
    // So is a new game whose start-up script is not a Lua file that exists:
    // tearing the world down for it would leave nothing running.
    if (m.mRequestScript.Extension() != "lua" || !ScriptManager::ScriptFileExists(m.mRequestScript)) {
      m.mRequestScript = String();
      m.mNewGamePatchSets.ClearElements();
      return false;
    }
  } else {
    bundle = pending.IsNull() ? nullptr : pending.Get();
    if (bundle) saved = Handle<SaveRecord>(bundle->GetResourceHandle(Symbol(SaveRecord::kEntryName)));
    if (!bundle || saved.GetTypeDescription() != GetTypeDescription<SaveRecord>() || !saved.Get()) {
      m.mRequestScript = String();
      m.mPendingLoad = HandleBase::kNullHandle;
      return false;
    }
  }
  HandleLock<SaveRecord> savedLock(saved);

  TearDownWorld();

  Set<ResourcePatchSet*> revert;
  Set<ResourcePatchSet*> current;
  Set<ResourcePatchSet*> apply;
  Map<Symbol, Ptr<ResourcePatchSet>> sets;
  ResourcePatchSet::CollectAll(sets, nullptr);
  for (auto& [name, set] : sets) {
    if (set && (set->GetFlags() & ResourcePatchSet::eFlag_Dynamic) && set->IsEnabled()) {
      revert.insert(set.get());
      current.insert(set.get());
    }
  }
  auto keep = [&](const Symbol& name, const char* key) {
    EventLogMgr::AddEventDatumSymbol(key, name, 10, 0);
    Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(name);
    if (!set) return;
    revert.erase(set.get());
    if (!current.count(set.get())) apply.insert(set.get());
  };
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  for (const Symbol& name : m.mNewGamePatchSets) keep(name, "New Game PatchSet");
  EventLogMgr::EndEvent();

  if (!m.mRequestScript.empty()) {
    // A request is carried out or dropped: it is never met twice.
    const String script = m.mRequestScript;
    m.mRequestScript = String();
    m.mPendingLoad = HandleBase::kNullHandle;
    SwitchPatchSets(revert, apply);
    ScriptManager::SetPendingStartupScript(script, false);
    return true;
  }

  SaveRecord* record = saved.Get();
  EventLogMgr::BeginEvent("SaveLoadManager", __LINE__);
  for (const Symbol& name : record->mEnabledDynamicSets)
    if (ResourcePatchSet::Find(name)) keep(name, "Load Game PatchSet");
  EventLogMgr::EndEvent();
  SwitchPatchSets(revert, apply);

  m.mLoadedSave = saved;
  m.mRequestScript = String();
  m.mPendingLoad = HandleBase::kNullHandle;
  m.mPendingPoses = record->mAgentInfo;
  for (const Symbol& name : record->mRuntimePropNames) RestoreRuntimeSet(*bundle, name);
  ScriptManager::SetPendingStartupScript(record->mLuaDoFile, true);
  return true;
}

void SaveLoadManager::ApplyPendingAgentInfo() {
  if (!gManager) return;
  DCArray<SaveRecord::AgentInfo>& poses = gManager->mPendingPoses;
  for (int32_t i = poses.GetSize() - 1; i >= 0; --i) {
    const SaveRecord::AgentInfo info = poses[i];
    Agent* agent = Agent::FindAgent(info.mAgentName);
    if (!agent || !agent->GetNode()) continue;
    Node* node = agent->GetNode();
    node->SetLocalPosition(info.mPosition);
    node->SetLocalRotation(info.mQuaternion);
    if (info.mbAttached) {
      if (Agent* host = Agent::FindAgent(info.mAttachedToAgent)) {
        Node* parent = info.mAttachedToNode == Symbol() ? host->GetNode() : host->FindNode(info.mAttachedToNode);
        node->Detach(false);
        if (parent) node->SetParent(parent, false);
      }
    }
    poses.RemoveElement(i);
  }
}

// --- Run-time property sets --------------------------------------------------------------------

Handle<PropertySet> SaveLoadManager::GetRuntimeProperties(const String& name) {
  return RuntimePropertiesOf(Symbol(name));
}

namespace {

// The run-time sets are kept by name Symbol: a load knows the names of the
// saved sets only as Symbols.
Handle<PropertySet> RuntimePropertiesOf(const Symbol& name) {
  Map<Symbol, RuntimeSet>& sets = RuntimeSets();
  const auto found = sets.find(name);
  if (found != sets.end() && found->second.mHandle.IsLoaded()) return found->second.mHandle;
  if (found != sets.end()) {
    DeleteRuntimeSet(found->second);
    sets.erase(found);
  }
  HandleTable* table = HandleTable::Get();
  if (!table) return Handle<PropertySet>();
  // A record of that name made elsewhere (a handle to the name, a set put in
  // the cache under it): a loaded set there is taken as it is (it is not
  // this manager's to delete); an empty one gets the new set attached. A
  // record of another type cannot hold a set: nothing is attached to it.
  const HandleBase existing = table->FindHandleObjectInfo(ResourceAddress(name, eResourceAddressScheme_KVCache));
  if (HandleObjectInfo* foreign = existing.HasObjectName() ? existing.GetHandleObjectInfo() : nullptr) {
    if (foreign->mpObjectDescription != GetTypeDescription<PropertySet>()) return Handle<PropertySet>();
    if (foreign->mpObject && foreign->HasFlags(HandleObjectInfo::eFlag_Loaded)) {
      const Handle<PropertySet> adopted(existing);
      foreign->SetNonPurgable(true);
      RuntimeSet& entry = sets[name];
      entry.mpSet = nullptr;
      entry.mHandle = adopted;
      entry.mOwnCount = foreign->GetHandleCount() - 2;  // less the two local handles
      return adopted;
    }
  }
  auto* set = new PropertySet;
  set->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  set->mChangeFlags |= kModified;
  const Handle<PropertySet> handle(
      table->CreateHandleForObject(set, GetTypeDescription<PropertySet>(), false, name));
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || record->mpObject != set) {
    delete set;
    return Handle<PropertySet>();
  }
  record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  record->SetNonPurgable(true);
  RuntimeSet& entry = sets[name];
  entry.mpSet = set;
  entry.mHandle = handle;
  entry.mOwnCount = record->GetHandleCount() - 1;  // less the local handle
  return handle;
}

}  // namespace

void SaveLoadManager::ClearRuntimeProperties(bool clearDirtyMark) {
  Map<Symbol, RuntimeSet>& sets = RuntimeSets();
  for (auto it = sets.begin(); it != sets.end();) {
    RuntimeSet& entry = it->second;
    HandleObjectInfo* record = entry.mHandle.GetHandleObjectInfo();
    if (!record || !entry.HeldElsewhere(0)) {
      DeleteRuntimeSet(entry);
      it = sets.erase(it);
      continue;
    }
    if (PropertySet* set = entry.mHandle.Get()) {
      set->ClearKeys(true);
      set->mPropertyFlags.Clear(PropertySet::eFlag_ExcludedFromSaves);
    }
    if (clearDirtyMark) record->SetNonPurgable(false);
    ++it;
  }
}

void SaveLoadManager::MarkRuntimePropertiesDisposable(const Handle<PropertySet>& set) {
  HandleObjectInfo* record = set.GetHandleObjectInfo();
  if (!record) return;
  record->SetNonPurgable(false);
  record->mLastUsedFrame = 0;
}

void SaveLoadManager::DropRuntimeProperties(const Handle<PropertySet>& set) {
  HandleObjectInfo* record = set.GetHandleObjectInfo();
  if (!record) return;
  record->SetNonPurgable(false);
  Map<Symbol, RuntimeSet>& sets = RuntimeSets();
  for (auto it = sets.begin(); it != sets.end(); ++it) {
    if (it->second.mHandle.GetHandleObjectInfo() != record) continue;
    // The caller's handle and the manager's: nobody else holds the set.
    if (!it->second.HeldElsewhere(1)) {
      DeleteRuntimeSet(it->second);
      sets.erase(it);
    }
    return;
  }
}

bool SaveLoadManager::IsRuntimePropertySet(const PropertySet* set) {
  if (!set) return false;
  for (auto& [name, entry] : RuntimeSets())
    if (entry.mpSet == set) return true;
  return false;
}

// --- Bundles -----------------------------------------------------------------------------------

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

// --- Save indicator ----------------------------------------------------------------------------

SaveIndicator* SaveLoadManager::GetSaveIndicator() { return gManager ? &gManager->mIndicator : nullptr; }

namespace {
SaveIndicatorSource* CurrentIndicator() {
  if (gIndicatorOverride) return gIndicatorOverride;
  return gManager ? &gManager->mIndicator : nullptr;
}
}  // namespace

bool SaveLoadManager::IsSaveIndicatorVisible() {
  SaveIndicatorSource* indicator = CurrentIndicator();
  return indicator && indicator->IsVisible();
}

void SaveLoadManager::DrawSaveIndicator(RenderPass* pass) {
  SaveIndicatorSource* indicator = CurrentIndicator();
  if (indicator && pass) indicator->Draw(pass);
}

void SaveLoadManager::SetSaveIndicatorSource(SaveIndicatorSource* source) { gIndicatorOverride = source; }

void InstallSaveIndicatorHooks() {
  SaveIndicatorHooks& hooks = GetSaveIndicatorHooks();
  hooks.mpIsVisible = &SaveLoadManager::IsSaveIndicatorVisible;
  hooks.mpDraw = &SaveLoadManager::DrawSaveIndicator;
}
