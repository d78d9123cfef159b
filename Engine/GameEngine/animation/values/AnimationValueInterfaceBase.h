// AnimationValueInterfaceBase: the base of every animated value (a named
// channel of an animation that gives a value of one type at a time of its
// playback controller) and of the mixers that blend such values.
//
// An evaluation fills a record of the value's type: for Transform values a
// ComputedTransform (the blended value, an additive part and how much of the
// value's position and rotation counts).
//
// Provisional: only what the mover reads and calls is here: the name, the
// flags word, the value type, the evaluation and the mixer entry points.
// Keyframes, compressed keys, serialisation and the value types other than
// Transform come with the animated-value service.
//
// Ownership: counted through Ptr<AnimationValueInterfaceBase>; the last
// reference deletes the value. Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "core/Transform.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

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
    eFlag_Overlay = 0x100000,                       // mixed above the base placement, never into it
  };

  AnimationValueInterfaceBase(const Symbol& name, uint32_t flags) : mName(name), mFlags(flags) {}
  virtual ~AnimationValueInterfaceBase() = default;
  AnimationValueInterfaceBase(const AnimationValueInterfaceBase&) = delete;
  AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = delete;

  virtual MetaClassDescription* GetValueType() const = 0;        // the type of the records it fills
  // Fills *pRecord (a record of GetValueType) for controller's playback at
  // time, scaled by contribution (0 to 1).
  virtual void ComputeValue(void* pRecord, PlaybackController* controller, float time, float contribution) = 0;
  // Mixers take values with the controller that drives them; plain values
  // ignore both calls.
  virtual void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {}
  virtual void RemoveValuesOf(PlaybackController* controller) {}

  Symbol mName;                                     // "absoluteNode", a bone name ...
  uint32_t mFlags = 0;                              // eFlag_Overlay; other bits are the playback's

 private:
  friend void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);
  int32_t mRefCount = 0;
};

// Adds delta to the value's count; at 0 the value is deleted.
void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);
