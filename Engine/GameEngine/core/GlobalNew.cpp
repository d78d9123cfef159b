// The program's global operator new and delete: every plain new and delete
// goes to the main heap. Blocks are aligned to 16 bytes (what the compiler
// assumes of operator new on x86-64) or to the type's alignment when larger.
// The throwing forms throw std::bad_alloc after the new-handler gives up; the
// nothrow forms answer null.
#include <cstddef>
#include <new>

#include "core/MainHeap.h"

// The main heap refers to this flag, so every program that links the heap
// links these operators as well, even when a sanitizer's runtime library,
// met earlier by the linker, already offers its own.
extern const bool gGlobalNewLinked;
const bool gGlobalNewLinked = true;

namespace {

constexpr size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

size_t AlignmentOf(std::align_val_t alignment) {
  size_t a = static_cast<size_t>(alignment);
  return a > kNewAlignment ? a : kNewAlignment;
}

void* AllocOrThrow(size_t size, size_t alignment) {
  for (;;) {
    if (void* p = MainHeap::Alloc(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AllocOrNull(size_t size, size_t alignment) noexcept {
  try {
    return AllocOrThrow(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(size_t size) { return AllocOrThrow(size, kNewAlignment); }
void* operator new[](size_t size) { return AllocOrThrow(size, kNewAlignment); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocOrNull(size, kNewAlignment); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocOrNull(size, kNewAlignment); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocOrThrow(size, AlignmentOf(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocOrThrow(size, AlignmentOf(alignment)); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocOrNull(size, AlignmentOf(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocOrNull(size, AlignmentOf(alignment));
}

// Every block carries its own header, so the size and alignment that the
// sized and aligned forms pass are not needed.
void operator delete(void* p) noexcept { MainHeap::Free(p); }
void operator delete[](void* p) noexcept { MainHeap::Free(p); }
void operator delete(void* p, size_t) noexcept { MainHeap::Free(p); }
void operator delete[](void* p, size_t) noexcept { MainHeap::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { MainHeap::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MainHeap::Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { MainHeap::Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { MainHeap::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MainHeap::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MainHeap::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MainHeap::Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MainHeap::Free(p); }
