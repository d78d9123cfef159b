// Feeds arbitrary bytes to the scene reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types: the scene's flags, name and references, then its agent records with
// their names and start properties (keys of any described type, parents by
// name). A scene that reads is then post-serialised, activated (its records
// become agents placed, shown and attached by their start keys), closed,
// written again and destroyed. Nothing may read outside the input or a
// record (run under the address and undefined-behaviour sanitizers), hang,
// or leave an agent behind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meta/MetaOperation.h"
#include "resources/DataStreamBuffer.h"
#include "scene/Scene.h"
#include "FuzzSeeds.h"

namespace {

FuzzWrittenObject Write(Scene& scene) { return FuzzWriteObject(&scene, GetTypeDescription<Scene>(), "fuzz.scene"); }

template <class T>
void SetKey(Scene::AgentInfo* record, const char* key, const T& value) {
  if (record) record->mAgentSceneProps.SetKeyValue<T>(Symbol(key), &value, true);
}

// The scene's own agent, a door attached to a lamp's node, a hidden cat, a
// transient record and a reference to another scene.
void FillVillage(Scene& scene) {
  scene.mName = "village.scene";
  scene.AddAgent(String("village.scene"), Handle<PropertySet>());
  Scene::AgentInfo* lamp = scene.AddAgentInfo(String("lamp"), Handle<PropertySet>(), Vector3(1, 2, 3),
                                              Quaternion(), false);
  Scene::AgentInfo* door = scene.AddAgent(String("door"), Handle<PropertySet>(ResourceAddress("door.prop")));
  SetKey<bool>(door, "Scene: Attached", true);
  SetKey<String>(door, "Scene: Attach Agent", String("lamp"));
  SetKey<Symbol>(door, "Scene: Attach Node", Symbol("lamp"));
  Scene::AgentInfo* cat = scene.AddAgent(String("cat"), Handle<PropertySet>());
  SetKey<bool>(cat, "Scene: Start Visibility", false);
  SetKey<bool>(cat, "Runtime: Visible", false);
  SetKey<float>(lamp, "Light Intensity", 2.5f);
  scene.AddAgentInfo(String("ghost"), Handle<PropertySet>(), Vector3(), Quaternion(), true);
  scene.mReferencedScenes.Add(HandleLock<Scene>(Handle<Scene>(ResourceAddress("yard.scene"))));
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    Scene scene;
    FillVillage(scene);
    return Write(scene).mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  Scene empty, village;
  FillVillage(village);
  return {Write(empty).mMain, Write(village).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  MetaClassDescription* type = GetTypeDescription<Scene>();
  auto* scene = static_cast<Scene*>(type->New());
  if (!scene) return 0;
  bool read = false;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) {
      read = Meta::IsSuccess(Meta::SerializeObject(scene, type, nullptr, &reader));
      if (read) Meta::PerformOperation(scene, type, nullptr, eMetaOp_PostSerialize, &reader);
    }
    reader.Close();
  }
  if (read) {
    scene->InstantiateAgents();
    scene->Close();
  }
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(scene, type, nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  type->Delete(scene);
  if (Agent::GetAllAgents().GetCount() != 0) __builtin_trap();  // an agent outlived its scene
  return 0;
}
