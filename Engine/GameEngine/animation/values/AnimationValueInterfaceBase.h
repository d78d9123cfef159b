// AnimationValueInterfaceBase: the base of every animated value (a named
// channel of an animation that gives a value of one type at a time of its
// playback controller) and of the mixers and compound values that blend or
// gather such values.
//
// A value carries its name (what it drives: a bone, a property key ...) and
// one flag word: option bits in the low three bytes and the kind of target
// in the top byte (SetKind). Everything else goes through the virtual
// operations below, so mixers, animations and tools evaluate, copy and
// inspect values without knowing their value type.
//
// An evaluation fills a ComputedValue<T> of the value's type T
// (handles/ComputedValue.h): absolute results with the given contribution, additive
// ones into the additive part with contribution 0 (IsAdditive).
//
// Ownership: counted through Ptr<AnimationValueInterfaceBase>; the last
// reference deletes the value. A value whose flags carry eFlag_OwnedByHolder
// and that nothing counts belongs to the one holder that keeps it (a mixer
// entry or a compound value), which deletes it. Threads: main thread only;
// values hold no locks.
#pragma once

#include <cstdint>
#include <functional>

#include "core/SharedTemplateCode.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "handles/ComputedValue.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class AnimationMixerBase;
class HandleBase;
class PlaybackController;
class MetaStream;
struct AnimationValueArena;
template <class T> class DCArray;
template <class T, class Less> class Set;

class AnimationValueInterfaceBase {
 public:
  // Bits of mFlags; the top byte is the kind (SetKind).
  enum : uint32_t {
    eAnimValue_Disabled = 0x1,                      // a mixer with no active entry
    eAnimValue_NameHidden = 0x200,                  // homogeneous skeleton data; CollectNames skips the name
    eAnimValue_StyleValue = 0x1000,                 // handed to the agent's style object
    eAnimValue_PropertyMixer = 0x2000,              // a mixer made for an agent property
    eAnimValue_EngineCreated = 0x4000,              // owned by the mixer entry or compound that holds it
    eAnimValue_MixerDirty = 0x8000,                 // a mixer that must sort before its next use
    eAnimValue_Additive = 0x10000,                  // the result is an additive offset
    eAnimValue_NotOwned = 0x20000,                  // the animation that lists it does not delete it
    eAnimValue_IgnorePaused = 0x40000,              // a mixer that skips paused controllers
    eAnimValue_Behaviour1 = 0x80000,
    eAnimValue_Behaviour2 = 0x100000,               // property values target the agent's second set
    eAnimValue_KindMask = 0xFF000000,

    eFlag_OwnedByHolder = eAnimValue_EngineCreated,  // deleted by the holder that keeps it
    eFlag_Additive = eAnimValue_Additive,
    eFlag_Overlay = eAnimValue_Behaviour2,           // mixed above the mover's base placement, never into it
  };

  AnimationValueInterfaceBase() = default;
  AnimationValueInterfaceBase(const Symbol& name, uint32_t flags) : mName(name), mFlags(flags) {}
  // A copy shares nothing with its source: it starts uncounted.
  AnimationValueInterfaceBase(const AnimationValueInterfaceBase& other) : mName(other.mName), mFlags(other.mFlags) {}
  AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase& other) {
    mName = other.mName;
    mFlags = other.mFlags;
    return *this;  // the count stays the target's own
  }
  virtual ~AnimationValueInterfaceBase() = default;

  // --- Virtual operations, in slot order ---------------------------------------------------
  // A new, independent copy owned by the caller, or null (not clonable, or no memory).
  virtual AnimationValueInterfaceBase* Clone() const { return nullptr; }
  virtual float GetStartTime() const { return 10000.0f; }   // time of the first key
  virtual float GetEndTime() const { return 0.0f; }         // time of the last key
  virtual AnimationMixerBase* GetMixer() { return nullptr; }  // the value as a mixer, or null
  // Adds the names of what the value drives (mName unless eAnimValue_NameHidden).
  virtual void CollectNames(Set<Symbol, std::less<Symbol>>* names) const;
  virtual MetaClassDescription* GetValueType() const { return nullptr; }  // T of the records it fills
  // Reads or writes the value through its own description (operation 74)
  // on the arena's stream; packed values also take their key data from the
  // arena. perTypeValue is the number the animation stores beside each
  // value type. Answers the operation's result.
  virtual int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue);
  // Fills *pRecord (a ComputedValue of GetValueType) for the controller's
  // playback at time, with the contribution behind `contribution` (null: 1).
  virtual void ComputeValue(void* /*pRecord*/, PlaybackController* /*controller*/, float /*time*/,
                            const float* /*contribution*/) {}
  // Mixers take values with the controller that drives them, the resource
  // the adder plays them from (an empty handle for most adders) and the
  // address of the adder's weight (its first float counts; null: 1.0);
  // plain values ignore both calls. RemoveValuesOf answers whether any went.
  virtual void AddValue(PlaybackController* /*controller*/, AnimationValueInterfaceBase* /*value*/,
                        const HandleBase& /*resource*/, const float* /*contributionScale*/) {}
  virtual bool RemoveValuesOf(PlaybackController* /*controller*/) { return false; }
  virtual bool IsConstant() const { return false; }        // the same at every time
  virtual bool IsEmpty() const { return false; }           // no keys
  // Each non-null array receives, key by key, the time, the tangent mode and
  // (pValues: a DCArray of the value type) the value. Answers the key count.
  virtual int32_t GetKeys(DCArray<float>* /*pTimes*/, DCArray<int32_t>* /*pModes*/, void* /*pValues*/) const {
    return 0;
  }
  virtual int32_t RecomputeKeys() { return 0; }           // recomputes what keys derive; 0 without keys
  virtual MetaClassDescription* GetTypeDescription() const;  // the description of the object's class
  virtual void* GetMetaObject() { return this; }           // where that description applies

  // --- Flags ---------------------------------------------------------------------------------
  void SetKind(uint32_t kind) { mFlags = (mFlags & ~uint32_t(eAnimValue_KindMask)) | (kind << 24); }
  int8_t GetKindByte() const { return static_cast<int8_t>(mFlags >> 24); }
  bool HasFlags(uint32_t bits) const { return (mFlags & bits) != 0; }
  // Whether the result is additive; a mixer flagged eAnimValue_MixerDirty
  // sorts first, so its derived additive bit is current.
  bool IsAdditive();

  Symbol mName;                                     // "absoluteNode", a bone name ...
  uint32_t mFlags = 0;                              // eAnimValue_* bits; the kind in the top byte

 private:
  friend void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);
  int32_t mRefCount = 0;
};

// Adds delta to the value's count; at 0 the value is deleted.
void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);

// Members mName (Symbol) and mFlags (int32); no New (abstract); Construct and
// CopyConstruct do nothing; Delete and Destroy through the virtual
// destructor; the cast answers GetMetaObject and GetTypeDescription.
template <> struct MetaTypeName<AnimationValueInterfaceBase> {
  static constexpr MetaName kName{"AnimationValueInterfaceBase"};
};
template <> struct MetaBuilder<AnimationValueInterfaceBase> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<AnimationValueInterfaceBase>())

// The cast entry shared by every class described through its
// AnimationValueInterfaceBase side: the object's own meta object and description.
void ObjectOpCastToConcreteAnimationValue(void** ppObj, MetaClassDescription** ppObjDescription);
