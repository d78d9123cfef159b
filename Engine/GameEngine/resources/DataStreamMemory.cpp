// DataStreamMemory: the paged memory stream, its page pool and its factories.
#include "resources/DataStreamMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "core/MainHeap.h"
#include "platform/base/JobMemory.h"
#include "resources/DataStreamNull.h"

namespace {

constexpr uint64_t kMaxPageSize = 0x80000000ull;  // 2 GiB: one page is one allocation
constexpr uint64_t kFirstTableCapacity = 8;
// The page table never grows past this many entries (a 128 MiB table): a
// write at an absurd offset fails instead of asking for an absurd table.
constexpr uint64_t kMaxTableCapacity = 1ull << 24;
constexpr size_t kPageAlignment = 32;

// Zeros written in place of pages that were never written.
alignas(64) const uint8_t kZeros[0x10000] = {};

// The free-page list: each free page holds the next one in its first word.
// Locked because mode-2 streams live on loader, stream and main threads alike.
std::mutex sPoolLock;
void* sPoolHead = nullptr;
uint32_t sPoolCount = 0;

}  // namespace

// --- MemoryStreamPagePool ------------------------------------------------------------------

void* MemoryStreamPagePool::Alloc() {
  {
    std::lock_guard<std::mutex> lock(sPoolLock);
    if (void* page = sPoolHead) {
      sPoolHead = *static_cast<void**>(page);
      --sPoolCount;
      return page;
    }
  }
  return MainHeap::Alloc(kPageSize, kPageAlignment);
}

void MemoryStreamPagePool::Free(void* page) {
  if (!page) return;
  std::lock_guard<std::mutex> lock(sPoolLock);
  *static_cast<void**>(page) = sPoolHead;
  sPoolHead = page;
  ++sPoolCount;
}

uint64_t MemoryStreamPagePool::Release(uint64_t bytes) {
  uint64_t released = 0;
  while (released < bytes) {
    void* page;
    {
      std::lock_guard<std::mutex> lock(sPoolLock);
      page = sPoolHead;
      if (!page) break;
      sPoolHead = *static_cast<void**>(page);
      --sPoolCount;
    }
    MainHeap::Free(page);
    released += kPageSize;
  }
  return released;
}

void MemoryStreamPagePool::ReleaseAll() {
  void* page;
  {
    std::lock_guard<std::mutex> lock(sPoolLock);
    page = sPoolHead;
    sPoolHead = nullptr;
    sPoolCount = 0;
  }
  while (page) {
    void* next = *static_cast<void**>(page);
    MainHeap::Free(page);
    page = next;
  }
}

uint32_t MemoryStreamPagePool::GetFreePageCount() {
  std::lock_guard<std::mutex> lock(sPoolLock);
  return sPoolCount;
}

// --- DataStreamMemory ---------------------------------------------------------------------------

DataStreamMemory::DataStreamMemory(const ResourceAddress& address, uint64_t pageSize, MemoryStreamAllocMode mode)
    : DataStream(address),
      mMode(mode),
      mbJobMemoryPages(mode == eMemoryStreamAlloc_JobMemory && JobMemory::Get() != nullptr),
      mPageSize(mode == eMemoryStreamAlloc_SharedPages ? MemoryStreamPagePool::kPageSize : pageSize),
      mPageShift(static_cast<uint32_t>(std::countr_zero(mPageSize))) {}

DataStreamMemory::~DataStreamMemory() {
  for (uint64_t i = 0; i < mTableCapacity; ++i) FreePage(mpPages[i]);
  MainHeap::Free(mpPages);
}

// Mode 0 pages come from job memory; a program without job memory (tools,
// tests) gets them from the main heap. The choice is made once per stream.
void* DataStreamMemory::AllocPage() {
  if (mMode == eMemoryStreamAlloc_SharedPages) return MemoryStreamPagePool::Alloc();
  if (mbJobMemoryPages) return JobMemory::Alloc(mPageSize, kPageAlignment);
  return MainHeap::Alloc(mPageSize, kPageAlignment);
}

void DataStreamMemory::FreePage(void* page) {
  if (!page) return;
  if (mMode == eMemoryStreamAlloc_SharedPages)
    MemoryStreamPagePool::Free(page);
  else if (mbJobMemoryPages)
    JobMemory::Free(page);
  else
    MainHeap::Free(page);
}

uint64_t DataStreamMemory::GetPageCount() const {
  uint64_t count = 0;
  for (uint64_t i = 0; i < mTableCapacity; ++i) count += mpPages[i] != nullptr;
  return count;
}

bool DataStreamMemory::GrowTable(uint64_t lastIndex) {
  if (lastIndex < mTableCapacity) return true;
  uint64_t capacity = mTableCapacity ? mTableCapacity : kFirstTableCapacity;
  if (lastIndex >= kMaxTableCapacity) return false;
  while (capacity <= lastIndex) capacity *= 2;
  void** table = static_cast<void**>(MainHeap::Alloc(capacity * sizeof(void*), alignof(void*)));
  if (!table) return false;
  if (mTableCapacity) std::memcpy(table, mpPages, mTableCapacity * sizeof(void*));
  std::memset(table + mTableCapacity, 0, (capacity - mTableCapacity) * sizeof(void*));
  MainHeap::Free(mpPages);
  mpPages = table;
  mTableCapacity = capacity;
  return true;
}

bool DataStreamMemory::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  if (op.mOffset >= mSize) return true;
  const uint64_t total = std::min<uint64_t>(op.mSize, mSize - op.mOffset);
  uint8_t* out = static_cast<uint8_t*>(op.mpBuffer);
  uint64_t offset = op.mOffset;
  uint64_t left = total;
  while (left > 0) {
    const uint64_t index = offset >> mPageShift;
    const uint64_t inPage = offset & (mPageSize - 1);
    const uint64_t n = std::min(mPageSize - inPage, left);
    const uint8_t* page = index < mTableCapacity ? static_cast<const uint8_t*>(mpPages[index]) : nullptr;
    if (page)
      std::memcpy(out, page + inPage, n);
    else
      std::memset(out, 0, n);  // never written: zeros, not whatever the caller's buffer held
    out += n;
    offset += n;
    left -= n;
  }
  op.mProcessed = static_cast<uint32_t>(total);
  return true;
}

bool DataStreamMemory::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  if (op.mSize == 0) return true;
  if (op.mOffset > UINT64_MAX - op.mSize) return false;
  const uint64_t end = op.mOffset + op.mSize;
  if (!GrowTable((end - 1) >> mPageShift)) return false;

  // Bytes of a page at or past the size may hold anything; every byte below
  // the size was written or is zero. A write past the size first clears the
  // gap in the pages that exist (a page that does not exist reads as zeros).
  // A page is cleared only where that keeps this true, not in full: a small
  // stream in large pages costs what it writes.
  const uint64_t oldSize = mSize;
  if (op.mOffset > oldSize) ClearExisting(oldSize, op.mOffset);

  const uint8_t* in = static_cast<const uint8_t*>(op.mpBuffer);
  uint64_t offset = op.mOffset;
  uint64_t left = op.mSize;
  bool result = true;
  while (left > 0) {
    const uint64_t index = offset >> mPageShift;
    const uint64_t inPage = offset & (mPageSize - 1);
    const uint64_t n = std::min(mPageSize - inPage, left);
    uint8_t* page = static_cast<uint8_t*>(mpPages[index]);
    if (!page) {
      page = static_cast<uint8_t*>(AllocPage());
      if (!page) {
        result = false;
        break;
      }
      // A fresh (or recycled) page holds stale bytes: clear those before the
      // write, and those after it that lie below the size.
      std::memset(page, 0, inPage);
      const uint64_t pageStart = offset - inPage;
      const uint64_t below = oldSize > pageStart ? std::min(oldSize - pageStart, mPageSize) : 0;
      if (below > inPage + n) std::memset(page + inPage + n, 0, below - inPage - n);
      mpPages[index] = page;
    }
    std::memcpy(page + inPage, in, n);
    in += n;
    offset += n;
    left -= n;
  }
  op.mProcessed = static_cast<uint32_t>(op.mSize - left);
  if (op.mProcessed != 0) mSize = std::max(mSize, op.mOffset + op.mProcessed);
  return result;
}

void DataStreamMemory::ClearExisting(uint64_t from, uint64_t to) {
  while (from < to) {
    const uint64_t index = from >> mPageShift;
    if (index >= mTableCapacity) return;
    const uint64_t inPage = from & (mPageSize - 1);
    const uint64_t n = std::min(mPageSize - inPage, to - from);
    if (mpPages[index]) std::memset(static_cast<uint8_t*>(mpPages[index]) + inPage, 0, n);
    from += n;
  }
}

void DataStreamMemory::GetInfo(DataStreamInfo& info) {
  info.mSize = mSize;
  info.mDeviceClass = eDataStreamDevice_Memory;
}

// Page by page straight from the pages, with no buffer in between. The copy
// stops at the size; pages never written go out as zeros so that the
// destination ends up with exactly what a read would give.
bool DataStreamMemory::CopyToStream(DataStreamCopyOp& op) {
  op.mBytesCopied = 0;
  if (!op.mpDestination) return false;
  if (op.mSourceOffset >= mSize) return true;
  uint64_t left = std::min(op.mSize, mSize - op.mSourceOffset);
  uint64_t offset = op.mSourceOffset;
  while (left > 0) {
    const uint64_t index = offset >> mPageShift;
    const uint64_t inPage = offset & (mPageSize - 1);
    const uint8_t* page = index < mTableCapacity ? static_cast<const uint8_t*>(mpPages[index]) : nullptr;
    uint64_t n = std::min(mPageSize - inPage, left);
    if (!page) n = std::min<uint64_t>(n, sizeof(kZeros));
    n = std::min<uint64_t>(n, UINT32_MAX);

    DataStreamOp write;
    write.mpBuffer = const_cast<uint8_t*>(page ? page + inPage : kZeros);
    write.mSize = static_cast<uint32_t>(n);
    write.mOffset = op.mDestinationOffset + op.mBytesCopied;
    write.mbLast = op.mbLast && n == left;
    write.mPriority = op.mPriority;
    write.mTime = op.mTime;
    const bool ok = op.mpDestination->Write(write);
    const uint32_t put = std::min(write.mProcessed, write.mSize);
    op.mBytesCopied += put;
    if (!ok || put != n) return false;
    offset += n;
    left -= n;
  }
  return true;
}

// --- Factories -----------------------------------------------------------------------------------

Ptr<DataStream> CreateMemoryStream(const ResourceAddress& address, uint64_t pageSize, int32_t mode) {
  if (mode < eMemoryStreamAlloc_JobMemory || mode > eMemoryStreamAlloc_SharedPages) return nullptr;
  if (mode != eMemoryStreamAlloc_SharedPages) {
    if (pageSize == 0 || pageSize > kMaxPageSize) return nullptr;
    pageSize = std::bit_ceil(pageSize);
  }
  return Ptr<DataStream>(new DataStreamMemory(address, pageSize, static_cast<MemoryStreamAllocMode>(mode)));
}

Ptr<DataStream> CreateMemoryStream(const Symbol& name, uint64_t pageSize, int32_t mode) {
  return CreateMemoryStream(ResourceAddress(name, kMemoryStreamScheme), pageSize, mode);
}

Ptr<DataStream> LoadStreamIntoMemory(const Ptr<DataStream>& stream) {
  if (!stream) return nullptr;
  const uint64_t size = stream->GetSize();
  if (size == 0) return CreateNullStream(stream->mResourceAddress);
  Ptr<DataStream> memory =
      CreateMemoryStream(stream->mResourceAddress, MemoryStreamPagePool::kPageSize, eMemoryStreamAlloc_SharedPages);
  if (!memory) return nullptr;
  if (!stream->CopyAllTo(memory)) return nullptr;
  return memory;
}
