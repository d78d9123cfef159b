#include "simulation/ik/IKAlgebra.h"

#include <cmath>
#include <new>

bool IKResize(IKVector& v, std::size_t n) noexcept {
  if (v.size() == n) return true;
  try {
    v.resize(n, true);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool IKAssign(IKVector& to, const IKVector& from) noexcept {
  try {
    to = from;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool IKReshape(IKSparseMatrix& m, std::size_t rows, std::size_t columns) noexcept {
  // Built aside and swapped in: a matrix that fails half-way through its own
  // resize is left with a shape its arrays do not have.
  try {
    IKSparseMatrix shaped(rows, columns, rows * columns);
    m.swap(shaped);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

float IKMaxAbsDifference(const IKVector& a, const IKVector& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  float m = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = std::fabs(a[i] - b[i]);
    if (d > m || d != d) m = d;
  }
  return m;
}

bool IKAllFinite(const IKVector& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}
