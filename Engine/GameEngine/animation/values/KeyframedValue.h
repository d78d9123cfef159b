// KeyframedValue<T>: an animated value given by an explicit list of keys
// (time, value, tangent mode), evaluated between keys by the interpolation
// of its value type (KeyInterpolation.h). Animations that were not packed
// hold their tracks as keyframed values; transition curves are keyframed
// floats.
//
// KeyframedValueInterface is the untyped view of the keys for scripts and
// tools that do not know T.
//
// Keys stand in ascending time; each key stores the reciprocal of the gap to
// its successor (0 for gaps of 0.0001 s or less, 1 for the last key), so
// evaluation is one bisection and at most one cubic, with no division.
// RecomputeKeys, AddKey, assignment and every read path keep the reciprocals
// current; RecomputeKeys also decides the tangent mode of keys left at
// eTangentUnknown.
//
// Ownership: the value owns its keys and their values (handles count one
// reference each, texts own their buffers). A copy is independent of its
// source and keeps the source's key capacity; a copy that cannot get its key
// block is empty (Clone answers null then). Threads: main thread only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "animation/values/AnimatedValueInterface.h"
#include "animation/values/KeyInterpolation.h"
#include "containers/DCArray.h"

class KeyframedValueInterface {
 public:
  KeyframedValueInterface() = default;
  KeyframedValueInterface(const KeyframedValueInterface&) = default;
  KeyframedValueInterface& operator=(const KeyframedValueInterface&) = default;
  virtual ~KeyframedValueInterface() = default;

  virtual Symbol GetName() const { return Symbol(); }
  virtual int32_t GetNumKeys() const { return 0; }
  virtual void* GetKey(int32_t /*index*/) { return nullptr; }          // a KeyframedValue<T>::Sample, or null
  virtual MetaClassDescription* GetSampleTypeDescription() const { return nullptr; }
  virtual void* GetKeyValue(int32_t /*index*/) { return nullptr; }     // the key's T, or null
  virtual MetaClassDescription* GetValueTypeDescription() const { return nullptr; }
  virtual bool TestFlags(uint32_t /*mask*/) const { return false; }
  virtual void SetFlags(uint32_t /*mask*/) {}
  virtual void ClearFlags(uint32_t /*mask*/) {}
  virtual int8_t GetKind() const { return 0; }                         // the flag word's top byte
  virtual MetaClassDescription* GetTypeDescription() const;
  virtual void* GetMetaObject() { return this; }                       // the whole object
};

// One key. mRecipTimeToNextSample is derived and never stored.
template <class T>
struct KeyframedSample {
  float mTime = 0.0f;                               // seconds
  float mRecipTimeToNextSample = 1.0f;              // 1 / gap to the next key; 0 for tiny gaps; 1 for the last
  bool mbInterpolateToNextKey = true;               // decides an eTangentUnknown mode (RecomputeKeys)
  int32_t mTangentMode = eTangentUnknown;
  T mValue = AnimatedValueTraits<T>::Default();
};

template <class T>
class KeyframedValue : public KeyframedValueInterface, public AnimatedValueInterface<T> {
  using Base = AnimationValueInterfaceBase;

 public:
  using Sample = KeyframedSample<T>;

  KeyframedValue() : mMinVal(AnimatedValueTraits<T>::Default()), mMaxVal(AnimatedValueTraits<T>::Default()) {}
  KeyframedValue(const KeyframedValue& other)
      : KeyframedValueInterface(),
        AnimatedValueInterface<T>(other),
        mMinVal(other.mMinVal),
        mMaxVal(other.mMaxVal),
        mSamples(other.mSamples) {}
  // Copies everything; the key block is kept when it is large enough. When
  // no block can be had the keys are left empty (fewer keys than the source).
  KeyframedValue& operator=(const KeyframedValue& other) {
    if (this == &other) return *this;
    AnimatedValueInterface<T>::operator=(other);
    mMinVal = other.mMinVal;
    mMaxVal = other.mMaxVal;
    mSamples = other.mSamples;
    if (mSamples.mSize != other.mSamples.mSize) mSamples.ClearElements();
    return *this;
  }
  ~KeyframedValue() override;                       // keys first, then the bounds

  // --- AnimationValueInterfaceBase ------------------------------------------------------------
  AnimationValueInterfaceBase* Clone() const override {
    KeyframedValue* copy = new (std::nothrow) KeyframedValue();
    if (!copy) return nullptr;
    *copy = *this;
    if (copy->mSamples.mSize != mSamples.mSize) {
      delete copy;
      return nullptr;
    }
    return static_cast<AnimatedValueInterface<T>*>(copy);
  }
  float GetStartTime() const override { return mSamples.mSize > 0 ? mSamples[0].mTime : 1000000.0f; }
  float GetEndTime() const override { return mSamples.mSize > 0 ? mSamples[mSamples.mSize - 1].mTime : 0.0f; }
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<T>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) override {
    auto& out = *static_cast<ComputedValue<T>*>(pRecord);
    const bool additive = Base::IsAdditive();
    if (mSamples.mSize == 0) {
      WriteEmptyResult(out, additive);
      return;
    }
    WriteAnimatedResult(out, ValueAt(time), additive, contribution ? *contribution : 1.0f);
  }
  bool IsConstant() const override { return mSamples.mSize < 2; }
  bool IsEmpty() const override { return mSamples.mSize == 0; }
  int32_t GetKeys(DCArray<float>* pTimes, DCArray<int32_t>* pModes, void* pValues) const override {
    auto* values = static_cast<DCArray<T>*>(pValues);
    for (const Sample& k : mSamples) {
      if (pTimes) pTimes->Add(k.mTime);
      if (pModes) pModes->Add(k.mTangentMode);
      if (values) values->Add(k.mValue);
    }
    return mSamples.mSize;
  }
  // Reciprocals from the gaps, then the modes of eTangentUnknown keys (a
  // bool key is always stepped; a String key left unknown is stepped; any
  // other is a knot when it interpolates, else stepped). Answers the count.
  int32_t RecomputeKeys() override {
    RecomputeReciprocals();
    for (Sample& k : mSamples) {
      if constexpr (std::is_same_v<T, bool>) k.mTangentMode = eTangentStepped;
      if (k.mTangentMode == eTangentUnknown) {
        if constexpr (std::is_same_v<T, String>) {
          k.mTangentMode = eTangentStepped;
        } else {
          k.mTangentMode = k.mbInterpolateToNextKey ? eTangentKnot : eTangentStepped;
        }
      }
    }
    return mSamples.mSize;
  }
  MetaClassDescription* GetTypeDescription() const override { return ::GetTypeDescription<KeyframedValue<T>>(); }
  void* GetMetaObject() override { return static_cast<KeyframedValue*>(this); }

  // --- KeyframedValueInterface ----------------------------------------------------------------
  Symbol GetName() const override { return this->mName; }
  int32_t GetNumKeys() const override { return mSamples.mSize; }
  void* GetKey(int32_t index) override { return mSamples.GetElement(index); }
  MetaClassDescription* GetSampleTypeDescription() const override { return ::GetTypeDescription<Sample>(); }
  void* GetKeyValue(int32_t index) override {
    Sample* k = static_cast<Sample*>(mSamples.GetElement(index));
    return k ? &k->mValue : nullptr;
  }
  MetaClassDescription* GetValueTypeDescription() const override { return ::GetTypeDescription<T>(); }
  bool TestFlags(uint32_t mask) const override { return (this->mFlags & mask) != 0; }
  void SetFlags(uint32_t mask) override { this->mFlags |= mask; }
  void ClearFlags(uint32_t mask) override { this->mFlags &= ~mask; }
  int8_t GetKind() const override { return static_cast<int8_t>(this->mFlags >> 24); }

  // --- Keys -----------------------------------------------------------------------------------
  // Appends a key (mode 0 stores eTangentKnot), sorts by time and recomputes.
  // False when the key could not be stored.
  bool AddKey(float time, const T& value, int32_t tangentMode) {
    Sample key;
    key.mTime = time;
    key.mValue = value;
    key.mTangentMode = tangentMode == 0 ? int32_t(eTangentKnot) : tangentMode;
    if (!mSamples.Add(key)) return false;
    std::sort(mSamples.begin(), mSamples.end(), [](const Sample& a, const Sample& b) { return a.mTime < b.mTime; });
    RecomputeKeys();
    return true;
  }
  // The same, under the name the chore builders use: samples with equal
  // times keep no guaranteed order.
  bool AddSample(float time, const T& value, int32_t tangentMode) { return AddKey(time, value, tangentMode); }
  // Only the reciprocals (the read paths; modes are read as stored).
  void RecomputeReciprocals() {
    const int32_t n = mSamples.mSize;
    for (int32_t i = 0; i + 1 < n; ++i) {
      const float d = mSamples[i + 1].mTime - mSamples[i].mTime;
      mSamples[i].mRecipTimeToNextSample = d > 0.0001f ? 1.0f / d : 0.0f;
    }
    if (n > 0) mSamples[n - 1].mRecipTimeToNextSample = 1.0f;
  }

  // The keys' value at time (no keys: T's empty value): before the first key
  // the first, from the last key on the last, else the segment around time.
  T ValueAt(float time) const {
    const int32_t n = mSamples.mSize;
    if (n == 0) return AnimatedValueTraits<T>::Empty(false);
    const Sample* k = mSamples.mpStorage;
    if (time < k[0].mTime || n == 1) return k[0].mValue;
    if (time >= k[n - 1].mTime) return k[n - 1].mValue;
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi - lo > 1) {
      const int32_t mid = (lo + hi) >> 1;
      if (time >= k[mid].mTime) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const float u = (time - k[lo].mTime) * k[lo].mRecipTimeToNextSample;
    const T& p1 = k[lo].mValue;
    const T& p2 = k[hi].mValue;
    const int32_t loMode = k[lo].mTangentMode;
    const int32_t hiMode = k[hi].mTangentMode;
    if (loMode == eTangentKnot && hiMode == eTangentKnot) return BlendKeys<T>(p1, p2, u);
    if (loMode == eTangentStepped) return p1;
    const T p0 = loMode == eTangentFlat     ? p2
                 : loMode == eTangentSmooth ? (lo > 0 ? k[lo - 1].mValue : p1)
                                            : BlendKeys<T>(p2, p1, 2.0f);
    const T p3 = hiMode == eTangentFlat     ? p1
                 : hiMode == eTangentSmooth ? (hi < n - 1 ? k[hi + 1].mValue : p2)
                                            : BlendKeys<T>(p1, p2, 2.0f);
    T result = CatmullRomCurve<T>(p0, p1, p2, p3).Evaluate(u);
    if constexpr (std::is_same_v<T, Quaternion>) result.Normalize();
    if constexpr (std::is_same_v<T, Transform>) result.mRot.Normalize();
    return result;
  }

  // A float curve outside any mixer: value plus additive value at time.
  float Evaluate(float time)
    requires std::is_same_v<T, float>
  {
    ComputedValue<float> out;
    const float full = 1.0f;
    ComputeValue(&out, nullptr, time, &full);
    return out.mValue + out.mAdditiveValue;
  }

  // The default curve of a transition: "transition map", kind 2, bounds 0
  // and 1, keys (0, 0, knot) and (1, 1, smooth). A member template, so that
  // an explicit instantiation of the class for another value type leaves it
  // out (clang 14 instantiates a constrained plain member there all the same).
  template <class U = T>
    requires std::is_same_v<U, float>
  void MakeTransitionCurve() {
    this->mName = Symbol("transition map");
    this->SetKind(2);
    mMinVal = 0.0f;
    mMaxVal = 1.0f;
    if (mSamples.mSize == 0) mSamples.Add(Sample());
    if (mSamples.mSize == 0) return;
    mSamples[0].mTime = 0.0f;
    mSamples[0].mValue = 0.0f;
    mSamples[0].mTangentMode = eTangentKnot;
    AddKey(1.0f, 1.0f, eTangentSmooth);
  }

  T mMinVal;                                        // lower bound of the key values (stored; not read here)
  T mMaxVal;                                        // upper bound
  DCArray<Sample> mSamples;                         // the keys, ascending in time
};

// Defaulted out of the class, so that a specialisation compiled once
// (AnimatedValueDescriptions.h) is not emitted again with every destruction.
template <class T>
KeyframedValue<T>::~KeyframedValue() = default;

// Last: the descriptions the operations above answer (they use the classes).
#include "animation/values/AnimatedValueDescriptions.h"
