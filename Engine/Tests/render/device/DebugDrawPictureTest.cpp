// Debug drawing through the GL back end (EGL on Mesa's software rasteriser
// when headless) with the demo's effects: a sprite, a blended billboard and
// a cursor over the background of a 128 x 128 game view, each where its
// screen matrices put it. Written as PNG into the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "RenderDeviceTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/Cursor.h"
#include "platform/JobMemory.h"
#include "render/device/DebugDraw.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7Texture.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderView.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;

IDirect3D9* MakeGLObject(HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); }

bool OnCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

constexpr int32_t kSize = 128;

struct Readback {
  std::vector<uint8_t> mRgba;
  uint32_t mWidth = 0, mHeight = 0;
  bool mbOk = false;
};

class DebugDrawPictureTest : public DeviceFixture {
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
    if (!RenderDevice::CreateDevice(0)) {
      // A broken GL set-up must not turn into a green run without pictures.
      if (OnCI()) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();
      GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();
    }
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    mbOwnJobMemory = JobMemory::Create() != nullptr;
    StaticRenderResources::CreateTextures();
    BuildEffectParameterCatalogue();
    StaticRenderResources::Create();
    for (const char* name : {"SceneSimple_QHi.r7fxb", "SceneSimple_Texture_QHi.r7fxb"}) AddDemoEffect(name);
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
      StaticRenderResources::ReleaseTextures();
      StaticRenderResources::Destroy();
      for (int32_t i = 0; i < 2; ++i) {
        RenderThread::BeginFrame();
        RenderThread::SubmitFrame();
      }
      RenderThread::Flush();
      ObjectCacheManager::Get()->Shutdown();
      HandleTable::DestroyHandleTable();
      ResourceLogicalLocation::ShutdownAll();
      BuildEffectParameterCatalogue();
      if (mbOwnJobMemory) JobMemory::Destroy();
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
  // One frame of the game view cleared to the background, with the caller's draws.
  template <class F>
  Readback Draw(F&& draws, const char* picture) {
    RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    Readback read;
    if (!RenderThread::BeginFrame()) return read;
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    RenderView* view = AddGameView(frame);
    if (!view) return read;
    draws(view);
    RenderTargetUsage usage(frame->GetHeap());
    frame->Finish(usage);
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    EXPECT_TRUE(FrameCapture::WriteBackBuffer(String(picture)));
    RenderThread::RunOnRenderThread(
        [](void* p) {
          Readback& r = *static_cast<Readback*>(p);
          IDirect3DSurface9* surface = RenderDevice::GetBackBufferTexture()->GetSurface(0, 0);
          r.mbOk = surface && D3D9Shim::ReadSurfaceRGBA(surface, r.mRgba, r.mWidth, r.mHeight);
          if (surface) surface->Release();
        },
        &read);
    return read;
  }
  static std::vector<int> Pixel(const Readback& read, uint32_t x, uint32_t y) {
    const uint8_t* p = &read.mRgba[(static_cast<size_t>(y) * read.mWidth + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  }

  bool mbReady = false;
  bool mbOwnJobMemory = false;
  std::vector<HandleBase> mBinaries;
};

const std::vector<int> kBackground{51, 102, 153};

// Pixels are checked away from the shapes' edges: the edges fall on pixel
// centres, where the rasterisers may break the tie either way.
//
// The sprite's projection spans the viewport's width with 1: at (0.25,
// 0.25), 0.5 wide and 0.125 high it covers columns 32-95 and rows 32-47, in
// the colour without its alpha (sprites draw the opaque variance). The
// billboard, blended (blend mode 1), at (0.25, 0.5) of the target and 64 x
// 32 pixels covers columns 32-95 and rows 64-95, half green over the
// background.
TEST_F(DebugDrawPictureTest, ASpriteAndABlendedBillboardLandWhereTheirMatricesPutThem) {
  const Readback read = Draw(
      [](RenderView* view) {
        R7Texture* white = StaticRenderResources::GetStaticWhiteTexture();
        DebugDraw::DrawSprite(view->GetPass(4), white, Vector2(0.25f, 0.25f), Vector2(0.5f, 0.125f), 0.0f,
                              Color(1, 0, 0, 1));
        DebugDrawParams2D params;
        params.mTargetWidth = kSize;
        params.mTargetHeight = kSize;
        params.mpTexture = white;
        params.mColor = Color(0, 1, 0, 0.5f);
        DebugDraw::DrawBillboard(view, params, Vector2(0.25f, 0.5f), Vector2(64.0f, 32.0f));
      },
      "debugdraw_sprite.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  for (const auto& [x, y] : {std::pair{16u, 40u}, std::pair{110u, 40u}, std::pair{64u, 20u}, std::pair{64u, 56u},
                             std::pair{16u, 80u}, std::pair{110u, 80u}, std::pair{64u, 110u}})
    EXPECT_EQ(Pixel(read, x, y), kBackground) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{34u, 34u}, std::pair{64u, 40u}, std::pair{93u, 45u}})
    EXPECT_EQ(Pixel(read, x, y), (std::vector<int>{255, 0, 0})) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{34u, 66u}, std::pair{64u, 80u}, std::pair{93u, 93u}}) {
    const std::vector<int> p = Pixel(read, x, y);
    // Half green over (51, 102, 153): about (25, 178, 76).
    EXPECT_NEAR(p[0], 25, 2) << x << ", " << y;
    EXPECT_NEAR(p[1], 178, 2) << x << ", " << y;
    EXPECT_NEAR(p[2], 76, 2) << x << ", " << y;
  }
}

// Cursor 0 at (40, 50) with the default offset (1, 1) and size 16: a yellow
// square over columns 41-56 and rows 49-64.
TEST_F(DebugDrawPictureTest, TheCursorIsAColouredSquareAtItsPosition) {
  Cursor::CreateFirst();
  Cursor* cursor = Cursor::GetFirst();
  cursor->SetTexture(Handle<R7Texture>(
      HandleTable::Get()->FindHandleObjectInfo(ResourceAddress("kvcache:static_white_texture.d3dtx"))));
  cursor->SetColor(Color(1, 1, 0, 1));
  cursor->SetSize(16.0f);
  cursor->SetPosition(40, 50);
  cursor->SetVisible(true);
  const Readback read = Draw([](RenderView* view) { DebugDraw::DrawCursors(view); }, "debugdraw_cursor.png");
  ASSERT_TRUE(read.mbOk);
  for (const auto& [x, y] : {std::pair{42u, 51u}, std::pair{48u, 56u}, std::pair{55u, 62u}})
    EXPECT_EQ(Pixel(read, x, y), (std::vector<int>{255, 255, 0})) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{38u, 56u}, std::pair{59u, 56u}, std::pair{48u, 46u}, std::pair{48u, 68u}})
    EXPECT_EQ(Pixel(read, x, y), kBackground) << x << ", " << y;
}

}  // namespace
