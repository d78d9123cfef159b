// One scene step with the world-transform refresh that follows it: an active
// scene of N agents in a four-level hierarchy, a tenth of which moved since
// the last frame, then every agent's world transform read. Beside it the same
// world transforms computed directly, parent before child, with transform
// products over flat arrays: the cost of the scene graph's bookkeeping
// (staleness flags, invalidation walks, pointer chasing) over the bare maths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "core/Blowfish.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

// The hierarchy: agent i's parent index (-1 for a root). Level sizes are 1%,
// 4%, 15% and 80% of the agents; each agent of a level hangs under an agent
// of the level above, spread evenly. Parents come before their children.
std::vector<int32_t> MakeHierarchy(int32_t count) {
  const int32_t sizes[4] = {count / 100 > 0 ? count / 100 : 1, count * 4 / 100, count * 15 / 100, 0};
  std::vector<int32_t> parent;
  parent.reserve(count);
  int32_t levelStart = 0, levelSize = 0;
  for (int level = 0; level < 4; ++level) {
    const int32_t size = level < 3 ? sizes[level] : count - static_cast<int32_t>(parent.size());
    for (int32_t i = 0; i < size; ++i) parent.push_back(level == 0 ? -1 : levelStart + i % levelSize);
    levelStart = static_cast<int32_t>(parent.size()) - size;
    levelSize = size;
  }
  return parent;
}

Transform LocalOf(int32_t i) {
  Quaternion rotation;
  rotation.SetDirection(Vector3(0.1f * static_cast<float>(i % 7), 1.0f, 0.2f));
  return Transform(rotation, Vector3(static_cast<float>(i % 13), 0.5f, static_cast<float>(i % 5)));
}

// The position a moved agent takes in frame f.
Vector3 MovedPosition(int32_t i, int64_t frame) {
  return Vector3(static_cast<float>(i % 13) + 0.01f * static_cast<float>(frame & 63), 0.5f, 1.0f);
}

Transform Compose(const Transform& parent, const Transform& local) {
  return Transform(parent.mRot * local.mRot, parent.mTrans + Quaternion::RotateVector(local.mTrans, parent.mRot));
}

void BM_SceneUpdate(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  const std::vector<int32_t> parent = MakeHierarchy(count);

  Scene scene;
  scene.mName = "bench.scene";
  for (int32_t i = 0; i < count; ++i) scene.AddAgent(String(("agent" + std::to_string(i)).c_str()), Handle<PropertySet>());
  scene.InstantiateAgents();
  std::vector<Node*> nodes(count);
  for (int32_t i = 0; i < count; ++i) {
    Scene::AgentInfo* record = scene.FindAgent(Symbol(("agent" + std::to_string(i)).c_str()));
    nodes[i] = record && record->mpAgent ? record->mpAgent->GetNode() : nullptr;
    if (!nodes[i]) {
      state.SkipWithError("an agent was not made");
      return;
    }
    nodes[i]->mLocalXform = LocalOf(i);
    if (parent[i] >= 0) nodes[i]->SetParent(nodes[parent[i]], false);
  }

  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int32_t i = 0; i < count; i += 10) nodes[i]->SetLocalPosition(MovedPosition(i, frame));
    Scene::UpdateScenes();
    float sink = 0.0f;
    for (Node* node : nodes) sink += node->GetGlobalTransform().mTrans.x;
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * count);
  scene.Close();
}
BENCHMARK(BM_SceneUpdate)->Arg(1000);

void BM_TransformChainRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const std::vector<int32_t> parent = MakeHierarchy(count);
  std::vector<Transform> local(count), world(count);
  for (int32_t i = 0; i < count; ++i) local[i] = LocalOf(i);

  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int32_t i = 0; i < count; i += 10) local[i].mTrans = MovedPosition(i, frame);
    for (int32_t i = 0; i < count; ++i) world[i] = parent[i] < 0 ? local[i] : Compose(world[parent[i]], local[i]);
    float sink = 0.0f;
    for (const Transform& t : world) sink += t.mTrans.x;
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformChainRaw)->Arg(1000);

}  // namespace

// Agents made and destroyed by a script: N calls of AgentCreate in an active
// scene, each agent's table kept by the script, then AgentDestroy on each
// table, the scene step that deletes them and a full Lua collection that
// frees their wrappers. Time per agent should not grow with N.
void BM_SceneCreateDestroyAgents(benchmark::State& state) {
  benchsupport::EngineServices services;
  benchsupport::ScriptScope scripts;
  const int32_t count = static_cast<int32_t>(state.range(0));

  auto* classSet = new PropertySet;
  Handle<PropertySet> classProps(HandleTable::Get()->CreateHandleForObject(classSet, GetTypeDescription<PropertySet>(),
                                                                           true, Symbol("bench_class.prop")));
  classSet->AdoptSelfRecord(classProps.GetHandleObjectInfo());
  Scene scene;
  scene.mName = "bench_agents.scene";
  scene.InstantiateAgents();

  const String make = String("gAgents = {} for i = 1, ") + String(count).c_str() +
                      " do gAgents[i] = AgentCreate('agent' .. i, 'bench_class.prop') end";
  const String destroy = "for i = 1, #gAgents do AgentDestroy(gAgents[i]) end gAgents = nil";
  for (auto _ : state) {
    ScriptManager::DoString(make);
    ScriptManager::DoString(destroy);
    Scene::UpdateScenes();
    ScriptManager::CollectGarbage(1);
  }
  if (Agent::GetAllAgents().GetCount() != 0) state.SkipWithError("agents were left behind");
  state.SetItemsProcessed(state.iterations() * count);
  scene.Close();
}
BENCHMARK(BM_SceneCreateDestroyAgents)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
