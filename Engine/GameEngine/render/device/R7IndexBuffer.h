// R7IndexBuffer: a block of 16-bit (format 101) or 32-bit (format 102)
// indices and the device buffer that holds them.
//
// As with vertex buffers, a loaded buffer keeps a CPU copy in job memory
// until the render thread creates its device buffer (UploadCpuCopy). Reading
// checks what the file says: a format other than 101 or 102, a negative
// count, more bytes than the stream holds or a short read fail the load.
//
// Ownership: the owner destroys it through R7RenderResource::Destroy.
// Threads: loading on any loading thread (CPU copy only); device creation,
// locks and uploads on the thread that owns the device.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7RenderResource.h"

class MetaMemberDescription;
class MetaStream;

class R7IndexBuffer : public R7RenderResource {
 public:
  static constexpr int32_t kFormat16 = 101;               // D3DFMT_INDEX16
  static constexpr int32_t kFormat32 = 102;               // D3DFMT_INDEX32
  static constexpr uint32_t kState_CpuCopy = 1u;
  static constexpr int64_t kMaxBytes = 0x7FFFFFFF;

  R7IndexBuffer();                                        // format 101, everything else 0; "Static Mesh"
  ~R7IndexBuffer() override;                              // releases the device buffer, frees the CPU copy
  // A Dynamic buffer lives in the default pool, which a reset requires
  // empty: it drops its device buffer; its next fill makes it again.
  void ReleaseDeviceObjects() override;

  bool Create(int32_t count, int32_t format, int32_t usage, const void* data);  // count 0: nothing made, true
  bool Lock(bool readOnly);                               // never creates; nests
  bool Unlock();
  bool UploadCpuCopy();
  // Holds count indices of the format in a CPU copy (as a load leaves them),
  // without a device: tools build buffers to write this way. False for a bad
  // count or format, or without memory (the buffer is then empty).
  bool CreateCpuCopy(int32_t count, int32_t format, const void* data);
  int32_t SerializeData(MetaStream* stream);              // 1 done, 0 failed or short, 3 no memory
  int32_t GetIndex(int32_t index) const;                  // from locked data; 0 outside it
  void SetIndex(int32_t index, int32_t value);            // into locked data

  void* GetLockedData() const { return mpLockedData; }
  IDirect3DIndexBuffer9* GetDeviceBuffer() const { return mpDeviceBuffer; }
  bool HasCpuCopy() const { return (mState & kState_CpuCopy) != 0; }  // the data-ready flag
  int32_t GetIndexSize() const { return mIndexSize; }     // 2 or 4; 0 before Create or a load
  int32_t GetLockCount() const { return mLockCount; }

  // Meta-operation 74: the member serialiser's answer.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  int32_t mFormat = kFormat16;
  int32_t mNumIndicies = 0;
  Flags mFlags;                                           // the owner's; not read here
  int32_t mUsage = 0;                                     // eResourceUsage

 private:
  void ReleaseDeviceBuffer();

  IDirect3DIndexBuffer9* mpDeviceBuffer = nullptr;
  int32_t mLockCount = 0;
  int32_t mIndexSize = 0;
  JobMemoryBuffer mCpuCopy;
  void* mpLockedData = nullptr;
  uint32_t mState = 0;
};

template <> struct MetaTypeName<R7IndexBuffer> { static constexpr MetaName kName{"R7IndexBuffer"}; };

// Members mFormat, mNumIndicies, mFlags, mUsage; id 74.
template <> struct MetaBuilder<R7IndexBuffer> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
