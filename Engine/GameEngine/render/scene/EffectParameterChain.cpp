// EffectParameterChain: pushing and merging parameter tables.
#include "render/scene/EffectParameterChain.h"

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

// Provisional: fills once the parameter tables land. Until then no table is
// made (the chain is left as it was) and no storage is handed out.
bool EffectParameterChain::PushCopy(LinearHeap* /*heap*/, const EffectParameterTable* /*table*/) { return true; }

// Provisional: fills once the parameter tables land.
EffectParameterTable* EffectParameterChain::PushLayout(LinearHeap* /*heap*/, const EffectParameterMask& /*mask*/) {
  return nullptr;
}

// Provisional: fills once the parameter tables land (EffectParameterTable::Init
// with the mask, ComputeOffsets, storage of total floats aligned to 16 bytes,
// BindBlock, then Push).
EffectParameterTable* CreateEffectParameterTable(EffectParameterChain& /*chain*/, LinearHeap* /*heap*/,
                                                 const EffectParameterMask& /*mask*/) {
  return nullptr;
}

// Provisional: fills once the parameter tables land (EffectParameterTable::GetBlock).
float* GetEffectParameterBlock(EffectParameterTable* /*table*/, int32_t /*bufferId*/) { return nullptr; }
