// DeviceCore: what both back ends share: the objects (with their CPU bytes,
// reference counts and lock rules), the adapter description, the device's
// state tables, argument checks, the call log and the scripted answers.
// A back end derives from DeviceImpl and supplies the Backend* hooks: the
// recording back end works on the bytes alone, the GL back end mirrors them
// into GL objects and draws.
//
// Object life: every object holds an internal reference on its device, so a
// device lives until its last object goes. Objects register with the device
// under its registry mutex (Release may come from any thread); the back end's
// device objects of an object deleted on a thread where the device is not
// current are queued and freed by the next call on the owning thread.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "D3D9/FormatInfo.h"

namespace D3D9Shim {

class DeviceImpl;
class TextureBase;

// Reference counting for one interface.
template <class Interface>
class RefCounted : public Interface {
 public:
  uint32_t AddRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    const uint32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::atomic<uint32_t> mRefs{1};
};

// What every object made by a device carries.
class DeviceChild {
 public:
  explicit DeviceChild(DeviceImpl* device, uint64_t bytes, bool applicationDefaultPool);
  virtual ~DeviceChild();
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;

  DeviceImpl* Device() const { return mpDevice; }
  uint32_t Number() const { return mNumber; }
  uint64_t Bytes() const { return mBytes; }

  // Back-end data: a GL object name (0: none), what kind of object it names
  // (known here, since a destructor cannot ask the derived type), its target.
  enum class GLKind : uint8_t { kNone, kTexture, kBuffer, kShader, kDeclaration };
  uint32_t mGLName = 0;
  uint32_t mGLTarget = 0;
  GLKind mGLKind = GLKind::kNone;

 private:
  DeviceImpl* mpDevice;
  uint32_t mNumber;
  uint64_t mBytes;
  bool mApplicationDefaultPool;
};

// A surface. A level or face of a texture forwards its reference count to
// the texture; a surface of its own counts for itself.
class SurfaceImpl final : public IDirect3DSurface9, public DeviceChild {
 public:
  SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, TextureBase* container, uint32_t level,
              uint32_t face, bool lockable, bool applicationMade);
  ~SurfaceImpl() override = default;

  uint32_t AddRef() override;
  uint32_t Release() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  const D3DSURFACE_DESC& Desc() const { return mDesc; }
  TextureBase* Container() const { return mpContainer; }
  uint32_t Level() const { return mLevel; }
  uint32_t Face() const { return mFace; }
  uint32_t Pitch() const { return RowPitch(mDesc.Format, mDesc.Width); }
  uint32_t Rows() const { return RowCount(mDesc.Format, mDesc.Height); }
  bool IsLockable() const { return mLockable; }
  bool IsLocked() const { return mLocked; }
  bool IsRenderTarget() const { return (mDesc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }
  // The GL name of the texture that holds this surface's pixels (its own or its container's).
  uint32_t GLTexture() const;

  // CPU bytes, rows `Pitch` apart; `ReadBytes` brings back what the GPU drew
  // first, `WrittenBytes` tells the back end afterwards that the bytes changed.
  uint8_t* ReadBytes();
  void WrittenBytes();
  std::vector<uint8_t>& Storage();  // no synchronisation with the GPU

  bool mGpuNewer = false;  // the GPU copy holds pixels the CPU bytes lack

 private:
  std::atomic<uint32_t> mRefs{1};
  D3DSURFACE_DESC mDesc;
  TextureBase* mpContainer;
  uint32_t mLevel, mFace;
  bool mLockable;
  bool mLocked = false;
  bool mLockWrites = false;
  std::vector<uint8_t> mBytes;
};

// Textures and cube textures.
class TextureBase : public DeviceChild {
 public:
  TextureBase(DeviceImpl* device, D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t levels,
              DWORD usage, D3DFORMAT format, D3DPOOL pool, uint64_t bytes);
  ~TextureBase() override;

  virtual uint32_t AddRefTexture() = 0;
  virtual uint32_t ReleaseTexture() = 0;

  D3DRESOURCETYPE Type() const { return mType; }
  uint32_t Levels() const { return mLevels; }
  uint32_t Faces() const { return mType == D3DRTYPE_CUBETEXTURE ? 6 : 1; }
  D3DFORMAT Format() const { return mFormat; }
  DWORD Usage() const { return mUsage; }
  D3DPOOL Pool() const { return mPool; }
  uint32_t Width() const { return mWidth; }
  uint32_t Height() const { return mHeight; }
  DWORD Lod() const { return mLod; }
  SurfaceImpl* Surface(uint32_t face, uint32_t level) const {
    return face < Faces() && level < mLevels ? mSurfaces[face * mLevels + level].get() : nullptr;
  }
  DWORD SetLodValue(DWORD lod);

 protected:
  D3DRESOURCETYPE mType;
  uint32_t mWidth, mHeight, mLevels;
  DWORD mUsage;
  D3DFORMAT mFormat;
  D3DPOOL mPool;
  DWORD mLod = 0;
  std::vector<std::unique_ptr<SurfaceImpl>> mSurfaces;  // face-major
};

class TextureImpl final : public RefCounted<IDirect3DTexture9>, public TextureBase {
 public:
  TextureImpl(DeviceImpl* device, uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool, uint64_t bytes)
      : TextureBase(device, D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool, bytes) {}
  uint32_t AddRefTexture() override { return AddRef(); }
  uint32_t ReleaseTexture() override { return Release(); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override { return SetLodValue(lod); }
  DWORD GetLOD() override { return mLod; }
  DWORD GetLevelCount() override { return mLevels; }
  HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(uint32_t level) override;
};

class CubeTextureImpl final : public RefCounted<IDirect3DCubeTexture9>, public TextureBase {
 public:
  CubeTextureImpl(DeviceImpl* device, uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                  uint64_t bytes)
      : TextureBase(device, D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool, bytes) {}
  uint32_t AddRefTexture() override { return AddRef(); }
  uint32_t ReleaseTexture() override { return Release(); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD SetLOD(DWORD lod) override { return SetLodValue(lod); }
  DWORD GetLOD() override { return mLod; }
  DWORD GetLevelCount() override { return mLevels; }
  HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) override;
};

// The texture behind a base-texture pointer the device was given (null when foreign or null).
TextureBase* AsTexture(IDirect3DBaseTexture9* texture);
SurfaceImpl* AsSurface(IDirect3DSurface9* surface);

// Vertex and index buffers share their bytes and lock rules.
class BufferCore : public DeviceChild {
 public:
  BufferCore(DeviceImpl* device, uint32_t size, DWORD usage, D3DPOOL pool, D3DFORMAT format, bool isIndex);
  HRESULT LockBytes(uint32_t offset, uint32_t size, void** data, DWORD flags);
  HRESULT UnlockBytes();
  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }
  DWORD Usage() const { return mUsage; }
  D3DPOOL Pool() const { return mPool; }
  D3DFORMAT Format() const { return mFormat; }
  bool IsIndex() const { return mIsIndex; }
  // The bytes the GL buffer lacks, [mStaleBegin, mStaleEnd): a write lock
  // adds its range, so an upload sends only what was written.
  bool IsGpuStale() const { return mStaleBegin < mStaleEnd; }
  uint32_t StaleBegin() const { return mStaleBegin; }
  uint32_t StaleEnd() const { return mStaleEnd; }
  void MarkGpuStale(uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    mStaleBegin = IsGpuStale() ? std::min(mStaleBegin, begin) : begin;
    mStaleEnd = std::max(mStaleEnd, end);
  }
  void MarkGpuCurrent() { mStaleBegin = mStaleEnd = 0; }

 private:
  std::vector<uint8_t> mBytes;
  uint32_t mStaleBegin = 0, mStaleEnd = 0;
  uint32_t mLockBegin = 0, mLockEnd = 0;
  DWORD mUsage;
  D3DPOOL mPool;
  D3DFORMAT mFormat;
  bool mIsIndex;
  bool mLocked = false;
  bool mLockWrites = false;
};

class VertexBufferImpl final : public RefCounted<IDirect3DVertexBuffer9>, public BufferCore {
 public:
  VertexBufferImpl(DeviceImpl* device, uint32_t size, DWORD usage, DWORD fvf, D3DPOOL pool)
      : BufferCore(device, size, usage, pool, D3DFMT_UNKNOWN, false), mFvf(fvf) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  DWORD mFvf;
};

class IndexBufferImpl final : public RefCounted<IDirect3DIndexBuffer9>, public BufferCore {
 public:
  IndexBufferImpl(DeviceImpl* device, uint32_t size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : BufferCore(device, size, usage, pool, format, true) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
};

class DeclarationImpl final : public RefCounted<IDirect3DVertexDeclaration9>, public DeviceChild {
 public:
  DeclarationImpl(DeviceImpl* device, std::vector<D3DVERTEXELEMENT9> elements)
      : DeviceChild(device, 0, false), mElements(std::move(elements)) {
    mGLKind = GLKind::kDeclaration;  // no GL object, but the back end keys vertex arrays by it
  }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) override;
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return mElements; }  // end marker included

 private:
  std::vector<D3DVERTEXELEMENT9> mElements;
};

// Shader byte code; the GL back end keeps its compiled shader in mGLName.
class ShaderCore : public DeviceChild {
 public:
  ShaderCore(DeviceImpl* device, const uint8_t* code, uint32_t size, bool pixel)
      : DeviceChild(device, 0, false), mCode(code, code + size), mPixel(pixel) {}
  HRESULT CopyFunction(void* data, uint32_t* size) const;
  const std::vector<uint8_t>& Code() const { return mCode; }
  bool IsPixel() const { return mPixel; }
  DWORD Version() const;
  std::string_view Text() const;  // the GLSL text of the blob

 private:
  std::vector<uint8_t> mCode;
  bool mPixel;
};

class VertexShaderImpl final : public RefCounted<IDirect3DVertexShader9>, public ShaderCore {
 public:
  VertexShaderImpl(DeviceImpl* device, const uint8_t* code, uint32_t size) : ShaderCore(device, code, size, false) {}
  HRESULT GetFunction(void* data, uint32_t* size) override { return CopyFunction(data, size); }
};

class PixelShaderImpl final : public RefCounted<IDirect3DPixelShader9>, public ShaderCore {
 public:
  PixelShaderImpl(DeviceImpl* device, const uint8_t* code, uint32_t size) : ShaderCore(device, code, size, true) {}
  HRESULT GetFunction(void* data, uint32_t* size) override { return CopyFunction(data, size); }
};

// ---- The adapter ----------------------------------------------------------------

// What a Direct3D object offers: the recording profile, or the same record
// filled from a GL context.
class AdapterCore {
 public:
  explicit AdapterCore(RecordingProfile profile) : mProfile(std::move(profile)) {}
  const RecordingProfile& Profile() const { return mProfile; }
  bool Supports(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage) const;
  std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format) const;

 protected:
  RecordingProfile mProfile;
};

// The Direct3D object of either back end.
class Direct3DImpl : public RefCounted<IDirect3D9>, public AdapterCore {
 public:
  explicit Direct3DImpl(RecordingProfile profile) : AdapterCore(std::move(profile)) {}

  uint32_t GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(uint32_t adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE type, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
  HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

  virtual bool IsRecordingBackend() const = 0;
  virtual std::string Renderer() const { return std::string(); }
  virtual bool MakeCurrentHere();
  virtual void ReleaseCurrentHere();
  std::thread::id Owner() const { return mOwner.load(); }

 protected:
  // Makes the back end's device; params already checked.
  virtual DeviceImpl* NewDevice(HWND window, const D3DPRESENT_PARAMETERS& params) = 0;
  std::atomic<std::thread::id> mOwner{std::this_thread::get_id()};
};

// ---- The device --------------------------------------------------------------------

struct StreamSource {
  VertexBufferImpl* mpBuffer = nullptr;  // one reference held
  uint32_t mOffset = 0;
  uint32_t mStride = 0;
  uint32_t mFrequency = 1;
};

// The kinds of device state a call changes.
enum StateChange : uint32_t {
  kChangedTargets = 1u << 0,   // render targets, depth surface
  kChangedViewport = 1u << 1,  // viewport, scissor rectangle
  kChangedRaster = 1u << 2,    // render states
  kChangedSamplers = 1u << 3,  // textures, sampler states
  kChangedShaders = 1u << 4,   // vertex and pixel shaders
  kChangedGeometry = 1u << 5,  // declaration, streams, their frequencies, indices
  kChangedAll = (1u << 6) - 1,
};

// Sampler slots: 0-15 pixel samplers, 16-19 vertex samplers 257-260.
inline constexpr uint32_t kSamplerSlots = kD3DPixelSamplerCount + kD3DVertexSamplerCount;
int32_t SamplerSlot(DWORD sampler);  // -1 for a sampler number the device lacks

class DeviceImpl : public IDirect3DDevice9, public Recording {
 public:
  DeviceImpl(Direct3DImpl* direct3d, HWND window, const D3DPRESENT_PARAMETERS& params);
  // Second step of creation, once the back end is constructed: the implicit
  // surfaces and the back end's own set-up. False fails the creation.
  bool Initialise();

  // IUnknown
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IDirect3DDevice9
  HRESULT TestCooperativeLevel() override;
  HRESULT EvictManagedResources() override;
  HRESULT GetDirect3D(IDirect3D9** direct3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(uint32_t swapChain, uint32_t backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture) override;
  HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture) override;
  HRESULT CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer) override;
  HRESULT CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer) override;
  HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD multisampleQuality, int32_t lockable, IDirect3DSurface9** surface) override;
  HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality, int32_t discard,
                                    IDirect3DSurface9** surface) override;
  HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface) override;
  HRESULT CreateVertexShader(const DWORD* function, uint32_t byteSize, IDirect3DVertexShader9** shader) override;
  HRESULT CreatePixelShader(const DWORD* function, uint32_t byteSize, IDirect3DPixelShader9** shader) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** declaration) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const POINT* destPoint) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) override;
  HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offsetInBytes,
                          uint32_t stride) override;
  HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                               uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;

  // Recording
  std::vector<std::string> GetLog() override;
  std::vector<std::string> TakeLog() override;
  void ClearLog() override;
  void SetLogging(bool on) override;
  size_t CountCalls(std::string_view name) override;
  void QueuePresentResults(const std::vector<HRESULT>& results) override;
  void QueueCooperativeLevelResults(const std::vector<HRESULT>& results) override;
  void QueueResetResults(const std::vector<HRESULT>& results) override;
  void FailNextAllocations(uint32_t count) override;
  void SetAllocationBudget(uint64_t bytes) override;
  uint32_t ObjectNumber(IUnknown* object) override;
  uint32_t LiveObjectCount() override;
  uint64_t LiveResourceBytes() override;
  uint32_t DefaultPoolObjectsAtLastReset() override;
  uint32_t WrongThreadCalls() override;
  void GetVertexConstants(uint32_t startRegister, uint32_t count, float* out) override;
  void GetPixelConstants(uint32_t startRegister, uint32_t count, float* out) override;
  IDirect3DBaseTexture9* GetTexture(DWORD sampler) override;
  uint32_t GetStreamFrequency(uint32_t stream) override;

  // Shared services for objects and back ends.
  Direct3DImpl* Direct3D() const { return mpDirect3D; }
  virtual bool IsRecordingBackend() const = 0;
  void AddInternalRef() { mInternalRefs.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseInternalRef();
  uint32_t Register(DeviceChild* child, uint64_t bytes, bool applicationDefaultPool);
  void Unregister(DeviceChild* child, uint64_t bytes, bool applicationDefaultPool);
  bool CheckThread();  // counts a call from a thread where the device is not current
  bool Logging() const { return mLogging.load(std::memory_order_relaxed); }
  void LogLine(std::string line);
  // Buffer locks: "Lock(#n, offset, size, flags)" and "Unlock(#n)", so tests
  // see the pool a buffer's lock flags imply (DISCARD, READONLY).
  void LogLock(IUnknown* buffer, uint32_t offset, uint32_t size, DWORD flags);
  void LogUnlock(IUnknown* buffer);
  // Brings the CPU bytes of a surface up to date / tells the back end they changed.
  void SyncSurfaceToCpu(SurfaceImpl* surface) { if (surface->mGpuNewer) BackendReadSurface(surface); }
  void SurfaceWritten(SurfaceImpl* surface) { BackendSurfaceWritten(surface); }
  void BufferWritten(BufferCore* buffer) { BackendBufferWritten(buffer); }
  void TextureLodChanged(TextureBase* texture) { BackendTextureLodChanged(texture); }
  // Back-end objects of children deleted elsewhere are freed on the owner's thread.
  virtual void ChildDestroyed(DeviceChild* child) {}
  // Readies a shader pair for drawing (see D3D9Shim::PrepareShaderPair);
  // false for shaders of another device or a pair the back end refuses.
  bool PrepareShaderPair(IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel);
  // Why the last shader creation failed (empty after a success).
  const std::string& ShaderMessage() const { return mShaderMessage; }
  void SetShaderMessage(std::string message) { mShaderMessage = std::move(message); }

 protected:
  ~DeviceImpl() override;

  // ---- hooks of the back ends ----
  virtual bool BackendInitialise() { return true; }
  virtual void BackendShutdown() {}
  virtual HRESULT BackendCreateTexture(TextureBase* texture) { return D3D_OK; }
  virtual HRESULT BackendCreateSurface(SurfaceImpl* surface) { return D3D_OK; }  // own surfaces only
  virtual HRESULT BackendCreateBuffer(BufferCore* buffer) { return D3D_OK; }
  virtual HRESULT BackendCreateShader(ShaderCore* shader) { return D3D_OK; }
  virtual bool BackendPrepareShaderPair(VertexShaderImpl* vertex, PixelShaderImpl* pixel) { return true; }
  virtual void BackendReadSurface(SurfaceImpl* surface) { surface->mGpuNewer = false; }
  virtual void BackendSurfaceWritten(SurfaceImpl* surface) {}
  virtual void BackendBufferWritten(BufferCore* buffer) {}
  virtual void BackendTextureLodChanged(TextureBase* texture) {}
  virtual void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  virtual void BackendDraw(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
                           int32_t baseVertex, uint32_t startIndex) {}
  virtual HRESULT BackendPresent() { return D3D_OK; }
  virtual void BackendReset() {}  // before the new implicit surfaces are made
  // A state the back end applies lazily changed; `changed` says which kinds
  // (StateChange bits), so the back end looks again only at those.
  virtual void BackendStateChanged(uint32_t changed = kChangedAll) { (void)changed; }
  virtual void BackendConstantsChanged(bool pixel, uint32_t startRegister, uint32_t count) {}

  // Makes the back buffer and the automatic depth surface for mParams.
  bool CreateImplicitSurfaces();
  void SetDefaultStates();
  void DropBindings();
  HRESULT CheckAllocation(uint64_t bytes);
  void ClearArea(DWORD count, const D3DRECT* rects, uint32_t index, int64_t& x1, int64_t& y1, int64_t& x2,
                 int64_t& y2) const;
  bool FormatUsable(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool) const;
  template <class... Args>
  void Log(const char* name, const Args&... args);

  Direct3DImpl* mpDirect3D;  // one reference held
  HWND mWindow;
  D3DPRESENT_PARAMETERS mParams;

  std::atomic<uint32_t> mRefs{1};
  std::atomic<uint32_t> mInternalRefs{0};

  // Registry of live children.
  std::mutex mRegistryMutex;
  uint32_t mNextNumber = 1;
  uint32_t mLiveChildren = 0;
  uint64_t mLiveBytes = 0;
  uint32_t mLiveDefaultPool = 0;

  // Log and scripted answers.
  std::mutex mLogMutex;
  std::vector<std::string> mLog;
  std::atomic<bool> mLogging{true};
  std::deque<HRESULT> mPresentResults, mCooperativeResults, mResetResults;
  uint32_t mFailAllocations = 0;
  uint64_t mBudget = 0;
  uint32_t mDefaultPoolAtReset = 0;
  std::atomic<uint32_t> mWrongThreadCalls{0};

  // State.
  SurfaceImpl* mpBackBuffer = nullptr;   // one reference held
  SurfaceImpl* mpAutoDepth = nullptr;    // one reference held, or null
  std::array<SurfaceImpl*, kD3DMaxRenderTargets> mTargets{};  // references held
  SurfaceImpl* mpDepth = nullptr;        // reference held
  D3DVIEWPORT9 mViewport{};
  RECT mScissor{};
  std::array<DWORD, kD3DRenderStateCount> mRenderStates{};
  std::array<std::array<DWORD, kD3DSamplerStateCount>, kSamplerSlots> mSamplerStates{};
  std::array<TextureBase*, kSamplerSlots> mTextures{};  // references held
  VertexShaderImpl* mpVertexShader = nullptr;
  PixelShaderImpl* mpPixelShader = nullptr;
  DeclarationImpl* mpDeclaration = nullptr;
  IndexBufferImpl* mpIndices = nullptr;
  std::array<StreamSource, kD3DMaxStreams> mStreams{};
  std::array<float, kD3DVertexConstantCount * 4> mVertexConstants{};
  std::array<float, kD3DPixelConstantCount * 4> mPixelConstants{};
  std::string mShaderMessage;
  bool mInScene = false;
  bool mLost = false;  // a scripted present answered lost: draws are dropped until a reset
};

DeviceImpl* AsDevice(IDirect3DDevice9* device);

// Helpers both back ends use.
std::string FormatArg(uint64_t value);
uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount);

}  // namespace D3D9Shim
