// R7EffectParameterBuffer: storage of effect parameter buffers.
#include "render/device/R7EffectParameterBuffer.h"

#include <cstring>

#include "core/MainHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"

R7EffectParameterBuffer_Default::~R7EffectParameterBuffer_Default() { Free(); }

bool R7EffectParameterBuffer_Default::Allocate(size_t bytes) {
  Free();
  if (bytes == 0) return false;
  mpStorage = static_cast<float*>(MainHeap::Alloc(bytes, kStorageAlignment));
  if (!mpStorage) return false;
  // A buffer drawn before its first upload reads zeros, never stale heap bytes.
  std::memset(mpStorage, 0, bytes);
  mStorageBytes = bytes;
  return true;
}

void R7EffectParameterBuffer_Default::Free() {
  MainHeap::Free(mpStorage);
  mpStorage = nullptr;
  mStorageBytes = 0;
}

bool R7EffectParameterBuffer_Default::Write(uint32_t byteOffset, uint32_t bytes, const void* source) {
  if (!mpStorage || !source || byteOffset >= mStorageBytes) return false;
  // Staging sized by the caller may run past the buffer (an offset meant for
  // a larger buffer); only the part that fits is copied.
  const size_t room = mStorageBytes - byteOffset;
  const size_t count = bytes < room ? bytes : room;
  std::memcpy(reinterpret_cast<uint8_t*>(mpStorage) + byteOffset, source, count);
  return true;
}

R7EffectParameterBuffer::R7EffectParameterBuffer() { SetMemoryCategory(eMemory_EffectParameter); }

bool R7EffectParameterBuffer::Allocate(int32_t floats, int32_t tag) {
  Free();
  mCapacity = 0;
  if (floats <= 0) return false;
  // Whole four-float registers: the device uploads registers, never part of one.
  const size_t rounded = (static_cast<size_t>(floats) + 3) & ~size_t(3);
  if (!R7EffectParameterBuffer_Default::Allocate(rounded * sizeof(float))) return false;
  mCapacity = static_cast<int32_t>(rounded);
  mTag = tag;
  return true;
}

int32_t R7EffectParameterBuffer::AllocateForId(int32_t id, int32_t tag) {
  const int32_t size = IsEffectParameter(id) ? GetEffectParameterIdInfo(id).mSize : 0;
  if (size > 0) Allocate(size, tag);
  return size;
}

int32_t R7EffectParameterBuffer::AllocateForMask(const EffectParameterMask& mask,
                                                 int32_t offsets[kEffectBufferParameterCount], int32_t tag) {
  const int32_t total = EffectParameterTable::ComputeOffsets(0, mask, offsets);
  Allocate(total, tag);
  return total;
}
