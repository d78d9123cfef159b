// TempBuffer: a short-lived block taken from the calling thread's scratch stack,
// or from the main heap when the stack cannot supply it.
//
// A scratch block is released by rewinding the stack to the mark taken just
// before it, so a thread's TempBuffers (and ScratchMarks) must be released in
// the reverse order of their creation: keep them as locals and let scope end
// them. A heap block is simply freed.
// Ownership: the value owns its block; it cannot be copied or moved.
// Threads: made, used and destroyed on one thread (the stack it rewinds is the
// calling thread's). Failure answers null; nothing throws.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/MainHeap.h"
#include "core/ScratchStack.h"

class TempBuffer {
 public:
  struct Words { int32_t count; };  // a size given in 32-bit words
  struct Bytes { int32_t count; };  // a size given in bytes

  TempBuffer() = default;                                 // empty
  explicit TempBuffer(Words words);                       // count words, alignment 4, zero-filled
  explicit TempBuffer(Bytes bytes);                       // count bytes, alignment 1, zero-filled
  TempBuffer(int32_t size, int32_t alignment) { Allocate(size, alignment); }  // not zero-filled
  ~TempBuffer() { Free(); }
  TempBuffer(const TempBuffer&) = delete;
  TempBuffer& operator=(const TempBuffer&) = delete;

  void* Allocate(int32_t size, int32_t alignment);        // null, changing nothing, if holding data or size <= 0
  void Free();                                            // release; empty afterwards

  void* GetData() const { return mpData; }                // null when empty
  int32_t GetSize() const { return mSize; }               // bytes asked for
  int32_t GetMark() const { return mMark; }               // scratch mark to restore; -1 for heap or empty
  bool IsFromHeap() const { return mpData && mMark < 0; } // the block came from the main heap

 private:
  void* mpData = nullptr;
  int32_t mSize = 0;
  int32_t mMark = -1;
};

inline TempBuffer::TempBuffer(Words words) {
  if (words.count <= 0 || words.count > INT32_MAX / 4) return;
  if (void* data = Allocate(words.count * 4, 4)) std::memset(data, 0, static_cast<size_t>(mSize));
}

inline TempBuffer::TempBuffer(Bytes bytes) {
  if (void* data = Allocate(bytes.count, 1)) std::memset(data, 0, static_cast<size_t>(mSize));
}

inline void* TempBuffer::Allocate(int32_t size, int32_t alignment) {
  if (mpData || size <= 0) return nullptr;
  const size_t align = alignment > 0 ? static_cast<size_t>(alignment) : 1;
  mSize = size;
  mMark = static_cast<int32_t>(ScratchStack::GetMark());
  mpData = ScratchStack::Alloc(static_cast<size_t>(size), align);
  if (!mpData) {
    mMark = -1;
    mpData = MainHeap::Alloc(static_cast<size_t>(size), align);
  }
  return mpData;
}

inline void TempBuffer::Free() {
  if (!mpData) return;
  if (mMark < 0)
    MainHeap::Free(mpData);
  else
    ScratchStack::SetMark(static_cast<uint32_t>(mMark));
  mpData = nullptr;
  mSize = 0;
  mMark = -1;
}
