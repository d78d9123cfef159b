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
// The file side: a "d3dtx" file holds the description members, a table of
// regions (one face of one mip level each) and, in the stream's data
// section, their pixel bytes. Loading reads the description and the region
// table only (the table is checked against the sizes the description gives,
// so nothing later copies by a size the file made up) and keeps a window
// over the pixel bytes; the pixels stream in later, smallest mip first, one
// asynchronous read at a time, as far as the draws ask (required surfaces at
// once and urgently, requested ones after the frame that asked). The device
// texture holds the smallest mNumMipLevelsAllocated mips and grows as the
// bytes arrive, so a half-loaded texture samples its loaded mips; a read
// that fails ends the streaming and keeps what arrived.
//
// Ownership: loaded textures belong to the object cache like every resource;
// textures made in code belong to their maker. The device objects are owned
// (one reference each); the pixel stream is held by reference.
// Threads: loading on the loading thread (no device object is touched);
// requests, batches, completions and locks on the render-context thread (or
// another thread while the render thread is idle); the rest on the main
// thread. The streaming state (the pixel stream, the region progress, the
// surface counters and the read in flight) belongs to the thread that
// streams; the main thread, which queues requests while the render thread
// streams, learns whether anything is left to read from one flag the
// streaming thread publishes (HasStreamData) and reads nothing else of it
// until the render thread is idle.
#pragma once

#include <atomic>
#include <cstdint>

#include <vector>

#include "D3D9/D3D9.h"
#include "containers/DCArray.h"
#include "core/BinaryBuffer.h"
#include "core/Color.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "animation/playback/ToolProps.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "render/device/EnumPlatformType.h"
#include "resources/DataStream.h"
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

// Texture types (mType): which memory category a loaded texture counts in and
// whether the texture-quality mip skip applies.
enum eTxType : int32_t {
  eTxUnknown = 0, eTxLightmap_V0 = 1, eTxBumpmap = 2, eTxNormalMap = 3, eTxSubsurfaceScatteringMap_V0 = 6,
  eTxSubsurfaceScatteringMap = 7, eTxDetailMap = 8, eTxStaticShadowMap = 9, eTxLightmapHDR = 10,
  eTxSDFDetailMap = 11, eTxEnvMap = 12, eTxSpecularColor = 13, eTxToonLookup = 14, eTxStandard = 15,
  eTxOutlineDiscontinuity = 16, eTxLightmapHDRScaled = 17, eTxEmissiveMap = 18, eTxParticleProperties = 19,
  eTxNormalGlossMap = 22, eTxLookup = 23, eTxAmbientOcclusion = 24, eTxPrefilteredEnvCubeMap = 25,
  eTxBrushLookupMap = 26,
};
enum eTxAlphaMode : int32_t { eTxAlphaUnkown = -1, eTxNoAlpha = 0, eTxAlphaTest = 1, eTxAlphaBlend = 2 };
enum eTxColorMode : int32_t {
  eTxColorUnknown = -1, eTxColorFull = 0, eTxColorBlack = 1, eTxColorGrayscale = 2, eTxColorGrayscaleAlpha = 3,
};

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
  // The counts at the head of the file's pixel data.
  struct StreamHeader {
    int32_t mRegionCount = 0;
    int32_t mAuxDataCount = 0;
    int32_t mTotalDataSize = 0;
  };
  // One region of the pixel data: the surfaces that follow one another in
  // the file's order (smallest mip first, faces in order within a mip),
  // starting at one face of one mip level; mPitch is the first one's.
  struct RegionStreamHeader {
    int32_t mFaceIndex = 0;
    int32_t mMipIndex = 0;
    int32_t mMipCount = 1;                                  // surfaces it holds; a stored 0 reads as 1
    int32_t mDataSize = 0;                                  // bytes
    int32_t mPitch = 0;                                     // bytes per row of blocks
  };
  // A tool record carried along unread.
  struct AuxiliaryData {
    Symbol mType;
    BinaryBuffer mData;
  };

  static constexpr uint32_t kStreamBatchBytes = 65536;      // an asynchronous read stops after this many bytes
  static constexpr uint32_t kMaxDimension = 16384;          // larger files are refused at load

  R7Texture();
  // Copies are device copies of the source (its own format, every mip),
  // made on the thread that owns the device: DCArray<R7Texture> moves its
  // elements with them. The source may finish streaming first.
  R7Texture(const R7Texture& other);
  R7Texture& operator=(const R7Texture& other);             // Assign
  bool Assign(const R7Texture& other);                      // false: nothing could be copied
  ~R7Texture() override;
  void OnDestroy() override;                                // calls and empties the destroy callbacks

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
  void AttachTexture(IDirect3DTexture9* texture);           // wrap an existing 2D device texture, all its levels
  bool LockSurface(R7TextureLock& lock, const R7TextureLockRequest& request);
  void UnlockSurface(R7TextureLock& lock);
  D3DFORMAT GetD3DFormat(int32_t surfaceFormat) const;      // the device's table, or the fixed one for System
  IDirect3DBaseTexture9* GetDeviceTexture() const { return mpDeviceTexture; }
  IDirect3DSurface9* GetDeviceSurface() const { return mpDeviceSurface; }
  static void GetMipSize(int32_t& width, int32_t& height, int32_t level) { ::GetMipSize(width, height, level); }
  bool AllocateMipLevels(uint32_t levels);                  // grows the device texture to the smallest `levels` mips

  // --- Made in code: copies ----------------------------------------------------------------------
  bool CopyFrom(R7Texture& source, int32_t format, int32_t mipLimit);  // format -1: the source's
  bool ConvertFormat(int32_t format);

  // --- Streaming (render-context thread) ---------------------------------------------------------
  bool RequestOptionalMipLevels(float n);                   // update kind 0
  bool RequestMipLevels(float n);                           // update kind 1
  bool RequestAllSurfaces();                                // update kind 2
  void ContinueStreaming();                                 // after a frame, kinds 0 and 1
  void FinishPendingRead();                                 // after a frame, kind 2
  void MarkRequested();                                     // request stamp = the update counter
  // Any thread: a pixel stream with regions to read is held.
  bool HasStreamData() const { return mbHasStreamData.load(std::memory_order_acquire); }
  uint32_t GetWantedSurfaceCount() const;                   // mips after the quality skip, times faces
  bool RequestSurfaces(uint32_t required, uint32_t requested);
  bool StreamNext();                                        // issues one batch
  void EnsureLoaded();                                      // any thread: everything wanted is loaded on return
  bool EnsureLoadedAndValid();                              // EnsureLoaded; a device texture exists
  bool IsReadPending() const { return mPendingRead != 0; }
  int32_t GetRegionsIssued() const { return mRegionsIssued; }
  int32_t GetFaceCount() const { return FaceCount(); }
  Callbacks& GetDestroyCallbacks() { return mDestroyCallbacks; }

  static int32_t GetUpdateCounter();                        // frames executed so far
  static void AdvanceUpdateCounter();                       // once per executed frame
  static int32_t GetMemoryCategoryForType(int32_t type);
  static bool IsMipSkipAllowed(int32_t type);

  // --- Type description operations -----------------------------------------------------------------
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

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
  String mImportName;
  float mImportScale = 1.0f;
  float mImportSpecularPower = 0.0f;
  ToolProps mToolProps;
  EnumPlatformType mPlatform;
  int32_t mType = eTxStandard;
  int32_t mNormalMapFormat = 0;
  float mSpecularGlossExponent = 8.0f;
  int32_t mAlphaMode = -1;
  int32_t mColorMode = -1;
  float mHDRLightmapScale = 6.0f;
  float mToonGradientCutoff = -1.0f;
  Vector2 mUVOffset{0.0f, 0.0f};
  Vector2 mUVScale{1.0f, 1.0f};
  DCArray<R7ToonGradientRegion> mToonRegions;               // the toon-gradient bands
  std::vector<AuxiliaryData> mAuxiliaryData;                // kept and written back, never read here
  DCArray<RegionStreamHeader> mRegions;                     // the pixel regions, in stream order

 private:
  bool CreateAndLockArgb8(uint16_t width, uint16_t height, R7TextureLock& lock);
  int32_t FaceCount() const { return mTextureLayout == eTextureLayout_Cube ? 6 : 1; }
  bool LockDeviceSurface(R7TextureLock& lock, const R7TextureLockRequest& request);
  void UnlockDeviceSurface(R7TextureLock& lock);
  void Reset();                                             // the destructor's first step
  void StopStreaming();                                     // drops the pixel stream, waits for its read
  bool ValidateRegions(int32_t totalDataSize) const;        // the table matches the description
  // Face and mip of surface `k` of a region; false outside the chain.
  bool RegionSurface(const RegionStreamHeader& region, int32_t k, int32_t& face, int32_t& mip) const;
  // The bytes the file stores for a surface of the mip: rows of `pitch` bytes.
  uint64_t StoredSurfaceSize(int32_t mip, uint32_t& pitch) const;
  int32_t Read(MetaStream* stream);
  int32_t Write(MetaStream* stream);
  static void OnStreamReadDone(const struct AsyncStreamCompletion& completion);
  void StreamReadDone(const struct AsyncStreamCompletion& completion);
  bool NeedsMoreStreaming() const;
  void SetPixelStream(Ptr<DataStream> stream);             // publishes HasStreamData with it

  IDirect3DSurface9* mpDeviceSurface = nullptr;
  IDirect3DBaseTexture9* mpDeviceTexture = nullptr;
  Callbacks mDestroyCallbacks;                              // told when the texture goes
  bool mbLocked = false;
  int32_t mRegionsDone = 0;                                 // regions whose bytes arrived
  int32_t mRegionsIssued = 0;                               // regions read or being read
  R7TextureLock mStreamLock;                                // the surface a one-region read lands in
  int32_t mRequestStamp = -1;                               // the update counter when last asked
  uint64_t mStreamOffset = 0;                               // pixel bytes consumed
  Ptr<DataStream> mpPixelStream;                            // the window over the pixel bytes; null when done
  std::atomic<bool> mbHasStreamData{false};                 // mpPixelStream set and regions in the table
  uint32_t mPendingRead = 0;                                // the read in flight, 0 for none
};

// Copies between two surfaces of any formats and pools: on the device when
// both share a format and their pools allow it, else through the processor.
void CopySurface(IDirect3DSurface9* destination, IDirect3DSurface9* source);
// Writes rows of pixels or blocks in `format` (rows `pitch` bytes apart) over
// the whole surface, converting to the surface's format.
void WriteSurfaceFromMemory(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const uint8_t* data,
                            uint32_t pitch, D3DFORMAT format);

template <> struct MetaTypeName<R7Texture> { static constexpr MetaName kName{"R7Texture"}; };

template <> struct MetaTypeName<R7Texture::StreamHeader> { static constexpr MetaName kName{"R7Texture::StreamHeader"}; };
template <> struct MetaTypeName<R7Texture::RegionStreamHeader> {
  static constexpr MetaName kName{"R7Texture::RegionStreamHeader"};
};
template <> struct MetaTypeName<R7Texture::AuxiliaryData> { static constexpr MetaName kName{"R7Texture::AuxiliaryData"}; };

// Extension "d3dtx", flag 0x200000; the file's members in stored order and
// the operations of a texture resource.
template <> struct MetaBuilder<R7Texture> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<R7Texture>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Handle<R7Texture>>())
template <> struct MetaBuilder<R7Texture::StreamHeader> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<R7Texture::RegionStreamHeader> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7Texture::AuxiliaryData> { static void BuildTypeDescription(MetaClassDescription& d); };
