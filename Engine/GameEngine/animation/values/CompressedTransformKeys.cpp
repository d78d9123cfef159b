// CompressedTransformKeys: loading, evaluation and description.
#include "animation/values/CompressedTransformKeys.h"

#include "animation/values/CompressedKeyDescriptions.h"
#include "animation/values/KeySegment.h"

namespace {

// Evaluates a packed transform track by finding the key before the requested time and blending
// from it towards the next. Each decoded key is seven floats, regrouped here as a rotation from
// the first four and a translation from the last three. LocatePackedKey must run first, since it
// supplies the key index and the fraction that the window reads and the segment evaluation depend
// on.
Transform AsTransform(const PackedKeyDecoder<7>::Key& k) {
  return Transform(Quaternion(k.c[0], k.c[1], k.c[2], k.c[3]), Vector3(k.c[4], k.c[5], k.c[6]));
}

}  // namespace

const float CompressedTransformKeys::kScaleTable[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                                        2.0f,  3.0f,  4.0f, 5.5f, 7.0f, 8.5f, 10.0f};

MetaClassDescription* CompressedTransformKeys::GetValueType() const { return ::GetTypeDescription<Transform>(); }

MetaClassDescription* CompressedTransformKeys::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedTransformKeys>();
}

int32_t CompressedTransformKeys::Serialize(AnimationValueArena* arena, int32_t) {
  return SerializePackedKeys(arena, mKeyTimes, mDecoder, kScaleTable, true, &mbMalformed, "CompressedTransformKeys");
}

void CompressedTransformKeys::ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) {
  auto& out = *static_cast<ComputedValue<Transform>*>(pRecord);
  int32_t c = 0;
  float u = 0.0f;
  // The index and fraction are used only after a success; a failure, as for a malformed stream,
  // writes the empty result instead.
  if (!LocatePackedKey(mKeyTimes, mDecoder, mbMalformed, time, &c, &u)) {
    WriteEmptyResult(out, IsAdditive());
    return;
  }
  // The segment runs from key c to c + 1, and their two tangent modes choose its shape. The keys
  // on either side are passed for the curve.
  const Transform v = EvaluateKeySegment<Transform>(
      AsTransform(mDecoder.WindowKey(c - 1)), AsTransform(mDecoder.WindowKey(c)), AsTransform(mDecoder.WindowKey(c + 1)),
      AsTransform(mDecoder.WindowKey(c + 2)), mDecoder.TangentMode(c), mDecoder.TangentMode(c + 1), u);
  // A null contribution counts as full weight, 1.
  WriteAnimatedResult(out, v, IsAdditive(), contribution ? *contribution : 1.0f);
}

const MetaObjectOperations MetaBuilder<CompressedTransformKeys>::kOperations =
    AnimatedValueMeta::WithCast<CompressedTransformKeys>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedTransformKeys>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedTransformKeys>(d);
}
