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
// Provisional: the blend above is the least the mover needs. Mixers are made
// directly, not yet through the value type's create-mixer operation.
//
// Ownership: as AnimationMixerBase. Threads: main thread only.
#pragma once

#include "animation/playback/AnimationMixerBase.h"
#include "core/Transform.h"

template <class T> class AnimationMixer;

template <>
class AnimationMixer<Transform> : public AnimationMixerBase {
 public:
  MetaClassDescription* GetValueType() const override;
  // Fills a ComputedValue<Transform>; controller and time are not used (every
  // entry plays at its own controller's time).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
};
