// CompressedQuaternionKeys2: a bit-packed animated rotation as animations
// carry it: a key-time stream and a value stream of second-order
// delta-coded, block-quantised keys (PackedKeyDecoder<4>; first block at bit
// 40; key 0 an offset from the identity, every key normalised), decoded
// forward into a window of four keys and interpolated by the keys' tangent
// modes (EvaluateKeySegment: Slerp between knots, the four-point rotation
// curve otherwise).
//
// The stream bytes live in the animation's key data (not owned). A stream
// that fails its check at load evaluates as a value without keys.
// Threads: evaluation moves the decoder: one thread (the main thread).
#pragma once

#include "animation/values/PackedKeyDecoder.h"

class CompressedQuaternionKeys2 : public PackedKeyValue<4> {
 public:
  static const float kScaleTable[15];               // 0.01 .. 8.0; index 15 is a raw float

  MetaClassDescription* GetValueType() const override;
  // Reads the value stream and the key times from the arena (or writes them).
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  MetaClassDescription* GetTypeDescription() const override;
};

template <> struct MetaTypeName<CompressedQuaternionKeys2> { static constexpr MetaName kName{"CompressedQuaternionKeys2"}; };
template <> struct MetaBuilder<CompressedQuaternionKeys2> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
