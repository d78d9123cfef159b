// KeyInterpolation: how keyed animated values evaluate between two keys, per
// value type, and the per-type rules every animated value shares.
//
// Two operations make every segment between keys:
// - BlendKeys<T>(a, b, u): the two-key blend, used between two knot keys and,
//   with u = 2, to reflect a key past its neighbour for an outer control value.
// - CatmullRomCurve<T>: the uniform Catmull-Rom cubic through four control
//   values P0 .. P3, evaluated at a fraction clamped to [0, 1].
// Numbers, vectors, colours and rotations interpolate. Names, texts, handles
// and records do not: their operations pick one of the values given, by a
// fixed rule per type that stored animations rely on (a Symbol curve answers
// P0, a handle curve P3, a text curve P1 below 0.5 and P2 from 0.5 on, a
// PhonemeKey curve the default key).
//
// Also here, per value type: the default value of a new key or single value,
// the empty result of a value without keys, how a result is copied into a
// ComputedValue and whether an additive result is scaled by the contribution.
//
// Stateless; curves live on the caller's stack. Only the curves of values
// that own something (texts, handles) take and release references.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "animation/values/CompressedPathInfoKey.h"
#include "animation/values/ScriptEnum.h"
#include "core/Color.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/ComputedValue.h"
#include "handles/Handle.h"
#include "sound/SoundEventName.h"

// Tangent modes of keys.
enum : int32_t {
  eTangentUnknown = 0,                              // decided by RecomputeKeys
  eTangentStepped = 1,                              // hold the key's value until the next key
  eTangentKnot = 2,                                 // straight line to a neighbouring knot
  eTangentSmooth = 3,                               // smooth through the neighbouring keys
  eTangentFlat = 4,                                 // zero slope at the key
};

namespace KeyMath {

// The clamp of the curves: -u >= 0 gives 0, then unless 1 - u >= 0 gives 1
// (a NaN fraction evaluates at 1).
inline float ClampFraction(float u) {
  if (-u >= 0.0f) u = 0.0f;
  if (!(1.0f - u >= 0.0f)) u = 1.0f;
  return u;
}

// Truncation toward zero of a float into an int (saturating, NaN gives 0).
inline int32_t Truncate(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The sum of two integers held to the int32 range.
inline int32_t AddSaturated(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// a + trunc(u (b - a)), the product in float: the blend of integer keys and
// of integer mixers. The difference is taken in 64 bits and the sum held to
// the int32 range, so a blend between extreme values stays between them (and
// a reflection past them stops at the range's end) instead of wrapping to
// the other sign. A NaN fraction adds nothing.
inline int32_t BlendInt(int32_t a, int32_t b, float u) {
  const float step = u * static_cast<float>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
  if (!(step == step)) return a;
  const double sum = static_cast<double>(a) + std::trunc(static_cast<double>(step));
  if (sum >= 2147483647.0) return INT32_MAX;
  if (sum <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// The four Catmull-Rom coefficients of one float channel.
struct Cubic {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  Cubic() = default;
  Cubic(float p0, float p1, float p2, float p3)
      : a(-0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3),
        b(p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3),
        c(-0.5f * p0 + 0.5f * p2),
        d(p1) {}
  float At(float u) const { return ((a * u + b) * u + c) * u + d; }
};

// The float channels of the component-wise types.
template <class T> struct Channels;
template <> struct Channels<float> {
  static constexpr int kCount = 1;
  static float& At(float& v, int) { return v; }
};
template <> struct Channels<Vector3> {
  static constexpr int kCount = 3;
  static float& At(Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
};
template <> struct Channels<Polar> {
  static constexpr int kCount = 3;
  static float& At(Polar& v, int i) { return i == 0 ? v.mR : i == 1 ? v.mTheta : v.mPhi; }
};
template <> struct Channels<Color> {
  static constexpr int kCount = 4;
  static float& At(Color& v, int i) { return i == 0 ? v.r : i == 1 ? v.g : i == 2 ? v.b : v.a; }
};
template <class T>
concept ChannelValue = requires { Channels<T>::kCount; };

template <ChannelValue T>
T Lerp(T a, T b, float u) {
  T out = a;
  for (int i = 0; i < Channels<T>::kCount; ++i) {
    const float x = Channels<T>::At(a, i);
    Channels<T>::At(out, i) = x + (Channels<T>::At(b, i) - x) * u;
  }
  return out;
}

}  // namespace KeyMath

// --- BlendKeys<T> ----------------------------------------------------------------------------

template <class T> T BlendKeys(const T& a, const T& b, float u);

template <KeyMath::ChannelValue T>
T BlendKeys(const T& a, const T& b, float u) { return KeyMath::Lerp(a, b, u); }
template <> inline int32_t BlendKeys<int32_t>(const int32_t& a, const int32_t& b, float u) {
  return KeyMath::BlendInt(a, b, u);
}
template <> inline bool BlendKeys<bool>(const bool& a, const bool& b, float u) { return u >= 0.5f ? b : a; }
template <> inline Quaternion BlendKeys<Quaternion>(const Quaternion& a, const Quaternion& b, float u) {
  return Slerp(a, b, u);
}
template <> inline Transform BlendKeys<Transform>(const Transform& a, const Transform& b, float u) {
  return Transform(Slerp(a.mRot, b.mRot, u), KeyMath::Lerp(a.mTrans, b.mTrans, u));
}
template <>
inline CompressedPathInfoKey BlendKeys<CompressedPathInfoKey>(
    const CompressedPathInfoKey& a,
    const CompressedPathInfoKey& b, float u) {
  CompressedPathInfoKey out = a;  // names from a
  out.mFocusAgentOffset = KeyMath::Lerp(a.mFocusAgentOffset, b.mFocusAgentOffset, u);
  out.mfDampingFactor = KeyMath::Lerp(a.mfDampingFactor, b.mfDampingFactor, u);
  return out;
}
template <> inline Symbol BlendKeys<Symbol>(const Symbol& a, const Symbol& b, float u) { return u < 0.5f ? a : b; }
template <> inline String BlendKeys<String>(const String& a, const String& b, float u) { return u < 0.5f ? a : b; }
template <> inline ScriptEnum BlendKeys<ScriptEnum>(const ScriptEnum& a, const ScriptEnum& b, float u) {
  return u < 0.5f ? a : b;
}
// The later key's names from 0.5 on; the kind stays a's.
template <int N>
SoundEventName<N> BlendSoundEventNames(const SoundEventName<N>& a, const SoundEventName<N>& b, float u) {
  SoundEventName<N> out = a;
  if (u >= 0.5f) {
    out.mEventGuid = b.mEventGuid;
    out.mEventName = b.mEventName;
  }
  return out;
}
template <> inline SoundEventName<0> BlendKeys<SoundEventName<0>>(const SoundEventName<0>& a, const SoundEventName<0>& b,
                                                                 float u) {
  return BlendSoundEventNames(a, b, u);
}
template <> inline SoundEventName<1> BlendKeys<SoundEventName<1>>(const SoundEventName<1>& a, const SoundEventName<1>& b,
                                                                 float u) {
  return BlendSoundEventNames(a, b, u);
}
template <> inline SoundEventName<2> BlendKeys<SoundEventName<2>>(const SoundEventName<2>& a, const SoundEventName<2>& b,
                                                                 float u) {
  return BlendSoundEventNames(a, b, u);
}
template <> inline PhonemeKey BlendKeys<PhonemeKey>(const PhonemeKey& a, const PhonemeKey&, float) { return a; }
// A handle blend answers b, whatever u.
template <class T>
  requires std::derived_from<T, HandleBase>
T BlendKeys(const T&, const T& b, float) { return b; }

// --- CatmullRomCurve<T> ------------------------------------------------------------------------

// The primary template keeps P1 and P2 and answers P1 below 0.5 and P2 from
// 0.5 on (texts, enumerations, AnimOrChore).
template <class T>
class CatmullRomCurve {
 public:
  CatmullRomCurve(const T&, const T& p1, const T& p2, const T&) : mP1(p1), mP2(p2) {}
  T Evaluate(float u) const { return KeyMath::ClampFraction(u) < 0.5f ? mP1 : mP2; }

 private:
  T mP1;
  T mP2;
};

// Component-wise numbers: four coefficients per channel.
template <KeyMath::ChannelValue T>
class CatmullRomCurve<T> {
 public:
  CatmullRomCurve(T p0, T p1, T p2, T p3) {
    using C = KeyMath::Channels<T>;
    for (int i = 0; i < C::kCount; ++i) mCubic[i] = KeyMath::Cubic(C::At(p0, i), C::At(p1, i), C::At(p2, i), C::At(p3, i));
  }
  T Evaluate(float u) const {
    u = KeyMath::ClampFraction(u);
    T out{};
    for (int i = 0; i < KeyMath::Channels<T>::kCount; ++i) KeyMath::Channels<T>::At(out, i) = mCubic[i].At(u);
    return out;
  }

 private:
  KeyMath::Cubic mCubic[KeyMath::Channels<T>::kCount];
};

// Integers: each coefficient computed in float and truncated; the cubic in
// float over them, truncated.
template <>
class CatmullRomCurve<int32_t> {
 public:
  CatmullRomCurve(int32_t p0, int32_t p1, int32_t p2, int32_t p3);
  int32_t Evaluate(float u) const;
  int32_t mA, mB, mC, mD;                           // the truncated coefficients
};

// Booleans: a coefficient is true when its weighted sum is not 0; the answer
// is whether the cubic over 0 and 1 is not 0.
template <>
class CatmullRomCurve<bool> {
 public:
  CatmullRomCurve(bool p0, bool p1, bool p2, bool p3);
  bool Evaluate(float u) const;
  bool mA, mB, mC, mD;
};

// Rotations: the four kept; Quaternion::InterpolateThree (its own clamp).
template <>
class CatmullRomCurve<Quaternion> {
 public:
  CatmullRomCurve(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2, const Quaternion& p3)
      : mP{p0, p1, p2, p3} {}
  Quaternion Evaluate(float u) const { return Quaternion::InterpolateThree(mP[0], mP[1], mP[2], mP[3], u); }

 private:
  Quaternion mP[4];
};

// The Vector3 curve record.
class Vector3Spline {
 public:
  Vector3Spline() = default;
  Vector3Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) { Build(p0, p1, p2, p3); }
  void Build(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    mX = KeyMath::Cubic(p0.x, p1.x, p2.x, p3.x);
    mY = KeyMath::Cubic(p0.y, p1.y, p2.y, p3.y);
    mZ = KeyMath::Cubic(p0.z, p1.z, p2.z, p3.z);
  }
  Vector3 Evaluate(float u) const {
    u = KeyMath::ClampFraction(u);
    return Vector3(mX.At(u), mY.At(u), mZ.At(u));
  }

 private:
  KeyMath::Cubic mX, mY, mZ;
};

// The Transform curve record: rotation as Quaternion, translation as Vector3.
class TransformSpline {
 public:
  TransformSpline(const Transform& p0, const Transform& p1, const Transform& p2, const Transform& p3) {
    Build(p0, p1, p2, p3);
  }
  void SetRotations(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2, const Quaternion& p3) {
    mRot[0] = p0;
    mRot[1] = p1;
    mRot[2] = p2;
    mRot[3] = p3;
  }
  void Build(const Transform& p0, const Transform& p1, const Transform& p2, const Transform& p3) {
    SetRotations(p0.mRot, p1.mRot, p2.mRot, p3.mRot);
    mTrans.Build(p0.mTrans, p1.mTrans, p2.mTrans, p3.mTrans);
  }
  Transform Evaluate(float u) const {
    return Transform(Quaternion::InterpolateThree(mRot[0], mRot[1], mRot[2], mRot[3], u), mTrans.Evaluate(u));
  }

 private:
  Quaternion mRot[4];
  Vector3Spline mTrans;
};

// One-call forms: build, evaluate, release (the key times are not used: the
// curve is uniform in u).
Vector3 EvaluateVector3Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float u);
Transform EvaluateTransformSpline(const Transform& p0, const Transform& p1, const Transform& p2, const Transform& p3,
                                  float u);

template <>
class CatmullRomCurve<Vector3> : public Vector3Spline {
 public:
  using Vector3Spline::Vector3Spline;
};
template <>
class CatmullRomCurve<Transform> : public TransformSpline {
 public:
  using TransformSpline::TransformSpline;
};

// Path keys: names from P0, offset and damping as floats.
template <>
class CatmullRomCurve<CompressedPathInfoKey> {
 public:
  using Key = CompressedPathInfoKey;
  CatmullRomCurve(const Key& p0, const Key& p1, const Key& p2, const Key& p3)
      : mNames(p0),
        mOffset(p0.mFocusAgentOffset, p1.mFocusAgentOffset, p2.mFocusAgentOffset, p3.mFocusAgentOffset),
        mDamping(p0.mfDampingFactor, p1.mfDampingFactor, p2.mfDampingFactor, p3.mfDampingFactor) {}
  Key Evaluate(float u) const {
    Key out = mNames;
    out.mFocusAgentOffset = mOffset.Evaluate(u);
    out.mfDampingFactor = mDamping.At(KeyMath::ClampFraction(u));
    return out;
  }

 private:
  Key mNames;
  Vector3Spline mOffset;
  KeyMath::Cubic mDamping;
};

// Names of events and Symbols: every coefficient is P0.
template <class T>
class PickFirstCurve {
 public:
  PickFirstCurve(const T& p0, const T&, const T&, const T&) : mP0(p0) {}
  T Evaluate(float) const { return mP0; }

 private:
  T mP0;
};
template <> class CatmullRomCurve<Symbol> : public PickFirstCurve<Symbol> {
 public:
  using PickFirstCurve::PickFirstCurve;
};
template <int N> class CatmullRomCurve<SoundEventName<N>> : public PickFirstCurve<SoundEventName<N>> {
 public:
  using PickFirstCurve<SoundEventName<N>>::PickFirstCurve;
};

// Phoneme keys: the default key, whatever the points.
template <>
class CatmullRomCurve<PhonemeKey> {
 public:
  CatmullRomCurve(const PhonemeKey&, const PhonemeKey&, const PhonemeKey&, const PhonemeKey&) {}
  PhonemeKey Evaluate(float) const { return PhonemeKey::DefaultKey(); }
};

// Handles: every coefficient is P3 (the fourth point), whatever u.
template <class H>
  requires std::derived_from<H, HandleBase>
class CatmullRomCurve<H> {
 public:
  CatmullRomCurve(const H&, const H&, const H&, const H& p3) : mP3(p3) {}
  H Evaluate(float) const { return mP3; }

 private:
  H mP3;
};

// The other name of the curve record.
template <class T>
using FourPointCurve = CatmullRomCurve<T>;

// --- Per-type value rules --------------------------------------------------------------------

template <class T>
struct AnimatedValueTraits {
  // The default of a new key, a new single value and a new keyframed value's bounds.
  static T Default() { return T(); }
  // The result of a value without keys.
  static T Empty(bool /*additive*/) { return Default(); }
  // Whether additive results are scaled by a contribution below 0.99999.
  static constexpr bool kScalesAdditive = false;
  static T ScaleAdditive(const T& v, float) { return v; }
  // How a result goes into a record field.
  static void Assign(T& target, const T& source) { target = source; }
};

template <> struct AnimatedValueTraits<float> {
  static float Default() { return 0.0f; }
  static float Empty(bool) { return 0.0f; }
  static constexpr bool kScalesAdditive = true;
  static float ScaleAdditive(float v, float c) { return v * c; }
  static void Assign(float& target, float source) { target = source; }
};
template <> struct AnimatedValueTraits<Vector3> {
  static Vector3 Default() { return Vector3(); }
  static Vector3 Empty(bool) { return Vector3(); }
  static constexpr bool kScalesAdditive = true;
  static Vector3 ScaleAdditive(const Vector3& v, float c) { return v * c; }
  static void Assign(Vector3& target, const Vector3& source) { target = source; }
};
template <> struct AnimatedValueTraits<Quaternion> {
  static Quaternion Default() { return Quaternion(); }
  static Quaternion Empty(bool additive) { return additive ? Quaternion() : Quaternion(0.0f, 0.0f, 0.0f, 0.0f); }
  static constexpr bool kScalesAdditive = true;
  static Quaternion ScaleAdditive(const Quaternion& q, float c) { return Slerp(Quaternion(), q, c); }
  static void Assign(Quaternion& target, const Quaternion& source) { target = source; }
};
template <> struct AnimatedValueTraits<Transform> {
  static Transform Default() { return Transform(); }
  static Transform Empty(bool additive) {
    return additive ? Transform() : Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
  }
  static constexpr bool kScalesAdditive = true;
  static Transform ScaleAdditive(const Transform& t, float c) {
    return Transform(Slerp(Quaternion(), t.mRot, c), t.mTrans * c);
  }
  static void Assign(Transform& target, const Transform& source) { target = source; }
};
// Colours and polar values without keys give all channels 0.
template <> struct AnimatedValueTraits<Color> {
  static Color Default() { return Color(); }
  static Color Empty(bool) { return Color(0.0f, 0.0f, 0.0f, 0.0f); }
  static constexpr bool kScalesAdditive = false;
  static Color ScaleAdditive(const Color& v, float) { return v; }
  static void Assign(Color& target, const Color& source) { target = source; }
};
template <> struct AnimatedValueTraits<Polar> {
  static Polar Default() { return Polar(); }
  static Polar Empty(bool) { return Polar(0.0f, 0.0f, 0.0f); }
  static constexpr bool kScalesAdditive = false;
  static Polar ScaleAdditive(const Polar& v, float) { return v; }
  static void Assign(Polar& target, const Polar& source) { target = source; }
};
// A sound-event name goes into a record as its two names; the record's kind stays.
template <int N> struct AnimatedValueTraits<SoundEventName<N>> {
  static SoundEventName<N> Default() { return SoundEventName<N>(); }
  static SoundEventName<N> Empty(bool) { return Default(); }
  static constexpr bool kScalesAdditive = false;
  static SoundEventName<N> ScaleAdditive(const SoundEventName<N>& v, float) { return v; }
  static void Assign(SoundEventName<N>& target, const SoundEventName<N>& source) {
    target.mEventGuid = source.mEventGuid;
    target.mEventName = source.mEventName;
  }
};

// Writes one result by the additive rule: an additive value into
// mAdditiveValue (scaled for the scaling types when c < 0.99999) with
// contribution 0; otherwise into mValue with contribution c.
template <class T>
void WriteAnimatedResult(ComputedValue<T>& out, const T& v, bool additive, float c) {
  using Tr = AnimatedValueTraits<T>;
  if (additive) {
    if constexpr (Tr::kScalesAdditive) {
      Tr::Assign(out.mAdditiveValue, c < 0.99999f ? Tr::ScaleAdditive(v, c) : v);
    } else {
      Tr::Assign(out.mAdditiveValue, v);
    }
    if constexpr (std::is_same_v<T, Transform>) {
      out.mTranslationContribution = 0.0f;
      out.mRotationContribution = 0.0f;
    } else {
      out.mContribution = 0.0f;
    }
    return;
  }
  Tr::Assign(out.mValue, v);
  if constexpr (std::is_same_v<T, Transform>) {
    out.mTranslationContribution = c;
    out.mRotationContribution = c;
  } else {
    out.mContribution = c;
  }
}

// A value without keys: the empty result where the flag says, contribution 0.
template <class T>
void WriteEmptyResult(ComputedValue<T>& out, bool additive) {
  using Tr = AnimatedValueTraits<T>;
  Tr::Assign(additive ? out.mAdditiveValue : out.mValue, Tr::Empty(additive));
  if constexpr (std::is_same_v<T, Transform>) {
    out.mTranslationContribution = 0.0f;
    out.mRotationContribution = 0.0f;
  } else {
    out.mContribution = 0.0f;
  }
}
