// SingleValue<T>: the animated value that does not change with time: one
// stored value of type T that every evaluation delivers, by the additive rule
// of its type. Animations hold them for channels that never change; movers
// and cameras own one, write mValue directly and hand it to mixing.
//
// Its stored form is the value alone: mName and mFlags are stored by the
// animation beside it.
//
// Ownership: owns mValue (a handle counts one reference). Single values are
// not clonable (Clone answers null). Threads: main thread only.
#pragma once

#include "animation/values/AnimationValueInterfaceBase.h"
#include "animation/values/KeyInterpolation.h"

template <class T>
class SingleValue : public AnimationValueInterfaceBase {
 public:
  SingleValue() : mValue(AnimatedValueTraits<T>::Default()) {}
  explicit SingleValue(const T& value) : mValue(value) {}
  SingleValue(const SingleValue&) = default;
  SingleValue& operator=(const SingleValue&) = default;
  ~SingleValue() override = default;

  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<T>(); }
  // Controller and time are not used.
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) override {
    WriteAnimatedResult(*static_cast<ComputedValue<T>*>(pRecord), mValue, IsAdditive(),
                        contribution ? *contribution : 1.0f);
  }
  bool IsConstant() const override { return true; }
  MetaClassDescription* GetTypeDescription() const override { return ::GetTypeDescription<SingleValue<T>>(); }

  T mValue;                                         // written by the owner between evaluations
};

// Last: the descriptions the operations above answer (they use the classes).
#include "animation/values/AnimatedValueDescriptions.h"
