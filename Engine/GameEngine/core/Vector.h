// Vector2, Vector3, Polar and ClampFloat: the engine's plain float vectors.
//
// Values are copied freely and own nothing; any thread may use its own values.
// Nothing here allocates, locks or throws.
//
// Conventions shared by all math types: single-precision floats, angles in
// radians, vectors are rows (a point p is transformed as p·M), right-handed
// frame with +y up and +z forward. Normalising leaves a vector whose squared
// length is below 1e-20 unchanged.
#pragma once

#include <cstdint>

class String;
struct Polar;

// Selection helper used throughout: (a - b >= 0) ? x : y takes y for NaN.
// value is first raised to min, then lowered to max; max wins when min > max.
float ClampFloat(float value, float min, float max);

// Squared-length threshold below which a vector counts as having no direction.
inline constexpr float kNormalizeEpsilon = 1e-20f;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;  // IEEE, per component

  float LengthSquared() const { return x * x + y * y; }

  bool IsEquivalent(const Vector2& other) const;   // squared distance < 1e-6
  String ToString() const;                         // "%f,%f"
  bool FromString(const char* text);               // comma rule (MathText.h); always true
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;  // IEEE, per component

  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const;                            // plain square root of LengthSquared
  float LengthOrOne() const;                       // √s, or 1 when s < 1e-20
  void Normalize();                                // unchanged when s < 1e-20
  Vector3 Normalized() const;                      // copy, same rule

  static Polar ToPolar(const Vector3& v);          // length, yaw (atan2(x, z)), pitch (-asin(y))

  bool IsEquivalent(const Vector3& other) const;   // squared distance < 1e-8
  String ToString() const;                         // "%f,%f,%f"
  bool FromString(const char* text);               // comma rule (MathText.h); always true
};

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A length and two angles in radians: mTheta is the yaw about +y, mPhi the
// angle against the horizontal plane (see ToVector3 and Vector3::ToPolar for
// the sign of each direction).
struct Polar {
  float mR = 1.0f;
  float mTheta = 0.0f;
  float mPhi = 0.0f;

  constexpr Polar() = default;
  constexpr Polar(float r, float theta, float phi) : mR(r), mTheta(theta), mPhi(phi) {}

  // (r·cos φ·sin θ, r·sin φ, r·cos φ·cos θ): mPhi read as an elevation
  // (positive above), the opposite sign of Vector3::ToPolar.
  Vector3 ToVector3() const;

  bool IsEquivalent(const Polar& other) const;     // each component within ±1e-6
  String ToString() const;                         // "%f,%f,%f"
  bool FromString(const char* text);               // comma rule (MathText.h); always true
};
