/*
 * Checks Matrix4 and its builders under one convention: vectors are rows on the left of the
 * matrix, and translation sits in row 3. The first test pins that convention with hand-worked
 * points, and the later ones lean on it when they compare a builder with a product of simpler
 * matrices or with Quaternion::RotateVector. Inverses are checked by multiplying back and by
 * comparing two separate routes. A tolerance of 0 marks results that must agree element by
 * element, while the other tolerances leave room for float rounding. The constant matrices are
 * shared by several tests, which change only copies of them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "core/Matrix4.h"
#include "core/Quaternion.h"

namespace {

// (x, y, z, w)·M as a full four-vector product.
void RowTimes(const float in[4], const Matrix4& a, float out[4]) {
  // Each out[c] needs all four inputs, so in and out must be different arrays.
  for (int c = 0; c < 4; ++c)
    out[c] = in[0] * a.m[0][c] + in[1] * a.m[1][c] + in[2] * a.m[2][c] + in[3] * a.m[3][c];
}

// Depth of a point after projection and the divide by w.
float ProjectedDepth(const Matrix4& proj, float z) {
  // The w of 1 makes this a point on the z axis. A perspective matrix moves z or -z into the
  // resulting w, so callers must not pass a z of 0 with one.
  const float p[4] = {0, 0, z, 1};
  float out[4];
  RowTimes(p, proj, out);
  return out[2] / out[3];
}

::testing::AssertionResult MatricesNear(const Matrix4& a, const Matrix4& b, float tol) {
  // The test is written as not (difference <= tol) so that a NaN element counts as a mismatch;
  // difference > tol would let it through.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
        return ::testing::AssertionFailure() << "element [" << i << "][" << j << "]: " << a.m[i][j]
                                             << " vs " << b.m[i][j];
  return ::testing::AssertionSuccess();
}

// Affine: the last column is 0, 0, 0, 1, and the bottom row is a translation.
const Matrix4 kGeneral(2, 1, 0, 0,   //
                       0, 3, 1, 0,   //
                       1, 0, 4, 0,   //
                       5, -2, 7, 1);
// The last column is not 0, 0, 0, 1, so a shortcut that holds only for affine matrices would show
// up here.
const Matrix4 kDense(4, 7, 2, 3,   //
                     0, 5, 0, 1,   //
                     1, 2, 8, 6,   //
                     3, 0, 1, 9);

}  // namespace

TEST(MathMatrix, RowVectorsAndProductOrder) {
  const float p[4] = {1, 2, 3, 1};
  float out[4];
  RowTimes(p, MatrixTranslation(Vector3(5, 0, 0)), out);
  EXPECT_EQ(out[0], 6.0f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
  EXPECT_EQ(out[3], 1.0f);
  EXPECT_VEC3_NEAR(TransformPoint(MatrixTranslation(Vector3(5, 0, 0)), Vector3(1, 2, 3)), 6, 2, 3, 0);
  // A direction skips row 3, so the same translation leaves it alone.
  EXPECT_VEC3_NEAR(TransformDirection(MatrixTranslation(Vector3(5, 0, 0)), Vector3(1, 2, 3)), 1, 2, 3, 0);

  // Fixes the sense of rotation: a positive quarter turn about z takes +x to +y.
  const Quaternion rz = AxisAngle(0, 0, 1, 1.5707964f);
  EXPECT_VEC3_NEAR(TransformPoint(MatrixRotationQuaternion(rz), Vector3(1, 0, 0)), 0, 1, 0, 1e-6f);

  // A·B applies A first.
  const Matrix4 t = MatrixTranslation(Vector3(1, 0, 0));
  const Matrix4 r = MatrixRotationQuaternion(rz);
  // Moving first gives (2, 0, 0), which then turns to (0, 2, 0). In the other order (1, 0, 0)
  // turns to (0, 1, 0) and then moves to (1, 1, 0).
  EXPECT_VEC3_NEAR(TransformPoint(t * r, Vector3(1, 0, 0)), 0, 2, 0, 1e-6f);
  EXPECT_VEC3_NEAR(TransformPoint(r * t, Vector3(1, 0, 0)), 1, 1, 0, 1e-6f);
  Matrix4 inPlace = t;
  inPlace *= r;
  EXPECT_TRUE(MatricesNear(inPlace, t * r, 0));
}

TEST(MathMatrix, RotationMatchesRotateVector) {
  // The slanted axis (0.48, 0.6, 0.64) has length 1, as 0.2304 + 0.36 + 0.4096 = 1, which
  // AxisAngle needs.
  const Quaternion rotations[] = {
      AxisAngle(0, 1, 0, 0.7f),
      AxisAngle(1, 0, 0, -2.1f),
      AxisAngle(0.48f, 0.6f, 0.64f, 1.3f),
      QuaternionHalfTurnY,
      QuaternionQuarterTurnX,
  };
  const Vector3 vectors[] = {{1, 0, 0}, {0, 1, 0}, {0.3f, -2, 5}};
  for (const Quaternion& q : rotations) {
    const Matrix4 m = MatrixRotationQuaternion(q);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
    for (const Vector3& v : vectors) {
      const Vector3 expected = Quaternion::RotateVector(v, q);
      EXPECT_VEC3_NEAR(TransformPoint(m, v), expected.x, expected.y, expected.z, 2e-6f);
    }
  }
}

TEST(MathMatrix, CompositeBuilders) {
  const Quaternion q = AxisAngle(0.48f, 0.6f, 0.64f, 1.3f);
  const Vector3 s(2, 3, 4), t(-1, 5, 0.5f);

  Matrix4 srt = MatrixScaling(s.x, s.y, s.z) * MatrixRotationQuaternion(q);
  // Writing t straight into row 3 leaves it unscaled and unrotated, so the builder must scale,
  // then rotate, then move.
  srt.m[3][0] = t.x;
  srt.m[3][1] = t.y;
  srt.m[3][2] = t.z;
  EXPECT_TRUE(MatricesNear(MatrixScaleRotationTranslation(s, q, t), srt, 0));

  Matrix4 urt = MatrixScalingUniform(2) * MatrixRotationQuaternion(q);
  urt.m[3][0] = t.x;
  urt.m[3][1] = t.y;
  urt.m[3][2] = t.z;
  EXPECT_TRUE(MatricesNear(MatrixUniformScaleRotationTranslation(2, q, t), urt, 0));

  EXPECT_TRUE(MatricesNear(MatrixScalingTranslation(s, t),
                           Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, -1, 5, 0.5f, 1), 0));
  // The translation comes last in the builder, so multiplying by -t on the right cancels it and
  // leaves the bare rotation.
  EXPECT_TRUE(MatricesNear(MatrixRotationTranslation(q, t) * MatrixTranslation(-t),
                           MatrixRotationQuaternion(q), 1e-6f));

  // The half turn about +y comes first, then q.
  const Matrix4 h = MatrixRotationHalfTurnY(q);
  // The half turn takes (0, 0, 1) to (0, 0, -1), and that is the vector q then rotates.
  const Vector3 expected = Quaternion::RotateVector(Vector3(0, 0, -1), q);
  EXPECT_VEC3_NEAR(TransformPoint(h, Vector3(0, 0, 1)), expected.x, expected.y, expected.z, 1e-6f);
}

TEST(MathMatrix, UprightBasisTurnsOnlyAboutY) {
  // Yaw only: the upright basis is the half-turned rotation itself.
  const Quaternion yaw = AxisAngle(0, 1, 0, 0.8f);
  EXPECT_TRUE(MatricesNear(MatrixUprightBasis(yaw), MatrixRotationHalfTurnY(yaw), 1e-6f));
  // With pitch as well, row 1 stays world up and the rows stay orthonormal.
  Quaternion pitched;
  // Pitch 0.5 and yaw 0.8: the upright basis must drop the pitch and equal the one built from the
  // same yaw alone.
  pitched.SetEuler(0.5f, 0.8f, 0);
  const Matrix4 m = MatrixUprightBasis(pitched);
  EXPECT_TRUE(MatricesNear(m, MatrixUprightBasis(yaw), 1e-6f));
  EXPECT_EQ(m.m[1][0], 0.0f);
  EXPECT_EQ(m.m[1][1], 1.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);

  // MatrixBasisFromRotations takes its up row from the second rotation.
  const Quaternion roll = AxisAngle(0, 0, 1, 0.3f);
  const Matrix4 b = MatrixBasisFromRotations(Quaternion(), roll);
  const Vector3 up = Quaternion::RotateVector(Vector3(0, 1, 0), roll);
  EXPECT_FLOAT_EQ(b.m[1][0], up.x);
  EXPECT_FLOAT_EQ(b.m[1][1], up.y);
  // The first rotation is the identity, so row 0 is +z crossed with the tilted up vector, about
  // (-0.955, -0.296, 0). It points towards -x, as in the half-turned bases above.
  const Vector3 right = Cross(Vector3(0, 0, 1), up).Normalized();
  EXPECT_VEC3_NEAR(Vector3(b.m[0][0], b.m[0][1], b.m[0][2]), right.x, right.y, right.z, 1e-7f);
}

TEST(MathMatrix, LookAt) {
  const Vector3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
  const Matrix4 rh = MatrixLookAtRH(eye, at, up);
  EXPECT_VEC3_NEAR(TransformPoint(rh, eye), 0, 0, 0, 1e-6f);
  EXPECT_VEC3_NEAR(TransformPoint(rh, at), 0, 0, -5, 1e-6f);           // in front: -z
  EXPECT_VEC3_NEAR(TransformPoint(rh, Vector3(1, 0, 0)), 1, 0, -5, 1e-6f);
  EXPECT_VEC3_NEAR(TransformPoint(rh, Vector3(0, 1, 0)), 0, 1, -5, 1e-6f);

  const Matrix4 lh = MatrixLookAt(eye, at, up);
  EXPECT_VEC3_NEAR(TransformPoint(lh, at), 0, 0, 5, 1e-6f);            // in front: +z
  // From the same eye the left-handed view flips x as well as z, so world +x lands at -1.
  EXPECT_VEC3_NEAR(TransformPoint(lh, Vector3(1, 0, 0)), -1, 0, 5, 1e-6f);
}

TEST(MathMatrix, ProjectionsMapNearToZeroAndFarToOne) {
  const float zn = 0.5f, zf = 100.0f;
  // The right-handed versions look down -z, so their near and far planes are given as negative z;
  // depth still runs from 0 to 1.
  const struct {
    const char* name;
    Matrix4 proj;
    float nearZ, farZ;
  } cases[] = {
      {"Perspective", MatrixPerspective(2, 1.5f, zn, zf), zn, zf},
      {"PerspectiveRH", MatrixPerspectiveRH(2, 1.5f, zn, zf), -zn, -zf},
      {"PerspectiveFov", MatrixPerspectiveFov(1.0f, 1.5f, zn, zf), zn, zf},
      {"PerspectiveFovRH", MatrixPerspectiveFovRH(1.0f, 1.5f, zn, zf), -zn, -zf},
      {"Ortho", MatrixOrtho(4, 3, zn, zf), zn, zf},
      {"OrthoRH", MatrixOrthoRH(4, 3, zn, zf), -zn, -zf},
      {"OrthoOffCenter", MatrixOrthoOffCenter(-1, 3, -2, 2, zn, zf), zn, zf},
      {"OrthoOffCenterRH", MatrixOrthoOffCenterRH(-1, 3, -2, 2, zn, zf), -zn, -zf},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ProjectedDepth(c.proj, c.nearZ), 0.0f, 1e-6f) << c.name;
    EXPECT_NEAR(ProjectedDepth(c.proj, c.farZ), 1.0f, 1e-6f) << c.name;
  }

  const Matrix4 fov = MatrixPerspectiveFovRH(1.0f, 1.5f, zn, zf);
  // The angle is the full vertical field of view, so the scale uses half of it, 0.5 radians. The
  // horizontal scale is that figure divided by the aspect ratio 1.5.
  EXPECT_FLOAT_EQ(fov.m[1][1], 1.0f / std::tan(0.5f));
  EXPECT_FLOAT_EQ(fov.m[0][0], fov.m[1][1] / 1.5f);
  // Together with the 0 in [3][3] this makes w equal to -z, which is positive for points in front
  // of the viewer: z = -0.5 gives w = 0.5.
  EXPECT_EQ(fov.m[2][3], -1.0f);
  EXPECT_EQ(fov.m[3][3], 0.0f);

  // The off-centre rectangle maps onto [-1, 1].
  const Matrix4 oc = MatrixOrthoOffCenter(-1, 3, -2, 6, zn, zf);
  // The arguments run left, right, bottom, top. The centre is (1, 2) and the half sizes are 2 and
  // 4, so the corner (3, 6) maps to (2/2, 4/4) = (1, 1).
  EXPECT_VEC3_NEAR(TransformPoint(oc, Vector3(-1, -2, zn)), -1, -1, 0, 1e-6f);
  EXPECT_VEC3_NEAR(TransformPoint(oc, Vector3(3, 6, zn)), 1, 1, 0, 1e-6f);
}

TEST(MathMatrix, InverseAndDeterminant) {
  for (const Matrix4& a : {kGeneral, kDense, MatrixScaleRotationTranslation(
                                                 Vector3(2, 0.5f, 3), AxisAngle(0, 1, 0, 0.4f),
                                                 Vector3(1, 2, 3))}) {
    EXPECT_TRUE(MatricesNear(a * a.Inverse(), Matrix4(), 2e-6f));
    EXPECT_TRUE(MatricesNear(a.Inverse(), MatrixInverseGaussJordan(a), 2e-6f));
    EXPECT_NEAR(a.Transpose().Determinant(), a.Determinant(), 1e-3f);
    EXPECT_TRUE(MatricesNear(a / a, Matrix4(), 2e-6f));
  }
  EXPECT_FLOAT_EQ(MatrixScaling(2, 3, 4).Determinant(), 24.0f);
  // With the last column 0, 0, 0, 1 only the upper 3x3 counts: 2 * (3*4 - 1*0) - 1 * (0*4 - 1*1) =
  // 24 + 1 = 25.
  EXPECT_FLOAT_EQ(kGeneral.Determinant(), 25.0f);
  EXPECT_FLOAT_EQ(kDense.Determinant(), 1222.0f);

  // A nearly singular matrix goes through the same formula, however large.
  const Matrix4 tiny = MatrixScaling(1e-10f, 1, 1);
  // The determinant is 1e-10. A cut-off that took small determinants for zero would return the
  // identity, with 1 in this element.
  EXPECT_FLOAT_EQ(tiny.Inverse().m[0][0], 1e10f);
}

TEST(MathMatrix, SingularInversesGiveIdentity) {
  Matrix4 zero;
  zero.SetZero();
  Matrix4 equalRows = kDense;
  for (int c = 0; c < 4; ++c) equalRows.m[2][c] = equalRows.m[0][c];
  Matrix4 zeroRow = kDense;
  for (int c = 0; c < 4; ++c) zeroRow.m[1][c] = 0;
  Matrix4 zeroColumn = kDense;
  for (int r = 0; r < 4; ++r) zeroColumn.m[r][2] = 0;
  const float nan = std::nanf("");
  Matrix4 allNan;
  for (auto& row : allNan.m)
    for (float& e : row) e = nan;

  for (const Matrix4& s : {zero, equalRows, zeroRow, zeroColumn}) {
    // Compared exactly, since it is a determinant of 0 that leads to the identity in the next
    // check.
    EXPECT_EQ(s.Determinant(), 0.0f);
    EXPECT_TRUE(MatricesNear(s.Inverse(), Matrix4(), 0));
  }
  // Elimination keeps a zero row or column exactly zero, so its pivot is 0.
  // (Two equal rows need not cancel exactly after rounding: only the
  // determinant form promises the identity there.)
  for (const Matrix4& s : {zero, zeroRow, zeroColumn})
    EXPECT_TRUE(MatricesNear(MatrixInverseGaussJordan(s), Matrix4(), 0));
  // A NaN determinant would not equal 0, which keeps allNan out of the first loop; elimination
  // must still answer the identity for it.
  EXPECT_TRUE(MatricesNear(MatrixInverseGaussJordan(allNan), Matrix4(), 0));
}

TEST(MathMatrix, InverseUniformScale) {
  // One scale for all axes is what the short inverse needs: the inverse of the upper 3x3 is then
  // its transpose over the squared scale, here 6.25. Unequal scales would not allow this.
  const Matrix4 a = MatrixUniformScaleRotationTranslation(2.5f, AxisAngle(0.48f, 0.6f, 0.64f, 1.3f),
                                                          Vector3(3, -4, 7));
  const Matrix4 inv = a.InverseUniformScale();
  EXPECT_TRUE(MatricesNear(inv, a.Inverse(), 1e-6f));
  EXPECT_EQ(inv.m[0][3], 0.0f);
  EXPECT_EQ(inv.m[3][3], 1.0f);
  EXPECT_VEC3_NEAR(TransformPoint(inv, TransformPoint(a, Vector3(1, 2, 3))), 1, 2, 3, 1e-5f);
}

TEST(MathMatrix, ElementwiseAndIdentityTest) {
  // The elements are small whole numbers, which floats add and subtract without rounding, so a
  // tolerance of 0 is fair.
  EXPECT_TRUE(MatricesNear(kDense + kGeneral - kGeneral, kDense, 0));
  EXPECT_TRUE(MatricesNear(kDense * 2.0f, kDense + kDense, 0));
  Matrix4 acc = kDense;
  acc += kDense;
  acc -= kGeneral;
  acc *= 0.5f;
  EXPECT_TRUE(MatricesNear(acc, (kDense * 2.0f - kGeneral) * 0.5f, 0));
  Matrix4 div = kDense;
  div /= kDense;
  EXPECT_TRUE(div.IsIdentity(1e-5f));

  const Matrix4 id;
  EXPECT_FALSE(id.IsIdentity(0));   // no difference is below 0
  EXPECT_TRUE(id.IsIdentity(1e-6f));
  Matrix4 off = id;
  off.m[3][2] = 1e-3f;
  // The comparison is strict: an element off by exactly the tolerance already fails, and 2e-3 is
  // needed to accept it.
  EXPECT_FALSE(off.IsIdentity(1e-3f));
  EXPECT_TRUE(off.IsIdentity(2e-3f));
  off.SetIdentity();
  EXPECT_TRUE(off.IsIdentity(1e-9f));
  EXPECT_TRUE(MatricesNear(kDense.Transpose().Transpose(), kDense, 0));
  // A Transpose that did nothing would pass the double transpose above. Here [0][1] has to change
  // from 7 to 0.
  EXPECT_EQ(kDense.Transpose().m[0][1], kDense.m[1][0]);
}
