// Saving a game: an active scene of N agents, each moved from its start and
// holding a run-time set of two keys, saved into a bundle and the bundle
// written as a whole into memory (the bytes a save writes to its file).
// BM_SaveGameRaw writes the same positions, rotations and property values
// with a plain loop into one buffer, the least any save could cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "gamelogic/SaveLoadManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceBundle.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

const Symbol kCountKey("visits");
const Symbol kLightKey("light");

// Agents stand on a grid, 31 to a row: agent 100 is at x = 7, z = 3.
Vector3 PositionOf(int32_t i) { return Vector3(static_cast<float>(i % 31), 0.25f, static_cast<float>(i / 31)); }

Quaternion RotationOf(int32_t i) {
  Quaternion rotation;
  rotation.SetDirection(Vector3(0.1f * static_cast<float>(i % 7), 1.0f, 0.2f));
  return rotation;
}

void BM_SaveGame(benchmark::State& state) {
  benchsupport::EngineServices services;
  SaveLoadManager::Initialize();
  const int32_t count = static_cast<int32_t>(state.range(0));
  {
    // The inner block ends the lives of the scene and the bundle handle before
    // SaveLoadManager::Shutdown; the services, declared outside it, outlast both.
    Scene scene;
    scene.mName = "bench.scene";
    for (int32_t i = 0; i < count; ++i)
      scene.AddAgent(String(("agent" + std::to_string(i)).c_str()), Handle<PropertySet>());
    scene.InstantiateAgents();
    for (int32_t i = 0; i < count; ++i) {
      Scene::AgentInfo* record = scene.FindAgent(Symbol(("agent" + std::to_string(i)).c_str()));
      Agent* agent = record ? record->mpAgent.get() : nullptr;
      PropertySet* runtime = agent ? agent->GetRuntimeProperties() : nullptr;
      if (!agent || !agent->GetNode() || !runtime) {
        // The break leaves only this set-up loop. After SkipWithError the timed loop below runs no
        // iterations, so the clean-up at the end is still reached.
        state.SkipWithError("an agent or its run-time set was not made");
        break;
      }
      agent->GetNode()->SetLocalPosition(PositionOf(i));
      agent->GetNode()->SetLocalRotation(RotationOf(i));
      const int32_t visits = i;
      const float light = 0.5f * static_cast<float>(i);
      runtime->SetKeyValue<int32_t>(kCountKey, &visits, true);
      runtime->SetKeyValue<float>(kLightKey, &light, true);
    }

    auto* bundle = new ResourceBundle;
    bundle->mName = "bench.bundle";
    // The bundle is reached two ways: the save is given this handle, and the serialiser reads the
    // same object through the raw pointer.
    const HandleLock<ResourceBundle> handle(ObjectCacheManager::Get()->AddObject(
        ResourceAddress(Symbol("bench.bundle")), bundle, GetTypeDescription<ResourceBundle>()));
    size_t bytes = 0;
    for (auto _ : state) {
      if (!SaveLoadManager::SaveGameToBundle(handle)) {
        state.SkipWithError("the save failed");
        // SkipWithError does not leave a range-for loop by itself, hence the break.
        break;
      }
      MetaStream writer;
      // The order matters: the || stops before serialising if the stream could not be opened for
      // writing, and any result but 1 counts as failure.
      if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("bench.bundle")), 0) ||
          Meta::SerializeObject(bundle, GetTypeDescription<ResourceBundle>(), nullptr, &writer) != 1) {
        state.SkipWithError("the bundle was not written");
        break;
      }
      const Ptr<DataStream> written = writer.CloseToDataStream();
      bytes = written ? static_cast<size_t>(written->GetSize()) : 0;
      benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * count);
    // The manager's second bundle is set to an empty handle while the scene and the bundle handle
    // still exist.
    SaveLoadManager::SetSecondBundle(HandleBase());
    scene.Close();
  }
  SaveLoadManager::Shutdown();
}
BENCHMARK(BM_SaveGame)->Arg(1000);

void BM_SaveGameRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<Vector3> positions(count);
  std::vector<Quaternion> rotations(count);
  // Poses are worked out before timing starts, so the loop is charged for copying them and not for
  // the rotation maths.
  for (int32_t i = 0; i < count; ++i) {
    positions[i] = PositionOf(i);
    rotations[i] = RotationOf(i);
  }
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    // clear keeps the capacity, so after the first pass the resizes below no longer allocate.
    // Clearing at the start also leaves the last pass's bytes for the size counter after the loop.
    buffer.clear();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t visits = i;
      const float light = 0.5f * static_cast<float>(i);
      const size_t at = buffer.size();
      buffer.resize(at + sizeof(Vector3) + sizeof(Quaternion) + sizeof visits + sizeof light);
      // Taken after the resize, which may move the storage; the offset stays valid across it where
      // a pointer would not.
      uint8_t* out = buffer.data() + at;
      std::memcpy(out, &positions[i], sizeof(Vector3));
      out += sizeof(Vector3);
      std::memcpy(out, &rotations[i], sizeof(Quaternion));
      out += sizeof(Quaternion);
      std::memcpy(out, &visits, sizeof visits);
      out += sizeof visits;
      std::memcpy(out, &light, sizeof light);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SaveGameRaw)->Arg(1000);

}  // namespace
