// RenderTargetUsage and RenderTargetRefList: the main thread's count of how
// often each render target is used while a frame's graph is built, so that
// the render thread can release a target's surfaces after its last use.
//
// Fixed targets (ids 0..30) are counted in place; custom targets (ids above
// 30, made per frame with their own size and format) wait in a pending list
// until they are activated or the frame is finished. A reference list names
// targets a pass or view reads rather than binds, to keep their surfaces
// alive until it has been drawn.
//
// Ownership: the usage record lives on the frame driver's stack; custom
// targets and reference entries in the frame heap.
// Threads: the main thread while the frame is built (the render thread
// releases reference lists through the frame's RenderTargetTable).
#pragma once

#include <cstdint>

#include "render/device/RenderTargetDesc.h"
#include "render/device/RenderTargets.h"

class LinearHeap;
class RenderTargetTable;

struct RenderCustomTarget {
  RenderCustomTarget* mpNext = nullptr;
  int32_t mId = -1;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mUsage = 0;                     // eRenderTargetUsage_
  float mClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mClearDepth = 1.0f;
  int32_t mClearStencil = 0;
  int32_t mUses = 0;
  const char* mpName = nullptr;
};

class RenderTargetUsage {
 public:
  static constexpr int32_t kFixedTargetCount = eRenderTargetID_Count;   // 31

  explicit RenderTargetUsage(LinearHeap* heap) : mpHeap(heap) {}

  // A custom target in the pending list, or null when the heap refused it.
  RenderCustomTarget* AddCustomTarget(int32_t width, int32_t height, int32_t usage, const RenderClear& clear);
  void ActivateCustomTarget(RenderCustomTarget* target);   // pending -> current
  void MergeCustomTargets();                                // every pending -> current
  void SetTargetName(RenderCustomTarget* target, const char* name);

  // One use of an id: -1 and unknown custom ids count nothing.
  void AddUse(int32_t id);
  void AddSetUses(const RenderTargetIDSet& set);
  int32_t GetUseCount(int32_t id) const;
  // Fixed targets drawn into this frame (so post effects make each input
  // once); other ids are ignored and never count as drawn.
  void MarkTargetUsed(int32_t id) {
    if (id >= 0 && id < kFixedTargetCount) mbFixedUsed[id] = true;
  }
  bool IsTargetUsed(int32_t id) const { return id >= 0 && id < kFixedTargetCount && mbFixedUsed[id]; }
  // The largest width and height over the set's targets (fixed ids from
  // their descriptions and the window size, custom ids from their records).
  void GetSetSize(const RenderTargetIDSet& set, int32_t& width, int32_t& height) const;
  RenderCustomTarget* FindCustom(int32_t id) const;        // pending or current
  RenderCustomTarget* GetCurrentCustomTargets() const { return mpCurrent; }
  LinearHeap* GetHeap() const { return mpHeap; }

 private:
  LinearHeap* mpHeap;
  int32_t mFixedUses[kFixedTargetCount] = {};
  bool mbFixedUsed[kFixedTargetCount] = {};
  RenderCustomTarget* mpPending = nullptr;
  RenderCustomTarget* mpCurrent = nullptr;
  int32_t mNextCustomId = kFixedTargetCount;
};

struct RenderTargetRef {
  RenderTargetRef* mpNext = nullptr;
  int32_t mId = -1;
};

struct RenderTargetRefList {
  int32_t mCount = 0;
  RenderTargetRef* mpHead = nullptr;
  RenderTargetRef* mpTail = nullptr;

  // Appends {id} and counts one use; false when the heap refused the entry.
  bool Add(LinearHeap* heap, RenderTargetUsage& usage, int32_t id);
  // Empties the list, releasing one use of each id.
  void Release(RenderTargetTable* table);
};
