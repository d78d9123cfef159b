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
// continues streaming (kinds 0, 1) or finishes its read (kind 2).
//
// Provisional: gradient fills, parameter uploads, buffer fills and buffer
// creations are not records yet; they come with the toon ramps, the
// parameter buffers and the vertex and index buffers.
//
// Ownership: constructed in its slot's LinearHeap, destroyed by rewinding it.
// Threads: the main thread while the slot is being filled, the render thread
// while it executes; the slot hand-over orders the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/device/CountedList.h"

class LinearHeap;
class R7RenderResource;
class R7Texture;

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
  struct ResourceUpdateRecord {
    ResourceUpdateRecord* mpPrev = nullptr;
    ResourceUpdateRecord* mpNext = nullptr;
    R7Texture* mpTexture = nullptr;
    int32_t mKind = 0;                                        // 0 optional mips, 1 mips, 2 all surfaces
    float mArgument = 0.0f;                                   // mip levels
  };
  struct KeepRecord {
    KeepRecord* mpPrev = nullptr;
    KeepRecord* mpNext = nullptr;
    R7RenderResource* mpResource = nullptr;
  };
  template <class T>
  using List = CountedList<T>;

  explicit RenderFrameUpdateList(LinearHeap* heap);

  // --- Main thread, while the frame is filled ----------------------------------------------
  CallbackRecord* QueueCallback(R7RenderResource* object, Callback function, void* argument);  // null: no memory
  void QueueUpdate(R7Texture* texture, int32_t kind, float argument);  // nothing without stream data
  void RemoveResourceUpdate(R7RenderResource* resource);      // drop its texture updates only
  void KeepAlive(R7RenderResource* resource);
  void RemoveResource(R7RenderResource* resource);            // drop every record naming it

  // --- Thread that executes the slot ---------------------------------------------------------
  bool Execute(uint32_t tallies[2], uint64_t stamp);          // false: a record failed; the rest stay queued
  void PostExecute(uint64_t stamp);
  static void TakeFailureTallies(uint32_t tallies[2]);        // the caller's thread: read and clear both
  void DropAll();                                             // forget every queued record

  int32_t GetPendingCount() const { return mUpdates.mCount + mCallbacks.mCount + mKept.mCount; }
  int32_t GetUpdateCount() const { return mUpdates.mCount; }
  uint32_t GetTotalBytes() const { return mTotalBytes; }

 private:
  LinearHeap* mpHeap;
  List<ResourceUpdateRecord> mUpdates;
  List<ResourceUpdateRecord> mUpdatesDone;                    // run after the frame is drawn
  List<CallbackRecord> mCallbacks;
  List<KeepRecord> mKept;
  uint32_t mTotalBytes = 0;
};
