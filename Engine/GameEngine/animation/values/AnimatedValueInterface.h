// AnimatedValueInterface<T>: the typed layer of the animated values of one
// value type T: the second base of every keyframed value and the base of the
// procedural values that compute a T. It holds nothing of its own; it answers
// T's description as the value type and evaluates to nothing.
//
// Its description comes with the families that derive from it
// (AnimatedValueDescriptions.h, included by KeyframedValue.h).
//
// Ownership and threads: as AnimationValueInterfaceBase.
#pragma once

#include "animation/values/AnimationValueInterfaceBase.h"
#include "meta/MetaClassDescription.h"

template <class T>
class AnimatedValueInterface : public AnimationValueInterfaceBase {
 public:
  AnimatedValueInterface() = default;
  AnimatedValueInterface(const AnimatedValueInterface&) = default;
  AnimatedValueInterface& operator=(const AnimatedValueInterface&) = default;

  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<T>(); }
  void ComputeValue(void*, PlaybackController*, float, const float*) override {}
  MetaClassDescription* GetTypeDescription() const override {
    return ::GetTypeDescription<AnimatedValueInterface<T>>();
  }
};
