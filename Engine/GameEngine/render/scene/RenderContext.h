// RenderContext: the main thread's bookkeeping of render targets while one
// frame is recorded. Passes name their targets by id (the 31 fixed targets
// 0..30, temporary targets from 31 up); the context counts how many passes
// refer to each target, remembers which fixed targets are drawn into, and
// hands out the frame's temporary targets (shadow maps, render textures),
// reusing one that was given back earlier in the same frame when its size,
// format and clear values match exactly. At the end of recording the frame
// turns the context into its FrameTargetTable.
//
// A frame with a shadow map per caster makes thousands of targets, so no
// lookup walks them: targets are found by id through a table indexed by id,
// and free targets through buckets hashed by size and format (within a
// bucket in the order they were given back, so the oldest equal free target
// is the one reused). Both live on the frame heap; when the heap refuses
// one, the lists are walked instead.
//
// Ownership: made in the frame heap by the frame driver; temporary-target
// records, their names and the pass input lists live in the same heap and
// are never freed one by one.
// Threads: the main thread only. The pending count of an
// ExternalTargetHolder is the one value other threads see (atomic).
#pragma once

#include <atomic>
#include <cstdint>

#include "render/device/RenderTargetDesc.h"
#include "render/device/RenderTargets.h"

class LinearHeap;
class R7Texture;
struct PooledRenderTarget;

// Whoever asks for an external target owns this; at the end of the frame the
// target's texture is detached from the pool and handed over here.
struct ExternalTargetHolder {
  std::atomic<int32_t> mPending{0};
  R7Texture* mpTexture = nullptr;
  PooledRenderTarget* mpEntry = nullptr;   // the pool record of the texture, now the holder's
};

struct RenderClearValues {
  float mColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mDepth = 1.0f;
  int32_t mStencil = 0;
};

struct TempTarget {
  TempTarget* mpPrev = nullptr;
  TempTarget* mpNext = nullptr;
  const char* mpName = nullptr;
  int32_t mId = -1;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mFormat = 0;                     // eRenderTargetUsage_
  RenderClearValues mClear;
  ExternalTargetHolder* mpHolder = nullptr;
  int32_t mPassRefCount = 0;
  bool mbFree = false;                     // on the free list, else on the in-use list
  TempTarget* mpPrevInBucket = nullptr;    // free targets of the same bucket, oldest first
  TempTarget* mpNextInBucket = nullptr;
};

struct TempTargetList {
  int32_t mCount = 0;
  TempTarget* mpHead = nullptr;
  TempTarget* mpTail = nullptr;

  void Append(TempTarget* t);
  void Unlink(TempTarget* t);
};

// The targets a pass reads: newest id first.
struct PassInputNode {
  PassInputNode* mpPrev = nullptr;
  PassInputNode* mpNext = nullptr;
  int32_t mId = -1;
};

struct PassInputList {
  int32_t mCount = 0;
  PassInputNode* mpHead = nullptr;
  PassInputNode* mpTail = nullptr;
};

class RenderContext {
 public:
  static constexpr int32_t kFixedTargetCount = eRenderTargetID_Count;   // 31
  static constexpr int32_t kMaxNameLength = 1023;

  explicit RenderContext(LinearHeap* heap) : mpHeap(heap) {}

  // --- Temporary targets --------------------------------------------------------------------------
  int32_t GetTempTarget(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear);  // -1: no memory
  int32_t AddExternalTarget(ExternalTargetHolder* holder, int32_t width, int32_t height, int32_t format,
                            const RenderClearValues& clear);
  void ReleaseTempTarget(int32_t id);                  // back for reuse within the frame
  void ReleaseAllTempTargets();                        // every target still handed out, newest first
  int32_t SetTargetName(int32_t id, const char* format, ...) __attribute__((format(printf, 3, 4)));  // 0: no such target

  // --- Use of targets -------------------------------------------------------------------------------
  void MarkTargetUsed(int32_t id);                     // fixed ids only
  void MarkTargetsUsed(const RenderTargetIDSet& set);
  bool IsTargetUsed(int32_t id) const;
  void AddTargetRef(int32_t id);                       // -1 and unknown temporary ids are ignored
  void AddTargetSetRefs(const RenderTargetIDSet& set);
  int32_t GetTargetRefCount(int32_t id) const;         // 0 for -1 and unknown ids

  // --- Sizes ------------------------------------------------------------------------------------------
  bool GetTargetSize(int32_t id, int32_t level, int32_t& width, int32_t& height) const;
  void GetTargetSetSize(const RenderTargetIDSet& set, int32_t& width, int32_t& height) const;

  TempTarget* FindTempTarget(int32_t id) const;        // the free list first, then the in-use list
  const TempTargetList& GetFreeList() const { return mFree; }
  const TempTargetList& GetInUseList() const { return mInUse; }
  int32_t GetNextId() const { return mNextId; }
  LinearHeap* GetHeap() const { return mpHeap; }

 private:
  TempTarget* NewRecord(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear);
  void IndexById(TempTarget* t);                       // grows the table; drops it when the heap refuses
  void MoveToFree(TempTarget* t);                      // in use -> free, and into its bucket
  void TakeFromFree(TempTarget* t);                    // free -> in use, and out of its bucket
  TempTarget* FindFreeMatch(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear) const;

  struct Fixed {
    int32_t mPassRefCount = 0;
    bool mbUsed = false;
  };

  LinearHeap* mpHeap;
  Fixed mFixed[kFixedTargetCount];
  TempTargetList mInUse;
  TempTargetList mFree;
  int32_t mNextId = kFixedTargetCount;
  // Temporary targets by id - kFixedTargetCount; grown by doubling (the old
  // arrays stay on the heap). mbByIdLost: the heap refused a growth, and
  // lookups walk the lists from then on.
  TempTarget** mpById = nullptr;
  int32_t mByIdCapacity = 0;
  bool mbByIdLost = false;
  // Free targets hashed by size and format (clear values are compared, not
  // hashed). Made at the first release; mbBucketsLost: the heap refused them.
  static constexpr int32_t kFreeBucketCount = 64;
  struct FreeBucket {
    TempTarget* mpFirst = nullptr;
    TempTarget* mpLast = nullptr;
  };
  FreeBucket* mpFreeBuckets = nullptr;
  bool mbBucketsLost = false;
};

// Appends `id` to a pass's input list (in front: newest first) and counts
// the reference; false when the heap refused the node.
bool AddTargetInput(LinearHeap* heap, PassInputList& list, RenderContext& context, int32_t id);
