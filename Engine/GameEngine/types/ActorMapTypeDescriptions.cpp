// The descriptions of the two actor maps: the actor-to-agent mapper ("aam")
// and the agent map ("amap") with its entry type. Both files are nothing but
// their members in order; the agent map's entries are stored by key in a
// Map<String,AgentMap::AgentMapEntry,less<String>>, an ordinary instance of
// the map family.
#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "scene/ActorAgentMapper.h"
#include "scene/AgentMap.h"

namespace {

// A new mapper's property set carries the mapper mark.
void* NewMapper() {
  void* object = MetaObjectOps<ActorAgentMapper>::New();
  if (object) static_cast<ActorAgentMapper*>(object)->mActorAgentMap.mPropertyFlags.Set(ActorAgentMapper::kMapperSetFlag);
  return object;
}

constexpr MetaObjectOperations MakeMapperOperations() {
  MetaObjectOperations table = MetaObjectOps<ActorAgentMapper>::kTable;
  table.mpNew = &NewMapper;
  return table;
}

}  // namespace

const MetaObjectOperations MetaBuilder<ActorAgentMapper>::kOperations = MakeMapperOperations();

void MetaBuilder<ActorAgentMapper>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "aam";
  // Registered for ids that nothing asks for, and for the name: the mapper
  // keeps no name of its own.
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(4, &Meta::Handled);
  ops.Add(16, &Meta::Handled);
  ops.Add(eMetaOp_SetObjectName, &Meta::Handled);

  static MetaMemberDescription sMembers[2];
  MetaMemberList<ActorAgentMapper> members(d, sMembers);
  members.Add("mActorAgentMap", &ActorAgentMapper::mActorAgentMap);
  members.Add("mActionActors", &ActorAgentMapper::mActionActors);
}

void MetaBuilder<AgentMap>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "amap";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<AgentMap> members(d, sMembers);
  members.Add("maAgents", &AgentMap::maAgents);
}

void MetaBuilder<AgentMap::AgentMapEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using E = AgentMap::AgentMapEntry;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<E> members(d, sMembers);
  members.Add("mzName", &E::mzName);
  members.Add("mzActor", &E::mzActor);
  members.Add("mazModels", &E::mazModels);
  members.Add("mazGuides", &E::mazGuides);
}
