// DArray<T>: a plain growable array of elements without destructors: three
// words {mSize, mCapacity, block}, no virtual table, no ContainerInterface.
// Used inside small records that are copied often (input events).
//
// Ownership: owns its block (main heap, tag -1, the element's alignment). The
// capacity may be positive while the block is null (a copy of an array that
// holds no elements keeps the capacity without a block): every operation that
// stores an element first allocates a block when there is none, and nothing
// reads or writes through a null block.
// Threads: one thread at a time. Never throws; a failed allocation changes
// nothing and is answered with null.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "containers/ContainerMemory.h"

template <class T>
class DArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "DArray elements are copied as bytes and have no destructor");

public:
  int32_t mSize = 0;        // elements in use
  int32_t mCapacity = 0;    // element places (the block may still be null)
  T* mpStorage = nullptr;   // the block, or null

  DArray() = default;                        // size 0, capacity 0, no block
  DArray(const DArray& other);               // keeps the source's capacity
  DArray& operator=(const DArray& other);    // keeps the larger block
  ~DArray();                                 // frees the block

  T* Add(const T& value);                    // append a copy; null when no block could be had
  int32_t GetSize() const { return mSize; }  // elements in use
  T& operator[](int32_t i) { return mpStorage[i]; }              // caller keeps i in range
  const T& operator[](int32_t i) const { return mpStorage[i]; }  // caller keeps i in range

private:
  static T* AllocateBlock(int32_t capacity) {
    return static_cast<T*>(ContainerMemory::AllocBlock(static_cast<size_t>(capacity) * sizeof(T), alignof(T)));
  }
};

template <class T>
DArray<T>::DArray(const DArray& other) {
  int32_t capacity = std::max(other.mCapacity, 0);
  if (other.mSize > 0) {
    mpStorage = AllocateBlock(capacity);
    if (mpStorage == nullptr) return;  // a copy that cannot get its block stays empty
    std::memcpy(static_cast<void*>(mpStorage), other.mpStorage, static_cast<size_t>(other.mSize) * sizeof(T));
    mSize = other.mSize;
  }
  mCapacity = capacity;
}

template <class T>
DArray<T>& DArray<T>::operator=(const DArray& other) {
  if (this == &other) return *this;
  int32_t capacity = std::max(mCapacity, other.mCapacity);
  T* block = mpStorage;
  if (mpStorage != nullptr && mCapacity < other.mCapacity) block = nullptr;  // too small: replaced
  if (other.mSize > 0 && block == nullptr) {
    block = AllocateBlock(capacity);
    if (block == nullptr) return *this;  // nothing changes
  }
  if (block != mpStorage) ContainerMemory::FreeBlock(mpStorage);
  mpStorage = block;
  mCapacity = capacity;
  mSize = other.mSize;
  if (mSize > 0) std::memcpy(static_cast<void*>(mpStorage), other.mpStorage, static_cast<size_t>(mSize) * sizeof(T));
  return *this;
}

template <class T>
DArray<T>::~DArray() {
  mSize = 0;
  ContainerMemory::FreeBlock(mpStorage);
}

// Grows to capacity + max(capacity, 4) when full; a null block with room in
// the capacity gets a block of that capacity first.
template <class T>
T* DArray<T>::Add(const T& value) {
  const T copy = value;  // value may lie in the block that growth frees
  if (mpStorage == nullptr || mSize == mCapacity) {
    int64_t wanted = mSize == mCapacity ? static_cast<int64_t>(mCapacity) + std::max(mCapacity, 4) : mCapacity;
    if (wanted > INT32_MAX) return nullptr;
    T* block = AllocateBlock(static_cast<int32_t>(wanted));
    if (block == nullptr) return nullptr;
    if (mSize > 0) std::memcpy(static_cast<void*>(block), mpStorage, static_cast<size_t>(mSize) * sizeof(T));
    ContainerMemory::FreeBlock(mpStorage);
    mpStorage = block;
    mCapacity = static_cast<int32_t>(wanted);
  }
  mpStorage[mSize] = copy;
  return &mpStorage[mSize++];
}
