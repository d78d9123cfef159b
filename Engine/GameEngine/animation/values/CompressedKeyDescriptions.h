// CompressedKeyDescriptions: the type descriptions of the compressed-key
// family CompressedKeys<T> and of the bit-packed stream classes, and the
// start-up step that registers them.
//
// Every description holds the one member "Baseclass_AnimationValueInterfaceBase"
// (the base, flag 0x10) and the object operations of the class (the cast
// through the value's own description accessor); the keys travel through
// the class's Serialize and the animation's key data, never through the
// members.
//
// Names compose the value type's registry name: "CompressedKeys<float>",
// "CompressedKeys<Handle<R7Texture>>", "CompressedKeys<SoundEventName<1>>".
#pragma once

#include "animation/values/AnimatedValueDescriptions.h"

template <class T> class CompressedKeys;

template <class T> struct MetaTypeName<CompressedKeys<T>> {
  static constexpr auto kName = MetaTemplateName<T>("CompressedKeys");
};

namespace CompressedKeyMeta {
// The one base member of every class of the family.
template <class V>
void BuildBaseOnly(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<V>(d, sMembers).template AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
}
}  // namespace CompressedKeyMeta

template <class T> struct MetaBuilder<CompressedKeys<T>> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<CompressedKeys<T>>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) { CompressedKeyMeta::BuildBaseOnly<CompressedKeys<T>>(d); }
};

// Builds the descriptions of the packed stream classes
// (CompressedVector3Keys2, CompressedQuaternionKeys2,
// CompressedTransformKeys and CompressedPhonemeKeys) and inserts them into
// the registry; CompressedKeys<T> registers with its value type's other
// families (RegisterAnimatedValueType<T>). Run once at start-up after the
// animated-value families; running it again only re-tests the descriptions.
void RegisterCompressedKeyFamilies();
