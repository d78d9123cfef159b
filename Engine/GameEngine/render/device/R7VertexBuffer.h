// R7VertexBuffer: a block of vertices of one fixed layout (13 components, one
// per attribute slot) and the device buffer that holds them.
//
// The data lives in one of two places: a CPU copy in job memory, while a
// loaded buffer waits for the render thread to create its device buffer
// (UploadCpuCopy, queued on the frame's upload list), or the device buffer
// itself. Loading converts component types the device cannot read into ones
// it can (the device's vertex type substitution), growing the stride.
//
// Usage selects the device pool and lock flags: Static (managed pool, or the
// default pool on a 9Ex device), Dynamic (default pool, write-only, locked
// with DISCARD so refilling never waits; released before a device reset and
// made again by the next lock), System (system memory).
//
// Layouts read from files are checked before any byte moves: sizes in 64
// bits, every present component with 1 to 4 elements inside the stride, and
// no more bytes than the stream holds; a layout that fails answers 0.
//
// Ownership: the owner (a mesh, dynamic draw data, static resources) destroys
// it through R7RenderResource::Destroy; the CPU copy is shared by reference
// count with its locks. Threads: loading on any loading thread (it touches
// only the CPU copy, except System buffers); device creation, device locks
// and uploads on the thread that owns the device. One thread at a time.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7VertexComponent.h"

class MetaMemberDescription;
class MetaStream;

class R7VertexBuffer : public R7RenderResource {
 public:
  static constexpr uint32_t kState_CpuCopy = 1u;          // the CPU copy holds the data
  static constexpr int64_t kMaxBytes = 0x7FFFFFFF;        // largest vertex data accepted

  R7VertexBuffer();                                       // empty, usage Static, category "Static Mesh"
  ~R7VertexBuffer() override;                             // releases the device buffer, frees the CPU copy
  void ReleaseDeviceObjects() override;                   // Dynamic buffers drop their device buffer

  // --- Layout -----------------------------------------------------------------------------------
  int32_t SetComponent(int32_t slot, uint32_t offset, uint32_t count, int32_t type);  // answers the bytes
  void CopyComponents(const R7VertexBuffer& other);
  const R7VertexComponent& GetComponent(int32_t slot) const { return mVertexComponents[slot]; }

  // --- Device buffer (thread that owns the device) -----------------------------------------------------
  bool Create(int32_t count, int32_t stride, int32_t usage, const void* data);  // count 0: nothing made, true
  bool Lock(bool readOnly);                               // nests; true when locked now
  bool Unlock();                                          // true when no longer locked
  bool UploadCpuCopy();                                   // the CPU copy into a new device buffer
  // Holds count vertices of stride bytes in a CPU copy (as a load leaves
  // them), without a device: tools build buffers to write this way. The
  // layout is set with SetComponent. False for bad sizes or without memory
  // (the buffer is then empty).
  bool CreateCpuCopy(int32_t count, int32_t stride, const void* data);
  void* GetLockedData() const { return mpLockedData; }
  IDirect3DVertexBuffer9* GetDeviceBuffer() const { return mpDeviceBuffer; }
  bool HasCpuCopy() const { return (mState & kState_CpuCopy) != 0; }  // the data-ready flag
  int32_t GetLockCount() const { return mLockCount; }

  // --- Data ------------------------------------------------------------------------------------------
  int32_t SerializeData(MetaStream* stream);              // 1 done, 0 failed or short, 3 no memory
  bool ReadComponent(float* out, int32_t outStride, int32_t count, int32_t slot, bool normalisation);
  void ConvertVertices(void* destination, const void* source, int32_t sourceStride,
                       const R7VertexComponents& sourceComponents, bool normalisation);
  void SetData(const void* bytes);                        // every vertex, through a lock
  void CopyVertices(R7VertexBuffer* other, int32_t count);
  void SetVertex(int32_t index, const void* bytes);       // into locked data
  bool ChangeFormat(const R7VertexComponents& components, bool normalisation);  // CPU copy only

  // True when every present component has 1 to 4 elements and lies inside the stride.
  static bool IsLayoutValid(const R7VertexComponents& components, int64_t stride);

  // Meta-operation 74: refuses (0) to write a Dynamic buffer, whose data lives on the device only.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  R7VertexComponents mVertexComponents;                   // per attribute slot
  int32_t mNumVerts = 0;
  int32_t mVertSize = 0;                                  // bytes per vertex, the stride
  int32_t mUsage = 0;                                     // eResourceUsage: 0 Static, 1 Dynamic, 2 System
  Flags mFlags;                                           // the owner's; not read here

 private:
  bool CreateDeviceBuffer(uint64_t bytes);                // pool and usage by mUsage; counts a failure
  void ReleaseDeviceBuffer();

  IDirect3DVertexBuffer9* mpDeviceBuffer = nullptr;
  JobMemoryBuffer mCpuCopy;
  void* mpLockedData = nullptr;
  uint32_t mState = 0;
  int32_t mLockCount = 0;
};

template <> struct MetaTypeName<R7VertexBuffer> { static constexpr MetaName kName{"R7VertexBuffer"}; };

// Members mNumVerts, mVertSize, mFlags, mUsage, mVertexComponents; id 74.
template <> struct MetaBuilder<R7VertexBuffer> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
