// Math value types, each beside the obvious alternative in the same run: the
// matrix product against a plain triple loop, the quaternion product against
// the matrix product it replaces when composing rotations, and a point through
// a Matrix4 against the same point through a Transform (quaternion rotation
// plus translation). Inputs are small arrays on the stack: nothing allocates.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/Matrix4.h"
#include "core/Quaternion.h"
#include "core/Transform.h"

namespace {

constexpr int kCount = 64;  // inputs cycled through so nothing folds to a constant

Quaternion SampleRotation(int i) {
  Quaternion q;
  q.SetEuler(0.1f * static_cast<float>(i), 0.37f * static_cast<float>(i), -0.21f * static_cast<float>(i));
  return q;
}

Matrix4 SampleMatrix(int i) {
  return MatrixScaleRotationTranslation(Vector3(1.0f + 0.01f * i, 1.0f, 0.5f), SampleRotation(i),
                                        Vector3(static_cast<float>(i), -2.0f, 0.25f * i));
}

void BM_Matrix4Multiply(benchmark::State& state) {
  Matrix4 m[kCount];
  for (int i = 0; i < kCount; ++i) m[i] = SampleMatrix(i);
  int i = 0;
  for (auto _ : state) {
    Matrix4 r = m[i] * m[(i + 1) & (kCount - 1)];
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Multiply);

// The textbook product over plain arrays, for comparison.
void BM_Matrix4MultiplyTripleLoop(benchmark::State& state) {
  float m[kCount][4][4];
  for (int i = 0; i < kCount; ++i) {
    const Matrix4 s = SampleMatrix(i);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m[i][r][c] = s.m[r][c];
  }
  int i = 0;
  for (auto _ : state) {
    const auto& a = m[i];
    const auto& b = m[(i + 1) & (kCount - 1)];
    float r[4][4];
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += a[row][k] * b[k][col];
        r[row][col] = sum;
      }
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4MultiplyTripleLoop);

void BM_QuaternionMultiply(benchmark::State& state) {
  Quaternion q[kCount];
  for (int i = 0; i < kCount; ++i) q[i] = SampleRotation(i);
  int i = 0;
  for (auto _ : state) {
    Quaternion r = q[i] * q[(i + 1) & (kCount - 1)];
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionMultiply);

void BM_TransformPoint(benchmark::State& state) {
  Matrix4 m[kCount];
  Vector3 p[kCount];
  for (int i = 0; i < kCount; ++i) {
    m[i] = SampleMatrix(i);
    p[i] = Vector3(0.5f * i, 1.0f - i, 3.0f);
  }
  int i = 0;
  for (auto _ : state) {
    Vector3 r = TransformPoint(m[i], p[(i + 7) & (kCount - 1)]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformPoint);

// The same placement through a Transform: rotate by the quaternion, then translate.
void BM_TransformPointByQuaternion(benchmark::State& state) {
  Transform t[kCount];
  Vector3 p[kCount];
  for (int i = 0; i < kCount; ++i) {
    t[i] = Transform(SampleRotation(i), Vector3(static_cast<float>(i), -2.0f, 0.25f * i));
    p[i] = Vector3(0.5f * i, 1.0f - i, 3.0f);
  }
  int i = 0;
  for (auto _ : state) {
    Vector3 r = Quaternion::RotateVector(p[(i + 7) & (kCount - 1)], t[i].mRot) + t[i].mTrans;
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformPointByQuaternion);

}  // namespace
