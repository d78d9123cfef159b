/*
 * Turns a parameter block into a counted slot in a page buffer. The three typed Acquire calls pick
 * a pool and a fill function, and the shared Acquire drops the old reference, searches by hash and
 * then by key bytes, and on a miss takes a free slot and queues its upload. Each page threads its
 * free slots into a chain through mNextFree, while the pool's map leads from a hash to the slots
 * in use. Release undoes this: at zero references the slot leaves the map and rejoins the chain.
 * Create must run before Get gives a cache.
 */
#include "render/device/SharedParameterBlockCache.h"

#include <cstring>
#include <new>

#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/RenderFrameUpdateList.h"

namespace {

SharedParameterBlockCache* gCache = nullptr;

constexpr int16_t kNoPageId = -1;                                // also the page id a handle of none carries

// These adapters restore the key type that Acquire erases to void*. The cast holds because each
// typed Acquire call pairs its pool, its key type and its fill function; a mixed pairing would
// read the key with the wrong layout.
void FillMaterial(float* destination, const void* key) {
  FillMaterialParameters(destination, *static_cast<const MaterialDescription*>(key));
}
void FillTexture(float* destination, const void* key) {
  CopyTextureParameters(destination, *static_cast<const TextureParameterBlock*>(key));
}
void FillOutline(float* destination, const void* key) {
  CopyOutlineParameters(destination, *static_cast<const OutlineParameterBlock*>(key));
}

}  // namespace

// --- Life ------------------------------------------------------------------------------------------

SharedParameterBlockCache* SharedParameterBlockCache::Get() { return gCache; }

// A second call leaves the existing cache and its references untouched and answers false, so false
// alone does not mean that there is no cache.
bool SharedParameterBlockCache::Create() {
  if (gCache) return false;
  gCache = new (std::nothrow) SharedParameterBlockCache;
  return gCache != nullptr;
}

void SharedParameterBlockCache::Destroy() {
  delete gCache;
  gCache = nullptr;
}

SharedParameterBlockCache::SharedParameterBlockCache() {
  // The three arrays run in PoolIndex order, since mPools is indexed by those values elsewhere. A
  // new pool needs an entry in each of them.
  const int32_t ids[kPoolCount] = {BufferMaterial, BufferTexture, BufferOutline};
  const int32_t floats[kPoolCount] = {kMaterialBufferFloats, kTextureBufferFloats, kOutlineBufferFloats};
  // Keys are hashed and compared as raw bytes over the full struct, so values that compare equal
  // but differ in bits, such as 0.0f and -0.0f, make separate entries.
  const int32_t keyBytes[kPoolCount] = {sizeof(MaterialDescription), sizeof(TextureParameterBlock),
                                        sizeof(OutlineParameterBlock)};
  for (int32_t i = 0; i < kPoolCount; ++i) {
    mPools[i].mParameterId = ids[i];
    mPools[i].mBlockFloats = floats[i];
    mPools[i].mKeyBytes = keyBytes[i];
  }
}

SharedParameterBlockCache::~SharedParameterBlockCache() {
  for (Pool& pool : mPools) {
    while (Page* page = pool.mPages.PopFront()) DeletePage(page);
    // The entries still point at the pages just deleted, so they are dropped with them.
    pool.mKeys.clear();
  }
}

// --- Acquire and release ---------------------------------------------------------------------------

bool SharedParameterBlockCache::AcquireMaterial(Handle& handle, EffectParameterTable* table,
                                                RenderFrameUpdateList* updates,
                                                const MaterialDescription& description) {
  return Acquire(mPools[ePool_Material], handle, table, updates, &description, &FillMaterial);
}

bool SharedParameterBlockCache::AcquireTexture(Handle& handle, EffectParameterTable* table,
                                               RenderFrameUpdateList* updates, const TextureParameterBlock& block) {
  return Acquire(mPools[ePool_Texture], handle, table, updates, &block, &FillTexture);
}

bool SharedParameterBlockCache::AcquireOutline(Handle& handle, EffectParameterTable* table,
                                               RenderFrameUpdateList* updates, const OutlineParameterBlock& block) {
  return Acquire(mPools[ePool_Outline], handle, table, updates, &block, &FillOutline);
}

// Unsigned arithmetic wraps at 32 bits. For the bytes 1, 2 the hash goes 0, then 1, then 16777619
// xor 2 = 16777617.
uint32_t SharedParameterBlockCache::HashKey(const void* key, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(key);
  uint32_t hash = 0;
  for (size_t i = 0; i < bytes; ++i) hash = (hash * 16777619u) ^ p[i];
  return hash;
}

// If the handle held the last reference, its entry is gone before the search starts, so even an
// unchanged key then takes the new-slot path and needs `updates`.
bool SharedParameterBlockCache::Acquire(Pool& pool, Handle& handle, EffectParameterTable* table,
                                        RenderFrameUpdateList* updates, const void* key, FillFunction fill) {
  // Releasing first lets a changed key move the reference instead of leaking it.
  Release(pool, handle);
  const uint32_t hash = HashKey(key, static_cast<size_t>(pool.mKeyBytes));

  // The hash only narrows the search: a slot is shared when its key bytes
  // are equal, so a colliding key never draws with another's parameters.
  Page* page = nullptr;
  int32_t slot = -1;
  const auto range = pool.mKeys.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    // Keys lie back to back by slot: with 96-byte texture keys, slot 3 starts at byte 288.
    const uint8_t* stored = it->second.mpPage->mpKeys + static_cast<size_t>(it->second.mSlot) * pool.mKeyBytes;
    if (std::memcmp(stored, key, static_cast<size_t>(pool.mKeyBytes)) == 0) {
      page = it->second.mpPage;
      slot = it->second.mSlot;
      break;
    }
  }

  if (!page) {
    // A new slot is useless unless its upload can be queued: it is never written again.
    if (!updates) return false;
    // Pages are tried in list order, so gaps in earlier pages fill up before a new page is made.
    for (Page* p = pool.mPages.mpHead; p; p = p->mpNext) {
      if (p->mFreeHead != -1) {
        page = p;
        break;
      }
    }
    if (!page && !(page = NewPage(pool))) return false;
    // The slot is only read here. It leaves the free chain after the upload is queued, so a
    // refusal needs nothing undone.
    slot = page->mFreeHead;
    const uint32_t blockBytes = static_cast<uint32_t>(pool.mBlockFloats) * 4u;
    void* staging = updates->QueueParameterUpload(page->mpBuffer, static_cast<uint32_t>(slot) * blockBytes,
                                                  blockBytes, pool.mParameterId);
    if (!staging) return false;                                   // the slot stays free
    page->mFreeHead = page->mNextFree[slot];
    page->mNextFree[slot] = -1;
    // FreeSlot looks the map entry up by this saved hash, without hashing the key again.
    page->mHash[slot] = hash;
    std::memcpy(page->mpKeys + static_cast<size_t>(slot) * pool.mKeyBytes, key,
                static_cast<size_t>(pool.mKeyBytes));
    pool.mKeys.emplace(hash, Entry{page, slot});
    // The material block has a padding float its conversion leaves alone:
    // staging starts zeroed so that no stale frame memory reaches the buffer.
    std::memset(staging, 0, blockBytes);
    fill(static_cast<float*>(staging), key);
  }

  // A slot just created goes from 0 to 1, a shared one from n to n + 1; both paths meet here so
  // that the count covers every handle.
  ++page->mRefCount[slot];
  handle.mPageId = page->mPageId;
  handle.mSlot = static_cast<int16_t>(slot);
  // This offset counts floats, while the upload offset above counts bytes: slot 2 of the material
  // pool is float 72 here and byte 288 there.
  if (table) table->SetBuffer(pool.mParameterId, page->mpBuffer, slot * pool.mBlockFloats);
  return true;
}

void SharedParameterBlockCache::Release(Pool& pool, Handle& handle) {
  Page* page = handle.IsNone() ? nullptr : FindPage(pool, handle.mPageId);
  const int32_t slot = handle.mSlot;
  // A stale or foreign handle must not push a free slot on the chain twice.
  if (page && slot >= 0 && slot < kSlotsPerPage && page->mRefCount[slot] > 0) {
    if (--page->mRefCount[slot] == 0) FreeSlot(pool, page, slot);
  }
  handle = Handle();
}

void SharedParameterBlockCache::FreeSlot(Pool& pool, Page* page, int32_t slot) {
  // Colliding keys share a hash, so the entry to erase is picked by page and slot; erasing by hash
  // alone would drop other live entries too.
  const auto range = pool.mKeys.equal_range(page->mHash[slot]);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.mpPage == page && it->second.mSlot == slot) {
      pool.mKeys.erase(it);
      break;
    }
  }
  page->mHash[slot] = 0;
  // The freed slot becomes the head of the chain, so it is the next one this page hands out.
  page->mNextFree[slot] = page->mFreeHead;
  page->mFreeHead = slot;
}

// --- Pages -----------------------------------------------------------------------------------------

SharedParameterBlockCache::Page* SharedParameterBlockCache::NewPage(Pool& pool) {
  // The 16-bit id -1 is a handle's "none": a pool never grows into it.
  if (static_cast<int16_t>(pool.mNextPageId) == kNoPageId) return nullptr;
  Page* page = new (std::nothrow) Page;
  if (!page) return nullptr;
  page->mpKeys = new (std::nothrow) uint8_t[static_cast<size_t>(kSlotsPerPage) * pool.mKeyBytes];
  page->mpBuffer = new (std::nothrow) R7EffectParameterBuffer;
  // The size is in floats, 256 x 36 = 9216 for a material page. Any of the three failures drops
  // the half-built page before it has joined the list or used up an id.
  if (!page->mpKeys || !page->mpBuffer || !page->mpBuffer->Allocate(kSlotsPerPage * pool.mBlockFloats, -1)) {
    DeletePage(page);
    return nullptr;
  }
  for (int32_t i = 0; i < kSlotsPerPage; ++i) {
    // Chains the slots 0, 1, ... 255, with -1 as the end.
    page->mNextFree[i] = i + 1 < kSlotsPerPage ? i + 1 : -1;
    page->mRefCount[i] = 0;
    page->mHash[i] = 0;
  }
  page->mFreeHead = 0;
  // Ids above 32767 turn negative in 16 bits but stay distinct: 32768 becomes -32768 and 65534
  // becomes -2.
  page->mPageId = static_cast<int16_t>(pool.mNextPageId++);
  pool.mPages.Append(page);
  return page;
}

SharedParameterBlockCache::Page* SharedParameterBlockCache::FindPage(const Pool& pool, int32_t pageId) const {
  for (Page* page = pool.mPages.mpHead; page; page = page->mpNext) {
    if (page->mPageId == pageId) return page;
  }
  return nullptr;
}

// The page must already be off the pool's list, or never have been on it, because nothing here
// unlinks it.
void SharedParameterBlockCache::DeletePage(Page* page) {
  // Frames in flight may still bind the buffer: it goes once they are done.
  R7RenderResource::Destroy(page->mpBuffer);
  delete[] page->mpKeys;
  delete page;
}

// --- Inspection ------------------------------------------------------------------------------------

int32_t SharedParameterBlockCache::GetPageCount(int32_t pool) const {
  return pool >= 0 && pool < kPoolCount ? mPools[pool].mPages.mCount : 0;
}

// A valid but free slot also answers 0, so 0 does not tell a free slot from a missing page.
int32_t SharedParameterBlockCache::GetReferenceCount(int32_t pool, Handle handle) const {
  if (pool < 0 || pool >= kPoolCount || handle.mSlot < 0 || handle.mSlot >= kSlotsPerPage) return 0;
  const Page* page = FindPage(mPools[pool], handle.mPageId);
  return page ? page->mRefCount[handle.mSlot] : 0;
}

R7EffectParameterBuffer* SharedParameterBlockCache::GetPageBuffer(int32_t pool, int32_t pageId) const {
  if (pool < 0 || pool >= kPoolCount) return nullptr;
  const Page* page = FindPage(mPools[pool], pageId);
  return page ? page->mpBuffer : nullptr;
}
