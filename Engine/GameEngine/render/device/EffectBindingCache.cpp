/*
 * Returns the remembered pass bindings and device stages to their starting values, and holds the
 * one EffectDeviceState that Get builds on its first call.
 */
#include "render/device/EffectBindingCache.h"

void EffectBindingCache::ClearBindings() {
  for (BufferBinding& binding : mBuffers) binding = BufferBinding();
  for (Word& texture : mTextures) texture = 0;
}

void EffectDeviceState::Reset() {
  for (int32_t stage = 0; stage < kStageCount; ++stage) {
    mpStageTextures[stage] = nullptr;
    mStageSamplerWords[stage] = kUnknownSamplerWord;
  }
  mpLastVertexArray = nullptr;
  mLastVertexDecl = 0;
}

EffectDeviceState& EffectDeviceState::Get() {
  static EffectDeviceState state;
  return state;
}
