/*
 * Checks quaternion arithmetic, conversions and bit packing against rotations worked out by hand,
 * using right-handed turns about known axes. One table of sample rotations feeds the product and
 * packing tests, so that oblique axes, a negative w and a near-identity value reach them. Since q
 * and -q turn a vector the same way, many checks compare rotations, while EXPECT_EQ on quaternions
 * is used where the sign and the components themselves matter. Several tests fill the outputs with
 * values such as 9 first, so that a component the call fails to write shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "core/Quaternion.h"
#include "core/String.h"

namespace {

// As a float this is 3.14159274, a little above π, so the half turns built from it are not exact.
constexpr float kPi = 3.14159265f;

// Angle in radians between the rotations a and b (q and -q are the same).
float RotationAngleBetween(const Quaternion& a, const Quaternion& b) {
  // The dot product of two unit quaternions is the cosine of half the angle between them. Dividing
  // by both lengths lets unnormalised input through, and fabs folds q and -q together. The
  // identity against a quarter turn gives 0.7071, whose arccosine 0.7854 doubles to 1.5708.
  const double d = std::fabs(static_cast<double>(Dot(a, b))) /
                   std::sqrt(static_cast<double>(a.LengthSquared()) * b.LengthSquared());
  // Rounding can lift d just above 1 for equal rotations, where acos would return NaN. fabs has
  // already ruled out negative values, so the upper bound is enough.
  return static_cast<float>(2.0 * std::acos(d > 1.0 ? 1.0 : d));
}

// Normalize works in place, so this takes a copy and returns it, which lets the constant table
// below be written from raw components.
Quaternion Normalized(Quaternion q) {
  q.Normalize();
  return q;
}

// All entries are unit length, which the conjugate and packing checks rely on. The seventh has a
// negative w, so code that folds the sign has something to fold, and the last is very close to the
// identity.
const Quaternion kSampleRotations[] = {
    Quaternion(),
    AxisAngle(0, 0, 1, 1.5707964f),
    AxisAngle(1, 0, 0, -0.4f),
    AxisAngle(0, 1, 0, 2.9f),
    AxisAngle(0.48f, 0.6f, 0.64f, 1.3f),
    AxisAngle(-0.36f, 0.48f, -0.8f, 3.0f),
    Normalized(Quaternion(0.1f, -0.7f, 0.2f, -0.5f)),
    Normalized(Quaternion(-0.9f, 0.05f, 0.3f, 0.2f)),
    Normalized(Quaternion(1e-3f, 2e-3f, -1e-3f, 1)),
};

}  // namespace

TEST(MathQuaternion, ProductRotatesByTheRightOperandFirst) {
  const Quaternion rz = AxisAngle(0, 0, 1, 1.5707964f);
  const Quaternion rx = AxisAngle(1, 0, 0, 1.5707964f);
  // Right-handed: the quarter turn about +z carries +x to +y.
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(1, 0, 0), rz), 0, 1, 0, 1e-6f);
  // rz ⊗ rx: +y goes to +z by rx first, which rz leaves in place.
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 1, 0), rz * rx), 0, 0, 1, 1e-6f);
  // rx ⊗ rz: +y goes to -x by rz first, which rx leaves in place.
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 1, 0), rx * rz), -1, 0, 0, 1e-6f);
  // The conjugate is the inverse for unit quaternions alone, so a sample of another length would
  // fail the first check. Multiplying by the identity involves just factors of 0 and 1, hence the
  // tolerance of 0.
  for (const Quaternion& q : kSampleRotations) {
    EXPECT_TRUE(SameRotation(q * q.Conjugate(), Quaternion(), 1e-6f));
    EXPECT_TRUE(SameRotation(q * Quaternion(), q, 0));
  }
}

TEST(MathQuaternion, ConstantRotations) {
  // The half angle stops short of π/2 in double: w is tiny but not 0.
  EXPECT_EQ(QuaternionHalfTurnY.w, static_cast<float>(std::cos(1.5707963146269321)));
  EXPECT_GT(QuaternionHalfTurnY.w, 0.0f);
  EXPECT_EQ(QuaternionHalfTurnY.x, 0.0f);
  // The half angle misses π/2 by about 1.2e-8. The cosine shows that as w ≈ 1.2e-8, but the sine
  // differs from 1 by less than 1e-16 and rounds to exactly 1.0f.
  EXPECT_EQ(QuaternionHalfTurnY.y, 1.0f);
  EXPECT_EQ(QuaternionHalfTurnY.z, 0.0f);
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 0, 1), QuaternionHalfTurnY), 0, 0, -1, 1e-6f);

  // Half of a quarter turn, about 6e-9 short of π/4. Sine and cosine differ there by less than
  // 1e-8, so h serves for both x and w. Turning the other way negates x and leaves w alone.
  const float h = static_cast<float>(std::sin(0.7853981573134661));
  EXPECT_NEAR(QuaternionQuarterTurnX.x, h, 1e-7f);
  EXPECT_NEAR(QuaternionQuarterTurnX.w, h, 1e-7f);
  EXPECT_NEAR(QuaternionQuarterTurnNegX.x, -h, 1e-7f);
  EXPECT_NEAR(QuaternionQuarterTurnNegX.w, h, 1e-7f);
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 1, 0), QuaternionQuarterTurnX), 0, 0, 1, 1e-6f);
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 1, 0), QuaternionQuarterTurnNegX), 0, 0, -1, 1e-6f);
}

// The angles come back unchanged when y or z is 0, because the two orders of turning then agree.
// In the last row q is about (-0.0848, 0.2324, 0.3322, 0.9102), so 2(x·y + z·w) = 0.5654, and its
// arcsine is the expected z of 0.6009.
TEST(MathQuaternion, EulerRoundTrips) {
  const struct {
    float x, y, z;     // set
    float ex, ey, ez;  // got back
  } cases[] = {
      {0.3f, 0, 0.7f, 0.3f, 0, 0.7f},
      {0.3f, 0.4f, 0, 0.3f, 0.4f, 0},
      {0, 0, 0, 0, 0, 0},
      {-1.2f, 2.5f, 0, -1.2f, 2.5f, 0},
      // y and z both non-zero: the getter's order differs from the setter's.
      {0, 0.5f, 0.7f, -0.3838f, 0.6202f, 0.6009f},
  };
  for (const auto& c : cases) {
    Quaternion q;
    q.SetEuler(c.x, c.y, c.z);
    float x, y, z;
    q.GetEuler(&x, &y, &z);
    EXPECT_NEAR(x, c.ex, 1e-4f) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(y, c.ey, 1e-4f) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(z, c.ez, 1e-4f) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(MathQuaternion, SetEulerTurnsAboutXThenYThenZ) {
  const float ax = 0.4f, ay = -1.1f, az = 0.9f;
  Quaternion q;
  q.SetEuler(ax, ay, az);
  // The rightmost factor acts first, so this reads x, then y, then z from right to left. Three
  // different non-zero angles make any other order give another rotation.
  const Quaternion expected = AxisAngle(0, 0, 1, az) * AxisAngle(0, 1, 0, ay) * AxisAngle(1, 0, 0, ax);
  EXPECT_TRUE(SameRotation(q, expected, 1e-6f));
  EXPECT_NEAR(q.LengthSquared(), 1.0f, 1e-6f);

  // x is the pitch: with +y up and +z forward, pitching by +90° turns +z to -y.
  q.SetEuler(1.5707964f, 0, 0);
  EXPECT_VEC3_NEAR(Quaternion::RotateVector(Vector3(0, 0, 1), q), 0, -1, 0, 1e-6f);
}

// With z at ±90° the x and y turns share one axis and cannot be told apart. The getter then
// reports x as 0 and puts the whole remaining turn into y.
TEST(MathQuaternion, GetEulerPoles) {
  float x = 9, y = 9, z = 9;
  // In float the product of these two roots falls just short of 0.5, and an arcsine of twice that
  // would miss the quarter turn by roughly 3e-4. The exact comparison below therefore needs the
  // pole case to cover values slightly under 0.5.
  const Quaternion north(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));  // x·y + z·w = 0.5
  north.GetEuler(&x, &y, &z);
  EXPECT_EQ(z, 1.5707964f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);

  // A pole with a turn left over: x = sin(0.3)·0.7071 and w = cos(0.3)·0.7071, so 2·atan2(x, w)
  // returns the 0.6 that was put in as y.
  const Quaternion tilted = AxisAngle(0, 1, 0, 0.6f) * AxisAngle(0, 0, 1, 1.5707964f);
  tilted.GetEuler(&x, &y, &z);
  EXPECT_EQ(z, 1.5707964f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_NEAR(y, 2.0f * std::atan2(tilted.x, tilted.w), 1e-6f);

  const Quaternion south(0, 0, -std::sqrt(0.5f), std::sqrt(0.5f));
  south.GetEuler(&x, &y, &z);
  EXPECT_EQ(z, -1.5707964f);
  EXPECT_EQ(x, 0.0f);
}

TEST(MathQuaternion, SetDirection) {
  // Tilted away from the identity, so that a rejected direction, which must leave q alone, can be
  // told from one that resets q.
  const Quaternion start = AxisAngle(1, 0, 0, 0.3f);
  const struct {
    Vector3 d;
    // False where the vector is not close enough to unit length: q must then stay bit for bit as
    // comparable as before, hence EXPECT_EQ below.
    bool changes;
  } cases[] = {
      {{0, 0, 2}, false},
      {{0, 0, 0}, false},
      {{0, 0, 1.0000005f}, true},   // inside [0.999999, 1.000001]
      {{0, 0, 1.000002f}, false},
      {{0, 0, 1}, true},
      {{1, 0, 0}, true},
      {{0, -1, 0}, true},
      {{0.48f, 0.6f, -0.64f}, true},
  };
  for (const auto& c : cases) {
    Quaternion q = start;
    q.SetDirection(c.d);
    if (!c.changes) {
      EXPECT_EQ(q, start) << c.d.x << " " << c.d.y << " " << c.d.z;
      continue;
    }
    // An accepted direction is where +z ends up. It is normalised for the comparison because the
    // tolerance admits lengths slightly off 1.
    const Vector3 forward = Quaternion::RotateVector(Vector3(0, 0, 1), q);
    const Vector3 d = c.d.Normalized();
    EXPECT_VEC3_NEAR(forward, d.x, d.y, d.z, 1e-6f);
  }
  // Checking where +z goes cannot reveal a roll about the new direction. These two cases pin it:
  // +z gives the plain identity, with nothing left of the starting tilt, and +x gives a pure
  // quarter turn about +y.
  Quaternion q = start;
  q.SetDirection(Vector3(0, 0, 1));
  EXPECT_TRUE(SameRotation(q, Quaternion(), 0));
  q.SetDirection(Vector3(1, 0, 0));
  EXPECT_TRUE(SameRotation(q, AxisAngle(0, 1, 0, 1.5707964f), 1e-7f));
}

TEST(MathQuaternion, Slerp) {
  // The dot product of q and -q is -1. Blended at 0.5 without the flip, the two would cancel to
  // zero.
  const Quaternion q = AxisAngle(0.48f, 0.6f, 0.64f, 1.3f);
  // The second key is flipped to q, then the weights are 1 - t and t.
  EXPECT_EQ(Slerp(q, -q, 0.5f), q);

  const Quaternion id;
  const Quaternion r = AxisAngle(0, 0, 1, 1.0f);
  EXPECT_TRUE(SameRotation(Slerp(id, r, 0), id, 1e-7f));
  EXPECT_TRUE(SameRotation(Slerp(id, r, 1), r, 1e-6f));
  EXPECT_TRUE(SameRotation(Slerp(id, r, 0.5f), AxisAngle(0, 0, 1, 0.5f), 1e-6f));
  EXPECT_TRUE(SameRotation(Slerp(id, r, 2.0f), AxisAngle(0, 0, 1, 2.0f), 1e-6f));  // not clamped
  // Without the flip, -r would be reached the long way, 1 - 2π ≈ -5.28 rad, and t = 0.25 would
  // land near -1.32 rad.
  EXPECT_TRUE(SameRotation(Slerp(id, -r, 0.25f), AxisAngle(0, 0, 1, 0.25f), 1e-6f));  // shorter arc
  EXPECT_EQ(id.Slerp(r, 0.3f), Slerp(id, r, 0.3f));

  // Keys within 1e-6 blend linearly, without normalising.
  const Quaternion near(0, 0, 1e-4f, 1);
  // The dot product here is 1, which selects the linear branch. The result is z = 0.5·1e-4 and w =
  // 0.5 + 0.5, exact in float, so EXPECT_EQ can be used.
  const Quaternion s = Slerp(id, near, 0.5f);
  EXPECT_EQ(s.z, 0.5f * 1e-4f);
  EXPECT_EQ(s.w, 1.0f);
}

TEST(MathQuaternion, InterpolateThree) {
  // k1 and k2 are the ends of the interpolated span, and k0 and k3 are their outer neighbours. The
  // even steps of 0.2 rad put the midpoint at 0.3 by symmetry.
  const Quaternion k0 = AxisAngle(0, 0, 1, 0.0f), k1 = AxisAngle(0, 0, 1, 0.2f),
                   k2 = AxisAngle(0, 0, 1, 0.4f), k3 = AxisAngle(0, 0, 1, 0.6f);
  EXPECT_TRUE(SameRotation(Quaternion::InterpolateThree(k0, k1, k2, k3, 0), k1, 1e-6f));
  EXPECT_TRUE(SameRotation(Quaternion::InterpolateThree(k0, k1, k2, k3, 1), k2, 1e-6f));
  EXPECT_TRUE(SameRotation(Quaternion::InterpolateThree(k0, k1, k2, k3, 0.5f), AxisAngle(0, 0, 1, 0.3f),
                           1e-4f));
  // t is clamped to [0, 1] (NaN counts as below).
  EXPECT_EQ(Quaternion::InterpolateThree(k0, k1, k2, k3, 2), Quaternion::InterpolateThree(k0, k1, k2, k3, 1));
  EXPECT_EQ(Quaternion::InterpolateThree(k0, k1, k2, k3, -1), Quaternion::InterpolateThree(k0, k1, k2, k3, 0));
  // Comparisons with NaN are false, so a clamp that just tests t < 0 and t > 1 would let it
  // through into the result.
  EXPECT_EQ(Quaternion::InterpolateThree(k0, k1, k2, k3, std::nanf("")),
            Quaternion::InterpolateThree(k0, k1, k2, k3, 0));
  // Keys stored with opposite signs still give the short path, as a unit value.
  const Quaternion r = Quaternion::InterpolateThree(-k0, k1, -k2, k3, 0.5f);
  EXPECT_TRUE(SameRotation(r, AxisAngle(0, 0, 1, 0.3f), 1e-4f));
  EXPECT_NEAR(r.LengthSquared(), 1.0f, 1e-6f);
}

TEST(MathQuaternion, AxisAngleAndRotationVector) {
  Vector3 axis;
  float angle = 9;
  // No rotation has no axis of its own. The getter answers +x with angle 0, so callers still
  // receive a unit axis.
  Quaternion().GetAxisAngle(&axis, &angle);
  EXPECT_EQ(axis, Vector3(1, 0, 0));
  EXPECT_EQ(angle, 0.0f);
  AxisAngle(0, 0, 1, 1.0f).GetAxisAngle(&axis, &angle);
  EXPECT_VEC3_NEAR(axis, 0, 0, 1, 1e-6f);
  EXPECT_NEAR(angle, 1.0f, 1e-6f);
  Quaternion(0, 0, 0, -1).GetAxisAngle(&axis, &angle);  // a full turn
  EXPECT_EQ(axis, Vector3(1, 0, 0));
  // w just above 1 (rounding of a unit value) reads as no rotation, not NaN.
  Quaternion(0, 0, 0, 1.0000001f).GetAxisAngle(&axis, &angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, Vector3(1, 0, 0));

  Quaternion q;
  // A rotation vector points along the axis and its length is the angle in radians, so (0, 0, 1)
  // is one radian about +z.
  q.SetRotationVector(Vector3(0, 0, 1));
  EXPECT_TRUE(SameRotation(q, AxisAngle(0, 0, 1, 1), 1e-6f));
  q.SetRotationVector(Vector3(0.03f, 0, 0));  // the series branch below 0.065
  EXPECT_NEAR(q.x, std::sin(0.015f), 1e-7f);
  EXPECT_NEAR(q.w, std::cos(0.015f), 1e-7f);
  // A zero vector has no direction to divide out, yet the result must be exactly the identity.
  q.SetRotationVector(Vector3());
  EXPECT_EQ(q, Quaternion());

  // In the first row the true vector would be 1e-4 long. The 1e-5 tolerance below is tight enough
  // to show that it was cut to zero.
  const struct {
    Quaternion q;
    Vector3 v;
  } toVector[] = {
      {AxisAngle(0, 0, 1, 1e-4f), {0, 0, 0}},  // vector part below 0.001
      {AxisAngle(0, 0, 1, 1.0f), {0, 0, 1}},
      {AxisAngle(1, 0, 0, -2.0f), {-2, 0, 0}},
      {AxisAngle(0.6f, 0.8f, 0, 0.5f), {0.3f, 0.4f, 0}},
  };
  for (const auto& c : toVector)
    EXPECT_VEC3_NEAR(c.q.GetRotationVector(), c.v.x, c.v.y, c.v.z, 1e-5f);
}

TEST(MathQuaternion, AlignmentTests) {
  const Quaternion id;
  EXPECT_TRUE(QuaternionsRoughlyAligned(id, id));
  EXPECT_TRUE(QuaternionsRoughlyAligned(id, AxisAngle(0, 0, 1, 1.0f)));   // 57°
  EXPECT_FALSE(QuaternionsRoughlyAligned(id, AxisAngle(0, 0, 1, 1.6f)));  // 92°
  EXPECT_FALSE(QuaternionsRoughlyAligned(id, AxisAngle(1, 0, 0, kPi)));   // opposite axes
  EXPECT_TRUE(QuaternionsRoughlyAligned(AxisAngle(0, 1, 0, 0.3f), -AxisAngle(0, 1, 0, 0.3f)));

  // The third argument counts steps of 0.015°, so 100 means 1.5°. The last case shows that the
  // limit is not wrapped: 1500° admits a half turn, whereas 1500 modulo 360 is 60° and would
  // refuse it.
  const Quaternion small = AxisAngle(0, 1, 0, 0.01f);  // 0.573°
  EXPECT_TRUE(QuaternionsAlignedWithin(id, small, 100));   // limit 1.5°
  EXPECT_FALSE(QuaternionsAlignedWithin(id, small, 10));   // limit 0.15°
  EXPECT_FALSE(QuaternionsAlignedWithin(id, AxisAngle(0, 0, 1, kPi), 1000));  // limit 15°
  EXPECT_TRUE(QuaternionsAlignedWithin(id, AxisAngle(0, 0, 1, kPi), 100000));  // limit 1500°
}

// The code holds the signs of x, y and z in bits 0 to 2, an 11-bit code for w in bits 3 to 13, and
// the index of the axis direction from bit 14 up. A w code of 0 stands for the identity.
TEST(MathQuaternion, Pack32KnownCodes) {
  Quaternion id;
  const uint32_t idCode = id.Pack32();
  EXPECT_EQ((idCode >> 3) & 0x7FFu, 0u);
  Quaternion out(1, 2, 3, 4);
  out.Unpack32(idCode);
  EXPECT_EQ(out, Quaternion(0, 0, 0, 1));
  out.Unpack32(0xFFFFC007u);  // wcode 0 whatever the other bits hold
  EXPECT_EQ(out, Quaternion(0, 0, 0, 1));

  // Along +y: row d = 0, index 0. Along +z: row 510, position 1020.
  const struct {
    Vector3 axis;
    // These values fit d·d + position with positions 0 to 2d in row d: +x is 510² + 0 = 260100 and
    // +z is 510² + 1020 = 261120. That is below 2^18, so it fits the 18 bits.
    uint32_t index;
    uint32_t signs;
  } axes[] = {
      {{0, 1, 0}, 0u, 0u},
      {{0, 0, 1}, 261120u, 0u},
      {{1, 0, 0}, 260100u, 0u},
      {{0, -1, 0}, 0u, 2u},
      {{0, 0, -1}, 261120u, 4u},
      {{-1, 0, 0}, 260100u, 1u},
  };
  for (const auto& c : axes) {
    Quaternion q = AxisAngle(c.axis.x, c.axis.y, c.axis.z, 1.0f);
    const uint32_t code = q.Pack32();
    EXPECT_EQ(code >> 14, c.index) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
    EXPECT_EQ(code & 7u, c.signs);
    Quaternion back;
    back.Unpack32(code);
    const Vector3 v = Vector3(back.x, back.y, back.z).Normalized();
    const float degrees = std::acos(std::min(1.0f, Dot(v, c.axis))) * 57.2957764f;
    EXPECT_LT(degrees, 0.8f);
    EXPECT_NEAR(back.w, std::cos(0.5f), 2e-3f);
  }
}

TEST(MathQuaternion, Pack32NormalisesAndIgnoresTheSignOfTheRotation) {
  // Pack32 writes the normalised value back into its object: 2 / √8 = 0.7071. Callers that need
  // the original must pack a copy, as the loop below does.
  Quaternion q(0, 0, 2, 2);
  q.Pack32();
  EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-7f);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-7f);

  for (const Quaternion& r : kSampleRotations) {
    Quaternion a = r, b = -r;
    const uint32_t code = a.Pack32();
    EXPECT_EQ(code, b.Pack32());
    EXPECT_EQ(b, -a);  // each keeps its own sign
    Quaternion back;
    back.Unpack32(code);
    // The 32-bit code has no bit for the sign of w, so unpacking yields the form with w ≥ 0.
    EXPECT_GE(back.w, 0.0f);
    EXPECT_LT(RotationAngleBetween(back, r), 2.0f * 0.0174532924f) << r.x << " " << r.y << " " << r.z;
  }

  // Non-finite input still packs to a defined code that unpacks to numbers.
  Quaternion bad(std::numeric_limits<float>::infinity(), 0, 0, 1);
  Quaternion back;
  back.Unpack32(bad.Pack32());
  EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z) &&
              std::isfinite(back.w));
  Quaternion nan(std::nanf(""), 0, 0, 1);
  EXPECT_EQ((nan.Pack32() >> 3) & 0x7FFu, 0u);  // NaN normalises to the identity
}

TEST(MathQuaternion, Pack64KeepsTheSignAndIsFiner) {
  for (const Quaternion& r : kSampleRotations) {
    for (const Quaternion& q : {r, -r}) {
      Quaternion back(9, 9, 9, 9);
      back.Unpack64(q.Pack64());
      EXPECT_EQ(back.w < 0.0f, q.w < 0.0f) << q.x << " " << q.y << " " << q.z << " " << q.w;
      // RotationAngleBetween ignores the sign, so this separate check is what proves that q came
      // back and not -q.
      EXPECT_GT(Dot(back, q), 0.0f);
      EXPECT_LT(RotationAngleBetween(back, q), 0.1f * 0.0174532924f) << q.x << " " << q.y << " " << q.z;
      EXPECT_NEAR(back.LengthSquared(), 1.0f, 1e-6f);
    }
  }
  const Quaternion id;
  // Here w takes 12 bits above four sign bits, one more than in the 32-bit code because the sign
  // of w is kept too.
  EXPECT_EQ((id.Pack64() >> 4) & 0xFFFu, 0u);
  EXPECT_EQ(id.Pack64() & 0xFu, 0u);
}

TEST(MathQuaternion, TextEquivalenceAndNorm) {
  EXPECT_EQ(Quaternion(0.5f, -0.5f, 0, 1).ToString(), "0.500000,-0.500000,0.000000,1.000000");
  Quaternion q;
  // When the fourth number is missing, w repeats the last one read, here 3. A fifth number is
  // ignored, as the next case shows.
  EXPECT_TRUE(q.FromString("1,2,3"));
  EXPECT_EQ(q, Quaternion(1, 2, 3, 3));
  EXPECT_TRUE(q.FromString("0.1,0.2,0.3,0.4,0.5"));
  EXPECT_EQ(q, Quaternion(0.1f, 0.2f, 0.3f, 0.4f));

  EXPECT_TRUE(Quaternion(1, 2, 3, 4).IsEquivalent(Quaternion(1, 2, 3, 4)));
  EXPECT_FALSE(Quaternion(1, 2, 3, 4).IsEquivalent(Quaternion(-1, -2, -3, -4)));  // same rotation, other value
  // -0.0f equals 0 as a number though its bits differ, so a bytewise comparison would fail here.
  EXPECT_TRUE(Quaternion(-0.0f, 0, 0, 1).IsEquivalent(Quaternion()));

  const struct {
    Quaternion q;
    bool normalized;
  } norms[] = {
      {{0, 0, 0, 1}, true},  {{0, 0, 0, 1.04f}, true}, {{0, 0, 0, 0.96f}, true},
      {{0, 0, 0, 1.06f}, false}, {{0, 0, 0, 0.94f}, false}, {{0, 0, 0, 0}, false},
  };
  for (const auto& c : norms) EXPECT_EQ(c.q.IsNormalized(), c.normalized) << c.q.w;

  // A zero quaternion has no length to divide by and becomes the identity.
  Quaternion zero(0, 0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero, Quaternion());
}
