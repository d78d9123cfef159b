// Frame-heap records: every record of a frame's graph (scenes, views, passes,
// instances, ranges, chain nodes, reference entries, names) is placed in the
// frame slot's LinearHeap and never freed singly: the slot rewinds the heap
// when it is recycled. These records have no destructor to run; the few
// objects that need one (camera copies) are made with LinearHeap::NewObject.
//
// Threads: the thread that owns the heap (the main thread while the frame is
// filled, the render thread while it is drawn). Null answers a refused page.
#pragma once

#include <cstdarg>
#include <new>
#include <utility>

#include "core/LinearHeap.h"

template <class T, class... Args>
T* NewFrameRecord(LinearHeap* heap, Args&&... args) {
  void* memory = heap ? heap->Alloc(sizeof(T), alignof(T)) : nullptr;
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// A debug name formatted into the heap (at most 1,023 characters; longer
// texts are cut there). Null when the heap refuses the bytes.
const char* FormatFrameString(LinearHeap* heap, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* FormatFrameStringV(LinearHeap* heap, const char* format, va_list args);
