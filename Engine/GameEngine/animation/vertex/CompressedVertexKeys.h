// CompressedVertexPositionKeys and CompressedVertexNormalKeys: whole vertex
// streams animated as bit-packed keys. Every key is a complete set of
// positions or normals, one per vertex; key 0 is coded vertex after vertex,
// every later key against the previous one, each in runs of vertices with
// their own component widths and scale. The value keeps two decoded keys
// and blends linearly between them; playing forward decodes one key at a
// time, going back restarts from key 0.
//
// Stored form: uint16 byte count, the value stream, uint16 key count,
// uint16 vertex count, then the key-time stream (CompressedKeyTimes).
//
// File data is checked: widths above 31 bits or a stream that runs short
// fail the load (the value then evaluates as one without keys); runs that
// reach past the vertex count are cut there; a track of one key answers
// that key.
//
// Ownership: the stream bytes are the animation's key data; the two key
// blocks are shared with copies until one of them decodes.
// Threads: evaluation moves the decoder: one thread (the main thread).
#pragma once

#include <cstdint>

#include "animation/values/AnimationValueInterfaceBase.h"
#include "animation/values/CompressedKeyTimes.h"
#include "animation/vertex/R7VertexBufferSample.h"

template <class V>
class CompressedVertexKeys : public AnimationValueInterfaceBase {
 public:
  static constexpr bool kNormals = std::is_same_v<V, R7NormalSample>;

  CompressedVertexKeys() = default;
  CompressedVertexKeys(const CompressedVertexKeys&) = default;  // shares the stream and both key blocks
  CompressedVertexKeys& operator=(const CompressedVertexKeys&) = delete;

  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<V>(); }
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  // Writes mValue (a private block) and the contribution; no additive form.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  // Key 0 into the earlier block and key 1 into the later one. False when
  // the stream is malformed.
  bool ResetDecoder();
  int32_t GetKeyCount() const { return mbMalformed ? 0 : mKeyCount; }

  CompressedKeyTimes mKeyTimes;
  BitBuffer mValueStream;                           // the key sections, back to back
  Ptr<R7VertexSampleDataBase> mpEarlier;            // samples of the key at mDecodedIndex
  Ptr<R7VertexSampleDataBase> mpLater;              // samples of the key after it
  uint16_t mKeyCount = 0;
  uint16_t mVertexCount = 0;
  uint16_t mDecodedIndex = 0;
  bool mbMalformed = false;

 private:
  // One section into `target` (resized to the vertex count); `source` is
  // the previous key for a change section, null for key 0.
  bool DecodeSection(R7VertexSampleDataBase& target, const R7VertexSampleDataBase* source);
};

class CompressedVertexPositionKeys : public CompressedVertexKeys<R7PositionSample> {
 public:
  MetaClassDescription* GetTypeDescription() const override;
};

class CompressedVertexNormalKeys : public CompressedVertexKeys<R7NormalSample> {
 public:
  MetaClassDescription* GetTypeDescription() const override;
};

template <> struct MetaTypeName<CompressedVertexPositionKeys> {
  static constexpr MetaName kName{"CompressedVertexPositionKeys"};
};
template <> struct MetaTypeName<CompressedVertexNormalKeys> {
  static constexpr MetaName kName{"CompressedVertexNormalKeys"};
};
// One member, Baseclass_AnimationValueInterfaceBase; no operations.
template <> struct MetaBuilder<CompressedVertexPositionKeys> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<CompressedVertexNormalKeys> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
