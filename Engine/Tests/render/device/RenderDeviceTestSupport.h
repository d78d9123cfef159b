// A render device over a recording Direct3D object, for the device tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "RenderTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderContext.h"
#include "resources/ResourceLogicalLocation.h"

namespace rendertest {

// An effect binary of the type and features at `quality` with one data per
// variance, each a single pass whose pixel program is an empty GLSL body:
// enough for lookups and preloading, never drawn.
inline R7EffectBinary* MakeVarianceBinary(int32_t type, uint32_t features, int32_t quality,
                                          const std::set<uint32_t>& variances) {
  auto* binary = new R7EffectBinary(type, features, quality);
  for (uint32_t variance : variances) {
    auto* data = new R7EffectBinaryDataHlsl_D3D;
    data->mPlatform = ePlatform_PC;
    data->mVariance = variance;
    R7EffectBinaryDataCg::Pass pass;
    const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), "void main() {}\n");
    pass.mFragmentProgram.SetData(static_cast<int32_t>(blob.size()), blob.data());
    data->mPasses.Add(pass);
    binary->AddData(data);
  }
  return binary;
}

inline D3D9Shim::RecordingProfile gProfile = D3D9Shim::RecordingProfile::ShaderModel3();

inline IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, &gProfile);
}

inline D3D9Shim::Recording* Recorder() {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  return device ? D3D9Shim::GetRecording(device) : nullptr;
}

inline std::vector<std::string> TakeLog() {
  D3D9Shim::Recording* r = Recorder();
  return r ? r->TakeLog() : std::vector<std::string>();
}

// Lines of the log that start with `prefix`.
inline std::vector<std::string> Calls(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// Opens a frame that draws: the game view cleared to the background colour.
inline bool BeginDrawnFrame() {
  if (!RenderThread::BeginFrame()) return false;
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  if (!AddGameView(frame)) return false;
  RenderContext usage(frame->GetHeap());
  frame->Finalize(usage);
  return true;
}

// The services the static render resources stand on (location tree, handle
// table, object cache, job memory unless someone made it already), the
// parameter catalogue and the resources themselves, on a made device.
// Answers whether job memory was made here; hand that to
// StopStaticResources.
inline bool StartStaticResources() {
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  const bool ownJobMemory = JobMemory::Create() != nullptr;
  StaticRenderResources::CreateTextures();
  BuildEffectParameterCatalogue();
  StaticRenderResources::Create();
  return ownJobMemory;
}

// Undoes StartStaticResources.
inline void StopStaticResources(bool ownJobMemory) {
  StaticRenderResources::ReleaseTextures();
  StaticRenderResources::Destroy();
  // Destroyed resources go once a frame after their last use has passed.
  for (int32_t i = 0; i < 2; ++i) {
    RenderThread::BeginFrame();
    RenderThread::SubmitFrame();
  }
  RenderThread::Flush();
  ObjectCacheManager::Get()->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
  BuildEffectParameterCatalogue();
  if (ownJobMemory) JobMemory::Destroy();
}

// A fresh registry, render thread (on the main thread unless asked) and a
// device over the profile.
// The one effect quality level (0 high, 1 low), on any device: the level
// the device answers, the post-effect rows and the target descriptions.
inline void SetQualityLevel(int32_t level) {
  R7EffectManager::SetHighQualityCapability(true);
  R7EffectManager::SetQuality(level);
}

class DeviceFixture : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // Buffered texture locks take their blocks from job memory.
    mbOwnJobMemory = JobMemory::Create() != nullptr;
    gProfile = D3D9Shim::RecordingProfile::ShaderModel3();
    RenderDevice::SetDirect3DMaker(&MakeRecordingObject);
    RenderDevice::SetHeadlessBackBufferSize(1280, 1024);
  }
  void TearDown() override {
    RenderDevice::Shutdown();
    RenderDevice::SetDirect3DMaker(nullptr);
    RenderDevice::SetHeadlessBackBufferSize(0, 0);
    RenderDevice::SetAspectLock(false);
    RenderDevice::SetWindowSize(0, 0);
    RenderDevice::SetBackgroundColor(Color(0, 0, 0, 0));
    RenderDevice::ShutdownRenderFeatures();
    RenderFixture::TearDown();
    if (mbOwnJobMemory) JobMemory::Destroy();
  }
  bool Create(bool threaded = false) {
    StartThread(threaded);
    return RenderDevice::CreateDevice(0);
  }
  bool mbOwnJobMemory = false;
};

}  // namespace rendertest
