// The per-thread data system: the main thread's block, borrowed blocks for
// threads the engine did not start, the slot destructor table, and the
// thread-local pointer through which each thread finds its block.
#include "platform/base/ThreadLocalData.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "platform/base/Thread.h"

void ThreadLocalData::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

namespace ThreadLocalDataDetail {

constinit thread_local ThreadLocalData* tlsOwnBlock = nullptr;

}  // namespace ThreadLocalDataDetail

namespace {

constexpr int32_t kBlocksPerChunk = 32;

// A borrowed block with its list link. Borrowed blocks come in chunks of 32:
// the first chunk is part of the table, further chunks come from the main heap
// when every block is in use, so a foreign thread never goes without a block.
struct SpareBlock {
  ThreadLocalData mData;  // first member: a block pointer is a SpareBlock pointer
  int32_t mNext;          // next index on the free list, -1 at its end
  bool mbInUse;
};

static_assert(offsetof(SpareBlock, mData) == 0, "a block's address is its SpareBlock's");

struct SpareChunk {
  SpareBlock mBlocks[kBlocksPerChunk];
};

using ThreadLocalDataDetail::tlsOwnBlock;

// A borrowed block carries the number of the set-up it was handed out under.
// A tear-down takes borrowed blocks back (and frees the extra chunks), so a
// pointer left in a thread that outlived it must read as "no block" rather
// than reach freed memory or a block handed to another thread since.
struct BorrowedBlock {
  ThreadLocalData* mpBlock;
  uint32_t mEpoch;
};

constinit thread_local BorrowedBlock tlsBorrowed{nullptr, 0};
constinit std::atomic<uint32_t> gCurrentEpoch{0};  // the current set-up; 0 while none

// Gives a borrowed block back when its thread ends. Only threads that borrowed
// a block touch this variable, so only they pay for its exit-time destructor.
struct BorrowedBlockRelease {
  ThreadLocalData* mpBlock = nullptr;
  uint32_t mEpoch = 0;  // the set-up it was borrowed under
  ~BorrowedBlockRelease();
};

thread_local BorrowedBlockRelease tlsRelease;

struct ThreadTable {
  ThreadLocalData mMainBlock;
  SpareChunk mFirstChunk;
  SpareChunk** mpExtraChunks;  // chunk c (c >= 1) is mpExtraChunks[c - 1]
  int32_t mExtraCount;
  int32_t mExtraCapacity;
  int32_t mFreeHead;           // -1: none free
  pthread_t mMainThread;
  uint32_t mLastEpoch;         // the number of the latest set-up
};

constinit ThreadTable gTable{};
constinit Thread::SlotDestructor gSlotDestructors[ThreadLocalData::kSlotCount]{};

// The table's lock is never destroyed: threads may end (and give their blocks
// back) while the process is already running its exit-time destructors.
CriticalSection& TableLock() {
  alignas(CriticalSection) static unsigned char storage[sizeof(CriticalSection)];
  static CriticalSection* section = new (storage) CriticalSection;
  return *section;
}

SpareChunk* ChunkAt(int32_t chunk) {
  return chunk == 0 ? &gTable.mFirstChunk : gTable.mpExtraChunks[chunk - 1];
}

SpareBlock& BlockAt(int32_t index) {
  return ChunkAt(index / kBlocksPerChunk)->mBlocks[index % kBlocksPerChunk];
}

// The index of a borrowed block, or -1 for any other address. Under the lock.
int32_t IndexOf(const ThreadLocalData* block) {
  const auto address = reinterpret_cast<uintptr_t>(block);
  for (int32_t c = 0; c <= gTable.mExtraCount; ++c) {
    const auto first = reinterpret_cast<uintptr_t>(ChunkAt(c)->mBlocks);
    if (address < first || address >= first + sizeof(SpareChunk)) continue;
    const uintptr_t offset = address - first;
    if (offset % sizeof(SpareBlock) != 0) return -1;  // inside a block, not at its start
    return c * kBlocksPerChunk + static_cast<int32_t>(offset / sizeof(SpareBlock));
  }
  return -1;
}

// Links a chunk's blocks, first index at the head, in front of the free list.
void PushChunkOnFreeList(int32_t chunk) {
  SpareChunk* c = ChunkAt(chunk);
  const int32_t base = chunk * kBlocksPerChunk;
  for (int32_t i = 0; i < kBlocksPerChunk; ++i) {
    c->mBlocks[i].mData.Clear();
    c->mBlocks[i].mbInUse = false;
    c->mBlocks[i].mNext = i + 1 < kBlocksPerChunk ? base + i + 1 : gTable.mFreeHead;
  }
  gTable.mFreeHead = base;
}

// One more chunk of borrowed blocks. Under the lock; false when the heap fails.
bool AddChunk() {
  if (gTable.mExtraCount == gTable.mExtraCapacity) {
    const int32_t capacity = gTable.mExtraCapacity ? gTable.mExtraCapacity * 2 : 4;
    auto** chunks = static_cast<SpareChunk**>(MainHeap::Alloc(sizeof(SpareChunk*) * capacity, alignof(SpareChunk*)));
    if (!chunks) return false;
    if (gTable.mExtraCount) std::memcpy(chunks, gTable.mpExtraChunks, sizeof(SpareChunk*) * gTable.mExtraCount);
    MainHeap::Free(gTable.mpExtraChunks);
    gTable.mpExtraChunks = chunks;
    gTable.mExtraCapacity = capacity;
  }
  void* memory = MainHeap::Alloc(sizeof(SpareChunk), alignof(SpareChunk));
  if (!memory) return false;
  gTable.mpExtraChunks[gTable.mExtraCount++] = static_cast<SpareChunk*>(memory);
  PushChunkOnFreeList(gTable.mExtraCount);
  return true;
}

void FreeExtraChunks() {
  for (int32_t c = 0; c < gTable.mExtraCount; ++c) MainHeap::Free(gTable.mpExtraChunks[c]);
  MainHeap::Free(gTable.mpExtraChunks);
  gTable.mpExtraChunks = nullptr;
  gTable.mExtraCount = gTable.mExtraCapacity = 0;
}

void EnsureSetUp() {
  if (gCurrentEpoch.load(std::memory_order_acquire) == 0) Thread::InitializeThreadData();
}

BorrowedBlockRelease::~BorrowedBlockRelease() {
  if (!mpBlock) return;
  // A block from an earlier set-up was taken back by its tear-down; its
  // address may already belong to another thread under the new set-up.
  ScopedCriticalSection lock(TableLock());
  if (mEpoch == gCurrentEpoch.load(std::memory_order_relaxed)) Thread::DetachThreadData(mpBlock);
  mpBlock = nullptr;
}

}  // namespace

void Thread::InitializeThreadData() {
  ScopedCriticalSection lock(TableLock());
  if (gCurrentEpoch.load(std::memory_order_relaxed) != 0) return;
  gTable.mMainBlock.Clear();
  gTable.mMainBlock.mThreadKind = kMainThreadKind;
  gTable.mFreeHead = -1;
  PushChunkOnFreeList(0);
  if (++gTable.mLastEpoch == 0) ++gTable.mLastEpoch;
  if (!tlsOwnBlock) tlsOwnBlock = &gTable.mMainBlock;  // an engine thread keeps its own
  gTable.mMainThread = pthread_self();
  gCurrentEpoch.store(gTable.mLastEpoch, std::memory_order_release);
}

void Thread::ShutdownThreadData() {
  ScopedCriticalSection lock(TableLock());
  if (gCurrentEpoch.load(std::memory_order_relaxed) == 0) return;
  if (ThreadLocalData* own = GetThreadLocalData()) ScratchStack::DestroyRecord(own->mScratchStack);
  RunSlotDestructors(&gTable.mMainBlock);
  // The main block's buffer goes too when the tear-down runs on another thread.
  ScratchStack::DestroyRecord(gTable.mMainBlock.mScratchStack);
  for (int32_t c = 0; c <= gTable.mExtraCount; ++c) {
    for (SpareBlock& spare : ChunkAt(c)->mBlocks) {
      if (!spare.mbInUse) continue;
      RunSlotDestructors(&spare.mData);
      ScratchStack::DestroyRecord(spare.mData.mScratchStack);
      spare.mData.Clear();
      spare.mbInUse = false;
    }
  }
  FreeExtraChunks();
  // The main thread's pointer is cleared here, which is why the tear-down
  // runs on the main thread: its block is a global that the next set-up
  // hands out again.
  if (tlsOwnBlock == &gTable.mMainBlock) tlsOwnBlock = nullptr;
  gTable.mFreeHead = -1;
  gTable.mMainThread = pthread_t{};
  gCurrentEpoch.store(0, std::memory_order_release);
}

ThreadLocalData* ThreadLocalDataDetail::GetCurrentSlow() {
  if (gCurrentEpoch.load(std::memory_order_acquire) == 0) {
    Thread::InitializeThreadData();
    if (tlsOwnBlock) return tlsOwnBlock;  // this thread became the main thread
  }
  const BorrowedBlock borrowed = tlsBorrowed;
  return borrowed.mpBlock && borrowed.mEpoch == gCurrentEpoch.load(std::memory_order_acquire) ? borrowed.mpBlock
                                                                                              : nullptr;
}

int32_t Thread::GetThreadKind() {
  ThreadLocalData* block = GetThreadLocalData();
  return block ? block->mThreadKind : kNoThreadKind;
}

bool Thread::IsMainThread() {
  EnsureSetUp();
  return pthread_equal(pthread_self(), gTable.mMainThread) != 0;
}

bool Thread::AttachCurrentThread() {
  if (GetThreadLocalData()) return false;
  ScopedCriticalSection lock(TableLock());
  const uint32_t epoch = gCurrentEpoch.load(std::memory_order_relaxed);
  if (epoch == 0) return false;  // torn down meanwhile
  if (gTable.mFreeHead < 0 && !AddChunk()) return false;
  const int32_t index = gTable.mFreeHead;
  SpareBlock& spare = BlockAt(index);
  gTable.mFreeHead = spare.mNext;
  spare.mData.Clear();  // kind 0, null slots, no scratch stack
  spare.mNext = -1;
  spare.mbInUse = true;
  tlsBorrowed = {&spare.mData, epoch};
  tlsRelease.mpBlock = &spare.mData;
  tlsRelease.mEpoch = epoch;
  return true;
}

void Thread::DetachThreadData(ThreadLocalData* block) {
  if (!block) return;
  ScopedCriticalSection lock(TableLock());
  if (gCurrentEpoch.load(std::memory_order_relaxed) == 0) return;
  const int32_t index = IndexOf(block);
  if (index < 0 || !BlockAt(index).mbInUse) return;
  SpareBlock& spare = BlockAt(index);
  // The calling thread stops seeing the block before its slots are destroyed,
  // so a destructor cannot store a new value into a block that is going away.
  if (tlsBorrowed.mpBlock == block) tlsBorrowed = {nullptr, 0};
  if (tlsRelease.mpBlock == block) tlsRelease.mpBlock = nullptr;
  RunSlotDestructors(block);
  ScratchStack::DestroyRecord(block->mScratchStack);
  spare.mData.Clear();
  spare.mbInUse = false;
  spare.mNext = gTable.mFreeHead;
  gTable.mFreeHead = index;
}

void Thread::RegisterSlotDestructor(int32_t index, SlotDestructor destructor) {
  if (index >= 0 && index < ThreadLocalData::kSlotCount) gSlotDestructors[index] = destructor;
}

void Thread::RunSlotDestructors(ThreadLocalData* block) {
  if (!block) return;
  for (int32_t i = 0; i < ThreadLocalData::kSlotCount; ++i) {
    void* value = block->mSlots[i];
    if (value && gSlotDestructors[i]) {
      block->mSlots[i] = nullptr;
      gSlotDestructors[i](value);
    }
  }
}

void Thread::InstallOwnBlock(ThreadLocalData* block) { tlsOwnBlock = block; }

void Thread::RemoveOwnBlock() { tlsOwnBlock = nullptr; }
