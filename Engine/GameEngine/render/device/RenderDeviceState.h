// The render device's globals, shared by its source files (RenderDevice*.cpp)
// and by nothing else.
#pragma once

#include <atomic>
#include <vector>

#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetStackEntry.h"
#include "render/device/RenderTargets.h"
#include "render/device/SurfaceFormat.h"

namespace RenderDeviceDetail {

struct DummySurface {
  int32_t mWidth;
  int32_t mHeight;
  IDirect3DSurface9* mpSurface;
};

struct State {
  // Device and window.
  IDirect3D9* mpD3D = nullptr;
  IDirect3DDevice9* mpDevice = nullptr;
  HWND mWindow = 0;
  bool mbWindowed = true;
  Vector2 mWindowSize{800.0f, 450.0f};
  Vector2 mFullscreenSize{1024.0f, 768.0f};
  bool mbForceSoftware = false;
  std::atomic<bool> mbReady{false};
  std::atomic<bool> mbResetRequested{false};
  std::atomic<bool> mbCanPresent{true};
  int32_t mFailedResets = 0;
  D3DCAPS9 mCaps{};
  std::atomic<uint32_t> mCapabilities{0};
  R7Texture* mpBackBuffer = nullptr;
  R7Texture* mpDepth = nullptr;
  D3DFORMAT mSurfaceFormats[kSurfaceFormatTableSize] = {};
  D3DFORMAT mDummyColorFormat = D3DFMT_A8R8G8B8;
  D3DFORMAT mReadableDepthFormats[2] = {D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
  D3DTEXTUREADDRESS mAddress[3] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP};
  int32_t mVertexTypes[12] = {};
  RenderDevice::Direct3DMaker mpMaker = nullptr;
  int32_t mHeadlessWidth = 0;
  int32_t mHeadlessHeight = 0;

  // Game viewport: written by the main thread and at device creation, read
  // by the thread that draws, so each value is atomic.
  std::atomic<int32_t> mWindowWidth{0};
  std::atomic<int32_t> mWindowHeight{0};
  std::atomic<int32_t> mViewportOverrideWidth{0};
  std::atomic<int32_t> mViewportOverrideHeight{0};
  std::atomic<bool> mbAspectLocked{false};
  std::atomic<float> mLockedAspect{RenderDevice::kDefaultAspect};

  // Binding state (device thread).
  RenderSurfaceRef mBinding;
  RenderViewport mViewportCache;
  bool mbBackBufferBound = false;
  bool mbInScene = false;
  std::vector<RenderDevice::RenderTargetStackEntry> mTargetStack;
  std::vector<DummySurface> mDummySurfaces;
  R7RenderStateBlock mStateCache = R7RenderStateBlock::AllOnes();

  std::atomic<int32_t> mPresentCount{0};
};

State& Get();

// Forget the binding, the stack, the wrapped back buffer and the dummy
// surfaces (device creation, reset and shutdown).
void ForgetTargets();

}  // namespace RenderDeviceDetail
