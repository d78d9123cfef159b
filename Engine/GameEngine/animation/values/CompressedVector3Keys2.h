// CompressedVector3Keys2: a bit-packed animated Vector3 as animations carry
// it: a key-time stream and a value stream of second-order delta-coded,
// block-quantised keys (PackedKeyDecoder<3>; first block at bit 37), decoded
// forward into a window of four keys and interpolated by the keys' tangent
// modes (EvaluateKeySegment).
//
// The stream bytes live in the animation's key data (not owned). A stream
// that fails its check at load evaluates as a value without keys.
// Threads: evaluation moves the decoder: one thread (the main thread).
#pragma once

#include "animation/values/PackedKeyDecoder.h"

class CompressedVector3Keys2 : public PackedKeyValue<3> {
 public:
  static const float kScaleTable[15];               // 0.5 .. 10.0; index 15 is a raw float

  MetaClassDescription* GetValueType() const override;
  // Reads the value stream and the key times from the arena (or writes them).
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  MetaClassDescription* GetTypeDescription() const override;
};

template <> struct MetaTypeName<CompressedVector3Keys2> { static constexpr MetaName kName{"CompressedVector3Keys2"}; };
template <> struct MetaBuilder<CompressedVector3Keys2> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
