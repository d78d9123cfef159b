/*
 * Lays out a parameter table once and stamps out a copy of it for each frame. Build makes the
 * layout and one zeroed float array for the buffer blocks, CopyToFrame duplicates both into the
 * frame heap, and Reset returns to the empty state that Build also starts from and falls back to
 * on failure.
 */
#include "render/scene/FrameTableTemplate.h"

#include <cstring>

#include "core/LinearHeap.h"
#include "core/MainHeap.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderFrameHeap.h"

namespace {

EffectParameterMask MaskOf(uint64_t ids) {
  EffectParameterMask mask;
  // The bound of 64 keeps the shift defined: a higher id has no bit in the mask.
  for (int32_t id = 0; id < eEffectParameter_Count && id < 64; ++id)
    if (ids & (uint64_t(1) << id)) mask.Set(id);
  return mask;
}

}  // namespace

FrameTableTemplate& FrameTableTemplate::operator=(const FrameTableTemplate& other) {
  // Values are not taken over, as two owners of mpValues would free it twice; self-assignment
  // keeps the built table.
  if (&other != this) Reset();
  return *this;
}

void FrameTableTemplate::Reset() {
  mLayout.Reset();
  if (mpValues) MainHeap::Free(mpValues);
  mpValues = nullptr;
  mValueCount = 0;
  mBlockCount = 0;
  mIds = 0;
  mbBuilt = false;
}

bool FrameTableTemplate::Build(uint64_t ids, uint64_t blockIds) {
  Reset();
  if (!mLayout.Init(MaskOf(ids))) return false;
  int32_t offsets[kEffectBufferParameterCount];
  // Only ids in both masks get room; the total counts floats, not bytes.
  const int32_t total = EffectParameterTable::ComputeOffsets(0, MaskOf(ids & blockIds), offsets);
  if (total > 0) {
    mpValues = static_cast<float*>(MainHeap::Alloc(static_cast<size_t>(total) * sizeof(float), 16));
    if (!mpValues) {
      Reset();
      return false;
    }
    std::memset(mpValues, 0, static_cast<size_t>(total) * sizeof(float));
    mValueCount = total;
    mLayout.BindBlock(mpValues, offsets, total);
    for (int32_t i = 0; i < mLayout.GetCount() && mBlockCount < kEffectBufferParameterCount; ++i)
      if (mLayout.GetKind(i) == EffectParameterTable::eBinding_Block) mBlockEntries[mBlockCount++] = static_cast<uint8_t>(i);
  }
  mIds = ids;
  mbBuilt = true;
  return true;
}

EffectParameterTable* FrameTableTemplate::CopyToFrame(EffectParameterChain& chain, LinearHeap* heap) const {
  if (!mbBuilt || !heap) return nullptr;
  const size_t valueBytes = static_cast<size_t>(mValueCount) * sizeof(float);
  void* extra = nullptr;
  EffectParameterTable* table = EffectParameterTable::NewHeapCopy(heap, mLayout, valueBytes, &extra);
  if (!table) return nullptr;
  if (valueBytes > 0) {
    auto* values = static_cast<float*>(extra);
    std::memcpy(values, mpValues, valueBytes);
    // The blocks bound at Build point into the template's values: move them
    // to the copy's (an entry since rebound to a buffer stays as it is).
    for (int32_t b = 0; b < mBlockCount; ++b) {
      const int32_t i = mBlockEntries[b];
      if (table->GetKind(i) != EffectParameterTable::eBinding_Block) continue;
      EffectParameterTable::Word* slot = table->GetSlot(i);
      // Keeps the block's distance from the start of the values: one that began 32 floats into
      // mpValues begins 32 floats into the copy.
      slot[0] = reinterpret_cast<uintptr_t>(values + (EffectParameterTable::SlotBlock(slot) - mpValues));
    }
  }
  return chain.Push(heap, table) ? table : nullptr;
}
