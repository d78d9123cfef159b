// SArray<T,N>: a fixed array of exactly N elements of T stored in place in the
// object that holds it: no count, no heap block, no virtual table. Its size is
// N times the size of T. Not a ContainerInterface; only its type description
// reaches it generically.
//
// Ownership: the elements live exactly as long as the array (constructed,
// copied and destroyed with it). Threads: one thread at a time.
// Element access is not checked: all N elements always exist.
#pragma once

#include <cstdint>

template <class T, int N>
class SArray {
  static_assert(N > 0, "an SArray holds at least one element");

public:
  T mData[N]{};  // number elements start at 0

  T& operator[](int32_t i) { return mData[i]; }              // caller keeps 0 <= i < N
  const T& operator[](int32_t i) const { return mData[i]; }  // caller keeps 0 <= i < N
  static constexpr int32_t GetSize() { return N; }            // always N
  T* begin() { return mData; }
  T* end() { return mData + N; }
  const T* begin() const { return mData; }
  const T* end() const { return mData + N; }
};
