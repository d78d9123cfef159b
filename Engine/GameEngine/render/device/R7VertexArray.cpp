#include "render/device/R7VertexArray.h"

// The first entry whose key is not below key starts the run of entries with
// that key; the run is walked for the type.
R7VertexArrayEffectData* R7VertexArray::FindEffectData(const Symbol& type, uint32_t key) {
  for (auto it = mEffectData.lower_bound(key); it != mEffectData.end() && it->mKey == key; ++it) {
    if (it->mTypeSymbol == type) return &*it;
  }
  return nullptr;
}

void R7VertexArray::InsertEffectData(R7VertexArrayEffectData* entry) {
  if (entry) mEffectData.insert(*entry);
}

// The tree is taken apart without rebalancing and without a stack: each node
// is unlinked (its links nulled, so its hook does not try to unlink it again)
// and then deleted through its virtual destructor; the header ends empty.
void R7VertexArray::ClearEffectData() {
  mEffectData.clear_and_dispose([](R7VertexArrayEffectData* entry) { delete entry; });
}

void R7VertexArray::Reset() {
  ClearEffectData();
  mpMainVertexBuffer = nullptr;
  mpIndexBuffer = nullptr;
  for (R7VertexBuffer*& slot : mpVertexBuffer) slot = nullptr;
}
