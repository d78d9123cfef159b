// ContainerCache: one thread's small cache of decoded container chunks, so
// that small reads of a container stream do not decode the same chunk again.
//
// A cache is 10 entries of 64 KiB (one block) and a recently-used list of the
// entries not in use, least recently used at the head. An entry that holds a
// chunk is also registered in its container implementation's entry array,
// where reads on any thread find it (DataStream_Container::Read). Entries are
// taken for decoding with Acquire and handed back with Release (the chunk is
// good) or Discard (the decode failed or was abandoned).
//
// Ownership: each thread owns its cache, kept in a thread-local slot: made by
// Create (or on a thread's first container read), freed by Destroy or, when
// the thread ends, by the slot's destroy callback. An entry holding a chunk
// holds a reference to that chunk's implementation.
// Threads: Acquire, Release, Discard and Destroy run on the owning thread;
// other threads reach the entries through implementations. The cache lock
// guards the list and the fields of every entry on it; an entry off the list
// belongs to the thread that took it. Lock order: an implementation's lock
// before a cache's lock; nothing takes an implementation's lock while holding
// a cache's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/LinkedList.h"
#include "core/CriticalSection.h"

class DataStreamContainerImpl;
class ContainerCache;

struct ContainerCacheEntry : public ListNode<ContainerCacheEntry, 0> {
  static void* operator new(size_t size) noexcept;           // "ContainerCacheEntry" pool block
  static void operator delete(void* block, size_t size) noexcept;

  uint8_t* mpBuffer = nullptr;                 // kEntryBytes of decoded data
  ContainerCache* mpCache = nullptr;           // owning cache
  DataStreamContainerImpl* mpImpl = nullptr;   // counted reference while it holds a chunk
  int32_t mChunkIndex = -1;                    // -1: empty
  bool mbOnList = false;                       // on the cache's list (not in use)
};

class ContainerCache {
 public:
  static constexpr uint32_t kEntryCount = 10;
  static constexpr uint32_t kEntryBytes = 0x10000;  // the largest chunk a container may have

  static ContainerCache* Create();             // the calling thread's cache, made when it has none; null on failure
  static void Destroy();                       // frees the calling thread's cache, if any
  static ContainerCache* GetCurrent();         // the calling thread's cache or null
  static void DestroyDetached(ContainerCache* cache);  // frees a cache no thread reads through any more

  // Takes the least recently used entry off the list, drops whatever chunk it
  // held, and makes it hold `chunkIndex` of `impl` (not yet registered). Null
  // when every entry is in use.
  ContainerCacheEntry* Acquire(DataStreamContainerImpl* impl, int32_t chunkIndex);
  void Release(ContainerCacheEntry* entry);    // registers its chunk (or drops a surplus copy); back on the list
  void Discard(ContainerCacheEntry* entry);    // drops its chunk; back at the head of the list
  void Touch(ContainerCacheEntry* entry);      // a hit: to the tail when on the list (any thread)
  // Unregisters a listed entry from `impl` (its last stream closed) and moves
  // it to the head; the caller holds impl's lock, has cleared impl's slot, and
  // drops the entry's reference to impl (after unlocking) when this answers
  // true. An entry being taken answers false: its taker lets go. Any thread.
  bool Forget(ContainerCacheEntry* entry, DataStreamContainerImpl* impl);

  uint32_t GetListedCount();                   // entries on the list (tests)

 private:
  ContainerCache() = default;
  ~ContainerCache();
  void MakeEmpty(ContainerCacheEntry* entry);  // unregisters the entry's chunk; entry off the list

  uint8_t* mpBlock = nullptr;                  // kEntryCount × kEntryBytes, alignment 32
  ContainerCacheEntry* mEntries[kEntryCount] = {};
  LinkedList<ContainerCacheEntry, 0> mList;    // entries not in use; least recently used first
  CriticalSection mLock;                       // guards mList and listed entries
};
