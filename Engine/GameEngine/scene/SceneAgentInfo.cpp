// Scene agent records: adding, finding, renaming, reordering and deleting
// records, instantiating agents from them, the runtime sets kept between
// activations, and capture and restore of placement and visibility.
#include "scene/Scene.h"

#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "scene/CachedPropertySet.h"
#include "scene/SceneSaveHooks.h"

namespace {

// The result starts as the fallback and GetKeyValue is only asked to overwrite it, so a null set
// hands the fallback back unchanged.
template <class T>
T ReadKey(PropertySet* set, const Symbol& key, const T& fallback) {
  T value = fallback;
  if (set) set->GetKeyValue<T>(key, &value, 1);
  return value;
}

template <class T>
void WriteKey(PropertySet& set, const Symbol& key, const T& value) {
  set.SetKeyValue<T>(key, &value, true);
}

// The record's parents: the given set's own parents when it is a class
// list (flag 0x2), else the set itself.
void SetRecordParents(Scene::AgentInfo* record, const Handle<PropertySet>& props) {
  // Old parents go before the handle is resolved. A repeated call therefore replaces the parents
  // instead of adding to them, and a set that does not resolve leaves the record with none.
  record->mAgentSceneProps.ClearParents();
  PropertySet* set = props.Get();
  if (!set) return;
  if (set->mPropertyFlags.Test(0x2)) {
    Set<Handle<PropertySet>> parents;
    set->GetParents(parents, false);
    // The parents are linked directly and the list set itself stays out of the chain: a class list
    // with parents A and B gives the record A and B.
    for (const Handle<PropertySet>& parent : parents) record->mAgentSceneProps.AddParent(parent, false, false, false, false);
  } else {
    record->mAgentSceneProps.AddParent(props, false, false, false, false);
  }
}

}  // namespace

// --- Lookup ------------------------------------------------------------------------------------

Scene::AgentInfo* Scene::FindAgent(const Symbol& name) const {
  // The index is ordered by name symbol and searched by CRC, without building a temporary record.
  // The const_cast lets const callers such as GetSceneAgent share the lookup with callers that
  // modify the record.
  auto found = mAgentInfoMap.find(name.GetCRC(), AgentInfoKeyOrder());
  return found == mAgentInfoMap.end() ? nullptr : const_cast<AgentInfo*>(&*found);
}

// Drops the scene's own references to an agent: its record, the three special roles and the
// deletion queue. The record itself stays, so the agent can be instantiated from it again.
void Scene::ForgetAgent(Agent* agent) {
  if (AgentInfo* record = FindAgent(agent->GetNameSymbol())) {
    // The record is found by name, and that name may belong to a different agent by now, so the
    // pointer is compared before it is cleared.
    if (record->mpAgent == agent) record->mpAgent = nullptr;
  }
  if (mpSceneAgent == agent) mpSceneAgent = nullptr;
  if (mpAudioListener == agent) mpAudioListener = nullptr;
  if (mpAudioPlayerOrigin == agent) mpAudioPlayerOrigin = nullptr;
  auto queued = mQueuedAgentIndex.find(agent);
  if (queued != mQueuedAgentIndex.end()) {
    // The slot is emptied, not erased, because the index stores positions. With A, B and C queued,
    // erasing B would move C from slot 2 to 1 while the index still said 2. DeletePendingAgents
    // skips empty slots.
    mAgentsToDelete[queued->second] = nullptr;
    mQueuedAgentIndex.erase(queued);
  }
}

Agent* Scene::GetSceneAgent() const {
  AgentInfo* record = FindAgent(Symbol(mName));
  return record ? record->mpAgent.get() : nullptr;
}

namespace {

// Agent Door in scene Yard gives "Door:Yard" Runtime Properties, with the quotes part of the name.
// The save hook and the cache path both build the name here, so they agree on it.
String RuntimePropertiesText(const String& agentName, const String& sceneName) {
  String text("\"");
  text.append(agentName);
  text.append(":");
  text.append(sceneName);
  text.append("\" Runtime Properties");
  return text;
}

}  // namespace

Symbol Scene::MakeRuntimePropertiesName(const String& agentName) const {
  return Symbol(RuntimePropertiesText(agentName, mName));
}

void Scene::GetAgentNames(Set<String>& out) const {
  for (AgentInfo* r = mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) out.insert(r->mAgentName);
}

Handle<PropertySet> Scene::GetAgentSceneProperties(const String& name) {
  AgentInfo* record = FindAgent(Symbol(name));
  return record ? record->mAgentSceneProps.GetHandleToSelf() : Handle<PropertySet>();
}

Handle<PropertySet> Scene::GetAgentRuntimeProperties(const String& name) const {
  AgentInfo* record = FindAgent(Symbol(name));
  return record ? record->mhRuntimeProps : Handle<PropertySet>();
}

// --- Adding and instantiating ------------------------------------------------------------------

Scene::AgentInfo* Scene::AddAgentInfo(const String& name, const Handle<PropertySet>& props, const Vector3& position,
                                      const Quaternion& orientation, bool transient) {
  // A name has one record. For a name already present, a non-transient call returns the record
  // untouched and ignores the given props and placement; a transient call overwrites the
  // placement, marks the record transient and replaces its parents.
  if (AgentInfo* existing = FindAgent(Symbol(name))) {
    if (transient) {
      WriteKey(existing->mAgentSceneProps, kStartPositionKey, position);
      WriteKey(existing->mAgentSceneProps, kStartQuaternionKey, orientation);
      WriteKey(existing->mAgentSceneProps, Agent::kTransientKey, true);
      SetRecordParents(existing, props);
    }
    return existing;
  }
  auto* record = new AgentInfo;
  PropertySet& keys = record->mAgentSceneProps;
  // These are defaults. Position, rotation and the transient flag are written again below from the
  // arguments, while visibility and the attachment keys keep what is set here: visible and
  // unattached.
  WriteKey(keys, kStartPositionKey, Vector3(0, 0, 0));
  WriteKey(keys, kStartQuaternionKey, Quaternion());
  WriteKey(keys, Agent::kStartVisibilityKey, true);
  WriteKey(keys, Agent::kTransientKey, false);
  WriteKey(keys, Agent::kAttachedKey, false);
  WriteKey(keys, Agent::kAttachAgentKey, String());
  WriteKey(keys, Agent::kAttachNodeKey, Symbol());
  record->mAgentName = name;
  record->mAgentNameSymbol = Symbol(name);
  WriteKey(keys, kStartPositionKey, position);
  WriteKey(keys, kStartQuaternionKey, orientation);
  WriteKey(keys, Agent::kTransientKey, transient);
  SetRecordParents(record, props);
  mAgentList.InsertBefore(nullptr, record);
  // The name symbol has to be set by now, since the index is ordered by it.
  IndexAgentInfo(record);
  return record;
}

Scene::AgentInfo* Scene::AddAgent(const String& name, const Handle<PropertySet>& props) {
  return AddAgentInfo(name, props, Vector3(0, 0, 0), Quaternion(), false);
}

// Finds or adds the record, instantiates it if it has no agent yet, then runs pending set-up. An
// agent that already exists under the name is returned as it is. The result is null if
// instantiation failed, or if set-up removed the scene or the record.
Ptr<Agent> Scene::CreateAgent(const String& name, const Handle<PropertySet>& props, const Vector3& position,
                              const Quaternion& orientation, bool transient) {
  ObjectCacheManager::KeepResponsiveDuringLoad(false);
  AgentInfo* record = AddAgentInfo(name, props, position, orientation, transient);
  // Set-up hooks may destroy this scene, so it is watched through a weak pointer and no member is
  // touched after SetupPendingAgents until that pointer has been checked.
  WeakPtr<Scene> alive(this);
  if (!record->mpAgent) InstantiateAgent(record);
  Agent::SetupPendingAgents();
  if (!alive.Get()) return nullptr;
  record = FindAgent(Symbol(name));  // a set-up hook may have deleted it
  return record ? record->mpAgent : nullptr;
}

// Creates the agent and links its property sets into one chain: agent properties, transient set,
// runtime set, the record's scene properties, then the record's parents. A value in an earlier set
// hides the same key further along, so runtime changes win over the record's start values.
bool Scene::InstantiateAgent(AgentInfo* record) {
  Ptr<Agent> agent = Agent::Create(record->mAgentName, this);
  if (!agent) return false;  // a live agent of another scene holds the name
  Handle<PropertySet> agentProps = Agent::CreateAgentProperties(record->mAgentName);
  if (agentProps.IsNull()) {
    Agent::Destroy(agent);
    return false;
  }
  // The record takes the agent only after both creations succeeded, so a failed call leaves
  // mpAgent as it was.
  record->mpAgent = agent;
  record->mAgentSceneProps.mPropertyFlags.Set(0x1);
  Handle<PropertySet> transient = agent->GetTransientPropertiesHandle();
  agentProps.Get()->AddParent(transient, false, false, false, false);
  // A runtime set that is still loaded is kept, which carries its values over from an earlier
  // activation.
  if (!record->mhRuntimeProps.IsLoaded()) {
    // The save system owns the run-time sets (they go into save games);
    // without it they are cached sets of the same name.
    if (SceneSaveHooks& save = GetSceneSaveHooks(); save.mpGetRuntimeProperties) {
      record->mhRuntimeProps = save.mpGetRuntimeProperties(RuntimePropertiesText(record->mAgentName, mName));
    } else {
      record->mhRuntimeProps = FindOrMakeCachedPropertySet(MakeRuntimePropertiesName(record->mAgentName), 0);
    }
  }
  PropertySet* runtime = record->mhRuntimeProps.Get();
  if (runtime) {
    // A reused set may still have parents from its last use. They are cleared so that the record's
    // scene properties are linked afresh.
    runtime->ClearParents();
    transient.Get()->AddParent(record->mhRuntimeProps, false, false, false, false);
    runtime->AddParent(record->mAgentSceneProps.GetHandleToSelf(), false, false, false, false);
  }
  if (record->mhReferencedScene.IsLoaded()) {
    record->LinkReferencedProps();
    agent->mbReferenced = true;
  }
  if (runtime && ((mFlags & eFlag_ExcludeFromSaveGames) || record->IsTransient())) runtime->mPropertyFlags.Set(0x200);
  agent->SetPropertySets(agentProps, record->mhRuntimeProps);
  // Reading through the runtime set prefers a position stored there and otherwise falls through to
  // the record's start position. Without a runtime set the agent lands at the origin, unrotated.
  const Vector3 position = ReadKey<Vector3>(runtime, kStartPositionKey, Vector3(0, 0, 0));
  const Quaternion rotation = ReadKey<Quaternion>(runtime, kStartQuaternionKey, Quaternion());
  agent->GetNode()->SetLocalPosition(position);
  agent->GetNode()->SetLocalRotation(rotation);
  return true;
}

// --- Renaming and order ------------------------------------------------------------------------

bool Scene::RenameAgent(const Symbol& oldName, const String& newName) {
  // The checks come before the first change, so a refused rename leaves record, index, cache and
  // agent as they were.
  AgentInfo* record = FindAgent(oldName);
  if (!record) return false;
  const Symbol newSymbol(newName);
  AgentInfo* holder = FindAgent(newSymbol);
  if (holder && holder != record) return false;  // the index keeps one record per name
  if (record->mpAgent) {
    // Agent names are looked up beyond this scene's records, so a live agent also needs the new
    // name to be free there. A record without an agent skips this test.
    Agent* other = Agent::FindAgent(newSymbol);
    if (other && other != record->mpAgent.get()) return false;
  }
  // The record leaves the index while it still has its old name. Changing the symbol of a linked
  // record would break the ordering that lookups depend on.
  mAgentInfoMap.erase(mAgentInfoMap.iterator_to(*record));
  record->mAgentName = newName;
  record->mAgentNameSymbol = newSymbol;
  IndexAgentInfo(record);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
    if (!record->mhRuntimeProps.IsNull()) {
      // The runtime set's name contains the agent's name, so the cached set is renamed too;
      // otherwise a later lookup under the new name would miss it.
      cache->Rename(ResourceAddress(record->mhRuntimeProps.GetObjectName(), eResourceAddressScheme_KVCache),
                    MakeRuntimePropertiesName(newName));
    }
  }
  if (record->mpAgent) record->mpAgent->TakeName(newName);
  return true;
}

bool Scene::Rename(const String& newName) {
  // A refused record rename leaves the scene its name: the scene agent is
  // found by it, and would otherwise be lost or another agent found.
  if (FindAgent(Symbol(mName)) && !RenameAgent(Symbol(mName), newName)) return false;
  mName = newName;
  return true;
}

// Changes list order alone; the index is ordered by name and stays valid. With A, B, C, moving C
// before A gives C, A, B.
bool Scene::MoveAgentRecordBefore(const String& name, const String& otherName) {
  AgentInfo* record = FindAgent(Symbol(name));
  if (!record || !FindAgent(Symbol(otherName))) return false;
  AgentInfo* before = nullptr;
  for (AgentInfo* r = mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) {
    // Skipping the record itself means that moving it before its own name finds no target and
    // returns false, with the list still untouched.
    if (r != record && r->mAgentName == otherName) {
      before = r;
      break;
    }
  }
  if (!before) return false;
  mAgentList.Remove(record);
  mAgentList.InsertBefore(before, record);
  return true;
}

// --- Deletion ----------------------------------------------------------------------------------

void Scene::QueueAgentDelete(Agent* agent) {
  if (mbClosing || !agent) return;
  // The index finds an agent queued already; a destroyed agent leaves it
  // (ForgetAgent), so an address is never taken for a later agent's.
  if (!mQueuedAgentIndex.emplace(agent, mAgentsToDelete.size()).second) return;
  // The index entry made just above recorded the size before this append, which is the slot the
  // agent lands in: with two queued, slot 2. Nothing may change the queue between the two steps.
  mAgentsToDelete.emplace_back(agent);
}

void Scene::DeletePendingAgents() {
  // Destruction runs Lua, which may queue more agents or destroy others:
  // take the queue first and re-check every agent before touching it.
  std::vector<WeakPtr<Agent>> queue;
  queue.reserve(mAgentsToDelete.size());
  for (const Ptr<Agent>& agent : mAgentsToDelete) queue.emplace_back(agent.get());
  // Queue and index are emptied together because the index holds positions in the queue. Agents
  // queued during the loop below start a new queue and wait for the next call.
  mAgentsToDelete.clear();
  mQueuedAgentIndex.clear();
  WeakPtr<Scene> alive(this);
  for (const WeakPtr<Agent>& weak : queue) {
    if (!alive.Get()) return;
    Agent* agent = weak.Get();
    if (!agent || agent->IsBeingDestroyed()) continue;
    // The record is looked up anew for each agent, since destroying the previous one may have
    // deleted or renamed records.
    AgentInfo* record = FindAgent(agent->GetNameSymbol());
    // The second test covers an agent whose name matches a record that holds a different agent;
    // that record must survive.
    if (!record || record->mpAgent != agent) {
      // An agent without a record of this scene is destroyed all the same.
      Ptr<Agent> doomed(agent);
      agent->DetachAttachments();
      Agent::Destroy(doomed);
      continue;
    }
    DeleteRecord(record);
  }
}

// Deletes at once instead of queueing, and also removes a record that has no agent. An unknown
// name does nothing.
void Scene::DeleteAgentNow(const Symbol& name) {
  if (AgentInfo* record = FindAgent(name)) DeleteRecord(record);
}

void Scene::DeleteRecord(AgentInfo* record) {
  // Out of the list and index first: callbacks of the destruction find no record.
  mAgentList.Remove(record);
  // A record outside the index must not be erased from it: iterator_to needs a linked element.
  if (record->is_linked()) mAgentInfoMap.erase(mAgentInfoMap.iterator_to(*record));
  if (Agent* agent = record->mpAgent.get()) {
    agent->DetachAttachments();
    // The local pointer keeps the agent reachable for Destroy after the record has let go of it.
    Ptr<Agent> doomed = record->mpAgent;
    record->mpAgent = nullptr;
    Agent::Destroy(doomed);
    // This follows the agent's destruction, so values written during it are still considered, and
    // precedes the delete, because it compares against the record's scene properties.
    record->ReleaseRuntimeProperties(this);
  }
  delete record;
}

// Decides whether the runtime set outlives its agent. Sets of transient records or of scenes
// excluded from save games are emptied and let go; others are first reduced to what differs from
// the record.
void Scene::AgentInfo::ReleaseRuntimeProperties(Scene* scene) {
  PropertySet* runtime = mhRuntimeProps.Get();
  if (!runtime) return;
  const bool transient = IsTransient();
  if (transient) runtime->ClearAll();
  runtime->ClearParents();
  HandleObjectInfo* info = mhRuntimeProps.GetHandleObjectInfo();
  // The set is still locked elsewhere, so it stays and the handle is kept. Its parents are already
  // cut, and a transient record's keys are already gone.
  if (info->GetLockCount() > 0) return;
  if (!transient && !(scene && (scene->mFlags & eFlag_ExcludeFromSaveGames))) {
    // Whatever still differs from the record is saved game state and stays.
    runtime->AddParent(mAgentSceneProps.GetHandleToSelf(), false, false, false, false);
    // The record is a parent just for this comparison. A stored position equal to the start
    // position is removed, while one that was changed in play remains.
    runtime->RemoveKeysMatchingParents();
    const int32_t own = runtime->GetNumKeys(false);
    bool drop = false;
    if (own == 1 && runtime->ExistKey(Agent::kRuntimeVisibleKey, false)) {
      // Only a visibility that equals the start visibility carries nothing.
      bool visible = false;
      bool start = false;
      // The start visibility is read through the temporary parent, so this must run before the
      // parents are cleared. Hidden with a hidden start is dropped; visible with a hidden start is
      // a real change and is kept.
      drop = runtime->GetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, 1) &&
             runtime->GetKeyValue<bool>(Agent::kStartVisibilityKey, &start, 1) && visible == start;
    }
    // A kept set must not go on pointing at the record's properties, since DeleteRecord frees the
    // record right after this call.
    runtime->ClearParents();
    if (!drop) return;
  }
  runtime->ClearAll();
  // Clean again, so that the cache may drop the emptied set; the save
  // system's dirty mark would otherwise pin it until the next new game.
  if (SceneSaveHooks& save = GetSceneSaveHooks(); save.mpMarkRuntimePropertiesDisposable) {
    save.mpMarkRuntimePropertiesDisposable(mhRuntimeProps);
  } else {
    info->SetNonPurgable(false);
  }
  // The handle is cleared last because the hook and the handle info above still need it.
  mhRuntimeProps.Clear();
}

// --- Capture and restore -----------------------------------------------------------------------

void Scene::CaptureAgentInfo(Agent* agent, uint32_t flags) {
  if (!agent) return;
  AgentInfo* record = FindAgent(agent->GetNameSymbol());
  if (!record) return;
  PropertySet& target = record->mAgentSceneProps;
  Node* node = agent->GetNode();
  if (flags & eCapture_Placement) {
    for (const Symbol& key : {kStartPositionKey, kStartQuaternionKey, Agent::kAttachedKey, Agent::kAttachAgentKey,
                              Agent::kAttachNodeKey}) {
      target.MakeKeyLocal(key);
    }
    // The transform is relative to the parent node. Under an unrotated parent at (10, 0, 0), a
    // node at world (11, 0, 0) is stored as (1, 0, 0), which has meaning only together with the
    // attachment keys below.
    WriteKey(target, kStartPositionKey, node->mLocalXform.mTrans);
    WriteKey(target, kStartQuaternionKey, node->mLocalXform.mRot);
    Node* parent = node->GetParent();
    WriteKey(target, Agent::kAttachedKey, parent != nullptr);
    // Without a parent the agent and node keys keep their previous values. RestoreAgent does not
    // read them while the attached key is false.
    if (parent) {
      WriteKey(target, Agent::kAttachAgentKey, parent->GetAgent() ? parent->GetAgent()->GetName() : String());
      WriteKey(target, Agent::kAttachNodeKey, parent->mName);
    }
  }
  if (flags & eCapture_Visibility) {
    target.MakeKeyLocal(Agent::kStartVisibilityKey);
    WriteKey(target, Agent::kStartVisibilityKey, !agent->IsHidden());
  }
}

void Scene::RestoreAgent(Agent* agent, uint32_t flags) {
  if (!agent) return;
  AgentInfo* record = FindAgent(agent->GetNameSymbol());
  // Values come from the runtime set, not straight from the record, so a placement stored there
  // takes precedence over the captured start values. An agent with no record or no runtime set is
  // left alone.
  PropertySet* source = record ? record->mhRuntimeProps.Get() : nullptr;
  if (!source) return;
  Node* node = agent->GetNode();
  if (flags & eCapture_Placement) {
    node->SetLocalPosition(ReadKey<Vector3>(source, kStartPositionKey, Vector3(0, 0, 0)));
    node->SetLocalRotation(ReadKey<Quaternion>(source, kStartQuaternionKey, Quaternion()));
    if (ReadKey<bool>(source, Agent::kAttachedKey, false)) {
      Agent* target = Agent::FindAgent(Symbol(ReadKey<String>(source, Agent::kAttachAgentKey, String())));
      Node* parent = target ? target->FindNode(ReadKey<Symbol>(source, Agent::kAttachNodeKey, Symbol())) : nullptr;
      // If the named agent or its node cannot be found, the node keeps whatever parent it has now,
      // although its local transform has already been replaced.
      if (parent) node->SetParent(parent, false);
    } else {
      node->Detach(false);
    }
  }
  if (flags & eCapture_Visibility) {
    const bool visible = ReadKey<bool>(source, Agent::kStartVisibilityKey, true);
    // The start visibility is copied to the runtime key on the agent's own properties, the head of
    // the chain, so it overrides a runtime visibility stored further along.
    if (PropertySet* props = agent->GetAgentProperties()) props->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
  }
}

void Scene::RestoreAllAgents(uint32_t flags) {
  for (AgentInfo* r = mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) {
    // Records that are not instantiated are skipped. List order does not decide whether an
    // attachment works: the parent is found by name and needs to exist, not to have been restored
    // first.
    if (r->mpAgent) RestoreAgent(r->mpAgent.get(), flags);
  }
}
