// RenderFrameUpdateList: the uploads one frame slot carries to the device
// before its frame is drawn, in a fixed order, each record made in the slot's
// heap and never freed singly.
//
// A record is unlinked as it is handled, so a slot whose uploads failed (the
// device out of memory) and that comes back to be submitted again continues
// with the records not yet done. Destroying a resource drops every record
// that names it (RemoveResource).
//
// Texture updates run first: kind 0 asks for optional mips, kind 1 for mips
// (after stamping the request), kind 2 for every surface; after the frame is
// drawn the texture update counter moves on and each texture updated here
// continues streaming (kinds 0, 1) or finishes its read (kind 2). A texture
// the frame samples has its read finished when an effect binds it.
//
// Buffer fills and parameter uploads carry staging memory the main thread
// filled: from the slot's heap, or from job memory when larger than half a
// heap page; the job-memory blocks are freed when the record is handled or
// dropped.
//
// Gradient fills make the toon ramp textures (R7Texture::CreateToonGradient)
// after the callbacks; a ramp that cannot be made is not a failed upload.
//
// Ownership: constructed in its slot's LinearHeap, destroyed by rewinding it.
// Threads: the main thread while the slot is being filled, the render thread
// while it executes; the slot hand-over orders the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Color.h"
#include "render/device/CountedList.h"

class LinearHeap;
class R7EffectParameterBuffer;
class R7IndexBuffer;
class R7RenderResource;
class R7VertexArray;
class R7VertexBuffer;
class R7Texture;

class RenderFrameUpdateList {
 public:
  // The work of a callback record, called on the thread that executes the
  // slot with (argument, object); false is a failed upload. Its own kind,
  // not a FunctionBase: those belong to the main thread and answer nothing.
  class Function {
   public:
    Function() = default;
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;
    virtual ~Function() = default;
    virtual bool Call(void* argument, R7RenderResource* object) = 0;
  };
  using Callback = bool (*)(void* argument, R7RenderResource* object);
  // A plain function as a function object.
  class PlainFunction final : public Function {
   public:
    explicit PlainFunction(Callback function) : mpFunction(function) {}
    bool Call(void* argument, R7RenderResource* object) override { return !mpFunction || mpFunction(argument, object); }
    Callback mpFunction;
  };

  // A record that owns its function object deletes it once the call is done
  // for good (not when a failed call stays queued to run again), and when
  // the record is dropped unrun (RemoveResource, DropAll).
  struct CallbackRecord {
    CallbackRecord* mpPrev = nullptr;
    CallbackRecord* mpNext = nullptr;
    R7RenderResource* mpObject = nullptr;
    Function* mpFunction = nullptr;
    void* mpArgument = nullptr;
    bool mbOwnsFunction = false;
  };
  struct ResourceUpdateRecord {
    ResourceUpdateRecord* mpPrev = nullptr;
    ResourceUpdateRecord* mpNext = nullptr;
    R7Texture* mpTexture = nullptr;
    int32_t mKind = 0;                                        // 0 optional mips, 1 mips, 2 all surfaces
    float mArgument = 0.0f;                                   // mip levels
  };
  // A ramp of `mSteps` bands from the start to the end colour.
  struct GradientFillRecord {
    GradientFillRecord* mpPrev = nullptr;
    GradientFillRecord* mpNext = nullptr;
    R7Texture* mpTexture = nullptr;
    Color mStart;
    Color mEnd;
    int32_t mSteps = 0;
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
  struct VertexBufferCreateRecord {
    VertexBufferCreateRecord* mpPrev = nullptr;
    VertexBufferCreateRecord* mpNext = nullptr;
    R7VertexBuffer* mpBuffer = nullptr;
  };
  struct IndexBufferCreateRecord {
    IndexBufferCreateRecord* mpPrev = nullptr;
    IndexBufferCreateRecord* mpNext = nullptr;
    R7IndexBuffer* mpBuffer = nullptr;
  };
  // A fill of a vertex buffer (mIndex false) or of 16-bit indices (mIndex true).
  struct BufferFillRecord {
    BufferFillRecord* mpPrev = nullptr;
    BufferFillRecord* mpNext = nullptr;
    R7RenderResource* mpBuffer = nullptr;
    R7VertexArray* mpRelease = nullptr;   // whose effect data goes when the buffer is made again
    int32_t mCount = 0;
    int32_t mStride = 0;
    int32_t mUsage = 0;
    StagingBuffer mStaging;
  };
  template <class T>
  using List = CountedList<T>;

  static constexpr int32_t kParameterBufferTypeCount = 14;   // the buffer ids of the parameter catalogue
  static constexpr size_t kUploadAlignment = 16;

  explicit RenderFrameUpdateList(LinearHeap* heap);
  ~RenderFrameUpdateList();                                      // frees job-memory staging still queued
  RenderFrameUpdateList(const RenderFrameUpdateList&) = delete;
  RenderFrameUpdateList& operator=(const RenderFrameUpdateList&) = delete;

  // --- Main thread, while the frame is filled ----------------------------------------------
  // Null without memory; an owned function object is then deleted at once.
  CallbackRecord* QueueCallback(R7RenderResource* object, Function* function, void* argument, bool ownsFunction);
  // Nothing without stream data; decided from the flag the texture publishes,
  // as the render thread may be streaming it while this frame is filled.
  void QueueUpdate(R7Texture* texture, int32_t kind, float argument);
  void RemoveResourceUpdate(R7RenderResource* resource);      // drop its texture updates only
  void KeepAlive(R7RenderResource* resource);
  bool QueueGradientFill(R7Texture* texture, const Color& start, const Color& end, int32_t steps);  // false: no memory
  // Staging of count x stride bytes (the buffer's own when 0), alignment 16;
  // null for a null buffer or without memory.
  void* QueueVertexBufferFill(R7VertexBuffer* buffer, R7VertexArray* release, int32_t count, int32_t stride,
                              int32_t usage);
  void* QueueIndexBufferFill(R7IndexBuffer* buffer, R7VertexArray* release, int32_t count, int32_t usage);
  void QueueVertexBufferCreate(R7VertexBuffer* buffer);         // only a buffer whose CPU copy holds data
  void QueueIndexBufferCreate(R7IndexBuffer* buffer);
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

  int32_t GetPendingCount() const {
    return mUpdates.mCount + mCallbacks.mCount + mKept.mCount + mGradientFills.mCount + mParameterUploads.mCount +
           mVertexCreates.mCount + mIndexCreates.mCount + mVertexFills.mCount + mIndexFills.mCount;
  }
  int32_t GetUpdateCount() const { return mUpdates.mCount; }
  int32_t GetCallbackCount() const { return mCallbacks.mCount; }
  int32_t GetGradientFillCount() const { return mGradientFills.mCount; }
  uint32_t GetTotalBytes() const { return mTotalBytes; }
  uint32_t GetVertexIndexBytes() const { return mVertexIndexBytes; }
  uint32_t GetParameterBytes() const { return mParameterBytes; }
  uint32_t GetParameterBytes(int32_t bufferType) const {       // 0 outside the buffer ids
    return bufferType >= 0 && bufferType < kParameterBufferTypeCount ? mParameterBytesByType[bufferType] : 0;
  }

 private:
  BufferFillRecord* QueueFill(List<BufferFillRecord>& list, R7RenderResource* buffer, R7VertexArray* release,
                              int32_t count, int32_t stride, int32_t usage);
  bool ExecuteVertexBufferFill(BufferFillRecord* record);
  bool ExecuteIndexBufferFill(BufferFillRecord* record);
  bool HandleFailure(uint32_t tallies[2]);                      // true: stop, the record stays queued
  static void ReleaseFunction(CallbackRecord* record);         // deletes an owned function object

  LinearHeap* mpHeap;
  List<ResourceUpdateRecord> mUpdates;
  List<ResourceUpdateRecord> mUpdatesDone;                    // run after the frame is drawn
  List<CallbackRecord> mCallbacks;
  List<KeepRecord> mKept;
  List<GradientFillRecord> mGradientFills;
  List<ParameterUploadRecord> mParameterUploads;
  size_t mStagingThreshold;                                   // larger staging comes from job memory
  List<VertexBufferCreateRecord> mVertexCreates;
  List<IndexBufferCreateRecord> mIndexCreates;
  List<BufferFillRecord> mVertexFills;
  List<BufferFillRecord> mIndexFills;
  uint32_t mTotalBytes = 0;
  uint32_t mVertexIndexBytes = 0;
  uint32_t mParameterBytes = 0;
  uint32_t mParameterBytesByType[kParameterBufferTypeCount] = {};
};
