// ThreadLocalData: the per-thread data block of a thread that runs engine code.
//
// Holds the thread's kind, its thread-local slot values (one per
// ThreadLocalSlot index) and its scratch stack record. Any code reaches the
// calling thread's block through Thread::GetThreadLocalData.
// Ownership: the main thread's block is a global of the per-thread system; a
// thread made by Thread::Create carries its block inside the Thread object;
// a thread the engine did not start borrows a block from the per-thread system
// (Thread::AttachCurrentThread), which takes it back when the thread ends.
// Threads: a block is used only by its own thread, except while the per-thread
// system runs slot destructors over blocks whose threads have stopped.
#pragma once

#include <cstdint>

#include "core/ScratchStack.h"

struct ThreadLocalData {
  static constexpr int32_t kSlotCount = 512;  // thread-local slots per block

  int32_t mThreadKind;          // 0 main or borrowed; the creator's kind for engine threads
  void* mSlots[kSlotCount];     // slot values, null until set
  ScratchStack mScratchStack;   // the thread's scratch stack record (no buffer when made)

  void Clear();                 // every field zero: kind 0, null slots, no scratch buffer
  static ThreadLocalData* GetCurrent();  // the calling thread's block or null (Thread::GetThreadLocalData)
};

// The lookup is inline: per-thread memory asks for the block on every call.
namespace ThreadLocalDataDetail {

// The block of an engine thread (inside its Thread object) or of the main
// thread (a global): valid for as long as the thread runs, so it needs no
// check. Blocks borrowed by foreign threads are looked up out of line.
extern constinit thread_local ThreadLocalData* tlsOwnBlock;
ThreadLocalData* GetCurrentSlow();  // borrowed blocks; sets the system up when needed

}  // namespace ThreadLocalDataDetail

inline ThreadLocalData* ThreadLocalData::GetCurrent() {
  if (ThreadLocalData* block = ThreadLocalDataDetail::tlsOwnBlock) return block;
  return ThreadLocalDataDetail::GetCurrentSlow();
}

#include "core/ScratchStackInline.h"
