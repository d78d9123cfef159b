// SharedParameterBlockCache: one uploaded copy of each distinct material,
// texture-transform and outline parameter block. Mesh instances with equal
// parameters hold a counted reference to the same slot of a large
// R7EffectParameterBuffer instead of a buffer each, so equal contents cost
// one upload and the draw binds a shared buffer at an offset.
//
// Three pools, in order material (BufferMaterial, 36 floats), texture
// (BufferTexture, 24) and outline (BufferOutline, 12). A pool is a list of
// pages of 256 slots, each page one parameter buffer; entries are found by
// the 32-bit FNV-1 hash of the key bytes (140, 96 or 44), and every slot keeps
// its key bytes so that two keys with the same hash never share a slot: a
// colliding key takes a slot of its own.
//
// A slot is written once, by the upload queued in the frame that created it,
// and never rewritten while referenced; a slot whose last reference goes is
// free for reuse. Pages live until Destroy.
//
// Ownership: one global cache, made at render-system start-up by Create and
// freed at engine shutdown by Destroy (page buffers are destroyed deferred).
// Threads: main thread only; the render thread only reads the page buffers
// through the frames that bind them. Nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "render/device/CountedList.h"
#include "render/device/MaterialParameters.h"

class EffectParameterTable;
class R7EffectParameterBuffer;
class RenderFrameUpdateList;

class SharedParameterBlockCache {
 public:
  static constexpr int32_t kSlotsPerPage = 256;
  static constexpr int32_t kPoolCount = 3;
  enum PoolIndex : int32_t { ePool_Material = 0, ePool_Texture = 1, ePool_Outline = 2 };

  // A user's reference to a slot: {page id, slot index}; {-1, -1} is none.
  struct Handle {
    int16_t mPageId = -1;
    int16_t mSlot = -1;
    bool IsNone() const { return mPageId == -1 && mSlot == -1; }
  };

  static SharedParameterBlockCache* Get();                        // null before Create and after Destroy
  static bool Create();                                           // false: no memory (or already made)
  static void Destroy();                                          // destroys every page; Get answers null

  // Moves the handle's reference to the entry of the key (creating and
  // uploading it through `updates` when new) and binds the entry's page
  // buffer to the table's id at the slot's offset (a table lacking the id, or
  // none, is left alone). False when no entry could be had (no memory, no
  // update list for a new entry): the handle is then none.
  bool AcquireMaterial(Handle& handle, EffectParameterTable* table, RenderFrameUpdateList* updates,
                       const MaterialDescription& description);
  bool AcquireTexture(Handle& handle, EffectParameterTable* table, RenderFrameUpdateList* updates,
                      const TextureParameterBlock& block);
  bool AcquireOutline(Handle& handle, EffectParameterTable* table, RenderFrameUpdateList* updates,
                      const OutlineParameterBlock& block);
  // Drops the handle's reference (a handle naming no live slot only becomes
  // none); the handle is none afterwards.
  void ReleaseMaterial(Handle& handle) { Release(mPools[ePool_Material], handle); }
  void ReleaseTexture(Handle& handle) { Release(mPools[ePool_Texture], handle); }
  void ReleaseOutline(Handle& handle) { Release(mPools[ePool_Outline], handle); }

  // FNV-1 from 0: for every byte, hash = (hash x 16777619) xor byte.
  static uint32_t HashKey(const void* key, size_t bytes);

  // --- Inspection (tests and statistics) ------------------------------------------------------
  int32_t GetPageCount(int32_t pool) const;                       // 0 for a pool out of range
  int32_t GetReferenceCount(int32_t pool, Handle handle) const;   // 0 for a handle naming no slot
  R7EffectParameterBuffer* GetPageBuffer(int32_t pool, int32_t pageId) const;  // null when no such page

 private:
  struct Page {
    Page* mpPrev = nullptr;
    Page* mpNext = nullptr;
    R7EffectParameterBuffer* mpBuffer = nullptr;
    int32_t mNextFree[kSlotsPerPage];
    int32_t mRefCount[kSlotsPerPage];
    uint32_t mHash[kSlotsPerPage];
    uint8_t* mpKeys = nullptr;                                    // kSlotsPerPage x the pool's key size
    int32_t mFreeHead = 0;
    int16_t mPageId = 0;
  };
  struct Entry {
    Page* mpPage;
    int32_t mSlot;
  };
  struct Pool {
    CountedList<Page> mPages;
    std::multimap<uint32_t, Entry> mKeys;                         // equal hashes keep one entry per key
    uint16_t mNextPageId = 0;
    int32_t mParameterId = 0;
    int32_t mBlockFloats = 0;
    int32_t mKeyBytes = 0;
  };
  using FillFunction = void (*)(float* destination, const void* key);

  SharedParameterBlockCache();
  ~SharedParameterBlockCache();

  bool Acquire(Pool& pool, Handle& handle, EffectParameterTable* table, RenderFrameUpdateList* updates,
               const void* key, FillFunction fill);
  void Release(Pool& pool, Handle& handle);
  Page* NewPage(Pool& pool);
  Page* FindPage(const Pool& pool, int32_t pageId) const;
  static void FreeSlot(Pool& pool, Page* page, int32_t slot);
  static void DeletePage(Page* page);

  Pool mPools[kPoolCount];
};
