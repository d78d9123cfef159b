// DCArray<T>: the engine's growable array: a contiguous block of T in index
// order with a count and a capacity, behind ContainerInterface.
//
// Ownership: the array owns its elements and its block (main heap, tag -1, the
// alignment of T). Elements move by assignment while the array holds them and
// by copy construction when the block is replaced. The capacity never shrinks
// except in the destructor.
//
// Elements that cannot be copied (objects that register their own address,
// such as render resources) are built in their places and never move: the
// block is chosen while the array is empty (Reserve, AllocateElements) and
// AddDefault fills it; growing a non-empty array (AllocateElements too),
// copying the array and the interface's insert, set and remove are refused
// for them.
// Threads: one thread at a time. Never throws of its own; a failed growth
// changes nothing (the old block and elements stay) and is answered with null
// or false.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include "containers/ContainerElementTraits.h"
#include "containers/ContainerInterface.h"
#include "containers/ContainerMemory.h"

template <class T>
class DCArray : public ContainerInterface {
public:
  // Described members (in this order, after the base): count and capacity.
  int32_t mSize = 0;         // constructed elements: places 0 .. mSize - 1
  int32_t mCapacity = 0;     // places in the block
  T* mpStorage = nullptr;    // null exactly when mCapacity is 0

  DCArray() = default;                          // empty, no block
  DCArray(const DCArray& other) requires std::is_copy_constructible_v<T>;             // keeps the source's capacity
  DCArray& operator=(const DCArray& other) requires std::is_copy_constructible_v<T>;  // keeps the larger block
  ~DCArray() override;

  T* Add(const T& value);                       // append a copy; null when growth failed
  T* AddDefault();                              // append T() built in its place; null when growth failed
  bool Reserve(int64_t capacity);               // at least this many places; false (nothing changes) when not had
  int32_t GetSize() const { return mSize; }     // element count
  T& operator[](int32_t i) { return mpStorage[i]; }              // caller keeps i in range
  const T& operator[](int32_t i) const { return mpStorage[i]; }  // caller keeps i in range
  T* begin() { return mpStorage; }                               // first element
  T* end() { return mpStorage + mSize; }                         // past the last element
  const T* begin() const { return mpStorage; }
  const T* end() const { return mpStorage + mSize; }

  // ContainerInterface
  MetaClassDescription* GetElementDescription() const override;
  int32_t GetNumElements() const override { return mSize; }
  String GetElementName(int32_t index) const override;
  void* GetElement(int32_t index) override;
  bool AllocateElements(int32_t count) override;
  void ClearElements() override;
  void RemoveElement(int32_t index) override;
  void AddElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  void SetElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;

private:
  static constexpr int32_t kAddGrowthMin = 10;        // Add: capacity + max(capacity, 10)
  static constexpr int32_t kInterfaceGrowthMin = 4;   // AddElement: capacity + max(capacity, 4)
  static constexpr bool kCopyable = std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>;

  static T* AllocateBlock(int32_t capacity);
  static int32_t GrownCapacity(int32_t capacity, int32_t minimum);
  bool Contains(const void* p) const;
  T* GrowAndAppend(const T& value);
  template <class U = T>
    requires std::is_trivially_copyable_v<U>
  static T* MovedToNewBlock(T* storage, int32_t size, int32_t capacity) noexcept;  // Add's growth; null when not had
  bool ReplaceBlock(int32_t capacity);
  void DestroyElements();
};

template <class T>
T* DCArray<T>::AllocateBlock(int32_t capacity) {
  return static_cast<T*>(ContainerMemory::AllocBlock(static_cast<size_t>(capacity) * sizeof(T), alignof(T)));
}

// capacity + max(capacity, minimum), or 0 when that does not fit an int32.
template <class T>
int32_t DCArray<T>::GrownCapacity(int32_t capacity, int32_t minimum) {
  int64_t grown = static_cast<int64_t>(capacity) + std::max(capacity, minimum);
  return grown > INT32_MAX ? 0 : static_cast<int32_t>(grown);
}

template <class T>
bool DCArray<T>::Contains(const void* p) const {
  std::less<const void*> less;
  return mpStorage != nullptr && !less(p, mpStorage) && less(p, mpStorage + mSize);
}

template <class T>
void DCArray<T>::DestroyElements() {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (int32_t i = 0; i < mSize; ++i) mpStorage[i].~T();
  }
  mSize = 0;
}

// Moves the elements into a new block of `capacity` places (capacity >= mSize).
// When the block cannot be had nothing changes and the answer is false.
template <class T>
bool DCArray<T>::ReplaceBlock(int32_t capacity) {
  if (capacity < 1) return false;
  if constexpr (!kCopyable) {
    if (mSize > 0) return false;  // elements that cannot be copied never move
  }
  T* block = AllocateBlock(capacity);
  if (block == nullptr) return false;
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (mSize > 0) std::memcpy(static_cast<void*>(block), mpStorage, static_cast<size_t>(mSize) * sizeof(T));
  } else if constexpr (kCopyable) {
    for (int32_t i = 0; i < mSize; ++i) new (block + i) T(mpStorage[i]);
  }
  int32_t size = mSize;
  DestroyElements();
  ContainerMemory::FreeBlock(mpStorage);
  mpStorage = block;
  mCapacity = capacity;
  mSize = size;
  return true;
}

template <class T>
bool DCArray<T>::Reserve(int64_t capacity) {
  if (capacity <= mCapacity) return true;
  if (capacity > INT32_MAX) return false;
  return ReplaceBlock(static_cast<int32_t>(capacity));
}

template <class T>
DCArray<T>::DCArray(const DCArray& other) requires std::is_copy_constructible_v<T> : ContainerInterface() {
  int32_t capacity = std::max(other.mCapacity, 0);
  if (capacity == 0) return;
  mpStorage = AllocateBlock(capacity);
  if (mpStorage == nullptr) return;  // a copy that cannot get its block stays empty
  mCapacity = capacity;
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (other.mSize > 0) std::memcpy(static_cast<void*>(mpStorage), other.mpStorage, static_cast<size_t>(other.mSize) * sizeof(T));
  } else {
    for (int32_t i = 0; i < other.mSize; ++i) new (mpStorage + i) T(other.mpStorage[i]);
  }
  mSize = other.mSize;
}

template <class T>
DCArray<T>& DCArray<T>::operator=(const DCArray& other) requires std::is_copy_constructible_v<T> {
  if (this == &other) return *this;
  int32_t capacity = std::max(mCapacity, other.mCapacity);
  T* block = mpStorage;
  if (capacity > 0 && (mpStorage == nullptr || mCapacity < other.mCapacity)) {
    // Take the larger block before giving anything up, so a failure changes nothing.
    block = AllocateBlock(capacity);
    if (block == nullptr) return *this;
  }
  DestroyElements();
  if (block != mpStorage) ContainerMemory::FreeBlock(mpStorage);
  mpStorage = block;
  mCapacity = capacity;
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (other.mSize > 0) std::memcpy(static_cast<void*>(mpStorage), other.mpStorage, static_cast<size_t>(other.mSize) * sizeof(T));
  } else {
    for (int32_t i = 0; i < other.mSize; ++i) new (mpStorage + i) T(other.mpStorage[i]);
  }
  mSize = other.mSize;
  return *this;
}

template <class T>
DCArray<T>::~DCArray() {
  DestroyElements();
  ContainerMemory::FreeBlock(mpStorage);
  mpStorage = nullptr;
  mCapacity = 0;
}

// In a loop of appends the compiler keeps the count and the block in
// registers only when it can see their values on every path back to the next
// Add: an element store may alias the count (both may be int32), and a call
// may change anything. So the count is written last, from a local, on every
// path (the failure path too), and a small trivially copyable value takes a
// growth path that is given the block and count as values and answers the new
// block, which Add then records itself. The array's address is never handed
// to a call here, so an array that lives in a function's frame can be kept in
// registers for the whole loop, with no store of the count per element. The
// growth path is noexcept (it answers null, never throws): a call that might
// throw gives the caller a clean-up path that destroys the array, and the
// compiler calls the destructor there out of line, with the array's address,
// which pins the array to memory on every path. The value is copied first: it
// may lie in the block that growth frees.
template <class T>
T* DCArray<T>::Add(const T& value) {
  const int32_t size = mSize;
  if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= 2 * sizeof(void*)) {
    const T copy = value;
    T* storage = mpStorage;
    if (__builtin_expect(size == mCapacity, 0)) {
      const int32_t capacity = GrownCapacity(size, kAddGrowthMin);
      storage = MovedToNewBlock(storage, size, capacity);
      if (storage == nullptr) {
        mSize = size;
        return nullptr;
      }
      mpStorage = storage;
      mCapacity = capacity;
    }
    T* element = new (storage + size) T(copy);
    mSize = size + 1;
    return element;
  } else {
    if (size == mCapacity) return GrowAndAppend(value);
    T* element = new (mpStorage + size) T(value);
    mSize = size + 1;
    return element;
  }
}

// Growth keeps Add's rule (capacity + max(capacity, 10)); for elements that
// cannot be copied only an empty array grows.
template <class T>
T* DCArray<T>::AddDefault() {
  if (mSize == mCapacity && !ReplaceBlock(GrownCapacity(mCapacity, kAddGrowthMin))) return nullptr;
  T* element = new (mpStorage + mSize) T();
  ++mSize;
  return element;
}

// The `size` elements at `storage` copied into a new block of `capacity`
// places, and the old block freed; null (the old block untouched) when the
// new one cannot be had. Only for trivially copyable T, which needs no
// destruction (a constrained member template, so that an explicit
// instantiation of the array for other element types leaves it out: clang 14
// instantiates a constrained plain member there all the same).
template <class T>
template <class U>
  requires std::is_trivially_copyable_v<U>
__attribute__((noinline)) T* DCArray<T>::MovedToNewBlock(T* storage, int32_t size, int32_t capacity) noexcept {
  if (capacity < 1) return nullptr;
  T* block = AllocateBlock(capacity);
  if (block == nullptr) return nullptr;
  if (size > 0) std::memcpy(static_cast<void*>(block), storage, static_cast<size_t>(size) * sizeof(T));
  ContainerMemory::FreeBlock(storage);
  return block;
}

// The new element is built in the new block before the old block goes, so a
// value that lies inside this array is still intact when it is copied.
template <class T>
__attribute__((noinline)) T* DCArray<T>::GrowAndAppend(const T& value) {
  int32_t capacity = GrownCapacity(mCapacity, kAddGrowthMin);
  if (capacity < 1) return nullptr;
  T* block = AllocateBlock(capacity);
  if (block == nullptr) return nullptr;
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (mSize > 0) std::memcpy(static_cast<void*>(block), mpStorage, static_cast<size_t>(mSize) * sizeof(T));
  } else {
    for (int32_t i = 0; i < mSize; ++i) new (block + i) T(mpStorage[i]);
  }
  T* element = new (block + mSize) T(value);
  int32_t size = mSize;
  DestroyElements();
  ContainerMemory::FreeBlock(mpStorage);
  mpStorage = block;
  mCapacity = capacity;
  mSize = size + 1;
  return element;
}

template <class T>
MetaClassDescription* DCArray<T>::GetElementDescription() const {
  return ContainerTypeDescription<T>::Get();
}

template <class T>
String DCArray<T>::GetElementName(int32_t index) const {
  return String(static_cast<int>(index));
}

template <class T>
void* DCArray<T>::GetElement(int32_t index) {
  if (index < 0 || index >= mSize) return nullptr;
  return mpStorage + index;
}

// For a reader that fills the places in place: the block grows by count
// places (the held elements move into it) and the array then holds count
// elements. Places past the held elements are default-constructed for
// element types that need a constructor, so the reader assigns into live
// objects, and held elements past count are destroyed rather than left
// uncounted. A block that cannot be had changes nothing (the held elements
// stay, rather than being lost) and the answer is false; so does a negative
// count. Elements that cannot be copied never move: only an empty such array
// grows.
template <class T>
bool DCArray<T>::AllocateElements(int32_t count) {
  if (count < 0) return false;
  if (count > 0) {
    int64_t capacity = static_cast<int64_t>(mCapacity) + count;
    if (capacity > INT32_MAX || !ReplaceBlock(static_cast<int32_t>(capacity))) return false;
  }
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (int32_t i = count; i < mSize; ++i) mpStorage[i].~T();
  }
  if constexpr (!std::is_trivially_default_constructible_v<T>) {
    for (int32_t i = mSize; i < count; ++i) new (mpStorage + i) T();
  }
  mSize = count;
  return true;
}

template <class T>
void DCArray<T>::ClearElements() {
  DestroyElements();
}

template <class T>
void DCArray<T>::RemoveElement(int32_t index) {
  if (index < 0 || index >= mSize) return;
  if constexpr (kCopyable) {
    for (int32_t j = index; j < mSize - 1; ++j) mpStorage[j] = mpStorage[j + 1];
    --mSize;
    mpStorage[mSize].~T();
  }
}

template <class T>
void DCArray<T>::AddElement(int32_t index, const void* key, const void* value,
                            MetaClassDescription* description) {
  if (index < 0 || index > mSize) return;  // outside 0 .. mSize: nothing is written
  if constexpr (kCopyable) {
    if (value != nullptr && Contains(value)) {
      // The value would move under the shift below: take a copy first.
      T copy(*static_cast<const T*>(value));
      AddElement(index, key, &copy, description);
      return;
    }
    if (mSize == mCapacity && !ReplaceBlock(GrownCapacity(mCapacity, kInterfaceGrowthMin))) return;
    new (mpStorage + mSize) T();
    ++mSize;
    for (int32_t j = mSize - 1; j > index; --j) mpStorage[j] = mpStorage[j - 1];
    SetElement(index, key, value, description);
  } else {
    (void)key, (void)value, (void)description;
  }
}

template <class T>
void DCArray<T>::SetElement(int32_t index, const void* key, const void* value,
                            MetaClassDescription* description) {
  (void)key, (void)description;
  if constexpr (kCopyable) {
    if (index < 0 || index >= mSize) return;  // outside 0 .. mSize - 1: nothing is written
    if (value != nullptr)
      mpStorage[index] = *static_cast<const T*>(value);
    else
      mpStorage[index] = T();
  } else {
    (void)index, (void)value;
  }
}

// The sanitizer builds compile at -O0, where an object's compile time follows
// the code it emits, and every object that makes an array of some type emits
// all of that array's virtual members. There (ENGINE_SHARED_CONTAINER_CODE)
// the most used specialisations are compiled once, in the engine library:
// those of the element types below in containers/SharedContainerCode.cpp,
// those of higher layers' types beside those types, each declared with
// ENGINE_EXTERN_DCARRAY after its element type's definition and instantiated
// with ENGINE_INSTANTIATE_DCARRAY in one source. The optimised build keeps
// them inline, where its callers see them.
#if defined(ENGINE_SHARED_CONTAINER_CODE)
#include "core/Symbol.h"
#include "core/Vector.h"

#define ENGINE_EXTERN_DCARRAY(T) extern template class DCArray<T>;
#define ENGINE_INSTANTIATE_DCARRAY(T) template class DCArray<T>;
#define ENGINE_SHARED_DCARRAY_ELEMENTS(X) \
  X(String) X(int32_t) X(uint16_t) X(uint8_t) X(float) X(bool) X(Symbol) X(Vector3) X(DCArray<String>)
ENGINE_SHARED_DCARRAY_ELEMENTS(ENGINE_EXTERN_DCARRAY)
#endif
