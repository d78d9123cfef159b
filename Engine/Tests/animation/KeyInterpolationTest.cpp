// The two-key blends and four-point curves of every value type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/KeyInterpolation.h"
#include "render/device/R7Texture.h"
#include "AnimationTestSupport.h"

namespace {

TEST(KeyInterpolationTest, FloatCurveKnownAnswersAndClamp) {
  CatmullRomCurve<float> curve(10.0f, 0.0f, 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f);
  // Zero slope at both ends: a small step moves by much less than the step.
  EXPECT_NEAR(curve.Evaluate(0.001f), 0.0f, 1e-3f);
  EXPECT_NEAR(curve.Evaluate(0.999f), 10.0f, 1e-3f);
  // Outside [0, 1] the fraction is clamped; a NaN fraction evaluates at 1.
  EXPECT_FLOAT_EQ(curve.Evaluate(-0.3f), 0.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.7f), 10.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(std::nanf("")), 10.0f);

  const Vector3 v = CatmullRomCurve<Vector3>(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(0, 0, 0))
                        .Evaluate(-0.3f);
  EXPECT_EQ(v, Vector3(4, 5, 6));
  const Color c = CatmullRomCurve<Color>(Color(), Color(1, 1, 1, 1), Color(0.5f, 0, 0, 1), Color()).Evaluate(1.7f);
  EXPECT_EQ(c, Color(0.5f, 0, 0, 1));
}

TEST(KeyInterpolationTest, IntAndBoolCurvesRoundTheirCoefficients) {
  CatmullRomCurve<int32_t> curve(0, 0, 10, 10);
  EXPECT_EQ(curve.mA, -10);
  EXPECT_EQ(curve.mB, 15);
  EXPECT_EQ(curve.mC, 5);
  EXPECT_EQ(curve.mD, 0);
  EXPECT_EQ(curve.Evaluate(0.3f), 2);  // the cubic is 2.58
  EXPECT_EQ(curve.Evaluate(0.5f), 5);
  EXPECT_EQ(CatmullRomCurve<int32_t>(1, 0, 0, 0).Evaluate(1.0f), 1);  // rounded coefficients miss P2
  // The fraction is clamped: before the curve its first key, past it and
  // for a NaN fraction its last (unclamped, -0.5 gives 2 and 1.5 gives 7).
  EXPECT_EQ(curve.Evaluate(-0.5f), 0);
  EXPECT_EQ(curve.Evaluate(1.5f), 10);
  EXPECT_EQ(curve.Evaluate(std::nanf("")), 10);

  CatmullRomCurve<bool> flags(false, true, true, false);
  for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) EXPECT_TRUE(flags.Evaluate(u)) << u;
}

TEST(KeyInterpolationTest, BlendsReflectWithTwo) {
  EXPECT_FLOAT_EQ(BlendKeys<float>(1.0f, 3.0f, 2.0f), 5.0f);
  EXPECT_EQ(BlendKeys<int32_t>(0, 3, 0.5f), 1);
  EXPECT_EQ(BlendKeys<int32_t>(3, 0, 2.0f), -3);
  EXPECT_FALSE(BlendKeys<bool>(false, true, 0.49f));
  EXPECT_TRUE(BlendKeys<bool>(false, true, 0.5f));
  EXPECT_EQ(BlendKeys<Vector3>(Vector3(1, 1, 1), Vector3(3, 5, 7), 2.0f), Vector3(5, 9, 13));
}

// Integer blends take the difference without wrapping and hold the sum to
// the int32 range: a blend between extreme keys stays between them, and a
// reflection past the range stops at its end.
TEST(KeyInterpolationTest, IntegerBlendsOfExtremeKeysNeitherWrapNorOverflow) {
  struct Case {
    int32_t a, b;
    float u;
    int32_t expected;
  };
  const Case cases[] = {
      {INT32_MIN, 0, 0.5f, -1073741824},
      {INT32_MIN, INT32_MAX, 0.5f, 0},          // the difference 2^32 - 1 is 2^32 as a float
      {INT32_MAX, INT32_MIN, 0.5f, -1},
      {INT32_MAX, INT32_MIN, 1.0f, INT32_MIN},  // the float difference overshoots by one: held
      {0, INT32_MIN, 2.0f, INT32_MIN},          // a reflection past the range
      {INT32_MIN, INT32_MAX, 2.0f, INT32_MAX},
      {-3, 3, 0.5f, 0},
      {5, 7, std::nanf(""), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendKeys<int32_t>(c.a, c.b, c.u), c.expected) << c.a << " to " << c.b << " at " << c.u;
  }
}

TEST(KeyInterpolationTest, QuaternionCurveStaysOnTheShorterArc) {
  Quaternion q(0.0f, 0.6f, 0.0f, 0.8f);
  for (float u : {0.0f, 0.3f, 1.0f}) {
    const Quaternion same = CatmullRomCurve<Quaternion>(q, q, q, q).Evaluate(u);
    EXPECT_NEAR(same.y, 0.6f, 1e-6f);
    EXPECT_NEAR(same.w, 0.8f, 1e-6f);
    const Quaternion flipped = CatmullRomCurve<Quaternion>(q, q, -q, -q).Evaluate(u);
    EXPECT_NEAR(flipped.y, -0.6f, 1e-6f) << u;
    EXPECT_NEAR(flipped.w, -0.8f, 1e-6f) << u;
  }
}

// The names, texts, handles and records pick one of their inputs by their
// type's fixed rule.
TEST(KeyInterpolationTest, DiscreteTypesPickByTheirRule) {
  const Symbol a("a"), b("b"), c("c"), d("d");
  for (float u : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(CatmullRomCurve<Symbol>(a, b, c, d).Evaluate(u), a) << u;
  EXPECT_EQ(BlendKeys<Symbol>(a, b, 0.49f), a);
  EXPECT_EQ(BlendKeys<Symbol>(a, b, 0.5f), b);

  CatmullRomCurve<String> text(String("p0"), String("p1"), String("p2"), String("p3"));
  EXPECT_EQ(text.Evaluate(0.49f), String("p1"));
  EXPECT_EQ(text.Evaluate(0.5f), String("p2"));
  CatmullRomCurve<ScriptEnum> names(ScriptEnum(String("w")), ScriptEnum(String("x")), ScriptEnum(String("y")),
                                    ScriptEnum(String("z")));
  EXPECT_EQ(names.Evaluate(0.0f).mCurValue, String("x"));

  SoundEventName<2> first, second;
  first.mEventGuid = a;
  second.mEventGuid = b;
  second.mKind = 7;
  EXPECT_EQ(BlendKeys<SoundEventName<2>>(first, second, 0.5f).mEventGuid, b);
  EXPECT_EQ(BlendKeys<SoundEventName<2>>(first, second, 0.5f).mKind, 2);
  EXPECT_EQ(CatmullRomCurve<SoundEventName<2>>(first, second, second, second).Evaluate(1.0f).mEventGuid, a);

  PhonemeKey ee(Symbol("EE"), 0.1f, 0.2f, 0.3f, 0.5f);
  EXPECT_EQ(CatmullRomCurve<PhonemeKey>(ee, ee, ee, ee).Evaluate(0.5f).mPhoneme, Symbol("Neutral"));
  EXPECT_EQ(BlendKeys<PhonemeKey>(ee, PhonemeKey(), 1.0f).mPhoneme, Symbol("EE"));

  using Key = CompressedPathBlockingValue::CompressedPathInfoKey;
  Key k0, k1;
  k0.mFocusAgentName = a;
  k1.mFocusAgentName = b;
  k1.mFocusAgentOffset = Vector3(2, 0, 0);
  k1.mfDampingFactor = 2.5f;
  const Key half = BlendKeys<Key>(k0, k1, 0.5f);
  EXPECT_EQ(half.mFocusAgentName, a);
  EXPECT_EQ(half.mFocusAgentOffset, Vector3(1, 0, 0));
  EXPECT_FLOAT_EQ(half.mfDampingFactor, 7.5f);
  EXPECT_EQ(CatmullRomCurve<Key>(k1, k0, k0, k0).Evaluate(0.2f).mFocusAgentName, b);
}

class KeyInterpolationHandleTest : public animtest::HandleWorld {};

TEST_F(KeyInterpolationHandleTest, HandleCurveAnswersTheFourthPoint) {
  Handle<R7Texture> a(ResourceAddress(Symbol("a.d3dtx"))), b(ResourceAddress(Symbol("b.d3dtx")));
  Handle<R7Texture> c(ResourceAddress(Symbol("c.d3dtx"))), d(ResourceAddress(Symbol("d.d3dtx")));
  for (float u : {0.0f, 0.5f, 1.0f}) {
    EXPECT_EQ(FourPointCurve<Handle<R7Texture>>(a, b, c, d).Evaluate(u).GetObjectName(), Symbol("d.d3dtx")) << u;
  }
  EXPECT_EQ(BlendKeys<Handle<R7Texture>>(a, b, 0.0f).GetObjectName(), Symbol("b.d3dtx"));
}

}  // namespace
