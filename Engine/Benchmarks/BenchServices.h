// The engine services that the benchmarks of scenes, animations and chores
// need (job memory, the cipher, the type registry, the resource master, the
// handle table and the object cache), made once per benchmark program.
#pragma once

#include <string>
#include <vector>

#include "core/Blowfish.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/JobMemory.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Agent.h"
#include "types/EngineTypeRegistration.h"

namespace benchsupport {

inline void EnsureEngineServices() {
  static const bool sReady = [] {
    JobMemory::Create();
    Blowfish::InitSharedInstance();
    RegisterEngineTypes();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    return true;
  }();
  (void)sReady;
}

// An agent of the scene whose run-time set (registered as "runtime <name>")
// holds float keys at 0 under its transient set, as a scene's agents are
// built; the run-time set is returned through `runtimeSet`.
inline Ptr<Agent> MakeAgentWithRuntimeKeys(Scene* scene, const std::string& name, const std::vector<Symbol>& keys,
                                          PropertySet** runtimeSet) {
  Ptr<Agent> agent = Agent::Create(String(name.c_str()), scene);
  Handle<PropertySet> props = Agent::CreateAgentProperties(String(name.c_str()));
  auto* set = new PropertySet;
  Handle<PropertySet> runtime(HandleTable::Get()->CreateHandleForObject(
      set, GetTypeDescription<PropertySet>(), true, Symbol(("runtime " + name).c_str())));
  set->AdoptSelfRecord(runtime.GetHandleObjectInfo());
  props.Get()->AddParent(agent->GetTransientPropertiesHandle(), false, false, false, false);
  agent->GetTransientPropertiesHandle().Get()->AddParent(runtime, false, false, false, false);
  for (const Symbol& key : keys) {
    const float zero = 0.0f;
    set->SetKeyValue<float>(key, &zero, true);
  }
  agent->SetPropertySets(props, runtime);
  if (runtimeSet) *runtimeSet = set;
  return agent;
}

}  // namespace benchsupport
