/*
 * Does 4x4 float matrix arithmetic and builds transform, view and projection matrices for row
 * vectors: a point is multiplied from the left, translation sits in row 3, and in a product the
 * left factor acts first. A default-built Matrix4 is the identity, so builders that need other
 * diagonal values start from a zeroed matrix instead. The determinant and the general inverse
 * share one set of 2x2 minors, while a separate Gauss-Jordan routine reaches the inverse by
 * elimination. Both of these inverses answer the identity for a singular matrix, so a caller
 * cannot tell that case from the result alone. The projections map the near plane to depth 0 and
 * the far plane to depth 1.
 */
#include "core/Matrix4.h"

#include <cmath>
#include <utility>

namespace {

Matrix4 Zero() {
  Matrix4 r;
  r.SetZero();
  return r;
}

// Overwrites the whole of row 3, so it suits only matrices with no translation or projection terms
// there yet.
void SetRow3(Matrix4& a, const Vector3& t) {
  a.m[3][0] = t.x;
  a.m[3][1] = t.y;
  a.m[3][2] = t.z;
  a.m[3][3] = 1.0f;
}

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c) from which both the
// determinant and the adjugate are built.
struct Minors {
  // Both arrays go through the column pairs in the order 01, 02, 03, 12, 13, 23, so s[i] and c[5 -
  // i] cover complementary columns.
  float s[6];
  float c[6];
};

Minors ComputeMinors(const Matrix4& a) {
  const auto& m = a.m;
  Minors r;
  r.s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  r.s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  r.s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  r.s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  r.s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  r.s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  r.c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  r.c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  r.c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  r.c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  r.c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  r.c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  return r;
}

// Laplace expansion along rows 0-1: each minor of the upper rows times the complementary minor of
// the lower rows, with signs + - + + - +. For the identity only s[0] and c[5] are nonzero, which
// gives 1.
float DeterminantFromMinors(const Minors& n) {
  return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
         n.s[5] * n.c[0];
}

// Rows built from x, y and z axes of a view frame and the eye position.
Matrix4 ViewFromAxes(const Vector3& xaxis, const Vector3& yaxis, const Vector3& zaxis,
                     const Vector3& eye) {
  // The axes fill the columns, which transposes, and so inverts, the rotation for orthonormal
  // axes. The dot products in row 3 then bring the eye to the origin: eye (0, 0, -5) with
  // unmodified world axes gives row 3 = (0, 0, 5, 1), so the world origin lands at view z = 5.
  return Matrix4(xaxis.x, yaxis.x, zaxis.x, 0.0f,  //
                 xaxis.y, yaxis.y, zaxis.y, 0.0f,  //
                 xaxis.z, yaxis.z, zaxis.z, 0.0f,  //
                 -Dot(xaxis, eye), -Dot(yaxis, eye), -Dot(zaxis, eye), 1.0f);
}

// The direction must be nonzero and not parallel to up, or the cross product leaves no x axis. The
// y axis needs no normalizing because z and x are already perpendicular unit vectors.
Matrix4 LookAlong(const Vector3& eye, const Vector3& zaxisRaw, const Vector3& up) {
  const Vector3 zaxis = zaxisRaw.Normalized();
  const Vector3 xaxis = Cross(up, zaxis).Normalized();
  const Vector3 yaxis = Cross(zaxis, xaxis);
  return ViewFromAxes(xaxis, yaxis, zaxis, eye);
}

Matrix4 BasisRows(const Vector3& r0, const Vector3& r1, const Vector3& r2) {
  return Matrix4(r0.x, r0.y, r0.z, 0.0f,  //
                 r1.x, r1.y, r1.z, 0.0f,  //
                 r2.x, r2.y, r2.z, 0.0f,  //
                 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

// --- Matrix4 -------------------------------------------------------------------------

void Matrix4::SetIdentity() { *this = Matrix4(); }

void Matrix4::SetZero() {
  for (auto& row : m)
    for (float& e : row) e = 0.0f;
}

// The product is gathered in a local matrix, so operator*= can assign it back even when both
// operands are the same object.
Matrix4 Matrix4::operator*(const Matrix4& b) const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    const float a0 = m[i][0], a1 = m[i][1], a2 = m[i][2], a3 = m[i][3];
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j] + a3 * b.m[3][j];
  }
  return r;
}

Matrix4& Matrix4::operator*=(const Matrix4& b) { return *this = *this * b; }
// Multiplies by the inverse on the right. A singular b has the identity as its inverse here, so
// the quotient is then the left operand unchanged.
Matrix4 Matrix4::operator/(const Matrix4& b) const { return *this * b.Inverse(); }
Matrix4& Matrix4::operator/=(const Matrix4& b) { return *this = *this / b; }

Matrix4 Matrix4::operator+(const Matrix4& b) const {
  Matrix4 r = *this;
  return r += b;
}

Matrix4 Matrix4::operator-(const Matrix4& b) const {
  Matrix4 r = *this;
  return r -= b;
}

Matrix4 Matrix4::operator*(float s) const {
  Matrix4 r = *this;
  return r *= s;
}

Matrix4& Matrix4::operator+=(const Matrix4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] += b.m[i][j];
  return *this;
}

Matrix4& Matrix4::operator-=(const Matrix4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] -= b.m[i][j];
  return *this;
}

Matrix4& Matrix4::operator*=(float s) {
  for (auto& row : m)
    for (float& e : row) e *= s;
  return *this;
}

Matrix4 Matrix4::Transpose() const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  return r;
}

float Matrix4::Determinant() const { return DeterminantFromMinors(ComputeMinors(*this)); }

// Adjugate divided by the determinant. For a diagonal of 2, 4, 8, 1 the determinant is 64 and the
// first element is 4 * 8 / 64 = 0.5.
Matrix4 Matrix4::Inverse() const {
  const Minors n = ComputeMinors(*this);
  const float det = DeterminantFromMinors(n);
  // Only an exact zero counts as singular; a tiny determinant goes on and yields very large
  // elements.
  if (det == 0.0f) return Matrix4();
  const float k = 1.0f / det;
  const float* s = n.s;
  const float* c = n.c;
  const auto& a = m;
  return Matrix4((a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3]) * k,
                 (-a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3]) * k,
                 (a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3]) * k,
                 (-a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3]) * k,

                 (-a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1]) * k,
                 (a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1]) * k,
                 (-a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1]) * k,
                 (a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1]) * k,

                 (a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0]) * k,
                 (-a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0]) * k,
                 (a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0]) * k,
                 (-a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0]) * k,

                 (-a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0]) * k,
                 (a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0]) * k,
                 (-a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0]) * k,
                 (a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0]) * k);
}

// Valid only for a rotation times one nonzero uniform scale plus a translation, with column 3
// equal to (0, 0, 0, 1). The inverse of the 3x3 part is then its transpose over the squared scale,
// which is read from row 0 alone. With scale 2, no rotation and translation (6, 0, 0), k is 0.25,
// the diagonal becomes 0.5 and the new translation is -12 * 0.25 = -3.
Matrix4 Matrix4::InverseUniformScale() const {
  const float k = 1.0f / (m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
  Matrix4 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i] * k;
  const Vector3 t(m[3][0], m[3][1], m[3][2]);
  for (int i = 0; i < 3; ++i) r.m[3][i] = -Dot(t, Vector3(m[i][0], m[i][1], m[i][2])) * k;
  return r;  // column 3 stays (0, 0, 0, 1) from the identity
}

// The comparison is strict and negated: a NaN element answers false, and so does a tolerance of 0,
// even for an exact identity.
bool Matrix4::IsIdentity(float e) const {
  const Matrix4 id;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(m[i][j] - id.m[i][j]) < e)) return false;
  return true;
}

// --- Builders ---------------------------------------------------------------------------

Matrix4 MatrixScalingUniform(float s) { return MatrixScaling(s, s, s); }

Matrix4 MatrixScaling(float sx, float sy, float sz) {
  Matrix4 r = Zero();
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  r.m[3][3] = 1.0f;
  return r;
}

Matrix4 MatrixTranslation(const Vector3& t) {
  Matrix4 r;
  SetRow3(r, t);
  return r;
}

Matrix4 MatrixScalingTranslation(const Vector3& s, const Vector3& t) {
  Matrix4 r = MatrixScaling(s.x, s.y, s.z);
  SetRow3(r, t);
  return r;
}

// Expects a unit quaternion, as nothing here normalizes it. A quarter turn about y (y = w =
// 0.7071) makes row 2 (1, 0, 0), so +z turns to +x.
Matrix4 MatrixRotationQuaternion(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return Matrix4(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z,
                 2.0f * x * z - 2.0f * w * y, 0.0f,  //
                 2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z,
                 2.0f * y * z + 2.0f * w * x, 0.0f,  //
                 2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x,
                 1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f,  //
                 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix4 MatrixRotationTranslation(const Quaternion& q, const Vector3& t) {
  Matrix4 r = MatrixRotationQuaternion(q);
  SetRow3(r, t);
  return r;
}

// Scale acts first, then rotation. The product's row 3 is still (0, 0, 0, 1), so adding t there
// leaves the translation neither scaled nor rotated.
Matrix4 MatrixUniformScaleRotationTranslation(float s, const Quaternion& q, const Vector3& t) {
  Matrix4 r = MatrixScalingUniform(s) * MatrixRotationQuaternion(q);
  r.m[3][0] += t.x;
  r.m[3][1] += t.y;
  r.m[3][2] += t.z;
  return r;
}

// Each scale factor multiplies one row of the rotation, so it stretches along the object's own
// axes before the turn. With unequal factors InverseUniformScale does not apply to the result.
Matrix4 MatrixScaleRotationTranslation(const Vector3& s, const Quaternion& q, const Vector3& t) {
  Matrix4 r = MatrixScaling(s.x, s.y, s.z) * MatrixRotationQuaternion(q);
  r.m[3][0] += t.x;
  r.m[3][1] += t.y;
  r.m[3][2] += t.z;
  return r;
}

Matrix4 MatrixRotationHalfTurnY(const Quaternion& q) {
  return MatrixRotationQuaternion(q * QuaternionHalfTurnY);
}

Matrix4 MatrixUprightBasis(const Quaternion& q) {
  const Vector3 f = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), q);
  const Vector3 u = Quaternion::RotateVector(Vector3(0.0f, 1.0f, 0.0f), q);
  const Vector3 right = Cross(f, u).Normalized();
  const Vector3 worldUp(0.0f, 1.0f, 0.0f);
  // Row 1 is fixed to world up, whatever the tilt of q. Row 2 is normalized because a rolled q
  // leaves right off the horizontal, making the cross product shorter than 1. An identity q gives
  // the diagonal -1, 1, -1, not the identity.
  return BasisRows(right, worldUp, Cross(right, worldUp).Normalized());
}

// Row 1 keeps the up vector of q2 exactly, while the forward vector of q1 only picks the side; the
// two must not be parallel. Row 2 is derived again to be perpendicular and points away from that
// forward vector.
Matrix4 MatrixBasisFromRotations(const Quaternion& q1, const Quaternion& q2) {
  const Vector3 f = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), q1);
  const Vector3 u = Quaternion::RotateVector(Vector3(0.0f, 1.0f, 0.0f), q2);
  const Vector3 right = Cross(f, u).Normalized();
  return BasisRows(right, u, Cross(right, u).Normalized());
}

Matrix4 MatrixLookAt(const Vector3& eye, const Vector3& at, const Vector3& up) {
  return LookAlong(eye, at - eye, up);
}

// The z axis runs from the target back to the eye, so what lies ahead has negative view z, as the
// RH projections expect.
Matrix4 MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  return LookAlong(eye, eye - at, up);
}

// w and h are the view's size at the near plane. The 1 in m[2][3] copies view z into the output w
// for the divide: with zn = 1 and zf = 5, z = 1 gives 0 / 1 = 0 and z = 5 gives 5 / 5 = 1.
Matrix4 MatrixPerspective(float w, float h, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f * zn / w;
  r.m[1][1] = 2.0f * zn / h;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

Matrix4 MatrixPerspectiveRH(float w, float h, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f * zn / w;
  r.m[1][1] = 2.0f * zn / h;
  r.m[2][2] = zf / (zn - zf);
  // Output w becomes -z, which is positive for points ahead of a view that looks along negative z.
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// fovy is the full vertical angle in radians, and aspect is width over height. An angle of 90
// degrees gives a y scale of 1, and an aspect of 2 then gives an x scale of 0.5.
Matrix4 MatrixPerspectiveFov(float fovy, float aspect, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[1][1] = 1.0f / std::tan(fovy * 0.5f);
  r.m[0][0] = r.m[1][1] / aspect;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

Matrix4 MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[1][1] = 1.0f / std::tan(fovy * 0.5f);
  r.m[0][0] = r.m[1][1] / aspect;
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// Output w stays 1, so depth is linear: with zn = 1 and zf = 5, z = 3 gives 0.5.
Matrix4 MatrixOrtho(float w, float h, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f / w;
  r.m[1][1] = 2.0f / h;
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][2] = -zn / (zf - zn);
  r.m[3][3] = 1.0f;
  return r;
}

Matrix4 MatrixOrthoRH(float w, float h, float zn, float zf) {
  Matrix4 r = Zero();
  r.m[0][0] = 2.0f / w;
  r.m[1][1] = 2.0f / h;
  r.m[2][2] = 1.0f / (zn - zf);
  r.m[3][2] = zn / (zn - zf);
  r.m[3][3] = 1.0f;
  return r;
}

// Maps l..r and b..t each to -1..1. With l = 0 and r = 800, the x scale is 0.0025 and the offset
// -1. Passing b greater than t turns the y axis over.
Matrix4 MatrixOrthoOffCenter(float l, float r, float b, float t, float zn, float zf) {
  Matrix4 o = Zero();
  o.m[0][0] = 2.0f / (r - l);
  o.m[1][1] = 2.0f / (t - b);
  o.m[2][2] = 1.0f / (zf - zn);
  o.m[3][0] = -(l + r) / (r - l);
  o.m[3][1] = -(t + b) / (t - b);
  o.m[3][2] = -zn / (zf - zn);
  o.m[3][3] = 1.0f;
  return o;
}

Matrix4 MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
  Matrix4 o = Zero();
  o.m[0][0] = 2.0f / (r - l);
  o.m[1][1] = 2.0f / (t - b);
  o.m[2][2] = 1.0f / (zn - zf);
  o.m[3][0] = -(l + r) / (r - l);
  o.m[3][1] = -(t + b) / (t - b);
  o.m[3][2] = zn / (zn - zf);
  o.m[3][3] = 1.0f;
  return o;
}

// Inverts in place: each pass reduces one column and stores the inverse's values in the room this
// frees, so no second matrix is needed.
Matrix4 MatrixInverseGaussJordan(const Matrix4& src) {
  Matrix4 a = src;
  int indxr[4], indxc[4];
  int ipiv[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // Full pivoting: the largest remaining element; a later equal one wins.
    float big = 0.0f;
    int irow = -1, icol = -1;
    for (int j = 0; j < 4; ++j) {
      // A used pivot has been swapped onto the diagonal, so one ipiv entry marks both its row and
      // its column as done.
      if (ipiv[j] == 1) continue;
      for (int k = 0; k < 4; ++k) {
        if (ipiv[k] != 0) continue;
        // Equality lets a zero element qualify, so an all-zero remainder still yields a candidate
        // and is caught by the pivot test below.
        if (std::fabs(a.m[j][k]) >= big) {
          big = std::fabs(a.m[j][k]);
          irow = j;
          icol = k;
        }
      }
    }
    // No candidate at all happens only with NaN elements.
    if (icol < 0) return Matrix4();
    if (++ipiv[icol] > 1) return Matrix4();
    if (irow != icol)
      for (int l = 0; l < 4; ++l) std::swap(a.m[irow][l], a.m[icol][l]);
    indxr[i] = irow;
    indxc[i] = icol;
    if (a.m[icol][icol] == 0.0f) return Matrix4();
    const float pivinv = 1.0f / a.m[icol][icol];
    // The 1 stands for the identity's element and must be set before the row is scaled: a pivot of
    // 4 ends as 0.25, not 1.
    a.m[icol][icol] = 1.0f;
    for (int l = 0; l < 4; ++l) a.m[icol][l] *= pivinv;
    for (int ll = 0; ll < 4; ++ll) {
      if (ll == icol) continue;
      const float dum = a.m[ll][icol];
      // Cleared after its value is saved in dum, so the subtraction leaves the inverse's element
      // here.
      a.m[ll][icol] = 0.0f;
      for (int l = 0; l < 4; ++l) a.m[ll][l] -= a.m[icol][l] * dum;
    }
  }
  // Row swaps made on the way in become column swaps of the inverse, undone last to first because
  // later swaps were made on top of earlier ones.
  for (int l = 3; l >= 0; --l) {
    if (indxr[l] != indxc[l])
      for (int k = 0; k < 4; ++k) std::swap(a.m[k][indxr[l]], a.m[k][indxc[l]]);
  }
  return a;
}
