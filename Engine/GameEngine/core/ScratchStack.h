// ScratchStack: the calling thread's bump-pointer stack for short-lived memory.
//
// Each thread that runs engine code has one ScratchStack record inside its
// per-thread data block (ThreadLocalData, platform/base/ThreadLocalData.h). The
// record is plain data, zero when the block is made; a zero buffer means the
// thread has no stack. Memory is taken by moving the mark up and given back by
// setting the mark to a value read earlier, so users release in the reverse
// order of taking (TempBuffer and ScratchMark do this for them).
//
// Ownership: the record belongs to its thread's block; the buffer comes from
// the main heap and is freed by Destroy (thread end, or engine shutdown for the
// main thread).
// Threads: every static operation acts on the calling thread's own record and
// takes no lock; only the owning thread uses it. On a thread without a
// per-thread block every operation does nothing and answers 0, false or null.
//
// Writing into free space (as String formatting does): read GetFree first, then
// LockTop; write at most that many bytes at the returned address; Unlock. While
// the stack is locked GetFree answers 0, Alloc answers null and a second
// LockTop answers null, so nested users fall back to the heap.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScratchStack {
  static constexpr uint32_t kMainThreadSize = 4u * 1024u * 1024u;  // the main thread's stack
  static constexpr size_t kBufferAlignment = 32;                   // buffer start alignment

  // --- The record (one per per-thread block) ----------------------------------
  uint8_t* mpBuffer;   // null: the thread has no scratch stack
  uint32_t mCapacity;  // bytes in the buffer
  uint32_t mMark;      // bytes in use from the buffer's start
  uint8_t mbLocked;    // set while someone writes into the free space
  uint32_t mCounterA;  // render tally; nothing in the engine adds to it
  uint32_t mCounterB;  // bytes of graphics resources whose creation failed

  // --- Life of the calling thread's stack --------------------------------------
  static bool Create(int32_t size);        // buffer of size bytes when none yet and size > 0
  static bool CreateMain();                // Create(kMainThreadSize)
  static bool CreateMainThreadStack() { return CreateMain(); }  // same, by its platform-side name
  static void Destroy();                   // free the buffer; buffer, capacity, mark, lock = 0

  // --- Allocation ----------------------------------------------------------------
  static void* Alloc(size_t size, size_t alignment);  // null when locked or it does not fit
  static uint32_t GetMark();               // bytes in use (0 without a block)
  static void SetMark(uint32_t mark);      // rewind to a mark read earlier (past the end: stack full)
  static uint32_t GetFree();               // capacity - mark; 0 when locked
  static uint32_t GetCapacity();           // 0 without a stack

  // --- Writing into the free space -----------------------------------------------
  static void* LockTop();                  // address at the mark, sets the lock; null if none/locked
  static void Unlock();                    // clears the lock
  static bool IsLocked();                  // the lock flag

  // --- Per-thread tallies --------------------------------------------------------
  static void AddCounterB(uint32_t bytes); // counter B += bytes
  static uint32_t TakeCounterA();          // counter A, then 0
  static uint32_t TakeCounterB();          // counter B, then 0

  // --- Helpers ---------------------------------------------------------------------
  static size_t AlignPadding(uintptr_t address, size_t alignment);  // bytes to the next multiple (alignment > 0)

  // --- Access to a given record (the per-thread system, tests) -------------------
  static ScratchStack* GetCurrent();       // the calling thread's record, or null without a block
  static bool CreateRecord(ScratchStack& stack, int32_t size);  // Create on this record
  static void DestroyRecord(ScratchStack& stack);  // free this record's buffer and clear it
};

// ScratchMark: remembers the calling thread's mark when built and rewinds the
// stack to it when destroyed. Lives on the C++ stack of the thread that made it.
class ScratchMark {
 public:
  ScratchMark() : mMark(ScratchStack::GetMark()) {}  // takes the mark
  ~ScratchMark() { ScratchStack::SetMark(mMark); }    // rewinds to it
  ScratchMark(const ScratchMark&) = delete;
  ScratchMark& operator=(const ScratchMark&) = delete;
  uint32_t GetMark() const { return mMark; }          // the mark it restores

 private:
  uint32_t mMark;
};

// The hot operations are inline (core/ScratchStackInline.h, included from the
// per-thread block's header once the block type is complete).
#include "platform/base/ThreadLocalData.h"
