// RenderInst: instances, their ranges, and the sorting and drawing of a pass's list.
#include "render/scene/RenderInst.h"

#include <algorithm>

#include "core/Assert.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/R7Effect.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderSortKey.h"

void RenderInst::SetSortKey(int32_t bucket, int32_t priority, int32_t order) {
  mKey = RenderSortKey::Make(bucket, priority, order);
}

void RenderInst::SetDrawCounts(uint32_t minVertexIndex, uint32_t maxVertexIndex) {
  mMinVertexIndex = minVertexIndex;
  mMaxVertexIndex = maxVertexIndex;
}

bool RenderInst::AddDrawRange(LinearHeap* heap, uint8_t primitiveType, uint32_t start, uint32_t primitiveCount,
                              uint32_t instanceCount) {
  RenderDrawRange* range = NewFrameRecord<RenderDrawRange>(heap);
  if (!range) return false;
  range->mStart = start;
  range->mPrimitiveCount = primitiveCount;
  range->mInstanceCount = instanceCount;
  range->mPrimitiveType = primitiveType;
  range->mpNext = mpDrawRanges;
  mpDrawRanges = range;
  return true;
}

void RenderInstList::Push(RenderInst* inst) {
  inst->mpNext = mpHead;
  mpHead = inst;
  ++mCount;
}

namespace {

// Sorting {key, instance} pairs instead of instance pointers keeps every
// compare inside the array: instances are scattered over the frame heap.
struct KeyedInst {
  uint64_t mKey;
  RenderInst* mpInst;
};

}  // namespace

bool RenderInstList::Sort(LinearHeap* heap) {
  if (mpSorted) return true;
  auto** sorted = static_cast<RenderInst**>(heap ? heap->Alloc(sizeof(RenderInst*) * (mCount + 1), alignof(RenderInst*)) : nullptr);
  if (!sorted) return false;
  if (mCount > 1) {
    auto* keyed = static_cast<KeyedInst*>(heap->Alloc(sizeof(KeyedInst) * mCount, alignof(KeyedInst)));
    if (!keyed) return false;
    // The list is newest first; the array starts with the oldest.
    int32_t i = mCount;
    for (RenderInst* inst = mpHead; inst && i > 0; inst = inst->mpNext) keyed[--i] = {inst->mKey, inst};
    ENGINE_ASSERT(i == 0, "instance list shorter than its count");
    std::sort(keyed, keyed + mCount, [](const KeyedInst& a, const KeyedInst& b) { return a.mKey < b.mKey; });
    for (int32_t k = 0; k < mCount; ++k) sorted[k] = keyed[k].mpInst;
  } else if (mCount == 1) {
    sorted[0] = mpHead;
  }
  sorted[mCount] = &mEnd;
  mpSorted = sorted;
  return true;
}

void RenderInstList::Draw(LinearHeap* heap, RenderDrawContext& context) {
  if (mCount == 0 || !Sort(heap)) return;
  int32_t i = 0;
  while (i < mCount) {
    // Every effect the engine makes is the device's own kind.
    auto* effect = static_cast<R7HlslEffect_D3D*>(mpSorted[i]->mpEffect);
    if (!effect) {
      ++i;
      continue;
    }
    // The group: consecutive instances of this effect (the sentinel has none).
    const int32_t first = i;
    int32_t end = i + 1;
    while (mpSorted[end]->mpEffect == effect) ++end;
    i = end;
    const int32_t passCount = effect->GetPassCount();
    int32_t beginPass = 0, endPass = passCount;
    if (mpSorted[first]->mPassIndex >= 0) {
      beginPass = mpSorted[first]->mPassIndex;
      endPass = beginPass + 1;
    }
    // An effect without that pass (or without any, when its shaders were
    // refused) draws nothing rather than with whatever shaders are bound.
    if (beginPass >= passCount) continue;
    for (int32_t pass = beginPass; pass < endPass; ++pass) {
      effect->BeginPass(pass);
      if (context.mpBindingCache) context.mpBindingCache->ClearBindings();
      for (int32_t k = first; k < end; ++k) effect->Draw(*mpSorted[k], context);
      effect->EndPass();
    }
    effect->End();
  }
}
