// The scene step: the global list of active scenes, the queued open, add and
// remove requests, activation, closing one scene and closing all.
//
// Lua runs inside the step (set-up texts, hooks, agents' callbacks). The
// pending open is taken and cleared before it is carried out, so an open
// requested while one runs is kept for the next step; the adds are walked by
// position up to the queue's current end; walks over scenes and records take
// weak snapshots and re-check each element.
#include "scene/Scene.h"

#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/EventLogHooks.h"
#include "platform/base/FrameTimer.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneDialogHooks.h"
#include "scene/ScenePhysicsHooks.h"
#include "scene/SceneLightProbeSet.h"
#include "scene/SceneParticleSet.h"
#include "scene/SceneSoundHooks.h"
#include "scene/SceneTextHooks.h"
#include "scene/Trigger.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

LinkedList<Scene, 0> sSceneList;
ResourceAddress sPendingOpen;
String sPendingOpenScript;
// Plain vectors: the queues are appended to and walked by position, are
// never stored or described, and so need nothing a DCArray adds.
std::vector<Scene::AddSceneInfo> sPendingAdds;
std::vector<Symbol> sPendingRemovals;
int32_t sScenesOpened = 0;

bool IsEmptyAddress(const ResourceAddress& address) { return address == ResourceAddress(); }

std::vector<WeakPtr<Scene>> SnapshotScenes() {
  std::vector<WeakPtr<Scene>> scenes;
  for (Scene* s = sSceneList.GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) scenes.emplace_back(s);
  return scenes;
}

bool IsListed(const Scene* scene) {
  for (Scene* s = sSceneList.GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    if (s == scene) return true;
  }
  return false;
}

// Calls a global Lua function, when there is one, with the scene's table.
void CallSceneHook(const char* name, Scene* scene) {
  const String function(name);
  if (!ScriptManager::GetLuaState() || !ScriptManager::FunctionExists(function)) return;
  ScriptManager::CallFunctionWithObjects(function, ScriptManager::GetScriptObjectForHandle(scene->GetHandle()),
                                         nullptr);
}

void RunSetupScript(const String& text) {
  if (!text.empty()) ScriptManager::DoString(text);
}

// True when the scene has a preload package and its preloads were queued.
bool QueuePreloads(Scene* scene) {
  PreloadPackage::RuntimeDataScene* package = scene->GetPreloadPackageHandle().Get();
  if (package) package->Preload(0.0f, -1);
  return package != nullptr;
}

}  // namespace

// --- The list ----------------------------------------------------------------------------------

LinkedList<Scene, 0>& Scene::GetSceneList() { return sSceneList; }

Scene* Scene::GetBottomScene() {
  for (Scene* s = sSceneList.GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    if (!s->mbHidden) return s;
  }
  return nullptr;
}

Scene* Scene::FindSceneByName(const Symbol& name) {
  for (Scene* s = sSceneList.GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    if (Symbol(s->mName) == name) return s;
  }
  return nullptr;
}

bool Scene::IsSceneOpen(const String& name) {
  for (Scene* s = sSceneList.GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    if (s->mName.EqualsIgnoreCase(name)) return true;
  }
  return false;
}

String Scene::GetFirstSceneName() { return sSceneList.GetHead() ? sSceneList.GetHead()->mName : String(); }

int32_t Scene::GetScenesOpenedCount() { return sScenesOpened; }

bool Scene::HasPendingOpen() { return !IsEmptyAddress(sPendingOpen); }

void Scene::SetRenderPriority(int32_t priority) {
  mRenderPriority = priority;
  if (!mbActive || !IsListed(this)) return;
  sSceneList.Remove(this);
  Scene* before = sSceneList.GetHead();
  while (before && before->mRenderPriority <= priority) before = LinkedList<Scene, 0>::Next(before);
  sSceneList.InsertBefore(before, this);
}

void Scene::SetTimeScale(float scale) {
  if (scale == mTimeScale) return;
  mTimeScale = scale;
  if (auto retime = GetSceneAnimationHooks().mpRetimeSceneControllers) retime(*this);
}

// --- Requests ----------------------------------------------------------------------------------

void Scene::RequestOpen(const ResourceAddress& address, const String& setupScript) {
  sPendingOpen = address;
  sPendingOpenScript = setupScript;
}

void Scene::CallPreOpenCallback(const String& sceneName) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 3)) return;
  const int top = lua_gettop(L);
  lua_getglobal(L, "EngineOnScenePreOpen");
  const bool hooked = lua_isfunction(L, -1);
  if (hooked) {
    lua_pushlstring(L, sceneName.c_str(), sceneName.size());
    ScriptManager::PCall(L, top + 1);
  }
  lua_settop(L, top);
  // Only the hook's own key changes are worked off here; without a hook the
  // queued callbacks wait for the frame's processing point.
  if (hooked) PropertySet::ProcessDeferredCallbacks();
}

void Scene::RequestAdd(const ResourceAddress& address, const String& setupScript) {
  for (const Scene::AddSceneInfo& queued : sPendingAdds) {
    if (queued.mAddress == address) return;
  }
  sPendingAdds.push_back({address, setupScript});
}

void Scene::RequestRemove(const Symbol& sceneName) { sPendingRemovals.push_back(sceneName); }

void Scene::DiscardRequests() {
  sPendingOpen = ResourceAddress();
  sPendingOpenScript = String();
  sPendingAdds.clear();
  sPendingRemovals.clear();
}

// --- The scene step ----------------------------------------------------------------------------

void Scene::UpdateScenes() {
  for (const WeakPtr<Scene>& weak : SnapshotScenes()) {
    if (Scene* scene = weak.Get()) scene->DeletePendingAgents();
  }
  const bool openPending = HasPendingOpen();
  // An open loads a whole scene: the window is kept alive at full rate. The
  // preload packages keep nothing to empty here (their queue of recently
  // preloaded dialog nodes lives for the whole run).
  if (openPending) ObjectCacheManager::KeepResponsiveDuringLoad(true);
  if ((openPending || !sPendingRemovals.empty()) && ScriptManager::GetLuaState()) ScriptManager::CollectGarbage(1);

  if (ScriptManager::GetLuaState()) {
    if (openPending) {
      // Taken and cleared first: an open requested by the set-up text or a
      // hook is the next step's, not lost.
      const ResourceAddress address = sPendingOpen;
      const String setupScript = sPendingOpenScript;
      sPendingOpen = ResourceAddress();
      sPendingOpenScript = String();
      if (auto reset = GetSceneSoundHooks().mpResetBusEffects) reset();
      RemoveAllScenes();
      Handle<Scene> handle;
      handle.SetObject(address);
      if (Scene* scene = handle.Get()) {
        EventLogCalls::BeginEvent("Scene", 728);
        EventLogCalls::AddEventDatumInt("Time", static_cast<int64_t>(FrameTimer::Get().GetTotalTime()), 10, 2);
        EventLogCalls::AddEventDatumSymbol("Scene Open", address.GetResourceName(), 10, 0);
        EventLogCalls::EndEvent();
        const int32_t openFrame = FrameCounters::GetEngineFrameNumber();
        FrameCounters::AdvanceEngineFrame();
        FrameCounters::AdvanceRenderFrame();
        scene->InstantiateAgents();
        RunSetupScript(setupScript);
        if (handle.Get()) CallSceneHook("EngineOnSceneOpenFinished", handle.Get());
        if (auto clear = GetSceneTextHooks().mpClearOpenSubtitleSequences) clear();
        bool preloaded = false;
        if (Scene* opened = handle.Get()) {
          preloaded = QueuePreloads(opened);
          opened->TouchAgentHandles();
        }
        // A scene that names what it needs lets everything else the open
        // did not touch go now, rather than one object at a time later.
        ObjectCacheManager* cache = ObjectCacheManager::Get();
        if (preloaded && cache) cache->UnloadOlderThan(FrameCounters::GetEngineFrameNumber() - openFrame, true);
        ++sScenesOpened;
      }
    }
    // By position: a set-up text or hook may queue more adds.
    for (size_t i = 0; i < sPendingAdds.size(); ++i) {
      const Scene::AddSceneInfo add = sPendingAdds[i];
      Handle<Scene> handle;
      handle.SetObject(add.mAddress);
      Scene* scene = handle.Get();
      if (!scene) continue;
      if (!scene->mbActive) {
        scene->InstantiateAgents();
        if ((scene = handle.Get())) {
          QueuePreloads(scene);
          scene->TouchAgentHandles();
        }
      }
      RunSetupScript(add.mSetupScript);
      if (handle.Get()) CallSceneHook("EngineOnSceneAddFinished", handle.Get());
    }
    sPendingAdds.clear();
  }

  // Removals come last and need no Lua state.
  for (size_t i = 0; i < sPendingRemovals.size(); ++i) {
    if (Scene* scene = FindSceneByName(sPendingRemovals[i])) scene->Close();
  }
  sPendingRemovals.clear();
}

// --- Activation --------------------------------------------------------------------------------

void Scene::InstantiateAgents() {
  if (mbActive) return;
  mbClosing = false;
  if (HandleObjectInfo* info = mpHandleObjectInfo.get()) {
    info->ModifyHandleCount(1);
    info->ModifyLockCount(1);
  }
  AddCameraLayer(mName, 0);                                 // the default camera layer
  if (AgentInfo* record = FindAgent(Symbol(mName))) {
    if (!record->mpAgent) InstantiateAgent(record);
    mpSceneAgent = record->mpAgent;
  }
  LockReferencedScenes(1);
  AddReferencedAgents();
  for (AgentInfo* record = mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
    if (record->mpAgent || record->IsTransient() || record->mhReferencedScene.IsLoaded()) continue;
    InstantiateAgent(record);
  }
  mbActive = true;
  sSceneList.InsertBefore(nullptr, this);
  SetRenderPriority(mRenderPriority);
  WeakPtr<Scene> alive(this);
  Agent::SetupPendingAgents();
  if (!alive.Get()) return;
  GetLightGroup(Symbol("default"), true);  // every active scene has the group "default"
}

void Scene::TouchAgentHandles() {
  if (!mbPreloadable) return;
  float argument = 1.0f;
  for (AgentInfo* record = mAgentList.GetHead(); record; record = LinkedList<AgentInfo, 0>::Next(record)) {
    Node* node = record->mpAgent ? record->mpAgent->GetNode() : nullptr;
    if (!node) continue;
    for (const ObjData* data = node->GetFirstObjData(); data; data = data->mpNext) {
      Meta::PerformOperation(data->mpObject, data->mpObjDescription, nullptr, eMetaOp_TouchHandles, &argument);
    }
  }
}

// --- Closing -----------------------------------------------------------------------------------

void Scene::Close() {
  // A callback run by this close may ask to close the scene again: the
  // first close finishes the work.
  if (mbInClose) return;
  mbInClose = true;
  mbClosing = true;
  mCameraChangeCallbacks.ClearElements();
  mAutoFocusMeshes.clear();
  if (ScriptManager::GetLuaState()) ScriptManager::CollectGarbage(1);
  if (auto deleteReleased = GetSceneAnimationHooks().mpDeleteReleasedControllers) deleteReleased();
  if (auto release = GetSceneSoundHooks().mpReleaseSceneSounds) release(Symbol(mName));
  DeleteLightGroups();
  mbLightsDirty = true;
  if (mbActive) LockReferencedScenes(-1);
  UnlinkReferencedAgentProps();
  DeletePendingAgents();
  ReleaseEffectSets();
  mpSceneAgent = nullptr;
  mpAudioPlayerOrigin = nullptr;
  mpAudioListener = nullptr;

  // Destroying an agent runs its callbacks, which may destroy other agents
  // (their records then lose them), add records or delete any record, the
  // one being handled included (SceneDeleteAgent). So the walk holds names,
  // not records, and finds the record again after every step that runs Lua.
  std::vector<Symbol> names;
  names.reserve(static_cast<size_t>(mAgentList.GetCount()));
  for (AgentInfo* r = mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) {
    names.push_back(r->mAgentNameSymbol);
  }
  WeakPtr<Scene> alive(this);
  for (const Symbol& name : names) {
    AgentInfo* record = FindAgent(name);
    if (!record || !record->mpAgent) continue;
    Agent* const destroyed = record->mpAgent.get();
    Ptr<Agent> agent = record->mpAgent;
    agent->DetachAttachments();
    Agent::Destroy(agent);
    if (!alive.Get()) return;
    record = FindAgent(name);
    // Gone with its agent, or made again by a callback with an agent of its
    // own (made while the destroyed one still lived, so never at its address).
    if (!record || (record->mpAgent && record->mpAgent.get() != destroyed)) continue;
    record->mpAgent = nullptr;
    const bool transient = record->IsTransient();
    record->ReleaseRuntimeProperties(this);
    if (transient) {
      if (AgentInfo* again = FindAgent(name)) DeleteAgentInfo(again);
    }
  }
  PropertySet::ProcessDeferredCallbacks();
  // A callback run above may have named a group again ("Light Groups" of a
  // light not yet destroyed): a closed scene keeps none.
  DeleteLightGroups();
  if (IsListed(this)) sSceneList.Remove(this);
  DeleteAllCameraLayers();
  if (mbActive) {
    if (HandleObjectInfo* info = mpHandleObjectInfo.get()) {
      info->ModifyLockCount(-1);
      info->ModifyHandleCount(-1);
    }
  }
  mbActive = false;
  mbInClose = false;
}

void Scene::ReleaseEffectSets() {
  // Each set is taken out of the scene before it is cleared, so nothing that
  // leaves it during the clear can reach it through the scene again.
  if (SceneParticleSet* particles = mpParticles.get()) {
    mpParticles = nullptr;
    particles->Clear();
    delete particles;
  }
  if (SceneLightProbeSet* probes = mpLightProbes.get()) {
    mpLightProbes = nullptr;
    probes->Clear();
    delete probes;
  }
}

void Scene::RemoveAllScenes() {
  if (auto clearStatuses = GetSceneAnimationHooks().mpClearActingStatuses) clearStatuses();
  if (auto resetDialogs = GetSceneDialogHooks().mpResetDialogs) resetDialogs();
  if (auto resetLegacy = GetSceneDialogHooks().mpResetLegacyDialogs) resetLegacy();
  Trigger::ClearAllContents();
  if (auto stopMoves = GetScenePhysicsHooks().mpStopAllMovingAgents) stopMoves();
  while (Scene* scene = sSceneList.GetHead()) {
    scene->Close();
    if (sSceneList.GetHead() == scene) sSceneList.Remove(scene);  // never loop on a scene that stays
  }
}
