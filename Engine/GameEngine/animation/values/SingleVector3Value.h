// SingleVector3Value and SingleQuaternionValue: constant Vector3 and
// Quaternion values stored in a packed form. At run time each is exactly a
// SingleValue<Vector3> or SingleValue<Quaternion>; only the description and
// its serialiser differ.
//
// Stored forms (no name or flags: the animation stores those beside them):
// - SingleVector3Value: one 32-bit word, three 10-bit codes (bits 0-9 x,
//   10-19 y, 20-29 z) in a range chosen by bits 30-31 (1.0, 1.5, 2.0, or 0:
//   all zero); the word 0xFFFFFFFF is followed by the vector as three floats.
//   It is always written in that full form, which keeps every vector exact.
// - SingleQuaternionValue: the word of Quaternion::Pack32 (the held value is
//   normalised by writing).
//
// Ownership and threads: as SingleValue<T>.
#pragma once

#include <cstdint>

#include "animation/values/AnimatedValueDescriptions.h"

class SingleVector3Value : public SingleValue<Vector3> {
 public:
  static constexpr uint32_t kFullVectorWord = 0xFFFFFFFFu;   // three floats follow

  SingleVector3Value() = default;                           // (0, 0, 0)
  explicit SingleVector3Value(const Vector3& value) : SingleValue<Vector3>(value) {}
  MetaClassDescription* GetTypeDescription() const override;

  // The vector a packed word stands for (never called with the sentinel).
  static Vector3 UnpackWord(uint32_t word);
  // Operation 74: reads a word (and the full vector after the sentinel);
  // writes the sentinel and the full vector. 1, or 0 when the read ran short.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
};

class SingleQuaternionValue : public SingleValue<Quaternion> {
 public:
  SingleQuaternionValue() = default;                        // (0, 0, 0, 1)
  explicit SingleQuaternionValue(const Quaternion& value) : SingleValue<Quaternion>(value) {}
  MetaClassDescription* GetTypeDescription() const override;

  // Operation 74: the packed word, read and unpacked or packed and written.
  // 1, or 0 when the read ran short.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
};

template <> struct MetaTypeName<SingleVector3Value> { static constexpr MetaName kName{"SingleVector3Value"}; };
template <> struct MetaTypeName<SingleQuaternionValue> { static constexpr MetaName kName{"SingleQuaternionValue"}; };

// Member "Baseclass_AnimationValueInterfaceBase" (0x10); id 74 the packed
// form; all five object operations and the cast.
template <> struct MetaBuilder<SingleVector3Value> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<SingleVector3Value>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<SingleQuaternionValue> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<SingleQuaternionValue>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
