// ComputedValue<T>: the record into which an animated value (or a mixer)
// writes its result for one evaluation: the absolute value with the weight
// it takes part in the blend with, and the additive part applied on top.
//
// The caller prepares the record before each evaluation (values at the
// type's neutral value, contributions 0, mPassThrough 1) and a value writes
// only the fields its result touches: an absolute result sets mValue and the
// contribution, an additive one sets mAdditiveValue and contribution 0.
// Transform results weigh position and rotation apart.
//
// A plain record without virtual operations; ComputedValueDerived<T>
// (handles/ComputedValueHandle.h) puts one behind ComputedValueBase for code
// that knows the value only by its type description.
// Threads: owned by the caller of the evaluation.
#pragma once

#include "core/Transform.h"

template <class T>
struct ComputedValue {
  T mValue{};                                       // absolute result
  T mAdditiveValue{};                               // additive result
  float mContribution = 0.0f;                       // weight of mValue in the blend; 0 for an additive result
  float mPassThrough = 1.0f;                        // share of lower priorities let through (mixers write it)
};

template <>
struct ComputedValue<Transform> {
  ComputedValue() : mValue(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3()) {}

  Transform mValue;                                 // absolute result; rotation (0, 0, 0, 0) until written
  Transform mAdditiveValue;                         // applied on top: position rotated, then rotation
  float mTranslationContribution = 0.0f;            // weight of mValue's position
  float mRotationContribution = 0.0f;               // weight of mValue's rotation
  float mPassThrough = 1.0f;
};
