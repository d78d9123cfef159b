// EffectParameterChain: pushing and merging parameter tables.
#include "render/scene/EffectParameterChain.h"

#include <cstring>

#include "render/device/EffectParameterTable.h"
#include "render/scene/RenderFrameHeap.h"

bool EffectParameterChain::Merge(LinearHeap* heap, const EffectParameterChain& other) {
  if (!other.mpTable) return true;
  if (!mpTable && !mpParent) {
    *this = other;
    return true;
  }
  if (!other.mpParent) return Push(heap, other.mpTable);
  return PushNewest(heap, other, other.GetDepth());
}

namespace {

// Pushes `count` tables (at least two), which `next` hands over newest
// first, with their nodes (and one for the chain's present top) in one
// block. False (the chain unchanged) when the heap refused.
template <class Next>
bool PushInOneBlock(EffectParameterChain& chain, LinearHeap* heap, int32_t count, Next next) {
  const int32_t nodes = chain.mpTable ? count : count - 1;
  auto* block = static_cast<EffectParameterChain*>(
      heap ? heap->Alloc(sizeof(EffectParameterChain) * static_cast<size_t>(nodes), alignof(EffectParameterChain))
           : nullptr);
  if (!block) return false;
  const EffectParameterChain* tail = chain.mpParent;  // what the oldest pushed table stands on
  if (chain.mpTable) tail = new (&block[count - 1]) EffectParameterChain{chain.mpTable, chain.mpParent};
  EffectParameterTable* top = next();
  for (int32_t j = 0; j + 1 < count; ++j)
    new (&block[j]) EffectParameterChain{next(), j + 2 < count ? &block[j + 1] : tail};
  chain.mpParent = &block[0];
  chain.mpTable = top;
  return true;
}

}  // namespace

bool EffectParameterChain::PushNewest(LinearHeap* heap, const EffectParameterChain& other, int32_t count) {
  if (count <= 0 || !other.mpTable) return true;
  if (count == 1) return Push(heap, other.mpTable);
  const EffectParameterChain* c = &other;
  return PushInOneBlock(*this, heap, count, [&c] {
    EffectParameterTable* table = c->mpTable;
    c = c->mpParent;
    return table;
  });
}

bool EffectParameterChain::PushTables(LinearHeap* heap, EffectParameterTable* const* tables, int32_t count) {
  if (count <= 0) return true;
  if (count == 1) return Push(heap, tables[0]);
  int32_t i = count;
  return PushInOneBlock(*this, heap, count, [&] { return tables[--i]; });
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
