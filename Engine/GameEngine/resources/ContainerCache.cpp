// ContainerCache: per-thread decoded chunks, shared through implementations.
#include "resources/ContainerCache.h"

#include <new>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "platform/base/ThreadLocalSlot.h"
#include "resources/DataStreamContainer.h"

namespace {

const ThreadLocalSlot& CacheSlot() {
  static const ThreadLocalSlot slot(+[](void* cache) {
    ContainerCache* owned = static_cast<ContainerCache*>(cache);
    // The thread has ended (or the per-thread system shuts down): nobody
    // reads through this cache any more.
    ContainerCache::DestroyDetached(owned);
  });
  return slot;
}

}  // namespace

void* ContainerCacheEntry::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(nullptr, size, "ContainerCacheEntry");
}

void ContainerCacheEntry::operator delete(void* block, size_t size) noexcept {
  PooledBlock::Free(nullptr, block, size);
}

ContainerCache* ContainerCache::GetCurrent() { return static_cast<ContainerCache*>(CacheSlot().Get()); }

ContainerCache* ContainerCache::Create() {
  if (ContainerCache* existing = GetCurrent()) return existing;
  if (!Thread::GetThreadLocalData()) return nullptr;  // nowhere to keep it
  void* storage = MainHeap::Alloc(sizeof(ContainerCache), alignof(ContainerCache));
  if (!storage) return nullptr;
  ContainerCache* cache = new (storage) ContainerCache();
  bool complete = (cache->mpBlock = static_cast<uint8_t*>(MainHeap::Alloc(kEntryCount * kEntryBytes, 32))) != nullptr;
  for (uint32_t i = 0; complete && i < kEntryCount; ++i) {
    ContainerCacheEntry* entry = new ContainerCacheEntry();
    if (!entry) {
      complete = false;
      break;
    }
    entry->mpBuffer = cache->mpBlock + i * kEntryBytes;
    entry->mpCache = cache;
    entry->mbOnList = true;
    cache->mEntries[i] = entry;
    cache->mList.InsertBefore(nullptr, entry);
  }
  if (complete) {
    CacheSlot().Set(cache);
    if (GetCurrent() == cache) return cache;  // a slot without an index keeps nothing
  }
  DestroyDetached(cache);
  return nullptr;
}

void ContainerCache::Destroy() {
  ContainerCache* cache = GetCurrent();
  if (!cache) return;
  CacheSlot().Set(nullptr);
  DestroyDetached(cache);
}

void ContainerCache::DestroyDetached(ContainerCache* cache) {
  if (!cache) return;
  cache->~ContainerCache();
  MainHeap::Free(cache);
}

ContainerCache::~ContainerCache() {
  // Take every entry off the list first: from then on no closing stream
  // touches them, and unregistering each under its implementation's lock
  // waits out any reader copying from it on another thread.
  mLock.Enter();
  for (ContainerCacheEntry* entry : mEntries) {
    if (entry && entry->mbOnList) {
      mList.Remove(entry);
      entry->mbOnList = false;
    }
  }
  mLock.Leave();
  for (ContainerCacheEntry*& entry : mEntries) {
    if (!entry) continue;
    MakeEmpty(entry);
    delete entry;
    entry = nullptr;
  }
  MainHeap::Free(mpBlock);
}

// The entry is off the list, so only its taker changes its fields.
void ContainerCache::MakeEmpty(ContainerCacheEntry* entry) {
  DataStreamContainerImpl* impl = entry->mpImpl;
  if (!impl) return;
  impl->mLock.Enter();
  const int32_t index = entry->mChunkIndex;
  if (index >= 0 && index < impl->mCacheEntries.GetSize() && impl->mCacheEntries[index] == entry)
    impl->mCacheEntries[index] = nullptr;
  impl->mLock.Leave();
  entry->mpImpl = nullptr;
  entry->mChunkIndex = -1;
  PtrRefCountHook(impl, -1);
}

ContainerCacheEntry* ContainerCache::Acquire(DataStreamContainerImpl* impl, int32_t chunkIndex) {
  mLock.Enter();
  ContainerCacheEntry* entry = mList.GetHead();
  if (entry) {
    mList.Remove(entry);
    entry->mbOnList = false;
  }
  mLock.Leave();
  if (!entry) return nullptr;
  MakeEmpty(entry);
  PtrRefCountHook(impl, 1);
  entry->mpImpl = impl;
  entry->mChunkIndex = chunkIndex;
  return entry;
}

void ContainerCache::Release(ContainerCacheEntry* entry) {
  DataStreamContainerImpl* impl = entry->mpImpl;
  if (!impl) {
    Discard(entry);
    return;
  }
  bool surplus = false;
  impl->mLock.Enter();
  const int32_t index = entry->mChunkIndex;
  if (index < 0 || index >= impl->mCacheEntries.GetSize() || impl->mCacheEntries[index] != nullptr)
    surplus = true;  // another thread decoded the same chunk first
  else
    impl->mCacheEntries[index] = entry;
  mLock.Enter();
  if (surplus) {
    entry->mpImpl = nullptr;
    entry->mChunkIndex = -1;
    mList.InsertBefore(mList.GetHead(), entry);
  } else {
    mList.InsertBefore(nullptr, entry);
  }
  entry->mbOnList = true;
  mLock.Leave();
  impl->mLock.Leave();
  if (surplus) PtrRefCountHook(impl, -1);
}

void ContainerCache::Discard(ContainerCacheEntry* entry) {
  DataStreamContainerImpl* impl = entry->mpImpl;
  entry->mpImpl = nullptr;
  entry->mChunkIndex = -1;
  mLock.Enter();
  mList.InsertBefore(mList.GetHead(), entry);
  entry->mbOnList = true;
  mLock.Leave();
  if (impl) PtrRefCountHook(impl, -1);
}

void ContainerCache::Touch(ContainerCacheEntry* entry) {
  mLock.Enter();
  if (entry->mbOnList && entry != mList.GetTail()) {
    mList.Remove(entry);
    mList.InsertBefore(nullptr, entry);
  }
  mLock.Leave();
}

bool ContainerCache::Forget(ContainerCacheEntry* entry, DataStreamContainerImpl* impl) {
  bool forgotten = false;
  mLock.Enter();
  // An entry off the list is being taken by its owner, who unregisters it.
  if (entry->mbOnList && entry->mpImpl == impl) {
    entry->mpImpl = nullptr;
    entry->mChunkIndex = -1;
    mList.Remove(entry);
    mList.InsertBefore(mList.GetHead(), entry);
    forgotten = true;
  }
  mLock.Leave();
  return forgotten;
}

uint32_t ContainerCache::GetListedCount() {
  mLock.Enter();
  const uint32_t count = static_cast<uint32_t>(mList.GetCount());
  mLock.Leave();
  return count;
}
