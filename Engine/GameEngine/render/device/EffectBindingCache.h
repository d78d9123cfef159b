// EffectBindingCache and EffectDeviceState: what the effects remember of the
// device so that a parameter, texture, sampler state or vertex array already
// in place is not sent again.
//
// EffectBindingCache belongs to one draw context: per buffer parameter the
// data pointer last uploaded with its second word (the float offset for a
// buffer binding, the float count for a block or a default), per sampler
// parameter the texture last bound. The drawer clears the bindings at the
// start of every effect pass; the request and change counters only add up.
// Every entry is an 8-byte word so that a pointer fits one word.
//
// EffectDeviceState is the one record of the device's texture stages (the 16
// pixel-shader samplers, then the 4 vertex-shader samplers), the sampler word
// last applied per stage and the vertex array last bound. A stage's word
// starts unknown (kUnknownSamplerWord): the first bind after start-up, after
// an effect's end or after a device reset sends every sampler state, because
// the device's own initial sampler states are not what any word describes.
//
// Provisional: EffectDrawItem, EffectDrawRange and EffectDrawContext stand in
// for the frame graph's render instance, draw range and draw context (with
// the parameter chain as a list of tables, newest first, and render targets
// resolved through a callback); EffectVertexStreams and its source stand in
// for the vertex array's per-effect declaration data.
//
// Threads: the thread that executes frames only; nothing here locks.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"

class EffectParameterTable;
class R7Effect;
class R7Texture;
class R7VertexArray;

struct EffectBindingCache {
  using Word = uint64_t;

  struct BufferBinding {
    Word mData = 0;       // the floats' address (buffer binding: the buffer itself)
    Word mSecond = 0;     // buffer binding: float offset; block or default: float count
  };
  struct Counter {
    Word mRequested = 0;  // how often a value was supplied
    Word mChanged = 0;    // how often that needed a device call
  };

  BufferBinding mBuffers[kEffectBufferParameterCount];
  Word mTextures[kEffectSamplerParameterCount] = {};
  Counter mCounters[eEffectParameter_Count];

  // At the start of every pass: forget the buffers and textures (not the counters).
  void ClearBindings();
};

struct EffectDeviceState {
  static constexpr int32_t kPixelStageCount = 16;
  static constexpr int32_t kVertexStageCount = 4;
  static constexpr int32_t kStageCount = kPixelStageCount + kVertexStageCount;
  static constexpr uint32_t kUnknownSamplerWord = 0xFFFFFFFFu;

  R7Texture* mpStageTextures[kStageCount] = {};
  uint32_t mStageSamplerWords[kStageCount];
  R7VertexArray* mpLastVertexArray = nullptr;
  uint32_t mLastVertexDecl = 0;

  EffectDeviceState() { Reset(); }
  // Every stage empty and unknown, no vertex array (start-up, device reset).
  void Reset();
  // The device's sampler number of a stage: 0..15, then 257..260.
  static DWORD DeviceSampler(int32_t stage) {
    return stage < kPixelStageCount ? static_cast<DWORD>(stage) : static_cast<DWORD>(241 + stage);
  }

  static EffectDeviceState& Get();  // the process's
};

// One range of an instance's draw calls. Starts and counts are 32-bit so that
// meshes with 32-bit indices draw whole.
// Provisional: the frame graph's render instance brings its own ranges.
struct EffectDrawRange {
  uint32_t mStart = 0;            // start index (indexed) or start vertex
  uint32_t mPrimitiveCount = 0;
  uint32_t mInstanceCount = 1;    // instanced vertex arrays only
  uint8_t mPrimitiveType = 4;     // D3DPRIMITIVETYPE 1..6; anything else draws as 0
  const EffectDrawRange* mpNext = nullptr;  // older range
};

// What one instance hands to R7HlslEffect_D3D::Draw.
// Provisional: stands in for the frame graph's render instance.
struct EffectDrawItem {
  const EffectParameterTable* const* mppTables = nullptr;  // the parameter chain, newest first
  int32_t mTableCount = 0;
  R7RenderStateBlock mStateBlock;
  R7VertexArray* mpVertexArray = nullptr;
  const EffectDrawRange* mpRanges = nullptr;                // newest first
  uint32_t mMinVertexIndex = 0;
  uint32_t mMaxVertexIndex = 65535;
};

// What the drawer supplies for a whole group of instances.
// Provisional: stands in for the frame graph's draw context.
struct EffectDrawContext {
  EffectBindingCache* mpBindings = nullptr;
  // The texture of a render-target id in the frame's target table, or null.
  R7Texture* (*mpResolveRenderTarget)(void* user, int32_t id) = nullptr;
  void* mpResolveUser = nullptr;

  R7Texture* ResolveRenderTarget(int32_t id) const {
    return mpResolveRenderTarget ? mpResolveRenderTarget(mpResolveUser, id) : nullptr;
  }
};

// The device objects that draw one vertex array with one pass's vertex slots:
// declaration, streams with strides and frequencies, and index buffer.
struct EffectVertexStreams {
  static constexpr int32_t kMaxStreams = 13;
  IDirect3DVertexDeclaration9* mpDeclaration = nullptr;
  IDirect3DIndexBuffer9* mpIndexBuffer = nullptr;
  IDirect3DVertexBuffer9* mpStreams[kMaxStreams] = {};
  int32_t mStrides[kMaxStreams] = {};
  uint32_t mFrequencies[kMaxStreams] = {};
  int32_t mStreamCount = 0;
};

// Provisional: the vertex array's per-effect declaration data is found
// through this hook until vertex arrays make it themselves. Without a source
// no vertex state is bound.
using EffectVertexStreamSource = const EffectVertexStreams* (*)(R7VertexArray& array, R7Effect* effect,
                                                                 uint32_t vertexDecl);
void SetEffectVertexStreamSource(EffectVertexStreamSource source);
const EffectVertexStreams* GetEffectVertexStreams(R7VertexArray& array, R7Effect* effect, uint32_t vertexDecl);
