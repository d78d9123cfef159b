// The device calls both back ends share: argument checks, state tables,
// resource creation, copies and the log; the back end acts through its hooks.
#include <algorithm>
#include <cstring>

#include "D3D9/DeviceCore.h"

namespace D3D9Shim {

namespace {

// The ArgText overloads turn one call argument into log text, and Log picks among them by type. %g
// drops trailing zeros, so 1.0f is logged as "1" and 0.5f as "0.5".
std::string ArgText(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}
std::string ArgText(const std::string& value) { return value; }
// Objects are logged by their number rather than their address, which keeps log lines comparable
// between runs. The dynamic_cast finds the DeviceChild part from whichever interface pointer was
// passed, and an object without one is logged as "?".
template <class T>
std::string ArgText(T* object) {
  if (object == nullptr) return "null";
  const DeviceChild* child = dynamic_cast<const DeviceChild*>(object);
  if (child == nullptr) return "?";
  std::string text = "#";  // appended, not added: g++ 12 warns falsely on "#" + string
  text += std::to_string(child->Number());
  return text;
}
// Signed values keep their sign, so a base vertex index of -1 is logged as "-1" and not as a huge
// unsigned number. Enums are logged by number.
template <class T>
std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, std::string> ArgText(T value) {
  if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<uint64_t>(value));
  else if constexpr (std::is_signed_v<T>) return std::to_string(static_cast<int64_t>(value));
  else return std::to_string(static_cast<uint64_t>(value));
}

// The result is a string, so it passes through Log unchanged. A plain RECT pointer would not do,
// as the pointer overload of ArgText is meant for device objects.
std::string RectText(const RECT* rect) {
  if (rect == nullptr) return "null";
  char text[64];
  std::snprintf(text, sizeof(text), "[%d %d %d %d]", rect->left, rect->top, rect->right, rect->bottom);
  return text;
}

// Some render states carry a float's bits in a DWORD. The bits are copied, not converted:
// 0x3F800000 gives 1.0, whereas a cast would give 1065353216.0.
float FloatFromBits(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// Takes the next queued result, one for each call, and answers D3D_OK once the queue is empty. The
// queue must be one that the given mutex guards.
HRESULT PopScripted(std::mutex& mutex, std::deque<HRESULT>& queue) {
  std::lock_guard<std::mutex> lock(mutex);
  if (queue.empty()) return D3D_OK;
  const HRESULT result = queue.front();
  queue.pop_front();
  return result;
}

// Rebinds a counted slot. The new object gains its reference before the old one loses its own, so
// setting the object already bound cannot destroy it when the slot holds the last reference. A
// null value empties the slot.
template <class T>
void Replace(T*& slot, T* value) {
  if (value != nullptr) value->AddRef();
  if (slot != nullptr) slot->Release();
  slot = value;
}

// Counts the mip levels down to 1x1, with each side stopping at 1 on its own. A 5x3 texture goes
// 5x3, 2x1, 1x1 and has 3 levels. A zero side ends up as 1, though the callers refuse zero sizes
// beforehand.
uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

// Hands a made object out, or releases it when the back end refused it.
template <class Made, class Interface>
HRESULT HandOut(Made* made, HRESULT backendResult, Interface** out) {
  if (FAILED(backendResult)) {
    made->Release();
    return backendResult;
  }
  *out = made;
  return D3D_OK;
}

}  // namespace

template <class... Args>
void DeviceImpl::Log(const char* name, const Args&... args) {
  // Tested first so that no text is built while logging is off. The arguments themselves are still
  // evaluated by the caller, RectText strings included.
  if (!Logging()) return;
  std::string line = name;
  line += '(';
  // The fold below appends the arguments in order and uses this flag to leave out the comma before
  // the first. A viewport call gives "SetViewport(0, 0, 640, 480, 0, 1)". CountCalls relies on the
  // name being followed directly by the opening bracket.
  bool first = true;
  ((line += (first ? "" : ", "), line += ArgText(args), first = false), ...);
  line += ')';
  LogLine(std::move(line));
}

std::string FormatArg(uint64_t value) { return std::to_string(value); }

// Log is a template defined in this source file, so other source files cannot instantiate it. This
// function and LogUnlock give them plain entry points for buffer locks.
void DeviceImpl::LogLock(IUnknown* buffer, uint32_t offset, uint32_t size, DWORD flags) {
  Log("Lock", buffer, offset, size, flags);
}
void DeviceImpl::LogUnlock(IUnknown* buffer) { Log("Unlock", buffer); }

// ---- device life ----

HRESULT DeviceImpl::TestCooperativeLevel() {
  CheckThread();
  // Without a queued result the answer is D3D_OK. This call neither reads nor changes mLost, so a
  // test must queue the results it wants to see here.
  HRESULT result = D3D_OK;
  {
    // The inner block lets go of the mutex before Log is called, because the log is kept under the
    // same mutex and a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mLogMutex);
    if (!mCooperativeResults.empty()) {
      result = mCooperativeResults.front();
      mCooperativeResults.pop_front();
    }
  }
  Log("TestCooperativeLevel");
  return result;
}

HRESULT DeviceImpl::EvictManagedResources() {
  CheckThread();
  Log("EvictManagedResources");
  return D3D_OK;
}

HRESULT DeviceImpl::GetDirect3D(IDirect3D9** direct3d) {
  if (direct3d == nullptr) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and must release it.
  mpDirect3D->AddRef();
  *direct3d = mpDirect3D;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = mpDirect3D->Profile().mCaps;
  return D3D_OK;
}

// The order is: take a scripted result, count the default-pool objects, decide, and only then tear
// down and rebuild. A Reset that fails leaves the bindings and states as they were. The back
// buffer's width and height must be given, as no window size is looked up for zeros.
HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* params) {
  CheckThread();
  if (params == nullptr) return D3DERR_INVALIDCALL;
  Log("Reset", params->BackBufferWidth, params->BackBufferHeight, static_cast<uint32_t>(params->BackBufferFormat),
      params->Windowed, params->PresentationInterval);
  HRESULT result = D3D_OK;
  {
    std::lock_guard<std::mutex> lock(mLogMutex);
    if (!mResetResults.empty()) {
      result = mResetResults.front();
      mResetResults.pop_front();
    }
  }
  {
    std::lock_guard<std::mutex> lock(mRegistryMutex);
    // The count is taken before the outcome is decided, so DefaultPoolObjectsAtLastReset also
    // tells what was still alive when a Reset was refused.
    mDefaultPoolAtReset = mLiveDefaultPool;
  }
  // Default-pool objects still alive make Reset fail only under profiles that ask for it. A
  // scripted failure keeps its own code, because this test is skipped once the result has failed.
  if (SUCCEEDED(result) && mpDirect3D->Profile().mResetNeedsDefaultPoolReleased && mDefaultPoolAtReset != 0) {
    result = D3DERR_INVALIDCALL;
  }
  if (FAILED(result)) {
    // From here on draws and clears succeed without doing anything and Present answers
    // D3DERR_DEVICELOST, until a later Reset succeeds.
    mLost = true;
    return result;
  }
  // The defaults are filled in on a copy, so the caller's structure changes only when the
  // parameters are accepted. An unknown format becomes X8R8G8B8 and a back buffer count of 0
  // becomes 1.
  D3DPRESENT_PARAMETERS checked = *params;
  if (checked.BackBufferFormat == D3DFMT_UNKNOWN) checked.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (checked.BackBufferCount == 0) checked.BackBufferCount = 1;
  if (checked.BackBufferWidth == 0 || checked.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  // Reset returns every state to its initial value and makes new implicit surfaces.
  AddInternalRef();
  // Bindings go before the new parameters and surfaces come in. The internal reference taken just
  // above is held until the rebuild is done, so releasing the bound objects cannot end the device
  // in the middle of it.
  DropBindings();
  mParams = checked;
  *params = checked;
  SetDefaultStates();
  mLost = false;
  BackendReset();
  // The outcome is kept in a local because no member may be touched after ReleaseInternalRef,
  // which could drop the last reference.
  const bool made = CreateImplicitSurfaces();
  ReleaseInternalRef();
  return made ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT DeviceImpl::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion) {
  CheckThread();
  Log("Present", RectText(sourceRect), RectText(destRect), static_cast<uint64_t>(destWindowOverride));
  // One scripted result is used up by each call, even while the device is already lost.
  HRESULT result = PopScripted(mLogMutex, mPresentResults);
  // A scripted loss is lasting: later calls fail with D3DERR_DEVICELOST even when their own
  // scripted result is a success. Other scripted failures are returned once and leave mLost alone.
  // When nothing fails, the back end's result is what the caller gets.
  if (result == D3DERR_DEVICELOST) mLost = true;
  if (FAILED(result) || mLost) return FAILED(result) ? result : D3DERR_DEVICELOST;
  return BackendPresent();
}

HRESULT DeviceImpl::GetBackBuffer(uint32_t swapChain, uint32_t backBuffer, D3DBACKBUFFER_TYPE,
                                  IDirect3DSurface9** surface) {
  // There is one swap chain with one reachable back buffer, so any index other than 0 is refused.
  // The surface is handed out with an added reference.
  if (surface == nullptr || swapChain != 0 || backBuffer != 0 || mpBackBuffer == nullptr) return D3DERR_INVALIDCALL;
  mpBackBuffer->AddRef();
  *surface = mpBackBuffer;
  return D3D_OK;
}

// ---- resource creation ----

HRESULT DeviceImpl::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture) {
  CheckThread();
  Log("CreateTexture", width, height, levels, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Textures that will be rendered to must live in the default pool, so a target usage with any
  // other pool is refused.
  const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (width == 0 || height == 0 || (target && pool != D3DPOOL_DEFAULT) ||
      !FormatUsable(format, D3DRTYPE_TEXTURE, usage, pool)) {
    return D3DERR_INVALIDCALL;
  }
  const uint32_t chain = FullChain(width, height);
  // Zero asks for the full chain, and a request for too many levels is cut rather than refused. A
  // 256x64 texture asked for 20 levels gets 9.
  if (levels == 0 || levels > chain) levels = chain;
  uint64_t bytes = 0;
  for (uint32_t level = 0; level < levels; ++level) {
    // Each side is held at 1 because the shift reaches 0 on the shorter side first: level 2 of an
    // 8x2 texture is 2x1. The total is 64-bit so that large chains do not wrap.
    bytes += SurfaceBytes(format, std::max(1u, width >> level), std::max(1u, height >> level));
  }
  // The allowance is checked before the object exists, so a refusal has nothing to undo and its
  // code goes straight to the caller.
  if (const HRESULT allowed = CheckAllocation(bytes); FAILED(allowed)) return allowed;
  TextureImpl* made = new TextureImpl(this, width, height, levels, usage, format, pool, bytes);
  return HandOut(made, BackendCreateTexture(made), texture);
}

// Follows the same steps as CreateTexture, with one edge length for both sides. The caller's
// pointer is set to null before the remaining checks, so a refused call hands back null.
HRESULT DeviceImpl::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DCubeTexture9** texture) {
  CheckThread();
  Log("CreateCubeTexture", edgeLength, levels, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (edgeLength == 0 || (target && pool != D3DPOOL_DEFAULT) ||
      !FormatUsable(format, D3DRTYPE_CUBETEXTURE, usage, pool)) {
    return D3DERR_INVALIDCALL;
  }
  const uint32_t chain = FullChain(edgeLength, edgeLength);
  if (levels == 0 || levels > chain) levels = chain;
  uint64_t bytes = 0;
  for (uint32_t level = 0; level < levels; ++level) {
    // Each level has six faces of equal size, so an edge of 4 with 3 levels counts six surfaces
    // each of 4x4, 2x2 and 1x1.
    bytes += 6 * SurfaceBytes(format, std::max(1u, edgeLength >> level), std::max(1u, edgeLength >> level));
  }
  if (const HRESULT allowed = CheckAllocation(bytes); FAILED(allowed)) return allowed;
  CubeTextureImpl* made = new CubeTextureImpl(this, edgeLength, levels, usage, format, pool, bytes);
  return HandOut(made, BackendCreateTexture(made), texture);
}

HRESULT DeviceImpl::CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer) {
  CheckThread();
  Log("CreateVertexBuffer", length, usage, fvf, static_cast<uint32_t>(pool));
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Zero-length buffers and the scratch pool are refused. Usage and fvf are passed to the object
  // without being checked here.
  if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (const HRESULT allowed = CheckAllocation(length); FAILED(allowed)) return allowed;
  VertexBufferImpl* made = new VertexBufferImpl(this, length, usage, fvf, pool);
  return HandOut(made, BackendCreateBuffer(made), buffer);
}

HRESULT DeviceImpl::CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer) {
  CheckThread();
  Log("CreateIndexBuffer", length, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The format must be one of the two index formats, because DrawIndexedPrimitive takes any format
  // other than INDEX32 to mean two bytes per index.
  if (length == 0 || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (const HRESULT allowed = CheckAllocation(length); FAILED(allowed)) return allowed;
  IndexBufferImpl* made = new IndexBufferImpl(this, length, usage, format, pool);
  return HandOut(made, BackendCreateBuffer(made), buffer);
}

namespace {

// Zero-initialises the description first, so the fields not set here, such as those for
// multisampling, read as 0.
D3DSURFACE_DESC SurfaceDesc(D3DFORMAT format, DWORD usage, D3DPOOL pool, uint32_t width, uint32_t height) {
  D3DSURFACE_DESC desc{};
  desc.Format = format;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.Width = width;
  desc.Height = height;
  return desc;
}

}  // namespace

// Multisampling is refused, and the quality argument is left unnamed because it has no effect. The
// pool is fixed to the default pool, as targets live nowhere else.
HRESULT DeviceImpl::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD, int32_t lockable,
                                       IDirect3DSurface9** surface) {
  CheckThread();
  Log("CreateRenderTarget", width, height, static_cast<uint32_t>(format), static_cast<uint32_t>(multiSample),
      lockable);
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || multiSample != D3DMULTISAMPLE_NONE ||
      !FormatUsable(format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT)) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t bytes = SurfaceBytes(format, width, height);
  if (const HRESULT allowed = CheckAllocation(bytes); FAILED(allowed)) return allowed;
  // A surface of format D3DFMT_NULL is made unlockable even when the caller asks for a lockable
  // one.
  SurfaceImpl* made = new SurfaceImpl(this, SurfaceDesc(format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width, height),
                                      nullptr, 0, 0, lockable != 0 && format != D3DFMT_NULL, true);
  return HandOut(made, BackendCreateSurface(made), surface);
}

// Like CreateRenderTarget, but the format must also be a depth format and the surface is never
// lockable. The discard flag is written to the log and has no other effect.
HRESULT DeviceImpl::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD, int32_t discard,
                                              IDirect3DSurface9** surface) {
  CheckThread();
  Log("CreateDepthStencilSurface", width, height, static_cast<uint32_t>(format), static_cast<uint32_t>(multiSample),
      discard);
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || multiSample != D3DMULTISAMPLE_NONE || !IsDepthFormat(format) ||
      !FormatUsable(format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT)) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t bytes = SurfaceBytes(format, width, height);
  if (const HRESULT allowed = CheckAllocation(bytes); FAILED(allowed)) return allowed;
  SurfaceImpl* made = new SurfaceImpl(this, SurfaceDesc(format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height),
                                      nullptr, 0, 0, false, true);
  return HandOut(made, BackendCreateSurface(made), surface);
}

HRESULT DeviceImpl::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface) {
  CheckThread();
  Log("CreateOffscreenPlainSurface", width, height, static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The managed pool is not allowed for plain surfaces. Formats without a block size are refused
  // because there would be no bytes to store or copy.
  if (width == 0 || height == 0 || pool == D3DPOOL_MANAGED ||
      GetFormatInfo(format).mBlockBytes == 0 || !FormatUsable(format, D3DRTYPE_SURFACE, 0, pool)) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t bytes = SurfaceBytes(format, width, height);
  if (const HRESULT allowed = CheckAllocation(bytes); FAILED(allowed)) return allowed;
  // Plain surfaces outside the default pool are the processor's to lock.
  SurfaceImpl* made = new SurfaceImpl(this, SurfaceDesc(format, 0, pool, width, height), nullptr, 0, 0,
                                      pool != D3DPOOL_DEFAULT, true);
  return HandOut(made, BackendCreateSurface(made), surface);
}

namespace {

// A blob's version token must name the stage and shader model 2.0 or 3.0 (the
// models the effects are built for); the text is the back end's to check.
// Answers why the blob is refused, or null.
const char* CheckShaderBlob(const DWORD* function, uint32_t byteSize, bool pixel) {
  if (function == nullptr) return "no shader blob";
  DWORD version = 0;
  std::string_view text;
  if (!ReadShaderBlob(function, byteSize, &version, &text)) {
    return "the shader blob has no GLSL header, or its text runs past its size";
  }
  // The upper half of a Direct3D version token names the stage and the lower half the model. A
  // pixel shader of model 3.0 has 0xFFFF0300 and a vertex shader of model 2.0 has 0xFFFE0200.
  // Other models, such as 1.1, do not match.
  const DWORD stage = pixel ? 0xFFFF0000u : 0xFFFE0000u;
  if (version != (stage | 0x0200u) && version != (stage | 0x0300u)) {
    return "the shader blob's version token names another stage or shader model";
  }
  return nullptr;
}

}  // namespace

HRESULT DeviceImpl::CreateVertexShader(const DWORD* function, uint32_t byteSize, IDirect3DVertexShader9** shader) {
  CheckThread();
  Log("CreateVertexShader", byteSize);
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  // A refusal leaves its reason in the shader message, which explains the bare D3DERR_INVALIDCALL
  // the caller sees. The *shader pointer is already null by then.
  if (const char* refused = CheckShaderBlob(function, byteSize, false)) {
    SetShaderMessage(refused);
    return D3DERR_INVALIDCALL;
  }
  // Clears the reason left by an earlier failure before the back end runs, so that an old message
  // is not taken for one about this shader.
  SetShaderMessage(std::string());
  VertexShaderImpl* made = new VertexShaderImpl(this, reinterpret_cast<const uint8_t*>(function), byteSize);
  return HandOut(made, BackendCreateShader(made), shader);
}

// The same path as CreateVertexShader, except that the blob must name the pixel stage. A vertex
// blob passed here is refused and the message says so.
HRESULT DeviceImpl::CreatePixelShader(const DWORD* function, uint32_t byteSize, IDirect3DPixelShader9** shader) {
  CheckThread();
  Log("CreatePixelShader", byteSize);
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (const char* refused = CheckShaderBlob(function, byteSize, true)) {
    SetShaderMessage(refused);
    return D3DERR_INVALIDCALL;
  }
  SetShaderMessage(std::string());
  PixelShaderImpl* made = new PixelShaderImpl(this, reinterpret_cast<const uint8_t*>(function), byteSize);
  return HandOut(made, BackendCreateShader(made), shader);
}

// Hands a vertex and pixel shader to the back end as a pair without binding either, so
// mpVertexShader and mpPixelShader stay as they are. Both shaders must be given, and both must
// have been made by this device.
bool DeviceImpl::PrepareShaderPair(IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel) {
  CheckThread();
  auto* vertexMade = vertex ? dynamic_cast<VertexShaderImpl*>(vertex) : nullptr;
  auto* pixelMade = pixel ? dynamic_cast<PixelShaderImpl*>(pixel) : nullptr;
  if (vertexMade == nullptr || pixelMade == nullptr || vertexMade->Device() != this || pixelMade->Device() != this) {
    SetShaderMessage("the shaders are not this device's");
    return false;
  }
  SetShaderMessage(std::string());
  return BackendPrepareShaderPair(vertexMade, pixelMade);
}

HRESULT DeviceImpl::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) {
  CheckThread();
  if (declaration == nullptr || elements == nullptr) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  std::vector<D3DVERTEXELEMENT9> list;
  // The array has no length argument: an element with Stream 0xFF ends it. The limit stops the
  // reading when that end marker is missing, so at most kD3DMaxDeclElements elements are looked
  // at.
  for (uint32_t i = 0;; ++i) {
    if (i >= kD3DMaxDeclElements) return D3DERR_INVALIDCALL;
    // The element is stored before the end test, so the end marker becomes part of the list handed
    // to DeclarationImpl. Its type is not checked, because the loop leaves first.
    list.push_back(elements[i]);
    if (elements[i].Stream == 0xFF) break;
    if (elements[i].Stream >= kD3DMaxStreams || elements[i].Type >= D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
  }
  std::string text;
  // The last entry is the end marker and is left out of the text. Two elements are logged as two
  // groups of six numbers, "{...} {...}", and a declaration holding only the marker gives an empty
  // text.
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    char element[64];
    std::snprintf(element, sizeof(element), "%s{%u %u %u %u %u %u}", i ? " " : "", list[i].Stream, list[i].Offset,
                  list[i].Type, list[i].Method, list[i].Usage, list[i].UsageIndex);
    text += element;
  }
  // Logged late, once the elements have been walked, so a refused declaration leaves no log line.
  // This differs from the other create calls, which log before checking.
  Log("CreateVertexDeclaration", text);
  *declaration = new DeclarationImpl(this, std::move(list));
  return D3D_OK;
}

// ---- copies ----

HRESULT DeviceImpl::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                  const POINT* destPoint) {
  CheckThread();
  Log("UpdateSurface", source, RectText(sourceRect), destination);
  SurfaceImpl* from = AsSurface(source);
  SurfaceImpl* to = AsSurface(destination);
  if (from == nullptr || to == nullptr || from == to || from->Desc().Pool != D3DPOOL_SYSTEMMEM ||
      to->Desc().Pool != D3DPOOL_DEFAULT || from->Desc().Format != to->Desc().Format || from->IsLocked() ||
      to->IsLocked()) {
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo info = GetFormatInfo(from->Desc().Format);
  RECT rect = sourceRect != nullptr ? *sourceRect
                                    : RECT{0, 0, static_cast<int32_t>(from->Desc().Width),
                                           static_cast<int32_t>(from->Desc().Height)};
  const POINT at = destPoint != nullptr ? *destPoint : POINT{0, 0};
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The block sizes are made signed to match the RECT and POINT fields. In a mixed expression the
  // signed side would be converted to unsigned before the remainder is taken.
  const int32_t bw = static_cast<int32_t>(info.mBlockWidth), bh = static_cast<int32_t>(info.mBlockHeight);
  if (w <= 0 || h <= 0 || rect.left < 0 || rect.top < 0 || at.x < 0 || at.y < 0 ||
      static_cast<uint32_t>(rect.right) > from->Desc().Width || static_cast<uint32_t>(rect.bottom) > from->Desc().Height ||
      static_cast<uint32_t>(at.x + w) > to->Desc().Width || static_cast<uint32_t>(at.y + h) > to->Desc().Height ||
      rect.left % bw || rect.top % bh || at.x % bw || at.y % bh) {
    return D3DERR_INVALIDCALL;
  }
  const uint8_t* in = from->ReadBytes();
  // The destination is read as well, because WrittenBytes below hands over the surface's bytes as
  // a whole and those outside the rectangle must keep their values.
  uint8_t* out = to->ReadBytes();
  const uint32_t rowBytes = RowPitch(from->Desc().Format, static_cast<uint32_t>(w));
  const uint32_t rows = RowCount(from->Desc().Format, static_cast<uint32_t>(h));
  for (uint32_t row = 0; row < rows; ++row) {
    // Offsets are counted in blocks, not pixels. With 4x4 blocks of 8 bytes, the point (8, 4) is
    // one block row down and 2 * 8 = 16 bytes in.
    std::memcpy(out + static_cast<size_t>(at.y / bh + row) * to->Pitch() + static_cast<size_t>(at.x / bw) * info.mBlockBytes,
                in + static_cast<size_t>(rect.top / bh + row) * from->Pitch() +
                    static_cast<size_t>(rect.left / bw) * info.mBlockBytes,
                rowBytes);
  }
  to->WrittenBytes();
  return D3D_OK;
}

// The destination must be in system memory and match the target in format, width and height. That
// match is what allows one copy of the whole storage instead of a copy for each row.
HRESULT DeviceImpl::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  CheckThread();
  Log("GetRenderTargetData", renderTarget, destination);
  SurfaceImpl* from = AsSurface(renderTarget);
  SurfaceImpl* to = AsSurface(destination);
  if (from == nullptr || to == nullptr || (from->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0 ||
      to->Desc().Pool != D3DPOOL_SYSTEMMEM || from->Desc().Format != to->Desc().Format ||
      from->Desc().Width != to->Desc().Width || from->Desc().Height != to->Desc().Height || to->IsLocked()) {
    return D3DERR_INVALIDCALL;
  }
  const uint8_t* in = from->ReadBytes();
  // The old bytes are replaced completely, so the destination's storage is used directly and not
  // fetched through ReadBytes.
  std::memcpy(to->Storage().data(), in, to->Storage().size());
  to->WrittenBytes();
  return D3D_OK;
}

// ---- targets, viewport, clear, scenes ----

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  CheckThread();
  Log("SetRenderTarget", index, surface);
  SurfaceImpl* target = AsSurface(surface);
  // The limit is the smaller of the slot table and what the profile's caps report, so a profile
  // with fewer simultaneous targets refuses the higher indices.
  const uint32_t allowed = std::min<uint32_t>(kD3DMaxRenderTargets, mpDirect3D->Profile().mCaps.NumSimultaneousRTs);
  // Slot 0 cannot be emptied, while the others accept null to unbind. A surface made without
  // render target usage is refused, and the slot keeps what it had.
  if (index >= allowed || (index == 0 && target == nullptr) ||
      (target != nullptr && (target->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  Replace(mTargets[index], target);
  // Setting target 0 sets the viewport and scissor to the whole target.
  if (index == 0) {
    // The depth range also goes back to 0..1. Callers that want a smaller viewport must therefore
    // set it after target 0, not before.
    mViewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    mScissor = RECT{0, 0, static_cast<int32_t>(target->Desc().Width), static_cast<int32_t>(target->Desc().Height)};
  }
  BackendStateChanged(kChangedTargets | kChangedViewport);
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (surface == nullptr || index >= kD3DMaxRenderTargets) return D3DERR_INVALIDCALL;
  *surface = mTargets[index];
  // The slot's value has already been written out, so an empty slot gives the caller null together
  // with D3DERR_NOTFOUND. A bound surface comes with a reference the caller must release.
  if (mTargets[index] == nullptr) return D3DERR_NOTFOUND;
  mTargets[index]->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  CheckThread();
  Log("SetDepthStencilSurface", surface);
  SurfaceImpl* depth = AsSurface(surface);
  // Null is allowed and unbinds the depth surface. After that, Clear refuses the depth and stencil
  // flags.
  if (depth != nullptr && (depth->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0) return D3DERR_INVALIDCALL;
  Replace(mpDepth, depth);
  BackendStateChanged(kChangedTargets | kChangedRaster);
  return D3D_OK;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = mpDepth;
  if (mpDepth == nullptr) return D3DERR_NOTFOUND;
  mpDepth->AddRef();
  return D3D_OK;
}

// The viewport must fit inside target 0. It is not compared with the other targets or the depth
// surface, which may be smaller, so BackendClear cuts to each surface's own size.
HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* viewport) {
  CheckThread();
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  Log("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height, viewport->MinZ, viewport->MaxZ);
  const SurfaceImpl* target = mTargets[0];
  // The sums are 64-bit because a 32-bit one could wrap: X = 4294967295 with Width = 2 would add
  // up to 1 and pass.
  if (target != nullptr && (static_cast<uint64_t>(viewport->X) + viewport->Width > target->Desc().Width ||
                            static_cast<uint64_t>(viewport->Y) + viewport->Height > target->Desc().Height)) {
    return D3DERR_INVALIDCALL;
  }
  mViewport = *viewport;
  BackendStateChanged(kChangedViewport);
  return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = mViewport;
  return D3D_OK;
}

HRESULT DeviceImpl::SetScissorRect(const RECT* rect) {
  CheckThread();
  Log("SetScissorRect", RectText(rect));
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  // The rectangle is kept as given, without being compared with the target. Binding target 0 or a
  // successful Reset replaces it.
  mScissor = *rect;
  BackendStateChanged(kChangedViewport);
  return D3D_OK;
}

HRESULT DeviceImpl::GetScissorRect(RECT* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  *rect = mScissor;
  return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  CheckThread();
  Log("Clear", count, flags, color, z, stencil);
  if ((count != 0 && rects == nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
    return D3DERR_INVALIDCALL;
  }
  // Depth or stencil cleared without a depth surface, or stencil without stencil bits, is an error.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && mpDepth == nullptr) return D3DERR_INVALIDCALL;
  // Reading mpDepth is sound here because the line above has already turned away a stencil clear
  // with no depth surface.
  if ((flags & D3DCLEAR_STENCIL) != 0 && !GetFormatInfo(mpDepth->Desc().Format).mHasStencil) {
    return D3DERR_INVALIDCALL;
  }
  // The arguments are checked before the lost state, so a bad call is reported even on a lost
  // device, while a valid one succeeds and changes nothing.
  if (mLost) return D3D_OK;
  BackendClear(count, rects, flags, color, z, stencil);
  return D3D_OK;
}

// Area `index` of a clear: the viewport, cut by rectangle `index` when rectangles are given.
void DeviceImpl::ClearArea(DWORD count, const D3DRECT* rects, uint32_t index, int64_t& x1, int64_t& y1, int64_t& x2,
                           int64_t& y2) const {
  // Works in signed 64-bit, since the viewport is unsigned and rectangle corners may be negative.
  // A viewport of 0..640 cut by a rectangle 600..700 gives 600..640. When they do not meet, the
  // end is not above the start, so callers must treat that as empty.
  x1 = mViewport.X;
  y1 = mViewport.Y;
  x2 = x1 + mViewport.Width;
  y2 = y1 + mViewport.Height;
  if (count != 0) {
    x1 = std::max<int64_t>(x1, rects[index].x1);
    y1 = std::max<int64_t>(y1, rects[index].y1);
    x2 = std::min<int64_t>(x2, rects[index].x2);
    y2 = std::min<int64_t>(y2, rects[index].y2);
  }
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
}

// The processor's clear: the viewport (cut by the rectangles) of every bound target.
void DeviceImpl::BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                              DWORD stencil) {
  // Fills one surface through its bytes. The clear value is encoded once per surface, as each
  // target may have another format, and is then written pixel by pixel over each area.
  auto fill = [&](SurfaceImpl* surface, bool colour) {
    uint8_t value[16], keep[16];
    const uint32_t size = EncodeClearValue(surface->Desc().Format, color, z, stencil,
                                           (flags & D3DCLEAR_ZBUFFER) != 0, (flags & D3DCLEAR_STENCIL) != 0, value, keep);
    // A size of 0 means there is nothing to write for this format and these flags. Compressed
    // formats are skipped because their bytes describe blocks, not single pixels.
    if (size == 0 || GetFormatInfo(surface->Desc().Format).mKind == FormatKind::kCompressed) return;
    uint8_t* bytes = surface->ReadBytes();
    // Without rectangles there is still one area, the viewport itself, and ClearArea then does not
    // read the rectangle array.
    const uint32_t areas = count == 0 ? 1 : count;
    for (uint32_t a = 0; a < areas; ++a) {
      int64_t x1, y1, x2, y2;
      ClearArea(count, rects, a, x1, y1, x2, y2);
      // Cut to this surface, because the viewport was checked against target 0 alone. An area that
      // ends up empty simply makes the loops below run zero times.
      x2 = std::min<int64_t>(x2, surface->Desc().Width);
      y2 = std::min<int64_t>(y2, surface->Desc().Height);
      for (int64_t y = y1; y < y2; ++y) {
        uint8_t* row = bytes + static_cast<size_t>(y) * surface->Pitch();
        for (int64_t x = x1; x < x2; ++x) {
          uint8_t* pixel = row + static_cast<size_t>(x) * size;
          // The keep mask works byte by byte, so clearing depth without stencil in a format that
          // packs both can leave the stencil byte of each pixel as it was.
          for (uint32_t b = 0; b < size; ++b) pixel[b] = keep[b] ? pixel[b] : value[b];
        }
      }
    }
    (void)colour;
    surface->WrittenBytes();
  };
  if ((flags & D3DCLEAR_TARGET) != 0) {
    for (SurfaceImpl* target : mTargets) {
      if (target != nullptr) fill(target, true);
    }
  }
  // Depth and stencil are cleared in one pass, since they share a surface, and the flags read
  // inside fill decide which bytes change.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && mpDepth != nullptr) fill(mpDepth, false);
}

HRESULT DeviceImpl::BeginScene() {
  CheckThread();
  Log("BeginScene");
  // Scenes do not nest. A second BeginScene fails and leaves the first scene open, and EndScene
  // fails when none is open.
  if (mInScene) return D3DERR_INVALIDCALL;
  mInScene = true;
  return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
  CheckThread();
  Log("EndScene");
  if (!mInScene) return D3DERR_INVALIDCALL;
  mInScene = false;
  return D3D_OK;
}

// ---- states ----

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  CheckThread();
  // These two states hold float bits, so they are logged as the number they stand for. The table
  // below still stores the raw DWORD.
  if (state == D3DRS_DEPTHBIAS || state == D3DRS_SLOPESCALEDEPTHBIAS) {
    Log("SetRenderState", static_cast<uint32_t>(state), FloatFromBits(value));
  } else {
    Log("SetRenderState", static_cast<uint32_t>(state), value);
  }
  // The table is indexed by the state number itself, so this test guards the write. The call has
  // been logged by then, which means refused states appear in the log too.
  if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  mRenderStates[state] = value;
  BackendStateChanged(kChangedRaster);
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  *value = mRenderStates[state];
  return D3D_OK;
}

HRESULT DeviceImpl::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  CheckThread();
  Log("SetSamplerState", sampler, static_cast<uint32_t>(type), value);
  // Sampler numbers are not table indices: Direct3D 9 numbers the vertex samplers from 257, apart
  // from the pixel ones. SamplerSlot maps them to a slot, and a negative answer means there is no
  // such sampler.
  const int32_t slot = SamplerSlot(sampler);
  if (slot < 0 || type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
  mSamplerStates[static_cast<size_t>(slot)][type] = value;
  BackendStateChanged(kChangedSamplers);
  return D3D_OK;
}

HRESULT DeviceImpl::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  // The slot is worked out with the same mapping as in SetSamplerState, so a value is read from
  // where it was written. On refusal the caller's value is not touched.
  const int32_t slot = SamplerSlot(sampler);
  if (value == nullptr || slot < 0 || type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
  *value = mSamplerStates[static_cast<size_t>(slot)][type];
  return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) {
  CheckThread();
  Log("SetTexture", sampler, texture);
  const int32_t slot = SamplerSlot(sampler);
  TextureBase* made = AsTexture(texture);
  // A null texture is a valid way to unbind. A pointer that is not null but that AsTexture does
  // not recognise is refused, because treating it as null would silently unbind the slot.
  if (slot < 0 || (texture != nullptr && made == nullptr)) return D3DERR_INVALIDCALL;
  TextureBase*& current = mTextures[static_cast<size_t>(slot)];
  // The same order as in Replace, adding before releasing, so that binding the texture already in
  // the slot is harmless. TextureBase is counted through methods of its own, so Replace cannot be
  // used.
  if (made != nullptr) made->AddRefTexture();
  if (current != nullptr) current->ReleaseTexture();
  current = made;
  BackendStateChanged(kChangedSamplers);
  return D3D_OK;
}

// ---- shaders, constants, geometry, draws ----

HRESULT DeviceImpl::SetVertexShader(IDirect3DVertexShader9* shader) {
  CheckThread();
  Log("SetVertexShader", shader);
  // The cast gives null for an object that is not this shim's vertex shader. The next line tells
  // that case from a deliberate null, which unbinds, so a refused call keeps the current shader.
  VertexShaderImpl* made = shader ? dynamic_cast<VertexShaderImpl*>(shader) : nullptr;
  if (shader != nullptr && made == nullptr) return D3DERR_INVALIDCALL;
  Replace(mpVertexShader, made);
  BackendStateChanged(kChangedShaders);
  return D3D_OK;
}

HRESULT DeviceImpl::SetPixelShader(IDirect3DPixelShader9* shader) {
  CheckThread();
  Log("SetPixelShader", shader);
  PixelShaderImpl* made = shader ? dynamic_cast<PixelShaderImpl*>(shader) : nullptr;
  if (shader != nullptr && made == nullptr) return D3DERR_INVALIDCALL;
  Replace(mpPixelShader, made);
  BackendStateChanged(kChangedShaders);
  return D3D_OK;
}

HRESULT DeviceImpl::SetVertexShaderConstantF(uint32_t startRegister, const float* data, uint32_t count) {
  CheckThread();
  Log("SetVertexShaderConstantF", startRegister, count);
  // The start is tested first so that the subtraction cannot wrap, and comparing count with what
  // is left avoids an overflowing sum. If the table had 256 registers, start 250 with count 10
  // would be refused because 10 > 6.
  if (data == nullptr || startRegister > kD3DVertexConstantCount || count > kD3DVertexConstantCount - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  // A register is four floats, so register 3 begins at float 12. The table is updated before the
  // back end is told which range changed.
  std::memcpy(mVertexConstants.data() + startRegister * 4, data, sizeof(float) * 4 * count);
  BackendConstantsChanged(false, startRegister, count);
  return D3D_OK;
}

// Works like the vertex version but on its own table and limit. The true passed to the hook is
// what tells the back end that these are pixel constants.
HRESULT DeviceImpl::SetPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t count) {
  CheckThread();
  Log("SetPixelShaderConstantF", startRegister, count);
  if (data == nullptr || startRegister > kD3DPixelConstantCount || count > kD3DPixelConstantCount - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(mPixelConstants.data() + startRegister * 4, data, sizeof(float) * 4 * count);
  BackendConstantsChanged(true, startRegister, count);
  return D3D_OK;
}

// Null unbinds the declaration. The slot holds a reference, so the caller may release its own
// after this call.
HRESULT DeviceImpl::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  CheckThread();
  Log("SetVertexDeclaration", declaration);
  DeclarationImpl* made = declaration ? dynamic_cast<DeclarationImpl*>(declaration) : nullptr;
  if (declaration != nullptr && made == nullptr) return D3DERR_INVALIDCALL;
  Replace(mpDeclaration, made);
  BackendStateChanged(kChangedGeometry);
  return D3D_OK;
}

HRESULT DeviceImpl::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offsetInBytes,
                                    uint32_t stride) {
  CheckThread();
  Log("SetStreamSource", stream, buffer, offsetInBytes, stride);
  VertexBufferImpl* made = buffer ? dynamic_cast<VertexBufferImpl*>(buffer) : nullptr;
  if (stream >= kD3DMaxStreams || (buffer != nullptr && made == nullptr)) return D3DERR_INVALIDCALL;
  // A null buffer empties the stream, but the offset and stride are stored all the same. The
  // stream's frequency is set separately and is not changed here.
  Replace(mStreams[stream].mpBuffer, made);
  mStreams[stream].mOffset = offsetInBytes;
  mStreams[stream].mStride = stride;
  BackendStateChanged(kChangedGeometry);
  return D3D_OK;
}

HRESULT DeviceImpl::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
  CheckThread();
  Log("SetStreamSourceFreq", stream, setting);
  if (stream >= kD3DMaxStreams) return D3DERR_INVALIDCALL;
  // The setting is stored as given, without decoding or checking its bits.
  mStreams[stream].mFrequency = setting;
  BackendStateChanged(kChangedGeometry);
  return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer9* indices) {
  CheckThread();
  Log("SetIndices", indices);
  // A null buffer unbinds the indices, after which DrawIndexedPrimitive is refused.
  IndexBufferImpl* made = indices ? dynamic_cast<IndexBufferImpl*>(indices) : nullptr;
  if (indices != nullptr && made == nullptr) return D3DERR_INVALIDCALL;
  Replace(mpIndices, made);
  BackendStateChanged(kChangedGeometry);
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount) {
  CheckThread();
  Log("DrawPrimitive", static_cast<uint32_t>(type), startVertex, primitiveCount);
  // A vertex count of 0 for a draw that does have primitives marks a type that cannot be drawn. A
  // draw of zero primitives is no error and ends at the next line without reaching the back end.
  if (VertexCountOf(type, primitiveCount) == 0 && primitiveCount != 0) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0 || mLost) return D3D_OK;
  BackendDraw(type, startVertex, primitiveCount, false, 0, 0);
  return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                         uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
  CheckThread();
  Log("DrawIndexedPrimitive", static_cast<uint32_t>(type), baseVertexIndex, minVertexIndex, numVertices, startIndex,
      primitiveCount);
  if ((VertexCountOf(type, primitiveCount) == 0 && primitiveCount != 0) || mpIndices == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  // The buffer's own format sets the index size. The null test above must come first, since both
  // this line and the next read mpIndices.
  const uint64_t indexSize = mpIndices->Format() == D3DFMT_INDEX32 ? 4 : 2;
  // The indices must lie inside the buffer. Ten triangles from index 30 in a 16-bit buffer need
  // (30 + 30) * 2 = 120 bytes. The sum is 64-bit so that it cannot wrap. The vertex range
  // arguments are logged but not checked.
  if ((static_cast<uint64_t>(startIndex) + VertexCountOf(type, primitiveCount)) * indexSize > mpIndices->Size()) {
    return D3DERR_INVALIDCALL;
  }
  if (primitiveCount == 0 || mLost) return D3D_OK;
  BackendDraw(type, 0, primitiveCount, true, baseVertexIndex, startIndex);
  return D3D_OK;
}

// ---- Recording ----

std::vector<std::string> DeviceImpl::GetLog() {
  // Returns a copy made under the lock, so the caller can read it while more calls are logged.
  // TakeLog hands the lines over and leaves the log empty instead.
  std::lock_guard<std::mutex> lock(mLogMutex);
  return mLog;
}

std::vector<std::string> DeviceImpl::TakeLog() {
  std::lock_guard<std::mutex> lock(mLogMutex);
  std::vector<std::string> taken;
  taken.swap(mLog);
  return taken;
}

void DeviceImpl::ClearLog() {
  std::lock_guard<std::mutex> lock(mLogMutex);
  mLog.clear();
}

// Relaxed order is enough because the flag stands alone and no other data is published through it.
// Lines already logged stay.
void DeviceImpl::SetLogging(bool on) { mLogging.store(on, std::memory_order_relaxed); }

size_t DeviceImpl::CountCalls(std::string_view name) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  size_t count = 0;
  for (const std::string& line : mLog) {
    // The bracket test makes the name match in full, so "SetRenderState" is counted but
    // "SetRender" is not. The size test comes first and keeps the index inside the line.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '(') ++count;
  }
  return count;
}

void DeviceImpl::QueuePresentResults(const std::vector<HRESULT>& results) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  // Added behind results still waiting, so several calls build one longer script. Present takes
  // them from the front.
  mPresentResults.insert(mPresentResults.end(), results.begin(), results.end());
}

void DeviceImpl::QueueCooperativeLevelResults(const std::vector<HRESULT>& results) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  mCooperativeResults.insert(mCooperativeResults.end(), results.begin(), results.end());
}

void DeviceImpl::QueueResetResults(const std::vector<HRESULT>& results) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  // Reset takes one of these for each call that passes a parameter structure. A scripted success
  // can still turn into a failure through Reset's own checks.
  mResetResults.insert(mResetResults.end(), results.begin(), results.end());
}

void DeviceImpl::FailNextAllocations(uint32_t count) {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  // Sets the count rather than adding to it, so a second call replaces what was left of the first,
  // and 0 cancels it.
  mFailAllocations = count;
}

void DeviceImpl::SetAllocationBudget(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  mBudget = bytes;
}

uint32_t DeviceImpl::ObjectNumber(IUnknown* object) {
  const DeviceChild* child = object ? dynamic_cast<const DeviceChild*>(object) : nullptr;
  // Gives 0 for null, for objects that are not device children and for those of another device.
  // These are the numbers the log shows after "#".
  return child != nullptr && child->Device() == this ? child->Number() : 0;
}

uint32_t DeviceImpl::LiveObjectCount() {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  return mLiveChildren;
}

uint64_t DeviceImpl::LiveResourceBytes() {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  return mLiveBytes;
}

uint32_t DeviceImpl::DefaultPoolObjectsAtLastReset() {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  return mDefaultPoolAtReset;
}

uint32_t DeviceImpl::WrongThreadCalls() { return mWrongThreadCalls.load(std::memory_order_relaxed); }

void DeviceImpl::GetVertexConstants(uint32_t startRegister, uint32_t count, float* out) {
  // On a bad range nothing is written and nothing is reported, so the caller's buffer keeps its
  // old contents. The test is the same one SetVertexShaderConstantF makes.
  if (out == nullptr || startRegister > kD3DVertexConstantCount || count > kD3DVertexConstantCount - startRegister) return;
  std::memcpy(out, mVertexConstants.data() + startRegister * 4, sizeof(float) * 4 * count);
}

void DeviceImpl::GetPixelConstants(uint32_t startRegister, uint32_t count, float* out) {
  if (out == nullptr || startRegister > kD3DPixelConstantCount || count > kD3DPixelConstantCount - startRegister) return;
  std::memcpy(out, mPixelConstants.data() + startRegister * 4, sizeof(float) * 4 * count);
}

IDirect3DBaseTexture9* DeviceImpl::GetTexture(DWORD sampler) {
  const int32_t slot = SamplerSlot(sampler);
  if (slot < 0) return nullptr;
  TextureBase* texture = mTextures[static_cast<size_t>(slot)];
  if (texture == nullptr) return nullptr;
  // The type decides the cast, because TextureBase must first become the concrete class before it
  // can convert to the interface. Unlike GetRenderTarget, this adds no reference, so the caller
  // must not release the result.
  if (texture->Type() == D3DRTYPE_CUBETEXTURE) return static_cast<CubeTextureImpl*>(texture);
  return static_cast<TextureImpl*>(texture);
}

uint32_t DeviceImpl::GetStreamFrequency(uint32_t stream) {
  // A stream out of range gives 0 instead of an error.
  return stream < kD3DMaxStreams ? mStreams[stream].mFrequency : 0;
}

}  // namespace D3D9Shim
