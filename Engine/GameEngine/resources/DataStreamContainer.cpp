// DataStream_Container: opening, validating and reading chunked containers.
#include "resources/DataStreamContainer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/JobCounter.h"
#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/TempBuffer.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "resources/ContainerCache.h"
#include "resources/DataStreamMemory.h"
#include "resources/DataStreamNull.h"

namespace {

// The stored bytes of one read's chunks, kept until its decodes are done:
// job memory when the engine has it, else main-heap blocks chained through a
// word in front of each.
class ReadBuffers {
 public:
  ReadBuffers() = default;
  ~ReadBuffers() { FreeAll(); }
  ReadBuffers(const ReadBuffers&) = delete;
  ReadBuffers& operator=(const ReadBuffers&) = delete;

  void* Alloc(size_t size) {
    if (JobMemory::Get()) return mJobList.Alloc(size, 16);
    uint8_t* block = static_cast<uint8_t*>(MainHeap::Alloc(size + kLinkBytes, 16));
    if (!block) return nullptr;
    *reinterpret_cast<void**>(block) = mpHeapBlocks;
    mpHeapBlocks = block;
    return block + kLinkBytes;
  }

  void FreeAll() {
    mJobList.FreeAll();
    while (mpHeapBlocks) {
      void* next = *static_cast<void**>(mpHeapBlocks);
      MainHeap::Free(mpHeapBlocks);
      mpHeapBlocks = next;
    }
  }

 private:
  static constexpr size_t kLinkBytes = 16;  // keeps the data 16-aligned
  JobMemoryList mJobList;
  void* mpHeapBlocks = nullptr;
};

// A chunk that the caller wants only part of: decoded whole into a cache
// entry (or a scratch block when the cache has none free, or when the chunk
// is larger than an entry), copied out after the decodes are done.
struct PartialChunk {
  ContainerCacheEntry* mpEntry = nullptr;  // null: mpDecoded is a ReadBuffers block
  uint8_t* mpDecoded = nullptr;            // C decoded bytes
  uint8_t* mpTarget = nullptr;             // caller's bytes
  uint32_t mFrom = 0;                      // offset in the chunk
  uint32_t mCount = 0;                     // bytes wanted
};

DataStream_Container* AsContainer(const Ptr<DataStream>& stream) {
  return dynamic_cast<DataStream_Container*>(stream.get());
}

}  // namespace

// --- DataStreamContainerImpl -------------------------------------------------------

void PtrRefCountHook(DataStreamContainerImpl* impl, int delta) {
  if (impl->mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete impl;
}

void* DataStreamContainerImpl::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(nullptr, size, "DataStreamContainerImpl");
}

void DataStreamContainerImpl::operator delete(void* block, size_t size) noexcept {
  PooledBlock::Free(nullptr, block, size);
}

DataStreamContainerImpl::DataStreamContainerImpl(const Ptr<DataStream>& source, uint64_t containerOffset)
    : mpSource(source), mpReadStream(source), mContainerOffset(containerOffset) {}

DataStreamContainerImpl::~DataStreamContainerImpl() = default;

Ptr<DataStream> DataStreamContainerImpl::GetReadStream() {
  mLock.Enter();
  Ptr<DataStream> stream = mpReadStream;
  mLock.Leave();
  return stream;
}

bool DataStreamContainerImpl::LoadIntoMemory() {
  mLock.Enter();
  const bool loaded = mpReadStream != mpSource;
  mLock.Leave();
  if (loaded) return true;
  // The copy runs outside the lock: reads go on from the source meanwhile.
  Ptr<DataStream> copy = LoadStreamIntoMemory(mpSource);
  if (!copy) return false;
  mLock.Enter();
  if (mpReadStream == mpSource) mpReadStream = copy;
  mLock.Leave();
  return true;
}

void DataStreamContainerImpl::ReleaseMemory() {
  mLock.Enter();
  Ptr<DataStream> copy = mpReadStream;  // freed after the lock is left
  mpReadStream = mpSource;
  mLock.Leave();
}

void DataStreamContainerImpl::StreamOpened() { mOpenStreamCount.fetch_add(1, std::memory_order_acq_rel); }

void DataStreamContainerImpl::StreamClosed() {
  if (mOpenStreamCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The last stream is closing: the caches let go of this container's chunks
  // so that the implementation goes with the stream's reference.
  int32_t forgotten = 0;
  mLock.Enter();
  for (int32_t i = 0; i < mCacheEntries.GetSize(); ++i) {
    ContainerCacheEntry* entry = mCacheEntries[i];
    if (!entry) continue;
    mCacheEntries[i] = nullptr;
    if (entry->mpCache->Forget(entry, this)) ++forgotten;
  }
  mLock.Leave();
  // The closing stream still holds a reference, so none of these frees us.
  for (int32_t i = 0; i < forgotten; ++i) PtrRefCountHook(this, -1);
}

// --- DataStream_Container -----------------------------------------------------------

DataStream_Container::DataStream_Container(const ResourceAddress& address, const Ptr<DataStreamContainerImpl>& impl,
                                           const DataStreamWindow& window)
    : DataStream(address), mpImpl(impl), mWindow(window) {
  mpImpl->StreamOpened();
}

DataStream_Container::~DataStream_Container() { mpImpl->StreamClosed(); }

bool DataStream_Container::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  return false;
}

void DataStream_Container::GetInfo(DataStreamInfo& info) {
  const uint64_t size = static_cast<uint64_t>(mpImpl->GetChunkCount()) * mpImpl->mChunkSize;
  info.mSize = mWindow.ClipSize(size);
  info.mFlags = 0;
  info.mDeviceClass = eDataStreamDevice_Composite;
  info.mUnderlyingClass = mpImpl->mDeviceClass;
}

Ptr<DataStream> DataStream_Container::GetSubStream(const SubStreamParams& params) {
  return Ptr<DataStream>(
      new DataStream_Container(params.mAddress, mpImpl, mWindow.Combine(params.mOffset, params.mSize)));
}

bool DataStream_Container::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  uint64_t wanted = op.mSize;
  uint64_t position = 0;
  if (!mWindow.Cut(op.mOffset, wanted, position)) return true;
  DataStreamContainerImpl* impl = mpImpl.get();
  const uint32_t chunkSize = impl->mChunkSize;
  Ptr<DataStream> readStream = impl->GetReadStream();

  if (chunkSize == 0) {
    // Never written by the engine (it holds no chunks): the bytes after the
    // header are taken as they stand in the source.
    if (position > UINT64_MAX - impl->mContainerOffset) return true;
    DataStreamOp inner = op;
    inner.mOffset = impl->mContainerOffset + position;
    inner.mSize = static_cast<uint32_t>(wanted);
    inner.mProcessed = 0;
    const bool result = readStream->Read(inner);
    op.mProcessed = inner.mProcessed;
    return result;
  }
  if (wanted > 0 && !op.mpBuffer) return false;

  const uint32_t chunkCount = impl->GetChunkCount();
  uint64_t chunk = position / chunkSize;
  uint32_t inChunk = static_cast<uint32_t>(position % chunkSize);
  uint8_t* target = static_cast<uint8_t*>(op.mpBuffer);
  uint32_t processed = 0;

  ContainerCache* cache = ContainerCache::Create();  // null: this thread reads without one
  // One counter per read, not per thread: a container read inside another
  // (a compressed section of a file in a compressed archive) must not wait
  // for the outer read's decodes, and a failure must not outlive its read.
  JobCounter counter;
  ReadBuffers buffers;
  PartialChunk partials[2];
  int32_t partialCount = 0;
  bool ok = true;
  bool submitted = false;

  while (wanted > 0 && chunk < chunkCount) {
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(wanted, chunkSize - inChunk));
    const int32_t index = static_cast<int32_t>(chunk);

    // A chunk decoded earlier by any thread.
    bool hit = false;
    impl->mLock.Enter();
    if (ContainerCacheEntry* entry = impl->mCacheEntries[index]) {
      std::memcpy(target, entry->mpBuffer + inChunk, take);
      entry->mpCache->Touch(entry);
      hit = true;
    }
    impl->mLock.Leave();

    if (!hit) {
      const uint32_t stored = static_cast<uint32_t>(impl->GetStoredLength(static_cast<uint32_t>(chunk)));
      const bool whole = inChunk == 0 && take == chunkSize;
      // Where the chunk decodes to: the caller's buffer, or a whole chunk's room.
      uint8_t* decoded = target;
      PartialChunk* partial = nullptr;
      if (!whole) {
        if (partialCount == 2) {  // cannot happen: only the first and last chunk are partial
          ok = false;
          break;
        }
        partial = &partials[partialCount];
        // A chunk larger than a cache entry is decoded into a block of its own.
        const bool fitsEntry = chunkSize <= ContainerCache::kEntryBytes;
        partial->mpEntry = cache && fitsEntry ? cache->Acquire(impl, index) : nullptr;
        partial->mpDecoded = partial->mpEntry ? partial->mpEntry->mpBuffer
                                          : static_cast<uint8_t*>(buffers.Alloc(chunkSize));
        if (!partial->mpDecoded) {
          ok = false;
          break;
        }
        partial->mpTarget = target;
        partial->mFrom = inChunk;
        partial->mCount = take;
        ++partialCount;
        decoded = partial->mpDecoded;
      }

      JobRequest request;
      request.mKind = impl->mbEnciphered ? (stored == chunkSize ? JobRequest::eDecipher : JobRequest::eDecipherInflate)
                                         : (stored == chunkSize ? JobRequest::eCopy : JobRequest::eInflate);
      request.mpDestination = decoded;
      request.mSourceSize = static_cast<int32_t>(stored);
      request.mDestinationSize = static_cast<int32_t>(chunkSize);

      // A raw chunk is read straight into place (and deciphered there);
      // others go through a buffer that lives until the decodes are done.
      const bool inPlace = request.mKind == JobRequest::eCopy || request.mKind == JobRequest::eDecipher;
      TempBuffer fallback;
      void* storedBytes = inPlace ? decoded : buffers.Alloc(stored ? stored : 1);
      const bool runHere = !storedBytes;  // no job memory: decode on this thread before going on
      if (runHere) storedBytes = fallback.Allocate(static_cast<int32_t>(stored ? stored : 1), 16);
      if (!storedBytes) {
        ok = false;
        break;
      }
      DataStreamOp read;
      read.mpBuffer = storedBytes;
      read.mSize = stored;
      read.mOffset = impl->mContainerOffset + impl->mChunkOffsets[index];
      read.mPriority = op.mPriority;
      read.mTime = op.mTime;
      if (!readStream->Read(read) || read.mProcessed != stored) {
        ok = false;
        break;
      }
      request.mpSource = storedBytes;
      if (request.mKind != JobRequest::eCopy) {
        if (runHere) {
          if (!JobRequestProcessor::Execute(request)) {
            ok = false;
            break;
          }
        } else {
          if (!submitted) {
            counter.AddPending();  // this read's own count: no early "all done"
            submitted = true;
          }
          JobRequest::Submit(counter, request);
        }
      }
    }

    target += take;
    processed += take;
    wanted -= take;
    inChunk = 0;
    ++chunk;
  }

  if (submitted) {
    counter.Complete(true);
    if (!counter.Wait()) ok = false;
  }
  for (int32_t i = 0; i < partialCount; ++i) {
    PartialChunk& partial = partials[i];
    if (ok) std::memcpy(partial.mpTarget, partial.mpDecoded + partial.mFrom, partial.mCount);
    // A chunk whose decode failed is never registered: later reads must not
    // find its bytes.
    if (partial.mpEntry) {
      if (ok)
        cache->Release(partial.mpEntry);
      else
        cache->Discard(partial.mpEntry);
    }
  }
  buffers.FreeAll();
  op.mProcessed = ok ? processed : 0;
  return ok;
}

// --- Opening and queries --------------------------------------------------------------

Ptr<DataStream> OpenContainer(const Ptr<DataStream>& source, uint64_t offset, uint64_t* pSize) {
  if (!source) return nullptr;
  DataStreamCursor cursor(source, offset);
  uint32_t magic = 0;
  if (!cursor.ReadExact(&magic, sizeof(magic))) return nullptr;

  if (magic == kContainerMagicPlain) {
    uint64_t size = 0;
    if (!cursor.ReadExact(&size, sizeof(size))) return nullptr;
    if (pSize) *pSize = size;
    // A window of size 0 would mean "to the end of the source".
    if (size == 0) return CreateNullStream(source->GetResourceAddress());
    return source->GetWindow(offset + kContainerPlainHeaderSize, size);
  }
  if (magic != kContainerMagicCompressed && magic != kContainerMagicEnciphered) return nullptr;

  uint32_t chunkSize = 0;
  uint32_t chunkCount = 0;
  if (!cursor.ReadExact(&chunkSize, sizeof(chunkSize)) || !cursor.ReadExact(&chunkCount, sizeof(chunkCount)))
    return nullptr;
  if (chunkSize > kContainerMaxChunkSize || chunkCount > kContainerMaxChunkCount) return nullptr;

  DataStreamInfo info;
  source->GetInfo(info);
  if (offset > info.mSize) return nullptr;
  const uint64_t available = info.mSize - offset;  // bytes of the source from the container on
  const uint64_t headerSize = ContainerHeaderSize(chunkCount);
  if (headerSize > available) return nullptr;  // checked before anything is sized by the header

  Ptr<DataStreamContainerImpl> impl(new DataStreamContainerImpl(source, offset));
  if (!impl) return nullptr;
  impl->mDeviceClass = info.mDeviceClass == eDataStreamDevice_Composite ? info.mUnderlyingClass : info.mDeviceClass;
  impl->mChunkSize = chunkSize;
  impl->mbEnciphered = magic == kContainerMagicEnciphered;
  if (!impl->mChunkOffsets.AllocateElements(static_cast<int32_t>(chunkCount) + 1)) return nullptr;
  if (chunkCount > 0) {
    if (!impl->mCacheEntries.AllocateElements(static_cast<int32_t>(chunkCount))) return nullptr;
    std::memset(impl->mCacheEntries.begin(), 0, sizeof(ContainerCacheEntry*) * chunkCount);
  }
  uint64_t* offsets = impl->mChunkOffsets.begin();
  if (!cursor.ReadExact(offsets, (chunkCount + 1) * 8)) return nullptr;

  // Chunks follow the header without gaps, in order, each at most C bytes,
  // and the last ends inside the source.
  if (offsets[0] != headerSize || offsets[chunkCount] > available) return nullptr;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    if (offsets[i + 1] < offsets[i] || offsets[i + 1] - offsets[i] > chunkSize) return nullptr;
  }

  if (pSize) *pSize = offsets[chunkCount];
  return Ptr<DataStream>(new DataStream_Container(source->GetResourceAddress(), impl, DataStreamWindow()));
}

bool IsContainerEnciphered(const Ptr<DataStream>& stream) {
  const DataStream_Container* container = AsContainer(stream);
  return container && container->GetImpl()->mbEnciphered;
}

bool IsContainerCompressed(const Ptr<DataStream>& stream) {
  const DataStream_Container* container = AsContainer(stream);
  if (!container) return false;
  const DataStreamContainerImpl* impl = container->GetImpl();
  const uint32_t chunkCount = impl->GetChunkCount();
  return impl->mChunkOffsets[static_cast<int32_t>(chunkCount)] <
         static_cast<uint64_t>(impl->mChunkSize) * chunkCount;
}

uint64_t EstimateStoredBytes(const Ptr<DataStream>& stream, uint64_t offset, uint64_t size) {
  const DataStream_Container* container = AsContainer(stream);
  if (!container) return size;
  const DataStreamContainerImpl* impl = container->GetImpl();
  const uint64_t chunkSize = impl->mChunkSize;
  uint64_t position = 0;
  if (chunkSize == 0 || !container->GetWindowRange().Cut(offset, size, position)) return 0;
  const uint32_t chunkCount = impl->GetChunkCount();
  uint64_t estimate = 0;
  uint64_t chunk = position / chunkSize;
  uint64_t inChunk = position % chunkSize;
  while (size > 0 && chunk < chunkCount) {
    const uint64_t take = std::min(size, chunkSize - inChunk);
    estimate += take * impl->GetStoredLength(static_cast<uint32_t>(chunk)) / chunkSize;
    size -= take;
    inChunk = 0;
    ++chunk;
  }
  return estimate;
}

bool LoadContainerIntoMemory(const Ptr<DataStream>& stream) {
  DataStream_Container* container = AsContainer(stream);
  return container && container->GetImpl()->LoadIntoMemory();
}

bool ReleaseContainerMemory(const Ptr<DataStream>& stream) {
  DataStream_Container* container = AsContainer(stream);
  if (!container) return false;
  container->GetImpl()->ReleaseMemory();
  return true;
}
