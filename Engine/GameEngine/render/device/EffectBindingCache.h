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
// Threads: the thread that executes frames only; nothing here locks.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "render/device/R7EffectParameterType.h"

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
