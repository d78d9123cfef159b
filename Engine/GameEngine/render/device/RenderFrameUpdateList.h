// RenderFrameUpdateList: the uploads one frame slot carries to the device
// before its frame is drawn, in a fixed order, each record made in the slot's
// heap and never freed singly.
//
// A record is unlinked as it is handled, so a slot whose uploads failed (the
// device out of memory) and that comes back to be submitted again continues
// with the records not yet done. Destroying a resource drops every record
// that names it (RemoveResource).
//
// Staging memory of an upload comes from the slot's heap when it is small
// (at most half a page), else from job memory, which is released as the
// record is handled or dropped.
//
// Provisional: of the record kinds only callbacks, kept resources and
// parameter uploads exist; texture updates and gradient fills come with the
// texture streaming, and buffer fills and creations with the vertex and
// index buffers.
//
// Ownership: constructed in its slot's LinearHeap, destroyed by rewinding it.
// Threads: the main thread while the slot is being filled, the render thread
// while it executes; the slot hand-over orders the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/device/CountedList.h"

class LinearHeap;
class R7EffectParameterBuffer;
class R7RenderResource;

class RenderFrameUpdateList {
 public:
  // Called on the thread that executes the slot; false is a failed upload.
  using Callback = bool (*)(void* argument, R7RenderResource* object);

  struct CallbackRecord {
    CallbackRecord* mpPrev = nullptr;
    CallbackRecord* mpNext = nullptr;
    R7RenderResource* mpObject = nullptr;
    Callback mpFunction = nullptr;
    void* mpArgument = nullptr;
  };
  struct KeepRecord {
    KeepRecord* mpPrev = nullptr;
    KeepRecord* mpNext = nullptr;
    R7RenderResource* mpResource = nullptr;
  };
  struct StagingBuffer {
    void* mpData = nullptr;
    bool mbFromJobMemory = false;
  };
  // Bytes to copy into a parameter buffer before the frame draws.
  struct ParameterUploadRecord {
    ParameterUploadRecord* mpPrev = nullptr;
    ParameterUploadRecord* mpNext = nullptr;
    R7EffectParameterBuffer* mpBuffer = nullptr;
    StagingBuffer mStaging;
    uint32_t mOffset = 0;                                     // bytes into the buffer's storage
    uint32_t mBytes = 0;
  };
  template <class T>
  using List = CountedList<T>;
  static constexpr int32_t kParameterBufferTypeCount = 14;   // the buffer ids of the parameter catalogue
  static constexpr size_t kUploadAlignment = 16;

  explicit RenderFrameUpdateList(LinearHeap* heap);

  // --- Main thread, while the frame is filled ----------------------------------------------
  CallbackRecord* QueueCallback(R7RenderResource* object, Callback function, void* argument);  // null: no memory
  void KeepAlive(R7RenderResource* resource);
  // Staging memory of `bytes` for the caller to fill; its bytes are copied
  // into `buffer` at `offset` before the frame draws. bufferType is the
  // buffer id (counted per id) or -1. Null: no memory.
  void* QueueParameterUpload(R7EffectParameterBuffer* buffer, uint32_t offset, uint32_t bytes, int32_t bufferType);
  bool AllocStaging(StagingBuffer& staging, size_t size, size_t alignment);  // false: no memory
  static void ReleaseStaging(StagingBuffer& staging);          // frees job memory; clears the pointer
  void RemoveResource(R7RenderResource* resource);            // drop every record naming it

  // --- Thread that executes the slot ---------------------------------------------------------
  bool Execute(uint32_t tallies[2], uint64_t stamp);          // false: a record failed; the rest stay queued
  void PostExecute(uint64_t stamp);
  static void TakeFailureTallies(uint32_t tallies[2]);        // the caller's thread: read and clear both
  void DropAll();                                             // forget every queued record

  int32_t GetPendingCount() const { return mCallbacks.mCount + mKept.mCount + mParameterUploads.mCount; }
  uint32_t GetTotalBytes() const { return mTotalBytes; }
  uint32_t GetParameterBytes() const { return mParameterBytes; }
  uint32_t GetParameterBytes(int32_t bufferType) const {       // 0 outside the buffer ids
    return bufferType >= 0 && bufferType < kParameterBufferTypeCount ? mParameterBytesByType[bufferType] : 0;
  }

 private:
  LinearHeap* mpHeap;
  List<CallbackRecord> mCallbacks;
  List<KeepRecord> mKept;
  List<ParameterUploadRecord> mParameterUploads;
  size_t mStagingThreshold;                                   // larger staging comes from job memory
  uint32_t mTotalBytes = 0;
  uint32_t mParameterBytes = 0;
  uint32_t mParameterBytesByType[kParameterBufferTypeCount] = {};
};
