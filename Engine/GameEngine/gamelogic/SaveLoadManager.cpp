#include "gamelogic/SaveLoadManager.h"

#include <algorithm>
#include <memory>
#include <vector>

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

// A run-time set is a property set on its "kvcache" record, loaded, with the
// run-time bit: the object cache holds it (and may drop it once it is no
// longer marked dirty), this manager finds it through the handle table.
bool IsRuntimeRecord(const HandleObjectInfo& record) {
  if (record.mpObjectDescription != GetTypeDescription<PropertySet>() || !record.mpObject) return false;
  if (!record.HasFlags(HandleObjectInfo::eFlag_Loaded)) return false;
  if (!record.HasFlags(HandleObjectInfo::eFlag_CacheName)) return false;
  return static_cast<const PropertySet*>(record.mpObject)->mPropertyFlags.Test(PropertySet::eFlag_RunTime);
}

// The visitor over the handle table that gathers the run-time sets. It only
// takes handles: the work on each set runs after the walk, outside the bucket
// locks (reading a set's parents may load them, and a load searches the
// location tree, which is never done under a bucket lock).
int32_t CollectRuntimePropertySet(HandleObjectInfo* record, void* context) {
  if (record && IsRuntimeRecord(*record))
    static_cast<std::vector<Handle<PropertySet>>*>(context)->emplace_back(HandleBase(record));
  return HandleTable::eWalk_Continue;
}

// Every run-time set, ordered by name (the order a save writes them in).
std::vector<Handle<PropertySet>> CollectRuntimePropertySets() {
  std::vector<Handle<PropertySet>> sets;
  if (HandleTable* table = HandleTable::Get()) table->ForEach(&CollectRuntimePropertySet, &sets);
  std::sort(sets.begin(), sets.end(), [](const Handle<PropertySet>& a, const Handle<PropertySet>& b) {
    return a.GetObjectName() < b.GetObjectName();
  });
  return sets;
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

// What the sets of one save are added to. One index of each bundle's
// entries serves the whole save: a game keeps a run-time set for every
// agent, and a search per set would be quadratic.
struct RuntimeSetTarget {
  ResourceBundle* mpBundle = nullptr;
  SaveRecord* mpRecord = nullptr;
  ResourceBundle* mpSource = nullptr;             // the source bundle, or null
  ResourceBundle::EntryIndex mEntries;
  ResourceBundle::EntryIndex mSourceEntries;      // unused when the source is the bundle itself
};

// One run-time set into the bundle being filled, when it is worth saving:
// its bytes are carried over from the source bundle while they are still
// current, otherwise the live set is written.
void AddRuntimePropertySetToBundle(const Handle<PropertySet>& handle, RuntimeSetTarget& target) {
  PropertySet* set = handle.Get();
  if (!set || !WorthSaving(*set)) return;
  const Symbol name = handle.GetObjectName();
  target.mpRecord->mRuntimePropNames.insert(name);
  ResourceBundle* source = target.mpSource;
  ResourceBundle& bundle = *target.mpBundle;
  const bool unchanged = !(set->mChangeFlags & kModified);
  const ResourceBundle::ResourceInfo* stored =
      !source || !unchanged ? nullptr
                            : source->FindEntry(name, source == &bundle ? target.mEntries : target.mSourceEntries);
  if (stored && source->GetEntryStoredSize(*stored) > 0) {
    if (source != &bundle) bundle.CarryOverResource(handle, target.mEntries);
  } else {
    bundle.LinkResource(handle, target.mEntries);
  }
  set->mChangeFlags &= ~kModified;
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
  hooks.mpMarkRuntimePropertiesDisposable = &SaveLoadManager::MarkRuntimePropertiesDisposable;
}

bool SaveLoadManager::Exists() { return gManager != nullptr; }

void SaveLoadManager::Shutdown() {
  delete gManager;
  gManager = nullptr;
  SceneSaveHooks& hooks = GetSceneSaveHooks();
  hooks.mpGetRuntimeProperties = nullptr;
  hooks.mpApplyPendingAgentInfo = nullptr;
  hooks.mpMarkRuntimePropertiesDisposable = nullptr;
  ClearRuntimeProperties(true);
  Slot(0) = HandleBase::kNullHandle;
  Slot(1) = HandleBase::kNullHandle;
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
  RuntimeSetTarget target;
  target.mpBundle = bundle;
  target.mpRecord = record;
  target.mpSource = GetSourceBundle().Get();
  bundle->MakeEntryIndex(target.mEntries);
  if (target.mpSource && target.mpSource != bundle) target.mpSource->MakeEntryIndex(target.mSourceEntries);
  for (const Handle<PropertySet>& set : CollectRuntimePropertySets()) AddRuntimePropertySetToBundle(set, target);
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

// Looked up by name Symbol: a load knows the names of the saved sets only as
// Symbols.
Handle<PropertySet> RuntimePropertiesOf(const Symbol& name) {
  HandleTable* table = HandleTable::Get();
  if (!table) return Handle<PropertySet>();
  MetaClassDescription* type = GetTypeDescription<PropertySet>();
  // A record of that name may have been made elsewhere (a handle to the name,
  // a set put in the cache under it): a loaded set there is the one answered;
  // an empty record gets the new set attached. A record of another type
  // cannot hold a set: nothing is attached to it (its type's cache
  // operations would be handed a property set).
  const HandleBase existing = table->FindHandleObjectInfo(ResourceAddress(name, eResourceAddressScheme_KVCache));
  HandleObjectInfo* found = existing.HasObjectName() ? existing.GetHandleObjectInfo() : nullptr;
  if (found && found->mpObjectDescription != type) return Handle<PropertySet>();
  if (found && found->mpObject && found->HasFlags(HandleObjectInfo::eFlag_Loaded)) {
    found->SetNonPurgable(true);
    return Handle<PropertySet>(existing);
  }
  auto* set = static_cast<PropertySet*>(type->New());
  if (!set) return Handle<PropertySet>();
  set->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  set->mChangeFlags |= kModified;
  Handle<PropertySet> handle;
  if (found) {
    found->SetNotLoaded();
    found->ClearFlags(HandleObjectInfo::eFlag_Loadable);
    found->SetObject(set);
    handle = Handle<PropertySet>(existing);
  } else {
    // Owned by the cache: dropping the record or unloading it deletes the set.
    handle = Handle<PropertySet>(table->CreateHandleForObject(set, type, true, name));
  }
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || record->mpObject != set) {
    type->Delete(set);
    return Handle<PropertySet>();
  }
  record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  record->SetNonPurgable(true);  // the dirty mark: the cache never unloads it
  return handle;
}

}  // namespace

namespace {

// Whether nobody holds the set's record but the table, the set itself (a set
// in the cache keeps a reference to its own record) and `callerHandles`
// handles of the caller.
bool HeldOnlyBy(const HandleObjectInfo& record, int32_t callerHandles) {
  const PropertySet* set = static_cast<const PropertySet*>(record.mpObject);
  const int32_t own = 1 + (set && set->mpSelfRecord == &record ? 1 : 0);
  return record.GetHandleCount() == own + callerHandles;
}

// Takes the set out of the cache and its record out of the table, when
// nothing holds or locks it but the caller's one handle; true when it went.
// The set is unloaded first: while it lives it holds its record, which the
// table would then never see unused. Whatever the cache's unload refuses (a
// lock, a set the cache may not delete, one registered by other code) stays
// as it was, dirty mark included, and the handle is left to the caller.
bool DropRuntimeRecord(ObjectCacheManager& cache, Handle<PropertySet>& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || record->GetLockCount() > 0 || !HeldOnlyBy(*record, 1)) return false;
  const bool dirty = record->HasFlags(HandleObjectInfo::eFlag_NonPurgable);
  record->SetNonPurgable(false);
  if (!record->Unload()) {
    record->SetNonPurgable(dirty);
    return false;
  }
  cache.ReleaseIfUnused(handle);
  return true;
}

}  // namespace

void SaveLoadManager::ClearRuntimeProperties(bool clearDirtyMark) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return;
  for (Handle<PropertySet>& handle : CollectRuntimePropertySets()) {
    HandleObjectInfo* record = handle.GetHandleObjectInfo();
    if (!record) continue;
    if (DropRuntimeRecord(*cache, handle)) continue;
    // Held or locked: emptied where it is, so the holder keeps a live set and
    // a new game still starts clean.
    if (PropertySet* set = handle.Get()) {
      set->ClearKeys(true);
      set->mPropertyFlags.Clear(PropertySet::eFlag_ExcludedFromSaves);
    }
    if (clearDirtyMark) record->SetNonPurgable(false);
  }
}

void SaveLoadManager::MarkRuntimePropertiesDisposable(const Handle<PropertySet>& set) {
  HandleObjectInfo* record = set.GetHandleObjectInfo();
  if (!record) return;
  record->SetNonPurgable(false);
  record->mLastUsedFrame = 0;
}

void SaveLoadManager::DropRuntimeProperties(Handle<PropertySet>& set) {
  HandleObjectInfo* record = set.GetHandleObjectInfo();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (record) record->SetNonPurgable(false);
  if (cache && DropRuntimeRecord(*cache, set)) return;
  set.Clear();
}

bool SaveLoadManager::IsRuntimePropertySet(const PropertySet* set) {
  HandleTable* table = HandleTable::Get();
  if (!set || !table) return false;
  const HandleBase handle = table->FindByObject(set);
  const HandleObjectInfo* record = handle.GetHandleObjectInfo();
  return record && IsRuntimeRecord(*record);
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
