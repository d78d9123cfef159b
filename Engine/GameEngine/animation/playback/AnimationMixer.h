// AnimationMixer<T>: the mixer of one value type: it mixes the values that
// several playing animations give one target of type T into one record
// (ComputedValue<T>), and is itself an animated value of T.
//
// Plain value types (float, int32, bool, Vector3, Quaternion, Transform,
// Color, Polar, Symbol, String, ScriptEnum, AnimOrChore, PhonemeKey and the
// three SoundEventName kinds) mix by priority groups (ValueMixing.h, and the
// two channels of Transform in ValueMixer.cpp); resource handles
// (AnimationMixer<Handle<T>>) take the handle of the highest group that
// counts (HandleMixer.cpp). ComputeValue ignores its controller and time:
// every entry plays at its own controller's time.
//
// Mixers are made by the value type's create-mixer operation
// (MixerFactories.h) or directly; either way their memory comes from the
// shared "AnimationMixerBase" pool (null when it has none). They add no data
// to AnimationMixerBase.
//
// Ownership and threads: as AnimationMixerBase.
#pragma once

#include "animation/playback/AnimationMixerBase.h"
#include "core/Transform.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"

// The mixer of the plain value types; instantiated for exactly those types
// (ValueMixer.cpp).
template <class T>
class AnimationMixer final : public AnimationMixerBase {
 public:
  AnimationMixer() = default;
  AnimationMixer(const AnimationMixer& other) : AnimationMixerBase(other) {}  // no entries

  MetaClassDescription* GetValueType() const override;          // T's description
  MetaClassDescription* GetTypeDescription() const override;    // AnimationMixer<T>'s
  // Fills a ComputedValue<T> with *contribution (null: 1) as the incoming
  // contribution; controller and time are not used.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  static void* operator new(size_t size) noexcept { return PoolNew(size); }
  static void operator delete(void* block) noexcept { PoolDelete(block); }
};

// The mix of a property key of T by an AnimationMixer<T>, as the manager
// writes it every frame: *base is the key's value (the record's start),
// *out takes the mixed value, or the key's value when the mix contributes
// nothing. The same steps as ComputeValue with a full contribution, without
// its virtual call. For float, int32, bool, Vector3, Quaternion, Color and
// Polar (ValueMixer.cpp).
template <class T>
void MixOntoKeyValue(AnimationMixerBase& mixer, const void* base, void* out);

// What every handle mixer shares: one mixing for all handle types, on the
// handle's common part.
class HandleAnimationMixer : public AnimationMixerBase {
 public:
  HandleAnimationMixer() = default;
  HandleAnimationMixer(const HandleAnimationMixer& other) : AnimationMixerBase(other) {}
  // Fills a ComputedValue<Handle<T>> (the same layout for every T).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  static void* operator new(size_t size) noexcept { return PoolNew(size); }
  static void operator delete(void* block) noexcept { PoolDelete(block); }
};

template <class T>
class AnimationMixer<Handle<T>> : public HandleAnimationMixer {
 public:
  AnimationMixer() = default;
  AnimationMixer(const AnimationMixer& other) : HandleAnimationMixer(other) {}

  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Handle<T>>(); }
  MetaClassDescription* GetTypeDescription() const override { return ::GetTypeDescription<AnimationMixer<Handle<T>>>(); }
};

// --- Descriptions -------------------------------------------------------------------------------
// Each mixer class is described by name ("AnimationMixer<float>",
// "AnimationMixer<Handle<Chore>>" ...), its size and one base-class member,
// "Baseclass_AnimationValueInterfaceBase"; no meta-operations. The object
// operations make mixers from the pool, copy them empty and delete them
// through the virtual destructor.

template <class T> struct MetaTypeName<AnimationMixer<T>> {
  static constexpr auto kName = MetaTemplateName<T>("AnimationMixer");
};

template <class M>
struct AnimationMixerObjectOps {
  static void* New() { return new M; }  // null when the pool has no block
  static void Construct(void* pMemory) {
    if (pMemory) ::new (pMemory) M;
  }
  static void CopyConstruct(void* pMemory, const void* pSource) {
    if (!pMemory) return;
    if (pSource) {
      ::new (pMemory) M(*static_cast<const M*>(pSource));
    } else {
      ::new (pMemory) M;
    }
  }
  static constexpr MetaObjectOperations kTable{&New,
                                               &ObjectOpDeleteVirtual<AnimationValueInterfaceBase>,
                                               &Construct,
                                               &CopyConstruct,
                                               &ObjectOpDestroyVirtual<AnimationValueInterfaceBase>,
                                               &ObjectOpCastToConcreteAnimationValue};
};

template <class T> struct MetaBuilder<AnimationMixer<T>> {
  static constexpr const MetaObjectOperations* kObjectOperations = &AnimationMixerObjectOps<AnimationMixer<T>>::kTable;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<AnimationMixer<T>>(d, sMembers)
        .template AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  }
};
