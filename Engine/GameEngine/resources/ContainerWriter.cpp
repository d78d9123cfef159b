// WriteContainer: the plain copy and the pipelined chunk writer.
#include "resources/ContainerWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/Blowfish.h"
#include "core/JobCounter.h"
#include "core/MainHeap.h"
#include "core/TempBuffer.h"
#include "platform/base/JobMemory.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ContainerCompression.h"
#include "resources/DataStreamContainer.h"

namespace {

constexpr uint64_t kInFlightBudget = 0xFA00000;  // bytes of chunk buffers in flight
constexpr uint32_t kSlotBookkeeping = 48;        // counted per slot against the budget

// A buffer of job memory, or of the main heap when there is no job memory.
struct ChunkBuffer {
  uint8_t* mpBytes = nullptr;
  bool mbFromHeap = false;

  bool Allocate(uint32_t size) {
    mpBytes = static_cast<uint8_t*>(JobMemory::Alloc(size, 4));
    mbFromHeap = mpBytes == nullptr;
    if (mbFromHeap) mpBytes = static_cast<uint8_t*>(MainHeap::Alloc(size, 16));
    return mpBytes != nullptr;
  }
  void Free() {
    if (mbFromHeap)
      MainHeap::Free(mpBytes);
    else
      JobMemory::Free(mpBytes);
    mpBytes = nullptr;
  }
};

// One chunk in flight.
struct ContainerChunkSlot {
  JobCounter mCounter;               // completed when the chunk is ready (or failed)
  std::atomic<bool> mbDone{false};
  ChunkBuffer mSource;               // C bytes read from the source
  ChunkBuffer mOutput;               // the stored form
  uint32_t mSourceLength = 0;        // C
  uint32_t mReadLength = 0;          // bytes of the source in this chunk (the rest is zero)
  uint32_t mOutputLength = 0;        // stored length
  bool mbCompress = false;
  bool mbEncipher = false;
  bool mbSuccess = false;
  const Blowfish* mpCipher = nullptr;
};

// The compress job ("CPU" pool): compress when that makes the chunk shorter,
// else keep it raw; then encipher the whole 8-byte blocks.
void CompressChunk(void* argument) {
  ContainerChunkSlot* slot = static_cast<ContainerChunkSlot*>(argument);
  const uint32_t chunkSize = slot->mSourceLength;
  bool success = slot->mOutput.Allocate(chunkSize);
  if (success) {
    uint32_t length = chunkSize;
    if (!slot->mbCompress || !CompressRawDeflate(slot->mOutput.mpBytes, length, slot->mSource.mpBytes, chunkSize) ||
        length >= chunkSize) {
      std::memcpy(slot->mOutput.mpBytes, slot->mSource.mpBytes, chunkSize);
      length = chunkSize;
    }
    slot->mOutputLength = length;
    if (slot->mbEncipher) success = slot->mpCipher && slot->mpCipher->EncryptBlocks(slot->mOutput.mpBytes, length & ~7u);
  }
  slot->mSource.Free();
  slot->mbSuccess = success;
  slot->mbDone.store(true, std::memory_order_release);
  slot->mCounter.Complete(success);
}

void StartCompress(ContainerChunkSlot* slot) {
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eCPU);
  if (!pool || !pool->Submit(&CompressChunk, slot)) CompressChunk(slot);
}

void FailChunk(ContainerChunkSlot* slot) {
  if (slot->mSource.mpBytes) slot->mSource.Free();
  slot->mbSuccess = false;
  slot->mbDone.store(true, std::memory_order_release);
  slot->mCounter.Complete(false);
}

// A source read finished (on the stream worker): pad the chunk and hand it to
// the compressor, or give the chunk up.
void ChunkReadDone(const AsyncStreamCompletion& completion) {
  ContainerChunkSlot* slot = static_cast<ContainerChunkSlot*>(completion.mParams.mpUserData);
  if (completion.mStatus != eAsyncStream_Done || completion.mBytesProcessed != slot->mReadLength) {
    FailChunk(slot);
    return;
  }
  std::memset(slot->mSource.mpBytes + slot->mReadLength, 0, slot->mSourceLength - slot->mReadLength);
  StartCompress(slot);
}

// The same on this thread, when no request could be queued.
void ReadChunkHere(ContainerChunkSlot* slot, DataStream& source, uint64_t offset) {
  DataStreamOp read;
  read.mpBuffer = slot->mSource.mpBytes;
  read.mSize = slot->mReadLength;
  read.mOffset = offset;
  AsyncStreamCompletion completion;
  completion.mParams.mpUserData = slot;
  completion.mStatus = source.Read(read) ? eAsyncStream_Done : eAsyncStream_Failed;
  completion.mBytesProcessed = read.mProcessed;
  ChunkReadDone(completion);
}

uint64_t WritePlain(const ContainerWriteParams& params, uint64_t sourceSize) {
  DataStreamCursor cursor(params.mpDestination, params.mDestinationOffset);
  const uint32_t magic = kContainerMagicPlain;
  if (!cursor.WriteExact(&magic, sizeof(magic)) || !cursor.WriteExact(&sourceSize, sizeof(sourceSize))) return 0;
  if (sourceSize == 0) return kContainerPlainHeaderSize;
  const uint64_t copied = params.mpSource->Copy(params.mpDestination,
                                                params.mDestinationOffset + kContainerPlainHeaderSize, 0, sourceSize);
  return copied == sourceSize ? kContainerPlainHeaderSize + copied : 0;
}

}  // namespace

uint64_t WriteContainer(const ContainerWriteParams& params) {
  if (!params.mpDestination || !params.mpSource) return 0;
  const uint64_t sourceSize = params.mpSource->GetSize();
  if (!params.mbCompress && !params.mbEncipher) return WritePlain(params, sourceSize);

  const uint32_t chunkSize = params.mChunkSize;
  if (chunkSize == 0 || chunkSize > kContainerMaxChunkSize) return 0;
  const uint64_t chunkCount64 = (sourceSize + chunkSize - 1) / chunkSize;
  if (chunkCount64 > kContainerMaxChunkCount) return 0;
  const uint32_t chunkCount = static_cast<uint32_t>(chunkCount64);

  const uint32_t slotCount = static_cast<uint32_t>(
      std::min<uint64_t>(chunkCount, kInFlightBudget / (static_cast<uint64_t>(chunkSize) + kSlotBookkeeping)));
  TempBuffer offsetMemory(static_cast<int32_t>(8 * (chunkCount + 1)), 8);
  TempBuffer slotMemory(static_cast<int32_t>(sizeof(ContainerChunkSlot) * std::max(slotCount, 1u)),
                        alignof(ContainerChunkSlot));
  uint64_t* offsets = static_cast<uint64_t*>(offsetMemory.GetData());
  ContainerChunkSlot* slots = static_cast<ContainerChunkSlot*>(slotMemory.GetData());
  if (!offsets || !slots) return 0;
  for (uint32_t i = 0; i < slotCount; ++i) new (&slots[i]) ContainerChunkSlot();

  Blowfish* cipher = params.mbEncipher ? Blowfish::GetInstance() : nullptr;
  if (cipher) cipher->AddRef();
  // Source reads go to the asynchronous stream manager and compression to the
  // "CPU" pool, so both overlap the writing done here. Without a manager (or
  // with its request table full) a chunk is read on this thread.
  AsyncStreamManager* streams = AsyncStreamManager::Get();

  uint64_t running = ContainerHeaderSize(chunkCount);
  uint64_t chunkStart = 0;
  uint32_t issued = 0;
  uint32_t written = 0;
  bool failed = false;
  while (written < chunkCount) {
    // Issue: fill every free slot.
    while (issued - written < slotCount && issued < chunkCount) {
      ContainerChunkSlot& slot = slots[issued % slotCount];
      slot.mbDone.store(false, std::memory_order_relaxed);
      slot.mbSuccess = false;
      slot.mSourceLength = chunkSize;
      slot.mOutputLength = chunkSize;
      slot.mbCompress = params.mbCompress;
      slot.mbEncipher = params.mbEncipher;
      slot.mpCipher = cipher;
      slot.mReadLength = static_cast<uint32_t>(std::min<uint64_t>(chunkSize, sourceSize - chunkStart));
      slot.mCounter.AddPending();
      ++issued;
      const uint64_t offset = chunkStart;
      chunkStart += chunkSize;
      if (failed || !slot.mSource.Allocate(chunkSize)) {  // after a failure nothing more is read
        FailChunk(&slot);
        continue;
      }
      uint32_t handle = 0;
      if (streams) {
        AsyncStreamParams read;
        read.mpStream = params.mpSource;
        read.mPriority = 1;
        read.mOffset = offset;
        read.mSize = slot.mReadLength;
        read.mpBuffer = slot.mSource.mpBytes;
        read.mBufferSize = chunkSize;
        read.mDeliverOnWorker = 1;
        read.mpCallback = &ChunkReadDone;
        read.mpUserData = &slot;
        handle = streams->Read(read);
      }
      if (handle == 0) ReadChunkHere(&slot, *params.mpSource, offset);
    }

    // Drain: write finished chunks in order.
    while (written < issued) {
      ContainerChunkSlot& slot = slots[written % slotCount];
      const bool allIssued = issued - written == slotCount || issued == chunkCount;
      if (!slot.mbDone.load(std::memory_order_acquire) && !allIssued) break;  // issue more meanwhile
      slot.mCounter.Wait();  // also lets the job finish with the counter before the slot is reused
      offsets[written] = running;
      if (slot.mbSuccess && !failed) {
        DataStreamOp write;
        write.mpBuffer = slot.mOutput.mpBytes;
        write.mSize = slot.mOutputLength;
        write.mOffset = params.mDestinationOffset + running;
        if (!params.mpDestination->Write(write) || write.mProcessed != slot.mOutputLength) failed = true;
        running += write.mProcessed;
      } else {
        failed = true;  // the container would not read back: the whole write fails
      }
      if (slot.mOutput.mpBytes) slot.mOutput.Free();
      ++written;
    }
  }
  offsets[chunkCount] = running;

  for (uint32_t i = 0; i < slotCount; ++i) slots[i].~ContainerChunkSlot();
  if (cipher) Blowfish::Release(cipher);
  if (failed) return 0;

  DataStreamCursor cursor(params.mpDestination, params.mDestinationOffset);
  const uint32_t header[3] = {params.mbEncipher ? kContainerMagicEnciphered : kContainerMagicCompressed, chunkSize,
                              chunkCount};
  if (!cursor.WriteExact(header, sizeof(header)) || !cursor.WriteExact(offsets, 8 * (chunkCount + 1))) return 0;
  return running;
}
