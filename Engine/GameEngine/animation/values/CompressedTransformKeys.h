// CompressedTransformKeys: a bit-packed animated Transform: one stream
// carries the seven components of every key (rotation x, y, z, w, then
// translation x, y, z) with the block, delta and window scheme of the
// vector and rotation streams (PackedKeyDecoder<7>; first block at bit 49;
// the rotation normalised after every key). Between keys: Slerp and a
// straight line between knots, else the transform curve (TransformSpline).
//
// The stream bytes live in the animation's key data (not owned). A stream
// that fails its check at load evaluates as a value without keys.
// Threads: evaluation moves the decoder: one thread (the main thread).
#pragma once

#include "animation/values/PackedKeyDecoder.h"

class CompressedTransformKeys : public PackedKeyValue<7> {
 public:
  static const float kScaleTable[15];               // 0.01 .. 10.0; index 15 is a raw float

  MetaClassDescription* GetValueType() const override;
  // Reads the value stream and the key times from the arena (or writes them).
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  MetaClassDescription* GetTypeDescription() const override;
};

template <> struct MetaTypeName<CompressedTransformKeys> { static constexpr MetaName kName{"CompressedTransformKeys"}; };
template <> struct MetaBuilder<CompressedTransformKeys> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
