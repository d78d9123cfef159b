// CompressedKeyDescriptions: the stored form of one key value, load reports,
// and the start-up registration of the compressed families.
#include "animation/values/CompressedKeyDescriptions.h"

#include "animation/values/CompressedKeys.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"

namespace CompressedKeyMeta {

int32_t SerializeValue(void* value, MetaClassDescription* type, MetaStream* stream) {
  return ContainerMeta::ElementSerialize(type)(value, type, nullptr, stream);
}

void ReportLoadFailure(MetaStream* stream, MetaClassDescription* type, const char* why) {
  if (!stream) return;
  stream->AddError(0, String::Format("%s: %s", type ? type->GetTypeName().c_str() : "compressed keys", why));
}

}  // namespace CompressedKeyMeta

void RegisterCompressedKeyFamilies() {
  // CompressedKeys<T> of every value type registers in the per-type step
  // (RegisterAnimatedValueType<T>, CompressedKeys.h); these are the packed
  // classes, which no value type names.
  GetTypeDescription<CompressedVector3Keys2>();
  GetTypeDescription<CompressedQuaternionKeys2>();
  GetTypeDescription<CompressedTransformKeys>();
  GetTypeDescription<CompressedPhonemeKeys>();
}

#define ENGINE_COMPRESSED_KEYS_INSTANCES(T) ENGINE_COMPRESSED_KEYS_TEMPLATES(ENGINE_TEMPLATE_INSTANCE, T)
ENGINE_SHARED_ANIMATED_VALUE_TYPES(ENGINE_COMPRESSED_KEYS_INSTANCES)
#undef ENGINE_COMPRESSED_KEYS_INSTANCES
