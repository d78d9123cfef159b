/*
 * Converts rotations between quaternions and Euler angles, directions, axis-angle, rotation
 * vectors, packed integers and text, and interpolates between them. The conversions rest on half
 * angles: for a turn by a, the vector part has length sin(a/2) and w is cos(a/2). The packed forms
 * store w and the direction of the vector part separately, so each unpacker must mirror its
 * packer's bit layout and grid numbering exactly. Normalize is the common last step where rounding
 * or blending may change the length.
 */
#include "core/Quaternion.h"

#include <cmath>

#include "core/MathText.h"
#include "core/String.h"

namespace {

constexpr float kRadToDeg = 57.2957764f;
constexpr float kDegToRad = 0.0174532924f;

// Rotation by the half angle h (in double) about a unit axis, stored as floats
// and normalised.
Quaternion MakeHalfAngleRotation(double h, float ax, float ay, float az) {
  const float s = static_cast<float>(std::sin(h));
  Quaternion q(ax * s, ay * s, az * s, static_cast<float>(std::cos(h)));
  q.Normalize();
  return q;
}

// Float-to-integer truncation that is defined for every input: NaN gives lo
// and values outside [lo, hi] are limited to it.
int64_t TruncLimited(double v, int64_t lo, int64_t hi) {
  // Written as a negated comparison because comparisons with NaN are false. Both limits come
  // before the cast, since converting an out-of-range float to an integer is undefined.
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

// The sine polynomial of the packed form, limited to 1.
float PackedSine(float a) {
  const float a2 = a * a;
  const float a3 = a2 * a;
  const float a5 = a3 * a2;
  const float a7 = a5 * a2;
  const float s = a - a3 * 0.16666657f + a5 * 0.008332208f - a7 * 0.00019516895f;
  // Unpack32 takes cosines as sqrt(1 - s * s), so a sine above 1 would give NaN there.
  return (s >= 1.0f) ? 1.0f : s;
}

// Blend of the rotation spline: sign-corrected linear blend, normalised.
Quaternion SplineBlend(Quaternion a, const Quaternion& b, float u) {
  // q and -q are the same rotation, so flipping one end keeps the blend on the shorter arc. u may
  // lie outside [0, 1]; InterpolateThree uses that to extrapolate.
  if (Dot(a, b) < 0.0f) a = -a;
  Quaternion r((b.x - a.x) * u + a.x, (b.y - a.y) * u + a.y, (b.z - a.z) * u + a.z,
               (b.w - a.w) * u + a.w);
  r.Normalize();
  return r;
}

// Angle in degrees between the images of one axis under two rotations is
// above limit. d below -1 by rounding still means opposite directions.
bool AxisTurnsMoreThan(const Vector3& axis, const Quaternion& q0, const Quaternion& q1,
                       float limit) {
  const float d = Dot(Quaternion::RotateVector(axis, q0), Quaternion::RotateVector(axis, q1));
  // Equal directions can give a dot product of 1 or slightly more by rounding; they count as no
  // turn, and acos never sees such a value.
  if (!(d < 1.0f)) return false;
  return std::acos(d < -1.0f ? -1.0f : d) * kRadToDeg > limit;
}

}  // namespace

// The first argument is half the turn: pi/2 here gives about (0, 1, 0, 0), a turn of 180 degrees.
const Quaternion QuaternionHalfTurnY = MakeHalfAngleRotation(1.5707963146269321, 0.0f, 1.0f, 0.0f);
const Quaternion QuaternionQuarterTurnX = MakeHalfAngleRotation(0.7853981573134661, 1.0f, 0.0f, 0.0f);
const Quaternion QuaternionQuarterTurnNegX =
    MakeHalfAngleRotation(-0.7853981573134661, 1.0f, 0.0f, 0.0f);

// --- Product and normalisation -------------------------------------------------

void Quaternion::Normalize() {
  const float s = LengthSquared();
  // A NaN length fails this test too, so it also ends as identity.
  if (s - kNormalizeEpsilon >= 0.0f) {
    const float k = 1.0f / std::sqrt(s);
    x *= k;
    y *= k;
    z *= k;
    w *= k;
  } else {
    *this = Quaternion();
  }
}

// --- Rotating and interpolating -------------------------------------------------

Quaternion Slerp(const Quaternion& q0, const Quaternion& q1In, float t) {
  Quaternion q1 = q1In;
  float c = Dot(q0, q1);
  if (c < 0.0f) {
    c = -c;
    q1 = -q1;
  }
  float w0, w1;
  // Near-equal keys would divide by a sine close to 0, and rounding may push c above 1, where acos
  // gives NaN; both cases take the linear weights. For keys a 90-degree turn apart, theta is 45
  // degrees, and t = 0.5 gives both weights sin(22.5) / sin(45), about 0.541.
  if (1.0f - c > 9.99999997e-07f) {
    const float theta = std::acos(c);
    const float s = 1.0f / std::sin(theta);
    w0 = std::sin((1.0f - t) * theta) * s;
    w1 = std::sin(t * theta) * s;
  } else {
    w0 = 1.0f - t;
    w1 = t;
  }
  return Quaternion(w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z,
                    w0 * q0.w + w1 * q1.w);
}

Quaternion Quaternion::Slerp(const Quaternion& q1, float t) const { return ::Slerp(*this, q1, t); }

Quaternion Quaternion::InterpolateThree(const Quaternion& k0, const Quaternion& k1,
                                        const Quaternion& k2, const Quaternion& k3, float t) {
  // A NaN t also becomes 0 here.
  t = (t >= 0.0f) ? t : 0.0f;
  t = (t - 1.0f >= 0.0f) ? 1.0f : t;
  // The keys sit at times -1, 0, 1 and 2, and three rounds of blends narrow four keys to one
  // value. The outer pairs are extrapolated into the middle span, hence t + 1 and t - 1. At t = 0,
  // p01 and p12 are both k1, so p012 and the result are k1; at t = 1 the same happens with k2.
  const Quaternion p01 = SplineBlend(k0, k1, t + 1.0f);
  const Quaternion p12 = SplineBlend(k1, k2, t);
  const Quaternion p23 = SplineBlend(k2, k3, t - 1.0f);
  const Quaternion p012 = SplineBlend(p01, p12, (t + 1.0f) * 0.5f);
  const Quaternion p123 = SplineBlend(p12, p23, t * 0.5f);
  return SplineBlend(p012, p123, t);
}

// --- Euler angles, directions, axis-angle ----------------------------------------

void Quaternion::SetEuler(float ex, float ey, float ez) {
  const float cx = std::cos(ex * 0.5f), sx = std::sin(ex * 0.5f);
  const float cy = std::cos(ey * 0.5f), sy = std::sin(ey * 0.5f);
  const float cz = std::cos(ez * 0.5f), sz = std::sin(ez * 0.5f);
  w = cz * cy * cx + sz * sy * sx;
  x = cz * cy * sx - sz * sy * cx;
  y = cz * sy * cx + sz * cy * sx;
  z = sz * cy * cx - cz * sy * sx;
  Normalize();
}

void Quaternion::GetEuler(float* ex, float* ey, float* ez) const {
  // Half the sine of the z angle, for the order Ry·Rz·Rx. SetEuler composes in another order, so
  // these angles do not in general rebuild the same rotation through it.
  const float test = x * y + z * w;
  // Near a z angle of 90 degrees the x and y turns share one axis and cannot be told apart. Past
  // about 86.4 degrees (asin of 0.998) z snaps to 90, x is 0 and y takes the whole remaining turn.
  if (test > 0.499000013f) {
    *ey = 2.0f * static_cast<float>(std::atan2(static_cast<double>(x), static_cast<double>(w)));
    *ez = 1.5707964f;
    *ex = 0.0f;
  } else if (test < -0.499000013f) {
    *ey = -2.0f * static_cast<float>(std::atan2(static_cast<double>(x), static_cast<double>(w)));
    *ez = -1.5707964f;
    *ex = 0.0f;
  } else {
    // Each numerator and denominator pair is the sine and cosine of its angle times the cosine of
    // z. That factor is positive in this branch, so atan2 cancels it.
    const float yNum = 2.0f * y * w - 2.0f * x * z;
    const float yDen = 1.0f - 2.0f * y * y - 2.0f * z * z;
    const float xNum = 2.0f * x * w - 2.0f * y * z;
    const float xDen = 1.0f - 2.0f * x * x - 2.0f * z * z;
    *ey = static_cast<float>(std::atan2(static_cast<double>(yNum), static_cast<double>(yDen)));
    *ez = std::asin(2.0f * test);
    *ex = static_cast<float>(std::atan2(static_cast<double>(xNum), static_cast<double>(xDen)));
  }
}

void Quaternion::SetDirection(const Vector3& d) {
  const float len = d.Length();
  if (len >= 0.999998987f && len <= 1.00000095f) {
    const float yaw = static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)));
    // Pitch is negated because a positive turn about +x carries +z towards -y. Yaw is measured
    // from +z towards +x, so d = (1, 0, 0) gives a yaw of 90 degrees; roll stays 0.
    SetEuler(-std::asin(d.y), yaw, 0.0f);
  }
}

bool Quaternion::IsNormalized() const {
  const float len = std::sqrt(LengthSquared());
  return len >= 0.95f && len <= 1.05f;
}

void Quaternion::GetAxisAngle(Vector3* axis, float* angle) const {
  // A unit quaternion's w may exceed 1 by rounding; acos would give NaN there.
  const float cw = (w > 1.0f) ? 1.0f : (w < -1.0f ? -1.0f : w);
  const float a = 2.0f * std::acos(cw);
  *angle = a;
  // At no turn or a full turn sin(a/2) is nearly 0 and the axis is undefined, so +x stands in; the
  // angle is still reported.
  if ((a > -1e-6f && a < 1e-6f) || (a > 6.2831845f && a < 6.2831864f)) {
    *axis = Vector3(1.0f, 0.0f, 0.0f);
    return;
  }
  *axis = Vector3(x, y, z) * (1.0f / std::sin(a * 0.5f));
  axis->Normalize();
}

void Quaternion::SetRotationVector(const Vector3& v) {
  const float a = v.Length();
  // sin(a/2)/a is replaced near 0 by its series 1/2 - a²/48, which avoids 0/0. A zero vector gives
  // s = 0.5 and w = 1, the identity.
  const float s = (a < 0.06499675f) ? 0.5f - a * a * 0.020833334f : std::sin(a * 0.5f) / a;
  x = v.x * s;
  y = v.y * s;
  z = v.z * s;
  w = std::cos(a * 0.5f);
}

Vector3 Quaternion::GetRotationVector() const {
  const float a = Vector3(x, y, z).Length();
  // For a unit value this is a turn within about 0.002 radians of none or of a full turn; it
  // becomes the zero vector, avoiding division by a tiny length.
  if (static_cast<double>(a) < 0.001) return Vector3();
  const float cw = (w > 1.0f) ? 1.0f : (w < -1.0f ? -1.0f : w);
  // The angle is not reduced to the shorter way round: w = -0.7071 gives a vector of length 270
  // degrees in radians, not 90.
  return Vector3(x, y, z) * (2.0f * std::acos(cw) / a);
}

bool QuaternionsRoughlyAligned(const Quaternion& q0, const Quaternion& q1) {
  // All three axes are needed because a turn leaves its own axis still: 120 degrees about +y shows
  // only on -x and +z.
  return !AxisTurnsMoreThan(Vector3(-1.0f, 0.0f, 0.0f), q0, q1, 89.0f) &&
         !AxisTurnsMoreThan(Vector3(0.0f, 1.0f, 0.0f), q0, q1, 89.0f) &&
         !AxisTurnsMoreThan(Vector3(0.0f, 0.0f, 1.0f), q0, q1, 89.0f);
}

bool QuaternionsAlignedWithin(const Quaternion& q0, const Quaternion& q1, float k) {
  const float limit = 0.015f * k;
  return !AxisTurnsMoreThan(Vector3(-1.0f, 0.0f, 0.0f), q0, q1, limit) &&
         !AxisTurnsMoreThan(Vector3(0.0f, 1.0f, 0.0f), q0, q1, limit) &&
         !AxisTurnsMoreThan(Vector3(0.0f, 0.0f, 1.0f), q0, q1, limit);
}

// --- Packed forms -------------------------------------------------------------------

uint32_t Quaternion::Pack32() {
  Normalize();
  Quaternion q = *this;
  // Only the copy is flipped, which spares a sign bit for w; the object itself keeps its
  // normalised sign.
  if (q.w < 0.0f) q = -q;

  // After normalisation w may sit one unit in the last place above 1; the
  // root below needs a non-negative argument.
  float oneMinusW = 1.0f - q.w;
  if (!(oneMinusW >= 0.0f)) oneMinusW = 0.0f;
  // Coding sqrt(1 - w) gives finer steps near w = 1, where small turns lie. For w = 0.7071 the
  // code is 1107, which unpacks to about 0.7075.
  const uint32_t wcode =
      static_cast<uint32_t>(TruncLimited(std::sqrt(oneMinusW) * 2047.0f, 0, 2047));

  uint32_t code = 0;
  if (q.x < 0.0f) code |= 1u;
  if (q.y < 0.0f) code |= 2u;
  if (q.z < 0.0f) code |= 4u;

  // Divided, not multiplied by the reciprocal: a vector part along one axis
  // must give exactly 1 there (sqrt(z²) == z), or the row index drops by one.
  const Vector3 a(std::fabs(q.x), std::fabs(q.y), std::fabs(q.z));
  const float len = a.LengthOrOne();
  const Vector3 u(a.x / len, a.y / len, a.z / len);

  // The direction, folded into one octant, becomes a cell of a triangular grid. Azimuth picks row
  // d, from 510 at 0 degrees to 0 at 90, and elevation picks one of its 2d + 1 cells. Row d starts
  // at d², so rows fill the integers without gaps: u = (0.6, 0.8, 0) has azimuth 53.13 degrees, so
  // e = 301, d = 209 and index 43681.
  int64_t d = 0, b = 0;
  if (len > 0.0f) {
    const float azimuth =
        std::fabs(static_cast<float>(std::atan2(static_cast<double>(u.y), static_cast<double>(u.x))));
    const int64_t e = TruncLimited(azimuth * kRadToDeg * 0.0111111114f * 510.0f, 0, 510);
    d = 510 - e;
    const float df = static_cast<float>(d);
    const float rowSteps = (df + 1.0f) * (df + 1.0f) - df * df - 1.0f;  // 2d
    b = TruncLimited(std::fabs(std::asin(u.z)) * kRadToDeg * 0.0111111114f * rowSteps, 0, 2 * d);
  }
  const uint32_t index = static_cast<uint32_t>(d * d + b);
  // Bits 0-2 hold the signs, 3-13 the w code and 14-31 the index. The largest index, 510² + 1020 =
  // 261120, fits in 18 bits.
  return code | (wcode << 3) | (index << 14);
}

void Quaternion::Unpack32(uint32_t code) {
  const uint32_t wcode = (code >> 3) & 0x7FFu;
  if (wcode == 0) {
    *this = Quaternion();
    return;
  }
  const float s0 = (code & 1u) ? -1.0f : 1.0f;
  const float s1 = (code & 2u) ? -1.0f : 1.0f;
  const float s2 = (code & 4u) ? -1.0f : 1.0f;

  const float c = static_cast<float>(wcode) * 0.00048851978f;
  const float qw = 1.0f - c * c;
  // Length of the vector part, from x² + y² + z² = 1 - w².
  const float m = std::sqrt(1.0f - qw * qw);

  const uint32_t index = code >> 14;
  // Row d covers d² to d² + 2d, so the floor of the root recovers it.
  const float d = std::floor(std::sqrt(static_cast<float>(index)));
  const float h = (510.0f - d) * 0.0019607844f * 1.5707964f;
  const float g = (d + 1.0f) * (d + 1.0f) - d * d - 1.0f;
  // Row 0 has a single cell and g = 0, so its elevation is 0 instead of 0/0.
  const float l =
      (g - 1e-6f >= 0.0f) ? (static_cast<float>(index) - d * d) / g * 90.0f * kDegToRad : 0.0f;
  const float r = PackedSine(l);
  const float v = PackedSine(h);

  // Both angles lie between 0 and 90 degrees for codes from Pack32, so the cosines are
  // non-negative roots and the stored signs supply the octant.
  x = s0 * m * std::sqrt(1.0f - v * v) * std::sqrt(1.0f - r * r);
  y = s1 * m * v * std::sqrt(1.0f - r * r);
  z = s2 * m * r;
  w = qw;
}

uint64_t Quaternion::Pack64() const {
  Quaternion q = *this;
  q.Normalize();

  uint64_t code = 0;
  if (q.x < 0.0f) code |= 1u;
  if (q.y < 0.0f) code |= 2u;
  if (q.z < 0.0f) code |= 4u;
  if (q.w < 0.0f) code |= 8u;

  float oneMinusW = 1.0f - std::fabs(q.w);
  if (!(oneMinusW >= 0.0f)) oneMinusW = 0.0f;
  const uint64_t wcode =
      static_cast<uint64_t>(TruncLimited(std::sqrt(oneMinusW) * 4095.0f, 0, 4095));

  const Vector3 u = Vector3(std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)).Normalized();
  const Polar p = Vector3::ToPolar(u);
  const float phiDeg = std::fabs(p.mPhi) * kRadToDeg;
  const float thetaDeg = std::fabs(p.mTheta) * kRadToDeg;
  // The grid is numbered as in Pack32, but phi picks the row and theta the cell. With both 0, v =
  // 65534 and the index is 65534² = 4294705156, hence the 64-bit arithmetic.
  const int64_t v = 65534 - TruncLimited(static_cast<double>(phiDeg) / 90.0 * 65534.0, 0, 65534);
  const int64_t b =
      TruncLimited(static_cast<double>(2 * v) * static_cast<double>(thetaDeg) / 90.0, 0, 2 * v);
  const uint64_t index = static_cast<uint64_t>(v * v + b);

  // Bits 0-3 hold the four signs, 4-15 the w code, and the index starts at bit 16.
  return code | (wcode << 4) | (index << 16);
}

void Quaternion::Unpack64(uint64_t code) {
  const uint64_t wcode = (code >> 4) & 0xFFFu;
  const uint64_t index = code >> 16;

  const float c = static_cast<float>(wcode) * (1.0f / 4095.0f);
  const float qw = 1.0f - c * c;
  // A w code of 0 gives qw = 1 and m = 0, so the direction drops out without a special case.
  const float m = std::sqrt(1.0f - qw * qw);

  // Double is needed because the index approaches 2^32, beyond what a float holds exactly; a
  // rounded root could land in the wrong row.
  const double f = std::floor(std::sqrt(static_cast<double>(index)));
  const float elevation = static_cast<float>((65534.0 - f) / 65534.0 * 90.0) * kDegToRad;
  const float azimuth =
      (f > 0.0) ? static_cast<float>((static_cast<double>(index) - f * f) / (2.0 * f) * 90.0) * kDegToRad
                : 0.0f;
  const Vector3 dir = Polar(1.0f, azimuth, elevation).ToVector3() * m;

  x = (code & 1u) ? -dir.x : dir.x;
  y = (code & 2u) ? -dir.y : dir.y;
  z = (code & 4u) ? -dir.z : dir.z;
  w = (code & 8u) ? -qw : qw;
  Normalize();
}

// --- Text form and equivalence ------------------------------------------------------

bool Quaternion::IsEquivalent(const Quaternion& o) const {
  // Compares values, not rotations: q and -q differ here, and a NaN component makes even a value
  // unequal to itself.
  return x == o.x && y == o.y && z == o.z && w == o.w;
}

String Quaternion::ToString() const {
  const float v[4] = {x, y, z, w};
  return FormatFloatComponents(v, 4);
}

bool Quaternion::FromString(const char* text) {
  float v[4];
  // The parsed components are stored as they are, without normalising.
  ParseFloatComponents(text, v, 4);
  x = v[0];
  y = v[1];
  z = v[2];
  w = v[3];
  return true;
}
