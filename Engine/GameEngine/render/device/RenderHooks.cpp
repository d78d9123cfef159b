/*
 * Gives the lower layers two constant tables of function pointers, each entry a thin forwarder to
 * R7RenderResource, RenderDevice or RenderThread. The tables have static storage, so the addresses
 * passed to the setters stay valid after InstallRenderHooks returns, and a second install passes
 * the same two addresses again.
 */
#include "render/device/RenderHooks.h"

#include "handles/ObjectCacheManager.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"

namespace {

uint32_t RenderMemory() { return R7RenderResource::GetTotalMemory(); }
uint32_t ReleaseRenderMemory(uint32_t bytes) { return RenderDevice::ReleaseMemory(bytes); }
void FinishRenderFrames() { RenderThread::Flush(); }
void SubmitIdleFrame() { RenderThread::SubmitIdleFrame(); }
bool IsRenderingOwner() { return RenderThread::IsRenderingOwner(); }
void KeepAlive() { RenderThread::KeepAlive(); }

// Filled by position, so the order must follow the fields of RenderHooks. The last two entries
// have the same signature, and swapping them would still compile.
constexpr ObjectCacheManager::RenderHooks kCacheHooks = {&RenderMemory, &ReleaseRenderMemory, &FinishRenderFrames,
                                                         &SubmitIdleFrame};
constexpr AsyncStreamManager::RenderWaitHooks kWaitHooks = {&IsRenderingOwner, &KeepAlive};

}  // namespace

void InstallRenderHooks() {
  ObjectCacheManager::SetRenderHooks(&kCacheHooks);
  AsyncStreamManager::SetRenderWaitHooks(&kWaitHooks);
}
