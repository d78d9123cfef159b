// The inline operations of ScratchStack: the calling thread's record is found
// through the inline per-thread lookup, so a scratch allocation is a few loads,
// an add and a compare. Included from platform/base/ThreadLocalData.h once the
// block type is complete; include core/ScratchStack.h, not this file.
#pragma once

#include <cstdint>

#include "core/ScratchStack.h"
#include "platform/base/ThreadLocalData.h"

inline size_t ScratchStack::AlignPadding(uintptr_t address, size_t alignment) {
  if ((alignment & (alignment - 1)) == 0) return (0 - address) & (alignment - 1);
  return (alignment - address % alignment) % alignment;
}

inline ScratchStack* ScratchStack::GetCurrent() {
  ThreadLocalData* block = ThreadLocalData::GetCurrent();
  return block ? &block->mScratchStack : nullptr;
}

inline void* ScratchStack::Alloc(size_t size, size_t alignment) {
  ScratchStack* stack = GetCurrent();
  if (!stack || stack->mbLocked) return nullptr;
  if (alignment == 0) alignment = 1;
  // Rounding the address rather than the offset keeps alignments above the
  // buffer's own 32 correct; up to 32 the two are the same. With the mark
  // within the capacity none of this can overflow. Without a buffer the
  // capacity is 0 and the answer null.
  uint8_t* const buffer = stack->mpBuffer;
  const uint32_t mark = stack->mMark;
  if (mark > stack->mCapacity) return nullptr;  // a mark set past the end
  const size_t padding = AlignPadding(reinterpret_cast<uintptr_t>(buffer) + mark, alignment);
  const uint32_t room = stack->mCapacity - mark;
  if (padding > room || size > room - padding) return nullptr;
  const uint32_t start = mark + static_cast<uint32_t>(padding);
  stack->mMark = start + static_cast<uint32_t>(size);
  return buffer + start;
}

inline uint32_t ScratchStack::GetMark() {
  ScratchStack* stack = GetCurrent();
  return stack ? stack->mMark : 0;
}

// A plain store: rewinding is the hot path. A mark past the capacity (a
// caller's error) is caught where space is handed out: Alloc, GetFree and
// LockTop treat the stack as full.
inline void ScratchStack::SetMark(uint32_t mark) {
  if (ScratchStack* stack = GetCurrent()) stack->mMark = mark;
}

inline uint32_t ScratchStack::GetFree() {
  ScratchStack* stack = GetCurrent();
  if (!stack || stack->mbLocked || stack->mMark >= stack->mCapacity) return 0;
  return stack->mCapacity - stack->mMark;
}
