#include "handles/ObjectCacheManager.h"
#include "meta/MetaClassDescription.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"

bool RenderDevice::InitEffects() {
  if (R7EffectManager::GetManager()) return true;
  // The type table is fixed at build time. The catalogue resolves the static
  // black texture, the default of every sampler, so it is built after it.
  BuildEffectParameterCatalogue();
  R7EffectPreloadManager::Create();
  R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
  if (!R7EffectManager::CreateManager()) return false;
  // Nothing the effects remember of the device survives a new device.
  EffectDeviceState::Get().Reset();
  const bool highQuality = HasCapability(eCap_HighQuality);
  R7EffectManager::SetHighQualityCapability(highQuality);
  // SetQuality builds the post-effect rows of the level.
  R7EffectManager::SetQuality(highQuality ? 0 : 1);
  return true;
}

void RenderDevice::ShutdownEffects() {
  R7EffectPreloadManager::Destroy();
  if (!R7EffectManager::GetManager()) return;
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
    cache->UnloadAllOfType(GetTypeDescription<R7EffectBinary>());
  }
  R7EffectManager::DestroyManager();
}

void RenderDevice::ReleaseEffectHandles() {
  if (!R7EffectPreloadManager::Get()) return;
  R7EffectPreloadManager::Destroy();
  R7EffectPreloadManager::Create();
}

void RenderDevice::RefreshEffectDefaults() {
  if (!R7EffectManager::GetManager()) return;
  BuildEffectParameterCatalogue();
  RenderThread::RunOnRenderThread([](void*) { EffectDeviceState::Get().Reset(); }, nullptr);
}
