// The frame of the debug-draw pictures: a 128 x 128 game view on the GL
// back end (EGL on Mesa's software rasteriser when headless) with the
// static resources, the stream manager and the demo's simple effects in the
// object cache; Draw renders one frame of the caller's draws over the
// background, writes it as PNG into the build folder and reads it back.
// Beside it, loading the demo's texture files and a tolerant pixel check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "PictureTestSupport.h"
#include "RenderDeviceTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/program/Cursor.h"
#include "platform/base/JobMemory.h"
#include "render/device/DebugDraw.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7Texture.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Camera.h"
#include "support/TypeTestSupport.h"

namespace rendertest {

constexpr int32_t kSize = 128;

class DrawPictureFixture : public DeviceFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
    DeviceFixture::SetUp();
    RenderDevice::SetDirect3DMaker(&MakeGLObject);
    RenderDevice::SetHeadlessBackBufferSize(kSize, kSize);
    RenderDevice::SetWindowSize(kSize, kSize);
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
    StartThread(false);
    CREATE_GL_DEVICE_OR_SKIP();
    mbOwnJobMemory = StartStaticResources();
    // Texture files stream their pixels through the asynchronous reads.
    mbOwnStreams = AsyncStreamManager::Create() != nullptr;
    for (const char* name : {"SceneSimple_QHi.r7fxb", "SceneSimple_VCOL_QHi.r7fxb", "SceneSimple_Texture_QHi.r7fxb"}) AddDemoEffect(name);
    mbReady = true;
  }
  void TearDown() override {
    if (mbReady) {
      Cursor::DestroyAll();
      for (HandleBase& handle : mBinaries) {
        auto* binary = static_cast<R7EffectBinary*>(handle.GetHandleObjectPointer());
        HandleObjectInfo* record = handle.GetHandleObjectInfo();
        binary->OnDestroy();
        record->SetObject(nullptr);
        delete binary;
        handle.Clear();
      }
      if (mbOwnStreams) AsyncStreamManager::Destroy();
      StopStaticResources(mbOwnJobMemory);
    }
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
  // A binary the demo's build wrote, in the object cache under its name.
  void AddDemoEffect(const char* name) {
    std::ifstream in(std::string("Demo/") + name, std::ios::binary);
    typetest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty()) << name;
    auto* binary = new R7EffectBinary;
    ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol(name), file.data(), file.size()), *binary), 1);
    mBinaries.push_back(
        ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name)), binary, GetTypeDescription<R7EffectBinary>()));
  }
  // One frame of the game view cleared to the background, with the caller's
  // draws; seen through the camera when one is given.
  template <class F>
  Readback Draw(F&& draws, const char* picture, Camera* camera = nullptr) {
    RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    Readback read;
    if (!RenderThread::BeginFrame()) return read;
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    RenderView* view = camera ? AddCameraView(frame, camera) : AddGameView(frame);
    if (!view) return read;
    draws(view);
    RenderContext usage(frame->GetHeap());
    frame->Finalize(usage);
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    EXPECT_TRUE(FrameCapture::WriteBackBuffer(String(picture)));
    return ReadBackBuffer();
  }
  // The game view's passes over the whole viewport, seen through the camera.
  static RenderView* AddCameraView(RenderFrame* frame, Camera* camera) {
    RenderScene* scene = frame->NewScene();
    if (!scene) return nullptr;
    RenderViewDesc params;
    RenderDevice::GetViewportRect(params.mViewport);
    params.mpCamera = camera;
    RenderView* view = frame->AddView(scene, params);
    if (view) view->AddDefaultPasses(RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f));
    return view;
  }

  bool mbReady = false;
  bool mbOwnJobMemory = false;
  bool mbOwnStreams = false;
  std::vector<HandleBase> mBinaries;
};

inline const std::vector<int> kBackground{51, 102, 153};

// A texture the demo's build wrote, read through its serialiser and
// streamed to completion while its file's bytes are held.
inline bool LoadDemoTexture(const char* name, R7Texture& texture) {
  std::ifstream in(std::string("Demo/") + name, std::ios::binary);
  typetest::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  if (typetest::ReadBinary(CreateBufferStream(Symbol(name), bytes.data(), bytes.size()), texture) != 1) return false;
  return texture.EnsureLoadedAndValid();
}

inline void ExpectNear(const std::vector<int>& pixel, const std::vector<int>& expected, int tolerance, uint32_t x, uint32_t y) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], expected[i], tolerance) << x << ", " << y << " channel " << i;
}

}  // namespace rendertest
