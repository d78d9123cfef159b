/*
 * Provides a float vector and a row-wise sparse matrix on MainHeap blocks that are kept when the
 * size shrinks and replaced when it outgrows them. The matrix gives each row room for mColumns
 * entries and counts those in use. Its calls run in the order Resize, Set, TransposeTimes, with
 * Clear before refilling at the same shape. A failed allocation leaves the object with size 0.
 */
#include "simulation/ik/IKVector.h"

#include <cmath>
#include <cstring>

#include "core/MainHeap.h"

// --- IKVector -------------------------------------------------------------------------------------

IKVector::~IKVector() { MainHeap::Free(mpData); }

IKVector::IKVector(const IKVector& other) { *this = other; }

IKVector& IKVector::operator=(const IKVector& other) {
  if (this == &other) return *this;
  // If growing fails the target ends up empty, so a caller can tell by comparing sizes.
  if (!Resize(other.mSize)) return *this;
  if (mSize > 0) std::memcpy(mpData, other.mpData, sizeof(float) * static_cast<size_t>(mSize));
  return *this;
}

bool IKVector::Resize(int32_t size) {
  if (size < 0) size = 0;
  if (size > mCapacity) {
    float* block = static_cast<float*>(MainHeap::Alloc(sizeof(float) * static_cast<size_t>(size), 4));
    if (!block) {
      // The old block and its capacity stay, so a later, smaller Resize can still succeed.
      mSize = 0;
      return false;
    }
    if (mSize > 0) std::memcpy(block, mpData, sizeof(float) * static_cast<size_t>(mSize));
    MainHeap::Free(mpData);
    mpData = block;
    mCapacity = size;
  }
  // Also clears places reused within the capacity: going from 5 to 2 to 4 elements keeps the first
  // two and zeroes the others.
  for (int32_t i = mSize; i < size; ++i) mpData[i] = 0.0f;
  mSize = size;
  return true;
}

void IKVector::Fill(float value) {
  for (int32_t i = 0; i < mSize; ++i) mpData[i] = value;
}

float Dot(const IKVector& a, const IKVector& b) {
  const int32_t n = a.GetSize() < b.GetSize() ? a.GetSize() : b.GetSize();
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

float Norm2(const IKVector& a) { return std::sqrt(Dot(a, a)); }

float MaxAbsDifference(const IKVector& a, const IKVector& b) {
  const int32_t n = a.GetSize() < b.GetSize() ? a.GetSize() : b.GetSize();
  float m = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float d = std::fabs(a[i] - b[i]);
    // The second test lets a NaN in, and it then sticks, because no later d compares greater than
    // it.
    if (d > m || d != d) m = d;
  }
  return m;
}

bool AllFinite(const IKVector& a) {
  for (int32_t i = 0; i < a.GetSize(); ++i) {
    if (!std::isfinite(a[i])) return false;
  }
  return true;
}

// --- IKSparseRows ---------------------------------------------------------------------------------

IKSparseRows::~IKSparseRows() {
  MainHeap::Free(mpValues);
  MainHeap::Free(mpIndices);
  MainHeap::Free(mpCounts);
}

bool IKSparseRows::Resize(int32_t rows, int32_t columns) {
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  const int64_t entries = static_cast<int64_t>(rows) * columns;
  // Growing discards the old entries instead of copying them, since Clear empties each row anyway.
  // 3 rows by 7 columns need 21 places.
  if (entries > mCapacity) {
    MainHeap::Free(mpValues);
    MainHeap::Free(mpIndices);
    mpValues = static_cast<float*>(MainHeap::Alloc(sizeof(float) * static_cast<size_t>(entries), 4));
    mpIndices = static_cast<int32_t*>(MainHeap::Alloc(sizeof(int32_t) * static_cast<size_t>(entries), 4));
    mCapacity = entries;
  }
  if (rows > mRowCapacity) {
    MainHeap::Free(mpCounts);
    mpCounts = static_cast<int32_t*>(MainHeap::Alloc(sizeof(int32_t) * static_cast<size_t>(rows), 4));
    mRowCapacity = rows;
  }
  // If one block is missing all three are released, so the counts and the entries always match in
  // size.
  if ((entries > 0 && (!mpValues || !mpIndices)) || (rows > 0 && !mpCounts)) {
    MainHeap::Free(mpValues);
    MainHeap::Free(mpIndices);
    MainHeap::Free(mpCounts);
    mpValues = nullptr;
    mpIndices = nullptr;
    mpCounts = nullptr;
    mCapacity = 0;
    mRowCapacity = 0;
    mRows = mColumns = 0;
    return false;
  }
  mRows = rows;
  mColumns = columns;
  Clear();
  return true;
}

void IKSparseRows::Clear() {
  for (int32_t r = 0; r < mRows; ++r) mpCounts[r] = 0;
}

// Appends without looking for the column: setting column 2 twice stores two entries, which
// TransposeTimes adds up. Entries outside the matrix or beyond a full row are dropped.
void IKSparseRows::Set(int32_t row, int32_t column, float value) {
  if (row < 0 || row >= mRows || column < 0 || column >= mColumns) return;
  int32_t& count = mpCounts[row];
  if (count >= mColumns) return;
  const int64_t at = static_cast<int64_t>(row) * mColumns + count;
  mpValues[at] = value;
  mpIndices[at] = column;
  ++count;
}

// Walks the rows, so no transpose is built: value 3 at row 1, column 2 with e[1] = 2 adds 6 to
// out[2]. out must not be e, because it is zeroed first.
void IKSparseRows::TransposeTimes(const IKVector& e, IKVector* out) const {
  out->Resize(mColumns);
  out->Fill(0.0f);
  if (out->GetSize() != mColumns) return;
  for (int32_t r = 0; r < mRows && r < e.GetSize(); ++r) {
    const int64_t base = static_cast<int64_t>(r) * mColumns;
    for (int32_t k = 0; k < mpCounts[r]; ++k) (*out)[mpIndices[base + k]] += mpValues[base + k] * e[r];
  }
}
