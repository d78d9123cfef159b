// RenderFrameUpdateList: the uploads one frame slot carries to the device
// before its frame is drawn, in a fixed order, each record made in the slot's
// heap and never freed singly.
//
// A record is unlinked as it is handled, so a slot whose uploads failed (the
// device out of memory) and that comes back to be submitted again continues
// with the records not yet done. Destroying a resource drops every record
// that names it (RemoveResource).
//
// Provisional: of the record kinds only callbacks and kept resources exist;
// texture updates and gradient fills come with the texture streaming,
// parameter uploads with the parameter buffers, and buffer fills and
// creations with the vertex and index buffers.
//
// Ownership: constructed in its slot's LinearHeap, destroyed by rewinding it.
// Threads: the main thread while the slot is being filled, the render thread
// while it executes; the slot hand-over orders the two.
#pragma once

#include <cstddef>
#include <cstdint>

class LinearHeap;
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
  template <class T>
  struct List {
    int32_t mCount = 0;
    T* mpHead = nullptr;
    T* mpTail = nullptr;
    void Append(T* r);
    void Unlink(T* r);
  };

  explicit RenderFrameUpdateList(LinearHeap* heap);

  // --- Main thread, while the frame is filled ----------------------------------------------
  CallbackRecord* QueueCallback(R7RenderResource* object, Callback function, void* argument);  // null: no memory
  void KeepAlive(R7RenderResource* resource);
  void RemoveResource(R7RenderResource* resource);            // drop every record naming it

  // --- Thread that executes the slot ---------------------------------------------------------
  bool Execute(uint32_t tallies[2], uint64_t stamp);          // false: a record failed; the rest stay queued
  void PostExecute(uint64_t stamp);
  static void TakeFailureTallies(uint32_t tallies[2]);        // the caller's thread: read and clear both
  void DropAll();                                             // forget every queued record

  int32_t GetPendingCount() const { return mCallbacks.mCount + mKept.mCount; }
  uint32_t GetTotalBytes() const { return mTotalBytes; }

 private:
  LinearHeap* mpHeap;
  List<CallbackRecord> mCallbacks;
  List<KeepRecord> mKept;
  uint32_t mTotalBytes = 0;
};

template <class T>
void RenderFrameUpdateList::List<T>::Append(T* r) {
  r->mpPrev = mpTail;
  r->mpNext = nullptr;
  (mpTail ? mpTail->mpNext : mpHead) = r;
  mpTail = r;
  ++mCount;
}

template <class T>
void RenderFrameUpdateList::List<T>::Unlink(T* r) {
  (r->mpPrev ? r->mpPrev->mpNext : mpHead) = r->mpNext;
  (r->mpNext ? r->mpNext->mpPrev : mpTail) = r->mpPrev;
  r->mpPrev = r->mpNext = nullptr;
  --mCount;
}
