// R7IndexBuffer: device buffer, locks and loading.
#include "render/device/R7IndexBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/ScratchStack.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/R7BufferLock.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"

R7IndexBuffer::R7IndexBuffer() { SetMemoryCategory(eMemory_StaticMesh); }

R7IndexBuffer::~R7IndexBuffer() {
  ReleaseDeviceBuffer();
  mLockCount = 0;
  mFormat = 0;
  mNumIndicies = 0;
  mIndexSize = 0;
}

void R7IndexBuffer::ReleaseDeviceObjects() {
  // Only dynamic buffers go: Create puts them in the default pool on every device, and Direct3D 9
  // refuses to reset a device while such resources exist. The count, format and usage stay as they
  // were.
  if (mUsage == eResourceUsage_Dynamic) ReleaseDeviceBuffer();
}

void R7IndexBuffer::ReleaseDeviceBuffer() {
  if (!mpDeviceBuffer) return;
  // Without a CPU copy an open lock points into the device buffer and dies with it. With one, the
  // lock may point into the copy, which outlives this release, so its state is kept.
  if (!HasCpuCopy()) {
    mLockCount = 0;
    mpLockedData = nullptr;
  }
  mpDeviceBuffer->Release();
  mpDeviceBuffer = nullptr;
}

// Replaces whatever device buffer was held. A count of zero succeeds with no device buffer at all,
// so success does not promise a non-null mpDeviceBuffer.
bool R7IndexBuffer::Create(int32_t count, int32_t format, int32_t usage, const void* data) {
  ReleaseDeviceBuffer();
  SetSize(0);  // nothing is held until the new buffer exists
  mFormat = format;
  mLockCount = 0;
  mpLockedData = nullptr;
  mNumIndicies = count;
  mUsage = usage;
  mIndexSize = format == kFormat16 ? 2 : 4;
  if (count == 0) return true;
  if (count < 0) return false;
  // Multiplied in 64 bits so that a huge count cannot wrap: 1,500,000,000 four-byte indices are
  // 6,000,000,000 bytes, which the UINT32_MAX test below refuses; in 32 bits they would pass as
  // 1,705,032,704.
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(mIndexSize);

  IDirect3DDevice9* device = RenderDevice::GetDevice();
  DWORD d3dUsage = 0;
  // Managed buffers are restored by the runtime after a device loss, but Direct3D 9Ex devices do
  // not accept that pool.
  D3DPOOL pool = RenderDevice::IsPlainD3D9() ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
  if (usage == eResourceUsage_Dynamic) {
    pool = D3DPOOL_DEFAULT;
    d3dUsage = D3DUSAGE_WRITEONLY;
  }
  const D3DFORMAT d3dFormat = format == kFormat32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  IDirect3DIndexBuffer9* buffer = nullptr;
  if (!device || bytes > UINT32_MAX ||
      FAILED(device->CreateIndexBuffer(static_cast<uint32_t>(bytes), d3dUsage, d3dFormat, pool, &buffer)) || !buffer) {
    ScratchStack::AddCounterB(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
    return false;
  }
  mpDeviceBuffer = buffer;
  if (data) {
    void* locked = nullptr;
    if (SUCCEEDED(buffer->Lock(0, 0, &locked, 0)) && locked) {
      std::memcpy(locked, data, static_cast<size_t>(bytes));
      buffer->Unlock();
    }
  }
  SetSize(static_cast<uint32_t>(bytes));
  return true;
}

// The access kind is ignored: the callback maps the whole device buffer with no flags, and fails
// when there is none.
bool R7IndexBuffer::Lock(bool /*readOnly*/) {
  return R7BufferLock::Lock(HasCpuCopy(), mCpuCopy, mNumIndicies, mLockCount, mpLockedData, [this](void** locked) {
    return mpDeviceBuffer && SUCCEEDED(mpDeviceBuffer->Lock(0, 0, locked, 0));
  });
}

bool R7IndexBuffer::Unlock() {
  return R7BufferLock::Unlock(HasCpuCopy(), mCpuCopy, mNumIndicies, mLockCount, mpLockedData, mpDeviceBuffer);
}

bool R7IndexBuffer::UploadCpuCopy() {
  if (mNumIndicies == 0) return true;
  if (!HasCpuCopy()) return false;
  // Create does not touch mCpuCopy, so the copy stays readable while it is uploaded. It is freed
  // afterwards even when creation fails, so a failed upload cannot be repeated from it.
  const bool created = Create(mNumIndicies, mFormat, mUsage, mCpuCopy.Get());
  mState &= ~kState_CpuCopy;
  mCpuCopy.Release();
  return created;
}

// The old contents go first and the count stays zero until the memory exists, so any failure
// leaves an empty buffer, not a count without data.
bool R7IndexBuffer::CreateCpuCopy(int32_t count, int32_t format, const void* data) {
  ReleaseDeviceBuffer();
  mCpuCopy.Release();
  mState &= ~kState_CpuCopy;
  mNumIndicies = 0;
  if (count < 0 || (format != kFormat16 && format != kFormat32)) return false;
  mFormat = format;
  mIndexSize = format == kFormat16 ? 2 : 4;
  const int64_t bytes = static_cast<int64_t>(count) * mIndexSize;
  if (bytes > kMaxBytes) return false;
  if (count == 0) return true;
  if (!mCpuCopy.Allocate(static_cast<size_t>(bytes), 4)) return false;
  if (data) std::memcpy(mCpuCopy.Get(), data, static_cast<size_t>(bytes));
  else std::memset(mCpuCopy.Get(), 0, static_cast<size_t>(bytes));
  mNumIndicies = count;
  mState |= kState_CpuCopy;
  return true;
}

// The members must be read first, since mNumIndicies and mFormat decide how many bytes follow.
// Returns 1 on success, 0 on failure and 3 when memory runs out. Reading fills only the CPU copy;
// UploadCpuCopy then makes the device buffer.
int32_t R7IndexBuffer::SerializeData(MetaStream* stream) {
  if (mNumIndicies == 0) return 1;
  if (mNumIndicies < 0) return 0;
  if (stream->GetMode() == MetaStream::eMode_Read) {
    // Only the two index formats exist; any other would leave the element
    // size unknown and the upload reading past the copy.
    if (mFormat != kFormat16 && mFormat != kFormat32) return 0;
    mIndexSize = mFormat == kFormat16 ? 2 : 4;
    const int64_t bytes = static_cast<int64_t>(mNumIndicies) * mIndexSize;
    if (bytes > kMaxBytes) return 0;
    // Tested before allocating, so a false count costs no memory: 1000 two-byte indices at
    // position 500 need a size of 2500, and a stream of 2400 is refused.
    if (stream->GetStreamType() == 0 && stream->GetSize() < stream->GetPos() + static_cast<uint64_t>(bytes)) return 0;
    if (!mCpuCopy.Allocate(static_cast<size_t>(bytes), 4)) return 3;
    // Set before Lock, which hands HasCpuCopy() on to choose between the copy and the device
    // buffer.
    mState |= kState_CpuCopy;
    Lock(false);
    const uint32_t read = stream->ReadData(mpLockedData, static_cast<uint32_t>(bytes));
    Unlock();
    // A short read is a failed load: the indices would point anywhere.
    return read < static_cast<uint64_t>(bytes) ? 0 : 1;
  }
  const int64_t bytes = static_cast<int64_t>(mNumIndicies) * mIndexSize;
  if (!Lock(true)) return 0;
  // A null pointer counts as zero bytes written, which the final comparison turns into a failure
  // after the lock has been released.
  const uint32_t written = mpLockedData ? stream->WriteData(mpLockedData, static_cast<uint32_t>(bytes)) : 0;
  Unlock();
  return written < static_cast<uint64_t>(bytes) ? 0 : 1;
}

// Needs an open lock. The 0 returned for no lock or a bad position looks the same as a stored 0.
// Two-byte values are widened unsigned, so 0xFFFF gives 65535, while a four-byte 0xFFFFFFFF gives
// -1.
int32_t R7IndexBuffer::GetIndex(int32_t index) const {
  if (!mpLockedData || index < 0 || index >= mNumIndicies) return 0;
  if (mIndexSize == 2) {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(mpLockedData) + static_cast<size_t>(index) * 2, 2);
    return v;
  }
  if (mIndexSize == 4) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(mpLockedData) + static_cast<size_t>(index) * 4, 4);
    return v;
  }
  return 0;
}

// Does nothing without a lock or outside the range. Two-byte buffers keep only the low 16 bits, so
// 65537 is stored as 1.
void R7IndexBuffer::SetIndex(int32_t index, int32_t value) {
  if (!mpLockedData || index < 0 || index >= mNumIndicies) return;
  if (mIndexSize == 2) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(static_cast<uint8_t*>(mpLockedData) + static_cast<size_t>(index) * 2, &v, 2);
  } else if (mIndexSize == 4) {
    std::memcpy(static_cast<uint8_t*>(mpLockedData) + static_cast<size_t>(index) * 4, &value, 4);
  }
}

// The member serialiser's answer: a buffer whose members did not read must
// not go on to read its indices.
int32_t R7IndexBuffer::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::SerializeMembers(pObj, d, m, pStream);
}

void MetaBuilder<R7IndexBuffer>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &R7IndexBuffer::OnSerialize);

  // mIndexSize is not listed, so it is not serialised; SerializeData derives it again from mFormat
  // when reading.
  static MetaMemberDescription sMembers[4];
  MetaMemberList<R7IndexBuffer> members(d, sMembers);
  members.Add("mFormat", &R7IndexBuffer::mFormat);
  members.Add("mNumIndicies", &R7IndexBuffer::mNumIndicies);
  members.Add("mFlags", &R7IndexBuffer::mFlags);
  members.Add("mUsage", &R7IndexBuffer::mUsage);
}
