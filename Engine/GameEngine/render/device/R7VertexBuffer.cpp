// R7VertexBuffer: device buffer, locks, loading and conversion.
#include "render/device/R7VertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/ScratchStack.h"
#include "core/TempBuffer.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "containers/ContainerDescriptions.h"
#include "render/device/R7BufferLock.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"

namespace {

// Loads, stores, uploads and reshapes vertex data, which sits either in a CPU copy or in a
// Direct3D 9 buffer. A load other than System fills the CPU copy in SerializeData, and
// UploadCpuCopy later passes it to Create; a System load writes straight into a locked device
// buffer. Lock and Unlock hide which of the two places holds the bytes, going by the CPU copy flag
// in mState. Count, stride and component table describe those bytes, so a method that changes the
// layout saves the old one, sets the new one and then calls ConvertVertices.
int64_t Up4(int64_t bytes) { return (bytes + 3) & ~int64_t(3); }

// Bytes a stream can still deliver, or -1 when the stream cannot tell.
int64_t BytesLeft(MetaStream* stream) {
  // The size is asked only of streams of type 0. SerializeData takes -1 as "no limit known" and
  // then relies on the count of bytes really transferred.
  if (stream->GetStreamType() != 0) return -1;
  const uint64_t size = stream->GetSize();
  const uint64_t pos = stream->GetPos();
  // A position at or past the end gives 0; the unsigned subtraction would wrap to a huge number.
  return size > pos ? static_cast<int64_t>(size - pos) : 0;
}

}  // namespace

R7VertexBuffer::R7VertexBuffer() { SetMemoryCategory(eMemory_StaticMesh); }

R7VertexBuffer::~R7VertexBuffer() {
  ReleaseDeviceBuffer();
  mState = 0;
  // The CPU copy's block is freed by its own destructor.
}

void R7VertexBuffer::ReleaseDeviceObjects() {
  // A dynamic buffer lives in the default pool, which a reset empties; its
  // next lock makes it again. Other pools survive the reset.
  if (mUsage == eResourceUsage_Dynamic) ReleaseDeviceBuffer();
}

// mLockCount and mpLockedData serve both kinds of lock. While the CPU copy flag is set they
// describe a lock on the copy, which does not depend on the device buffer, so they are left alone.
// UploadCpuCopy gets here through Create with that flag still set.
void R7VertexBuffer::ReleaseDeviceBuffer() {
  if (mpDeviceBuffer) {
    // A device lock in progress ends with its buffer.
    if (!HasCpuCopy()) {
      mLockCount = 0;
      mpLockedData = nullptr;
    }
    mpDeviceBuffer->Release();
    mpDeviceBuffer = nullptr;
  }
}

// --- Layout -----------------------------------------------------------------------------------------

int32_t R7VertexBuffer::SetComponent(int32_t slot, uint32_t offset, uint32_t count, int32_t type) {
  // A slot outside the table changes nothing and answers 0. Otherwise the answer is the
  // component's size, so a caller can add it to the offset to place the next one: three floats at
  // offset 0 answer 12.
  if (slot < 0 || slot >= kVertexComponentSlots) return 0;
  mVertexComponents[slot] = R7VertexComponent{offset, count, type};
  return static_cast<int32_t>(GetVertexComponentSize(type, count));
}

void R7VertexBuffer::CopyComponents(const R7VertexBuffer& other) { mVertexComponents = other.mVertexComponents; }

// The sum is made in 64 bits because an offset near the 32-bit limit would wrap and seem to fit.
// Three floats at offset 12 end at byte 24, so they pass with a stride of 24 and fail with 23.
// Absent components are skipped, whatever offset and count they carry.
bool R7VertexBuffer::IsLayoutValid(const R7VertexComponents& components, int64_t stride) {
  if (stride < 0) return false;
  for (const R7VertexComponent& c : components) {
    if (c.mType == eVTypeNone) continue;
    if (c.mCount < 1 || c.mCount > 4) return false;
    if (static_cast<int64_t>(c.mOffset) + GetVertexComponentSize(c.mType, c.mCount) > stride) return false;
  }
  return true;
}

// --- Device buffer ------------------------------------------------------------------------------------

bool R7VertexBuffer::CreateDeviceBuffer(uint64_t bytes) {
  // The member is written only on success and without releasing an older buffer, so callers make
  // sure it is null first: Create releases, and Lock tests for null.
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  DWORD usage = 0;
  // A 9Ex device does not accept the managed pool, hence the default pool there.
  D3DPOOL pool = RenderDevice::IsPlainD3D9() ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
  if (mUsage == eResourceUsage_Dynamic) {
    pool = D3DPOOL_DEFAULT;
    usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  } else if (mUsage == eResourceUsage_System) {
    pool = D3DPOOL_SYSTEMMEM;
  }
  IDirect3DVertexBuffer9* buffer = nullptr;
  // The device takes a 32-bit size. A larger one must fail here, since the cast would cut it down
  // to a buffer that is too small.
  if (device && bytes <= UINT32_MAX &&
      SUCCEEDED(device->CreateVertexBuffer(static_cast<uint32_t>(bytes), usage, 0, pool, &buffer)) && buffer) {
    mpDeviceBuffer = buffer;
    return true;
  }
  ScratchStack::AddCounterB(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
  return false;
}

bool R7VertexBuffer::Create(int32_t count, int32_t stride, int32_t usage, const void* data) {
  ReleaseDeviceBuffer();
  SetSize(0);  // nothing is held until the new buffer exists
  mNumVerts = count;
  mVertSize = stride;
  // Has to be set before CreateDeviceBuffer, which chooses pool and usage flags from it.
  mUsage = usage;
  if (count == 0) return true;
  if (count < 0 || stride < 0) return false;
  // Both factors are known to be non-negative by now, so the product of two 31-bit values cannot
  // overflow 64 bits.
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(stride);
  if (!CreateDeviceBuffer(bytes)) return false;
  SetSize(static_cast<uint32_t>(bytes));
  if (data) {
    void* locked = nullptr;
    // Locks the device buffer directly and not through Lock(): during UploadCpuCopy the CPU copy
    // flag is still set, and Lock() goes by that flag.
    if (SUCCEEDED(mpDeviceBuffer->Lock(0, 0, &locked, 0)) && locked) {
      std::memcpy(locked, data, static_cast<size_t>(bytes));
      mpDeviceBuffer->Unlock();
    }
  }
  return true;
}

// The lambda is the device side of the lock. It answers false when there is no buffer or the
// device refuses.
bool R7VertexBuffer::Lock(bool readOnly) {
  return R7BufferLock::Lock(HasCpuCopy(), mCpuCopy, mNumVerts, mLockCount, mpLockedData, [&](void** locked) {
    DWORD flags = 0;
    if (mUsage == eResourceUsage_Dynamic) {
      // ReleaseDeviceObjects may have dropped the buffer, so it is made again from the count and
      // stride still held in the members.
      if (!mpDeviceBuffer) {
        if (mNumVerts < 0 || mVertSize < 0) return false;
        if (!CreateDeviceBuffer(static_cast<uint64_t>(mNumVerts) * static_cast<uint64_t>(mVertSize))) return false;
      }
      // Discarding leaves the old contents undefined, and readOnly makes no difference here.
      // Whoever locks a Dynamic buffer has to write again every vertex that will be drawn.
      flags = D3DLOCK_DISCARD;
    } else if (readOnly) {
      flags = D3DLOCK_READONLY;
    }
    return mpDeviceBuffer && SUCCEEDED(mpDeviceBuffer->Lock(0, 0, locked, flags));
  });
}

bool R7VertexBuffer::Unlock() {
  return R7BufferLock::Unlock(HasCpuCopy(), mCpuCopy, mNumVerts, mLockCount, mpLockedData, mpDeviceBuffer);
}

bool R7VertexBuffer::UploadCpuCopy() {
  // Nothing to upload counts as success, and no device buffer is made.
  if (mNumVerts == 0 || mVertSize == 0) return true;
  if (!HasCpuCopy()) return false;
  // Create reads from the copy, so the copy can be released only afterwards. The flag is cleared
  // even if Create fails; a second call then answers false because the data is gone.
  const bool created = Create(mNumVerts, mVertSize, mUsage, mCpuCopy.Get());
  // The owner's reference goes; a lock still holding the copy keeps it alive.
  mCpuCopy.Release();
  mState &= ~kState_CpuCopy;
  return created;
}

// --- Data -----------------------------------------------------------------------------------------------

void R7VertexBuffer::ConvertVertices(void* destination, const void* source, int32_t sourceStride,
                                     const R7VertexComponents& sourceComponents, bool normalisation) {
  // Works slot by slot over mNumVerts vertices. The destination is laid out by this object's own
  // mVertexComponents and mVertSize, so a caller must set the new layout first and pass the old
  // one as the source. Bytes that no component covers are not written.
  if (mNumVerts <= 0) return;
  uint8_t* out = static_cast<uint8_t*>(destination);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) {
    const R7VertexComponent& d = mVertexComponents[slot];
    const R7VertexComponent& s = sourceComponents[slot];
    if (d.mType == eVTypeNone) continue;  // nothing to write
    // Equal types are copied without decoding. If the destination has more elements, the extra
    // ones keep what was there: three floats into four copy 12 bytes and leave the last 4.
    if (d.mType == s.mType) {
      // Never more than the source component holds.
      const size_t bytes = static_cast<size_t>(
          std::min(GetVertexComponentSize(d.mType, d.mCount), GetVertexComponentSize(s.mType, s.mCount)));
      for (int32_t v = 0; v < mNumVerts; ++v) {
        std::memcpy(out + static_cast<size_t>(v) * mVertSize + d.mOffset,
                    in + static_cast<size_t>(v) * sourceStride + s.mOffset, bytes);
      }
    } else if (d.mType == eVTypeU8N && d.mCount == 4 && s.mType == eVTypeFloat && s.mCount == 1) {
      // One float becomes the last of four bytes.
      const float scale = normalisation ? 256.0f : 255.0f;
      for (int32_t v = 0; v < mNumVerts; ++v) {
        float f;
        // Copied byte by byte because offset and stride need not keep the float aligned.
        std::memcpy(&f, in + static_cast<size_t>(v) * sourceStride + s.mOffset, 4);
        const float k = f * scale;
        uint8_t* p = out + static_cast<size_t>(v) * mVertSize + d.mOffset;
        p[0] = p[1] = p[2] = 0;
        // The negated test also sends a NaN to 0, which must never reach the integer cast. With
        // 0.5 the result is 127 at scale 255 (127.5 truncated) and 128 at scale 256.
        p[3] = !(k >= 1.0f) ? 0 : (k >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int32_t>(k)));
      }
    } else {
      // The maxima persist from vertex to vertex: a value beyond 1 scales
      // every later vertex of the slot.
      float maxima[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      // Elements the source does not have keep these defaults. Two floats (0.5, 0.25) turned into
      // four U8N without normalisation become 127, 63, 0, 255.
      float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      for (int32_t v = 0; v < mNumVerts; ++v) {
        // The count is capped at 4, the size of the two local arrays; the same holds for the
        // encoding below.
        DecodeVertexComponent(values, maxima, in + static_cast<size_t>(v) * sourceStride + s.mOffset, s.mType,
                              normalisation, std::min<uint32_t>(s.mCount, 4));
        EncodeVertexComponent(out + static_cast<size_t>(v) * mVertSize + d.mOffset, values, d.mType, normalisation,
                              std::min<uint32_t>(d.mCount, 4), maxima);
      }
    }
  }
}

// The old contents go first and mNumVerts stays 0 until the memory exists, so each failing return
// leaves a buffer without vertices.
bool R7VertexBuffer::CreateCpuCopy(int32_t count, int32_t stride, const void* data) {
  ReleaseDeviceBuffer();
  mCpuCopy.Release();
  mState &= ~kState_CpuCopy;
  mNumVerts = 0;
  if (count < 0 || stride < 0) return false;
  const int64_t bytes = static_cast<int64_t>(count) * stride;
  if (bytes > kMaxBytes) return false;
  mVertSize = stride;
  // With no bytes to hold there is no allocation and the flag stays clear, but count and stride
  // are still recorded.
  if (bytes == 0) {
    mNumVerts = count;
    return true;
  }
  if (!mCpuCopy.Allocate(static_cast<size_t>(bytes), 16)) return false;
  if (data) std::memcpy(mCpuCopy.Get(), data, static_cast<size_t>(bytes));
  else std::memset(mCpuCopy.Get(), 0, static_cast<size_t>(bytes));
  mNumVerts = count;
  mState |= kState_CpuCopy;
  return true;
}

// Count, stride, usage and component table must already be in place, because they decide how many
// bytes to move and where they go.
int32_t R7VertexBuffer::SerializeData(MetaStream* stream) {
  if (mNumVerts == 0 || mVertSize == 0) return 1;
  const bool reading = stream->GetMode() == MetaStream::eMode_Read;
  if (mNumVerts < 0 || mVertSize < 0) return 0;
  // Such data waits in the CPU copy, so this path makes no device call to create or lock a buffer.
  const bool keep = reading && mUsage != eResourceUsage_System;
  // The stream's bytes follow the stored layout, while the substitution below overwrites the
  // members. Both are needed for the conversion.
  const R7VertexComponents source = mVertexComponents;
  const int32_t sourceStride = mVertSize;
  const int64_t n = static_cast<int64_t>(mNumVerts) * sourceStride;
  if (reading) {
    // Everything here comes from the file: check it before a byte moves.
    if (n > kMaxBytes || !IsLayoutValid(source, sourceStride)) return 0;
    // Compared before anything is allocated, so a false vertex count cannot cause a large
    // allocation when the stream knows its size.
    const int64_t left = BytesLeft(stream);
    if (left >= 0 && left < n) return 0;
  }

  bool convert = false;
  if (reading && mUsage != eResourceUsage_System) {
    // Before the device exists its table is empty: the stored types stay.
    const bool haveTable = RenderDevice::VertexTypeSubstitution(eVTypeFloat) != eVTypeNone;
    int64_t stride = sourceStride;
    int64_t offsets[kVertexComponentSlots];
    // Kept in 64 bits while they are shifted, so that the range test below sees a wrap or a
    // negative result.
    for (int32_t k = 0; k < kVertexComponentSlots; ++k) offsets[k] = mVertexComponents[k].mOffset;
    for (int32_t k = 0; k < kVertexComponentSlots && haveTable; ++k) {
      const int32_t t = source[k].mType;
      const int32_t substitute = RenderDevice::VertexTypeSubstitution(t);
      if (substitute == t) continue;
      mVertexComponents[k].mType = substitute;
      // Sizes are rounded up to 4 because components are spaced that way. Three S16N take 6 bytes,
      // padded to 8; were they replaced by three floats of 12 bytes, the delta would be 4.
      const int64_t delta = Up4(GetVertexComponentSize(substitute, source[k].mCount)) -
                            Up4(GetVertexComponentSize(t, source[k].mCount));
      for (int32_t j = 0; j < kVertexComponentSlots; ++j) {
        // Compares the stored offsets, not the shifted ones, so the order in which slots are
        // handled does not affect the result.
        if (source[j].mOffset > source[k].mOffset) offsets[j] += delta;
      }
      stride += delta;
      convert = true;
    }
    if (convert) {
      for (int32_t k = 0; k < kVertexComponentSlots; ++k) {
        if (offsets[k] < 0 || offsets[k] > UINT32_MAX) return 0;
        mVertexComponents[k].mOffset = static_cast<uint32_t>(offsets[k]);
      }
      // The converted layout must fit its stride as the stored one did.
      if (stride > INT32_MAX || stride * mNumVerts > kMaxBytes || !IsLayoutValid(mVertexComponents, stride)) return 0;
      mVertSize = static_cast<int32_t>(stride);
    }
  }

  const size_t bytes = static_cast<size_t>(mNumVerts) * static_cast<size_t>(mVertSize);
  void* data = nullptr;
  if (keep) {
    if (!mCpuCopy.Allocate(bytes, 16)) return 3;
    mState |= kState_CpuCopy;
    // Takes a second reference for the time of the transfer. The Release near the end gives back
    // this one, and the owner's stays until UploadCpuCopy.
    data = mCpuCopy.AddRef();
  } else if (reading) {
    if (!Create(mNumVerts, mVertSize, mUsage, nullptr) || !Lock(false)) return 3;
    data = mpLockedData;
  } else {
    if (!Lock(true)) return 1;
    data = mpLockedData;
  }

  uint32_t transferred = 0;
  if (data) {
    if (!reading) {
      transferred = stream->WriteData(data, static_cast<uint32_t>(n));
    } else if (!convert) {
      transferred = stream->ReadData(data, static_cast<uint32_t>(n));
    } else {
      // The stored and converted strides differ, so the file's bytes go to a temporary block
      // first. Exactly n bytes, the stored size, are asked of the stream.
      TempBuffer temp(static_cast<int32_t>(n), 4);
      if (!temp.GetData()) {
        if (keep) mCpuCopy.Release();
        else Unlock();
        return 3;
      }
      transferred = stream->ReadData(temp.GetData(), static_cast<uint32_t>(n));
      // After a short read the missing tail is zeroed, so the conversion never reads uninitialised
      // memory.
      std::memset(static_cast<uint8_t*>(temp.GetData()) + transferred, 0, static_cast<size_t>(n - transferred));
      ConvertVertices(data, temp.GetData(), sourceStride, source, false);
    }
  }

  if (keep) {
    mCpuCopy.Release();
  } else {
    Unlock();
  }
  // A short transfer answers 0 although the vertices that did arrive have been stored.
  return transferred < static_cast<uint64_t>(n) ? 0 : 1;
}

bool R7VertexBuffer::ReadComponent(float* out, int32_t outStride, int32_t count, int32_t slot, bool normalisation) {
  if (slot < 0 || slot >= kVertexComponentSlots) return false;
  const R7VertexComponent& c = mVertexComponents[slot];
  if (c.mType == eVTypeNone || !Lock(true)) return false;
  const uint8_t* data = static_cast<const uint8_t*>(mpLockedData);
  // Entries of out beyond the vertices held are not touched, and a negative count reads nothing.
  const int32_t n = data ? std::min(count, mNumVerts) : 0;
  // Decoding needs somewhere to record its maxima; they are not used here.
  float maxima[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    // outStride is in bytes, not floats: with 16, vertex 2 is written at byte 32.
    float* target = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(i) * outStride);
    DecodeVertexComponent(target, maxima, data + static_cast<size_t>(i) * mVertSize + c.mOffset, c.mType,
                          normalisation, std::min<uint32_t>(c.mCount, 4));
  }
  Unlock();
  return true;
}

void R7VertexBuffer::SetData(const void* bytes) {
  if (mNumVerts < 1 || !Lock(false)) return;
  if (mpLockedData) std::memcpy(mpLockedData, bytes, static_cast<size_t>(mNumVerts) * static_cast<size_t>(mVertSize));
  Unlock();
}

void R7VertexBuffer::CopyVertices(R7VertexBuffer* other, int32_t count) {
  if (!other || count <= 0) return;
  if (!Lock(false)) return;
  if (other->Lock(true)) {
    // Never past the end of either buffer.
    const int64_t wanted = static_cast<int64_t>(count) * mVertSize;
    const int64_t room = std::min(static_cast<int64_t>(mNumVerts) * mVertSize,
                                  static_cast<int64_t>(other->mNumVerts) * other->mVertSize);
    const int64_t bytes = std::min(wanted, room);
    if (mpLockedData && other->mpLockedData && bytes > 0)
      std::memcpy(mpLockedData, other->mpLockedData, static_cast<size_t>(bytes));
    other->Unlock();
  }
  Unlock();
}

// Works only between Lock and Unlock; without locked data the call does nothing. The source must
// hold a full mVertSize bytes.
void R7VertexBuffer::SetVertex(int32_t index, const void* bytes) {
  if (!mpLockedData || index < 0 || index >= mNumVerts) return;
  std::memcpy(static_cast<uint8_t*>(mpLockedData) + static_cast<size_t>(index) * mVertSize, bytes,
              static_cast<size_t>(mVertSize));
}

// False also means that the layout was already the requested one.
bool R7VertexBuffer::ChangeFormat(const R7VertexComponents& components, bool normalisation) {
  if (std::equal(components.begin(), components.end(), mVertexComponents.begin())) return false;
  if (!HasCpuCopy() || mNumVerts <= 0) return false;
  int64_t stride = 0;
  // The new stride is the plain sum of the sizes, so the given offsets must leave no gaps. Three
  // floats and four U8N make 16; putting the second at offset 16 would end at 20 and be refused.
  for (const R7VertexComponent& c : components) stride += GetVertexComponentSize(c.mType, c.mCount);
  if (stride > INT32_MAX || stride * mNumVerts > kMaxBytes || !IsLayoutValid(components, stride)) return false;

  const R7VertexComponents oldComponents = mVertexComponents;
  const int32_t oldStride = mVertSize;
  Lock(false);
  // Set before the conversion, which takes its destination layout from the members; the saved
  // values describe the source and allow a way back.
  mVertexComponents = components;
  mVertSize = static_cast<int32_t>(stride);
  const int32_t bytes = static_cast<int32_t>(stride * mNumVerts);
  TempBuffer temp(bytes, 16);
  if (!temp.GetData()) {
    mVertexComponents = oldComponents;
    mVertSize = oldStride;
    Unlock();
    return false;
  }
  // Clears bytes the conversion may leave unwritten, such as extra elements of a component whose
  // type stays the same.
  std::memset(temp.GetData(), 0, static_cast<size_t>(bytes));
  ConvertVertices(temp.GetData(), mpLockedData, oldStride, oldComponents, normalisation);
  Unlock();
  if (!mCpuCopy.Allocate(static_cast<size_t>(bytes), 16)) {
    mState &= ~kState_CpuCopy;
    return false;
  }
  std::memcpy(mCpuCopy.Get(), temp.GetData(), static_cast<size_t>(bytes));
  return true;
}

int32_t R7VertexBuffer::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  auto* buffer = static_cast<R7VertexBuffer*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (stream->GetMode() == MetaStream::eMode_Write && buffer->mUsage == eResourceUsage_Dynamic)
    return eMetaOpResult_Failed;
  // Only the described members pass here. The vertex bytes go through SerializeData, which depends
  // on these members being loaded first.
  return Meta::SerializeMembers(pObj, d, m, pStream);
}

void MetaBuilder<R7VertexBuffer>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the descriptions outlive this call.
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &R7VertexBuffer::OnSerialize);

  static MetaMemberDescription sMembers[5];
  MetaMemberList<R7VertexBuffer> members(d, sMembers);
  members.Add("mNumVerts", &R7VertexBuffer::mNumVerts);
  members.Add("mVertSize", &R7VertexBuffer::mVertSize);
  members.Add("mFlags", &R7VertexBuffer::mFlags);
  members.Add("mUsage", &R7VertexBuffer::mUsage);
  members.Add("mVertexComponents", &R7VertexBuffer::mVertexComponents);
}
