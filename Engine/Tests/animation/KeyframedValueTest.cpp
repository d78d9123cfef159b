// Keyframed values: key maintenance, evaluation of every kind of segment, the
// additive rule, and the discrete and reference value types.
#include <gtest/gtest.h>

#include <cmath>

#include "AnimationTestSupport.h"
#include "chore/AnimOrChore.h"
#include "containers/DCArray.h"
#include "render/device/R7Texture.h"

using namespace animtest;

namespace {

TEST(KeyframedValueTest, EvaluatesEachKindOfSegment) {
  struct Case {
    const char* what;
    int32_t mode0, mode1;
    float v0, v1;
    float t, c;
    float value;
  };
  // The contribution never scales the value: the first row gives 10 * 0.25 = 2.5 at a contribution
  // of 0.6. For a cubic from 0 to 1 the midpoint is 0.5 plus an eighth of the start slope less the
  // end slope, so 0.5625 means that the start is steeper by 0.5. With flat ends both slopes are 0
  // and the midpoint is 0.5. Times outside the keys hold the nearest key.
  const Case cases[] = {
      {"knots blend linearly", eTangentKnot, eTangentKnot, 0, 10, 0.25f, 0.6f, 2.5f},
      {"before the first key", eTangentKnot, eTangentKnot, 0, 10, -1.0f, 1.0f, 0.0f},
      {"at the last key", eTangentKnot, eTangentKnot, 0, 10, 1.0f, 1.0f, 10.0f},
      {"after the last key", eTangentKnot, eTangentKnot, 0, 10, 5.0f, 1.0f, 10.0f},
      {"stepped holds", eTangentStepped, eTangentKnot, 0, 10, 0.99f, 1.0f, 0.0f},
      {"knot then smooth end", eTangentKnot, eTangentSmooth, 0, 1, 0.5f, 1.0f, 0.5625f},
      {"flat at both ends", eTangentFlat, eTangentFlat, 0, 1, 0.5f, 1.0f, 0.5f},
      {"unknown takes the cubic", eTangentUnknown, eTangentUnknown, 0, 10, 0.5f, 1.0f, 5.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KeyframedValue<float> v;
    SetKeys<float>(v, {{0.0f, k.v0, k.mode0}, {1.0f, k.v1, k.mode1}});
    const ComputedValue<float> r = Evaluate<float>(v, k.t, k.c);
    EXPECT_NEAR(r.mValue, k.value, 1e-6f);
    EXPECT_FLOAT_EQ(r.mContribution, k.c);
    EXPECT_EQ(r.mPassThrough, 1.0f);
  }
  // Flat tangents: zero slope at both keys.
  KeyframedValue<float> flat;
  SetKeys<float>(flat, {{0.0f, 0.0f, eTangentFlat}, {1.0f, 1.0f, eTangentFlat}});
  // The cubic with zero slopes is about 3e-6 here, well within the tolerance. A straight line
  // would give 0.001 and fail.
  EXPECT_NEAR(Evaluate<float>(flat, 0.001f).mValue, 0.0f, 1e-4f);

  KeyframedValue<int32_t> steps;
  SetKeys<int32_t>(steps, {{0.0f, 0, eTangentKnot}, {1.0f, 3, eTangentKnot}});
  // The blend of 1.5 is truncated to 1.
  EXPECT_EQ(Evaluate<int32_t>(steps, 0.5f).mValue, 1);

  KeyframedValue<bool> flag;
  SetKeys<bool>(flag, {{0.0f, false, eTangentKnot}, {1.0f, true, eTangentKnot}});
  // These keys keep their knot mode because RecomputeKeys is not called; it would make bool keys
  // stepped, and the switch at the midpoint would be gone.
  EXPECT_FALSE(Evaluate<bool>(flag, 0.4999f).mValue);
  EXPECT_TRUE(Evaluate<bool>(flag, 0.5f).mValue);
}

TEST(KeyframedValueTest, BisectionTakesTheLastKeyAtATime) {
  KeyframedValue<float> v;
  // Two keys share time 1, which makes a jump from 1 to 5. The search must pass the first of them,
  // or the value at 1 would be 1.
  SetKeys<float>(v, {{0.0f, 0.0f, eTangentKnot}, {1.0f, 1.0f, eTangentKnot}, {1.0f, 5.0f, eTangentKnot},
                     {2.0f, 7.0f, eTangentKnot}});
  EXPECT_FLOAT_EQ(Evaluate<float>(v, 1.0f).mValue, 5.0f);  // the third key, towards the fourth
  // Halfway from the third key to the fourth: 5 + (7 - 5) * 0.5 = 6.
  EXPECT_FLOAT_EQ(Evaluate<float>(v, 1.5f).mValue, 6.0f);

  // Keys closer than 0.0001 s: the earlier key between them, no division.
  KeyframedValue<float> close;
  SetKeys<float>(close, {{0.0f, 2.0f, eTangentKnot}, {0.00005f, 9.0f, eTangentKnot}});
  // The time is 60 percent of the way between the keys, so a linear blend would give 2 + 7 * 0.6 =
  // 6.2. The gap is too short to blend over and the earlier key holds.
  EXPECT_FLOAT_EQ(Evaluate<float>(close, 0.00003f).mValue, 2.0f);
}

TEST(KeyframedValueTest, NoKeysWritesTheEmptyValueWithNoContribution) {
  KeyframedValue<float> v;
  ComputedValue<float> r = Record<float>();
  // A value other than 0 shows that the evaluation overwrites the field and does not just skip it.
  r.mValue = 7.0f;
  const float c = 1.0f;
  v.ComputeValue(&r, nullptr, 0.0f, &c);
  EXPECT_EQ(r.mValue, 0.0f);
  EXPECT_EQ(r.mContribution, 0.0f);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_TRUE(v.IsConstant());
  // With no keys the start lies after the end, so end minus start is negative. Code that needs a
  // length has to check IsEmpty first.
  EXPECT_EQ(v.GetStartTime(), 1000000.0f);
  EXPECT_EQ(v.GetEndTime(), 0.0f);

  KeyframedValue<Quaternion> q;
  ComputedValue<Quaternion> rq = Evaluate<Quaternion>(q, 0.0f);
  // The empty rotation is all zeros and not the identity, so it is no valid rotation to apply. The
  // additive field below gets the identity instead, which adds no turn.
  EXPECT_EQ(rq.mValue, Quaternion(0, 0, 0, 0));
  q.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  rq = Evaluate<Quaternion>(q, 0.0f);
  EXPECT_EQ(rq.mAdditiveValue, Quaternion());
}

// The additive rule: scaled by the contribution below 0.99999 for float,
// Vector3, Quaternion and Transform only.
TEST(KeyframedValueTest, AdditiveResultsScaleOnlyForTheScalingTypes) {
  struct Case {
    float c;
    float expected;
  };
  // 4 * 0.7 = 2.8 and 4 * 0.5 = 2. At 0.99999 the result is the full 4, because the limit itself
  // is not below the limit; scaling would give 3.99996, which the tolerance of 1e-6 tells apart.
  for (const Case& k : {Case{0.7f, 2.8f}, Case{0.5f, 2.0f}, Case{0.99999f, 4.0f}, Case{1.0f, 4.0f}}) {
    SingleValue<float> v(4.0f);
    v.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
    ComputedValue<float> r = Record<float>();
    // The starting value and contribution are set to odd numbers so that the checks can tell an
    // untouched value from a written one, and a cleared contribution from an ignored one.
    r.mValue = -1.0f;
    r.mContribution = 0.3f;
    v.ComputeValue(&r, nullptr, -5.0f, &k.c);
    EXPECT_NEAR(r.mAdditiveValue, k.expected, 1e-6f) << k.c;
    EXPECT_EQ(r.mContribution, 0.0f);
    EXPECT_EQ(r.mValue, -1.0f);  // untouched
  }
  SingleValue<float> plain(4.0f);
  // Without the additive flag the value is not scaled; the contribution is passed on in the record
  // for a later blend to apply.
  ComputedValue<float> r = Evaluate<float>(plain, -3.0f, 0.7f);
  EXPECT_EQ(r.mValue, 4.0f);
  EXPECT_FLOAT_EQ(r.mContribution, 0.7f);

  SingleValue<Color> color(Color(1, 0.5f, 0.25f, 1));
  color.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  // The additive colour at a contribution of 0.5 is unchanged. The same holds for the polar radius
  // and the integer below, which stays 6 and does not become 3.
  EXPECT_EQ(Evaluate<Color>(color, 0.0f, 0.5f).mAdditiveValue, Color(1, 0.5f, 0.25f, 1));
  SingleValue<Polar> polar(Polar(2, 1, 1));
  polar.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  EXPECT_EQ(Evaluate<Polar>(polar, 0.0f, 0.5f).mAdditiveValue.mR, 2.0f);
  SingleValue<int32_t> count(6);
  count.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  EXPECT_EQ(Evaluate<int32_t>(count, 0.0f, 0.5f).mAdditiveValue, 6);

  // A half turn about y. At a contribution of 0 the scaled rotation must be the identity, that is
  // no turn at all.
  SingleValue<Quaternion> turn(Quaternion(0, 1, 0, 0));
  turn.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  EXPECT_EQ(Evaluate<Quaternion>(turn, 0.0f, 0.0f).mAdditiveValue, Quaternion());

  SingleValue<Transform> move(Transform(Quaternion(), Vector3(2, 4, 6)));
  move.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  const ComputedValue<Transform> t = Evaluate<Transform>(move, 0.0f, 0.5f);
  // The translation is halved. Both contribution fields of the record are then cleared, as the
  // single one is for the other types.
  EXPECT_EQ(t.mAdditiveValue.mTrans, Vector3(1, 2, 3));
  EXPECT_EQ(t.mTranslationContribution, 0.0f);
  EXPECT_EQ(t.mRotationContribution, 0.0f);
  EXPECT_TRUE(move.IsConstant());
  EXPECT_FALSE(move.IsEmpty());
  // A single value gives no clone, so callers of Clone must be ready for null.
  EXPECT_EQ(move.Clone(), nullptr);
}

TEST(KeyframedValueTest, RecomputeKeysSetsReciprocalsAndDecidesModes) {
  KeyframedValue<float> v;
  // The first gap of 0.00005 s is under the shortest usable one, so its reciprocal becomes 0 and
  // no division is made. The second gap is 1 - 0.00005 = 0.99995. The last key has no next key and
  // gets 1.
  SetKeys<float>(v, {{0.0f, 0, eTangentUnknown}, {0.00005f, 0, eTangentSmooth}, {1.0f, 0, eTangentUnknown}});
  // An unknown mode is decided by this flag: cleared, the key becomes stepped, while the first
  // key, left as it was, becomes a knot. The smooth key in the middle keeps the mode it was given.
  v.mSamples[2].mbInterpolateToNextKey = false;
  v.RecomputeKeys();
  EXPECT_EQ(v.mSamples[0].mRecipTimeToNextSample, 0.0f);
  EXPECT_FLOAT_EQ(v.mSamples[1].mRecipTimeToNextSample, 1.0f / 0.99995f);
  EXPECT_EQ(v.mSamples[2].mRecipTimeToNextSample, 1.0f);
  EXPECT_EQ(v.mSamples[0].mTangentMode, eTangentKnot);
  EXPECT_EQ(v.mSamples[1].mTangentMode, eTangentSmooth);
  EXPECT_EQ(v.mSamples[2].mTangentMode, eTangentStepped);

  KeyframedValue<bool> flags;
  SetKeys<bool>(flags, {{0.0f, false, eTangentKnot}, {1.0f, true, eTangentSmooth}});
  flags.RecomputeKeys();
  // Bool keys become stepped whatever mode they had, here a knot and a smooth key.
  for (const auto& k : flags.mSamples) EXPECT_EQ(k.mTangentMode, eTangentStepped);

  KeyframedValue<String> text;
  SetKeys<String>(text, {{0.0f, String("a"), eTangentUnknown}, {1.0f, String("b"), eTangentUnknown}});
  KeyframedValue<ScriptEnum> names;
  SetKeys<ScriptEnum>(names, {{0.0f, ScriptEnum(String("a")), eTangentUnknown}, {1.0f, ScriptEnum(String("b")), 0}});
  text.RecomputeKeys();
  names.RecomputeKeys();
  // The same unknown mode is decided by type: stepped for a String, a knot for a ScriptEnum. That
  // is why the two evaluations below switch at different times.
  EXPECT_EQ(text.mSamples[0].mTangentMode, eTangentStepped);
  EXPECT_EQ(names.mSamples[0].mTangentMode, eTangentKnot);
  EXPECT_EQ(Evaluate<String>(text, 0.6f).mValue, String("a"));           // holds until the next key
  EXPECT_EQ(Evaluate<ScriptEnum>(names, 0.5f).mValue.mCurValue, String("b"));  // switches at the midpoint
}

TEST(KeyframedValueTest, AddKeySortsAndKeysAreListed) {
  KeyframedValue<float> v;
  ASSERT_TRUE(v.AddKey(1.0f, 10.0f, eTangentSmooth));
  ASSERT_TRUE(v.AddKey(3.0f, 30.0f, eTangentFlat));
  // This key is added last but has the earliest time, so it must move to the front. Both gaps are
  // then 2 s, and the reciprocals are 0.5.
  ASSERT_TRUE(v.AddKey(-1.0f, -10.0f, 0));
  ASSERT_EQ(v.GetNumKeys(), 3);
  EXPECT_EQ(v.mSamples[0].mTime, -1.0f);
  EXPECT_EQ(v.mSamples[0].mTangentMode, eTangentKnot);
  EXPECT_FLOAT_EQ(v.mSamples[0].mRecipTimeToNextSample, 0.5f);
  EXPECT_FLOAT_EQ(v.mSamples[1].mRecipTimeToNextSample, 0.5f);
  EXPECT_EQ(v.GetStartTime(), -1.0f);
  EXPECT_EQ(v.GetEndTime(), 3.0f);
  EXPECT_FALSE(v.IsConstant());

  DCArray<float> times;
  // Each output array is optional, and null leaves it out. The number of keys is returned.
  EXPECT_EQ(v.GetKeys(&times, nullptr, nullptr), 3);
  ASSERT_EQ(times.GetSize(), 3);
  EXPECT_EQ(times[2], 3.0f);
  DCArray<int32_t> modes;
  DCArray<float> values;
  v.GetKeys(nullptr, &modes, &values);
  EXPECT_EQ(modes[1], eTangentSmooth);
  EXPECT_EQ(values[1], 10.0f);

  // Indexes outside the keys give null, both one past the end and below zero.
  EXPECT_EQ(v.GetKey(3), nullptr);
  EXPECT_EQ(v.GetKeyValue(-1), nullptr);
  EXPECT_EQ(*static_cast<float*>(v.GetKeyValue(2)), 30.0f);
  // The kind is the top byte of the flags read as signed, so 0x80 is -128. This assignment
  // replaces all other flags too.
  v.mFlags = 0x80000000u;
  EXPECT_EQ(v.GetKind(), -128);
  v.SetKind(5);
  EXPECT_EQ(v.GetKind(), 5);
}

TEST(KeyframedValueTest, TransitionCurve) {
  KeyframedValue<float> curve;
  curve.MakeTransitionCurve();
  EXPECT_EQ(curve.mName, Symbol("transition map"));
  EXPECT_EQ(curve.GetKind(), 2);
  EXPECT_EQ(curve.mMinVal, 0.0f);
  EXPECT_EQ(curve.mMaxVal, 1.0f);
  ASSERT_EQ(curve.GetNumKeys(), 2);
  EXPECT_EQ(curve.mSamples[0].mTangentMode, eTangentKnot);
  EXPECT_EQ(curve.mSamples[1].mTangentMode, eTangentSmooth);
  // The curve runs from a knot at 0 to a smooth key at 1 and so matches the knot and smooth row of
  // the segment test: past half way at the midpoint.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5625f);
}

TEST(KeyframedValueTest, RotationsTakeTheShorterArcAndNormalise) {
  const Quaternion q(0.0f, 0.6f, 0.0f, 0.8f);
  KeyframedValue<Quaternion> v;
  // q and -q are the same rotation. Blended as plain numbers they cancel to zero at the midpoint;
  // the shorter arc flips one of them first, so the result stays q or -q. Either sign is right,
  // hence the absolute value of the dot product.
  SetKeys<Quaternion>(v, {{0.0f, q, eTangentKnot}, {1.0f, -q, eTangentKnot}});
  const Quaternion mid = Evaluate<Quaternion>(v, 0.5f).mValue;
  EXPECT_NEAR(std::fabs(Dot(mid, q)), 1.0f, 1e-5f);

  // A cubic through opposite rotations that comes out without length is the identity.
  KeyframedValue<Transform> t;
  // Rotations of all zeros stay zero through the cubic and cannot be normalised, so the identity
  // takes their place. The translation is not affected and reaches 1, half of 2.
  SetKeys<Transform>(t, {{0.0f, Transform(Quaternion(0, 0, 0, 0), Vector3()), eTangentSmooth},
                         {1.0f, Transform(Quaternion(0, 0, 0, 0), Vector3(2, 0, 0)), eTangentSmooth}});
  const ComputedValue<Transform> r = Evaluate<Transform>(t, 0.5f, 0.25f);
  EXPECT_EQ(r.mValue.mRot, Quaternion());
  EXPECT_FLOAT_EQ(r.mValue.mTrans.x, 1.0f);
  EXPECT_FLOAT_EQ(r.mTranslationContribution, 0.25f);
  EXPECT_FLOAT_EQ(r.mRotationContribution, 0.25f);
}

class KeyframedDiscreteTest : public HandleWorld {};

// Keys A at 1 and B at 2 (and a key Z at 0 where a row needs one before A).
TEST_F(KeyframedDiscreteTest, DiscreteTypesSwitchByTheirRule) {
  const Symbol a("A"), b("B"), z("Z");
  KeyframedValue<Symbol> names;
  // Between knots the name changes at the midpoint, 1.5. Before the first key and after the last,
  // the nearest key holds.
  SetKeys<Symbol>(names, {{1.0f, a, eTangentKnot}, {2.0f, b, eTangentKnot}});
  EXPECT_EQ(Evaluate<Symbol>(names, 1.4f).mValue, a);
  EXPECT_EQ(Evaluate<Symbol>(names, 1.5f).mValue, b);
  EXPECT_EQ(Evaluate<Symbol>(names, 0.5f).mValue, a);
  EXPECT_EQ(Evaluate<Symbol>(names, 3.0f).mValue, b);
  SetKeys<Symbol>(names, {{0.0f, z, eTangentKnot}, {1.0f, a, eTangentSmooth}, {2.0f, b, eTangentKnot}});
  // On a cubic segment a Symbol takes the first of the four points, which is the key before the
  // segment. So Z is the answer even at time 1, exactly on A's own key.
  EXPECT_EQ(Evaluate<Symbol>(names, 1.0f).mValue, z);
  EXPECT_EQ(Evaluate<Symbol>(names, 1.9f).mValue, z);
  // A flat start gives a zero slope by using the segment's end key as the first point, so the rule
  // that gave Z now gives B.
  names.mSamples[1].mTangentMode = eTangentFlat;
  EXPECT_EQ(Evaluate<Symbol>(names, 1.2f).mValue, b);

  Handle<R7Texture> ha = Named<R7Texture>("a.d3dtx"), hb = Named<R7Texture>("b.d3dtx");
  KeyframedValue<Handle<R7Texture>> textures;
  SetKeys<Handle<R7Texture>>(textures, {{1.0f, ha, eTangentKnot}, {2.0f, hb, eTangentKnot}});
  // Between knots a handle takes the later key at any fraction, so B is in force already at A's
  // own time. Only before the first key does A show.
  EXPECT_EQ(Evaluate<Handle<R7Texture>>(textures, 1.0f).mValue, hb);
  EXPECT_EQ(Evaluate<Handle<R7Texture>>(textures, 1.99f).mValue, hb);
  EXPECT_EQ(Evaluate<Handle<R7Texture>>(textures, 0.5f).mValue, ha);
  textures.mSamples[0].mTangentMode = eTangentSmooth;
  // On a cubic a handle takes the fourth point. A flat end puts the segment's start key there, so
  // the answer is A.
  textures.mSamples[1].mTangentMode = eTangentFlat;
  EXPECT_EQ(Evaluate<Handle<R7Texture>>(textures, 1.5f).mValue, ha);

  const PhonemeKey ka(Symbol("AA"), 0, 0, 0, 1), kb(Symbol("EE"), 0, 0, 0, 1);
  KeyframedValue<PhonemeKey> phonemes;
  SetKeys<PhonemeKey>(phonemes, {{1.0f, ka, eTangentKnot}, {2.0f, kb, eTangentKnot}});
  // Phoneme keys on knots hold until the next key's time is reached, without a switch at the
  // midpoint.
  EXPECT_EQ(Evaluate<PhonemeKey>(phonemes, 1.9f).mValue.mPhoneme, Symbol("AA"));
  EXPECT_EQ(Evaluate<PhonemeKey>(phonemes, 2.0f).mValue.mPhoneme, Symbol("EE"));
  phonemes.mSamples[0].mTangentMode = eTangentSmooth;
  // On a cubic the result is the neutral phoneme, which belongs to neither key.
  EXPECT_EQ(Evaluate<PhonemeKey>(phonemes, 1.5f).mValue.mPhoneme, Symbol("Neutral"));

  // An additive Symbol value: the additive field, contribution 0, value untouched.
  names.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  ComputedValue<Symbol> r;
  r.mValue = Symbol("kept");
  r.mContribution = 0.5f;
  const float c = 1.0f;
  names.ComputeValue(&r, nullptr, 0.0f, &c);
  EXPECT_EQ(r.mAdditiveValue, z);
  EXPECT_EQ(r.mValue, Symbol("kept"));
  EXPECT_EQ(r.mContribution, 0.0f);

  KeyframedValue<Handle<R7Texture>> none;
  const ComputedValue<Handle<R7Texture>> empty = Evaluate<Handle<R7Texture>>(none, 1.0f, 1.0f);
  // With no keys the handle refers to no object, and the contribution passed as 1 comes out as 0.
  EXPECT_EQ(empty.mValue.GetHandleObjectInfo(), nullptr);
  EXPECT_EQ(empty.mContribution, 0.0f);
}

TEST_F(KeyframedDiscreteTest, SoundEventNamesKeepTheRecordsKind) {
  SingleValue<SoundEventName<1>> v;
  v.mValue.mEventGuid = Symbol("snap");
  ComputedValue<SoundEventName<1>> r;
  // Kind 9 belongs to no value in this test, so finding it afterwards shows that the evaluation
  // writes the event name and leaves the kind.
  r.mValue.mKind = 9;
  const float c = 1.0f;
  v.ComputeValue(&r, nullptr, 0.0f, &c);
  EXPECT_EQ(r.mValue.mEventGuid, Symbol("snap"));
  EXPECT_EQ(r.mValue.mKind, 9);
}

TEST_F(KeyframedDiscreteTest, HandleEvaluationsHoldOneReference) {
  SingleValue<Handle<R7Texture>> v;
  v.mValue = Named<R7Texture>("one.d3dtx");
  // The count already includes the reference held by v, so the record may add just one.
  const int32_t before = HandleCount(v.mValue);
  {
    ComputedValue<Handle<R7Texture>> r;
    const float c = 1.0f;
    // All five evaluations go into the same record. Each must release the handle that the record
    // held before, or the count would rise by five.
    for (int i = 0; i < 5; ++i) v.ComputeValue(&r, nullptr, 0.0f, &c);
    EXPECT_EQ(HandleCount(v.mValue), before + 1);
  }
  EXPECT_EQ(HandleCount(v.mValue), before);
}

// Copies, assignment (also to itself), clones and destruction keep every
// target's handle count balanced.
TEST_F(KeyframedDiscreteTest, CopiesKeepHandleCountsBalanced) {
  Handle<R7Texture> lo = Named<R7Texture>("lo.d3dtx"), hi = Named<R7Texture>("hi.d3dtx");
  Handle<R7Texture> key = Named<R7Texture>("key.d3dtx");
  // Held by pointer so that reset can destroy it while the three local handles still exist to read
  // the counts from.
  auto value = std::make_unique<KeyframedValue<Handle<R7Texture>>>();
  value->mMinVal = lo;
  value->mMaxVal = hi;
  value->mName = Symbol("tex");
  value->mFlags = 0x05018000u;
  // The reserve makes the capacity differ from the size, so the copy can be checked for keeping
  // both.
  value->mSamples.Reserve(8);
  SetKeys<Handle<R7Texture>>(*value, {{0.0f, key, eTangentKnot}, {1.0f, key, eTangentStepped}});
  // Counts are taken after the keys are set and include the value's own references: one each for
  // the limits and two for the key, since both samples hold it. Each full copy adds the same
  // again.
  const int32_t base[3] = {HandleCount(lo), HandleCount(hi), HandleCount(key)};
  auto counts = [&] { return std::vector<int32_t>{HandleCount(lo), HandleCount(hi), HandleCount(key)}; };
  {
    KeyframedValue<Handle<R7Texture>> copy(*value);
    EXPECT_EQ(copy.mSamples.mCapacity, 8);
    EXPECT_EQ(copy.mSamples.mSize, 2);
    EXPECT_EQ(copy.mFlags, 0x05018000u);
    EXPECT_EQ(counts(), (std::vector<int32_t>{base[0] + 1, base[1] + 1, base[2] + 2}));
    // Copying onto itself must not clear the keys before they are read.
    copy = copy;
    EXPECT_EQ(copy.mSamples.mSize, 2);
    EXPECT_EQ(copy.mSamples[1].mValue, key);
    KeyframedValue<Handle<R7Texture>> small;
    small = *value;
    EXPECT_EQ(counts(), (std::vector<int32_t>{base[0] + 2, base[1] + 2, base[2] + 4}));
    AnimationValueInterfaceBase* clone = value->Clone();
    ASSERT_NE(clone, nullptr);
    // The meta object is the keyed interface part of the object, whose address may differ from
    // that of the base pointer. The cast therefore goes down to the full type first and then to
    // the interface.
    EXPECT_EQ(clone->GetMetaObject(), static_cast<void*>(static_cast<KeyframedValueInterface*>(
                                          static_cast<KeyframedValue<Handle<R7Texture>>*>(clone))));
    EXPECT_EQ(clone->mName, Symbol("tex"));
    EXPECT_EQ(clone->GetTypeDescription(), GetTypeDescription<KeyframedValue<Handle<R7Texture>>>());
    delete clone;
  }
  // The copy, the assigned value and the clone are all gone, so just the original's references are
  // left.
  EXPECT_EQ(counts(), (std::vector<int32_t>{base[0], base[1], base[2]}));
  value.reset();
  EXPECT_EQ(counts(), (std::vector<int32_t>{base[0] - 1, base[1] - 1, base[2] - 2}));
}

TEST_F(KeyframedDiscreteTest, AFailedAllocationLeavesNoKeysAndNoClone) {
  KeyframedValue<String> v;
  SetKeys<String>(v, {{0.0f, String("a"), eTangentKnot}, {1.0f, String("b"), eTangentKnot}});
  KeyframedValue<String> target;
  ContainerMemory::FailNextAllocations(1);
  // The failure hits the allocation for the copied keys. The target must end with no keys and not
  // with a size that has no memory behind it.
  target = v;
  EXPECT_EQ(target.GetNumKeys(), 0);
  ContainerMemory::FailNextAllocations(1);
  AnimationValueInterfaceBase* clone = v.Clone();
  // Any failure not used up is cancelled here, so that it cannot hit allocations made later.
  ContainerMemory::FailNextAllocations(0);
  EXPECT_EQ(clone, nullptr);
  // Deleting null does nothing; should the check above fail, this frees the clone.
  delete clone;
}

// A locked AnimOrChore key is copied unlocked, and a value assigned over a
// locked key releases that lock: lock counts end where they began.
TEST_F(KeyframedDiscreteTest, AnimOrChoreKeysKeepLockCountsBalanced) {
  Handle<Animation> walk = Named<Animation>("walk.anm");
  HandleObjectInfo* info = walk.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  const int32_t base = info->GetLockCount();
  {
    KeyframedValue<AnimOrChore> value;
    KeyframedSample<AnimOrChore> key;
    key.mValue.SetAnimation(walk);
    value.mSamples.Add(key);
    // The lock is taken on the stored key after Add, because copies of a key are unlocked and a
    // lock on the local one would not carry over.
    value.mSamples[0].mValue.Lock();
    EXPECT_EQ(info->GetLockCount(), base + 1);
    {
      KeyframedValue<AnimOrChore> copy(value);
      EXPECT_FALSE(copy.mSamples[0].mValue.mbLocked);
      EXPECT_EQ(copy.mSamples[0].mValue.mhAnim, walk);
      copy.mSamples[0].mValue.Lock();
      EXPECT_EQ(info->GetLockCount(), base + 2);
      // Assigning an empty value drops the copy's key and with it one lock, from base + 2 to base
      // + 1. The lock that remains belongs to the original.
      copy = KeyframedValue<AnimOrChore>();
      EXPECT_EQ(info->GetLockCount(), base + 1);
      AnimationValueInterfaceBase* clone = value.Clone();
      ASSERT_NE(clone, nullptr);
      // The clone's key holds no lock, so deleting it must not release the original's.
      delete clone;
      EXPECT_EQ(info->GetLockCount(), base + 1);
    }
  }
  // Destroying the original with its key still locked gives back the last lock.
  EXPECT_EQ(info->GetLockCount(), base);
}

}  // namespace
