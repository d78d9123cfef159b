// AnimationValueInterfaceBase: the base of every animated value (a named
// channel of an animation that gives a value of one type at a time of its
// playback controller) and of the mixers and compound values that blend or
// gather such values.
//
// An evaluation fills a record of the value's type: for Transform values a
// ComputedTransform (the blended value, an additive part and how much of the
// value's position and rotation counts).
//
// Provisional: only what the mover, the mixers and the skeleton pose compound
// read and call is here: the name, the flags, the value type, the evaluation,
// the mixer query and the mixer entry points. Keyframes, compressed keys,
// cloning, serialisation and the value types other than Transform come with
// the animated-value service.
//
// Ownership: counted through Ptr<AnimationValueInterfaceBase>; the last
// reference deletes the value. A value whose flags carry eFlag_OwnedByHolder
// and that nothing counts belongs to the one holder that keeps it (a mixer
// entry or a compound value), which deletes it. Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "core/Transform.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class AnimationMixerBase;
class PlaybackController;

// The record a Transform value or mixer fills.
struct ComputedTransform {
  Transform mValue;                                 // the value the contributions blend towards
  Transform mAdditive;                              // applied on top: position rotated, then rotation
  float mPositionContribution = 0.0f;               // 0 (none) to 1 (all) of mValue's position
  float mRotationContribution = 0.0f;               // 0 (none) to 1 (all) of mValue's rotation
};

class AnimationValueInterfaceBase {
 public:
  enum : uint32_t {
    eFlag_OwnedByHolder = 0x4000,                   // deleted by the holder that keeps it
    eFlag_Additive = 0x10000,
    eFlag_Overlay = 0x100000,                       // mixed above the base placement, never into it
  };

  AnimationValueInterfaceBase() = default;
  AnimationValueInterfaceBase(const Symbol& name, uint32_t flags) : mName(name), mFlags(flags) {}
  // A copy shares nothing with its source: it starts uncounted.
  AnimationValueInterfaceBase(const AnimationValueInterfaceBase& other) : mName(other.mName), mFlags(other.mFlags) {}
  AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = delete;
  virtual ~AnimationValueInterfaceBase() = default;

  virtual AnimationMixerBase* GetMixer() { return nullptr; }  // the value as a mixer, or null
  virtual MetaClassDescription* GetValueType() const { return nullptr; }  // the type of the records it fills
  // Fills *pRecord (a record of GetValueType) for controller's playback at
  // time, scaled by contribution (0 to 1).
  virtual void ComputeValue(void* /*pRecord*/, PlaybackController* /*controller*/, float /*time*/,
                            float /*contribution*/) {}
  // Mixers take values with the controller that drives them; plain values
  // ignore both calls.
  virtual void AddValue(PlaybackController* /*controller*/, AnimationValueInterfaceBase* /*value*/) {}
  virtual void RemoveValuesOf(PlaybackController* /*controller*/) {}

  Symbol mName;                                     // "absoluteNode", a bone name ...
  Flags mFlags;                                     // eFlag_*; other bits are the playback's

 private:
  friend void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);
  int32_t mRefCount = 0;
};

// Adds delta to the value's count; at 0 the value is deleted.
void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);
