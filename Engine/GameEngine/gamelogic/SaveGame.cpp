#include "gamelogic/SaveGame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "resources/ResourcePatchSet.h"
#include "scene/Agent.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// A set is dynamic and applied by the flag names of the patch sets' own
// flag word (eFlag_Dynamic 0x4, eFlag_Enabled 0x2), not by the number 8 for
// "dynamic": in that word 0x8 marks a set enabled at start-up.
void SaveGame::FillEnabledDynamicSets() {
  Map<Symbol, Ptr<ResourcePatchSet>> sets;
  ResourcePatchSet::CollectAll(sets, nullptr);
  const Symbol writeback(kWritebackCacheSet);
  for (auto& [name, set] : sets) {
    if (!set || name == writeback) continue;
    const uint32_t flags = set->GetFlags();
    if ((flags & ResourcePatchSet::eFlag_Dynamic) && (flags & ResourcePatchSet::eFlag_Enabled))
      mEnabledDynamicSets.insert(name);
  }
}

namespace {

// Whether a node's pose is no longer the one its mover's last step gave it
// (the mover's own test for a placement made by something else).
bool MovedSinceStep(const Transform& node, const Transform& step) {
  return !(node.mRot == step.mRot) || (node.mTrans - step.mTrans).LengthSquared() >= 1e-8f;
}

}  // namespace

bool SaveGame::HasMoved(Agent* agent, AgentInfo* out) {
  Node* node = agent->GetNode();
  if (!node) return false;
  Transform pose = node->mLocalXform;
  // A mover that has stepped holds the pose it drives the node to, unless
  // something else placed the node since (a disabled mover, a path or a
  // script): the mover then continues from the node's placement, which is
  // the pose.
  if (Mover* mover = node->GetObjData<Mover>(Symbol());
      mover && mover->mSteppedFrame >= 0 && mover->IsEnabled() && !MovedSinceStep(pose, mover->mLastTransform))
    pose = mover->mLastTransform;
  Vector3 start(0.0f, 0.0f, 0.0f);
  Quaternion startRotation;
  if (PropertySet* props = agent->GetAgentProperties()) {
    props->GetKeyValue<Vector3>(Scene::kStartPositionKey, &start, 1);
    props->GetKeyValue<Quaternion>(Scene::kStartQuaternionKey, &startRotation, 1);
  }
  const Vector3 d(pose.mTrans.x - start.x, pose.mTrans.y - start.y, pose.mTrans.z - start.z);
  const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  const Quaternion& q = pose.mRot;
  const bool turned = std::fabs(q.x - startRotation.x) > kMovedRotation ||
                      std::fabs(q.y - startRotation.y) > kMovedRotation ||
                      std::fabs(q.z - startRotation.z) > kMovedRotation ||
                      std::fabs(q.w - startRotation.w) > kMovedRotation;
  if (!(distanceSquared >= kMovedDistanceSquared) && !turned) return false;
  if (out) {
    *out = AgentInfo();
    out->mAgentName = agent->GetNameSymbol();
    out->mPosition = pose.mTrans;
    out->mQuaternion = pose.mRot;
    if (Node* parent = node->GetParent()) {
      out->mbAttached = true;
      if (Agent* owner = parent->GetAgent()) {
        out->mAttachedToAgent = owner->GetNameSymbol();
        if (parent != owner->GetNode()) out->mAttachedToNode = parent->mName;
      }
    }
  }
  return true;
}

void SaveGame::FillAgentInfo() {
  int32_t live = 0;
  for (Agent* agent = Agent::GetAllAgents().GetHead(); agent; agent = LinkedList<Agent, 0>::Next(agent)) ++live;
  mAgentInfo.Reserve(live);
  // The names each scene lists, read once per scene in the index's order (by
  // name Symbol): searching the index for every agent would walk its tree of
  // scattered records once per agent, a large share of a save in a crowd.
  std::unordered_map<const Scene*, std::vector<uint64_t>> listed;
  for (Agent* agent = Agent::GetAllAgents().GetHead(); agent; agent = LinkedList<Agent, 0>::Next(agent)) {
    PropertySet* runtime = agent->GetRuntimeProperties();
    if (Scene* scene = agent->GetScene()) {
      auto [names, added] = listed.try_emplace(scene);
      if (added) {
        for (const Scene::AgentInfo& record : scene->mAgentInfoMap) names->second.push_back(record.mAgentNameSymbol.GetCRC());
      }
      if (!std::binary_search(names->second.begin(), names->second.end(), agent->GetNameSymbol().GetCRC())) continue;
      bool transient = false;
      if (PropertySet* props = agent->GetAgentProperties()) props->GetKeyValue<bool>(Agent::kTransientKey, &transient, 1);
      if ((*scene->GetFlags() & Scene::eFlag_ExcludeFromSaveGames) || transient) {
        if (runtime) runtime->mPropertyFlags.Set(PropertySet::eFlag_ExcludedFromSaves);
        continue;
      }
    }
    AgentInfo info;
    if (!HasMoved(agent, &info)) continue;
    if (runtime) runtime->mPropertyFlags.Clear(PropertySet::eFlag_ExcludedFromSaves);
    mAgentInfo.Add(info);
  }
}

namespace {

int32_t SaveGameSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<SaveGame>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "save";
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  ops.Add(eMetaOp_SetObjectName, &SaveGameSetObjectName);
  static MetaMemberDescription sMembers[4];
  MetaMemberList<SaveGame> members(d, sMembers);
  members.Add("mLuaDoFile", &SaveGame::mLuaDoFile);
  members.Add("mAgentInfo", &SaveGame::mAgentInfo);
  members.Add("mRuntimePropNames", &SaveGame::mRuntimePropNames);
  members.Add("mEnabledDynamicSets", &SaveGame::mEnabledDynamicSets);
}

void MetaBuilder<SaveGame::AgentInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using Info = SaveGame::AgentInfo;
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Info> members(d, sMembers);
  members.Add("mAgentName", &Info::mAgentName);
  members.Add("mPosition", &Info::mPosition);
  members.Add("mQuaternion", &Info::mQuaternion);
  members.Add("mbAttached", &Info::mbAttached);
  members.Add("mAttachedToAgent", &Info::mAttachedToAgent);
  members.Add("mAttachedToNode", &Info::mAttachedToNode);
}
