// The render side a frame benchmark needs on the main thread: its thread
// data and scratch stack, the resource registry, a recording device of
// 320x180 driven without a render thread, the effect parameter catalogue
// and the render features at quality 0.
#pragma once

#include "D3D9/D3D9Shim.h"
#include "core/ScratchStack.h"
#include "platform/Thread.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/device/SharedParameterBlockCache.h"

namespace benchsupport {

inline IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window);
}

// False when the device cannot be made.
inline bool StartRecordingRenderDevice() {
  Thread::InitializeThreadData();
  ScratchStack::CreateMain();
  R7RenderResource::InitRegistry();
  if (!RenderDevice::GetDevice()) {
    RenderThread::SetThreadCreationEnabled(false);
    RenderThread::Start();
    RenderDevice::SetDirect3DMaker(&MakeRecordingObject);
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    if (!RenderDevice::CreateDevice(0)) return false;
  }
  BuildEffectParameterCatalogue();
  RenderDevice::InitRenderFeatures();
  RenderDevice::SetQualityLevel(0);
  // The render system's start-up makes the shared parameter blocks too.
  if (!SharedParameterBlockCache::Get()) SharedParameterBlockCache::Create();
  return true;
}

}  // namespace benchsupport
