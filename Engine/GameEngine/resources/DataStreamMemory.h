// DataStreamMemory: a growable stream in memory, kept in pages of a fixed
// power-of-two size so that growing never moves bytes already written. Meta
// streams write their sections into it, container reads can keep a whole file
// in it, archives rebuild their name pages in it.
//
// Pages come from job memory (mode 0), the main heap (mode 1) or the shared
// MemoryStreamPagePool of 512 KiB pages (mode 2, whatever page size was asked
// for). The size is one past the highest byte written. Bytes inside the size
// that were never written read as zeros, whether their page exists or not.
//
// Ownership: the stream owns its pages and returns each to where it came from
// when destroyed. The page pool is process-wide.
// Threads: one thread at a time per stream; the page pool is locked, since
// memory streams are made and destroyed on loader, stream and main threads.
#pragma once

#include "resources/DataStream.h"

enum MemoryStreamAllocMode : int32_t {
  eMemoryStreamAlloc_JobMemory = 0,    // pages of the page size from job memory
  eMemoryStreamAlloc_MainHeap = 1,     // pages of the page size from the main heap
  eMemoryStreamAlloc_SharedPages = 2,  // 512 KiB pages from MemoryStreamPagePool
};

// The process-wide list of free 512 KiB pages of mode-2 memory streams.
class MemoryStreamPagePool {
 public:
  static constexpr uint64_t kPageSize = 0x80000;  // 524,288 bytes

  static void* Alloc();                    // a free page, else a new one from the main heap; null on failure
  static void Free(void* page);            // back to the front of the list
  static uint64_t Release(uint64_t bytes); // frees pages until `bytes` are released or none is left; the bytes freed
  static void ReleaseAll();                // frees every free page (shutdown)
  static uint32_t GetFreePageCount();      // pages waiting in the list
};

class DataStreamMemory : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStreamMemory")
  // pageSize must be a power of two (mode 2 always uses kPageSize).
  DataStreamMemory(const ResourceAddress& address, uint64_t pageSize, MemoryStreamAllocMode mode);
  ~DataStreamMemory() override;

  bool Read(DataStreamOp& op) override;              // up to the size; unwritten bytes read as 0
  bool Write(DataStreamOp& op) override;             // grows; false when a page cannot be had
  void GetInfo(DataStreamInfo& info) override;       // size, class 3
  bool CopyToStream(DataStreamCopyOp& op) override;  // page by page, up to the size
  bool Truncate(uint64_t newSize) override { return false; }

  uint64_t GetPageSize() const { return mPageSize; }
  MemoryStreamAllocMode GetAllocMode() const { return mMode; }
  uint64_t GetPageCount() const;                     // pages allocated so far

 private:
  bool GrowTable(uint64_t lastIndex);                // table holds lastIndex; false when it cannot
  void ClearExisting(uint64_t from, uint64_t to);    // zeros [from, to) in the pages that exist
  void* AllocPage();
  void FreePage(void* page);

  void** mpPages = nullptr;      // page table; null entries were never written
  uint64_t mTableCapacity = 0;   // entries in the table
  MemoryStreamAllocMode mMode;
  bool mbJobMemoryPages;         // mode 0 with job memory present at construction
  uint64_t mPageSize;            // power of two
  uint32_t mPageShift;           // log2 of the page size
  uint64_t mSize = 0;            // one past the highest byte written
};

// A new, empty memory stream; null for an unknown mode or a page size of 0 or
// above 2 GiB. A page size that is not a power of two is rounded up to one.
// `mode` is a MemoryStreamAllocMode.
Ptr<DataStream> CreateMemoryStream(const ResourceAddress& address, uint64_t pageSize, int32_t mode);
Ptr<DataStream> CreateMemoryStream(const Symbol& name, uint64_t pageSize, int32_t mode);  // "memory" scheme

// A full copy of `stream` in a mode-2 memory stream under the stream's
// address; a DataStreamNull for an empty stream; null when the copy failed or
// fell short (a partial copy is never handed out as the whole).
Ptr<DataStream> LoadStreamIntoMemory(const Ptr<DataStream>& stream);
