// Scene references: the scenes a scene references lend it their agents, and
// the scene properties of same-named records in referenced scenes become
// parents of the referencing record's scene properties.
//
// Every walk through references is bounded by depth, so a file whose
// references form a cycle is refused at the bound instead of walking
// forever.
#include "scene/Scene.h"

#include "handles/HandleObjectInfo.h"

namespace {

Scene* LoadedScene(const HandleBase& handle) {
  return static_cast<Scene*>(handle.GetHandleObjectPointer());
}

// Unlinking and unlocking run while scenes close, also from a scene's
// destructor inside the object cache: they never load anything.
Scene* SceneInMemory(const HandleBase& handle) {
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  return info && info->mpObject ? static_cast<Scene*>(info->mpObject) : nullptr;
}

// Whether from's references reach target (bounded like every walk here).
bool Reaches(Scene* from, const Scene* target, int32_t depth) {
  if (depth >= Scene::kMaxReferenceDepth) return true;  // too deep to tell: taken for a cycle
  for (const HandleLock<Scene>& held : from->mReferencedScenes) {
    Scene* referenced = LoadedScene(held);
    if (referenced && (referenced == target || Reaches(referenced, target, depth + 1))) return true;
  }
  return false;
}

// An active scene holds one lock on every scene its references reach, one
// per path; closing takes the same locks away again.
void LockTree(Scene* scene, int32_t delta, int32_t depth) {
  if (depth >= Scene::kMaxReferenceDepth) return;
  for (const HandleLock<Scene>& held : scene->mReferencedScenes) {
    Scene* referenced = delta > 0 ? LoadedScene(held) : SceneInMemory(held);
    if (!referenced) continue;
    held.GetHandleObjectInfo()->ModifyLockCount(delta);
    LockTree(referenced, delta, depth + 1);
  }
}

}  // namespace

bool Scene::AddReferencedScene(const Handle<Scene>& scene) {
  Scene* target = scene.Get();
  // A reference back to this scene would make a cycle: refused.
  if (!target || target == this || Reaches(target, this, 0)) return false;
  for (const HandleLock<Scene>& held : mReferencedScenes) {
    if (held == scene) return false;
  }
  mReferencedScenes.Add(HandleLock<Scene>(scene));
  if (mbActive) {
    // The whole branch, as activation would have locked it: closing unlocks
    // the tree, the added scene's own references among it.
    if (HandleObjectInfo* info = scene.GetHandleObjectInfo()) info->ModifyLockCount(1);
    LockTree(target, 1, 1);
  }
  AddReferencedAgents();
  return true;
}

void Scene::LockReferencedScenes(int32_t delta) { LockTree(this, delta, 0); }

void Scene::AddReferencedAgents() {
  Handle<Scene> self = GetHandle();
  // By index: instantiation may run Lua, which may add references.
  for (int32_t i = 0; i < mReferencedScenes.GetSize(); ++i) {
    Handle<Scene> held = mReferencedScenes[i];
    Scene* referenced = LoadedScene(held);
    if (!referenced || referenced == this) continue;
    for (AgentInfo* r = referenced->mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) {
      r->ResolveReferencedScene(this, nullptr, 0);
      AgentInfo* record = FindAgent(r->mAgentNameSymbol);
      if (!record) {
        record = new AgentInfo;
        record->mAgentName = r->mAgentName;
        record->mAgentNameSymbol = r->mAgentNameSymbol;
        record->mhReferencedScene = held;
        mAgentList.InsertBefore(nullptr, record);
        IndexAgentInfo(record);
      }
      if (record->mpAgent) continue;
      if (!record->mhReferencedScene.IsLoaded()) record->mhReferencedScene = held;
      InstantiateAgent(record);
    }
  }
}

void Scene::AgentInfo::ResolveReferencedScene(Scene* scene, AgentInfo* caller, int32_t depth) {
  if (!scene || depth >= kMaxReferenceDepth) return;
  AgentInfo* own = scene->FindAgent(mAgentNameSymbol);
  for (const HandleLock<Scene>& held : scene->mReferencedScenes) {
    Scene* referenced = LoadedScene(held);
    if (referenced) ResolveReferencedScene(referenced, own, depth + 1);
  }
  if (own && caller) caller->mhReferencedScene = scene->GetHandle();
}

void Scene::AgentInfo::LinkReferencedProps(bool loadScenes) {
  AgentInfo* record = this;
  // A reference cycle would chain forever; the parent cycle guard of the
  // property sets and the depth bound both end it.
  for (int32_t depth = 0; depth < kMaxReferenceDepth; ++depth) {
    Scene* referenced =
        loadScenes ? LoadedScene(record->mhReferencedScene) : SceneInMemory(record->mhReferencedScene);
    if (!referenced) return;
    AgentInfo* parent = referenced->FindAgent(record->mAgentNameSymbol);
    if (!parent || parent == record) return;  // a referenced scene without the record lends nothing
    // Marked as agent scene properties, so that unlinking knows the link.
    parent->mAgentSceneProps.mPropertyFlags.Set(0x1);
    if (!record->mAgentSceneProps.AddParent(parent->mAgentSceneProps.GetHandleToSelf(), false, false, false, false))
      return;
    record = parent;
  }
}

void Scene::AgentInfo::UnlinkReferencedProps() {
  AgentInfo* chain[kMaxReferenceDepth];
  int32_t count = 0;
  for (AgentInfo* record = this; record && count < kMaxReferenceDepth;) {
    chain[count++] = record;
    Scene* referenced = SceneInMemory(record->mhReferencedScene);
    AgentInfo* next = referenced ? referenced->FindAgent(record->mAgentNameSymbol) : nullptr;
    bool seen = false;
    for (int32_t i = 0; i < count; ++i) seen |= chain[i] == next;
    record = seen ? nullptr : next;
  }
  // Deepest first, as the links were made.
  for (int32_t i = count - 1; i >= 0; --i) {
    PropertySet& props = chain[i]->mAgentSceneProps;
    Set<Handle<PropertySet>> parents;
    props.GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents) {
      // GetParents loads every parent it can. Records' scene properties live
      // in their scenes' records and carry the mark, which a set just loaded
      // from its file never has, so only the links to them are undone.
      HandleObjectInfo* info = parent.GetHandleObjectInfo();
      const PropertySet* set = info ? static_cast<const PropertySet*>(info->mpObject) : nullptr;
      if (set && set->mPropertyFlags.Test(0x1)) props.RemoveParent(parent, 0, false);
    }
  }
}

void Scene::UnlinkReferencedAgentProps() {
  for (AgentInfo* r = mAgentList.GetHead(); r; r = LinkedList<AgentInfo, 0>::Next(r)) {
    if (SceneInMemory(r->mhReferencedScene)) r->UnlinkReferencedProps();
  }
}
