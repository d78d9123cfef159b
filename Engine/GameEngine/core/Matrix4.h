// Matrix4: the engine's 4x4 float matrix, and its builders.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws.
//
// Row-major: m[r][c]. Vectors are rows multiplied on the left, so a point
// (x, y, z) becomes (x, y, z, 1)·M; the translation is row 3 and affine
// matrices have column 3 = (0, 0, 0, 1). A·B applies A first, then B.
// Every builder writes all sixteen elements; entries not named are 0.
#pragma once

#include "core/Quaternion.h"
#include "core/Vector.h"

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // identity

  constexpr Matrix4() = default;
  constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                    float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                    float m32, float m33)
      : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

  void SetIdentity();
  void SetZero();

  Matrix4 operator*(const Matrix4& b) const;       // this·B: this applies first
  Matrix4& operator*=(const Matrix4& b);           // this = this·B
  Matrix4 operator/(const Matrix4& b) const;       // this·Inverse(B)
  Matrix4& operator/=(const Matrix4& b);
  Matrix4 operator+(const Matrix4& b) const;       // element by element
  Matrix4 operator-(const Matrix4& b) const;
  Matrix4 operator*(float s) const;
  Matrix4& operator+=(const Matrix4& b);
  Matrix4& operator-=(const Matrix4& b);
  Matrix4& operator*=(float s);

  Matrix4 Transpose() const;
  float Determinant() const;
  Matrix4 Inverse() const;                         // adjugate / det; identity when det == 0
  Matrix4 InverseUniformScale() const;             // rotation, uniform scale and translation only
  bool IsIdentity(float e) const;                  // every |element - identity| < e
};

// (x, y, z, 1)·M without the last column (rotation rows and translation).
inline Vector3 TransformPoint(const Matrix4& a, const Vector3& p) {
  return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
          p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
          p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}
// (x, y, z)·the upper 3x3.
inline Vector3 TransformDirection(const Matrix4& a, const Vector3& v) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0],
          v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

// --- Builders ---------------------------------------------------------------------------
Matrix4 MatrixScalingUniform(float s);
Matrix4 MatrixScaling(float sx, float sy, float sz);
Matrix4 MatrixTranslation(const Vector3& t);
Matrix4 MatrixScalingTranslation(const Vector3& s, const Vector3& t);
Matrix4 MatrixRotationQuaternion(const Quaternion& q);  // v·M == RotateVector(v, q)
Matrix4 MatrixRotationTranslation(const Quaternion& q, const Vector3& t);
Matrix4 MatrixUniformScaleRotationTranslation(float s, const Quaternion& q, const Vector3& t);
Matrix4 MatrixScaleRotationTranslation(const Vector3& s, const Quaternion& q, const Vector3& t);
Matrix4 MatrixRotationHalfTurnY(const Quaternion& q);  // half turn about +y first, then q
Matrix4 MatrixUprightBasis(const Quaternion& q);       // q turned only about world +y
Matrix4 MatrixBasisFromRotations(const Quaternion& q1, const Quaternion& q2);

// View matrices: left-handed looks along at - eye, right-handed along eye - at
// (the camera's form).
Matrix4 MatrixLookAt(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix4 MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up);

// Projections; depth runs from 0 at the near plane to 1 at the far plane.
Matrix4 MatrixPerspective(float w, float h, float zn, float zf);
Matrix4 MatrixPerspectiveRH(float w, float h, float zn, float zf);
Matrix4 MatrixPerspectiveFov(float fovy, float aspect, float zn, float zf);
Matrix4 MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf);
Matrix4 MatrixOrtho(float w, float h, float zn, float zf);
Matrix4 MatrixOrthoRH(float w, float h, float zn, float zf);
Matrix4 MatrixOrthoOffCenter(float l, float r, float b, float t, float zn, float zf);
Matrix4 MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf);

// Gauss-Jordan elimination with full pivoting; identity for a singular matrix.
Matrix4 MatrixInverseGaussJordan(const Matrix4& a);
