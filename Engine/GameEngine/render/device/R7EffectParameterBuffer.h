// R7EffectParameterBuffer_Default and R7EffectParameterBuffer: render
// resources that own the float storage of one or more effect parameter
// buffers, one after another (table entries then point into it at their
// offsets).
//
// The storage is written only through the frame's update list
// (RenderFrameUpdateList::QueueParameterUpload, copied by Write on the thread
// that executes the frame), so frames in flight never see a half-written
// buffer; the device upload reads it in place. A write is clamped to the
// storage: bytes that would fall past its end are not copied.
//
// A parameter buffer owns no device object: releasing and restoring device
// objects around a reset does nothing.
//
// Ownership: created by its owner, destroyed through R7RenderResource::Destroy
// (deleted once no frame in flight uses it). Threads: Allocate on the main
// thread before the buffer is bound; Write and reads on the thread that
// executes frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderResource.h"

class R7EffectParameterBuffer_Default : public R7RenderResource {
 public:
  static constexpr size_t kStorageAlignment = 32;

  R7EffectParameterBuffer_Default() = default;
  ~R7EffectParameterBuffer_Default() override;                    // frees the storage

  bool Allocate(size_t bytes);                                    // replaces the storage; false: none (0 or no memory)
  void Free();
  // Copies bytes from source to the storage at byteOffset, clamped to the
  // storage; false when nothing could be written.
  bool Write(uint32_t byteOffset, uint32_t bytes, const void* source);

  float* GetStorage() const { return mpStorage; }
  size_t GetStorageBytes() const { return mStorageBytes; }

 protected:
  float* mpStorage = nullptr;
  size_t mStorageBytes = 0;                                       // so that a write cannot pass the end
};

class R7EffectParameterBuffer : public R7EffectParameterBuffer_Default {
 public:
  R7EffectParameterBuffer();                                      // empty, category "Effect Parameter"

  bool Allocate(int32_t floats, int32_t tag);                     // rounded up to whole registers; false for <= 0
  int32_t AllocateForId(int32_t id, int32_t tag);                 // the id's size (nothing for a sampler)
  // Offsets of the mask's buffer ids one after another from 0, and storage
  // for all of them; answers the total in floats.
  int32_t AllocateForMask(const EffectParameterMask& mask, int32_t offsets[kEffectBufferParameterCount], int32_t tag);

  int32_t GetTag() const { return mTag; }
  int32_t GetCapacity() const { return mCapacity; }               // floats, a multiple of 4

 private:
  int32_t mTag = 0;
  int32_t mCapacity = 0;
};
