// R7Texture: device textures and surfaces, locks, and textures made in code.
#include "render/device/R7Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "D3D9/D3DX9.h"
#include "D3D9/FormatInfo.h"
#include "core/ScratchStack.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/JobMemory.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncStreamManager.h"

namespace {

// Gives the format for a depth surface that is only rendered to, never sampled. D3DFMT_UNKNOWN for
// every other input is what lets CreateDeviceTexture tell "no fallback exists" from "make a plain
// depth surface instead".
D3DFORMAT PlainDepthFormat(int32_t surfaceFormat) {
  switch (surfaceFormat) {
    case eSurface_Depth16: return D3DFMT_D16;
    case eSurface_Depth24: return D3DFMT_D24X8;
    case eSurface_DepthStencil32: return D3DFMT_D24S8;
    default: return D3DFMT_UNKNOWN;
  }
}

constexpr size_t kLockBufferAlignment = 16;

// Direct3D 9 does not let an ordinary default-pool texture surface be locked; D3DUSAGE_DYNAMIC
// lifts that. Surfaces that fail this test have to be read or written through a scratch surface or
// D3DX.
bool IsLockable(const D3DSURFACE_DESC& desc) { return desc.Pool != D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_DYNAMIC); }

// Rounds up to a whole number of blocks: 5 with blocks of 4 gives (5 + 3) / 4 * 4 = 8, while 8
// stays 8. The block must not be 0.
uint32_t RoundUp(uint32_t value, uint32_t block) { return (value + block - 1) / block * block; }

// One ARGB8 texel: alpha in the top byte, then red, green, blue; each
// channel clamped to 0..1 and scaled by 255, truncated.
uint32_t PackColor(const Color& c) {
  // Truncation means 0.5 becomes 127, not 128, and only 1.0 or more reaches 255. The clamp comes
  // before the cast, because converting a negative or too large float to an unsigned integer is
  // undefined.
  auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// Reads a surface into `out` in format `format`: directly when it is
// lockable and already in that format, else through a scratch copy.
bool ReadSurfaceToMemory(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, uint8_t* out, uint32_t rows,
                         uint32_t rowBytes, D3DFORMAT format) {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  IDirect3DSurface9* source = surface;
  IDirect3DSurface9* scratch = nullptr;
  // Both reasons for a scratch surface meet here: the pixels need converting, or the surface
  // refuses locks. A device is needed only on this path; a lockable surface already in the wanted
  // format is read without one.
  if (format != desc.Format || !IsLockable(desc)) {
    if (!device) return false;
    const bool compressed = D3D9Shim::IsCompressed(format);
    // A block-compressed surface must measure whole 4x4 blocks, so a 2x2 level at the end of a mip
    // chain gets a 4x4 scratch surface.
    const uint32_t w = compressed ? RoundUp(desc.Width, 4) : desc.Width;
    const uint32_t h = compressed ? RoundUp(desc.Height, 4) : desc.Height;
    if (FAILED(device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SCRATCH, &scratch)) || !scratch) return false;
    CopySurface(scratch, surface);
    source = scratch;
  }
  D3DLOCKED_RECT locked{};
  bool ok = SUCCEEDED(source->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  if (ok) {
    // Copied row by row because the locked pitch may be longer than the row, while `out` is packed
    // with exactly rowBytes per row. The caller must provide rows * rowBytes bytes.
    for (uint32_t row = 0; row < rows; ++row)
      std::memcpy(out + static_cast<size_t>(row) * rowBytes, static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                  rowBytes);
    source->UnlockRect();
  }
  if (scratch) scratch->Release();
  return ok;
}

}  // namespace

R7Texture::R7Texture() = default;

// A copy is a resource of its own, registered afresh (the base's copying
// stays deleted, so no other render resource becomes copyable by accident).
R7Texture::R7Texture(const R7Texture& other) : R7RenderResource() { Assign(other); }

// An assignment has no way to report failure; callers that must know whether the pixels were
// copied call Assign and check its result.
R7Texture& R7Texture::operator=(const R7Texture& other) {
  Assign(other);
  return *this;
}

// The self test is more than a shortcut: CopyFrom frees the target's device objects before it
// reads the source, so copying a texture onto itself would destroy the pixels first.
bool R7Texture::Assign(const R7Texture& other) {
  if (&other == this) return true;
  // Reading the source's surfaces may stream the rest of it in first, so
  // the source is read through a mutable reference; its pixels are not changed.
  struct Task {
    R7Texture* mpTarget;
    R7Texture* mpSource;
    bool mbCopied;
  } task{this, const_cast<R7Texture*>(&other), false};
  // The task lives on this stack frame and mbCopied is read right after the call, so this relies
  // on RunOnRenderThread returning only once the function has run.
  RenderThread::RunOnRenderThread(
      [](void* p) {
        Task& t = *static_cast<Task*>(p);
        // What this texture was streaming must not land in the copy's surfaces.
        t.mpTarget->StopStreaming();
        t.mbCopied = t.mpTarget->CopyFrom(*t.mpSource, t.mpSource->mSurfaceFormat,
                                          static_cast<int32_t>(t.mpSource->mNumMipLevels));
      },
      &task);
  return task.mbCopied;
}

R7Texture::~R7Texture() {
  Reset();
  SetPixelStream(nullptr);
}

// The list is cleared after the call so that the Reset in the destructor finds no callbacks left
// and nobody is told twice.
void R7Texture::OnDestroy() {
  mDestroyCallbacks.Call(this, GetTypeDescription<R7Texture>());
  mDestroyCallbacks.Clear();
}

// Also used on a texture whose device objects go to another: nothing may
// still read into them.
void R7Texture::Reset() {
  // Off the render context thread, holders of the texture are told first, and then the render
  // thread is left to finish, so that no work already queued uses the objects released below. On
  // the render context thread itself neither step is taken, and the callbacks stay registered.
  if (!RenderThread::IsRenderContextThread()) {
    mDestroyCallbacks.Call(this, GetTypeDescription<R7Texture>());
    mDestroyCallbacks.Clear();
    RenderThread::WaitForIdle();
  }
  // Streaming has to end before the device objects go: a read still under way may be writing into
  // a surface locked through mStreamLock.
  StopStreaming();
  FreeDeviceObjects();
  mAuxiliaryData.clear();
  mWidth = mHeight = mNumMipLevels = 0;
  mType = 0;
  mSurfaceFormat = eSurface_Unknown;
}

void R7Texture::StopStreaming() {
  SetPixelStream(nullptr);  // a completion now issues nothing more
  // The handle is read again on each pass because it may have been replaced during the wait. A
  // different non-zero handle is waited for in turn; the same handle is cleared by hand, which
  // guarantees that the loop moves on.
  while (mPendingRead != 0) {
    const uint32_t pending = mPendingRead;
    if (AsyncStreamManager* streams = AsyncStreamManager::Get()) streams->Wait(pending);
    if (mPendingRead == pending) mPendingRead = 0;  // a stale handle must not keep us here
  }
  // Closes a lock the streaming left open, since LockSurface refuses every request while mbLocked
  // is set. If mStreamLock holds no data, the lock belongs to someone else and UnlockSurface
  // leaves it alone.
  if (mbLocked) UnlockSurface(mStreamLock);
}

// System textures live in the scratch pool, which is not bound by what the device supports, so
// they take the direct mapping. Everything else takes the format the device offers, which can
// differ from the nominal one or be D3DFMT_UNKNOWN.
D3DFORMAT R7Texture::GetD3DFormat(int32_t surfaceFormat) const {
  if (mResourceUsage == eResourceUsage_System) return static_cast<D3DFORMAT>(SurfaceFormatToD3D(surfaceFormat));
  return RenderDevice::GetSurfaceD3DFormat(surfaceFormat);
}

// --- Device objects ---------------------------------------------------------------------------------

bool R7Texture::CreateDeviceTexture(const R7TextureCreateParams& params) {
  // The device pointers are overwritten below without a release, so the caller must have freed the
  // old objects; Create does. The texture's describing fields are written only after success.
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  const D3DFORMAT depth = PlainDepthFormat(params.mFormat);
  // GetD3DFormat decides by the member mResourceUsage, not by a parameter. The requested usage is
  // put there for one call and then taken back, so a failed creation leaves the member as it was.
  const int32_t savedUsage = mResourceUsage;
  mResourceUsage = params.mUsage;
  const D3DFORMAT d = GetD3DFormat(params.mFormat);
  mResourceUsage = savedUsage;
  if (d == D3DFMT_UNKNOWN && depth == D3DFMT_UNKNOWN) return false;

  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  switch (params.mUsage) {
    // The managed pool, whose textures can be locked and survive a device reset, exists only on
    // plain Direct3D 9; a D3D9Ex device rejects it, so static textures go to the default pool
    // there.
    case eResourceUsage_Static: pool = RenderDevice::IsPlainD3D9() ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT; break;
    case eResourceUsage_Dynamic: usage = D3DUSAGE_DYNAMIC; break;
    case eResourceUsage_System: pool = D3DPOOL_SCRATCH; break;
    case eResourceUsage_RenderTarget:
      // A range test: it depends on all depth formats from eSurface_DepthPCF16 to
      // eSurface_DepthStencil32 having consecutive values. A depth format added outside that range
      // would be created as a colour target.
      usage = (params.mFormat >= eSurface_DepthPCF16 && params.mFormat <= eSurface_DepthStencil32) ? D3DUSAGE_DEPTHSTENCIL
                                                                                                   : D3DUSAGE_RENDERTARGET;
      break;
    default: break;
  }
  const SurfaceFormatInfo info = GetSurfaceFormatInfo(params.mFormat);
  // Only the device object gets the rounded size; mWidth and mHeight keep the requested one. With
  // 4x4 blocks a 10x10 request makes a 12x12 texture that still reports 10x10.
  const uint32_t width = RoundUp(params.mWidth, static_cast<uint32_t>(info.mBlockWidth));
  const uint32_t height = RoundUp(params.mHeight, static_cast<uint32_t>(info.mBlockHeight));
  // The size is worked out from the format the device really stores, mapped back to a surface
  // format, because it may take more room than the requested one.
  const uint32_t bytes = GetTextureByteSize(params.mLayout, D3DToSurfaceFormat(d != D3DFMT_UNKNOWN ? d : depth),
                                            static_cast<int32_t>(width), static_cast<int32_t>(height), params.mMipCount);

  bool ok = false;
  if (device) {
    if (d != D3DFMT_UNKNOWN) {
      if (params.mLayout == eTextureLayout_Cube) {
        IDirect3DCubeTexture9* cube = nullptr;
        // A cube face is square, so only the width is passed and the height is ignored.
        ok = SUCCEEDED(device->CreateCubeTexture(width, params.mMipCount, usage, d, pool, &cube)) && cube;
        mpDeviceTexture = cube;
      } else if (params.mLayout == eTextureLayout_2D) {
        IDirect3DTexture9* texture = nullptr;
        ok = SUCCEEDED(device->CreateTexture(width, height, params.mMipCount, usage, d, pool, &texture)) && texture;
        mpDeviceTexture = texture;
      } else {
        ok = true;  // any other layout makes nothing
      }
    } else {
      // A depth format the device cannot texture: a plain depth surface,
      // reachable as mip 0.
      IDirect3DSurface9* surface = nullptr;
      ok = SUCCEEDED(device->CreateDepthStencilSurface(width, height, depth, D3DMULTISAMPLE_NONE, 0, 0, &surface)) &&
           surface;
      mpDeviceSurface = surface;
    }
  }
  // Reached before any describing field is changed. The bytes that could not be provided are added
  // to a counter, and the pointer assigned above is null.
  if (!ok) {
    ScratchStack::AddCounterB(bytes);
    return false;
  }
  mTextureLayout = params.mLayout;
  mSurfaceFormat = params.mFormat;
  mResourceUsage = params.mUsage;
  mRenderTargetAccess = params.mRenderTargetAccess;
  mSurfaceGamma = params.mGamma;
  mWidth = params.mWidth;
  mHeight = params.mHeight;
  mNumMipLevels = params.mMipCount;
  SetSize(bytes);
  return true;
}

// Streaming grows the device texture by recreating it with more levels and
// copying the levels it had; the device texture always holds the smallest
// mips of the chain.
bool R7Texture::AllocateMipLevels(uint32_t levels) {
  // Worked example: a 256x256 chain has 9 levels. Asking for 3 skips 6 halvings and gives a 4x4
  // top with n = 3. Asking for 1 in a compressed format wants 8 halvings, but the seventh would
  // give 2x2, less than a block, so the loop stops and n stays 3. The caller may thus get more
  // levels than it asked for.
  const D3DFORMAT d = GetD3DFormat(mSurfaceFormat);
  if (d == D3DFMT_UNKNOWN) return false;
  const uint32_t b = D3D9Shim::IsCompressed(d) ? 4 : 1;
  // A request for 0 levels counts as 1, and a request for the whole chain or more skips nothing.
  const uint32_t skip = mNumMipLevels > levels ? mNumMipLevels - std::max(levels, 1u) : 0;
  uint32_t w = RoundUp(mWidth, b), h = RoundUp(mHeight, b), n = mNumMipLevels;
  for (uint32_t i = 0; i < skip; ++i) {
    const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
    // A compressed texture's top allocated level stays whole blocks.
    if (nw % b != 0 || nh % b != 0) break;
    w = nw;
    h = nh;
    --n;
  }
  // The texture only grows: a request already covered, or a chain already complete, succeeds
  // without touching the device.
  if (n <= mNumMipLevelsAllocated || mNumMipLevelsAllocated >= mNumMipLevels) return true;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  const D3DPOOL pool = RenderDevice::IsPlainD3D9() ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
  const uint32_t bytes = GetTextureByteSize(mTextureLayout, D3DToSurfaceFormat(d), static_cast<int32_t>(w),
                                            static_cast<int32_t>(h), static_cast<int32_t>(n));
  IDirect3DBaseTexture9* grown = nullptr;
  bool ok = false;
  if (device && mTextureLayout == eTextureLayout_Cube) {
    IDirect3DCubeTexture9* cube = nullptr;
    ok = SUCCEEDED(device->CreateCubeTexture(w, n, 0, d, pool, &cube)) && cube;
    grown = cube;
  } else if (device && mTextureLayout == eTextureLayout_2D) {
    IDirect3DTexture9* texture = nullptr;
    ok = SUCCEEDED(device->CreateTexture(w, h, n, 0, d, pool, &texture)) && texture;
    grown = texture;
  } else if (device) {
    // Only the count advances for such a layout, so later calls see the levels as provided and do
    // not try again.
    mNumMipLevelsAllocated = n;  // any other layout makes nothing
    return true;
  }
  // The old device texture has not been touched yet, so after a failure the levels it holds remain
  // usable.
  if (!ok) {
    if (grown) grown->Release();
    ScratchStack::AddCounterB(bytes);
    return false;
  }
  if (mpDeviceTexture) {
    const uint32_t faces = mTextureLayout == eTextureLayout_Cube ? 6u : 1u;
    // Levels are matched from the small end, where both chains hold the same sizes. Growing from 3
    // to 5 levels copies old level 2 to new 4, 1 to 3 and 0 to 2; new levels 0 and 1 stay
    // unfilled.
    for (uint32_t i = 0; i < mNumMipLevelsAllocated; ++i) {
      for (uint32_t face = 0; face < faces; ++face) {
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        if (mTextureLayout == eTextureLayout_Cube) {
          static_cast<IDirect3DCubeTexture9*>(mpDeviceTexture)
              ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), mNumMipLevelsAllocated - 1 - i, &from);
          static_cast<IDirect3DCubeTexture9*>(grown)->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), n - 1 - i,
                                                                        &to);
        } else {
          static_cast<IDirect3DTexture9*>(mpDeviceTexture)->GetSurfaceLevel(mNumMipLevelsAllocated - 1 - i, &from);
          static_cast<IDirect3DTexture9*>(grown)->GetSurfaceLevel(n - 1 - i, &to);
        }
        // CopySurface ignores a null on either side, so a surface that could not be fetched just
        // leaves its level uncopied.
        CopySurface(to, from);
        if (from) from->Release();
        if (to) to->Release();
      }
    }
    // Released only now, because the loop above was still reading from it.
    mpDeviceTexture->Release();
  }
  mpDeviceTexture = grown;
  mNumMipLevelsAllocated = n;
  SetSize(bytes);
  if (RenderDevice::IsPlainD3D9()) {
    // The new top levels are empty until their bytes arrive.
    const uint32_t faces = static_cast<uint32_t>(FaceCount());
    // SetLOD names the largest level that may be sampled. With 5 levels and 3 loaded it is 5 - 3 =
    // 2; with none loaded the result 5 is cut to 4, the last level. The division counts only
    // complete levels, so a cube with 7 surfaces loaded has one.
    mpDeviceTexture->SetLOD(std::min(n - std::min(mNumSurfacesLoaded / faces, n), n - 1));
  }
  return true;
}

// `mip` counts in the full chain, whether or not that level is allocated. The returned surface
// carries a reference that the caller must release, and null means that the level does not exist
// on the device.
IDirect3DSurface9* R7Texture::GetSurface(int32_t mip, int32_t face) {
  if (mip < 0 || static_cast<uint32_t>(mip) >= mNumMipLevels) return nullptr;
  if (mpDeviceSurface && mip == 0) {
    mpDeviceSurface->AddRef();
    return mpDeviceSurface;
  }
  if (!mpDeviceTexture) return nullptr;
  // The device texture holds the tail of the chain, so its level 0 is a later mip. With 9 levels
  // and 3 allocated, mip 6 is level 0, mip 8 is level 2, and mip 5 gives -1, not there yet.
  const int32_t level = mip - static_cast<int32_t>(mNumMipLevels - mNumMipLevelsAllocated);
  if (level < 0) return nullptr;
  IDirect3DSurface9* surface = nullptr;
  if (mTextureLayout == eTextureLayout_Cube) {
    static_cast<IDirect3DCubeTexture9*>(mpDeviceTexture)
        ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), static_cast<uint32_t>(level), &surface);
  } else {
    static_cast<IDirect3DTexture9*>(mpDeviceTexture)->GetSurfaceLevel(static_cast<uint32_t>(level), &surface);
  }
  return surface;
}

// Nulling the pointers makes a repeated call harmless. The size in bytes drops to 0, but
// dimensions, format and level counts stay, so callers set those to match whatever comes next.
void R7Texture::FreeDeviceObjects() {
  if (mpDeviceSurface) mpDeviceSurface->Release();
  if (mpDeviceTexture) mpDeviceTexture->Release();
  mpDeviceSurface = nullptr;
  mpDeviceTexture = nullptr;
  SetSize(0);
}

// This texture's own objects are freed first, so the swap hands nulls to `other`, whose destructor
// then has nothing to release. The references move without being counted again. Only pointers
// change hands; ConvertFormat copies the describing fields and the size itself.
void R7Texture::SwapDeviceObjects(R7Texture& other) {
  FreeDeviceObjects();
  std::swap(mpDeviceSurface, other.mpDeviceSurface);
  std::swap(mpDeviceTexture, other.mpDeviceTexture);
}

void R7Texture::AttachSurface(IDirect3DSurface9* surface) {
  FreeDeviceObjects();
  if (!surface) return;
  // The texture takes a reference of its own and the caller keeps the one it had. The old objects
  // are already released here, so when the same surface is attached again, the caller's reference
  // is what keeps it alive.
  surface->AddRef();
  mpDeviceSurface = surface;
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  mWidth = desc.Width;
  mHeight = desc.Height;
  mSurfaceFormat = D3DToSurfaceFormat(desc.Format);
  mTextureLayout = eTextureLayout_2D;
  mNumMipLevels = mNumMipLevelsAllocated = 1;
  // Requested, required and loaded all agree, so the attached surface counts as complete and
  // nothing remains to be streamed.
  mNumSurfacesRequested = mNumSurfacesRequired = mNumSurfacesLoaded = 1;
  mRenderTargetAccess = 2;
  mSurfaceGamma = eSurfaceGamma_sRGB;
  mResourceUsage = eResourceUsage_RenderTarget;
}

void R7Texture::AttachTexture(IDirect3DTexture9* texture) {
  FreeDeviceObjects();
  if (!texture) return;
  texture->AddRef();
  mpDeviceTexture = texture;
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  mWidth = desc.Width;
  mHeight = desc.Height;
  mSurfaceFormat = D3DToSurfaceFormat(desc.Format);
  mTextureLayout = eTextureLayout_2D;
  // The whole chain of the attached texture counts as allocated and loaded, so in GetSurface a mip
  // number and a device level are the same.
  const uint32_t levels = texture->GetLevelCount();
  mNumMipLevels = mNumMipLevelsAllocated = levels;
  mNumSurfacesRequested = mNumSurfacesRequired = mNumSurfacesLoaded = levels;
  mRenderTargetAccess = 0;
  mSurfaceGamma = eSurfaceGamma_sRGB;
  mResourceUsage = eResourceUsage_Static;
}

// --- Locks --------------------------------------------------------------------------------------------

bool R7Texture::LockSurface(R7TextureLock& lock, const R7TextureLockRequest& request) {
  // A reader wants the whole texture: the rest streams in first.
  if (request.mbRead && HasStreamData()) {
    if (!RenderThread::IsRenderContextThread()) {
      EnsureLoaded();  // compares the counters once the render thread is idle
    } else if (GetWantedSurfaceCount() != mNumSurfacesLoaded) {
      // The render context thread cannot wait for itself to become idle, so it asks for the
      // missing surfaces and finishes the read right here.
      RequestAllSurfaces();
      FinishPendingRead();
    }
  }
  // Cleared after the streaming step and before any refusal, so each false return leaves an empty
  // lock, which UnlockSurface ignores.
  lock = R7TextureLock();
  // Unsigned arithmetic covers both ends. With 9 levels and 3 allocated, mip 6 gives 3 and passes,
  // mip 5 gives 4 and is refused, and mip 10 wraps to a huge number and is refused. Mip 9 gives 0
  // and passes, but GetSurface then returns null.
  if (request.mMip < 0 || mNumMipLevels - static_cast<uint32_t>(request.mMip) > mNumMipLevelsAllocated) return false;
  if (mbLocked) return false;  // one lock at a time: the buffer and flags are the texture's
  return LockDeviceSurface(lock, request);
}

// Does the locking itself without checking mbLocked or streaming anything in; LockSurface does
// both beforehand. A negative request format means the texture's own.
bool R7Texture::LockDeviceSurface(R7TextureLock& lock, const R7TextureLockRequest& request) {
  lock = R7TextureLock();
  const int32_t format = request.mFormat < 0 ? mSurfaceFormat : request.mFormat;
  IDirect3DSurface9* surface = GetSurface(request.mMip, request.mFace);
  if (!surface) return false;
  const SurfaceFormatInfo g = GetSurfaceFormatInfo(format);
  // This is the nominal format, not the one the device chose. Where the device stores the texture
  // differently, the comparison below fails and the caller gets a buffer in the format it expects,
  // converted on the way in or out.
  const D3DFORMAT w = static_cast<D3DFORMAT>(SurfaceFormatToD3D(format));
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  // Partial blocks count as whole ones: a level 10 texels wide with 4-wide blocks of 128 bits has
  // (10 + 3) / 4 = 3 blocks and rows of 48 bytes.
  const int32_t blocksPerRow = static_cast<int32_t>((desc.Width + g.mBlockWidth - 1) / g.mBlockWidth);
  const int32_t rows = static_cast<int32_t>((desc.Height + g.mBlockHeight - 1) / g.mBlockHeight);
  const int32_t rowBytes = (g.mBitsPerBlock * blocksPerRow + 7) / 8;
  if (w == desc.Format && IsLockable(desc)) {
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, request.mbWrite ? 0 : D3DLOCK_READONLY))) {
      lock.mpData = static_cast<uint8_t*>(locked.pBits);
      // ATI1 and ATI2 report the pitch of the block format they are stored
      // as; rows are as long as the format says.
      lock.mPitch = (w == D3DFMT_ATI1 || w == D3DFMT_ATI2) ? rowBytes : locked.Pitch;
      lock.mbDirect = true;
    }
  } else if (rowBytes > 0 && rows > 0) {
    // A short-lived block: job memory keeps it off the main heap.
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
    lock.mpBuffer = static_cast<uint8_t*>(JobMemory::Alloc(bytes, kLockBufferAlignment));
    // Zeroed, so that a writer that fills only part of the surface leaves
    // the rest black rather than whatever the block held.
    if (lock.mpBuffer) std::memset(lock.mpBuffer, 0, bytes);
    if (lock.mpBuffer && request.mbRead &&
        !ReadSurfaceToMemory(surface, desc, lock.mpBuffer, static_cast<uint32_t>(rows), static_cast<uint32_t>(rowBytes), w)) {
      // A read that failed fails the lock: answering true with an unfilled block
      // would hand the caller zeros as if they were the surface.
      JobMemory::Free(lock.mpBuffer);
      lock.mpBuffer = nullptr;
    }
    lock.mpData = lock.mpBuffer;
    lock.mPitch = rowBytes;
  }
  surface->Release();
  // One test for every way to fail: a refused LockRect, an empty size, no memory, or a read that
  // did not succeed. mbLocked is still false, so the texture stays available.
  if (!lock.mpData) {
    lock = R7TextureLock();
    return false;
  }
  // Mip, face, format and pitch are kept because the unlock has only this record to find the
  // surface again and to know how the buffer is laid out.
  lock.mFormat = format;
  lock.mMip = request.mMip;
  lock.mFace = request.mFace;
  lock.mSurfaceCount = 1;
  lock.mBlocksPerRow = blocksPerRow;
  lock.mRows = rows;
  lock.mBitsPerBlock = g.mBitsPerBlock;
  lock.mbRead = request.mbRead;
  lock.mbWrite = request.mbWrite;
  mbLocked = true;
  return true;
}

void R7Texture::UnlockSurface(R7TextureLock& lock) {
  if (!mbLocked || !lock.mpData) return;
  UnlockDeviceSurface(lock);
}

void R7Texture::UnlockDeviceSurface(R7TextureLock& lock) {
  // The lock holds no surface reference, so the surface is looked up again. The device objects
  // must not be exchanged between lock and unlock, or a different surface would be unlocked.
  IDirect3DSurface9* surface = GetSurface(lock.mMip, lock.mFace);
  if (surface) {
    if (lock.mbDirect) {
      surface->UnlockRect();
    } else if (lock.mbWrite) {
      // Only a buffered write has anything to store, and this is where its pixels reach the
      // device, converted if the formats differ. A buffer that was only read is dropped.
      D3DSURFACE_DESC desc{};
      surface->GetDesc(&desc);
      WriteSurfaceFromMemory(surface, desc, lock.mpBuffer, static_cast<uint32_t>(lock.mPitch),
                             static_cast<D3DFORMAT>(SurfaceFormatToD3D(lock.mFormat)));
    }
    surface->Release();
  }
  JobMemory::Free(lock.mpBuffer);
  if (lock.mbWrite && mpDeviceTexture && RenderDevice::IsPlainD3D9() && mNumMipLevelsAllocated > 0) {
    // Sampling must never reach a level still empty.
    const uint32_t faces = static_cast<uint32_t>(FaceCount());
    // Uses the loaded count as it stands, as AllocateMipLevels does. Code that fills a new level
    // must raise mNumSurfacesLoaded before unlocking if this call is to open that level for
    // sampling.
    const uint32_t first = std::min(mNumMipLevelsAllocated - std::min(mNumSurfacesLoaded / faces, mNumMipLevelsAllocated),
                                    mNumMipLevelsAllocated - 1);
    mpDeviceTexture->SetLOD(first);
  }
  // Emptying the lock turns a second unlock of the same object into a no-op.
  lock = R7TextureLock();
  mbLocked = false;
}

// --- Made in code ---------------------------------------------------------------------------------------

bool R7Texture::Create(const R7TextureCreateParams& params) {
  // A zero size is refused before anything is freed, so the texture keeps what it had.
  if (params.mWidth == 0 || params.mHeight == 0) return false;
  const int32_t chain = GetMipLevelCount(params.mFormat, params.mWidth, params.mHeight);
  R7TextureCreateParams p = params;
  // A count of 0 asks for the full chain, and a larger count is cut to it: 20 requested where the
  // chain has 7 gives 7.
  p.mMipCount = static_cast<uint16_t>(params.mMipCount == 0 ? chain : std::min<int32_t>(params.mMipCount, chain));
  // The old objects go before the new ones are made, so a failed creation does not bring them
  // back. Code that must keep its pixels on failure builds a second texture first, as
  // ConvertFormat does.
  FreeDeviceObjects();
  SetMemoryCategory(params.mUsage == eResourceUsage_RenderTarget ? eMemory_RenderTarget : eMemory_MiscTexture);
  if (!CreateDeviceTexture(p)) return false;
  // A texture made in code has its whole chain from the start and counts as fully loaded, even
  // before anything is written: 7 levels of a cube give 7 * 6 = 42 surfaces.
  mNumMipLevelsAllocated = mNumMipLevels;
  mNumSurfacesRequested = mNumSurfacesRequired = mNumSurfacesLoaded = mNumMipLevels * static_cast<uint32_t>(FaceCount());
  return true;
}

// `source` must not be this texture, because Create frees the device objects first. Each surface
// is copied through a pair of locks, which also does the format conversion. A surface that fails
// makes the result false, but the others are still copied.
bool R7Texture::CopyFrom(R7Texture& source, int32_t format, int32_t mipLimit) {
  const int32_t f = format < 0 ? source.mSurfaceFormat : format;
  R7TextureCreateParams params;
  params.mLayout = source.mTextureLayout;
  params.mFormat = f;
  params.mGamma = source.mSurfaceGamma;
  params.mUsage = source.mResourceUsage;
  params.mWidth = static_cast<uint16_t>(source.mWidth);
  params.mHeight = static_cast<uint16_t>(source.mHeight);
  // The limit keeps the largest mips, from 0 up. A negative limit turns into a huge unsigned
  // number, so the whole chain is copied.
  params.mMipCount = static_cast<uint16_t>(std::min(static_cast<uint32_t>(mipLimit), source.mNumMipLevels));
  if (params.mMipCount == 0 || !Create(params)) return false;
  bool ok = true;
  for (int32_t face = 0; face < FaceCount(); ++face) {
    for (uint32_t mip = 0; mip < mNumMipLevels; ++mip) {
      R7TextureLockRequest read;
      // Alpha and luminance bytes are the same bytes: copied unchanged.
      const bool sameBytes = (source.mSurfaceFormat == eSurface_L8 && f == eSurface_A8) ||
                             (source.mSurfaceFormat == eSurface_A8 && f == eSurface_L8);
      read.mFormat = sameBytes ? source.mSurfaceFormat : f;
      read.mMip = static_cast<int32_t>(mip);
      read.mFace = face;
      read.mbRead = true;
      R7TextureLockRequest write = read;
      write.mFormat = f;
      write.mbRead = false;
      write.mbWrite = true;
      R7TextureLock from, to;
      // The first read lock also streams in whatever the source still lacks, so the levels below
      // it are present as well.
      if (!source.LockSurface(from, read)) {
        ok = false;
        continue;
      }
      if (LockSurface(to, write)) {
        const size_t rowBytes = (static_cast<size_t>(to.mBitsPerBlock) * static_cast<size_t>(to.mBlocksPerRow) + 7) / 8;
        const size_t fromRowBytes =
            (static_cast<size_t>(from.mBitsPerBlock) * static_cast<size_t>(from.mBlocksPerRow) + 7) / 8;
        // The two pitches may differ, so rows are copied singly, by their real length. Taking the
        // smaller row count and row length keeps the copy inside both locked blocks.
        for (int32_t row = 0; row < std::min(to.mRows, from.mRows); ++row)
          std::memcpy(to.mpData + static_cast<size_t>(row) * static_cast<size_t>(to.mPitch),
                      from.mpData + static_cast<size_t>(row) * static_cast<size_t>(from.mPitch),
                      std::min(rowBytes, fromRowBytes));
        UnlockSurface(to);
      } else {
        ok = false;
      }
      // Needed whether or not the target could be locked: a texture allows one lock at a time, so
      // a source left locked would fail each remaining surface.
      source.UnlockSurface(from);
    }
  }
  // Create sets none of these fields, so they are carried over by hand.
  mName = source.mName;
  mType = source.mType;
  mAlphaMode = source.mAlphaMode;
  mColorMode = source.mColorMode;
  mSamplerState = source.mSamplerState;
  return ok;
}

bool R7Texture::ConvertFormat(int32_t format) {
  if (format == mSurfaceFormat) return true;
  // The conversion goes into a temporary texture, so if it fails this one still has its old pixels
  // and format.
  R7Texture converted;
  if (!converted.CopyFrom(*this, format, static_cast<int32_t>(mNumMipLevels))) return false;
  SwapDeviceObjects(converted);
  // Must follow the swap, which sets this texture's size to 0 on the way. The temporary still
  // reports the size of the objects it gave away.
  SetSize(converted.GetSize());
  // These fields describe the objects just taken over and have to change together: GetSurface
  // works out device levels from the two level counts, and locks take their default format from
  // mSurfaceFormat.
  mWidth = converted.mWidth;
  mHeight = converted.mHeight;
  mNumMipLevels = converted.mNumMipLevels;
  mTextureLayout = converted.mTextureLayout;
  mSurfaceFormat = converted.mSurfaceFormat;
  mSurfaceGamma = converted.mSurfaceGamma;
  mResourceUsage = converted.mResourceUsage;
  mNumMipLevelsAllocated = converted.mNumMipLevelsAllocated;
  mNumSurfacesRequested = converted.mNumSurfacesRequested;
  mNumSurfacesRequired = converted.mNumSurfacesRequired;
  mNumSurfacesLoaded = converted.mNumSurfacesLoaded;
  mAlphaMode = converted.mAlphaMode;
  mColorMode = converted.mColorMode;
  // The counters now say that every surface is loaded, so the pixel stream is let go.
  SetPixelStream(nullptr);
  return true;
}

// A one-mip ARGB8 texture made and its surface locked for writing.
bool R7Texture::CreateAndLockArgb8(uint16_t width, uint16_t height, R7TextureLock& lock) {
  R7TextureCreateParams params;
  params.mWidth = width;
  params.mHeight = height;
  params.mMipCount = 1;
  if (!Create(params)) return false;
  // A write-only request, so LockSurface skips the streaming step and the caller has to fill the
  // texels itself.
  R7TextureLockRequest request;
  request.mbWrite = true;
  return LockSurface(lock, request);
}

bool R7Texture::CreateSolidColor(const Color& color) {
  R7TextureLock lock;
  if (!CreateAndLockArgb8(1, 1, lock)) return false;
  const uint32_t texel = PackColor(color);
  // On a little-endian machine the word lies in memory as blue, green, red, alpha, which is the
  // order of an ARGB8 texel. Opaque red, 0xFFFF0000, is stored as 00 00 FF FF.
  std::memcpy(lock.mpData, &texel, sizeof texel);
  UnlockSurface(lock);
  mAlphaMode = 0;
  mColorMode = 0;
  return true;
}

bool R7Texture::CreateToonGradient(const Color& start, const Color& end, int32_t bands) {
  constexpr int32_t kWidth = 64;
  R7TextureLock lock;
  if (!CreateAndLockArgb8(kWidth, 1, lock)) return false;
  const int32_t n = std::max(bands, 1);
  // A single band has no n - 1 to divide by, so k is 0 and the whole strip takes the start colour.
  // Anything below 1 is treated the same way.
  const float k = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
  // Rounded up so that i / bandWidth stays below n and t never passes 1. Three bands give (64 + 2)
  // / 3 = 22: texels 0 to 21 use t = 0, 22 to 43 use 0.5, and 44 to 63, a slightly narrower band,
  // use 1.
  const int32_t bandWidth = (kWidth + n - 1) / n;
  for (int32_t i = 0; i < kWidth; ++i) {
    // Band b takes start + b * (end - start) / (n - 1): computed per band, not
    // accumulated, so the last band reaches the end colour exactly.
    const float t = static_cast<float>(i / bandWidth) * k;
    const Color c(start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t, start.b + (end.b - start.b) * t,
                  start.a + (end.a - start.a) * t);
    const uint32_t texel = PackColor(c);
    std::memcpy(lock.mpData + i * 4, &texel, sizeof texel);
  }
  UnlockSurface(lock);
  mAlphaMode = 0;
  mColorMode = 0;
  return true;
}

// --- Surface copies ----------------------------------------------------------------------------------------

namespace {

// One-channel (ATI1) blocks are handled as the alpha halves of DXT5 blocks:
// that is how a device without them stores them, so a texture reads the same
// on either device, and the conversions have a block format to work in.

IDirect3DSurface9* MakeScratch(uint32_t width, uint32_t height, D3DFORMAT format) {
  // The scratch pool accepts formats the device cannot texture from, and its surfaces can always
  // be locked. The caller owns the result and must release it; null means no device or a failed
  // creation.
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  IDirect3DSurface9* scratch = nullptr;
  if (!device || FAILED(device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SCRATCH, &scratch)))
    return nullptr;
  return scratch;
}

// A surface's rows of blocks, one after the other: locked read-only when it
// can be, else through a scratch copy in its own format.
bool ReadBlocks(IDirect3DSurface9* surface, std::vector<uint8_t>& out) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  // Row length and row count are in blocks for compressed formats, so the same loop serves both
  // kinds of surface.
  const uint32_t rowBytes = D3D9Shim::RowPitch(desc.Format, desc.Width);
  const uint32_t rows = D3D9Shim::RowCount(desc.Format, desc.Height);
  IDirect3DSurface9* source = surface;
  IDirect3DSurface9* scratch = nullptr;
  if (!IsLockable(desc)) {
    scratch = MakeScratch(desc.Width, desc.Height, desc.Format);
    // Size and format are equal on both sides, so no filter is wanted and the blocks should arrive
    // unaltered.
    if (!scratch || FAILED(D3DXLoadSurfaceFromSurface(scratch, nullptr, surface, nullptr, D3DX_FILTER_NONE, 0))) {
      if (scratch) scratch->Release();
      return false;
    }
    source = scratch;
  }
  D3DLOCKED_RECT locked{};
  const bool ok = SUCCEEDED(source->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  if (ok) {
    // `out` is resized only after the lock succeeds; on failure it keeps its former contents, so
    // callers must check the result before using it.
    out.assign(static_cast<size_t>(rowBytes) * rows, 0);
    for (uint32_t row = 0; row < rows; ++row)
      std::memcpy(out.data() + static_cast<size_t>(row) * rowBytes,
                  static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch, rowBytes);
    source->UnlockRect();
  }
  if (scratch) scratch->Release();
  return ok;
}

// Rows of blocks, one after the other, into a surface of their format.
bool WriteBlocks(IDirect3DSurface9* surface, const uint8_t* data) {
  // `data` must hold rowBytes * rows bytes with no padding between rows, the layout that
  // ReadBlocks produces.
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  const uint32_t rowBytes = D3D9Shim::RowPitch(desc.Format, desc.Width);
  const uint32_t rows = D3D9Shim::RowCount(desc.Format, desc.Height);
  // A surface that cannot be locked is left to D3DX, which does the upload. The rectangle
  // describes the image in memory and covers all of it.
  if (!IsLockable(desc)) {
    const RECT rect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    return SUCCEEDED(D3DXLoadSurfaceFromMemory(surface, nullptr, data, desc.Format, rowBytes, &rect, D3DX_DEFAULT, 0));
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD))) return false;
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                data + static_cast<size_t>(row) * rowBytes, rowBytes);
  surface->UnlockRect();
  return true;
}

}  // namespace

// Tries the device's own transfers first, then D3DX, and takes the detour through DXT5 only when a
// one-channel format is involved. Nulls and a copy onto itself are ignored, which
// AllocateMipLevels relies on.
void CopySurface(IDirect3DSurface9* destination, IDirect3DSurface9* source) {
  if (!destination || !source || destination == source) return;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  D3DSURFACE_DESC d{}, s{};
  destination->GetDesc(&d);
  source->GetDesc(&s);
  if (device && d.Width == s.Width && d.Height == s.Height && d.Format == s.Format) {
    // UpdateSurface goes only from system memory to the default pool, and GetRenderTargetData only
    // from a render target to system memory, both without scaling or conversion. If the device
    // refuses either one, the general path below takes over.
    if (d.Pool == D3DPOOL_DEFAULT && s.Pool == D3DPOOL_SYSTEMMEM &&
        SUCCEEDED(device->UpdateSurface(source, nullptr, destination, nullptr)))
      return;
    if (s.Pool == D3DPOOL_DEFAULT && (s.Usage & D3DUSAGE_RENDERTARGET) && d.Pool == D3DPOOL_SYSTEMMEM &&
        SUCCEEDED(device->GetRenderTargetData(source, destination)))
      return;
  }
  const bool oneChannelSource = s.Format == D3DFMT_ATI1, oneChannelDestination = d.Format == D3DFMT_ATI1;
  if (!oneChannelSource && !oneChannelDestination) {
    // The filter matters when the sizes differ, since the source is then scaled to fit; differing
    // formats are converted in the same call.
    D3DXLoadSurfaceFromSurface(destination, nullptr, source, nullptr, D3DX_FILTER_TRIANGLE, 0);
    return;
  }
  IDirect3DSurface9* from = source;
  IDirect3DSurface9* to = destination;
  IDirect3DSurface9* fromScratch = nullptr;
  IDirect3DSurface9* toScratch = nullptr;
  std::vector<uint8_t> narrow, wide;
  bool ok = true;
  if (oneChannelSource) {
    // The source's blocks become the alpha halves of a DXT5 copy.
    ok = ReadBlocks(source, narrow) && (fromScratch = MakeScratch(s.Width, s.Height, D3DFMT_DXT5)) != nullptr;
    if (ok) {
      // A one-channel block takes 8 bytes and a DXT5 block 16, its alpha half being the first 8.
      // An 8x8 surface has 4 blocks, so 32 bytes become 64; the zeros remain in the colour halves.
      wide.assign(narrow.size() * 2, 0);
      ExpandCompressedBlocks(wide.data(), narrow.data(), static_cast<int32_t>(s.Width), static_cast<int32_t>(s.Height));
      ok = WriteBlocks(fromScratch, wide.data());
      from = fromScratch;
    }
  }
  if (ok && oneChannelDestination) {
    // The copy lands in a DXT5 scratch surface first, because the destination's blocks can only be
    // cut out of finished DXT5 blocks.
    ok = (toScratch = MakeScratch(d.Width, d.Height, D3DFMT_DXT5)) != nullptr;
    to = toScratch;
  }
  ok = ok && SUCCEEDED(D3DXLoadSurfaceFromSurface(to, nullptr, from, nullptr, D3DX_FILTER_TRIANGLE, 0));
  if (ok && oneChannelDestination && ReadBlocks(toScratch, wide)) {
    // The alpha halves are the destination's blocks.
    narrow.assign(wide.size() / 2, 0);
    CompactCompressedBlocks(narrow.data(), wide.data(), static_cast<int32_t>(d.Width), static_cast<int32_t>(d.Height));
    WriteBlocks(destination, narrow.data());
  }
  // Every path after the early returns ends here, so a scratch surface is released even when a
  // later step failed.
  if (fromScratch) fromScratch->Release();
  if (toScratch) toScratch->Release();
}

// `data` is laid out in `format` with `pitch` bytes per row of blocks, while `desc` must describe
// `surface` itself; its size also sets how much of `data` is read.
void WriteSurfaceFromMemory(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const uint8_t* data,
                            uint32_t pitch, D3DFORMAT format) {
  const RECT rect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  // Blocks of the surface's own format are copied as they are.
  if (format != D3DFMT_ATI1 || desc.Format == D3DFMT_ATI1) {
    D3DXLoadSurfaceFromMemory(surface, nullptr, data, format, pitch, &rect, D3DX_DEFAULT, 0);
    return;
  }
  // One-channel blocks into anything else go as the alpha of DXT5 blocks.
  const uint32_t rows = D3D9Shim::RowCount(D3DFMT_ATI1, desc.Height);
  const int32_t width = static_cast<int32_t>(desc.Width);
  D3DLOCKED_RECT locked{};
  // When the surface itself holds DXT5 blocks and can be locked, they are expanded straight into
  // it. If the lock is refused, the code falls through to the buffer below.
  if (desc.Format == D3DFMT_DXT5 && IsLockable(desc) && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD))) {
    // Each call handles a height of 4, exactly one row of blocks, so source and destination can
    // each advance by their own pitch.
    for (uint32_t row = 0; row < rows; ++row)
      ExpandCompressedBlocks(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                             data + static_cast<size_t>(row) * pitch, width, 4);
    surface->UnlockRect();
    return;
  }
  // Blocks double in size, and so does the pitch: a 16x16 image has 4 blocks or 32 bytes per row,
  // which become 64, and its 4 rows need 256 bytes.
  std::vector<uint8_t> wide(static_cast<size_t>(pitch) * 2 * rows, 0);
  for (uint32_t row = 0; row < rows; ++row)
    ExpandCompressedBlocks(wide.data() + static_cast<size_t>(row) * pitch * 2, data + static_cast<size_t>(row) * pitch,
                           width, 4);
  // D3DX reads the buffer as an ordinary DXT5 image and converts it to the surface's format, so
  // the values arrive in the alpha channel.
  D3DXLoadSurfaceFromMemory(surface, nullptr, wide.data(), D3DFMT_DXT5, pitch * 2, &rect, D3DX_DEFAULT, 0);
}
