/*
 * Implements the non-inline arithmetic, tolerance tests and text conversion of the vector types.
 * The tests are written as differences compared with zero, so a NaN falls to a chosen branch
 * instead of spreading. ToPolar and ToVector3 go through LengthOrOne and Quaternion, and the text
 * methods pass components through a local array in declaration order.
 */
#include "core/Vector.h"

#include <cmath>

#include "core/MathText.h"
#include "core/Quaternion.h"
#include "core/String.h"

float ClampFloat(float value, float min, float max) {
  // Written as differences so that a NaN value selects min.
  const float v = (value - min >= 0.0f) ? value : min;
  // Works on v, not value, so max is applied last: ClampFloat(5, 8, 3) raises 5 to 8, then answers
  // 3.
  return (v - max >= 0.0f) ? max : v;
}

// --- Vector2 -----------------------------------------------------------------

bool Vector2::IsEquivalent(const Vector2& other) const {
  // The limit applies to the squared distance, so two points count as equal when less than about
  // 0.001 apart.
  return (*this - other).LengthSquared() < 9.99999997e-07f;
}

String Vector2::ToString() const {
  const float v[2] = {x, y};
  return FormatFloatComponents(v, 2);
}

bool Vector2::FromString(const char* text) {
  float v[2];
  ParseFloatComponents(text, v, 2);
  x = v[0];
  y = v[1];
  return true;
}

// --- Vector3 -----------------------------------------------------------------

float Vector3::Length() const { return std::sqrt(LengthSquared()); }

float Vector3::LengthOrOne() const {
  const float s = LengthSquared();
  return (s - kNormalizeEpsilon >= 0.0f) ? std::sqrt(s) : 1.0f;
}

void Vector3::Normalize() {
  const float s = LengthSquared();
  if (s - kNormalizeEpsilon >= 0.0f) *this *= 1.0f / std::sqrt(s);
}

Vector3 Vector3::Normalized() const {
  Vector3 v = *this;
  v.Normalize();
  return v;
}

Polar Vector3::ToPolar(const Vector3& v) {
  // LengthOrOne keeps the divisions below finite: a zero vector gives mR 1 and both angles zero.
  const float r = v.LengthOrOne();
  Polar p;
  p.mR = r;
  p.mTheta = static_cast<float>(std::atan2(static_cast<double>(v.x / r), static_cast<double>(v.z / r)));
  p.mPhi = -std::asin(v.y / r);
  return p;
}

bool Vector3::IsEquivalent(const Vector3& other) const {
  return (*this - other).LengthSquared() < 9.99999994e-09f;
}

String Vector3::ToString() const {
  const float v[3] = {x, y, z};
  return FormatFloatComponents(v, 3);
}

bool Vector3::FromString(const char* text) {
  float v[3];
  ParseFloatComponents(text, v, 3);
  x = v[0];
  y = v[1];
  z = v[2];
  return true;
}

// --- Polar -------------------------------------------------------------------

Vector3 Polar::ToVector3() const {
  // Yaw about +y, elevation about -x (so a positive mPhi lifts the vector).
  Quaternion yaw(0.0f, std::sin(mTheta * 0.5f), 0.0f, std::cos(mTheta * 0.5f));
  Quaternion pitch(-std::sin(mPhi * 0.5f), 0.0f, 0.0f, std::cos(mPhi * 0.5f));
  yaw.Normalize();
  pitch.Normalize();
  // Pitch must come before yaw: the vector is lifted while it still lies along +z, then turned
  // about the vertical.
  const Vector3 lifted = Quaternion::RotateVector(Vector3(0.0f, 0.0f, mR), pitch);
  return Quaternion::RotateVector(lifted, yaw);
}

bool Polar::IsEquivalent(const Polar& o) const {
  // Angles are not wrapped, so -π and π count as different directions.
  const float e = 1e-6f;
  return mR >= o.mR - e && mR <= o.mR + e && mTheta >= o.mTheta - e && mTheta <= o.mTheta + e &&
         mPhi >= o.mPhi - e && mPhi <= o.mPhi + e;
}

String Polar::ToString() const {
  const float v[3] = {mR, mTheta, mPhi};
  return FormatFloatComponents(v, 3);
}

bool Polar::FromString(const char* text) {
  float v[3];
  ParseFloatComponents(text, v, 3);
  mR = v[0];
  mTheta = v[1];
  mPhi = v[2];
  return true;
}
