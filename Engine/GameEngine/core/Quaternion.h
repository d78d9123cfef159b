// Quaternion: the engine's rotation type, (x, y, z, w) with w the scalar part.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws.
//
// Hamilton product: a * b rotates by b first, then by a. Rotations are
// right-handed (a quarter turn about +z carries +x to +y); +y is up and +z
// forward. q and -q are the same rotation. Operations that need a unit
// quaternion take their input as unit and do not normalise it unless said.
#pragma once

#include <cstdint>

#include "core/Vector.h"

class String;

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;                // identity
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  Quaternion operator*(const Quaternion& b) const;  // Hamilton product this ⊗ b
  constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
  constexpr bool operator==(const Quaternion&) const = default;  // IEEE, per component
  constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }  // inverse of a unit value

  float LengthSquared() const { return x * x + y * y + z * z + w * w; }
  void Normalize();                                // identity when squared length < 1e-20

  // --- Rotating and interpolating ---------------------------------------------
  static Vector3 RotateVector(const Vector3& v, const Quaternion& q);  // q taken as unit
  Quaternion Slerp(const Quaternion& q1, float t) const;  // Slerp(*this, q1, t)
  // Catmull-Rom rotation between k1 (t = 0) and k2 (t = 1); t clamped to [0, 1].
  static Quaternion InterpolateThree(const Quaternion& k0, const Quaternion& k1,
                                     const Quaternion& k2, const Quaternion& k3, float t);

  // --- Euler angles, directions, axis-angle ------------------------------------
  void SetEuler(float x, float y, float z);        // qz(z) ⊗ qy(y) ⊗ qx(x), normalised
  void GetEuler(float* x, float* y, float* z) const;  // as Ry(y)·Rz(z)·Rx(x)
  void SetDirection(const Vector3& d);             // faces d when |d| ≈ 1, else unchanged
  bool IsNormalized() const;                       // length in [0.95, 1.05]
  void GetAxisAngle(Vector3* axis, float* angle) const;
  void SetRotationVector(const Vector3& v);        // axis·angle form
  Vector3 GetRotationVector() const;

  // --- Packed forms ----------------------------------------------------------------
  uint32_t Pack32();                               // normalises this, then packs (w >= 0 form)
  void Unpack32(uint32_t code);
  uint64_t Pack64() const;                         // keeps the sign of w
  void Unpack64(uint64_t code);

  // --- Text form and equivalence -----------------------------------------------------
  bool IsEquivalent(const Quaternion& other) const;  // all four components equal
  String ToString() const;                         // "%f,%f,%f,%f" (x, y, z, w)
  bool FromString(const char* text);               // comma rule (MathText.h); always true
};

// The two hot operations are inline so that callers in other files can
// schedule them with their own arithmetic.
inline Quaternion Quaternion::operator*(const Quaternion& b) const {
  // (a.w·b.v + b.w·a.v + a.v × b.v, a.w·b.w - a.v·b.v)
  return Quaternion(w * b.x + b.w * x + (y * b.z - z * b.y),
                    w * b.y + b.w * y + (z * b.x - x * b.z),
                    w * b.z + b.w * z + (x * b.y - y * b.x),
                    w * b.w - (x * b.x + y * b.y + z * b.z));
}

inline Vector3 Quaternion::RotateVector(const Vector3& v, const Quaternion& q) {
  const Vector3 u(q.x, q.y, q.z);
  const Vector3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

inline float Dot(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Spherical interpolation along the shorter arc; t is not clamped and the
// result is not normalised. Linear weights 1 - t, t when the keys are within
// 1e-6 of each other.
Quaternion Slerp(const Quaternion& q0, const Quaternion& q1, float t);

// False when one of the axes -x, +y, +z turns by more than 89 degrees between
// q0 and q1.
bool QuaternionsRoughlyAligned(const Quaternion& q0, const Quaternion& q1);
// The same with the limit 0.015·k degrees.
bool QuaternionsAlignedWithin(const Quaternion& q0, const Quaternion& q1, float k);

// Constant rotations built before the program's entry.
extern const Quaternion QuaternionHalfTurnY;        // half turn about +y
extern const Quaternion QuaternionQuarterTurnX;     // +90 degrees about +x
extern const Quaternion QuaternionQuarterTurnNegX;  // -90 degrees about +x
