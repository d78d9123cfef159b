// R7VertexSampleDataBase: a counted block of per-vertex samples (a count, the
// bytes per sample and the sample bytes). Meshes keep the base positions and
// normals of their animated vertices in such blocks; vertex animation blends
// copies of them.
//
// Copies are shared: Ptr<R7VertexSampleDataBase> counts references, and a
// writer first makes its block private (MakeUniqueSamples).
//
// Provisional: the block takes the main heap, not its class pool, and has no
// type description yet (its stored form comes with the animated samples).
//
// Ownership: by reference count; the last Ptr frees the block and its data.
// Threads: the count is atomic; the samples are used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "handles/Ptr.h"

class R7VertexSampleDataBase {
 public:
  R7VertexSampleDataBase() = default;                    // no samples, 12 bytes per sample
  ~R7VertexSampleDataBase() { std::free(mpData); }
  R7VertexSampleDataBase(const R7VertexSampleDataBase&) = delete;
  R7VertexSampleDataBase& operator=(const R7VertexSampleDataBase&) = delete;

  // Grows or shrinks to count samples; new samples are zero. False (nothing
  // changes) when the memory cannot be had or the count is negative.
  bool Resize(int32_t count) {
    if (count < 0) return false;
    if (count == mNumVerts) return true;
    const size_t bytes = size_t(count) * size_t(mVertSize);
    void* data = nullptr;
    if (bytes > 0) {
      data = std::calloc(1, bytes);
      if (!data) return false;
      const int32_t kept = count < mNumVerts ? count : mNumVerts;
      if (kept > 0) std::memcpy(data, mpData, size_t(kept) * size_t(mVertSize));
    }
    std::free(mpData);
    mpData = data;
    mNumVerts = count;
    return true;
  }
  void* GetSample(int32_t i) const { return static_cast<uint8_t*>(mpData) + size_t(i) * size_t(mVertSize); }
  int32_t GetRefCount() const { return mRefCount.load(); }

  std::atomic<int32_t> mRefCount{0};
  int32_t mNumVerts = 0;
  int32_t mVertSize = 12;
  void* mpData = nullptr;
};

inline void PtrRefCountHook(R7VertexSampleDataBase* block, int delta) {
  if (block->mRefCount.fetch_add(delta) + delta == 0) delete block;
}

// Copy on write: a null Ptr gets a new empty block; a block shared with other
// Ptrs is replaced by a private copy of its samples. Answers the block (null
// only when memory ran out; the Ptr is then unchanged).
inline R7VertexSampleDataBase* MakeUniqueSamples(Ptr<R7VertexSampleDataBase>& samples) {
  R7VertexSampleDataBase* block = samples.get();
  if (!block) {
    samples = new R7VertexSampleDataBase;
    return samples.get();
  }
  if (block->GetRefCount() <= 1) return block;
  auto* copy = new R7VertexSampleDataBase;
  copy->mVertSize = block->mVertSize;
  if (!copy->Resize(block->mNumVerts)) {
    delete copy;
    return nullptr;
  }
  if (block->mNumVerts > 0) std::memcpy(copy->mpData, block->mpData, size_t(block->mNumVerts) * size_t(block->mVertSize));
  samples = copy;
  return copy;
}
