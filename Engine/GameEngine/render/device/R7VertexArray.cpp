#include "render/device/R7VertexArray.h"

#include "render/device/R7VertexArrayEffectData_D3D.h"
#include "render/device/R7VertexBuffer.h"

R7VertexArray::R7VertexArray(const R7VertexArray& other) : R7RenderResource() {
  for (int32_t slot = 0; slot < kNumVertexSlots; ++slot) mpVertexBuffer[slot] = other.mpVertexBuffer[slot];
  mpIndexBuffer = other.mpIndexBuffer;
}

// A slot already served by the main buffer keeps it: the instanced data
// stays with the buffer that is repeated per instance.
void R7VertexArray::ClearStreams(R7VertexBuffer* buffer) {
  if (!buffer) return;
  ClearEffectData();
  for (int32_t slot = 0; slot < kNumVertexSlots; ++slot) {
    if (buffer->mVertexComponents[slot].mCount == 0) continue;
    if (mpMainVertexBuffer && mpVertexBuffer[slot] == mpMainVertexBuffer) continue;
    mpVertexBuffer[slot] = buffer;
  }
}

void R7VertexArray::SetMainVertexBuffer(R7VertexBuffer* buffer) {
  ClearStreams(buffer);
  mpMainVertexBuffer = buffer;
}

void R7VertexArray::SetIndexBuffer(R7IndexBuffer* buffer) {
  ClearEffectData();
  mpIndexBuffer = buffer;
}

R7VertexArrayEffectData_D3D* R7VertexArray::GetEffectData(const Symbol& type, const R7Effect* /*effect*/,
                                                          uint32_t vertexDecl) {
  if (R7VertexArrayEffectData* found = FindEffectData(type, vertexDecl))
    return static_cast<R7VertexArrayEffectData_D3D*>(found);
  auto* data = new R7VertexArrayEffectData_D3D;
  data->mTypeSymbol = type;
  data->mKey = vertexDecl;
  data->Build(*this);
  InsertEffectData(data);
  return data;
}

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
