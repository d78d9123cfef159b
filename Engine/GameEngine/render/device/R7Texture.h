// R7Texture: the texture resource (extension "d3dtx"): the pixel surfaces of
// one texture with its import settings, sampling state and toon-gradient
// bands, and the device texture or surface that holds them.
//
// The device side: creating the device texture (2D or cube) or depth surface
// a description asks for, locking one surface for the processor (directly,
// or through a buffer in another format), wrapping surfaces the device made
// itself (the back buffer and its depth surface), and the textures made in
// code: solid colours, toon ramps and render targets.
//
// Provisional: the texture file's members beyond mVersion, streaming by mip
// regions, growth of the mip chain and format conversion come with the
// texture resource.
//
// Ownership: loaded textures belong to the object cache like every resource;
// textures made in code belong to their maker. The device objects are owned
// (one reference each). Threads: the device calls on the thread that owns the
// device; the rest on the main thread.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "containers/DCArray.h"
#include "core/Color.h"
#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/R7ToonGradientRegion.h"
#include "render/device/SurfaceFormat.h"

enum eResourceUsage : int32_t {
  eResourceUsage_Static = 0, eResourceUsage_Dynamic = 1, eResourceUsage_System = 2, eResourceUsage_RenderTarget = 3,
};
enum eSurfaceGamma : int32_t { eSurfaceGamma_Unknown = -1, eSurfaceGamma_Linear = 0, eSurfaceGamma_sRGB = 1 };

struct R7TextureCreateParams {
  int32_t mLayout = eTextureLayout_2D;
  int32_t mFormat = eSurface_ARGB8;
  int32_t mGamma = eSurfaceGamma_Linear;
  int32_t mUsage = eResourceUsage_Static;
  int32_t mRenderTargetAccess = 0;   // 0 texture, 1 sampled render target, 2 written only
  uint16_t mWidth = 0;
  uint16_t mHeight = 0;
  uint16_t mMipCount = 0;            // 0: the full chain
};

struct R7TextureLockRequest {
  int32_t mFormat = -1;              // -1: the texture's own
  int32_t mMip = 0;
  int32_t mFace = 0;
  bool mbRead = false;
  bool mbWrite = false;
};

struct R7TextureLock {
  uint8_t* mpData = nullptr;
  int32_t mPitch = 0;                // bytes per row of blocks
  int32_t mFormat = -1;
  int32_t mMip = -1;
  int32_t mFace = 0;
  int32_t mSurfaceCount = 0;
  int32_t mBlocksPerRow = 0;
  int32_t mRows = 0;
  int32_t mBitsPerBlock = 0;
  bool mbRead = false;
  bool mbWrite = false;
  uint8_t* mpBuffer = nullptr;       // the temporary buffer of a lock in another format
  bool mbDirect = false;
};

class R7Texture : public R7RenderResource {
 public:
  R7Texture();
  ~R7Texture() override;

  // --- Made in code (the thread that owns the device) -------------------------------------------
  bool Create(const R7TextureCreateParams& params);         // false for a zero size or a device failure
  bool CreateSolidColor(const Color& color);                // 1x1 ARGB8
  bool CreateToonGradient(const Color& start, const Color& end, int32_t bands);  // 64x1 ARGB8 ramp

  // --- Device side ------------------------------------------------------------------------------------
  bool CreateDeviceTexture(const R7TextureCreateParams& params);
  IDirect3DSurface9* GetSurface(int32_t mip, int32_t face);  // with a reference, or null
  void FreeDeviceObjects();                                 // releases surface and texture; size 0
  void SwapDeviceObjects(R7Texture& other);
  void AttachSurface(IDirect3DSurface9* surface);           // wrap a device-made surface
  bool LockSurface(R7TextureLock& lock, const R7TextureLockRequest& request);
  void UnlockSurface(R7TextureLock& lock);
  D3DFORMAT GetD3DFormat(int32_t surfaceFormat) const;      // the device's table, or the fixed one for System
  IDirect3DBaseTexture9* GetDeviceTexture() const { return mpDeviceTexture; }
  IDirect3DSurface9* GetDeviceSurface() const { return mpDeviceSurface; }
  static void GetMipSize(int32_t& width, int32_t& height, int32_t level) { ::GetMipSize(width, height, level); }

  String mName;                                             // the resource name
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mNumMipLevels = 0;
  int32_t mTextureLayout = eTextureLayout_2D;
  int32_t mSurfaceFormat = eSurface_Unknown;
  int32_t mSurfaceGamma = eSurfaceGamma_Unknown;
  int32_t mRenderTargetAccess = 0;
  int32_t mResourceUsage = eResourceUsage_Static;
  uint32_t mNumMipLevelsAllocated = 0;
  uint32_t mNumSurfacesRequested = 0;
  uint32_t mNumSurfacesRequired = 0;
  uint32_t mNumSurfacesLoaded = 0;
  R7SamplerStateBlock mSamplerState;                        // the default sampler word when made
  int32_t mVersion = 0;                                     // files are written as 5
  int32_t mAlphaMode = -1;
  int32_t mColorMode = -1;
  DCArray<R7ToonGradientRegion> mToonRegions;               // the toon-gradient bands

 private:
  bool CreateAndLockArgb8(uint16_t width, uint16_t height, R7TextureLock& lock);
  int32_t FaceCount() const { return mTextureLayout == eTextureLayout_Cube ? 6 : 1; }

  IDirect3DSurface9* mpDeviceSurface = nullptr;
  IDirect3DBaseTexture9* mpDeviceTexture = nullptr;
  bool mbLocked = false;
};

// Copies between two surfaces of any formats and pools: on the device when
// both share a format and their pools allow it, else through the processor.
void CopySurface(IDirect3DSurface9* destination, IDirect3DSurface9* source);
// Writes rows of pixels or blocks in `format` (rows `pitch` bytes apart) over
// the whole surface, converting to the surface's format.
void WriteSurfaceFromMemory(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const uint8_t* data,
                            uint32_t pitch, D3DFORMAT format);

template <> struct MetaTypeName<R7Texture> { static constexpr MetaName kName{"R7Texture"}; };

// Extension "d3dtx", flag 0x200000; member mVersion.
template <> struct MetaBuilder<R7Texture> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
