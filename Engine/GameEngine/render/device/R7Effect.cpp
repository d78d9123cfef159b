#include "render/device/R7Effect.h"

#include <new>

#include "core/MainHeap.h"

R7Effect::R7Effect(int32_t type, uint32_t features, uint32_t variance, const EffectParameterMask& needed)
    : mEffectType(type), mEffectFeatures(features), mVariance(variance), mNeededParameters(needed) {}

void R7HlslEffect_D3D::Pass::ReleaseShaders() {
  if (mpVertexShader) mpVertexShader->Release();
  if (mpPixelShader) mpPixelShader->Release();
  mpVertexShader = nullptr;
  mpPixelShader = nullptr;
}

R7HlslEffect_D3D::R7HlslEffect_D3D(int32_t type, uint32_t features, uint32_t variance,
                                   const EffectParameterMask& needed)
    : R7Effect(type, features, variance, needed) {}

R7HlslEffect_D3D::~R7HlslEffect_D3D() {
  ReleaseShaders();
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].~Pass();
  MainHeap::Free(mpPasses);
}

bool R7HlslEffect_D3D::ReservePasses(int32_t count) {
  if (count <= mPassCapacity) return true;
  auto* grown = static_cast<Pass*>(MainHeap::Alloc(sizeof(Pass) * static_cast<size_t>(count), alignof(Pass)));
  if (!grown) return false;
  for (int32_t i = 0; i < mPassCount; ++i) ::new (&grown[i]) Pass(mpPasses[i]);
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].~Pass();
  MainHeap::Free(mpPasses);
  mpPasses = grown;
  mPassCapacity = count;
  return true;
}

R7HlslEffect_D3D::Pass* R7HlslEffect_D3D::AppendPass() {
  if (mPassCount == mPassCapacity) {
    const int32_t doubled = mPassCapacity * 2;
    if (!ReservePasses(doubled < 4 ? 4 : doubled)) return nullptr;
  }
  return ::new (&mpPasses[mPassCount++]) Pass();
}

void R7HlslEffect_D3D::ReleaseShaders() {
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].ReleaseShaders();
}

void R7HlslEffect_D3D::SetPassCount(int32_t count) {
  if (count < 0) count = 0;
  while (mPassCount > count) mpPasses[--mPassCount].~Pass();
}
