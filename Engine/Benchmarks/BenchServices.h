// The engine services that the benchmarks of scenes, animations and chores
// need (job memory, the cipher, the type registry, the resource master, the
// handle table and the object cache), made once per benchmark program.
#pragma once

#include <string>
#include <vector>

#include "animation/playback/AnimationManager.h"
#include "animation/values/KeyframedValue.h"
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

// A property curve of four smooth keys (0, 1, 0.25, 0 times scale, half a
// second apart) on the key named `key`.
inline KeyframedValue<float>* PropertyCurve(const char* key, float scale) {
  auto* v = new KeyframedValue<float>();
  v->mName = Symbol(key);
  v->SetKind(AnimationManager::eKindProperty);
  const float values[4] = {0.0f, 1.0f, 0.25f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    KeyframedSample<float> s;
    s.mTime = 0.5f * static_cast<float>(i);
    s.mValue = values[i] * scale;
    s.mTangentMode = 2;
    v->mSamples.Add(s);
  }
  v->RecomputeReciprocals();
  return v;
}

}  // namespace benchsupport
