// LinearHeap: a chain of large pages with a bump pointer, for objects that all
// go away together (one render frame, one thread's open events).
//
// Memory is never freed block by block: ReleaseObjects rewinds the heap to its
// first page and keeps the pages for reuse, so a frame that needs no more than
// the previous one makes no main-heap call. Nested contexts are save points:
// PopContext rewinds to where PushContext was called. Objects that need their
// destructor run are made with NewObject; they are destroyed, newest first,
// when their context is popped or the heap is rewound.
// Ownership: the heap owns its pages (main heap, alignment 32, the heap's tag)
// and the objects made with NewObject; plain Alloc blocks need no release.
// Threads: not synchronised; one thread at a time (a frame's heap is handed to
// the render thread through its queue). Failure answers null; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/AllocType.h"

class LinearHeap {
 public:
  // The header of an object that needs destruction; linked into its context.
  struct ObjWrapperBase {
    virtual ~ObjWrapperBase() = default;
    ObjWrapperBase* mpNext = nullptr;
  };

  template <typename T>
  struct ObjWrapper : ObjWrapperBase {
    template <typename... Args>
    explicit ObjWrapper(Args&&... args) : mObject(std::forward<Args>(args)...) {}
    T mObject;
  };

  // A page: this 32-byte header, then the data area (so it keeps the 32-byte alignment).
  struct alignas(32) Page {
    size_t mDataSize;   // bytes in the data area
    int32_t mNumber;    // the page count when it was made
    Page* mpNext;       // next page of the chain
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  };
  static constexpr size_t kPageHeaderSize = 32;
  static constexpr size_t kPageAlignment = 32;

  explicit LinearHeap(size_t pageSize = 0x80000, AllocType tag = eErrorAlloc);  // no pages yet
  ~LinearHeap();                                          // FreeAll
  LinearHeap(const LinearHeap&) = delete;
  LinearHeap& operator=(const LinearHeap&) = delete;

  // --- Allocation -----------------------------------------------------------------
  void* Alloc(size_t size, size_t alignment);            // block in the current or a later page; null on failure
  template <typename T, typename... Args>
  T* NewObject(Args&&... args);                           // a T destroyed when its context goes; null on failure

  // --- Save points and release ----------------------------------------------------
  bool PushContext();                                     // new save point; false when no memory
  void PopContext();                                      // destroy its objects, rewind; never pops the root
  void ReleaseObjects();                                  // pop all, destroy root objects, rewind to the first page
  void FreeAll();                                         // ReleaseObjects, then free every page
  void FreeFirstPage();                                   // unlink and free the first page
  Page* AllocatePage(size_t size);                        // an unlinked page of max(size, page size) bytes, or null

  // --- Queries ---------------------------------------------------------------------
  int32_t GetFirstPageNumber() const;                     // -1 without pages
  int32_t FindPageNumber(const void* p) const;            // number of the page holding p, or -1
  size_t GetRemainingInCurrentPage() const;               // the page size when there is no current page
  int32_t GetPageCount() const { return mPageCount; }
  size_t GetTotalSize() const { return mTotalSize; }      // data bytes of the pages added
  size_t GetPageSize() const { return mPageSize; }        // minimum data size of a page

 private:
  struct Context {
    ObjWrapperBase* mpObjects;  // newest first
    int32_t mObjectCount;
    Page* mpSavedPage;
    size_t mSavedOffset;
    Context* mpParent;          // null for the root
  };

  void* AllocSlow(size_t size, size_t alignment);  // any alignment; walks and adds pages
  void DestroyObjects(Context& context);
  void Register(ObjWrapperBase* wrapper);

  Context* mpCurrentContext;
  Context mRootContext;
  Page* mpFirstPage = nullptr;
  Page* mpCurrentPage = nullptr;
  size_t mOffset = 0;           // in the current page's data area
  int32_t mPageCount = 0;       // also the number of the next page
  size_t mTotalSize = 0;
  size_t mPageSize;
  AllocType mTag;
};

// Within the current page and for power-of-two alignments up to 32 (the data
// area's own), an allocation is a round, a compare and an add.
inline void* LinearHeap::Alloc(size_t size, size_t alignment) {
  Page* page = mpCurrentPage;
  if (page && alignment - 1 < kPageAlignment && (alignment & (alignment - 1)) == 0) {
    const size_t offset = (mOffset + alignment - 1) & ~(alignment - 1);
    if (offset <= page->mDataSize && size <= page->mDataSize - offset) {
      mOffset = offset + size;
      return page->Data() + offset;
    }
  }
  return AllocSlow(size, alignment);
}

template <typename T, typename... Args>
T* LinearHeap::NewObject(Args&&... args) {
  void* memory = Alloc(sizeof(ObjWrapper<T>), alignof(ObjWrapper<T>));
  if (!memory) return nullptr;
  auto* wrapper = new (memory) ObjWrapper<T>(std::forward<Args>(args)...);
  Register(wrapper);
  return &wrapper->mObject;
}
