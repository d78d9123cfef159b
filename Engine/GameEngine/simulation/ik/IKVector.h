// IKVector: the solver's dense float vector. IKSparseRows: its Jacobian, a
// sparse matrix stored by rows, each row holding its entries in the order
// they were added.
//
// Storage comes from the main heap and is kept when the size shrinks or the
// matrix is emptied, so that repeated solves of one problem allocate nothing.
// A failed allocation leaves the object empty (size 0), never half-sized.
// Ownership: each object owns its block. Threads: the owner's.
#pragma once

#include <cstdint>

class IKVector {
 public:
  IKVector() = default;
  ~IKVector();
  IKVector(const IKVector& other);
  IKVector& operator=(const IKVector& other);

  bool Resize(int32_t size);                          // new entries 0; false (size 0) when memory runs out
  void Fill(float value);
  int32_t GetSize() const { return mSize; }
  float& operator[](int32_t i) { return mpData[i]; }
  float operator[](int32_t i) const { return mpData[i]; }
  float* Data() { return mpData; }
  const float* Data() const { return mpData; }

 private:
  float* mpData = nullptr;
  int32_t mSize = 0;
  int32_t mCapacity = 0;
};

float Dot(const IKVector& a, const IKVector& b);      // over the common length
float Norm2(const IKVector& a);                       // Euclidean norm
float MaxAbsDifference(const IKVector& a, const IKVector& b);  // |a - b| infinity norm
bool AllFinite(const IKVector& a);

class IKSparseRows {
 public:
  IKSparseRows() = default;
  ~IKSparseRows();
  IKSparseRows(const IKSparseRows&) = delete;
  IKSparseRows& operator=(const IKSparseRows&) = delete;

  // Room for rows x columns entries; false (0 x 0) when memory runs out.
  bool Resize(int32_t rows, int32_t columns);
  void Clear();                                       // every row empty; storage kept
  void Set(int32_t row, int32_t column, float value); // appends to the row
  int32_t GetRows() const { return mRows; }
  int32_t GetColumns() const { return mColumns; }
  int32_t GetRowCount(int32_t row) const { return mpCounts[row]; }
  // out = M^T e, accumulated row by row over the stored entries.
  void TransposeTimes(const IKVector& e, IKVector* out) const;

 private:
  float* mpValues = nullptr;                          // row r at r * columns
  int32_t* mpIndices = nullptr;
  int32_t* mpCounts = nullptr;
  int32_t mRows = 0;
  int32_t mColumns = 0;
  int64_t mCapacity = 0;                              // entries
  int32_t mRowCapacity = 0;
};
