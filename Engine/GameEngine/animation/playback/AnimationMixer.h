// AnimationMixer<T>: blends the animated values of one channel that several
// playing animations drive into one record, as an animated value itself.
//
// AnimationMixer<Transform>: every entry (a value with the controller that
// drives it) is evaluated with its controller's time and contribution; the
// value parts blend by weight (an entry weighs its own contribution against
// the entries before it), the contributions add up to at most 1, and the
// additive parts compose in entry order. With no entry counting, both
// contributions are 0 and the rest of the record is left as it was.
//
// Provisional: the mixing service's priorities, blend masks, fades and
// per-entry options are not built; the blend above is the least the mover
// needs. Mixers are made directly, not yet through the value type's
// create-mixer operation.
//
// Ownership: a mixer holds a count on each of its values and controllers and
// is itself counted (AnimationValueInterfaceBase). Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "core/Transform.h"

class AnimationMixerBase : public AnimationValueInterfaceBase {
 public:
  enum : uint32_t {
    eMixerFlag_SkipPausedControllers = 0x40000,      // entries whose root controller is paused count nothing
  };

  AnimationMixerBase() : AnimationValueInterfaceBase(Symbol(), 0) {}

  void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) override;  // appended
  void RemoveValuesOf(PlaybackController* controller) override;                               // every entry of it
  int32_t GetValueCount() const { return static_cast<int32_t>(mEntries.size()); }

  uint32_t mMixerFlags = 0;                          // eMixerFlag_*

 protected:
  struct Entry {
    Ptr<PlaybackController> mpController;
    Ptr<AnimationValueInterfaceBase> mpValue;
  };
  bool Counts(const Entry& entry) const;             // false when its paused root is to be skipped

  std::vector<Entry> mEntries;                       // in the order they were added
};

template <class T> class AnimationMixer;

template <>
class AnimationMixer<Transform> : public AnimationMixerBase {
 public:
  MetaClassDescription* GetValueType() const override;
  // Fills a ComputedTransform; controller and time are not used (every
  // entry plays at its own controller's time).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, float contribution) override;
};
