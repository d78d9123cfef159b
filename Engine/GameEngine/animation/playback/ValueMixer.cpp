// AnimationMixer<T> of the plain value types: the per-type steps of the
// common walk (ValueMixing.h) and the two-channel walk of Transform.
#include "animation/playback/AnimationMixer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "animation/playback/ValueMixing.h"
#include "animation/values/ComputedValues.h"
#include "animation/values/KeyInterpolation.h"
#include "animation/values/ScriptEnum.h"
#include "chore/AnimOrChore.h"
#include "core/Color.h"
#include "core/MemoryPool.h"
#include "core/PhonemeKey.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "sound/SoundEventName.h"

// Blends a mixer's active entries into one record. ComputeValue sends Transform to MixTransforms,
// which weighs translation and rotation apart, and the other types to the shared walk, for which
// TraitsOf supplies the arithmetic. Both routes sort the entries, evaluate them with a weight,
// gather equal priorities into groups and blend the groups from the lowest up. Records are started
// before each evaluation, because a nested mixer without entries writes no more than its
// contributions. MixOntoKeyValue runs the shared walk with a key's own value as the fallback.
static_assert(sizeof(AnimationMixer<Transform>) <= kPoolBlockSize_AnimationMixerBase &&
                  sizeof(HandleAnimationMixer) <= kPoolBlockSize_AnimationMixerBase,
              "a mixer must fit the mixer pool's block");

namespace {

using namespace ValueMixing;

// --- Per-type steps ------------------------------------------------------------------------------

// Types whose records start at their default value and mix discretely: a
// group is its last counted value; the result takes a group's value when
// the group is at least half as strong as the strongest one.
template <class T>
struct DiscreteTraits {
  static constexpr bool kAdditive = false;
  // Lets the walk leave its scratch records unbuilt when T is a plain type, so Start below has to
  // keep setting every field.
  static constexpr bool kStartsWholeRecord = true;
  static void StartAdditive(T& a) { a = T(); }
  static void Start(ComputedValue<T>& r) {
    r.mValue = T();
    r.mAdditiveValue = T();
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  // Empty because kAdditive is false: the walk compiles its calls to Accumulate out.
  static void Accumulate(T&, const T&, float) {}
  static void GroupBegin(T&) {}
  // The weight is ignored, so among entries of equal priority the last one to count decides, even
  // at 0.1 against 0.9.
  static void GroupAdd(T& group, const T& value, float) { group = value; }
  static void Assign(T& to, const T& from) { to = from; }
  static void Blend(T& result, const T& group, float f) {
    // f is the group's strength over the strongest group's. A higher group of 0.3 over a base of
    // 0.8 gives 0.375 and the base stays; a higher group of 0.5 gives 0.625 and takes over.
    if (f >= 0.5f) result = group;
  }
  static void Finish(T&) {}
};

// Lip-sync keys do not blend across groups: the lowest group reached wins.
struct PhonemeKeyTraits : DiscreteTraits<PhonemeKey> {
  // The walk assigns the lowest group's value before blending, so doing nothing here keeps it.
  // Higher groups still raise the contribution of the result.
  static void Blend(PhonemeKey&, const PhonemeKey&, float) {}
};

// Sound event names mix by their event id only; the kind word of the
// record is the record's own.
template <int N>
struct SoundEventNameTraits {
  using T = SoundEventName<N>;
  static constexpr bool kAdditive = false;
  // False makes the walk construct its scratch records; with true, the kind word could be read
  // from memory that nothing had set.
  static constexpr bool kStartsWholeRecord = false;  // the kind word is left as built
  static void StartAdditive(T& a) { a.mEventGuid = Symbol(); }
  static void Start(ComputedValue<T>& r) {
    r.mValue.mEventGuid = Symbol();
    r.mAdditiveValue.mEventGuid = Symbol();
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  static void Accumulate(T&, const T&, float) {}
  static void GroupBegin(T&) {}
  static void GroupAdd(T& group, const T& value, float) { group.mEventGuid = value.mEventGuid; }
  // Copying the id alone preserves the kind word of the caller's record, where assigning the whole
  // value would overwrite it.
  static void Assign(T& to, const T& from) { to.mEventGuid = from.mEventGuid; }
  static void Blend(T& result, const T& group, float f) {
    if (f >= 0.5f) result.mEventGuid = group.mEventGuid;
  }
  static void Finish(T&) {}
};

// Linear types: a group is the weighted sum; the result moves towards a
// group by f. ComponentCount/At expose the float components.
template <class T>
struct LinearTraits {
  // Holds as long as Start sets each field of the record: a field added to ComputedValue must be
  // set there too, or the walk may read it from unbuilt scratch memory.
  static constexpr bool kStartsWholeRecord = true;
  static void Start(ComputedValue<T>& r, const T& value, const T& additive) {
    r.mValue = value;
    r.mAdditiveValue = additive;
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  static void Assign(T& to, const T& from) { to = from; }
  static void Finish(T&) {}
};

struct FloatTraits : LinearTraits<float> {
  static constexpr bool kAdditive = true;
  static void StartAdditive(float& a) { a = 0.0f; }
  static void Start(ComputedValue<float>& r) { LinearTraits::Start(r, 0.0f, 0.0f); }
  // R is the share that the higher groups let through: an additive value of 4 under groups that
  // pass 0.25 adds 1.
  static void Accumulate(float& a, const float& add, float R) { a = a + R * add; }
  static void GroupBegin(float& g) { g = 0.0f; }
  // w is the record's contribution over the group's sum. Contributions 0.6 and 0.2 give weights
  // 0.75 and 0.25, so the values 10 and 20 make 12.5.
  static void GroupAdd(float& g, const float& v, float w) { g += w * v; }
  static void Blend(float& r, const float& g, float f) { r = r + (g - r) * f; }
};

struct IntTraits : LinearTraits<int32_t> {
  static constexpr bool kAdditive = false;
  static void StartAdditive(int32_t& a) { a = 0; }
  static void Start(ComputedValue<int32_t>& r) { LinearTraits::Start(r, 0, 0); }
  static void Accumulate(int32_t&, const int32_t&, float) {}
  static void GroupBegin(int32_t& g) { g = 0; }
  static void GroupAdd(int32_t& g, const int32_t& v, float w) {
    // The product is cut to an integer for each record before the add, so fractions do not carry
    // over: 5 and 4 at weight 0.5 each add 2 + 2 = 4. The saturating add keeps large values from
    // overflowing.
    g = KeyMath::AddSaturated(g, KeyMath::Truncate(w * static_cast<float>(v)));
  }
  // The same arithmetic as the blend of two integer keys.
  static void Blend(int32_t& r, const int32_t& g, float f) { r = KeyMath::BlendInt(r, g, f); }
};

struct Vector3Traits : LinearTraits<Vector3> {
  static constexpr bool kAdditive = true;
  static void StartAdditive(Vector3& a) { a = Vector3(); }
  static void Start(ComputedValue<Vector3>& r) { LinearTraits::Start(r, Vector3(), Vector3()); }
  static void Accumulate(Vector3& a, const Vector3& add, float R) {
    a = Vector3(a.x + R * add.x, a.y + R * add.y, a.z + R * add.z);
  }
  static void GroupBegin(Vector3& g) { g = Vector3(); }
  static void GroupAdd(Vector3& g, const Vector3& v, float w) { g = Vector3(g.x + w * v.x, g.y + w * v.y, g.z + w * v.z); }
  static void Blend(Vector3& r, const Vector3& g, float f) {
    r = Vector3(r.x + (g.x - r.x) * f, r.y + (g.y - r.y) * f, r.z + (g.z - r.z) * f);
  }
};

struct ColorTraits : LinearTraits<Color> {
  static constexpr bool kAdditive = false;
  static void StartAdditive(Color& a) { a = Color(0.0f, 0.0f, 0.0f, 1.0f); }
  static void Start(ComputedValue<Color>& r) {
    LinearTraits::Start(r, Color(0.0f, 0.0f, 0.0f, 0.0f), Color(0.0f, 0.0f, 0.0f, 1.0f));
  }
  static void Accumulate(Color&, const Color&, float) {}
  // Alpha starts at 0 here although the neutral additive colour has alpha 1: the weights of a
  // group add up to about 1, so two opaque colours at 0.5 each reach alpha 1 by themselves.
  static void GroupBegin(Color& g) { g = Color(0.0f, 0.0f, 0.0f, 0.0f); }
  static void GroupAdd(Color& g, const Color& v, float w) {
    g = Color(g.r + w * v.r, g.g + w * v.g, g.b + w * v.b, g.a + w * v.a);
  }
  static void Blend(Color& r, const Color& g, float f) {
    r = Color(r.r + (g.r - r.r) * f, r.g + (g.g - r.g) * f, r.b + (g.b - r.b) * f, r.a + (g.a - r.a) * f);
  }
};

struct PolarTraits : LinearTraits<Polar> {
  static constexpr bool kAdditive = false;
  static void StartAdditive(Polar& a) { a = Polar(1.0f, 0.0f, 0.0f); }
  static void Start(ComputedValue<Polar>& r) { LinearTraits::Start(r, Polar(0.0f, 0.0f, 0.0f), Polar(1.0f, 0.0f, 0.0f)); }
  static void Accumulate(Polar&, const Polar&, float) {}
  static void GroupBegin(Polar& g) { g = Polar(0.0f, 0.0f, 0.0f); }
  static void GroupAdd(Polar& g, const Polar& v, float w) {
    g = Polar(g.mR + w * v.mR, g.mTheta + w * v.mTheta, g.mPhi + w * v.mPhi);
  }
  static void Blend(Polar& r, const Polar& g, float f) {
    r = Polar(r.mR + (g.mR - r.mR) * f, r.mTheta + (g.mTheta - r.mTheta) * f, r.mPhi + (g.mPhi - r.mPhi) * f);
  }
};

Quaternion Scaled(const Quaternion& q, float s) { return Quaternion(q.x * s, q.y * s, q.z * s, q.w * s); }
Quaternion Sum(const Quaternion& a, const Quaternion& b) { return Quaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }

// A group is the sign-aligned weighted sum (q and -q are one rotation); the
// result slerps towards each group and is normalised once at the end.
struct QuaternionTraits : LinearTraits<Quaternion> {
  static constexpr bool kAdditive = true;
  static void StartAdditive(Quaternion& a) { a = Quaternion(); }
  static void Start(ComputedValue<Quaternion>& r) {
    // The all-zero quaternion is an empty sum to add to, not a rotation. The additive part is
    // multiplied instead, so it starts from the default quaternion.
    LinearTraits::Start(r, Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Quaternion());
  }
  static void Accumulate(Quaternion& a, const Quaternion& add, float R) {
    Quaternion q = add;
    // A partial R turns only part of the way towards the additive rotation; at practically full
    // strength the slerp is skipped and the rotation is used as it stands.
    if (static_cast<double>(R) < 0.99999) q = Slerp(Quaternion(), q, R);
    // The order matters, as quaternion products do not commute: entries arrive from the highest
    // priority down, and each one is multiplied on the right.
    a = a * q;
  }
  static void GroupBegin(Quaternion& g) { g = Quaternion(0.0f, 0.0f, 0.0f, 0.0f); }
  static void GroupAdd(Quaternion& g, const Quaternion& v, float w) {
    Quaternion q = Scaled(v, w);
    // Without the flip, (0,0,0,1) and (0,0,0,-1) at 0.5 each would cancel to zero though they are
    // the same rotation. The first record meets a zero sum, whose dot product is 0, and so keeps
    // its sign.
    if (Dot(q, g) < 0.0f) q = -q;
    g = Sum(g, q);
  }
  static void Blend(Quaternion& r, const Quaternion& g, float f) { r = Slerp(r, g, f); }
  // A weighted sum of unit quaternions that differ is shorter than 1, so the length has to be
  // restored before the value is used as a rotation.
  static void Finish(Quaternion& r) { r.Normalize(); }
};

// A type without a specialisation below mixes discretely, as bool, Symbol, String, ScriptEnum and
// AnimOrChore do. A new type that should be averaged needs its own line here.
template <class T> struct TraitsOf : DiscreteTraits<T> {};
template <> struct TraitsOf<float> : FloatTraits {};
template <> struct TraitsOf<int32_t> : IntTraits {};
template <> struct TraitsOf<Vector3> : Vector3Traits {};
template <> struct TraitsOf<Color> : ColorTraits {};
template <> struct TraitsOf<Polar> : PolarTraits {};
template <> struct TraitsOf<Quaternion> : QuaternionTraits {};
template <> struct TraitsOf<PhonemeKey> : PhonemeKeyTraits {};
template <int N> struct TraitsOf<SoundEventName<N>> : SoundEventNameTraits<N> {};

// --- Transform: two channels ---------------------------------------------------------------------

struct TransformGroup {
  Transform mValue;
  float mTranslation = 0.0f;   // the channel maxima of the group
  float mRotation = 0.0f;
};

void StartTransform(ComputedValue<Transform>& r) {
  r.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
  r.mAdditiveValue = Transform();
  r.mTranslationContribution = 0.0f;
  r.mRotationContribution = 0.0f;
  r.mPassThrough = 1.0f;
}

// Adds the additive part of a record, let through by R, onto the
// accumulated additive transform.
void AccumulateTransform(Transform& a, const Transform& add, float R) {
  const Quaternion& q = add.mRot;
  const float s = q.w >= 0.0f ? 1.0f : -1.0f;
  // Moves from no rotation towards q by R and renormalises. Starting at w = s keeps both ends in
  // one hemisphere: for q = (0,0,0,-1) and R = 0.5, w stays -1, while a start at +1 would give 0
  // and leave nothing to normalise.
  Quaternion part(q.x * R, q.y * R, q.z * R, s + (q.w - s) * R);
  part.Normalize();
  const Vector3 t = add.mTrans * R;
  // Uses the rotation gathered so far, so it must run before mRot takes in this part.
  a.mTrans = a.mTrans + Quaternion::RotateVector(t, a.mRot);
  a.mRot = a.mRot * part;
}

void MixTransforms(AnimationMixerBase& mixer, ComputedValue<Transform>& out, const float* pContribution) {
  const bool skipPaused = (mixer.mFlags & AnimationValueInterfaceBase::eAnimValue_IgnorePaused) != 0;
  // Groups are found by a change of priority between neighbours, so the entries have to be in
  // order before the head is read.
  mixer.Sort();
  const int32_t count = mixer.mActiveValues.GetCount();
  if (count == 0) {
    // The value, additive part and pass-through stay as the caller started them.
    out.mTranslationContribution = 0.0f;
    out.mRotationContribution = 0.0f;
    return;
  }
  const float incoming = pContribution ? *pContribution : 1.0f;
  const int32_t lowestAdditive = mixer.mLowestAdditivePriority;

  ScratchRecords<ComputedValue<Transform>, true> records(count);   // StartTransform sets every field
  ScratchRecords<TransformGroup, true> groups(count);              // each group is assigned whole
  int32_t groupCount = 0;
  // passProduct covers the groups already closed and groupPass the open one. Keeping them apart
  // means that entries of one priority do not hold back each other's additive parts.
  float passProduct = 1.0f;
  float groupPass = 1.0f;
  float strongestT = 0.0f;
  float strongestR = 0.0f;
  int32_t counted = 0;
  float sumT = 0.0f;
  float sumR = 0.0f;
  Transform additive;

  AnimationMixerValueInfo* entry = mixer.mActiveValues.GetHead();
  int32_t priority = entry->mpController->mPriority;
  bool upper = priority >= lowestAdditive;

  auto finishGroup = [&]() {
    // Each channel is normalised by its own sum, so a record may dominate the translation and
    // hardly touch the rotation. With a sum of 0 the floor avoids a division by zero and the
    // weights come out as 0.
    const float invT = 1.0f / (sumT > kDivisorFloor ? sumT : kDivisorFloor);
    const float invR = 1.0f / (sumR > kDivisorFloor ? sumR : kDivisorFloor);
    TransformGroup& group = groups[groupCount++];
    // The scratch slot may be unbuilt memory, and the maxima below need to start from 0.
    group = TransformGroup();
    Vector3 translation;
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < counted; ++i) {
      const ComputedValue<Transform>& r = records[i];
      translation = translation + r.mValue.mTrans * (r.mTranslationContribution * invT);
      Quaternion q = Scaled(r.mValue.mRot, r.mRotationContribution * invR);
      if (i > 0 && Dot(q, rotation) < 0.0f) q = -q;
      rotation = Sum(rotation, q);
      group.mTranslation = std::max(group.mTranslation, r.mTranslationContribution);
      group.mRotation = std::max(group.mRotation, r.mRotationContribution);
    }
    group.mValue = Transform(rotation, translation);
    strongestT = std::max(strongestT, group.mTranslation);
    strongestR = std::max(strongestR, group.mRotation);
  };

  bool stopped = false;
  for (; entry; entry = AnimationMixerBase::EntryList::Next(entry)) {
    PlaybackController* controller = entry->mpController.get();
    if (controller->mPriority != priority) {
      if (upper) {
        // Folded in before the stop test, so that the test sees what the group being closed lets
        // through.
        passProduct *= groupPass;
        groupPass = 1.0f;
      }
      if (counted >= 1) {
        finishGroup();
        // The two channels may be filled by different groups, one full in translation and another
        // in rotation; together they cover everything below. In the upper range the walk must also
        // go on until passProduct is spent, or additive parts further down would be lost.
        if (strongestT > kFullGroup && strongestR > kFullGroup && (!upper || passProduct < kCountThreshold)) {
          stopped = true;
          break;
        }
      }
      counted = 0;
      sumT = 0.0f;
      sumR = 0.0f;
      priority = controller->mPriority;
      // Priorities descend, so once the walk leaves the upper range it does not return.
      if (upper && priority < lowestAdditive) upper = false;
    }
    const float own = controller->mFlags.Test(PlaybackController::eActive) ? controller->mContribution : 0.0f;
    // A plain value uses the first element of the scale array. For example, scale 0.5,
    // contribution 0.8 and incoming 0.5 give 0.2; an inactive controller gives 0.
    const float weight = (entry->mpContributionScale[0] * own) * incoming;
    // Placed after the priority check, so a paused entry that is skipped still closes the group
    // above it.
    if (skipPaused && controller->IsPaused()) continue;

    // counted moves on only for a record that counts, so the slot of one that does not is reused
    // by the next entry.
    ComputedValue<Transform>& record = records[counted];
    StartTransform(record);
    entry->mpValue->ComputeValue(&record, controller, controller->mEffectiveTime, &weight);
    // In the lower range every record reached counts, whatever its weights.
    const bool counts = !upper || record.mTranslationContribution > kCountThreshold ||
                        record.mRotationContribution > kCountThreshold;
    const float passThrough = record.mPassThrough;
    const Transform recordAdditive = record.mAdditiveValue;
    if (counts) {
      sumT += record.mTranslationContribution;
      sumR += record.mRotationContribution;
      ++counted;
    }
    if (upper) {
      // At weight 0 the entry lets everything through; with a pass-through of 0 and weight 0.75 it
      // lets 0.25 through. The group takes the smallest of its entries' results, not their
      // product.
      groupPass = std::min(groupPass, 1.0f + (passThrough * controller->mAdditiveMix - 1.0f) * weight);
      if (passProduct > kCountThreshold) AccumulateTransform(additive, recordAdditive, passProduct);
    }
  }
  // The last group has no following priority change to close it. A stopped walk has closed its
  // group already, and closing it again would store it twice.
  if (!stopped && counted >= 1) finishGroup();

  if (groupCount > 0) {
    const float kT = strongestT > kDivisorFloor ? strongestT : kDivisorFloor;
    const float kR = strongestR > kDivisorFloor ? strongestR : kDivisorFloor;
    // Groups were stored from the highest priority down, so the last is the base and the loop runs
    // back towards the highest.
    Transform result = groups[groupCount - 1].mValue;
    for (int32_t i = groupCount - 2; i >= 0; --i) {
      const TransformGroup& g = groups[i];
      // With strengths 1.0 for the base and 0.5 for the group above, the factor is 0.5 and 0 moves
      // towards 10 as far as 5. The strongest group has factor 1 and replaces what lies below it.
      result.mTrans = result.mTrans + (g.mValue.mTrans - result.mTrans) * (g.mTranslation / kT);
      // Flips the base into the group's hemisphere, so that the component blend takes the shorter
      // way round.
      const float s = Dot(g.mValue.mRot, result.mRot) >= 0.0f ? 1.0f : -1.0f;
      const Quaternion base = Scaled(result.mRot, s);
      const float f = g.mRotation / kR;
      result.mRot = Quaternion(base.x + (g.mValue.mRot.x - base.x) * f, base.y + (g.mValue.mRot.y - base.y) * f,
                               base.z + (g.mValue.mRot.z - base.z) * f, base.w + (g.mValue.mRot.w - base.w) * f);
      result.mRot.Normalize();
    }
    // Needed for a single group: the loop does not run then, and the rotation is still a bare
    // weighted sum.
    result.mRot.Normalize();
    out.mValue = result;
  }
  out.mTranslationContribution = strongestT;
  out.mRotationContribution = strongestR;
  // The last open group is not yet part of passProduct, so its share is multiplied in here. After
  // a stop in the upper range groupPass is back at 1 and nothing is counted twice.
  out.mPassThrough = groupPass * passProduct;
  out.mAdditiveValue = additive;
}

}  // namespace

// --- AnimationMixer<T> -------------------------------------------------------------------------

template <class T>
MetaClassDescription* AnimationMixer<T>::GetValueType() const {
  return ::GetTypeDescription<T>();
}

template <class T>
MetaClassDescription* AnimationMixer<T>::GetTypeDescription() const {
  // The leading :: is required, since inside the class the member of the same name hides the
  // global template.
  return ::GetTypeDescription<AnimationMixer<T>>();
}

// The controller and time passed in are unused: each entry is evaluated with its own controller
// and that controller's effective time.
template <class T>
void AnimationMixer<T>::ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) {
  if (!pRecord) return;
  // Decided at compile time, so the shared walk, which expects one contribution per record, is not
  // instantiated for Transform.
  if constexpr (std::is_same_v<T, Transform>) {
    MixTransforms(*this, *static_cast<ComputedValue<Transform>*>(pRecord), contribution);
  } else {
    ValueMixing::Mix<T, TraitsOf<T>>(*this, *static_cast<ComputedValue<T>*>(pRecord), contribution);
  }
}

// Gives the mixed value whole once anything counts: a mix of strength 0.2 replaces the key's value
// and is not blended with it. A contribution of exactly 0 means that no entry counted, and the
// key's value is returned.
template <class T>
void MixOntoKeyValue(AnimationMixerBase& mixer, const void* base, void* out) {
  const T start = *static_cast<const T*>(base);  // the mixing may call out and change the key
  ComputedValue<T> record;
  record.mValue = start;
  record.mAdditiveValue = ComputedValueStart<T>::Additive();
  constexpr float kFull = 1.0f;
  ValueMixing::Mix<T, TraitsOf<T>>(mixer, record, &kFull);
  *static_cast<T*>(out) = record.mContribution == 0.0f ? start : record.mValue;
}

// The body is visible only in this source file, so a key type missing from this list fails to
// link. Transform cannot join it, as its record keeps two contributions.
template void MixOntoKeyValue<float>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<int32_t>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<bool>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<Vector3>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<Quaternion>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<Color>(AnimationMixerBase&, const void*, void*);
template void MixOntoKeyValue<Polar>(AnimationMixerBase&, const void*, void*);

// A new value type needs a line here for its members to be emitted, besides its traits if it
// should not mix discretely.
template class AnimationMixer<float>;
template class AnimationMixer<int32_t>;
template class AnimationMixer<bool>;
template class AnimationMixer<Vector3>;
template class AnimationMixer<Quaternion>;
template class AnimationMixer<Transform>;
template class AnimationMixer<Color>;
template class AnimationMixer<Polar>;
template class AnimationMixer<Symbol>;
template class AnimationMixer<String>;
template class AnimationMixer<ScriptEnum>;
template class AnimationMixer<AnimOrChore>;
template class AnimationMixer<PhonemeKey>;
template class AnimationMixer<SoundEventName<0>>;
template class AnimationMixer<SoundEventName<1>>;
template class AnimationMixer<SoundEventName<2>>;
