// IKMath: the small 3D math of the inverse-kinematics solver, all in 32-bit
// floats: 3-vectors, quaternions stored scalar first, 3x3 matrices stored by
// rows and rigid transforms (translation T, rotation Q). Kept apart from the
// engine's own math so that the solver's order of operations is its own.
//
// Plain values; any thread; nothing allocates or throws.
#pragma once

#include <cmath>

#include "core/Transform.h"

struct IKVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  constexpr IKVec3() = default;
  constexpr IKVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline IKVec3 operator+(const IKVec3& a, const IKVec3& b) { return IKVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline IKVec3 operator-(const IKVec3& a, const IKVec3& b) { return IKVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline IKVec3 operator*(float s, const IKVec3& a) { return IKVec3(s * a.x, s * a.y, s * a.z); }
inline float Dot(const IKVec3& a, const IKVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline IKVec3 Cross(const IKVec3& a, const IKVec3& b) {
  return IKVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const IKVec3& a) { return std::sqrt(Dot(a, a)); }
// A zero vector stays zero.
inline IKVec3 Normalize(const IKVec3& a) {
  const float l = Length(a);
  return l > 0.0f ? IKVec3(a.x / l, a.y / l, a.z / l) : a;
}

struct IKQuat {
  float s = 1.0f;   // scalar part
  IKVec3 v;         // vector part
  constexpr IKQuat() = default;
  constexpr IKQuat(float s_, const IKVec3& v_) : s(s_), v(v_) {}
};

// (a, u)(b, w) = (ab - u.w, aw + bu + u x w)
inline IKQuat operator*(const IKQuat& p, const IKQuat& q) {
  return IKQuat(p.s * q.s - Dot(p.v, q.v), q.s * p.v + p.s * q.v + Cross(p.v, q.v));
}
inline IKQuat Conj(const IKQuat& q) { return IKQuat(q.s, IKVec3(-q.v.x, -q.v.y, -q.v.z)); }
// q (0, v) conj(q)
inline IKVec3 Rotate(const IKQuat& q, const IKVec3& a) { return (q * IKQuat(0.0f, a) * Conj(q)).v; }

struct IKMat3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows
};

inline IKMat3 operator*(const IKMat3& a, const IKMat3& b) {
  IKMat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
inline IKVec3 operator*(const IKMat3& a, const IKVec3& v) {
  return IKVec3(a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
                a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z);
}
inline IKMat3 RotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  IKMat3 r;
  r.m[0][0] = c; r.m[0][1] = -s; r.m[1][0] = s; r.m[1][1] = c;
  return r;
}
inline IKMat3 RotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  IKMat3 r;
  r.m[0][0] = c; r.m[0][2] = s; r.m[2][0] = -s; r.m[2][2] = c;
  return r;
}
// Rodrigues' formula about a normalised axis (a zero axis gives the identity).
IKMat3 RotationAxisAngle(const IKVec3& axis, float angle);
// The trace method: from the trace when it is at least 0, else from the
// largest diagonal element.
IKQuat QuatFromMatrix(const IKMat3& m);

struct IKRigid {
  IKVec3 T;
  IKQuat Q;
};

// a after b: (a.Q rotates b.T + a.T, a.Q b.Q)
inline IKRigid Compose(const IKRigid& a, const IKRigid& b) { return IKRigid{Rotate(a.Q, b.T) + a.T, a.Q * b.Q}; }
inline IKVec3 MapPoint(const IKRigid& a, const IKVec3& p) { return Rotate(a.Q, p) + a.T; }

inline IKVec3 ToIK(const Vector3& v) { return IKVec3(v.x, v.y, v.z); }
inline Vector3 FromIK(const IKVec3& v) { return Vector3(v.x, v.y, v.z); }
inline IKQuat ToIK(const Quaternion& q) { return IKQuat(q.w, IKVec3(q.x, q.y, q.z)); }
inline Quaternion FromIK(const IKQuat& q) { return Quaternion(q.v.x, q.v.y, q.v.z, q.s); }
inline IKRigid ToIK(const Transform& t) { return IKRigid{ToIK(t.mTrans), ToIK(t.mRot)}; }
inline Transform FromIK(const IKRigid& r) { return Transform(FromIK(r.Q), FromIK(r.T)); }
