// EffectParameterChain: pushing and merging parameter tables.
#include "render/scene/EffectParameterChain.h"

#include <cstring>

#include "render/device/EffectParameterTable.h"
#include "render/scene/RenderFrameHeap.h"

bool EffectParameterChain::Push(LinearHeap* heap, EffectParameterTable* table) {
  if (!table) return true;
  if (mpTable) {
    EffectParameterChain* node = NewFrameRecord<EffectParameterChain>(heap, *this);
    if (!node) return false;
    mpParent = node;
  }
  mpTable = table;
  return true;
}

bool EffectParameterChain::Merge(LinearHeap* heap, const EffectParameterChain& other) {
  if (!other.mpTable) return true;
  if (other.mpParent && !Merge(heap, *other.mpParent)) return false;
  return Push(heap, other.mpTable);
}

int32_t EffectParameterChain::GetDepth() const {
  int32_t depth = 0;
  for (const EffectParameterChain* c = this; c && c->mpTable; c = c->mpParent) ++depth;
  return depth;
}

bool EffectParameterChain::PushCopy(LinearHeap* heap, const EffectParameterTable* table) {
  if (!table) return true;
  EffectParameterTable* copy = NewFrameRecord<EffectParameterTable>(heap, *table);
  return copy && Push(heap, copy);
}

EffectParameterTable* EffectParameterChain::PushLayout(LinearHeap* heap, const EffectParameterMask& mask) {
  EffectParameterTable* table = NewFrameRecord<EffectParameterTable>(heap);
  if (!table || !table->Init(heap, mask) || !Push(heap, table)) return nullptr;
  return table;
}

// The buffers share one block of frame memory, 16-byte aligned so that each
// register the device reads from it is whole and aligned.
EffectParameterTable* EffectParameterTable::Create(EffectParameterChain& chain, LinearHeap* heap,
                                                   const EffectParameterMask& mask) {
  EffectParameterTable* table = NewFrameRecord<EffectParameterTable>(heap);
  if (!table || !table->Init(heap, mask)) return nullptr;
  int32_t offsets[kEffectBufferParameterCount];
  const int32_t total = ComputeOffsets(0, mask, offsets);
  if (total > 0) {
    void* storage = heap->Alloc(static_cast<size_t>(total) * sizeof(float), 16);
    if (!storage) return nullptr;
    std::memset(storage, 0, static_cast<size_t>(total) * sizeof(float));
    table->BindBlock(static_cast<float*>(storage), offsets, total);
  }
  return chain.Push(heap, table) ? table : nullptr;
}
