// CompressedKeyDescriptions: the stored form of one key value, load reports,
// and the start-up registration of the compressed families.
#include "animation/values/CompressedKeyDescriptions.h"

#include "animation/values/CompressedKeys.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "animation/vertex/R7VertexBufferSample.h"
#include "chore/PhonemeTable.h"
#include "dialog/dlg/Dlg.h"
#include "handles/PropertySet.h"
#include "navigation/WalkBoxes.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"

namespace CompressedKeyMeta {

int32_t SerializeValue(void* value, MetaClassDescription* type, MetaStream* stream) {
  return ContainerMeta::ElementSerialize(type)(value, type, nullptr, stream);
}

void ReportLoadFailure(MetaStream* stream, MetaClassDescription* type, const char* why) {
  if (!stream) return;
  stream->AddError(0, String::Format("%s: %s", type ? type->GetTypeName().c_str() : "compressed keys", why));
}

}  // namespace CompressedKeyMeta

namespace {

template <class T>
void Force() {
  GetTypeDescription<CompressedKeys<T>>();
}

}  // namespace

void RegisterCompressedKeyFamilies() {
  // In the order of the animated value types.
  Force<AnimOrChore>();
  Force<bool>();
  Force<Color>();
  Force<float>();
  Force<Handle<D3DMesh>>();
  Force<Handle<Dlg>>();
  Force<Handle<Font>>();
  Force<Handle<PhonemeTable>>();
  Force<Handle<PropertySet>>();
  Force<Handle<SoundData>>();
  Force<Handle<SoundEventData>>();
  Force<Handle<SoundEventSnapshotData>>();
  Force<Handle<SoundAmbience::AmbienceDefinition>>();
  Force<Handle<R7Texture>>();
  Force<Handle<WalkBoxes>>();
  Force<int32_t>();
  Force<PhonemeKey>();
  Force<Quaternion>();
  Force<ScriptEnum>();
  Force<SoundEventName<0>>();
  Force<SoundEventName<2>>();
  Force<SoundEventName<1>>();
  Force<String>();
  Force<Symbol>();
  Force<R7PositionSample>();
  Force<R7NormalSample>();
  Force<Transform>();
  Force<Vector3>();
  Force<Polar>();
  Force<CompressedPathBlockingValue::CompressedPathInfoKey>();
  // CompressedKeys of Handle<SoundReverbDefinition>, Handle<SoundBusSnapshot::Snapshot>
  // and Handle<SoundBusSnapshot::SnapshotSuite> register after this, in
  // RegisterAnimatedValueTypes (types/), which can name the sound classes.
  GetTypeDescription<CompressedVector3Keys2>();
  GetTypeDescription<CompressedQuaternionKeys2>();
  GetTypeDescription<CompressedTransformKeys>();
  GetTypeDescription<CompressedPhonemeKeys>();
}

#define ENGINE_COMPRESSED_KEYS_INSTANCES(T) ENGINE_COMPRESSED_KEYS_TEMPLATES(ENGINE_TEMPLATE_INSTANCE, T)
ENGINE_SHARED_ANIMATED_VALUE_TYPES(ENGINE_COMPRESSED_KEYS_INSTANCES)
#undef ENGINE_COMPRESSED_KEYS_INSTANCES
