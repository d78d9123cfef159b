/*
 * Implements the common core of a Direct3D 9 layer: the surfaces, textures, buffers, declarations
 * and shaders an application holds, the adapter queries, and the device that keeps them together.
 * Adapter answers come from a profile, and Direct3DImpl::CreateDevice turns checked parameters
 * into a device whose Initialise starts the back end and then makes the back buffer and optional
 * depth surface. Locks hand out pointers into CPU copies; an unlock after a writing lock tells the
 * device, so the back end can follow. Objects derived from DeviceChild hold an internal reference
 * on the device, so it outlives the application's last Release until they are gone. Calls are
 * expected on the thread recorded by MakeCurrentHere, and CheckThread counts those that come from
 * another.
 */
#include "D3D9/DeviceCore.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

namespace D3D9Shim {

// Lists use separate vertices for each primitive, while strips and fans share them: 5 triangles
// need 15 vertices as a list but 7 as a strip. A count of zero still gives 1 for a line strip and
// 2 for a triangle strip or fan, and an unknown type gives 0.
uint32_t VertexCountOf(D3DPRIMITIVETYPE type, uint32_t primitiveCount) {
  switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
  }
}

// Packs the two separate sampler ranges into one run of slots, with the vertex samplers right
// after the pixel ones; D3DVERTEXTEXTURESAMPLER2 becomes kD3DPixelSamplerCount + 2. Any other
// number gives -1, which must be tested before the result is used as an index.
int32_t SamplerSlot(DWORD sampler) {
  if (sampler < kD3DPixelSamplerCount) return static_cast<int32_t>(sampler);
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3) {
    return static_cast<int32_t>(kD3DPixelSamplerCount + sampler - D3DVERTEXTEXTURESAMPLER0);
  }
  return -1;
}

// The dynamic_cast gives null both for a null argument and for an object of some other
// implementation, so one null test covers both cases.
TextureBase* AsTexture(IDirect3DBaseTexture9* texture) { return texture ? dynamic_cast<TextureBase*>(texture) : nullptr; }
SurfaceImpl* AsSurface(IDirect3DSurface9* surface) { return surface ? dynamic_cast<SurfaceImpl*>(surface) : nullptr; }
DeviceImpl* AsDevice(IDirect3DDevice9* device) { return device ? dynamic_cast<DeviceImpl*>(device) : nullptr; }

// ---- Children ---------------------------------------------------------------------------

DeviceChild::DeviceChild(DeviceImpl* device, uint64_t bytes, bool applicationDefaultPool)
    : mpDevice(device), mBytes(bytes), mApplicationDefaultPool(applicationDefaultPool) {
  // Taken before registering and given back last in the destructor, so mpDevice stays valid for
  // the child's whole life.
  mpDevice->AddInternalRef();
  mNumber = mpDevice->Register(this, bytes, applicationDefaultPool);
}

DeviceChild::~DeviceChild() {
  // This runs in the base destructor, when the derived part is already gone; ChildDestroyed may
  // use the pointer to identify the object but must not reach for surface, texture or buffer
  // members.
  mpDevice->ChildDestroyed(this);
  // The byte count and pool flag must be the ones passed to Register, or the device's running
  // totals drift.
  mpDevice->Unregister(this, mBytes, mApplicationDefaultPool);
  // Has to be the last step, because dropping the final internal reference can delete the device.
  mpDevice->ReleaseInternalRef();
}

// ---- Surfaces -----------------------------------------------------------------------------

SurfaceImpl::SurfaceImpl(DeviceImpl* device, const D3DSURFACE_DESC& desc, TextureBase* container, uint32_t level,
                         uint32_t face, bool lockable, bool applicationMade)
    : DeviceChild(device, container ? 0 : SurfaceBytes(desc.Format, desc.Width, desc.Height),
                  applicationMade && container == nullptr && desc.Pool == D3DPOOL_DEFAULT),
      mDesc(desc),
      mpContainer(container),
      mLevel(level),
      mFace(face),
      mLockable(lockable) {}

// A surface inside a texture has no count of its own: its references go to the texture, so holding
// one level keeps all levels alive.
uint32_t SurfaceImpl::AddRef() {
  if (mpContainer != nullptr) return mpContainer->AddRefTexture();
  return mRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Only a standalone surface deletes itself here. Levels of a texture are owned by its mSurfaces
// and go with it.
uint32_t SurfaceImpl::Release() {
  if (mpContainer != nullptr) return mpContainer->ReleaseTexture();
  const uint32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = mDesc;
  return D3D_OK;
}

// A level shares its container's GL name; only a standalone surface uses its own mGLName.
uint32_t SurfaceImpl::GLTexture() const { return mpContainer != nullptr ? mpContainer->mGLName : mGLName; }

// The CPU copy is allocated on first use, so a surface that is never read or locked costs no
// system memory. Later calls find the size unchanged and leave the data, and pointers into it,
// where they are.
std::vector<uint8_t>& SurfaceImpl::Storage() {
  const size_t bytes = static_cast<size_t>(SurfaceBytes(mDesc.Format, mDesc.Width, mDesc.Height));
  if (mBytes.size() != bytes) mBytes.resize(bytes);
  return mBytes;
}

// The sync comes first so that the returned pointer shows what the GPU last drew, not an older CPU
// copy.
uint8_t* SurfaceImpl::ReadBytes() {
  Device()->SyncSurfaceToCpu(this);
  return Storage().data();
}

void SurfaceImpl::WrittenBytes() { Device()->SurfaceWritten(this); }

// Allows one lock at a time. Formats with no block size are refused, because no address could be
// worked out for them.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  DeviceImpl* device = Device();
  device->CheckThread();
  if (locked == nullptr || !mLockable || mLocked || GetFormatInfo(mDesc.Format).mBlockBytes == 0) {
    return D3DERR_INVALIDCALL;
  }
  const FormatInfo info = GetFormatInfo(mDesc.Format);
  uint32_t x = 0, y = 0;
  if (rect != nullptr) {
    // The rectangle must be non-empty, lie inside the surface and start on a block boundary, since
    // a pointer cannot address the middle of a compressed block. Negative edges are rejected
    // first, which keeps the casts to unsigned meaningful.
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<uint32_t>(rect->right) > mDesc.Width || static_cast<uint32_t>(rect->bottom) > mDesc.Height ||
        rect->left % static_cast<int32_t>(info.mBlockWidth) != 0 ||
        rect->top % static_cast<int32_t>(info.mBlockHeight) != 0) {
      return D3DERR_INVALIDCALL;
    }
    x = static_cast<uint32_t>(rect->left);
    y = static_cast<uint32_t>(rect->top);
  }
  // A discarding lock skips the read-back from the GPU, as the caller promises to overwrite the
  // contents; what it sees may be out of date.
  uint8_t* bytes = (flags & D3DLOCK_DISCARD) != 0 ? Storage().data() : ReadBytes();
  locked->Pitch = static_cast<int32_t>(Pitch());
  // Rows and columns are counted in blocks, not pixels. With 4x4 blocks of 8 bytes, a rectangle
  // starting at x=8, y=4 gives one pitch plus 2 * 8 = 16 bytes.
  locked->pBits = bytes + static_cast<size_t>(y / info.mBlockHeight) * Pitch() +
                  static_cast<size_t>(x / info.mBlockWidth) * info.mBlockBytes;
  mLocked = true;
  // Kept for UnlockRect, which gets no flags of its own and must know whether the data may have
  // changed.
  mLockWrites = (flags & D3DLOCK_READONLY) == 0;
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  Device()->CheckThread();
  if (!mLocked) return D3DERR_INVALIDCALL;
  mLocked = false;
  // After a read-only lock nothing is reported, so the back end is not made to upload unchanged
  // data.
  if (mLockWrites) WrittenBytes();
  return D3D_OK;
}

// ---- Textures -------------------------------------------------------------------------

TextureBase::TextureBase(DeviceImpl* device, D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t levels,
                         DWORD usage, D3DFORMAT format, D3DPOOL pool, uint64_t bytes)
    : DeviceChild(device, bytes, pool == D3DPOOL_DEFAULT),
      mType(type),
      mWidth(width),
      mHeight(height),
      mLevels(levels),
      mUsage(usage),
      mFormat(format),
      mPool(pool) {
  // Levels of default-pool textures lock only when dynamic; render targets never.
  const bool lockable = (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0) &&
                        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0;
  // Surfaces are stored face by face with the levels in order, so a level sits at index face *
  // levels + level.
  for (uint32_t face = 0; face < Faces(); ++face) {
    for (uint32_t level = 0; level < levels; ++level) {
      D3DSURFACE_DESC desc{};
      desc.Format = format;
      desc.Type = D3DRTYPE_SURFACE;
      desc.Usage = usage;
      desc.Pool = pool;
      // Each level halves the size but never drops below 1: for a 256x64 texture, level 7 is 256
      // >> 7 = 2 wide, and 64 >> 7 = 0 is raised to 1.
      desc.Width = std::max(1u, width >> level);
      desc.Height = std::max(1u, height >> level);
      // Passing this as container makes the surface register with zero bytes and outside the
      // default-pool count, because the texture has already registered both for all its levels.
      mSurfaces.push_back(std::make_unique<SurfaceImpl>(device, desc, this, level, face, lockable, false));
    }
  }
}

// Clearing here destroys the levels while the texture's other fields still exist. Their
// destructors call the device, which the texture's own internal reference still keeps alive.
TextureBase::~TextureBase() { mSurfaces.clear(); }

DWORD TextureBase::SetLodValue(DWORD lod) {
  Device()->CheckThread();
  if (mPool != D3DPOOL_MANAGED) return 0;  // only managed textures have a level of detail
  const DWORD old = mLod;
  // Clamped to the last level: with 4 levels, a request for 9 is stored as 3. The subtraction
  // relies on mLevels being at least 1.
  mLod = std::min(lod, mLevels - 1);
  // Compares the clamped value, so asking for a deeper level when already at the last one does not
  // disturb the back end.
  if (mLod != old) Device()->TextureLodChanged(this);
  return old;
}

HRESULT TextureImpl::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
  SurfaceImpl* surface = Surface(0, level);
  return surface != nullptr ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

// On success the caller owns a reference that counts on the texture, and must release the surface
// to give it back. A failed call leaves the output pointer untouched.
HRESULT TextureImpl::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** out) {
  SurfaceImpl* surface = Surface(0, level);
  if (out == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
  surface->AddRef();
  *out = surface;
  return D3D_OK;
}

HRESULT TextureImpl::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  SurfaceImpl* surface = Surface(0, level);
  return surface != nullptr ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT TextureImpl::UnlockRect(uint32_t level) {
  SurfaceImpl* surface = Surface(0, level);
  return surface != nullptr ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

HRESULT CubeTextureImpl::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
  SurfaceImpl* surface = Surface(0, level);
  return surface != nullptr ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

// Works like the plain texture's GetSurfaceLevel, with the face picking the group of levels; the
// reference again counts on the whole cube texture.
HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** out) {
  SurfaceImpl* surface = Surface(face, level);
  if (out == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
  surface->AddRef();
  *out = surface;
  return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags) {
  SurfaceImpl* surface = Surface(face, level);
  return surface != nullptr ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) {
  SurfaceImpl* surface = Surface(face, level);
  return surface != nullptr ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

// ---- Buffers ----------------------------------------------------------------------------

BufferCore::BufferCore(DeviceImpl* device, uint32_t size, DWORD usage, D3DPOOL pool, D3DFORMAT format, bool isIndex)
    : DeviceChild(device, size, pool == D3DPOOL_DEFAULT),
      mBytes(size, 0),
      mUsage(usage),
      mPool(pool),
      mFormat(format),
      mIsIndex(isIndex) {}

// Gives a pointer straight into the CPU copy and remembers the range for UnlockBytes. A size of 0
// means up to the end: in a 100-byte buffer, offset 60 with size 0 locks 40 bytes, while offset 60
// with size 50 is refused.
HRESULT BufferCore::LockBytes(uint32_t offset, uint32_t size, void** data, DWORD flags) {
  Device()->CheckThread();
  // The offset is checked before the subtractions below, which would otherwise wrap around. An
  // offset equal to the size passes and can give an empty lock.
  if (data == nullptr || mLocked || offset > mBytes.size()) return D3DERR_INVALIDCALL;
  if (size == 0) size = static_cast<uint32_t>(mBytes.size()) - offset;
  if (size > mBytes.size() - offset) return D3DERR_INVALIDCALL;
  *data = mBytes.data() + offset;
  mLocked = true;
  mLockWrites = (flags & D3DLOCK_READONLY) == 0;
  mLockBegin = offset;
  mLockEnd = offset + size;
  return D3D_OK;
}

HRESULT BufferCore::UnlockBytes() {
  Device()->CheckThread();
  if (!mLocked) return D3DERR_INVALIDCALL;
  mLocked = false;
  if (mLockWrites) {
    // Only the locked range is marked, so a small update need not send the whole buffer. The range
    // is marked before BufferWritten, so the device finds it already recorded.
    MarkGpuStale(mLockBegin, mLockEnd);
    Device()->BufferWritten(this);
  }
  return D3D_OK;
}

HRESULT VertexBufferImpl::Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) {
  // Logged before LockBytes checks the arguments, so refused locks show in the log as well.
  Device()->LogLock(this, offset, size, flags);
  return LockBytes(offset, size, data, flags);
}
HRESULT VertexBufferImpl::Unlock() {
  Device()->LogUnlock(this);
  return UnlockBytes();
}
HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), mFvf};
  return D3D_OK;
}

HRESULT IndexBufferImpl::Lock(uint32_t offset, uint32_t size, void** data, DWORD flags) {
  Device()->LogLock(this, offset, size, flags);
  return LockBytes(offset, size, data, flags);
}
HRESULT IndexBufferImpl::Unlock() {
  // Logged first here too, so an unlock with no matching lock still leaves a line.
  Device()->LogUnlock(this);
  return UnlockBytes();
}
HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DINDEXBUFFER_DESC{Format(), D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
  return D3D_OK;
}

// Called with null elements it only reports the count. The count is not read on input, so the
// caller's array must have room for every element.
HRESULT DeclarationImpl::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  *count = static_cast<uint32_t>(mElements.size());
  if (elements != nullptr) std::memcpy(elements, mElements.data(), mElements.size() * sizeof(D3DVERTEXELEMENT9));
  return D3D_OK;
}

// Meant to be called twice: first with null data to learn the size, then with a buffer of at least
// that size. A buffer that is too small gets D3DERR_MOREDATA, with nothing copied and *size
// unchanged.
HRESULT ShaderCore::CopyFunction(void* data, uint32_t* size) const {
  if (size == nullptr) return D3DERR_INVALIDCALL;
  if (data != nullptr) {
    if (*size < mCode.size()) return D3DERR_MOREDATA;
    std::memcpy(data, mCode.data(), mCode.size());
  }
  *size = static_cast<uint32_t>(mCode.size());
  return D3D_OK;
}

DWORD ShaderCore::Version() const {
  DWORD version = 0;
  // The version is the first four bytes of the code. It is copied with memcpy because the byte
  // array need not be aligned for a DWORD; shorter code gives 0.
  if (mCode.size() >= 4) std::memcpy(&version, mCode.data(), 4);
  return version;
}

// The result stays empty unless ReadShaderBlob fills it in. A string_view owns no characters, so
// treat it as valid only while the shader lives.
std::string_view ShaderCore::Text() const {
  std::string_view text;
  DWORD version = 0;
  ReadShaderBlob(mCode.data(), mCode.size(), &version, &text);
  return text;
}

// ---- Adapter ------------------------------------------------------------------------------

bool AdapterCore::Supports(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage) const {
  for (const RecordingProfile::FormatSupport& entry : mProfile.mFormats) {
    if (entry.mFormat != format) continue;
    // A format that can be a texture can be a plain surface too.
    const bool typeMatches = entry.mType == type || (type == D3DRTYPE_SURFACE && entry.mType == D3DRTYPE_TEXTURE);
    // One entry has to carry all the requested usage bits; bits from two entries for the same
    // format are not added together. A usage of 0 matches any entry of a fitting type.
    if (typeMatches && (entry.mUsage & usage) == usage) return true;
  }
  return false;
}

// Keeps the profile's order, which gives mode numbers a fixed meaning: GetAdapterModeCount and
// EnumAdapterModes both index this same filtered list.
std::vector<D3DDISPLAYMODE> AdapterCore::Modes(D3DFORMAT format) const {
  std::vector<D3DDISPLAYMODE> modes;
  for (const D3DDISPLAYMODE& mode : mProfile.mDisplayModes) {
    if (mode.Format == format) modes.push_back(mode);
  }
  return modes;
}

uint32_t Direct3DImpl::GetAdapterCount() { return mProfile.mAdapterCount; }

HRESULT Direct3DImpl::GetAdapterIdentifier(uint32_t adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (identifier == nullptr || adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  // Clears the fields that are not set below. The snprintf calls then cut long names to fit and
  // always end them with a zero.
  std::memset(identifier, 0, sizeof(*identifier));
  const std::string renderer = IsRecordingBackend() ? std::string("recording") : Renderer();
  std::snprintf(identifier->Driver, sizeof(identifier->Driver), "%s", IsRecordingBackend() ? "recording" : "opengl");
  std::snprintf(identifier->Description, sizeof(identifier->Description), "%s", renderer.c_str());
  std::snprintf(identifier->DeviceName, sizeof(identifier->DeviceName), "display%u", adapter);
  return D3D_OK;
}

uint32_t Direct3DImpl::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) {
  if (adapter >= mProfile.mAdapterCount) return 0;
  return static_cast<uint32_t>(Modes(format).size());
}

HRESULT Direct3DImpl::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) {
  if (out == nullptr || adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  const std::vector<D3DDISPLAYMODE> modes = Modes(format);
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT Direct3DImpl::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) {
  if (mode == nullptr || adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  // The profile can make this query fail, so a caller's error path can be exercised.
  if (mProfile.mFailAdapterDisplayMode) return D3DERR_NOTAVAILABLE;
  *mode = mProfile.mAdapterMode;
  return D3D_OK;
}

// The device type and adapter format are ignored; only the checked format, its type and its usage
// decide the answer.
HRESULT Direct3DImpl::CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                                        D3DFORMAT checkFormat) {
  if (adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  return Supports(checkFormat, type, usage) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3DImpl::CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                             D3DFORMAT depthStencilFormat) {
  if (adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  const bool target = Supports(renderTargetFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET) ||
                      Supports(renderTargetFormat, D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET);
  const bool depth = Supports(depthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL) ||
                     Supports(depthStencilFormat, D3DRTYPE_TEXTURE, D3DUSAGE_DEPTHSTENCIL);
  if (!target || !depth) return D3DERR_NOTAVAILABLE;
  // D3DFMT_NULL can be listed as a render target and still be refused here, since the profile has
  // a separate switch for pairing it with a depth format.
  if (renderTargetFormat == D3DFMT_NULL && !mProfile.mNullMatchesDepth) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3DImpl::GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) {
  if (caps == nullptr || adapter >= mProfile.mAdapterCount) return D3DERR_INVALIDCALL;
  if (deviceType != D3DDEVTYPE_HAL || mProfile.mFailDeviceCaps) return D3DERR_NOTAVAILABLE;
  *caps = mProfile.mCaps;
  // The profile holds one set of caps for all adapters, so the ordinal is replaced with the one
  // asked about.
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

// Clears the output first, so every later failure leaves the caller with null. The parameters are
// filled in on a local copy and written back only on success, so a failed call does not change
// them.
HRESULT Direct3DImpl::CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (params == nullptr || adapter >= mProfile.mAdapterCount || deviceType != D3DDEVTYPE_HAL) {
    return D3DERR_INVALIDCALL;
  }
  const bool hardware = (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
  const bool software = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  // Exactly one of the two flags must be set; both together or neither makes the values equal and
  // is refused.
  if (hardware == software) return D3DERR_INVALIDCALL;
  if ((hardware && mProfile.mFailHardwareDevice) || (software && mProfile.mFailSoftwareDevice)) {
    return D3DERR_NOTAVAILABLE;
  }
  D3DPRESENT_PARAMETERS checked = *params;
  if (checked.BackBufferFormat == D3DFMT_UNKNOWN) checked.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (checked.BackBufferCount == 0) checked.BackBufferCount = 1;
  // The device window wins, and the focus window is used only when none is given.
  const HWND window = checked.hDeviceWindow != 0 ? checked.hDeviceWindow : focusWindow;
  DeviceImpl* made = NewDevice(window, checked);
  if (made == nullptr) return D3DERR_NOTAVAILABLE;
  if (!made->Initialise()) {
    // Release is used instead of delete so that the normal teardown frees whatever Initialise
    // managed to make before it failed.
    made->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *params = checked;
  *device = made;
  return D3D_OK;
}

// Records the calling thread as the owner that CheckThread compares against. No context is bound
// here, and a previous owner is simply replaced.
bool Direct3DImpl::MakeCurrentHere() {
  mOwner.store(std::this_thread::get_id());
  return true;
}

// A default thread id equals that of no running thread, so until some thread takes ownership every
// CheckThread call counts as a wrong-thread call.
void Direct3DImpl::ReleaseCurrentHere() { mOwner.store(std::thread::id()); }

// ---- Device -------------------------------------------------------------------------------

DeviceImpl::DeviceImpl(Direct3DImpl* direct3d, HWND window, const D3DPRESENT_PARAMETERS& params)
    : mpDirect3D(direct3d), mWindow(window), mParams(params) {
  // Balanced by the Release in the destructor, so the Direct3D object lives at least as long as
  // the device.
  mpDirect3D->AddRef();
  SetDefaultStates();
}

// The platform's initial states (the ones a back end acts on), also after a reset.
void DeviceImpl::SetDefaultStates() {
  // Any render state not named below therefore starts at 0.
  mRenderStates.fill(0);
  DWORD* rs = mRenderStates.data();
  // Depth testing starts on only when the device makes its own depth surface, so mParams must
  // already be up to date when this runs.
  rs[D3DRS_ZENABLE] = mParams.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = 2;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  // One bit for each of the four colour channels, so all channels of all four targets are written.
  rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] =
      rs[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  for (auto& sampler : mSamplerStates) {
    sampler.fill(0);
    sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  mVertexConstants.fill(0.0f);
  mPixelConstants.fill(0.0f);
  mInScene = false;
}

DeviceImpl::~DeviceImpl() { mpDirect3D->Release(); }

// The back end has to start first, because making the implicit surfaces calls into it; if it
// fails, they are not attempted.
bool DeviceImpl::Initialise() { return BackendInitialise() && CreateImplicitSurfaces(); }

bool DeviceImpl::CreateImplicitSurfaces() {
  D3DSURFACE_DESC desc{};
  desc.Format = mParams.BackBufferFormat;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  desc.Pool = D3DPOOL_DEFAULT;
  desc.Width = mParams.BackBufferWidth;
  desc.Height = mParams.BackBufferHeight;
  // A zero size is an error here and is not replaced by the size of the window.
  if (desc.Width == 0 || desc.Height == 0) return false;
  const bool lockable = (mParams.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  // Marked as not made by the application, so it stays out of mLiveDefaultPool, though its bytes
  // still count in mLiveBytes. The pointer is stored before the back end is asked, so DropBindings
  // can free the surface after a failure.
  mpBackBuffer = new SurfaceImpl(this, desc, nullptr, 0, 0, lockable, false);
  if (FAILED(BackendCreateSurface(mpBackBuffer))) return false;
  if (mParams.EnableAutoDepthStencil) {
    desc.Format = mParams.AutoDepthStencilFormat;
    desc.Usage = D3DUSAGE_DEPTHSTENCIL;
    mpAutoDepth = new SurfaceImpl(this, desc, nullptr, 0, 0, false, false);
    if (FAILED(BackendCreateSurface(mpAutoDepth))) return false;
  }
  // Targets, viewport and scissor start on the back buffer.
  mpBackBuffer->AddRef();
  // The target slot holds a reference separate from the one in mpBackBuffer; DropBindings releases
  // both.
  mTargets[0] = mpBackBuffer;
  if (mpAutoDepth != nullptr) {
    mpAutoDepth->AddRef();
    mpDepth = mpAutoDepth;
  }
  // desc still has the back buffer's size, since only its format and usage were changed for the
  // depth surface.
  mViewport = D3DVIEWPORT9{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
  mScissor = RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  BackendStateChanged();
  return true;
}

// Lets go of every object the device state holds.
void DeviceImpl::DropBindings() {
  // Each pointer is cleared after its release, so running this again releases nothing twice.
  for (SurfaceImpl*& target : mTargets) {
    if (target != nullptr) target->Release();
    target = nullptr;
  }
  if (mpDepth != nullptr) mpDepth->Release();
  mpDepth = nullptr;
  for (TextureBase*& texture : mTextures) {
    if (texture != nullptr) texture->ReleaseTexture();
    texture = nullptr;
  }
  for (StreamSource& stream : mStreams) {
    if (stream.mpBuffer != nullptr) stream.mpBuffer->Release();
    // Resets the whole slot, not just the buffer pointer.
    stream = StreamSource{};
  }
  if (mpIndices != nullptr) mpIndices->Release();
  mpIndices = nullptr;
  if (mpVertexShader != nullptr) mpVertexShader->Release();
  mpVertexShader = nullptr;
  if (mpPixelShader != nullptr) mpPixelShader->Release();
  mpPixelShader = nullptr;
  if (mpDeclaration != nullptr) mpDeclaration->Release();
  mpDeclaration = nullptr;
  if (mpBackBuffer != nullptr) mpBackBuffer->Release();
  mpBackBuffer = nullptr;
  if (mpAutoDepth != nullptr) mpAutoDepth->Release();
  mpAutoDepth = nullptr;
}

uint32_t DeviceImpl::AddRef() { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t DeviceImpl::Release() {
  const uint32_t left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // The application let go: drop the state's references; the device itself
    // goes when the last object it made is gone.
    AddInternalRef();
    // Without the extra internal reference, freeing the last child in here would bring that count
    // to zero with mRefs already zero, and delete the device halfway through. The back end shuts
    // down only after the bindings go, so it is still up when those children report their end.
    DropBindings();
    BackendShutdown();
    ReleaseInternalRef();
  }
  return left;
}

// Deletes the device only when both counts are zero. If the application drops the device but keeps
// a vertex buffer, the buffer's reference holds the internal count at 1; destroying the buffer
// later brings it to 0 and the device goes then.
void DeviceImpl::ReleaseInternalRef() {
  const uint32_t left = mInternalRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0 && mRefs.load(std::memory_order_acquire) == 0) delete this;
}

uint32_t DeviceImpl::Register(DeviceChild*, uint64_t bytes, bool applicationDefaultPool) {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  ++mLiveChildren;
  mLiveBytes += bytes;
  if (applicationDefaultPool) ++mLiveDefaultPool;
  // Numbers follow creation order and are not given out again when a child dies.
  return mNextNumber++;
}

void DeviceImpl::Unregister(DeviceChild*, uint64_t bytes, bool applicationDefaultPool) {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  --mLiveChildren;
  mLiveBytes -= bytes;
  if (applicationDefaultPool) --mLiveDefaultPool;
}

// A call from the wrong thread is counted, not blocked: the lock and unlock methods here ignore
// the result and carry on.
bool DeviceImpl::CheckThread() {
  if (mpDirect3D->Owner() == std::this_thread::get_id()) return true;
  mWrongThreadCalls.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void DeviceImpl::LogLine(std::string line) {
  std::lock_guard<std::mutex> lock(mLogMutex);
  mLog.push_back(std::move(line));
}

// Only checks; the bytes are added later, when the new object registers itself. With a budget of
// 1000 and 900 bytes live, 100 more pass and 101 fail, and a budget of 0 means no limit.
HRESULT DeviceImpl::CheckAllocation(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mRegistryMutex);
  // Forced failures come before the budget and are used up one per call, so a value of 2 fails the
  // next two allocations whatever their size.
  if (mFailAllocations > 0) {
    --mFailAllocations;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (mBudget != 0 && mLiveBytes + bytes > mBudget) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

bool DeviceImpl::FormatUsable(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool) const {
  // Scratch resources stay in system memory, so a known layout is enough and the profile is not
  // asked.
  if (pool == D3DPOOL_SCRATCH) return GetFormatInfo(format).mKind != FormatKind::kUnknown;
  // Other usage bits, such as D3DUSAGE_WRITEONLY, are dropped because Supports demands every bit
  // it is given, and a mere hint could make a usable format look unsupported.
  const DWORD asked = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC);
  return mpDirect3D->Supports(format, type, asked);
}

}  // namespace D3D9Shim
