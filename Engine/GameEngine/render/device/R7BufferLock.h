// R7BufferLock: the nested lock shared by vertex and index buffers.
//
// A buffer whose data still sits in its CPU copy hands out a reference to
// that copy on every lock; otherwise only the first lock of a nest maps the
// device buffer and only the last unlock unmaps it, and an empty buffer
// counts nothing. The buffer keeps the state; these functions move it.
//
// Threads: the thread that owns the device, one at a time.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "platform/base/JobMemory.h"

namespace R7BufferLock {

// mapDevice(void** locked) maps the device buffer (making it first where the
// buffer's usage asks) and answers false on failure; it runs only for the
// outermost lock of a buffer without a CPU copy.
template <class MapDevice>
bool Lock(bool hasCpuCopy, JobMemoryBuffer& cpuCopy, int32_t count, int32_t& lockCount, void*& lockedData,
          MapDevice&& mapDevice) {
  if (hasCpuCopy) {
    ++lockCount;
    lockedData = cpuCopy.AddRef();
    return true;
  }
  if (count == 0) return true;
  if (lockCount > 0) {
    ++lockCount;
    return true;
  }
  void* locked = nullptr;
  if (!mapDevice(&locked) || !locked) return false;
  lockCount = 1;
  lockedData = locked;
  return true;
}

template <class DeviceBuffer>
bool Unlock(bool hasCpuCopy, JobMemoryBuffer& cpuCopy, int32_t count, int32_t& lockCount, void*& lockedData,
            DeviceBuffer* deviceBuffer) {
  if (hasCpuCopy) {
    if (lockCount > 0) {
      --lockCount;
      cpuCopy.Release();
    }
    lockedData = nullptr;
    return true;
  }
  if (count == 0 || lockCount == 0) return true;
  if (lockCount == 1) {
    if (!deviceBuffer || FAILED(deviceBuffer->Unlock())) return false;
    lockCount = 0;
    lockedData = nullptr;
    return true;
  }
  --lockCount;
  return false;
}

}  // namespace R7BufferLock
