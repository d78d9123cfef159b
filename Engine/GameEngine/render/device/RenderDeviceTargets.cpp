// RenderDevice: the game viewport, render-target binding, viewports, clears
// and scenes.
#include <algorithm>
#include <cmath>

#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderDeviceState.h"

using RenderDeviceDetail::Get;
using RenderDeviceDetail::State;

// --- Game viewport --------------------------------------------------------------------------------------

void RenderDevice::SetWindowSize(int32_t width, int32_t height) {
  State& s = Get();
  // Both sizes are stored or neither: 800 x 0 is kept as 0 x 0, which sends GetWindowSize back to
  // the client size.
  const bool valid = width > 0 && height > 0;
  s.mWindowWidth = valid ? width : 0;
  s.mWindowHeight = valid ? height : 0;
}

void RenderDevice::GetWindowSize(int32_t& width, int32_t& height) {
  const State& s = Get();
  width = s.mWindowWidth;
  height = s.mWindowHeight;
  if (width > 0 && height > 0) return;
  ProgramServices::GetGameWindowClientSize(width, height);
}

// The viewport follows from the window size and the aspect lock; a device
// reset recomputes nothing else, so it is computed when asked.
void RenderDevice::GetViewportSize(int32_t& width, int32_t& height) {
  const State& s = Get();
  // A fixed viewport wins over both the window size and the aspect lock.
  if (s.mViewportOverrideWidth > 0 && s.mViewportOverrideHeight > 0) {
    width = s.mViewportOverrideWidth;
    height = s.mViewportOverrideHeight;
    return;
  }
  GetWindowSize(width, height);
  if (!s.mbAspectLocked || width <= 0 || height <= 0) return;
  const float aspect = s.mLockedAspect;
  const float windowAspect = static_cast<float>(width) / static_cast<float>(height);
  // Nearly equal shapes fill the window rather than leave thin bars: 1366 x 768 is about 1.779,
  // within 0.01 of 16:9.
  if (std::fabs(windowAspect - aspect) < 0.01f) return;
  // The longer side is cut, so the viewport never outgrows the window. At 16:9, a 2560 x 1080
  // window gives 1920 x 1080 and a 1024 x 768 window gives 1024 x 576.
  if (windowAspect > aspect)
    width = static_cast<int32_t>(static_cast<float>(height) * aspect);   // pillar-box
  else
    height = static_cast<int32_t>(static_cast<float>(width) / aspect);   // letter-box
}

// Centres the viewport. With an odd difference the halving drops a pixel, so the right or bottom
// bar is one pixel wider.
void RenderDevice::GetViewportOffset(int32_t& x, int32_t& y) {
  int32_t ww = 0, wh = 0, vw = 0, vh = 0;
  GetWindowSize(ww, wh);
  GetViewportSize(vw, vh);
  x = (ww - vw) / 2;
  y = (wh - vh) / 2;
}

// The order is width, height, x, y, as fractions of the window. A 1024 x 576 viewport in a 1024 x
// 768 window gives 1, 0.75, 0, 0.125.
void RenderDevice::GetViewportRect(float rect[4]) {
  int32_t ww = 0, wh = 0, vw = 0, vh = 0, x = 0, y = 0;
  GetWindowSize(ww, wh);
  GetViewportSize(vw, vh);
  GetViewportOffset(x, y);
  // Without a window size the whole area is reported, at offset zero, which also avoids dividing
  // by zero.
  if (ww <= 0 || wh <= 0) {
    rect[0] = rect[1] = 1.0f;
    rect[2] = rect[3] = 0.0f;
    return;
  }
  rect[0] = static_cast<float>(vw) / static_cast<float>(ww);
  rect[1] = static_cast<float>(vh) / static_cast<float>(wh);
  rect[2] = static_cast<float>(x) / static_cast<float>(ww);
  rect[3] = static_cast<float>(y) / static_cast<float>(wh);
}

float RenderDevice::GetViewportAspect() {
  int32_t width = 0, height = 0;
  GetViewportSize(width, height);
  // An empty viewport (no window yet) would divide by zero.
  if (width <= 0 || height <= 0) return kDefaultAspect;
  return static_cast<float>(width) / static_cast<float>(height);
}

void RenderDevice::SetAspectLock(bool locked) {
  State& s = Get();
  if (locked == s.mbAspectLocked) return;
  s.mbAspectLocked = locked;
  // The reset is only requested here, through the flag. Without a device there is nothing to
  // reset, and the new lock is simply read at the next viewport query.
  if (s.mpDevice) s.mbResetRequested = true;
}

bool RenderDevice::IsAspectLocked() { return Get().mbAspectLocked; }

void RenderDevice::SetLockedAspect(float aspect) {
  State& s = Get();
  // Written as a negated test so that NaN is refused along with zero and negative values;
  // GetViewportSize divides by this value.
  if (!(aspect > 0.0f) || !std::isfinite(aspect) || aspect == s.mLockedAspect) return;
  s.mLockedAspect = aspect;
  if (s.mpDevice) s.mbResetRequested = true;
}

void RenderDevice::SetViewportSize(int32_t width, int32_t height) {
  State& s = Get();
  const bool valid = width > 0 && height > 0;
  s.mViewportOverrideWidth = valid ? width : 0;
  s.mViewportOverrideHeight = valid ? height : 0;
}

// --- Binding ------------------------------------------------------------------------------------------------

namespace {

// Reads the format from the surface itself. Any depth format not listed counts as having no
// stencil, and its stencil clear is left out.
bool HasStencil(IDirect3DSurface9* surface) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  return desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D24FS8 || desc.Format == D3DFMT_INTZ;
}

}  // namespace

// Binds the parts asked for, gathers the clear flags on the way, and clears at the end in one
// call. A part not asked for keeps its place in mBinding and adds no clear flag. Targets of zero
// size leave everything as it was.
void RenderDevice::BindRenderTargets(const RenderSurfaceRef& targets, const RenderClear& clear, bool bindColor,
                                     bool bindDepth, bool doClear) {
  State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device || targets.mWidth == 0 || targets.mHeight == 0) return;
  DWORD flags = 0;
  if (bindDepth) {
    IDirect3DSurface9* depth = targets.mpDepth ? targets.mpDepth->GetSurface(0, 0) : nullptr;
    // Depth and stencil are cleared only with a depth surface bound: the
    // device refuses a clear that asks for them without one, and the colour
    // clear of the same call would be lost with it.
    if (depth && clear.mbStencil && HasStencil(depth)) flags |= D3DCLEAR_STENCIL;
    if (depth && clear.mbDepth) flags |= D3DCLEAR_ZBUFFER;
    device->SetDepthStencilSurface(depth);
    s.mBinding.mpDepth = targets.mpDepth;
    // GetSurface hands over a reference, released here once the device holds its own.
    if (depth) depth->Release();
  }
  uint32_t srgbTargets = 0;
  if (bindColor) {
    for (int32_t slot = 0; slot < 4; ++slot) {
      const RenderSurfaceRef::ColorEntry& entry = targets.mColor[slot];
      IDirect3DSurface9* surface = entry.mpTarget ? entry.mpTarget->GetSurface(entry.mMip, 0) : nullptr;
      // Counted before the dummy is chosen, so a dummy surface never asks for sRGB writes.
      if (surface && GetRenderPrefs().mbGammaCorrect && entry.mpTarget->mSurfaceGamma == 1) ++srgbTargets;
      // Slot 0 may not be empty: a depth-only pass writes a dummy colour surface.
      if (!surface && slot == 0) surface = GetDummyColorSurface(targets.mWidth, targets.mHeight);
      if (surface && clear.mbColor) flags |= D3DCLEAR_TARGET;
      // A null surface switches slots 1 to 3 off, so targets left from an earlier pass do not stay
      // bound.
      device->SetRenderTarget(static_cast<DWORD>(slot), surface);
      if (surface) surface->Release();
      s.mBinding.mColor[slot] = entry;
    }
  }
  // Direct3D resets its viewport when target 0 is set, without the cache knowing. The cache is
  // dropped so that SetViewport does not skip its call because the size matches the previous
  // target's.
  s.mViewportCache = RenderViewport();
  RenderViewport full;
  full.Set(targets.mWidth, targets.mHeight, 0, 0, 0.0f, 1.0f);
  SetViewport(full);
  s.mBinding.mWidth = targets.mWidth;
  s.mBinding.mHeight = targets.mHeight;
  device->SetRenderState(D3DRS_SRGBWRITEENABLE, srgbTargets);
  // Clear reaches no further than the current viewport, so it has to come after the full-size one
  // is set.
  if (doClear && flags != 0) device->Clear(0, nullptr, flags, clear.PackedColor(), clear.mDepth, static_cast<DWORD>(clear.mStencil));
}

void RenderDevice::BindRenderTargetsAndClear(const RenderSurfaceRef& targets, const RenderClear& clear) {
  BindRenderTargets(targets, clear, true, true, true);
  Get().mbBackBufferBound = false;
}

// Leaves the depth surface bound and its contents untouched, whatever the clear asks for depth and
// stencil.
void RenderDevice::BindColorTargets(const RenderSurfaceRef& targets, const RenderClear& clear) {
  BindRenderTargets(targets, clear, true, false, true);
}

// Bit n of keepMask keeps slot n: a mask of 1 keeps slot 0 and empties slots 1 to 3. Slot 0 gets a
// dummy of the bound size, because the device needs a target there.
void RenderDevice::UnbindColorTargets(uint32_t keepMask) {
  State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device) return;
  for (int32_t slot = 0; slot < 4; ++slot) {
    if ((keepMask >> slot) & 1u) continue;
    if (!s.mBinding.mColor[slot].mpTarget) continue;
    IDirect3DSurface9* surface = slot == 0 ? GetDummyColorSurface(s.mBinding.mWidth, s.mBinding.mHeight) : nullptr;
    device->SetRenderTarget(static_cast<DWORD>(slot), surface);
    if (surface) surface->Release();
    s.mBinding.mColor[slot] = RenderSurfaceRef::ColorEntry();
  }
}

void RenderDevice::BindBackBuffer(const RenderClear& clear) {
  State& s = Get();
  RenderSurfaceRef targets(s.mpBackBuffer, 0);
  targets.SetDepth(s.mpDepth);
  // This clears the whole back buffer, bars included; the viewport is narrowed to the game's part
  // only afterwards.
  BindRenderTargets(targets, clear, true, true, true);
  int32_t x = 0, y = 0, w = 0, h = 0;
  GetViewportOffset(x, y);
  GetViewportSize(w, h);
  SetViewportRect(x, y, w, h, 0.0f, 1.0f);
  s.mbBackBufferBound = true;
}

void RenderDevice::PushRenderTargets(const RenderSurfaceRef& targets, const RenderClear& clear) {
  State& s = Get();
  // Saved before the bind below overwrites both the binding and the viewport.
  s.mTargetStack.push_back({s.mBinding, s.mViewportCache});
  BindRenderTargets(targets, clear, true, true, true);
}

// Restores the targets without clearing, so what was drawn into them before the push survives. An
// empty stack changes nothing.
void RenderDevice::PopRenderTargets() {
  State& s = Get();
  if (s.mTargetStack.empty()) return;
  // Copied, since pop_back destroys the entry.
  const RenderTargetStackEntry top = s.mTargetStack.back();
  s.mTargetStack.pop_back();
  BindRenderTargets(top.mBinding, RenderClear::None(), true, true, false);
  // The bind has just set a full-size viewport, so the saved one must follow it.
  SetViewport(top.mViewport);
}

// Keeps one surface for each exact size. The caller must release what it gets; null means the
// device is absent, the size is empty or creation failed.
IDirect3DSurface9* RenderDevice::GetDummyColorSurface(int32_t width, int32_t height) {
  State& s = Get();
  for (const RenderDeviceDetail::DummySurface& d : s.mDummySurfaces) {
    if (d.mWidth == width && d.mHeight == height) {
      d.mpSurface->AddRef();
      return d.mpSurface;
    }
  }
  IDirect3DSurface9* surface = nullptr;
  if (!s.mpDevice || width <= 0 || height <= 0 ||
      FAILED(s.mpDevice->CreateRenderTarget(static_cast<uint32_t>(width), static_cast<uint32_t>(height), s.mDummyColorFormat,
                                            D3DMULTISAMPLE_NONE, 0, 0, &surface)) ||
      !surface)
    return nullptr;
  s.mDummySurfaces.push_back({width, height, surface});
  // The creation reference belongs to the list, this one to the caller.
  surface->AddRef();
  return surface;
}

// Render targets made by CreateRenderTarget live in the default pool, and a device reset fails
// while any of them is still held.
void RenderDevice::ReleaseDummyColorSurfaces() {
  State& s = Get();
  for (const RenderDeviceDetail::DummySurface& d : s.mDummySurfaces) d.mpSurface->Release();
  s.mDummySurfaces.clear();
}

// Clears within the current viewport, not the whole target. Depth and stencil are asked for only
// when mBinding has a depth surface, for the reason given in BindRenderTargets.
void RenderDevice::Clear(const RenderClear& clear) {
  State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device) return;
  DWORD flags = clear.mbColor ? D3DCLEAR_TARGET : 0;
  if (s.mBinding.mpDepth) {
    IDirect3DSurface9* depth = s.mBinding.mpDepth->GetSurface(0, 0);
    if (depth) {
      if (clear.mbDepth) flags |= D3DCLEAR_ZBUFFER;
      if (clear.mbStencil && HasStencil(depth)) flags |= D3DCLEAR_STENCIL;
      depth->Release();
    }
  }
  if (flags != 0) device->Clear(0, nullptr, flags, clear.PackedColor(), clear.mDepth, static_cast<DWORD>(clear.mStencil));
}

void RenderDevice::SetViewport(const RenderViewport& viewport) {
  State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device || viewport == s.mViewportCache) return;
  const D3DVIEWPORT9 vp{static_cast<DWORD>(viewport.mX), static_cast<DWORD>(viewport.mY), static_cast<DWORD>(viewport.mWidth),
                        static_cast<DWORD>(viewport.mHeight), viewport.mMinZ, viewport.mMaxZ};
  device->SetViewport(&vp);
  // Scissor testing is always on: the scissor follows the viewport.
  const RECT scissor{viewport.mX, viewport.mY, viewport.mX + viewport.mWidth, viewport.mY + viewport.mHeight};
  // A scissor holds edges, not a size: a viewport 576 high at y 96 ends at 672.
  device->SetScissorRect(&scissor);
  s.mViewportCache = viewport;
}

void RenderDevice::SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) {
  RenderViewport v;
  // Set takes the size before the position, the other way round from this method.
  v.Set(width, height, x, y, minZ, maxZ);
  SetViewport(v);
}

// Scenes do not nest: false means that there is no device or a scene is already open.
bool RenderDevice::BeginScene() {
  State& s = Get();
  if (!s.mpDevice || s.mbInScene) return false;
  s.mpDevice->BeginScene();
  s.mbInScene = true;
  return true;
}

void RenderDevice::EndScene() {
  State& s = Get();
  if (!s.mpDevice || !s.mbInScene) return;
  s.mpDevice->EndScene();
  // Only the record is emptied; the device is not told. Until the next bind, Clear finds no depth
  // surface and UnbindColorTargets finds no slot to empty.
  s.mBinding = RenderSurfaceRef();
  s.mbBackBufferBound = false;
  s.mbInScene = false;
}

void RenderDevice::Draw(int32_t primitiveType, int32_t startVertex, int32_t primitiveCount) {
  if (IDirect3DDevice9* device = Get().mpDevice)
    device->DrawPrimitive(GetD3DPrimitiveType(primitiveType), static_cast<uint32_t>(startVertex),
                          static_cast<uint32_t>(primitiveCount));
}

// Indices must lie from minVertexIndex up to, but not including, minVertexIndex + vertexCount.
// With base 0 they count from the start of the vertex stream.
void RenderDevice::DrawIndexed(int32_t primitiveType, int32_t minVertexIndex, int32_t vertexCount,
                               int32_t startIndex, int32_t primitiveCount) {
  if (IDirect3DDevice9* device = Get().mpDevice)
    device->DrawIndexedPrimitive(GetD3DPrimitiveType(primitiveType), 0, static_cast<uint32_t>(minVertexIndex),
                                 static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(startIndex),
                                 static_cast<uint32_t>(primitiveCount));
}

// The buffer pool is the main thread's; a request from elsewhere frees nothing.
uint32_t RenderDevice::ReleaseMemory(uint32_t bytes) {
  return Thread::IsMainThread() ? DynamicDrawData::FreeMemory(bytes) : 0;
}

// Hands out the stored pointer without adding a reference; it is null while no back buffer is
// wrapped.
R7Texture* RenderDevice::GetBackBufferTexture() { return Get().mpBackBuffer; }
R7Texture* RenderDevice::GetDepthTexture() { return Get().mpDepth; }
bool RenderDevice::IsBackBufferBound() { return Get().mbBackBufferBound; }

bool RenderDevice::DrawBackgroundFrame(const Color& background) {
  State& s = Get();
  if (!s.mpDevice || !s.mbReady || !s.mpBackBuffer) return false;
  BeginScene();
  // The whole back buffer black first (the bars of a locked aspect), then
  // the game viewport in the background colour.
  RenderSurfaceRef targets(s.mpBackBuffer, 0);
  targets.SetDepth(s.mpDepth);
  BindRenderTargets(targets, RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f), true, true, true);
  int32_t x = 0, y = 0, w = 0, h = 0;
  GetViewportOffset(x, y);
  GetViewportSize(w, h);
  SetViewportRect(x, y, w, h, 0.0f, 1.0f);
  s.mbBackBufferBound = true;
  RenderClear clear;
  clear.mColor[0] = background.r;
  clear.mColor[1] = background.g;
  clear.mColor[2] = background.b;
  clear.mColor[3] = background.a;
  clear.mbColor = true;
  // Must come after SetViewportRect, which confines it to the game viewport and leaves the bars
  // black, and before EndScene, which forgets the binding.
  Clear(clear);
  EndScene();
  return true;
}
