// D3D9: the engine's own narrow Direct3D-9-shaped device interface.
//
// Exactly the operations the render device layer relies on: the Direct3D
// object (adapter queries, format checks, device creation), the device (reset,
// present, cooperative level, render and sampler states, render targets,
// viewport, scissor, clear, scenes, shaders and constants, declarations,
// streams, draws, resource creation, surface copies) and the resources
// (textures, cube textures, surfaces, vertex and index buffers, declarations,
// shaders). Two back ends implement it (D3D9Shim.h makes them): OpenGL 3.3
// core, and a recording back end of CPU byte arrays with a call log.
//
// Objects are reference counted: a creation or Get call hands out one
// reference, Release drops one; the last Release deletes the object. A
// device keeps every object it made usable until that object's last
// reference goes, also after the device itself was released.
//
// Threads: the device and everything made from it are used on one thread at
// a time, the thread where the device is current (D3D9Shim::MakeCurrent; a
// new Direct3D object is current on the thread that made it). Reference
// counting may be done from any thread.
//
// There is no 9Ex form: the engine always sees a plain Direct3D 9 object.
#pragma once

#include "D3D9/D3D9Types.h"

class IDirect3DDevice9;
class IDirect3DSurface9;

class IUnknown {
 public:
  virtual uint32_t AddRef() = 0;   // answers the new count
  virtual uint32_t Release() = 0;  // answers the new count; 0 deleted the object
 protected:
  virtual ~IUnknown() = default;
};

class IDirect3DResource9 : public IUnknown {
 public:
  virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
 public:
  virtual DWORD SetLOD(DWORD lodNew) = 0;  // most detailed level sampled (managed textures); answers the old one
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(uint32_t level) = 0;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                           DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) = 0;
};

// A surface: a level (and face) of a texture, or a surface of its own
// (render target, depth-stencil surface, plain off-screen surface, back buffer).
// Locks succeed on surfaces outside the default pool, on dynamic ones, and on
// a back buffer made with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER; others answer
// D3DERR_INVALIDCALL (read them with GetRenderTargetData or D3DX instead).
class IDirect3DSurface9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  // sizeToLock 0 locks from offset to the end.
  virtual HRESULT Lock(uint32_t offsetToLock, uint32_t sizeToLock, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(uint32_t offsetToLock, uint32_t sizeToLock, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DVertexDeclaration9 : public IUnknown {
 public:
  // Copies the elements, end marker included, and sets *count to their number;
  // with elements null only *count is set.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) = 0;
};

class IDirect3DVertexShader9 : public IUnknown {
 public:
  // With data null, *size is set to the byte code's size; else the byte code is copied.
  virtual HRESULT GetFunction(void* data, uint32_t* size) = 0;
};

class IDirect3DPixelShader9 : public IUnknown {
 public:
  virtual HRESULT GetFunction(void* data, uint32_t* size) = 0;
};

class IDirect3D9 : public IUnknown {
 public:
  virtual uint32_t GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(uint32_t adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) = 0;
  // D3D_OK when `checkFormat` can be a resource of `type` with `usage`; D3DERR_NOTAVAILABLE otherwise.
  virtual HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE type, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
  virtual HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) = 0;
};

class IDirect3DDevice9 : public IUnknown {
 public:
  // ---- device life ----
  virtual HRESULT TestCooperativeLevel() = 0;  // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET
  virtual HRESULT EvictManagedResources() = 0;
  virtual HRESULT GetDirect3D(IDirect3D9** direct3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(uint32_t swapChain, uint32_t backBuffer, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;

  // ---- resource creation ----
  virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** texture) = 0;  // levels 0: the full chain
  virtual HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture) = 0;
  virtual HRESULT CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer) = 0;
  virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality, int32_t lockable,
                                     IDirect3DSurface9** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                            int32_t discard, IDirect3DSurface9** surface) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface) = 0;
  // Byte code of `byteSize` bytes (a shader blob, D3D9Shim.h). Unlike the
  // platform the size is passed: the back ends check the blob against it.
  virtual HRESULT CreateVertexShader(const DWORD* function, uint32_t byteSize, IDirect3DVertexShader9** shader) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, uint32_t byteSize, IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration) = 0;

  // ---- surface copies ----
  // System-memory surface into a default-pool surface of the same format.
  virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                const POINT* destPoint) = 0;
  // Render target into a system-memory surface of the same size and format.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;

  // ---- targets, viewport, clear, scenes ----
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;  // index 0 may not be null
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT GetScissorRect(RECT* rect) = 0;
  // Fills the viewport (or the rectangles within it) of the bound targets,
  // whatever the write masks and the scissor rectangle say.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;

  // ---- states ----
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;  // float states pass their bits
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) = 0;

  // ---- shaders, constants, geometry, draws ----
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  // Four-float registers: 256 vertex registers, 224 pixel registers.
  virtual HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) = 0;
  virtual HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4fCount) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
  virtual HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offsetInBytes,
                                  uint32_t stride) = 0;
  virtual HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indices) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                       uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) = 0;
};

inline constexpr uint32_t kD3DVertexConstantCount = 256;
inline constexpr uint32_t kD3DPixelConstantCount = 224;
inline constexpr uint32_t kD3DMaxRenderTargets = 4;

// A Direct3D object of the default back end (D3D9Shim::SetDefaultBackend),
// headless: without a game window. The engine uses D3D9Shim::CreateDirect3D9
// to name its window. Null when no object can be made.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

// Non-zero when a performance-analysis tool is attached: never here.
int32_t D3DPERF_GetStatus();
