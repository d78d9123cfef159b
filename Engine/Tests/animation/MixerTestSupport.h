// Test support for the mixer tests: a value that gives a fixed result and
// counts its evaluations, and playing controllers.
#pragma once

#include <gtest/gtest.h>

#include "animation/playback/AnimationMixer.h"
#include "animation/playback/PlaybackController.h"
#include "handles/ComputedValue.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"

namespace mixtest {

// Gives mValue at its own contribution times the weight it is evaluated
// with; an additive one gives mValue as its additive part at contribution 0.
template <class T>
class FixedValue : public AnimationValueInterfaceBase {
 public:
  explicit FixedValue(const T& value, float contribution = 1.0f, uint32_t flags = 0)
      : mValue(value), mContribution(contribution) {
    mFlags = flags;
  }
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<T>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* pContribution) override {
    ++mEvaluations;
    mLastWeight = pContribution ? *pContribution : 1.0f;
    auto& record = *static_cast<ComputedValue<T>*>(pRecord);
    if (mFlags & eAnimValue_Additive) {
      record.mAdditiveValue = mValue;
      record.mContribution = 0.0f;
    } else {
      record.mValue = mValue;
      record.mContribution = mContribution * mLastWeight;
    }
    record.mPassThrough = mPassThrough;
  }

  T mValue;
  float mContribution;
  float mPassThrough = 1.0f;
  float mLastWeight = 0.0f;
  int mEvaluations = 0;
};

// A Transform value with one contribution for both channels.
class FixedTransform : public AnimationValueInterfaceBase {
 public:
  FixedTransform(const Transform& value, float translation, float rotation)
      : mValue(value), mTranslation(translation), mRotation(rotation) {}
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Transform>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* pContribution) override {
    const float w = pContribution ? *pContribution : 1.0f;
    auto& record = *static_cast<ComputedValue<Transform>*>(pRecord);
    record.mValue = mValue;
    record.mTranslationContribution = mTranslation * w;
    record.mRotationContribution = mRotation * w;
  }
  Transform mValue;
  float mTranslation;
  float mRotation;
};

// A playing controller at a priority and own contribution.
inline Ptr<PlaybackController> Playing(int32_t priority, float contribution = 1.0f, float additiveMix = 1.0f) {
  Ptr<PlaybackController> c(new PlaybackController);
  c->SetPriority(priority);
  c->SetContribution(contribution);
  c->SetAdditiveMix(additiveMix);
  c->Play();
  return c;
}

// Adds a value (the mixer's entry holds it) and answers it.
template <class V>
V* Add(AnimationMixerBase& mixer, const Ptr<PlaybackController>& controller, V* value) {
  mixer.AddValue(controller.get(), value);
  return value;
}

// Evaluates a mixer at full incoming weight into a record prepared with
// marker values, so that fields the mix leaves alone show.
template <class T>
ComputedValue<T> Evaluate(AnimationMixerBase& mixer, const ComputedValue<T>& start = ComputedValue<T>()) {
  ComputedValue<T> out = start;
  const float full = 1.0f;
  mixer.ComputeValue(&out, nullptr, 0.0f, &full);
  return out;
}

}  // namespace mixtest
