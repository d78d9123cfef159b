// R7VertexSampleDataBase: one shared, reference-counted block of per-vertex
// samples (a position or a normal per vertex, three floats each), as vertex
// animation keys, mixers and mesh render objects pass them around; and the
// sample arithmetic the vertex mixers and values use.
//
// Blocks are shared through Ptr<R7VertexSampleDataBase> and copied before
// they are changed: Get, MakeUnique and MakeUniqueTemp below give a writable
// block. Every block the engine makes has a stride (mVertSize) of 12 bytes;
// the arithmetic works on three floats per sample and leaves blocks of any
// other stride untouched. Reading a stored block insists on stride 12 and a
// size within the bytes left in the stream.
//
// Ownership: the block object comes from the "R7VertexSampleDataBase" pool
// and returns there at the last release; the sample data belongs to the
// block's allocator. Threads: the count changes atomically, so blocks may
// be shared across threads; the data is written only through a private block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/R7Allocator.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class R7VertexSampleDataBase {
 public:
  static constexpr int32_t kSampleSize = 12;        // three floats

  explicit R7VertexSampleDataBase(IR7Allocator* allocator);  // no samples, stride 12
  // A copy on `allocator`: same count and stride, the bytes copied, count 0
  // references. Without memory the copy has no samples.
  R7VertexSampleDataBase(IR7Allocator* allocator, const R7VertexSampleDataBase& other);
  R7VertexSampleDataBase(const R7VertexSampleDataBase&) = delete;
  R7VertexSampleDataBase& operator=(const R7VertexSampleDataBase&) = delete;
  ~R7VertexSampleDataBase();                        // FreeData

  static void* operator new(size_t size) noexcept;  // "R7VertexSampleDataBase" pool; null without memory
  static void operator delete(void* block, size_t size) noexcept;

  // --- Writable blocks (copy on write) ------------------------------------------------------
  // The block; a null pointer first gets a new empty heap block.
  static R7VertexSampleDataBase* Get(Ptr<R7VertexSampleDataBase>& p);
  // A block only `p` holds: a null pointer gets a new empty heap block, a
  // shared one is replaced by a private heap copy. Null without memory.
  static R7VertexSampleDataBase* MakeUnique(Ptr<R7VertexSampleDataBase>& p);
  // The same on the calling thread's scratch stack (R7FastTempAllocator).
  static R7VertexSampleDataBase* MakeUniqueTemp(Ptr<R7VertexSampleDataBase>& p);

  // --- Samples ------------------------------------------------------------------------------
  float* GetSample(int32_t i) { return reinterpret_cast<float*>(mpData + static_cast<size_t>(i) * mVertSize); }
  const float* GetSample(int32_t i) const {
    return reinterpret_cast<const float*>(mpData + static_cast<size_t>(i) * mVertSize);
  }
  void SetSample(int32_t i, const void* source);    // mVertSize bytes into sample i
  // Changes the count to k: new data from the allocator (zeroed), the first
  // min(k, count) samples copied over. A scratch-stack block that finds the
  // stack full moves to the heap. False (nothing changed) without memory.
  bool Resize(int32_t k);
  // Each grows this block to other's count n when shorter, then for i < n
  // (and start + i within this block): this[start + i] += (other[i] -
  // this[start + i]) w, += other[i], += other[i] w, -= other[i].
  void LerpPositions(const R7VertexSampleDataBase& other, float w, int32_t start);
  void LerpNormals(const R7VertexSampleDataBase& other, float w, int32_t start);
  void AddPositions(const R7VertexSampleDataBase& other, int32_t start);
  void AddNormals(const R7VertexSampleDataBase& other, int32_t start);
  void AddScaledPositions(const R7VertexSampleDataBase& other, float w, int32_t start);
  void AddScaledNormals(const R7VertexSampleDataBase& other, float w, int32_t start);
  void SubtractPositions(const R7VertexSampleDataBase& other);
  void SubtractNormals(const R7VertexSampleDataBase& other);
  // Every sample of squared length 1e-20 or more scaled to unit length.
  void Normalize();
  void FreeData();                                  // the data back to the allocator; no samples
  bool operator==(const R7VertexSampleDataBase& other) const;  // count, stride and bytes
  bool operator!=(const R7VertexSampleDataBase& other) const { return !(*this == other); }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

  // Meta-operation 74: mNumVerts and mVertSize, then the sample bytes. A read
  // refuses (answers 0, no data) a stride other than 12, a negative count or
  // more bytes than the stream has left.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  IR7Allocator* mpAllocator;                        // owns the data
  std::atomic<int32_t> mRefCount{0};
  int32_t mNumVerts = 0;                            // samples
  int32_t mVertSize = kSampleSize;                  // bytes per sample
  uint8_t* mpData = nullptr;                        // mNumVerts x mVertSize bytes, or null

 private:
  enum class Op { kLerp, kAdd, kAddScaled, kSubtract };
  void Combine(const R7VertexSampleDataBase& other, float w, int32_t start, Op op);
};

// +delta on the count; at 0 the data and the block are freed.
void PtrRefCountHook(R7VertexSampleDataBase* block, int delta);

// The shared allocators of the engine.
IR7Allocator* GetR7HeapAllocator();
IR7Allocator* GetR7FastTempAllocator();

template <> struct MetaTypeName<R7VertexSampleDataBase> { static constexpr MetaName kName{"R7VertexSampleDataBase"}; };
// Members mNumVerts and mVertSize (int32); operation 74 (Serialize). The
// reflection system never makes a block on its own: New answers null.
template <> struct MetaBuilder<R7VertexSampleDataBase> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
