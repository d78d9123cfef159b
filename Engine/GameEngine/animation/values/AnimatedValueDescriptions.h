// AnimatedValueDescriptions: the type descriptions of the animated-value
// families, for every value type T: AnimatedValueInterface<T>,
// KeyframedValue<T>, its key KeyframedValue<T>::Sample and the key array
// DCArray<KeyframedValue<T>::Sample> (the container family's own
// description), and SingleValue<T>; with KeyframedValueInterface and the
// start-up step that registers the families of one value type.
//
// Names compose the value type's registry name as written in C++:
// "KeyframedValue<int>", "KeyframedValue<Handle<SoundData>>::Sample",
// "DCArray<KeyframedValue<Color>::Sample>", "SingleValue<SoundEventName<1>>".
//
// Stored forms (member order of the descriptions):
// - a keyframed value: its AnimatedValueInterface<T> part (mName, mFlags of
//   the base), mMinVal, mMaxVal, then the key array (count, then per key
//   mTime, mbInterpolateToNextKey, mTangentMode, mValue); the reciprocals are
//   recomputed after every read;
// - a single value: the value alone.
// A binary stream whose version of the keyframed type is the running one is
// read by a direct path over the same bytes; other streams member by member.
// A stored key count larger than the bytes left (or than INT32_MAX) is
// refused and reported on the stream before anything is allocated.
//
// Include this header wherever one of these classes is described, created by
// type or stored in a container. Threads: as every description.
#pragma once

#include <cstdint>

#include "animation/values/KeyframedValue.h"
#include "animation/values/SingleValue.h"
#include "containers/ContainerDescriptions.h"
#include "core/SharedTemplateCode.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// --- Names ----------------------------------------------------------------------------------

template <> struct MetaTypeName<KeyframedValueInterface> { static constexpr MetaName kName{"KeyframedValueInterface"}; };
template <class T> struct MetaTypeName<AnimatedValueInterface<T>> {
  static constexpr auto kName = MetaTemplateName<T>("AnimatedValueInterface");
};
template <class T> struct MetaTypeName<KeyframedValue<T>> {
  static constexpr auto kName = MetaTemplateName<T>("KeyframedValue");
};
template <class T> struct MetaTypeName<KeyframedSample<T>> {
  static constexpr auto kName = MetaTemplateName<T>("KeyframedValue") + "::Sample";
};
template <class T> struct MetaTypeName<SingleValue<T>> {
  static constexpr auto kName = MetaTemplateName<T>("SingleValue");
};

// --- Shared entries -------------------------------------------------------------------------

// Construct and CopyConstruct of the abstract interfaces: nothing to make.
void ObjectOpConstructNothing(void* pMemory);
void ObjectOpCopyConstructNothing(void* pMemory, const void* pSource);

// The cast of the keyframed family: through the KeyframedValueInterface side
// (the start of the object), the whole value and its own description.
void ObjectOpCastToConcreteKeyframed(void** ppObj, MetaClassDescription** ppObjDescription);

namespace AnimatedValueMeta {

// T's default object operations with the given cast entry.
template <class T>
constexpr MetaObjectOperations WithCast(void (*cast)(void**, MetaClassDescription**)) {
  MetaObjectOperations table = MetaObjectOps<T>::MakeTable();
  table.mpCastToConcrete = cast;
  return table;
}

// The stream's version of type d is the running one.
bool StoredVersionMatches(MetaStream* stream, MetaClassDescription* d);
// Refuses a stored key count that cannot stand in what is left of the
// stream (or is above INT32_MAX): reports it on the stream and answers false.
bool AcceptKeyCount(MetaStream* stream, uint32_t count, MetaClassDescription* d);

// Reads or writes one value of T through T's own operation 74 (default:
// member by member), inside a block unless T is written without one.
template <class T>
int32_t SerializeValueOf(T& value, MetaStream* stream) {
  MetaClassDescription* type = GetTypeDescription<T>();
  const bool block = !type->HasFlags(eMetaClassFlag_NoBlock);
  if (block) stream->BeginBlock();
  const int32_t r = ContainerMeta::ElementSerialize(type)(&value, type, nullptr, stream);
  if (block) stream->EndBlock();
  return r;
}

// The direct read of a keyframed value: the same bytes as the member-wise
// reader, field by field. Keys are appended one by one as they are read, so
// a failure leaves only keys that were made; the reciprocals of every key
// are then recomputed.
template <class T>
int32_t ReadKeyframedDirect(KeyframedValue<T>& v, MetaStream* s) {
  using Sample = KeyframedSample<T>;
  s->BeginBlock();  // the AnimatedValueInterface<T> part
  s->BeginBlock();  // its AnimationValueInterfaceBase part
  s->SerializeSymbol(&v.mName);
  int32_t flags = static_cast<int32_t>(v.mFlags);
  s->SerializeInt32(&flags);
  v.mFlags = static_cast<uint32_t>(flags);
  s->EndBlock();
  s->EndBlock();
  int32_t result = SerializeValueOf(v.mMinVal, s);
  if (Meta::IsSuccess(result)) result = SerializeValueOf(v.mMaxVal, s);
  if (!Meta::IsSuccess(result)) return result;
  s->BeginBlock();  // mSamples
  uint32_t n = 0;
  s->SerializeUInt32(&n);
  result = eMetaOpResult_Succeeded;
  if (n > 0) {
    if (s->HasReadFault() || !AcceptKeyCount(s, n, GetTypeDescription<KeyframedValue<T>>())) {
      result = eMetaOpResult_Failed;
    } else if (!v.mSamples.Reserve(static_cast<int64_t>(v.mSamples.mCapacity) + n)) {
      result = eMetaOpResult_OutOfMemory;
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        Sample* k = v.mSamples.Add(Sample());
        if (!k) {
          result = eMetaOpResult_OutOfMemory;
          break;
        }
        s->SerializeFloat(&k->mTime);
        s->SerializeBool(&k->mbInterpolateToNextKey);
        s->SerializeInt32(&k->mTangentMode);
        result = SerializeValueOf(k->mValue, s);
        if (Meta::IsSuccess(result) && s->HasReadFault()) result = eMetaOpResult_Failed;
        if (!Meta::IsSuccess(result)) break;
      }
    }
  }
  s->EndBlock();
  v.RecomputeReciprocals();
  return result;
}

// Operation 74 of every KeyframedValue<T>.
template <class T>
int32_t SerializeKeyframed(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  MetaStream* s = static_cast<MetaStream*>(pUserData);
  if (!pObj || !s) return eMetaOpResult_Failed;
  KeyframedValue<T>& v = *static_cast<KeyframedValue<T>*>(pObj);
  const bool reading = s->GetMode() == MetaStream::eMode_Read;
  if (reading && s->GetStreamType() == 0 && StoredVersionMatches(s, d)) return ReadKeyframedDirect(v, s);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pUserData);
  // The member-wise reader leaves every new key at reciprocal 1.
  if (reading) v.RecomputeReciprocals();
  return result;
}

// Operation 74 of every SingleValue<T>: the value alone, through T's own
// operation; its answer is passed on.
template <class T>
int32_t SerializeSingleValue(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* s = static_cast<MetaStream*>(pUserData);
  if (!pObj || !s) return eMetaOpResult_Failed;
  T& value = static_cast<SingleValue<T>*>(pObj)->mValue;
  MetaClassDescription* type = GetTypeDescription<T>();
  const int32_t result = ContainerMeta::ElementSerialize(type)(&value, type, nullptr, s);
  if (Meta::IsSuccess(result) && s->GetMode() == MetaStream::eMode_Read && s->HasReadFault()) {
    return eMetaOpResult_Failed;
  }
  return result;
}

// The enumerators of mTangentMode, linked so the list reads from
// "eTangentFlat" down to "eTangentUnknown".
void AddTangentModeNames(MetaMemberDescription& member, MetaEnumDescription (&records)[5]);

}  // namespace AnimatedValueMeta

// --- Builders -------------------------------------------------------------------------------

// Flag 1 (not serialised), no members; New, Construct and CopyConstruct make
// the bare interface; Delete and Destroy through the virtual destructor; the
// keyframed cast.
template <> struct MetaBuilder<KeyframedValueInterface> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Member "Baseclass_AnimationValueInterfaceBase" (0x10); no operations.
template <class T> struct MetaBuilder<AnimatedValueInterface<T>> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<AnimatedValueInterface<T>>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<AnimatedValueInterface<T>>(d, sMembers)
        .template AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  }
};

// Members "Baseclass_AnimatedValueInterface<T>" (the three characters as
// they stand), "Baseclass_KeyframedValueInterface", mMinVal, mMaxVal,
// mSamples; id 74 the keyframed serialiser.
template <class T> struct MetaBuilder<KeyframedValue<T>> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<KeyframedValue<T>>(&ObjectOpCastToConcreteKeyframed);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    using V = KeyframedValue<T>;
    static MetaMemberDescription sMembers[5];
    static MetaOperationDescription sOperations[1];
    MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &AnimatedValueMeta::SerializeKeyframed<T>);
    MetaMemberList<V> members(d, sMembers);
    members.template AddBase<AnimatedValueInterface<T>>("Baseclass_AnimatedValueInterface<T>");
    members.template AddBase<KeyframedValueInterface>("Baseclass_KeyframedValueInterface");
    members.Add("mMinVal", &V::mMinVal);
    members.Add("mMaxVal", &V::mMaxVal);
    members.Add("mSamples", &V::mSamples);
  }
};

// Members mTime, mbInterpolateToNextKey, mTangentMode (enumerated),
// mValue, mRecipTimeToNextSample (0x21: not stored); no operations.
template <class T> struct MetaBuilder<KeyframedSample<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    using S = KeyframedSample<T>;
    static MetaMemberDescription sMembers[5];
    static MetaEnumDescription sModes[5];
    MetaMemberList<S> members(d, sMembers);
    members.Add("mTime", &S::mTime);
    members.Add("mbInterpolateToNextKey", &S::mbInterpolateToNextKey);
    AnimatedValueMeta::AddTangentModeNames(members.Add("mTangentMode", &S::mTangentMode, eMetaMemberFlag_EnumInt),
                                           sModes);
    members.Add("mValue", &S::mValue);
    members.Add("mRecipTimeToNextSample", &S::mRecipTimeToNextSample,
                eMetaMemberFlag_NotSerialized | eMetaMemberFlag_Mark20);
  }
};

// Member "Baseclass_AnimationValueInterfaceBase" (0x10); id 74 the value alone.
template <class T> struct MetaBuilder<SingleValue<T>> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<SingleValue<T>>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[1];
    MetaMemberList<SingleValue<T>>(d, sMembers)
        .template AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
    MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &AnimatedValueMeta::SerializeSingleValue<T>);
  }
};

// The start-up step of one value type, RegisterAnimatedValueType<T>, is in
// CompressedKeys.h, where the compressed family is complete too.

// --- Code compiled once -----------------------------------------------------------------------

// The value types whose keyframed and single values, keys and descriptions
// are used across the engine and its tests; in the sanitizer builds
// (core/SharedTemplateCode.h) their code is made once, in
// AnimatedValueDescriptions.cpp.
#define ENGINE_SHARED_ANIMATED_VALUE_TYPES(X) \
  X(float) X(bool) X(int32_t) X(Color) X(Vector3) X(Quaternion) X(Transform) X(Polar) X(PhonemeKey) \
  X(Symbol) X(String) X(ScriptEnum) X(CompressedPathInfoKey) X(SoundEventName<0>) X(SoundEventName<1>) \
  X(SoundEventName<2>)
// MACRO (ENGINE_EXTERN_TEMPLATE or ENGINE_TEMPLATE_INSTANCE) of each
// specialisation made for value type T.
#define ENGINE_ANIMATED_VALUE_TEMPLATES(MACRO, T) \
  MACRO(class KeyframedValue<T>) \
  MACRO(class SingleValue<T>) \
  MACRO(class AnimatedValueInterface<T>) \
  MACRO(MetaClassDescription* GetTypeDescription<KeyframedValue<T>>()) \
  MACRO(MetaClassDescription* GetTypeDescription<KeyframedSample<T>>()) \
  MACRO(MetaClassDescription* GetTypeDescription<SingleValue<T>>()) \
  MACRO(MetaClassDescription* GetTypeDescription<AnimatedValueInterface<T>>())
#define ENGINE_EXTERN_ANIMATED_VALUE_TEMPLATES(T) ENGINE_ANIMATED_VALUE_TEMPLATES(ENGINE_EXTERN_TEMPLATE, T)
ENGINE_SHARED_ANIMATED_VALUE_TYPES(ENGINE_EXTERN_ANIMATED_VALUE_TEMPLATES)
#undef ENGINE_EXTERN_ANIMATED_VALUE_TEMPLATES

// The path-blocking value names its key record; everything that sees the
// animated-value descriptions sees that name too.
#include "animation/values/CompressedPathBlockingValue.h"
