// RenderDevice: creation, capabilities, reset, present, window modes and
// display modes, shutdown.
#include "render/device/RenderDevice.h"

#include <algorithm>
#include <cmath>

#include "D3D9/D3D9Shim.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDeviceState.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/RenderThread.h"
#include "scene/Camera.h"

namespace RenderDeviceDetail {

// The state is a function-local static, built at the first call, so code that runs during static
// initialisation can use it whatever order the source files initialise in.
State& Get() {
  static State sState;
  return sState;
}

// Drops the bindings first, then the two textures that wrap the device's own back buffer and depth
// surface. It runs before a reset, because Direct3D 9 refuses Reset while such surfaces are still
// referenced, and again in Shutdown before the device is released.
void ForgetTargets() {
  State& s = Get();
  s.mBinding = RenderSurfaceRef();
  s.mTargetStack.clear();
  s.mbBackBufferBound = false;
  R7RenderResource::Delete(s.mpBackBuffer);
  R7RenderResource::Delete(s.mpDepth);
  s.mpBackBuffer = s.mpDepth = nullptr;
  RenderDevice::ReleaseDummyColorSurfaces();
}

}  // namespace RenderDeviceDetail

using RenderDeviceDetail::Get;
using RenderDeviceDetail::State;

namespace {

const Symbol kWindowSizeKey("Window Size");
const Symbol kFullscreenSizeKey("Fullscreen Size");
const Symbol kForceSoftwareKey("Force software vertex processing");
const Symbol kWindowedKey("Windowed");

constexpr Vector2 kDefaultWindowSize{800.0f, 450.0f};
constexpr Vector2 kDefaultFullscreenSize{1024.0f, 768.0f};
constexpr float kMaxPrefSize = 16384.0f;

// HeadlessSize clamps each side on its own, so a request of 4000 x 10 becomes 1920 x 64 and the
// aspect ratio is not kept.
constexpr int32_t kHeadlessMinWidth = 64, kHeadlessMinHeight = 64;
constexpr int32_t kHeadlessMaxWidth = 1920, kHeadlessMaxHeight = 1080;

PropertySet* Preferences() { return ProgramServices::GetPreferences().Get(); }

// A size from the preferences that is not positive, not finite or absurdly
// large would make a device of no size or fail its creation: the default is
// used instead, and the fallback is logged.
Vector2 CheckedSize(const Vector2& size, const Vector2& fallback, const char* key) {
  // The lower limit is 1 and not just above 0, because the size is later cut to whole pixels: 0.5
  // would become 0. Both limits are themselves allowed.
  const bool ok = std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 1.0f && size.y >= 1.0f &&
                  size.x <= kMaxPrefSize && size.y <= kMaxPrefSize;
  if (ok) return size;
  RenderLog("\"%s\" of %g x %g is not usable; %g x %g is used", key, static_cast<double>(size.x),
            static_cast<double>(size.y), static_cast<double>(fallback.x), static_cast<double>(fallback.y));
  return fallback;
}

void StorePreference(const Symbol& key, const Vector2& value) {
  if (PropertySet* prefs = Preferences()) prefs->SetKeyValue<Vector2>(key, &value, true);
}

void StoreWindowedPreference() {
  if (PropertySet* prefs = Preferences()) prefs->SetKeyValue<bool>(kWindowedKey, &Get().mbWindowed, true);
}

bool IsShaderModel2(const D3DCAPS9& caps) {
  return caps.VertexShaderVersion >= D3DVS_VERSION(2, 0) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

// Carries the outcome from the render thread back to CreateDevice, on whose stack it lives. Both
// flags start false, so an early return in the task reports a failure without further work.
struct CreateTask {
  bool mbResult = false;
  bool mbFullscreenReplaced = false;
};

// The headless back buffer takes any size in range; full screen only
// resizes it.
void HeadlessSize(int32_t& width, int32_t& height) {
  // A size set through SetHeadlessBackBufferSize wins over the preferences; without one, the size
  // for the current window mode is used. Either way the result is clamped.
  State& s = Get();
  if (s.mHeadlessWidth > 0 && s.mHeadlessHeight > 0) {
    width = s.mHeadlessWidth;
    height = s.mHeadlessHeight;
  } else {
    const Vector2& size = s.mbWindowed ? s.mWindowSize : s.mFullscreenSize;
    width = static_cast<int32_t>(size.x);
    height = static_cast<int32_t>(size.y);
  }
  width = std::clamp(width, kHeadlessMinWidth, kHeadlessMaxWidth);
  height = std::clamp(height, kHeadlessMinHeight, kHeadlessMaxHeight);
}

// Asks the adapter what it can do and records the answers as capability bits and format tables in
// the state. It runs once after a creation, not after a reset, and needs mCaps filled in
// beforehand. The order inside matters: later steps read bits set by earlier ones, such as the
// dummy colour format, which depends on eCap_NullTarget.
void ProbeFormats(uint32_t adapter, D3DFORMAT adapterFormat) {
  State& s = Get();
  IDirect3D9* d3d = s.mpD3D;
  auto check = [&](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    return SUCCEEDED(d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat, usage, type, format));
  };
  const bool d16 = check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16);
  const bool d24x8 = check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24X8);
  check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_RAWZ);
  const bool df16 = check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_DF16);
  const bool df24 = check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_DF24);
  const bool intz = check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_INTZ);
  const bool nullTarget = check(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_NULL);
  const bool nvdb = check(0, D3DRTYPE_SURFACE, D3DFMT_NVDB);
  check(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_RESZ);
  const bool ati1 = check(0, D3DRTYPE_TEXTURE, D3DFMT_ATI1);
  const bool ati2 = check(0, D3DRTYPE_TEXTURE, D3DFMT_ATI2);
  const bool r16f = check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F);
  const bool g16r16f = check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_G16R16F);
  for (D3DFORMAT f : {D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F})
    check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f);
  // A null colour target is useful only if it can be paired with a depth buffer, so it must match
  // both the 16-bit and the 24-bit depth format.
  const bool nullMatch =
      SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, adapterFormat, D3DFMT_NULL, D3DFMT_D16)) &&
      SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, adapterFormat, D3DFMT_NULL, D3DFMT_D24X8));

  RenderDevice::SetCapability(RenderDevice::eCap_Always11);
  RenderDevice::SetCapability(RenderDevice::eCap_Always7);
  if (s.mCaps.NumSimultaneousRTs >= 4) {
    RenderDevice::SetCapability(RenderDevice::eCap_FourTargets);
    if (s.mCaps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS)
      RenderDevice::SetCapability(RenderDevice::eCap_IndependentTargetDepths);
  }
  if (nvdb) RenderDevice::SetCapability(RenderDevice::eCap_DepthBounds);
  if (d16 && d24x8) RenderDevice::SetCapability(RenderDevice::eCap_HardwareShadowDepth);
  if (nullTarget && nullMatch) RenderDevice::SetCapability(RenderDevice::eCap_NullTarget);
  if (intz || (df16 && df24)) RenderDevice::SetCapability(RenderDevice::eCap_ReadableDepth);
  if (intz) RenderDevice::SetCapability(RenderDevice::eCap_INTZ);

  // The DF16 and DF24 formats are taken only as a pair and are preferred to INTZ. With INTZ alone
  // both entries become INTZ; with DF16 alone neither can be used and both stay unknown.
  const bool dfPair = df16 && df24;
  s.mReadableDepthFormats[0] = dfPair ? D3DFMT_DF16 : (intz ? D3DFMT_INTZ : D3DFMT_UNKNOWN);
  s.mReadableDepthFormats[1] = dfPair ? D3DFMT_DF24 : (intz ? D3DFMT_INTZ : D3DFMT_UNKNOWN);
  s.mDummyColorFormat = RenderDevice::HasCapability(RenderDevice::eCap_NullTarget) ? D3DFMT_NULL : D3DFMT_A8R8G8B8;

  D3DFORMAT* t = s.mSurfaceFormats;
  // Clearing the whole table first makes GetSurfaceD3DFormat answer D3DFMT_UNKNOWN for slots that
  // get no format below, such as the PCF depth formats on a device without hardware shadow depth.
  std::fill(t, t + kSurfaceFormatTableSize, D3DFMT_UNKNOWN);
  t[eSurface_ARGB8] = D3DFMT_A8R8G8B8;
  t[eSurface_ARGB16] = D3DFMT_A16B16G16R16;
  t[eSurface_RGB565] = D3DFMT_R5G6B5;
  t[eSurface_ARGB1555] = D3DFMT_A1R5G5B5;
  t[eSurface_ARGB4] = D3DFMT_A4R4G4B4;
  t[eSurface_ARGB2101010] = D3DFMT_A2R10G10B10;
  t[eSurface_A8] = D3DFMT_A8;
  t[eSurface_L8] = D3DFMT_L8;
  t[eSurface_AL8] = D3DFMT_A8L8;
  t[eSurface_L16] = D3DFMT_L16;
  t[eSurface_RG16] = D3DFMT_G16R16;
  // Where a 16-bit float target is not offered, the 32-bit format with the same channels stands
  // in, at twice the memory per pixel.
  t[eSurface_R16F] = r16f ? D3DFMT_R16F : D3DFMT_R32F;
  t[eSurface_RG16F] = g16r16f ? D3DFMT_G16R16F : D3DFMT_G32R32F;
  t[eSurface_RGBA16F] = D3DFMT_A16B16G16R16F;
  t[eSurface_R32F] = D3DFMT_R32F;
  t[eSurface_RG32F] = D3DFMT_G32R32F;
  t[eSurface_RGBA32F] = D3DFMT_A32B32G32R32F;
  if (RenderDevice::HasCapability(RenderDevice::eCap_HardwareShadowDepth)) {
    t[eSurface_DepthPCF16] = D3DFMT_D16;
    t[eSurface_DepthPCF24] = D3DFMT_D24X8;
  }
  t[eSurface_Depth16] = s.mReadableDepthFormats[0];
  t[eSurface_Depth24] = s.mReadableDepthFormats[1];
  t[eSurface_DepthStencil32] = intz ? D3DFMT_INTZ : D3DFMT_UNKNOWN;
  t[eSurface_DXT1] = D3DFMT_DXT1;
  t[eSurface_DXT3] = D3DFMT_DXT3;
  t[eSurface_DXT5] = D3DFMT_DXT5;
  // A missing ATI1 is replaced by DXT5, but a missing ATI2 has no replacement, so callers can get
  // D3DFMT_UNKNOWN for eSurface_DXN.
  t[eSurface_DXT5A] = ati1 ? D3DFMT_ATI1 : D3DFMT_DXT5;
  t[eSurface_DXN] = ati2 ? D3DFMT_ATI2 : D3DFMT_UNKNOWN;

  if (s.mCaps.VertexShaderVersion >= D3DVS_VERSION(3, 0)) {
    RenderDevice::SetCapability(RenderDevice::eCap_VertexShader3);
    // The bit promises all three texture formats to vertex shaders, so one failed check withholds
    // it.
    if (check(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8) &&
        check(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F) &&
        check(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F))
      RenderDevice::SetCapability(RenderDevice::eCap_VertexTextures);
  }
  const bool depthTextures = RenderDevice::HasCapability(RenderDevice::eCap_HardwareShadowDepth) ||
                             RenderDevice::HasCapability(RenderDevice::eCap_ReadableDepth);
  // Shader model 3 includes the gradient instructions; a 2.x device has to report them separately
  // in its caps.
  const bool gradients = (s.mCaps.PS20Caps.Caps & D3DPS20CAPS_GRADIENTINSTRUCTIONS) ||
                         s.mCaps.PixelShaderVersion >= D3DPS_VERSION(3, 0);
  if (depthTextures && gradients) RenderDevice::SetCapability(RenderDevice::eCap_DepthGradients);
  if (s.mCaps.VertexShaderVersion >= D3DVS_VERSION(3, 0) && s.mCaps.PixelShaderVersion >= D3DPS_VERSION(3, 0) &&
      s.mCaps.NumSimultaneousRTs >= 4)
    RenderDevice::SetCapability(RenderDevice::eCap_HighQuality);
}

// Builds the table behind VertexTypeSubstitution: the index is the stored eVertexComponentType,
// the value the type to convert it to. Anything the device cannot read becomes float, so type 11
// (half float) maps to 1 unless both half-float declarations are offered. Types 0 and 9 map to
// themselves whatever the caps say.
void FillVertexTypes() {
  State& s = Get();
  const DWORD decl = s.mCaps.DeclTypes;
  int32_t* v = s.mVertexTypes;
  for (int32_t i = 0; i < 12; ++i) v[i] = 1;  // float
  v[0] = 0;
  v[9] = 9;
  // Signed bytes have no normalised declaration type in Direct3D 9, so they are widened to
  // normalised shorts along with type 4. Both the 2 and the 4 element forms are required, as a
  // component may need either.
  if ((decl & D3DDTCAPS_SHORT2N) && (decl & D3DDTCAPS_SHORT4N)) v[2] = v[4] = 4;
  if ((decl & D3DDTCAPS_USHORT2N) && (decl & D3DDTCAPS_USHORT4N)) v[3] = v[5] = 5;
  // Must follow the line above: unsigned normalised bytes stay as they are where the device reads
  // them, and this overrides the widening to type 5.
  if (decl & D3DDTCAPS_UBYTE4N) v[3] = 3;
  if (decl & D3DDTCAPS_UBYTE4) v[8] = 8;
  if ((decl & D3DDTCAPS_FLOAT16_2) && (decl & D3DDTCAPS_FLOAT16_4)) v[11] = 11;
}

// Creating the device on the thread that will own it.
bool CreateNewDevice(uint32_t adapter, D3DPRESENT_PARAMETERS& params) {
  State& s = Get();
  IDirect3DDevice9* device = nullptr;
  // Hardware vertex processing is tried first, unless the preference forces software. A device
  // that is created but lacks shader model 2 is released again before the second attempt, so two
  // devices never exist side by side.
  if (!s.mbForceSoftware) {
    constexpr DWORD kHardware =
        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
    if (SUCCEEDED(s.mpD3D->CreateDevice(adapter, D3DDEVTYPE_HAL, s.mWindow, kHardware, &params, &device)) && device) {
      device->GetDeviceCaps(&s.mCaps);
      if (IsShaderModel2(s.mCaps)) {
        s.mpDevice = device;
        return true;
      }
      device->Release();
      device = nullptr;
    }
  }
  constexpr DWORD kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
  if (FAILED(s.mpD3D->CreateDevice(adapter, D3DDEVTYPE_HAL, s.mWindow, kSoftware, &params, &device)) || !device)
    return false;
  // The software path takes the caps from the adapter and does not test the shader model itself;
  // the caller does that and releases the device if it falls short.
  s.mpD3D->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &s.mCaps);
  s.mpDevice = device;
  return true;
}

// Performs both the first creation and a reset, chosen by whether mpDevice already exists. The
// steps shared by both come before and after that choice, and task.mbResult is set on the last
// line, so each earlier return counts as a failure.
void CreateOnDeviceThread(void* argument) {
  CreateTask& task = *static_cast<CreateTask*>(argument);
  State& s = Get();
  // The Direct3D object outlives resets and is made only when there is none, by the maker if one
  // was set.
  if (!s.mpD3D) {
    s.mpD3D = s.mpMaker ? s.mpMaker(s.mWindow) : D3D9Shim::CreateDirect3D9(s.mWindow);
    if (!s.mpD3D) {
      RenderLog("no Direct3D object: %s", D3D9Shim::LastError().c_str());
      return;
    }
  }
  uint32_t adapter = 0;
  // Takes the first adapter that answers for a hardware device, and stays with adapter 0 if none
  // does.
  for (uint32_t a = 0; a < s.mpD3D->GetAdapterCount(); ++a) {
    D3DCAPS9 probe{};
    if (SUCCEEDED(s.mpD3D->GetDeviceCaps(a, D3DDEVTYPE_HAL, &probe))) {
      adapter = a;
      break;
    }
  }
  // A desktop full screen needs a mode the adapter offers; headless, full
  // screen only resizes the back buffer.
  if (!s.mbWindowed && s.mWindow != 0) {
    // This needs mpD3D, since the mode list is read from it. The replacement is written straight
    // into mFullscreenSize, and the flag tells CreateDevice to store the new size in the
    // preferences.
    if (!RenderDevice::IsDisplayModeSupported(static_cast<int32_t>(s.mFullscreenSize.x),
                                              static_cast<int32_t>(s.mFullscreenSize.y))) {
      RenderDevice::ChooseClosestDisplayMode(s.mFullscreenSize.x, s.mFullscreenSize.y);
      task.mbFullscreenReplaced = true;
    }
  }
  D3DDISPLAYMODE mode{};
  if (FAILED(s.mpD3D->GetAdapterDisplayMode(adapter, &mode))) {
    RenderLog("the adapter's display mode is not available");
    // The Direct3D object is dropped only if no device was made from it; an existing device keeps
    // it for the next reset attempt.
    if (!s.mpDevice) {
      s.mpD3D->Release();
      s.mpD3D = nullptr;
    }
    return;
  }
  // Targets and pooled surfaces have to go before Reset, which fails in Direct3D 9 while
  // default-pool resources are alive. On a first creation there is normally nothing to drop.
  RenderDeviceDetail::ForgetTargets();
  RenderTargetPool::Clear();

  int32_t width = 0, height = 0;
  if (s.mWindow == 0) {
    HeadlessSize(width, height);
  } else {
    const Vector2& size = s.mbWindowed ? s.mWindowSize : s.mFullscreenSize;
    width = static_cast<int32_t>(size.x);
    height = static_cast<int32_t>(size.y);
  }
  RenderDevice::SetWindowSize(width, height);
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = static_cast<uint32_t>(width);
  params.BackBufferHeight = static_cast<uint32_t>(height);
  // The back buffer needs no alpha, so a display format of A8R8G8B8 is changed to its X8 twin;
  // other formats are used as reported.
  params.BackBufferFormat = mode.Format == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : mode.Format;
  params.BackBufferCount = 1;
  params.MultiSampleType = D3DMULTISAMPLE_NONE;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.hDeviceWindow = s.mWindow;
  params.Windowed = s.mbWindowed ? 1 : 0;
  // The device makes its own depth buffer here, which is the surface GetDepthStencilSurface hands
  // out further down.
  params.EnableAutoDepthStencil = 1;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  // Without this flag Direct3D 9 refuses to lock the back buffer, so it could not be read
  // directly.
  params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  // Full screen presents on the vertical blank; a windowed device (with a
  // window or headless) presents at once.
  params.PresentationInterval = s.mbWindowed ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;

  if (s.mpDevice) {
    // Default-pool objects must be released before Reset and made again after it. Moving either
    // call across the Reset would make the reset fail or leave resources without device objects.
    R7RenderResource::ReleaseAllDeviceObjects();
    const HRESULT hr = s.mpDevice->Reset(&params);
    R7RenderResource::RestoreAllDeviceObjects();
    // A reset that failed leaves the device unusable: it stays not ready and
    // the reset stays pending, to be tried again next frame.
    if (FAILED(hr)) {
      RenderLog("the device reset failed (0x%08X)", static_cast<uint32_t>(hr));
      return;
    }
  } else {
    if (!CreateNewDevice(adapter, params)) {
      RenderLog("no device could be created");
      return;
    }
    // A hardware device has already passed this test, so it decides for the software one. Clearing
    // mpDevice makes the next CreateDevice call start a new creation instead of a reset.
    if (!IsShaderModel2(s.mCaps)) {
      RenderLog("the device lacks shader model 2");
      s.mpDevice->Release();
      s.mpDevice = nullptr;
      return;
    }
    ProbeFormats(adapter, mode.Format);
  }

  // A reset puts render and sampler states back to their defaults, so the setup from here on is
  // repeated after each reset as well as after a creation.
  IDirect3DDevice9* device = s.mpDevice;
  device->SetRenderState(D3DRS_LIGHTING, 0);
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  IDirect3DSurface9* surface = nullptr;
  // GetRenderTarget adds a reference to the surface. It is given back after the attach, otherwise
  // the leftover reference would block the next reset. The depth surface below follows the same
  // rule.
  if (SUCCEEDED(device->GetRenderTarget(0, &surface)) && surface) {
    s.mpBackBuffer = new R7Texture;
    s.mpBackBuffer->mName = String("BackBuffer");
    s.mpBackBuffer->AttachSurface(surface);
    surface->Release();
  }
  surface = nullptr;
  if (SUCCEEDED(device->GetDepthStencilSurface(&surface)) && surface) {
    s.mpDepth = new R7Texture;
    s.mpDepth->mName = String("DepthBuffer");
    s.mpDepth->AttachSurface(surface);
    surface->Release();
  }
  if (RenderDevice::HasCapability(RenderDevice::eCap_HighQuality) &&
      (s.mCaps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC))
    RenderDevice::SetCapability(RenderDevice::eCap_Anisotropy);
  if (s.mCaps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) RenderDevice::SetCapability(RenderDevice::eCap_MipLinear);
  if (RenderDevice::HasCapability(RenderDevice::eCap_Anisotropy)) {
    // Anisotropy is limited to 4 even where more is offered: a device with 16 gets 4, one with 2
    // keeps 2. It is set on all 16 pixel samplers.
    const DWORD anisotropy = std::min<DWORD>(s.mCaps.MaxAnisotropy, 4);
    for (DWORD sampler = 0; sampler < 16; ++sampler) device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, anisotropy);
  }
  if (s.mCaps.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) RenderDevice::SetCapability(RenderDevice::eCap_BorderAddress);
  s.mAddress[0] = D3DTADDRESS_CLAMP;
  s.mAddress[1] = D3DTADDRESS_WRAP;
  // Mode 2 falls back to clamping, so GetTextureAddress does not hand out a border mode that the
  // device lacks.
  s.mAddress[2] = RenderDevice::HasCapability(RenderDevice::eCap_BorderAddress) ? D3DTADDRESS_BORDER : D3DTADDRESS_CLAMP;
  FillVertexTypes();
  if (s.mbWindowed) device->EvictManagedResources();
  // The device has just returned to its default states, so what the caches remembered from before
  // no longer describes it and must not be used to skip a state change.
  s.mViewportCache = RenderViewport();
  s.mStateCache = R7RenderStateBlock::AllOnes();
  s.mbResetRequested = false;
  s.mbReady = true;
  RenderDevice::BindBackBuffer(RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f));
  task.mbResult = true;
}

// Declared ahead because CreateDevice calls it, while the definition stands at the end of the
// file.
void BindDevicePreferences();

// Moving the device between threads when multithreaded rendering is switched.
void ReleaseDeviceHere() {
  // The hooks are registered before the first device exists, so both have to accept a null device
  // and do nothing.
  if (IDirect3DDevice9* device = Get().mpDevice) D3D9Shim::ReleaseCurrent(device);
}
void AcquireDeviceHere() {
  if (IDirect3DDevice9* device = Get().mpDevice) D3D9Shim::MakeCurrent(device);
}

}  // namespace

// --- Creation and reset --------------------------------------------------------------------------------

bool RenderDevice::CreateDevice(HWND window) {
  // Prepares the state on the calling thread, runs CreateOnDeviceThread on the render thread, then
  // acts on the result. The device counts as not ready from here until that task succeeds.
  State& s = Get();
  s.mbReady = false;
  // Has to be read before the task runs: afterwards mpDevice is set in both cases and a creation
  // could not be told from a reset.
  const bool reset = s.mpDevice != nullptr;
  if (PropertySet* prefs = Preferences()) {
    Vector2 size;
    // A missing key leaves the current value alone, both for the sizes and for the windowed flag
    // below. The software flag differs: without its key it becomes false.
    if (prefs->GetKeyValue<Vector2>(kWindowSizeKey, &size, 1))
      s.mWindowSize = CheckedSize(size, kDefaultWindowSize, "Window Size");
    if (prefs->GetKeyValue<Vector2>(kFullscreenSizeKey, &size, 1))
      s.mFullscreenSize = CheckedSize(size, kDefaultFullscreenSize, "Fullscreen Size");
    bool flag = false;
    s.mbForceSoftware = prefs->GetKeyValue<bool>(kForceSoftwareKey, &flag, 1) && flag;
    if (prefs->GetKeyValue<bool>(kWindowedKey, &flag, 1)) s.mbWindowed = flag;
  }
  // A zero window keeps the one from an earlier call; if there was none, the device is headless.
  if (window != 0) s.mWindow = window;
  if (reset) RenderThread::SubmitReleaseFrame();  // deferred resources go before the reset

  CreateTask task;
  RenderThread::SetDeviceHooks(&ReleaseDeviceHere, &AcquireDeviceHere);
  RenderThread::RunOnRenderThread(&CreateOnDeviceThread, &task);
  // The pooled per-frame buffers go after the device objects were released
  // (their default-pool buffers are gone by then) and on the main thread, so
  // the frame being filled drops every upload that names them.
  if (reset) DynamicDrawData::ReleaseAll();

  // When the full-screen size had to be replaced, the window size returns to its default too, and
  // both are stored. This happens before the result is checked, so it holds even if the creation
  // then fails.
  if (task.mbFullscreenReplaced && Preferences()) {
    s.mWindowSize = kDefaultWindowSize;
    StorePreference(kWindowSizeKey, s.mWindowSize);
    StorePreference(kFullscreenSizeKey, s.mFullscreenSize);
  }
  if (!task.mbResult) {
    // Failed resets are retried, with the request left pending, until kMaxFailedResets of them
    // occur in a row; then the fatal error is raised. One success sets the count back to 0. A
    // failed first creation is not counted and just returns false.
    if (reset) {
      s.mbResetRequested = true;
      if (++s.mFailedResets >= kMaxFailedResets) {
        RenderLog("the device could not be reset %d times in a row", kMaxFailedResets);
        s.mFailedResets = 0;
        RenderFatalError(1);
      }
    }
    return false;
  }
  s.mFailedResets = 0;
  ObjectCacheManager::SetKeepResponsiveEnabled(true);  // long loads may present idle frames from now on
  if (!reset) BindDevicePreferences();
  if (s.mbWindowed) {
    if (s.mWindow != 0) {
      ProgramServices::RestoreGameWindow(static_cast<int32_t>(s.mWindowSize.x), static_cast<int32_t>(s.mWindowSize.y));
    }
  } else {
    ApplyFullscreenStyle();
  }
  // After a creation or a reset the game window is the one in front.
  if (s.mWindow != 0) ProgramServices::RaiseGameWindow();
  Camera::InvalidateAll();
  return true;
}

// Acts on a pending request. D3D_OK means the device works and the reset was asked for, for
// instance by a mode change; D3DERR_DEVICENOTRESET means it was lost and can now be reset. Both go
// on to CreateDevice, which reuses the stored window.
void RenderDevice::HandleDeviceReset() {
  State& s = Get();
  if (!s.mbResetRequested) return;
  RenderThread::WaitForIdle();
  if (s.mpDevice) {
    struct Probe {
      HRESULT mResult = D3D_OK;
    } probe;
    // The lambda captures nothing so that it converts to a plain function pointer; the result
    // travels through the pointer to the local probe, which must stay alive until the call has
    // run.
    RenderThread::RunOnRenderThread(
        [](void* p) { static_cast<Probe*>(p)->mResult = Get().mpDevice->TestCooperativeLevel(); }, &probe);
    if (probe.mResult != D3D_OK && probe.mResult != D3DERR_DEVICENOTRESET) {
      // Still lost: the next present asks again once it can be reset.
      s.mbResetRequested = false;
      return;
    }
  }
  CreateDevice(s.mWindow);
}

// mbCanPresent is false while the device is lost. In that time nothing is presented or counted,
// and each call only asks whether the device can be reset.
void RenderDevice::Present() {
  State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device || !s.mbReady) return;
  if (s.mbCanPresent) {
    const HRESULT hr = device->Present(nullptr, nullptr, s.mWindow, nullptr);
    if (hr == D3DERR_DEVICELOST) s.mbCanPresent = false;
    else s.mPresentCount.fetch_add(1, std::memory_order_relaxed);
  }
  // Once the device can be reset, the request is raised for HandleDeviceReset and presenting is
  // allowed again, ready for the restored device.
  if (!s.mbCanPresent && device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
    s.mbResetRequested = true;
    s.mbCanPresent = true;
  }
}

void RenderDevice::Shutdown() {
  State& s = Get();
  ObjectCacheManager::SetKeepResponsiveEnabled(false);
  RenderThread::RunOnRenderThread(
      [](void*) {
        State& st = Get();
        // Released from the inside out: surfaces and pools first, then the device they belong to,
        // then the Direct3D object that made it. It runs on the render thread because the device
        // is used there.
        RenderDeviceDetail::ForgetTargets();
        RenderTargetPool::Clear();
        if (st.mpDevice) {
          st.mpDevice->EvictManagedResources();
          st.mpDevice->Release();
        }
        if (st.mpD3D) st.mpD3D->Release();
        st.mpDevice = nullptr;
        st.mpD3D = nullptr;
      },
      nullptr);
  s.mbReady = false;
  s.mbResetRequested = false;
  s.mbCanPresent = true;
  s.mWindow = 0;  // the next creation is given its window again
  // SetCapability only adds bits, so without this a later device would inherit the abilities of
  // the old one.
  s.mCapabilities = 0;
  s.mFailedResets = 0;
}

void RenderDevice::ClearRunLists() {
  RenderThread::RunOnRenderThread(
      [](void*) {
        Get().mTargetStack.clear();
        ReleaseDummyColorSurfaces();
      },
      nullptr);
}

void RenderDevice::EvictManagedResources() {
  if (IDirect3DDevice9* device = Get().mpDevice) device->EvictManagedResources();
}

bool RenderDevice::IsDeviceReady() { return Get().mbReady; }
bool RenderDevice::IsResetRequested() { return Get().mbResetRequested; }
void RenderDevice::RequestReset() { Get().mbResetRequested = true; }
IDirect3DDevice9* RenderDevice::GetDevice() { return Get().mpDevice; }
IDirect3D9* RenderDevice::GetDirect3D() { return Get().mpD3D; }
HWND RenderDevice::GetGameWindowHandle() { return Get().mWindow; }
// Relaxed order is enough, as the count is a number on its own and no other data is published
// through it.
int32_t RenderDevice::GetPresentCount() { return Get().mPresentCount.load(std::memory_order_relaxed); }
// To have an effect the maker must be set before the first creation or after a Shutdown, since an
// existing Direct3D object is kept.
void RenderDevice::SetDirect3DMaker(Direct3DMaker maker) { Get().mpMaker = maker; }

void RenderDevice::SetHeadlessBackBufferSize(int32_t width, int32_t height) {
  State& s = Get();
  // Both sides must be positive; 640 x 0 clears the override altogether, and HeadlessSize then
  // uses the preferences. The new size shows after the next creation or reset.
  const bool valid = width > 0 && height > 0;
  s.mHeadlessWidth = valid ? width : 0;
  s.mHeadlessHeight = valid ? height : 0;
}

// --- Capabilities ----------------------------------------------------------------------------------------

void RenderDevice::SetCapability(int32_t bit) { Get().mCapabilities.fetch_or(1u << bit); }
// Bits are changed atomically, so threads setting different bits do not lose each other's changes.
// The number must lie in 0 to 31; bit 3, for example, is the mask 8.
void RenderDevice::ClearCapability(int32_t bit) { Get().mCapabilities.fetch_and(~(1u << bit)); }
bool RenderDevice::HasCapability(int32_t bit) { return (Get().mCapabilities.load() >> bit) & 1u; }
uint32_t RenderDevice::GetCapabilities() { return Get().mCapabilities.load(); }
bool RenderDevice::IsPlainD3D9() { return !HasCapability(eCap_D3D9Ex); }
const D3DCAPS9& RenderDevice::GetCaps() { return Get().mCaps; }
D3DFORMAT RenderDevice::GetDummyColorFormat() { return Get().mDummyColorFormat; }

D3DFORMAT RenderDevice::GetSurfaceD3DFormat(int32_t surfaceFormat) {
  if (surfaceFormat < 0 || surfaceFormat >= kSurfaceFormatTableSize) return D3DFMT_UNKNOWN;
  return Get().mSurfaceFormats[surfaceFormat];
}

D3DTEXTUREADDRESS RenderDevice::GetTextureAddress(int32_t mode) {
  return (mode >= 0 && mode < 3) ? Get().mAddress[mode] : D3DTADDRESS_CLAMP;
}

// Numbers outside the table answer 0, the type of an absent component.
int32_t RenderDevice::VertexTypeSubstitution(int32_t type) { return (type >= 0 && type < 12) ? Get().mVertexTypes[type] : 0; }

// --- Window modes --------------------------------------------------------------------------------------------

bool RenderDevice::IsWindowed() { return Get().mbWindowed; }

void RenderDevice::SetWindowed(bool windowed) {
  State& s = Get();
  if (windowed == s.mbWindowed) return;
  s.mbWindowed = windowed;
  // The preference is written before the reset because CreateDevice reads it again and would
  // otherwise restore the old mode.
  StoreWindowedPreference();
  // Only the change to a window is styled at once; the full-screen style follows in CreateDevice
  // after the reset has succeeded.
  if (windowed) ApplyWindowedStyle();
  // Without a device there is nothing to reset, and the first creation picks up the mode by
  // itself.
  s.mbResetRequested = s.mpDevice != nullptr;
}

void RenderDevice::ToggleFullscreen(bool storePreference) {
  State& s = Get();
  s.mbWindowed = !s.mbWindowed;
  if (storePreference) StoreWindowedPreference();
  if (s.mbWindowed) ApplyWindowedStyle();
  s.mbResetRequested = s.mpDevice != nullptr;
}

// The game window's look follows the mode: a bordered window, or a
// borderless top-most window covering the display, into which the
// full-screen back buffer is scaled. The back buffer itself changes with the
// device reset that follows.
void RenderDevice::ApplyWindowedStyle() { ProgramServices::SetGameWindowStyle(false); }

void RenderDevice::ApplyFullscreenStyle() { ProgramServices::SetGameWindowStyle(true); }

namespace {

// A size preference changes (and the device resets) only when it moves.
void SetSizePreference(Vector2& stored, const Vector2& size, const Vector2& fallback, const Symbol& key,
                       const char* name) {
  const float dx = size.x - stored.x, dy = size.y - stored.y;
  // Compares squared distances, so a move of less than 0.001 is ignored. A size that is not a
  // number fails this comparison and goes on to CheckedSize, which replaces it with the fallback.
  if (dx * dx + dy * dy < 1e-6f) return;
  stored = CheckedSize(size, fallback, name);
  StorePreference(key, stored);
  State& s = Get();
  s.mbResetRequested = s.mpDevice != nullptr;
}

}  // namespace

void RenderDevice::SetWindowSizePref(const Vector2& size) {
  SetSizePreference(Get().mWindowSize, size, kDefaultWindowSize, kWindowSizeKey, "Window Size");
}

void RenderDevice::SetFullscreenSizePref(const Vector2& size) {
  SetSizePreference(Get().mFullscreenSize, size, kDefaultFullscreenSize, kFullscreenSizeKey, "Fullscreen Size");
}

Vector2 RenderDevice::GetWindowSizePref() { return Get().mWindowSize; }
Vector2 RenderDevice::GetFullscreenSizePref() { return Get().mFullscreenSize; }

void RenderDevice::SetDepthBounds(uint32_t zMin, uint32_t zMax) {
  IDirect3DDevice9* device = Get().mpDevice;
  if (!device || !HasCapability(eCap_DepthBounds)) return;
  // The depth bounds extension borrows these two tessellation states for its limits. The values
  // are passed on as raw 32 bits, and the test itself is not switched on here.
  device->SetRenderState(D3DRS_ADAPTIVETESS_Z, zMin);
  device->SetRenderState(D3DRS_ADAPTIVETESS_W, zMax);
}

// --- Display modes (adapter 0, X8R8G8B8) ------------------------------------------------------------------------

void RenderDevice::GetDisplayModes(DCArray<Vector2>& modes) {
  IDirect3D9* d3d = Get().mpD3D;
  // Before the Direct3D object exists the list is left as it was. Sizes are appended to what the
  // caller passes in, so pass an empty array for a fresh list.
  if (!d3d) return;
  const uint32_t count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  for (uint32_t i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode))) continue;
    const Vector2 size(static_cast<float>(mode.Width), static_cast<float>(mode.Height));
    bool seen = false;
    for (int32_t j = 0; j < modes.GetSize() && !seen; ++j) {
      const float dx = modes[j].x - size.x, dy = modes[j].y - size.y;
      // The adapter lists a size once per refresh rate; 1920 x 1080 at 60 and at 75 Hz is added a
      // single time.
      seen = dx * dx + dy * dy < 1e-6f;
    }
    if (!seen) modes.Add(size);
  }
}

bool RenderDevice::IsDisplayModeSupported(int32_t width, int32_t height) {
  DCArray<Vector2> modes;
  GetDisplayModes(modes);
  for (int32_t i = 0; i < modes.GetSize(); ++i)
    if (static_cast<int32_t>(modes[i].x) == width && static_cast<int32_t>(modes[i].y) == height) return true;
  return false;
}

// Replaces the size with the nearest listed one. For 1300 x 700 and the modes 1280 x 720, 1280 x
// 1024 and 1366 x 768, the width differences are 20, 20 and 66; the first two tie, and 1280 x 720
// wins with a height difference of 20 against 324.
void RenderDevice::ChooseClosestDisplayMode(float& width, float& height) {
  DCArray<Vector2> modes;
  GetDisplayModes(modes);
  float bestWidthDiff = 999999.0f, bestHeightDiff = 999999.0f;
  // With no modes listed, the requested size comes back, cut to whole numbers.
  int32_t chosenW = static_cast<int32_t>(width), chosenH = static_cast<int32_t>(height);
  for (int32_t i = 0; i < modes.GetSize(); ++i) {
    const float wd = std::fabs(modes[i].x - width), hd = std::fabs(modes[i].y - height);
    // Width first; a strictly closer width restarts the height comparison;
    // on equal differences the mode listed later wins.
    if (wd < bestWidthDiff) {
      bestWidthDiff = wd;
      bestHeightDiff = hd;
    } else if (wd == bestWidthDiff && hd <= bestHeightDiff) {
      bestHeightDiff = hd;
    } else {
      continue;
    }
    chosenW = static_cast<int32_t>(modes[i].x);
    chosenH = static_cast<int32_t>(modes[i].y);
  }
  width = static_cast<float>(chosenW);
  height = static_cast<float>(chosenH);
}

// --- Device preferences -------------------------------------------------------------------------------------------

namespace {

// At every creation (not at resets): the keys' callbacks are removed before
// they are added, so a second creation does not register them twice.
void BindDevicePreferences() {
  // Without a preference set nothing is bound, and the settings keep their current values.
  if (PropertySet* prefs = Preferences()) RenderDevice::RenderPrefs::BindDeviceKeys(*prefs);
}

}  // namespace
