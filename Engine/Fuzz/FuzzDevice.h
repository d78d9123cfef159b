// The render device the readers of device resources load into: a render
// thread run on the fuzzing thread and a device over a recording Direct3D
// object, with the services of FuzzSeeds.h beneath. Include after it.
#pragma once

#include <thread>

#include "D3D9/D3D9Shim.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"

// Starts the services, the render thread on this thread and a device over
// the given maker, with its call log off: millions of inputs would only make
// it grow. Answers whether the device exists. Call once, from a static.
inline bool FuzzStartRecordingDevice(IDirect3D9* (*maker)(HWND)) {
  FuzzStartServices();
  Thread::InitializeThreadData();
  R7RenderResource::InitRegistry();
  RenderThread::SetThreadCreationEnabled(false);
  RenderThread::Start();
  RenderDevice::SetDirect3DMaker(maker);
  RenderDevice::SetHeadlessBackBufferSize(64, 64);
  if (!RenderDevice::CreateDevice(0)) return false;
  if (D3D9Shim::Recording* recording = D3D9Shim::GetRecording(RenderDevice::GetDevice()))
    recording->SetLogging(false);
  return true;
}

// Lets a texture's pending reads complete (bounded, so a read that never
// finishes cannot hang the run).
inline void FuzzPumpTextureReads(R7Texture& t) {
  for (int32_t i = 0; i < 100000 && t.IsReadPending(); ++i) {
    AsyncStreamManager::Get()->ProcessCompletions(0);
    if (t.IsReadPending()) std::this_thread::yield();
  }
}

// A plain recording device (no capability profile) with the stream manager
// that texture reads go through: what the texture-page readers need. Started
// once; answers whether it exists.
inline bool FuzzStartStreamingRecordingDevice() {
  static const bool sStarted = [] {
    IDirect3D9* (*maker)(HWND) = [](HWND window) {
      return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, nullptr);
    };
    if (!FuzzStartRecordingDevice(maker)) return false;
    AsyncStreamManager::Create();
    return true;
  }();
  return sStarted;
}
