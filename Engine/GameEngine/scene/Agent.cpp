/*
 * Runs an agent's life from creation through deferred set-up to destruction, together with its
 * name, property sets, attachments and visibility. A new agent joins the list of all agents, the
 * pending list and a set ordered by name. SetupPendingAgents later takes agents of active scenes
 * off the pending list, runs their callbacks, modules and script hooks, and attaches them once the
 * whole batch is set up. Destroy first frees attached agents and tells listeners, then releases
 * the agent's property set and deletes it. Scripts and callbacks can run in the middle of these
 * steps, so weak references and the destroying flag guard the walks.
 */
#include "scene/Agent.h"

#include <unordered_set>
#include <vector>

#include <boost/intrusive/set.hpp>

#include "core/MemoryPool.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/PtrDescription.h"
#include "resources/AsyncStreamManager.h"
#include "scene/AgentModules.h"
#include "scene/CachedPropertySet.h"
#include "scene/Scene.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/Trigger.h"
#include "scene/SceneSaveHooks.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

const Symbol Agent::kRuntimeVisibleKey("Runtime: Visible");
const Symbol Agent::kStartVisibilityKey("Scene: Start Visibility");
const Symbol Agent::kTransientKey("Scene: Transient");
const Symbol Agent::kAttachedKey("Scene: Attached");
const Symbol Agent::kAttachAgentKey("Scene: Attach Agent");
const Symbol Agent::kAttachNodeKey("Scene: Attach Node");

namespace {

// The set is ordered by the CRC of the name, not alphabetically, and two names with the same CRC
// count as one. AgentKeyOrder has to keep the same order, or lookups would miss linked agents.
struct AgentNameOrder {
  bool operator()(const Agent& a, const Agent& b) const {
    return a.GetNameSymbol().GetCRC() < b.GetNameSymbol().GetCRC();
  }
};
using AgentSet = boost::intrusive::set<Agent, boost::intrusive::base_hook<AgentSetHook>,
                                       boost::intrusive::compare<AgentNameOrder>,
                                       boost::intrusive::constant_time_size<false>>;

// Compares a bare CRC with an agent, so a lookup needs no temporary Agent. The intrusive set calls
// it with the arguments in either order, hence the two overloads.
struct AgentKeyOrder {
  bool operator()(uint64_t key, const Agent& a) const { return key < a.GetNameSymbol().GetCRC(); }
  bool operator()(const Agent& a, uint64_t key) const { return a.GetNameSymbol().GetCRC() < key; }
};

LinkedList<Agent, 0> sAllAgents;
LinkedList<Agent, 1> sPendingAgents;
AgentSet sAgentSet;
// Set while SetupPendingAgents runs, so a script that reaches it again from inside gets an
// immediate return.
bool sbSettingUpPending = false;
// The live agents whose agent property set is not the one named after them
// (they were renamed since they got it): the only agents that can hold the
// set a new agent of another name asks for.
std::unordered_set<Agent*> sRenamedHolders;

// The first parent of a set in the order of a Set of handles (by name).
Handle<PropertySet> FirstParentByName(PropertySet* set) {
  if (!set) return Handle<PropertySet>();
  const Handle<PropertySet>* first = nullptr;
  for (const Handle<PropertySet>& parent : set->mParentList)
    if (!first || parent < *first) first = &parent;
  return first ? *first : Handle<PropertySet>();
}

template <class T>
T ReadKey(PropertySet* set, const Symbol& key, const T& fallback) {
  // Starting from the fallback covers a null set as well as a read that writes nothing.
  T value = fallback;
  if (set) set->GetKeyValue<T>(key, &value, 1);
  return value;
}

}  // namespace

// --- Life --------------------------------------------------------------------------------------

static_assert(sizeof(Agent) <= kPoolBlockSize_Agent, "an agent fits one pool block");

void* Agent::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolAgent, size, "Agent"); }
void Agent::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolAgent, block, size); }

Agent::Agent() {
  // Inserting before null appends, which keeps both lists in order of creation.
  sAllAgents.InsertBefore(nullptr, this);
  sPendingAgents.InsertBefore(nullptr, this);
  Handle<PropertySet> self = mAgentTransientProps.GetHandleToSelf();
  if (PropertySet* set = self.Get()) set->mPropertyFlags.Set(0x80000);
}

Ptr<Agent> Agent::Create(const String& name, Scene* scene) {
  const Symbol symbol(name);
  // Tested before anything is allocated, so a refused name leaves nothing to undo.
  if (FindAgent(symbol)) return nullptr;  // names are unique
  Agent* agent = new Agent;
  agent->mName = name;
  agent->mNameSymbol = symbol;
  agent->mpScene = scene;
  agent->mpNode = Node::CreateNode();
  agent->mpNode->SetAgent(agent);
  agent->mpNode->mName = symbol;
  // The name symbol must be set by now, because it is the key under which the agent is linked.
  agent->InsertIntoAgentSet();
  return Ptr<Agent>(agent);
}

bool Agent::InsertIntoAgentSet() {
  if (AgentSetHook::is_linked()) return true;
  return sAgentSet.insert_unique(*this).second;
}

// The sole agent on the list has neither neighbour, so the links alone would call it not pending;
// the comparison with the head covers that case. This relies on Remove clearing the links of an
// agent it takes off.
bool Agent::IsPending() const {
  const ListNode<Agent, 1>& link = *this;
  return link.mpPrev || link.mpNext || sPendingAgents.GetHead() == this;
}

// Compares addresses and does not dereference the argument, so a pointer to a deleted agent may be
// passed. The answer says that some agent lives at that address, and the cost grows with the
// number of agents.
bool Agent::IsLive(const Agent* agent) {
  if (!agent) return false;
  for (Agent* a = sAllAgents.GetHead(); a; a = LinkedList<Agent, 0>::Next(a)) {
    if (a == agent) return true;
  }
  return false;
}

// For the name Door the text is "Door:Door" Agent Properties, with the quotation marks as part of
// the name.
Symbol Agent::MakeAgentPropertiesName(const String& name) {
  String text("\"");
  text.append(name);
  text.append(":");
  text.append(name);
  text.append("\" Agent Properties");
  return Symbol(text);
}

Handle<PropertySet> Agent::CreateAgentProperties(const String& name) {
  const Symbol setName = MakeAgentPropertiesName(name);
  // A set still held by a live agent (one renamed since) is never emptied
  // under it.
  for (Agent* a : sRenamedHolders) {
    // Example: an agent made as A and renamed to B may still hold the set named after A. A request
    // for A then finds this holder, whose name symbol is B's, and gets an empty handle, so callers
    // must check the result.
    if (a->mhAgentProps.GetObjectName() == setName && a->mNameSymbol != Symbol(name)) return Handle<PropertySet>();
  }
  Handle<PropertySet> result = FindOrMakeCachedPropertySet(setName, 0x80);
  if (PropertySet* set = result.Get()) {
    set->mPropertyFlags.Set(0x28280);
    // The cache may return a set that already existed, so values and parents from earlier use are
    // dropped here.
    set->ClearAll();
    // The agent's set is never evicted while the agent lives.
    if (HandleObjectInfo* record = result.GetHandleObjectInfo()) record->SetNonPurgable(true);
  }
  return result;
}

void Agent::SetPropertySets(const Handle<PropertySet>& agentProps, const Handle<PropertySet>& runtimeProps) {
  // The new locks are taken before the old ones go, so passing the held
  // handles again keeps them alive.
  if (HandleObjectInfo* r = agentProps.GetHandleObjectInfo()) r->ModifyLockCount(1);
  if (HandleObjectInfo* r = runtimeProps.GetHandleObjectInfo()) r->ModifyLockCount(1);
  if (HandleObjectInfo* r = mhAgentProps.GetHandleObjectInfo()) r->ModifyLockCount(-1);
  if (HandleObjectInfo* r = mhRuntimeProps.GetHandleObjectInfo()) r->ModifyLockCount(-1);
  mhAgentProps = agentProps;
  mhRuntimeProps = runtimeProps;
  // The agent set is redirected to the runtime set. ReleaseAgentProperties takes the redirection
  // away again.
  if (PropertySet* set = mhAgentProps.Get()) set->SetRedirectTarget(mhRuntimeProps);
  // Comes after the new handle is stored, since the check compares the held set's name with the
  // agent's name.
  NoteAgentPropertiesHolder(true);
}

// Has to run whenever the agent's name or its agent set changes, and with false before the agent
// goes, because the container holds raw pointers. Repeated calls do no harm: inserting twice or
// erasing an absent agent changes nothing.
void Agent::NoteAgentPropertiesHolder(bool live) {
  if (live && !mhAgentProps.IsNull() && mhAgentProps.GetObjectName() != MakeAgentPropertiesName(mName)) {
    sRenamedHolders.insert(this);
  } else {
    sRenamedHolders.erase(this);
  }
}

Agent::~Agent() {
  NoteAgentPropertiesHolder(false);
  // Destroy has done this already; the call here serves an agent deleted directly, while its scene
  // and property handles are still in place.
  if (mpNode) mpNode->DestroyAll();
  sAllAgents.Remove(this);
  // The test is needed because both Setup and Destroy leave the agent off the pending list before
  // it gets here.
  if (IsPending()) sPendingAgents.Remove(this);
  if (HandleObjectInfo* r = mhRuntimeProps.GetHandleObjectInfo()) r->ModifyLockCount(-1);
  mhRuntimeProps.Clear();
  // An agent deleted without Destroy lets its set be evicted again.
  if (HandleObjectInfo* r = mhAgentProps.GetHandleObjectInfo()) {
    r->ModifyLockCount(-1);
    r->SetNonPurgable(false);
  }
  mhAgentProps.Clear();
  // Ptr<Agent> holds no count: the scene's pointers to this agent go now.
  if (Scene* scene = mpScene.get()) scene->ForgetAgent(this);
  mpScene = nullptr;
  // Others may hold counts on the node and keep it beyond the agent, so its back pointer is
  // cleared before this count is dropped.
  if (mpNode) mpNode->SetAgent(nullptr);
  mpNode = nullptr;
  mOnDestroyCallbacks.Clear();
  // Only a linked agent leaves the set: a refused duplicate must never
  // unlink the agent that owns its name.
  if (AgentSetHook::is_linked()) sAgentSet.erase(sAgentSet.iterator_to(*this));
}

// --- Destruction -------------------------------------------------------------------------------

void Agent::DetachAttachments() {
  Node* node = mpNode.get();
  if (!node) return;
  // Reads the first child anew each time, since each pass takes that child off the node. Example:
  // a hat agent hangs on a rider whose node hangs on a cart; the hat moves to the cart. The
  // rider's own child nodes, and all children when the node has no parent, are detached instead.
  while (Node* child = node->GetFirstChild()) {
    if (node->GetParent() && child->GetAgent() != this) {
      child->SetParent(node->GetParent(), true);
    } else {
      child->Detach(true);
    }
  }
  if (node->GetParent()) node->Detach(true);
}

// Expects the caller to have dropped the agent's lock already. The set is emptied and its
// redirection removed even if another holder keeps it loaded.
void Agent::ReleaseAgentProperties(Handle<PropertySet>& props) {
  if (PropertySet* set = props.Get()) {
    set->SetRedirectTarget(HandleBase());
    set->ClearAll();
  }
  HandleObjectInfo* record = props.GetHandleObjectInfo();
  if (record) record->SetNonPurgable(false);
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  // Unloads at once when there are no locks, none of the three flags is set, an object is present
  // and it was not used in the current frame. In other cases the decision is left to
  // ReleaseIfUnused below.
  if (record && cache && record->GetLockCount() == 0 &&
      !record->HasFlags(HandleObjectInfo::eFlag_NonPurgable | HandleObjectInfo::eFlag_RegisteredObject |
                        HandleObjectInfo::eFlag_Loading) &&
      record->mpObject && record->mLastUsedFrame != FrameCounters::GetEngineFrameNumber()) {
    cache->UnloadObject(props);
  }
  if (cache) {
    cache->ReleaseIfUnused(props);
  }
  props.Clear();
}

void Agent::Destroy(Ptr<Agent>& agentPtr) {
  Agent* agent = agentPtr.get();
  // The caller's pointer is cleared before any callback runs, and also when the request is ignored
  // because destruction is under way.
  agentPtr = nullptr;
  // A callback of this destruction may ask for it again; the first one finishes it.
  if (!agent || agent->mbDestroying) return;
  agent->mbDestroying = true;
  // Taken off first, so a set-up pass that is still walking its snapshot finds the agent no longer
  // pending and skips it.
  if (agent->IsPending()) sPendingAgents.Remove(agent);

  agent->DetachAttachments();
  // The agent is still whole for its listeners, though its attachments are gone. FindAgent also
  // still finds it, and Create refuses its name, until the destructor unlinks it.
  agent->mOnDestroyCallbacks.Call(agent, GetTypeDescription<Agent>());
  Trigger::ForgetAgent(agent);  // before its selectable goes with the node's objects
  if (agent->mpNode) agent->mpNode->DestroyAll();

  // The count is kept by OnScriptObjectCreated and OnScriptObjectReleased, so an agent without
  // wrappers skips the search.
  if (agent->mScriptLockCount > 0) {
    // Lua may keep the agent's table: its wrapper loses the agent, and Lua's
    // collector frees the wrapper once nothing refers to the table.
    if (Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(agent)) {
      wrapper->SetObject(nullptr, nullptr);
      wrapper->TransferToCollector(ScriptManager::GetLuaState(), false);
    }
  }

  // The local copy keeps the set reachable while the agent's lock and handle go. The lock must go
  // first, as ReleaseAgentProperties unloads at a lock count of zero, and the cleared handle stops
  // the destructor from dropping the lock a second time.
  Handle<PropertySet> props = agent->mhAgentProps;
  if (HandleObjectInfo* r = agent->mhAgentProps.GetHandleObjectInfo()) r->ModifyLockCount(-1);
  agent->mhAgentProps.Clear();
  ReleaseAgentProperties(props);
  delete agent;
}

// --- Set-up ------------------------------------------------------------------------------------

void Agent::EnsureRuntimeVisible() {
  PropertySet* runtime = mhRuntimeProps.Get();
  // A value that already exists wins over the start visibility. Without either key the agent
  // starts visible.
  if (!runtime || runtime->ExistKey(kRuntimeVisibleKey, true)) return;
  const bool visible = ReadKey<bool>(runtime, kStartVisibilityKey, true);
  runtime->SetKeyValue<bool>(kRuntimeVisibleKey, &visible, true);
}

void Agent::Setup() {
  // Property callbacks, modules and script hooks may each destroy this agent, so the weak
  // reference is tested before members are touched again.
  WeakPtr<Agent> alive(this);
  EnsureRuntimeVisible();
  if (PropertySet* props = mhAgentProps.Get()) {
    // Registered before CallCallbacks, so that call can already bring the visibility to
    // SetVisible.
    props->AddKeyCallback(kRuntimeVisibleKey, new MethodOptimizedImpl<Agent, void (*)(bool)>(this, &Agent::SetVisible));
    props->CallCallbacks(this);
  }
  if (!alive.Get()) return;
  SetupAgentModules(this);
  if (!alive.Get()) return;
  CallSetupHooks();
}

void Agent::CallSetupHooks() {
  lua_State* L = ScriptManager::GetLuaState();
  if (!mpScene || !L) return;
  WeakPtr<Agent> alive(this);
  // By index: a hook may register further hooks, which moves the array.
  for (int32_t i = 0; i < ScriptManager::GetAgentSetupCallbacks().GetSize(); ++i) {
    if (!alive.Get()) return;  // a hook destroyed the agent
    const int32_t reference = ScriptManager::GetAgentSetupCallbacks()[i];
    // A reference of -1 marks a slot to skip. The two stack places are for the function and its
    // one argument.
    if (reference == -1 || !lua_checkstack(L, 2)) continue;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    Ptr<ScriptObject> wrapper = ScriptManager::RetrieveScriptObject(this, GetTypeDescription<Agent>());
    if (wrapper) {
      wrapper->PushTable(L);
    } else {
      lua_pushnil(L);
    }
    // With three values on the stack beforehand, the function sits at 4 and the agent's table, or
    // nil, at 5. Restoring the top to 3 afterwards drops whatever the call left, so hooks cannot
    // pile up values.
    ScriptManager::PCall(L, top + 1);
    lua_settop(L, top);
  }
}

void Agent::ApplyAttachmentKeys() {
  Handle<PropertySet> sceneProps = GetSceneProperties();
  PropertySet* set = sceneProps.Get();
  // Transient agents, and those not marked as attached, keep the parent they have.
  if (!set || ReadKey<bool>(set, kTransientKey, false) || !ReadKey<bool>(set, kAttachedKey, false)) return;
  const String targetName = ReadKey<String>(set, kAttachAgentKey, String());
  const Symbol nodeName = ReadKey<Symbol>(set, kAttachNodeKey, Symbol());
  Agent* target = FindAgent(Symbol(targetName));
  Node* node = target ? target->FindNode(nodeName) : nullptr;
  // An unknown target agent or node leaves the agent where it is, with its keys unchanged.
  if (!node) return;
  // Keys that name the agent's own node would make it its own parent, so they are emptied instead.
  if (node == mpNode.get()) {
    const String empty;
    const Symbol none;
    set->SetKeyValue<String>(kAttachAgentKey, &empty, true);
    set->SetKeyValue<Symbol>(kAttachNodeKey, &none, true);
    return;
  }
  mpNode->SetParent(node, false);  // a parent inside the agent's own subtree is refused
}

void Agent::SetupPendingAgents() {
  if (sbSettingUpPending || sPendingAgents.GetCount() == 0) return;
  sbSettingUpPending = true;
  // Lua runs inside this walk and may create or destroy agents: walk weak
  // references taken before it starts and re-check each one.
  std::vector<WeakPtr<Agent>> snapshot;
  for (Agent* a = sPendingAgents.GetHead(); a; a = LinkedList<Agent, 1>::Next(a)) snapshot.emplace_back(a);
  for (const WeakPtr<Agent>& weak : snapshot) {
    Agent* a = weak.Get();
    // A separate pass ahead of all set-up, so a script run for the first agent already finds the
    // visibility key on later ones that have a runtime set.
    if (a && a->IsPending()) a->EnsureRuntimeVisible();
  }
  std::vector<WeakPtr<Agent>> setUp;
  for (const WeakPtr<Agent>& weak : snapshot) {
    Agent* a = weak.Get();
    // An agent whose scene is missing or inactive stays on the pending list and is tried again on
    // a later call.
    if (a && a->IsPending() && !a->mbDestroying && a->mpScene && a->mpScene->mbActive) {
      // Removed before Setup, so the agent no longer counts as pending while its own callbacks and
      // hooks run.
      sPendingAgents.Remove(a);
      a->Setup();
      setUp.push_back(weak);
    }
    if (AsyncStreamManager* streams = AsyncStreamManager::Get()) streams->ProcessCompletions(0);
  }
  // Attaching waits for the whole batch because a target may come later in the snapshot. If A
  // hangs on a node of B and was created first, B has been set up by the time A looks for that
  // node.
  for (const WeakPtr<Agent>& weak : setUp) {
    if (Agent* a = weak.Get()) a->ApplyAttachmentKeys();
  }
  if (SceneSaveHooks& save = GetSceneSaveHooks(); save.mpApplyPendingAgentInfo) save.mpApplyPendingAgentInfo();
  PropertySet::ProcessDeferredCallbacks();
  // Held until the deferred callbacks are done. Agents created during the pass are not in the
  // snapshot and wait for the next call.
  sbSettingUpPending = false;
}

// --- Lookup ------------------------------------------------------------------------------------

Agent* Agent::FindAgent(const Symbol& name) {
  auto found = sAgentSet.find(name.GetCRC(), AgentKeyOrder());
  return found == sAgentSet.end() ? nullptr : &*found;
}

LinkedList<Agent, 0>& Agent::GetAllAgents() { return sAllAgents; }
LinkedList<Agent, 1>& Agent::GetPendingAgents() { return sPendingAgents; }

bool Agent::SetName(const String& name) {
  // The scene's record leads: it is renamed first and then names its agent
  // (TakeName). An agent its scene has no record of takes the name itself.
  Scene* scene = mpScene.get();
  // The record is looked up under the old name, which this agent still bears here.
  if (!scene || !scene->FindAgent(mNameSymbol)) return TakeName(name);
  if (scene->GetSceneAgent() == this) return scene->Rename(name);
  return scene->RenameAgent(mNameSymbol, name);
}

bool Agent::TakeName(const String& name) {
  const Symbol symbol(name);
  Agent* holder = FindAgent(symbol);
  // Finding itself is no conflict, so a new text with the same symbol is accepted.
  if (holder && holder != this) return false;
  // The symbol is the key of the ordered set, so the agent is unlinked before it changes and
  // linked again afterwards. Changing it in place would break the order that lookups depend on.
  if (AgentSetHook::is_linked()) sAgentSet.erase(sAgentSet.iterator_to(*this));
  mName = name;
  mNameSymbol = symbol;
  if (mpNode) mpNode->mName = symbol;
  InsertIntoAgentSet();
  NoteAgentPropertiesHolder(true);
  if (!mpNode) return true;
  for (Node* child = mpNode->GetFirstChild(); child; child = child->GetNextSibling()) {
    Agent* other = child->GetAgent();
    if (!other || other == this) continue;
    Handle<PropertySet> props = other->GetSceneProperties();
    if (PropertySet* set = props.Get()) {
      // Keeps the saved attachment in step, so ApplyAttachmentKeys can find this agent under its
      // new name. The node key gets the same name because these children hang directly on the
      // agent's node, which was renamed above.
      set->SetKeyValue<String>(kAttachAgentKey, &name, true);
      set->SetKeyValue<Symbol>(kAttachNodeKey, &symbol, true);
    }
  }
  return true;
}

Node* Agent::FindNode(const Symbol& name) const {
  // The skeleton's joints and added nodes first (added nodes need not hang
  // below the agent's node).
  if (auto findSkeletonNode = GetSceneAnimationHooks().mpFindSkeletonNode) {
    if (SklNodeData* joint = findSkeletonNode(*this, name)) return joint->GetNode();
  }
  return mpNode ? mpNode->FindNode(name) : nullptr;
}

Camera* Agent::GetCamera() const { return mpScene ? mpScene->GetActiveCamera() : nullptr; }

// --- Property sets -----------------------------------------------------------------------------

Handle<PropertySet> Agent::GetTransientPropertiesHandle() { return mAgentTransientProps.GetHandleToSelf(); }

// The answer depends on the order of the handles: a parent added to the runtime set that sorts
// earlier would be returned instead.
Handle<PropertySet> Agent::GetSceneProperties() const { return FirstParentByName(mhRuntimeProps.Get()); }

Set<Handle<PropertySet>> Agent::GetClassProperties() const {
  Set<Handle<PropertySet>> result;
  Handle<PropertySet> sceneProps = GetSceneProperties();
  PropertySet* set = sceneProps.Get();
  if (!set) return result;
  for (const Handle<PropertySet>& parent : set->mParentList) {
    PropertySet* p = parent.Get();
    // A parent whose set cannot be had is kept, since its flags cannot be tested.
    if (p && p->mPropertyFlags.Test(PropertySet::eFlag_Transient)) continue;
    result.insert(parent);
  }
  return result;
}

Handle<PropertySet> Agent::FindLastFlaggedPropertySet() const {
  // Breadth first; a set met on two paths counts at its later place. The
  // queue is bounded, so a graph of shared parents cannot make it explode.
  constexpr size_t kMaxVisits = 4096;
  std::vector<Handle<PropertySet>> queue;
  queue.push_back(mhRuntimeProps);
  Handle<PropertySet> last;
  for (size_t i = 0; i < queue.size() && i < kMaxVisits; ++i) {
    PropertySet* set = queue[i].Get();
    if (!set) continue;
    // Later finds replace earlier ones. If the runtime set has parents P and Q, and P has parent
    // R, the visits go runtime, P, Q, R; with P and R flagged, R is returned. With no flagged set
    // the handle stays empty.
    if (set->mPropertyFlags.Test(0x1)) last = queue[i];
    for (const Handle<PropertySet>& parent : set->mParentList) {
      if (queue.size() < kMaxVisits) queue.push_back(parent);
    }
  }
  return last;
}

// --- Visibility --------------------------------------------------------------------------------

void Agent::SetVisible(bool visible) {
  const bool hidden = !visible;
  // The walk animator and the scene are told of real changes alone. This method does not write the
  // visibility key itself.
  if (mbHidden == hidden) return;
  mbHidden = hidden;
  if (auto tellWalkAnimator = GetSceneAnimationHooks().mpTellWalkAnimatorHidden) tellWalkAnimator(*this, hidden);
  if (Scene* scene = mpScene.get()) {
    // Hiding the scene's own agent hides the scene with it.
    if (scene->GetSceneAgent() == this) scene->SetHidden(hidden);
  }
}

void Agent::SetAttachedAgentsHidden(bool hidden, Node* startNode) {
  Node* start = startNode ? startNode : mpNode.get();
  if (!start) return;
  for (Node* child = start->GetFirstChild(); child; child = child->GetNextSibling()) {
    Agent* other = child->GetAgent();
    if (!other) continue;
    if (other == this) {
      // Child nodes of this same agent are searched in turn, since other agents may hang on them.
      // This agent's own visibility is left alone.
      SetAttachedAgentsHidden(hidden, child);
      continue;
    }
    if (other->mbHidden != hidden) {
      other->SetVisible(!hidden);
      const bool visible = !hidden;
      // The key is written after SetVisible, so if the write calls back into SetVisible, the state
      // already matches and it returns at once.
      if (PropertySet* runtime = other->mhRuntimeProps.Get()) runtime->SetKeyValue<bool>(kRuntimeVisibleKey, &visible, true);
    }
    // Done even for an agent already in the wanted state, because agents attached further down may
    // differ.
    other->SetAttachedAgentsHidden(hidden, other->mpNode.get());
  }
}

// --- Meta-operations ---------------------------------------------------------------------------

int32_t Agent::OnScriptObjectCreated(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  // Destroy reads this count to decide whether a wrapper has to be cut loose from the agent.
  if (pObj) ++static_cast<Agent*>(pObj)->mScriptLockCount;
  return eMetaOpResult_Succeeded;
}

int32_t Agent::OnScriptObjectReleased(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) --static_cast<Agent*>(pObj)->mScriptLockCount;
  return eMetaOpResult_Succeeded;
}

// An agent named Door gives "Agent: Door". Without a string to fill, the operation still succeeds;
// without an object it fails.
int32_t Agent::OnGetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (!pObj) return eMetaOpResult_Failed;
  if (pString) {
    String text("Agent: ");
    text.append(static_cast<Agent*>(pObj)->mName);
    *static_cast<String*>(pString) = text;
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<Agent>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the storage outlasts this call. Its size matches the three Add calls below and must
  // grow with them.
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ScriptObjectCreated, &Agent::OnScriptObjectCreated);
  ops.Add(eMetaOp_ScriptObjectReleased, &Agent::OnScriptObjectReleased);
  ops.Add(eMetaOp_GetObjectName, &Agent::OnGetObjectName);

  // Ten places for the ten members added below; a new described member needs a larger array.
  static MetaMemberDescription sMembers[10];
  MetaMemberList<Agent> members(d, sMembers);
  members.Add("mName", &Agent::mName);
  members.Add("mNameSymbol", &Agent::mNameSymbol);
  members.Add("mpNode", &Agent::mpNode);
  members.Add("mpScene", &Agent::mpScene);
  members.Add("mhAgentProps", &Agent::mhAgentProps);
  members.Add("mAgentTransientProps", &Agent::mAgentTransientProps);
  members.Add("mhRuntimeProps", &Agent::mhRuntimeProps);
  members.Add("mbHidden", &Agent::mbHidden);
  members.Add("mbReferenced", &Agent::mbReferenced);
  members.Add("mScriptLockCount", &Agent::mScriptLockCount);
}
