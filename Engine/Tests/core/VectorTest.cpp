/*
 * Checks the small math value types: their defaults, their text forms, their tolerant comparisons
 * and the conversions between vectors and polar coordinates, along with the phoneme key that
 * shares the same habits of parsing and comparing. Most tests run a table of inputs through one
 * method. Parsing tests first fill the target with other values, so that a component that was
 * wrongly left alone shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "core/Color.h"
#include "core/PhonemeKey.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"

namespace {
// NaN is unequal even to itself and fails every ordered comparison, so the rows that use it show
// which way a test falls when the comparison is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(MathVector, DefaultsOfTheValueTypes) {
  EXPECT_EQ(Vector2(), Vector2(0, 0));
  EXPECT_EQ(Vector3(), Vector3(0, 0, 0));
  const Polar p;
  EXPECT_EQ(p.mR, 1.0f);
  EXPECT_EQ(p.mTheta, 0.0f);
  EXPECT_EQ(p.mPhi, 0.0f);
  const Transform t;
  EXPECT_EQ(t.mRot, Quaternion(0, 0, 0, 1));
  EXPECT_EQ(t.mTrans, Vector3());
  EXPECT_EQ(Color(), Color(0, 0, 0, 1));
  EXPECT_EQ(ColorHDR(), ColorHDR(0, 0, 0, 1));
}

TEST(MathVector, NormalizeLeavesTinyVectorsAlone) {
  Vector3 v(3, 0, 4);
  v.Normalize();
  EXPECT_VEC3_NEAR(v, 0.6f, 0.0f, 0.8f, 1e-7f);
  EXPECT_FLOAT_EQ(Vector3(3, 0, 4).LengthOrOne(), 5.0f);

  // Squared length 1e-22 is below the 1e-20 threshold: unchanged, length 1.
  const Vector3 tiny(1e-11f, 0, 0);
  EXPECT_EQ(tiny.Normalized(), tiny);
  // The answer 1 instead of the true length fits the rule above: dividing by it leaves a tiny
  // vector unchanged and can't divide by zero.
  EXPECT_EQ(tiny.LengthOrOne(), 1.0f);
  // Squared length 1e-18 is above it and is normalised.
  EXPECT_VEC3_NEAR(Vector3(0, 1e-9f, 0).Normalized(), 0.0f, 1.0f, 0.0f, 1e-6f);
  // NaN fails the test and is left as it is.
  EXPECT_TRUE(std::isnan(Vector3(kNaN, 0, 0).Normalized().x));
}

// The upper bound wins when the range is reversed: 0.5 with min 1 and max 0 gives 0. NaN comes out
// as the lower bound, but still subject to the upper one, so NaN with 2 and 3 gives 2, and with 5
// and 3 gives 3.
TEST(MathVector, ClampFloat) {
  const struct {
    float value, min, max, expected;
  } cases[] = {
      {5, 0, 1, 1},      {0.5f, 1, 0, 0},   {kNaN, 2, 3, 2}, {kNaN, 5, 3, 3},
      {-1, 0, 1, 0},     {0.5f, 0, 1, 0.5f}, {1, 0, 1, 1},   {0, 0, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampFloat(c.value, c.min, c.max), c.expected) << c.value << " " << c.min << " " << c.max;
}

// Once the text has no more commas, the last number fills the remaining components: "1,5" becomes
// 1, 5, 5. A field that is present but holds no number counts as 0, so "7,,9" gives 7, 0, 9.
// Numbers beyond the third are ignored. Null and empty text set all components to 0 and still
// report success.
TEST(MathVector, Vector3FromTextRepeatsTheLastNumber) {
  const struct {
    const char* text;
    Vector3 expected;
  } cases[] = {
      {"2", {2, 2, 2}},
      {"", {0, 0, 0}},
      {nullptr, {0, 0, 0}},
      {"1,5", {1, 5, 5}},
      {"1,2,3,4", {1, 2, 3}},
      {" 1.5, -2 ,3", {1.5f, -2, 3}},
      {"abc,4,5", {0, 4, 5}},
      {"7,,9", {7, 0, 9}},
      {"1.000000,2.000000,3.000000", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    Vector3 v(9, 9, 9);
    EXPECT_TRUE(v.FromString(c.text));
    EXPECT_EQ(v, c.expected) << (c.text ? c.text : "(null)");
  }
  Vector2 v2;
  v2.FromString("4");
  EXPECT_EQ(v2, Vector2(4, 4));
  Polar p;
  p.FromString("2,0.5");
  EXPECT_EQ(p.mR, 2.0f);
  EXPECT_EQ(p.mTheta, 0.5f);
  EXPECT_EQ(p.mPhi, 0.5f);
}

TEST(MathVector, TextForms) {
  EXPECT_EQ(Vector2(1, -0.5f).ToString(), "1.000000,-0.500000");
  EXPECT_EQ(Vector3(1, -2.5f, 0).ToString(), "1.000000,-2.500000,0.000000");
  EXPECT_EQ(Polar(2, 0.25f, -1).ToString(), "2.000000,0.250000,-1.000000");
  // The largest float still fits the text buffer.
  const float big = std::numeric_limits<float>::max();
  // This is the longest finite case: the largest float has 39 digits before the point, so with six
  // decimals, two minus signs and two commas the text is 142 characters long. Cutting it anywhere
  // in the digits would change the value read back.
  const String text = Vector3(-big, big, -big).ToString();
  Vector3 back;
  back.FromString(text.c_str());
  EXPECT_EQ(back, Vector3(-big, big, -big));
}

// The tolerance differs by type, and each table brackets its own: about 1e-4 for Vector3, 1e-3 for
// Vector2 and 1e-6 for Polar. A NaN component makes two values differ even when both hold it.
TEST(MathVector, Equivalence) {
  const struct {
    Vector3 a, b;
    bool equal;
  } v3[] = {
      {{0, 0, 0}, {0.00009f, 0, 0}, true},
      {{0, 0, 0}, {0.00011f, 0, 0}, false},
      {{1, 2, 3}, {1, 2, 3}, true},
      {{kNaN, 0, 0}, {kNaN, 0, 0}, false},
  };
  for (const auto& c : v3) EXPECT_EQ(c.a.IsEquivalent(c.b), c.equal) << c.b.x;

  const struct {
    Vector2 a, b;
    bool equal;
  } v2[] = {
      {{0, 0}, {0, 0.0009f}, true},
      {{0, 0}, {0, 0.0011f}, false},
  };
  for (const auto& c : v2) EXPECT_EQ(c.a.IsEquivalent(c.b), c.equal) << c.b.y;

  const struct {
    Polar a, b;
    bool equal;
  } polar[] = {
      {{1, 0, 0}, {1, 5e-7f, 0}, true},
      {{1, 0, 0}, {1, 2e-6f, 0}, false},
      {{1, 0, 0}, {1, 0, -2e-6f}, false},
      {{1, 0, 0}, {1, 0, 0}, true},
      {{kNaN, 0, 0}, {kNaN, 0, 0}, false},
  };
  for (const auto& c : polar) EXPECT_EQ(c.a.IsEquivalent(c.b), c.equal) << c.b.mTheta << " " << c.b.mPhi;
}

TEST(MathVector, TransformTextForm) {
  const Transform t(Quaternion(), Vector3(1, 2, 3));
  const String text = t.ToString();
  EXPECT_EQ(text, "0.000000,0.000000,0.000000,1.000000|1.000000,2.000000,3.000000");
  // Every part starts out different from the expected result, so both the rotation and the
  // translation must really be overwritten.
  Transform back(Quaternion(1, 1, 1, 1), Vector3(7, 7, 7));
  EXPECT_TRUE(back.FromString(text.c_str()));
  EXPECT_EQ(back.mRot, t.mRot);
  EXPECT_EQ(back.mTrans, t.mTrans);

  // Without '|' nothing changes, and the parse still succeeds.
  Transform unchanged(Quaternion(0, 1, 0, 0), Vector3(4, 5, 6));
  EXPECT_TRUE(unchanged.FromString("1,2,3,4"));
  EXPECT_EQ(unchanged.mRot, Quaternion(0, 1, 0, 0));
  EXPECT_EQ(unchanged.mTrans, Vector3(4, 5, 6));

  // Each half keeps its own comma rule: the rotation does not read into the
  // translation.
  Transform partial;
  partial.FromString("0.5|9");
  EXPECT_EQ(partial.mRot, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(partial.mTrans, Vector3(9, 9, 9));
}

// mTheta turns from +z towards +x, so (3, 0, 0) is a quarter turn. The sign of mPhi depends on the
// direction of the conversion: ToPolar gives a negative angle for a vector pointing up, whereas
// ToVector3 turns a positive angle into a positive y.
TEST(MathVector, PolarConversions) {
  const struct {
    Vector3 v;
    float r, theta, phi;
  } toPolar[] = {
      {{0, 0, 2}, 2, 0, 0},
      {{3, 0, 0}, 3, 1.5707964f, 0},
      {{0, 1, 0}, 1, 0, -1.5707964f},   // above the horizon: negative
      {{0, -1, 0}, 1, 0, 1.5707964f},
      {{0, 0, 0}, 1, 0, 0},             // length 1 by the normalising rule
  };
  for (const auto& c : toPolar) {
    const Polar p = Vector3::ToPolar(c.v);
    EXPECT_NEAR(p.mR, c.r, 1e-6f);
    EXPECT_NEAR(p.mTheta, c.theta, 1e-6f);
    EXPECT_NEAR(p.mPhi, c.phi, 1e-6f);
  }

  EXPECT_VEC3_NEAR(Polar(2, 1.5707964f, 0).ToVector3(), 2.0f, 0.0f, 0.0f, 1e-6f);
  // 0.5235988 is 30 degrees, so y is its sine, 0.5, and z its cosine, 0.8660254.
  EXPECT_VEC3_NEAR(Polar(1, 0, 0.5235988f).ToVector3(), 0.0f, 0.5f, 0.8660254f, 1e-6f);
  const float r = 2, th = 0.3f, ph = 0.4f;
  EXPECT_VEC3_NEAR(Polar(r, th, ph).ToVector3(), r * std::cos(ph) * std::sin(th), r * std::sin(ph),
                   r * std::cos(ph) * std::cos(th), 1e-6f);

  // To a vector and back negates mPhi.
  const Polar back = Vector3::ToPolar(Polar(1, th, ph).ToVector3());
  EXPECT_NEAR(back.mR, 1.0f, 1e-6f);
  EXPECT_NEAR(back.mTheta, th, 1e-6f);
  EXPECT_NEAR(back.mPhi, -ph, 1e-6f);
}

TEST(MathPhonemeKey, DefaultIsNeutral) {
  const PhonemeKey k;
  EXPECT_EQ(k.mPhoneme, Symbol("Neutral"));
  // The line above builds a symbol on both sides and would still pass if the hash changed. The
  // literal number catches that.
  EXPECT_EQ(k.mPhoneme.GetCRC(), 6675906533782001351ull);
  EXPECT_EQ(k.mFadeInTime, 0.0f);
  EXPECT_EQ(k.mHoldTime, 0.0f);
  EXPECT_EQ(k.mFadeOutTime, 0.0f);
  EXPECT_EQ(k.mTargetContribution, 1.0f);
  EXPECT_TRUE(k.IsEquivalent(PhonemeKey::DefaultKey()));

  const PhonemeKey e(Symbol("EE"), 0.1f, 0.2f, 0.3f, 0.5f);
  EXPECT_EQ(e.mPhoneme, Symbol("ee"));
  EXPECT_EQ(e.mTargetContribution, 0.5f);
}

// Numbers are optional and fill the fields in order; missing ones take the defaults 0, 0, 0 and 1,
// not the earlier contents of the key. Only a text without a name fails, and then the key keeps
// all its old values, here "Before" and the nines.
TEST(MathPhonemeKey, FromText) {
  const struct {
    const char* text;
    bool ok;
    const char* name;
    float fadeIn, hold, fadeOut, contribution;
  } cases[] = {
      {"AA 0.1 0.2", true, "AA", 0.1f, 0.2f, 0, 1},
      {"EE 1 2 3 0.5", true, "EE", 1, 2, 3, 0.5f},
      {"  OO", true, "oo", 0, 0, 0, 1},
      {"MBP x 4", true, "MBP", 0, 0, 0, 1},  // the scan stops at the first non-number
      {"", false, nullptr, 0, 0, 0, 0},
      {"   ", false, nullptr, 0, 0, 0, 0},
      {nullptr, false, nullptr, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    PhonemeKey k(Symbol("Before"), 9, 9, 9, 9);
    EXPECT_EQ(k.FromString(c.text), c.ok) << (c.text ? c.text : "(null)");
    if (c.ok) {
      EXPECT_TRUE(k.IsEquivalent(PhonemeKey(Symbol(c.name), c.fadeIn, c.hold, c.fadeOut, c.contribution)))
          << c.text;
    } else {
      EXPECT_TRUE(k.IsEquivalent(PhonemeKey(Symbol("Before"), 9, 9, 9, 9)));
    }
  }

  // A name longer than 255 characters is cut; the rest is not read as numbers.
  const std::string longName(300, 'n');
  PhonemeKey k;
  // The 45 letters left over after the cut are the next thing scanned. They are not a number, so
  // the scan ends there and 1 2 3 4 are never reached.
  EXPECT_TRUE(k.FromString((longName + " 1 2 3 4").c_str()));
  EXPECT_EQ(k.mPhoneme, Symbol(std::string(255, 'n').c_str()));
  EXPECT_EQ(k.mFadeInTime, 0.0f);
}

TEST(MathPhonemeKey, EquivalenceComparesEveryField) {
  const PhonemeKey base(Symbol("AA"), 1, 2, 3, 4);
  EXPECT_TRUE(base.IsEquivalent(PhonemeKey(Symbol("aa"), 1, 2, 3, 4)));
  EXPECT_FALSE(base.IsEquivalent(PhonemeKey(Symbol("AB"), 1, 2, 3, 4)));
  EXPECT_FALSE(base.IsEquivalent(PhonemeKey(Symbol("AA"), 1, 2, 3, 4.5f)));
  // Numbers are compared by value, not by their bytes: -0 and 0 have different bits but match,
  // while two NaNs with the same bits don't.
  EXPECT_TRUE(PhonemeKey(Symbol("AA"), -0.0f, 2, 3, 4).IsEquivalent(PhonemeKey(Symbol("AA"), 0, 2, 3, 4)));
  EXPECT_FALSE(PhonemeKey(Symbol("AA"), kNaN, 2, 3, 4).IsEquivalent(PhonemeKey(Symbol("AA"), kNaN, 2, 3, 4)));
}
