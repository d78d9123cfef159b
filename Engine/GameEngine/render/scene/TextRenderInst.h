// RecordTextRenderInst: one draw of text quads, or of the panel behind
// them, in a view's pass, as both text render objects record it: the effect,
// the state, the sort key (kind 2, the layer, the draw's order), the vertex
// array and a parameter table holding the camera, the world matrix, the
// colour with the distance-field smoothness, an identity texture transform
// and the sampled texture.
//
// Ownership: the instance and its table live in the frame's heap.
// Threads: the main thread, while a frame is being built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"

class LinearHeap;
class R7Effect;
class R7Texture;
class R7VertexArray;

// What every text instance of one view shares.
struct TextRenderInstSetup {
  RenderPass* mpPass = nullptr;
  LinearHeap* mpHeap = nullptr;
  R7RenderStateBlock mState;
  int32_t mLayer = 0;
};

// The new instance, or null when the pass or the heap had no room (an
// instance without its table is left without an effect, so it draws nothing).
inline RenderInst* RecordTextRenderInst(const TextRenderInstSetup& setup, R7Effect* effect, int32_t order,
                                        R7VertexArray* array, const RenderCameraParams& camera, const Matrix4& world,
                                        const Color& color, float smoothness, R7Texture* texture) {
  RenderInst* inst = setup.mpPass->NewInst();
  if (!inst) return nullptr;
  inst->mpEffect = effect;
  inst->mRenderState = setup.mState;
  inst->SetSortKey(2, setup.mLayer, order);
  inst->mpVertexArray = array;
  EffectParameterMask mask;
  mask.Set(BufferCamera);
  mask.Set(BufferObject);
  mask.Set(BufferTexture);
  mask.Set(BufferSimple);
  mask.Set(Sampler_sDiffuseMap);
  EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, setup.mpHeap, mask);
  if (!table) {
    inst->mpEffect = nullptr;
    return nullptr;
  }
  if (float* block = table->GetBlock(BufferCamera)) SetCameraParameterBuffer(block, camera);
  if (float* block = table->GetBlock(BufferObject))
    RenderInst::SetWorldMatrixParams(block, world, RenderObjectParams::GetDefault());
  if (float* block = table->GetBlock(BufferSimple)) {
    // The colour, no clip plane, the smoothness (the table starts zeroed).
    const float noClipPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    RenderInst::FillParameterBlock40(block, color, noClipPlane);
    block[8] = smoothness;
  }
  if (float* block = table->GetBlock(BufferTexture)) {
    // Identity rows u and v: the quads carry their own coordinates (a
    // zeroed transform would send every coordinate to 0, 0).
    std::memset(block, 0, sizeof(float) * static_cast<size_t>(GetEffectParameterIdInfo(BufferTexture).mSize));
    block[0] = 1.0f;
    block[5] = 1.0f;
  }
  table->SetTexture(Sampler_sDiffuseMap, texture);
  table->MarkUsed();
  return inst;
}
