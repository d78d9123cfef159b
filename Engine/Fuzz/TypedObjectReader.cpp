// Feeds arbitrary bytes to the serialisers of described types, as the main
// section of a well-formed binary meta stream whose version table matches the
// running types: counts, lengths, type names of polymorphic pieces, handle
// names and enumeration values all come from the input. The first input byte
// picks the type. Reading must stay inside the input (run under the address
// sanitizer), end, and leave an object that can be written again and
// destroyed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/values/AnimatedValueDescriptions.h"
#include "chore/Chore.h"
#include "chore/InverseKinematics.h"
#include "chore/LocomotionDB.h"
#include "chore/PhonemeTable.h"
#include "chore/ProceduralEyes.h"
#include "chore/Procedural_LookAt.h"
#include "chore/StyleGuideRef.h"
#include "types/ContainerCatalogue.h"
#include "containers/ContainerDescriptions.h"
#include "core/Blowfish.h"
#include "gamelogic/Rules.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamHeader.h"
#include "navigation/paths/WalkPath.h"
#include "platform/base/JobMemory.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "navigation/WalkBoxes.h"
#include "sound/SoundData.h"
#include "resources/DataStreamBuffer.h"
#include "resources/PreloadPackage.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/ActorAgentMapper.h"
#include "scene/AgentMap.h"
#include "scene/Scene.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "types/DialogTypeDescriptions.h"
#include "types/SoundTypeDescriptions.h"
#include "types/EngineTypeRegistration.h"
#include "types/PreloadPackageTypeDescriptions.h"
#include "FuzzSeeds.h"

namespace {

MetaClassDescription* (*const kTypes[])() = {
    &GetTypeDescription<Map<Symbol, WalkPath>>,
    &GetTypeDescription<Map<ULong32, LanguageRes>>,
    &GetTypeDescription<Map<int32_t, LanguageResource>>,
    &GetTypeDescription<DCArray<HandleLock<Scene>>>,
    &GetTypeDescription<Map<Symbol, PhonemeTable::PhonemeEntry>>,
    &GetTypeDescription<Map<String, StyleGuideRef>>,
    &GetTypeDescription<Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>>>,
    &GetTypeDescription<Map<Symbol, Footsteps2::FootstepBank>>,
    &GetTypeDescription<Map<Symbol, FootSteps::FootstepBank>>,
    &GetTypeDescription<Map<ULong32, Font::GlyphInfo>>,
    &GetTypeDescription<DCArray<DlgNodeInstanceSequence::ElemInstanceData>>,
    &GetTypeDescription<Map<DlgObjID, int32_t, DlgObjIDLess>>,
    &GetTypeDescription<Set<FileName<SoundEventBankDummy>>>,
    &GetTypeDescription<Map<String, Map<String, DCArray<String>>>>,
    &GetTypeDescription<List<Handle<AnimOrChore>>>,
    &GetTypeDescription<PropertySet>,
    &GetTypeDescription<PhonemeTable>,
    &GetTypeDescription<Scene>,
    &GetTypeDescription<Chore>,
    &GetTypeDescription<Rules>,
    // The animated values: keyframed (with their key arrays) and single values of every value type.
    &GetTypeDescription<KeyframedValue<AnimOrChore>>,
    &GetTypeDescription<SingleValue<AnimOrChore>>,
    &GetTypeDescription<KeyframedValue<bool>>,
    &GetTypeDescription<SingleValue<bool>>,
    &GetTypeDescription<KeyframedValue<Color>>,
    &GetTypeDescription<SingleValue<Color>>,
    &GetTypeDescription<KeyframedValue<float>>,
    &GetTypeDescription<SingleValue<float>>,
    &GetTypeDescription<KeyframedValue<Handle<D3DMesh>>>,
    &GetTypeDescription<SingleValue<Handle<D3DMesh>>>,
    &GetTypeDescription<KeyframedValue<Handle<Font>>>,
    &GetTypeDescription<SingleValue<Handle<Font>>>,
    &GetTypeDescription<KeyframedValue<Handle<PhonemeTable>>>,
    &GetTypeDescription<SingleValue<Handle<PhonemeTable>>>,
    &GetTypeDescription<KeyframedValue<Handle<PropertySet>>>,
    &GetTypeDescription<SingleValue<Handle<PropertySet>>>,
    &GetTypeDescription<KeyframedValue<Handle<SoundData>>>,
    &GetTypeDescription<SingleValue<Handle<SoundData>>>,
    &GetTypeDescription<KeyframedValue<Handle<SoundEventData>>>,
    &GetTypeDescription<SingleValue<Handle<SoundEventData>>>,
    &GetTypeDescription<KeyframedValue<Handle<SoundEventSnapshotData>>>,
    &GetTypeDescription<SingleValue<Handle<SoundEventSnapshotData>>>,
    &GetTypeDescription<KeyframedValue<Handle<SoundAmbience::AmbienceDefinition>>>,
    &GetTypeDescription<SingleValue<Handle<SoundAmbience::AmbienceDefinition>>>,
    &GetTypeDescription<KeyframedValue<Handle<R7Texture>>>,
    &GetTypeDescription<SingleValue<Handle<R7Texture>>>,
    &GetTypeDescription<KeyframedValue<Handle<WalkBoxes>>>,
    &GetTypeDescription<SingleValue<Handle<WalkBoxes>>>,
    &GetTypeDescription<KeyframedValue<int32_t>>,
    &GetTypeDescription<SingleValue<int32_t>>,
    &GetTypeDescription<KeyframedValue<PhonemeKey>>,
    &GetTypeDescription<SingleValue<PhonemeKey>>,
    &GetTypeDescription<KeyframedValue<Quaternion>>,
    &GetTypeDescription<SingleValue<Quaternion>>,
    &GetTypeDescription<KeyframedValue<ScriptEnum>>,
    &GetTypeDescription<SingleValue<ScriptEnum>>,
    &GetTypeDescription<KeyframedValue<SoundEventName<0>>>,
    &GetTypeDescription<SingleValue<SoundEventName<0>>>,
    &GetTypeDescription<KeyframedValue<SoundEventName<2>>>,
    &GetTypeDescription<SingleValue<SoundEventName<2>>>,
    &GetTypeDescription<KeyframedValue<SoundEventName<1>>>,
    &GetTypeDescription<SingleValue<SoundEventName<1>>>,
    &GetTypeDescription<KeyframedValue<String>>,
    &GetTypeDescription<SingleValue<String>>,
    &GetTypeDescription<KeyframedValue<Symbol>>,
    &GetTypeDescription<SingleValue<Symbol>>,
    &GetTypeDescription<KeyframedValue<Transform>>,
    &GetTypeDescription<SingleValue<Transform>>,
    &GetTypeDescription<KeyframedValue<Vector3>>,
    &GetTypeDescription<SingleValue<Vector3>>,
    &GetTypeDescription<KeyframedValue<Polar>>,
    &GetTypeDescription<SingleValue<Polar>>,
    &GetTypeDescription<KeyframedValue<CompressedPathBlockingValue::CompressedPathInfoKey>>,
    &GetTypeDescription<SingleValue<CompressedPathBlockingValue::CompressedPathInfoKey>>,
    &GetTypeDescription<KeyframedValue<Handle<Chore>>>,
    // The procedural chore resources: the look-at (its animation part) and the eyes (nothing stored).
    &GetTypeDescription<Procedural_LookAt>,
    &GetTypeDescription<ProceduralEyes>,
    // The locomotion database: its map of animation records.
    &GetTypeDescription<LocomotionDB>,
    // The "ik" resource: its target animation handle.
    &GetTypeDescription<InverseKinematics>,
    // The actor maps: actors to agents ("aam") and agents to their actors and style guides ("amap").
    &GetTypeDescription<ActorAgentMapper>,
    &GetTypeDescription<AgentMap>,
    // The resource preload packages of scenes and dialogs and their definition.
    &GetTypeDescription<PreloadPackage::RuntimeDataScene>,
    &GetTypeDescription<PreloadPackage::RuntimeDataDialog>,
    &GetTypeDescription<PreloadPackage::Definition>,
};
constexpr size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

// A written empty object of `type`: its stream's version table and the bytes
// of its main section.
FuzzWrittenObject WriteEmpty(MetaClassDescription* type) {
  void* object = type->New();
  FuzzWrittenObject out = FuzzWriteObject(object, type, "fuzz.table");
  if (object) type->Delete(object);
  return out;
}

// The version table of each type, made on the first input that picks it.
const MetaVersionTable& TableFor(size_t index) {
  static MetaVersionTable sTables[kTypeCount];
  static bool sHaveTable[kTypeCount] = {};
  if (!sHaveTable[index]) {
    sTables[index] = WriteEmpty(kTypes[index]()).mVersions;
    sHaveTable[index] = true;
  }
  return sTables[index];
}

}  // namespace

// An empty object of every type, as the type's selector byte and the main
// section the serialisers wrote.
FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  FuzzSeedList seeds;
  for (size_t i = 0; i < kTypeCount; ++i) seeds.push_back(FuzzPrefixed(static_cast<uint8_t>(i), WriteEmpty(kTypes[i]()).mMain));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size < 1 || size > (1u << 20)) return 0;
  const size_t index = data[0] % kTypeCount;
  MetaClassDescription* type = kTypes[index]();

  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, TableFor(index));

  void* object = type->New();
  if (!object) return 0;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) Meta::SerializeObject(object, type, nullptr, &reader);
    reader.Close();
  }
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(object, type, nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  type->Delete(object);
  return 0;
}
