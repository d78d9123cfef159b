// IKAllocator<T>: the allocator of the solver's linear-algebra storage (the
// uBLAS arrays behind its vectors and its sparse Jacobian). It hands every
// request to StdAllocator<T>: one element from the size-class pool that fits
// it, anything longer from the main heap.
//
// uBLAS's arrays still ask their allocator for the pre-C++20 members
// (pointer types, construct, destroy, max_size, rebind), which the engine's
// allocator does not carry; this class adds them and nothing else.
//
// Ownership: stateless; all instances are equal. Threads: any thread. Like
// StdAllocator, allocate throws std::bad_alloc when memory runs out: the
// solver's resizing helpers (IKAlgebra.h) catch it and report the failure.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "core/StdAllocator.h"

template <class T>
class IKAllocator {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using pointer = T*;
  using const_pointer = const T*;
  using reference = T&;
  using const_reference = const T&;
  template <class U>
  struct rebind {
    using other = IKAllocator<U>;
  };

  IKAllocator() noexcept = default;
  template <class U>
  IKAllocator(const IKAllocator<U>&) noexcept {}

  T* allocate(size_type n) { return StdAllocator<T>().allocate(n); }       // throws std::bad_alloc
  void deallocate(T* p, size_type n) noexcept { StdAllocator<T>().deallocate(p, n); }
  size_type max_size() const noexcept { return std::numeric_limits<size_type>::max() / sizeof(T); }
  void construct(T* p, const T& value) { ::new (static_cast<void*>(p)) T(value); }
  void destroy(T* p) noexcept { p->~T(); }

  template <class U>
  bool operator==(const IKAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const IKAllocator<U>&) const noexcept { return false; }
};
