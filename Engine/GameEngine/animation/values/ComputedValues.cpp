// Computed values of the plain animated types, their blend rules and the
// interpolate operation that shares them.
#include "animation/values/ComputedValues.h"

#include <cmath>
#include <new>

#include "animation/values/ScriptEnum.h"
#include "chore/AnimOrChore.h"
#include "core/Color.h"
#include "core/MemoryPool.h"
#include "core/PhonemeKey.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "sound/SoundEventName.h"

namespace ComputedValueRules {

// --- Blend rules ---------------------------------------------------------------------------------

// The float product truncated towards zero and saturated; a NaN gives 0.
int64_t Truncate(double x, double low, double high) {
  // Only a NaN differs from itself. It has to be caught first, since it would fail both range
  // tests below and reach a cast that is undefined for it.
  if (!(x == x)) return 0;
  // The limits are tested before the cast because converting a double outside the integer's range
  // is undefined.
  if (x <= low) return static_cast<int64_t>(low);
  if (x >= high) return static_cast<int64_t>(high);
  return static_cast<int64_t>(x);
}

// The rule for types without a specialisation, such as String, bool and Symbol, which have no
// value in between. A factor of 0.49 keeps the target and 0.5 replaces it; a NaN factor keeps it
// too.
template <class T>
struct BlendRule {  // threshold: the value from a factor of 0.5
  static void Blend(T& target, const T& value, float f) {
    if (f >= 0.5f) target = value;
  }
  static void CopyInitial(T& to, const T& from) { to = from; }
};

// The factor is not clamped: from 2 to 6, a factor of 0.25 gives 3 and a factor of 1.5 overshoots
// to 8.
float Lerp(float t, float v, float f) { return t + f * (v - t); }

template <> struct BlendRule<float> {
  static void Blend(float& t, const float& v, float f) { t = Lerp(t, v, f); }
  static void CopyInitial(float& to, const float& from) { to = from; }
};

template <> struct BlendRule<int32_t> {
  static void Blend(int32_t& t, const int32_t& v, float f) {
    // Subtracted as unsigned numbers, so that an overflow wraps where signed arithmetic would be
    // undefined.
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(t));
    // The step, not the sum, is truncated, so a result rounds towards the starting value. From 10
    // to 0 at 0.25 the step is -2.5, cut to -2, which gives 8.
    const int64_t step = Truncate(static_cast<double>(f * static_cast<float>(difference)), -2147483648.0, 2147483647.0);
    t = static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(step));
  }
  static void CopyInitial(int32_t& to, const int32_t& from) { to = from; }
};

template <> struct BlendRule<uint32_t> {
  static void Blend(uint32_t& t, const uint32_t& v, float f) {
    // Widened to signed 64 bits so that a falling value gives a negative difference. From 10 to 4
    // at 0.5 the step is -3 and the result 7.
    const int64_t difference = static_cast<int64_t>(v) - static_cast<int64_t>(t);
    const int64_t step = Truncate(static_cast<double>(f) * static_cast<double>(difference), -4294967295.0, 4294967295.0);
    t = static_cast<uint32_t>(static_cast<uint64_t>(t) + static_cast<uint64_t>(step));
  }
  static void CopyInitial(uint32_t& to, const uint32_t& from) { to = from; }
};

template <> struct BlendRule<Vector3> {
  static void Blend(Vector3& t, const Vector3& v, float f) { t = Vector3(Lerp(t.x, v.x, f), Lerp(t.y, v.y, f), Lerp(t.z, v.z, f)); }
  static void CopyInitial(Vector3& to, const Vector3& from) { to = from; }
};

template <> struct BlendRule<Color> {
  static void Blend(Color& t, const Color& v, float f) {
    t = Color(Lerp(t.r, v.r, f), Lerp(t.g, v.g, f), Lerp(t.b, v.b, f), Lerp(t.a, v.a, f));
  }
  static void CopyInitial(Color& to, const Color& from) { to = from; }
};

template <> struct BlendRule<Polar> {
  // The angles blend as plain numbers, without wrapping: halfway from 3 to -3 is 0.
  static void Blend(Polar& t, const Polar& v, float f) {
    t = Polar(Lerp(t.mR, v.mR, f), Lerp(t.mTheta, v.mTheta, f), Lerp(t.mPhi, v.mPhi, f));
  }
  static void CopyInitial(Polar& to, const Polar& from) { to = from; }
};

template <> struct BlendRule<Quaternion> {
  static void Blend(Quaternion& t, const Quaternion& v, float f) { t = Slerp(t, v, f); }
  static void CopyInitial(Quaternion& to, const Quaternion& from) { to = from; }
};

template <> struct BlendRule<Transform> {
  // Position and rotation take separate factors, because a computed transform carries a
  // contribution for each of them.
  static void Blend(Transform& t, const Transform& v, float fTranslation, float fRotation) {
    BlendRule<Vector3>::Blend(t.mTrans, v.mTrans, fTranslation);
    BlendRule<Quaternion>::Blend(t.mRot, v.mRot, fRotation);
  }
  static void Blend(Transform& t, const Transform& v, float f) { Blend(t, v, f, f); }
  static void CopyInitial(Transform& to, const Transform& from) { to = from; }
};

template <> struct BlendRule<PhonemeKey> {
  // Phoneme keys do not mix: the target stays as it is at every factor. A key is passed on whole,
  // through CopyInitial or CopyValueOut.
  static void Blend(PhonemeKey&, const PhonemeKey&, float) {}
  static void CopyInitial(PhonemeKey& to, const PhonemeKey& from) { to = from; }
};

template <int N> struct BlendRule<SoundEventName<N>> {
  static void Blend(SoundEventName<N>& t, const SoundEventName<N>& v, float f) {
    // Only the event GUID is taken over; anything else the target holds is left alone, both here
    // and in CopyInitial.
    if (f >= 0.5f) t.mEventGuid = v.mEventGuid;
  }
  static void CopyInitial(SoundEventName<N>& to, const SoundEventName<N>& from) { to.mEventGuid = from.mEventGuid; }
};

// Pooled objects go back to the size-class pool of their size.
struct PooledComputedValue {
  // The pool is looked up by size, so the size must be the one the block was allocated with. An
  // object built in a caller's buffer did not come from a pool and must not be deleted this way.
  static void operator delete(void* block, size_t size) {
    if (MemoryPool* pool = PoolFindForSize(size)) PoolFree(pool, block);
  }
};

}  // namespace ComputedValueRules

// --- The computed values -------------------------------------------------------------------------

using ComputedValueRules::BlendRule;
using ComputedValueRules::PooledComputedValue;

// Joins the typed record that animation values write into with the untyped interface through which
// it is read and blended. Everything type-specific is left to BlendRule and ComputedValueStart.
template <class T>
class ComputedValueDerived : public ComputedValueBase, public ComputedValue<T>, public PooledComputedValue {
 public:
  ComputedValueDerived() {
    this->mValue = ComputedValueStart<T>::Value();
    this->mAdditiveValue = ComputedValueStart<T>::Additive();
  }
  using PooledComputedValue::operator delete;

  // The cast matters: with several bases the record may lie at another address than the object,
  // and ComputeValue casts the void pointer straight back to ComputedValue<T>.
  void* GetValueAddress() override { return static_cast<ComputedValue<T>*>(this); }
  void* GetValueAddressAlt() override { return &this->mValue; }
  // A NaN counts as a contribution.
  float GetWeight() const override { return this->mContribution == 0.0f ? 0.0f : 1.0f; }
  // Assigns, so the destination must already hold a constructed T.
  void CopyValueOut(void* destination) const override { *static_cast<T*>(destination) = this->mValue; }
  void BlendInto(void* target, float weight) const override {
    // Contribution and weight multiply: 0.5 and 0.5 move the target a quarter of the way. The
    // additive value takes no part.
    if (target) BlendRule<T>::Blend(*static_cast<T*>(target), this->mValue, this->mContribution * weight);
  }
};

// Specialised because a transform has two contributions, one for translation and one for rotation,
// where the general record has one.
template <>
class ComputedValueDerived<Transform> : public ComputedValueBase, public ComputedValue<Transform>, public PooledComputedValue {
 public:
  ComputedValueDerived() {
    mValue = ComputedValueStart<Transform>::Value();
    mAdditiveValue = ComputedValueStart<Transform>::Additive();
  }
  using PooledComputedValue::operator delete;

  void* GetValueAddress() override { return static_cast<ComputedValue<Transform>*>(this); }
  void* GetValueAddressAlt() override { return &mValue; }
  // The larger contribution; translation when equal, rotation when either is a NaN.
  float GetWeight() const override {
    const float t = mTranslationContribution;
    const float r = mRotationContribution;
    if (!(t == t) || !(r == r)) return r;
    return t >= r ? t : r;
  }
  void CopyValueOut(void* destination) const override { *static_cast<Transform*>(destination) = mValue; }
  void BlendInto(void* target, float weight) const override {
    if (target) {
      // Each part is scaled by its own contribution. With translation 1, rotation 0 and weight
      // 0.5, the target moves half the way and does not turn.
      BlendRule<Transform>::Blend(*static_cast<Transform*>(target), mValue, mTranslationContribution * weight,
                                  mRotationContribution * weight);
    }
  }
};

namespace {

// Builds C in the request's buffer when it fits, else in a pool block; the
// initial value (when given and wanted) becomes mValue. Answers 1, also
// when no memory was left (the result is then null); 0 for a missing request.
template <class T, bool kTakesInitialValue = true>
int32_t CreateComputedValue(void*, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  using C = ComputedValueDerived<T>;
  auto* info = static_cast<CreateComputedValueInfo*>(pUserData);
  if (!info || !info->mppResult) return eMetaOpResult_Failed;
  void* memory = info->mpBuffer;
  // A missing or too small buffer is no error; the object then comes from a pool. The caller has
  // to tell the two cases apart when it disposes of the object.
  if (!memory || info->mBufferSize < sizeof(C)) {
    static MemoryPool* sPool = PoolFindForSize(sizeof(C));  // looked up once per type
    memory = sPool ? PoolAlloc(sPool, sizeof(C), "ComputedValueDerived") : nullptr;
  }
  C* value = memory ? ::new (memory) C() : nullptr;
  // The initial value is read as a T, so it must point to one. It goes through CopyInitial, which
  // for a sound event name takes only the GUID.
  if (value && kTakesInitialValue && info->mpInitialValue) {
    BlendRule<T>::CopyInitial(value->mValue, *static_cast<const T*>(info->mpInitialValue));
  }
  *info->mppResult = value;
  return eMetaOpResult_Succeeded;
}

template <class T>
int32_t Interpolate(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  // The untyped request is read as the InterpolateInfo of this T, so a caller must build it for
  // the same type as the object.
  auto* info = static_cast<InterpolateInfo<T>*>(pUserData);
  if (!pObj || !info || !info->mpTarget) return eMetaOpResult_Failed;
  // The object is both start value and result: it is changed in place, and its old value is gone
  // afterwards.
  BlendRule<T>::Blend(*static_cast<T*>(pObj), *info->mpTarget, info->mWeight);
  return eMetaOpResult_Succeeded;
}

template <class T>
void InstallComputedValue() {
  InstallMetaOperation<T, eMetaOp_CreateComputedValue>(&CreateComputedValue<T>);
}

template <class T>
void InstallInterpolate() {
  InstallMetaOperation<T, eMetaOp_Interpolate>(&Interpolate<T>);
}

}  // namespace

int32_t CreateScriptEnumComputedValue(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                                      void* pUserData) {
  // A script enum is computed as a String. The false keeps an initial value in the request from
  // being read, so a pointer to some other type is never taken for a String.
  return CreateComputedValue<String, false>(pObj, pObjDescription, pContext, pUserData);
}

// A type gets its factory only by being listed, as each line instantiates the template for it.
// Script enums are not listed; their creation function stands on its own above.
void RegisterComputedValueFactories() {
  InstallComputedValue<Vector3>();
  InstallComputedValue<Quaternion>();
  InstallComputedValue<Transform>();
  InstallComputedValue<float>();
  InstallComputedValue<int32_t>();
  InstallComputedValue<bool>();
  InstallComputedValue<String>();
  InstallComputedValue<Symbol>();
  InstallComputedValue<Color>();
  InstallComputedValue<AnimOrChore>();
  InstallComputedValue<PhonemeKey>();
  InstallComputedValue<Polar>();
  InstallComputedValue<SoundEventName<0>>();
  InstallComputedValue<SoundEventName<2>>();
  InstallComputedValue<SoundEventName<1>>();
}

// A shorter list than the factories', with uint32_t added. Color, Polar, Symbol and others have a
// blend rule for their computed values but get no interpolate operation here.
void RegisterInterpolateOperations() {
  InstallInterpolate<String>();
  InstallInterpolate<bool>();
  InstallInterpolate<int32_t>();
  InstallInterpolate<float>();
  InstallInterpolate<uint32_t>();
  InstallInterpolate<Vector3>();
  InstallInterpolate<Quaternion>();
  InstallInterpolate<Transform>();
}
