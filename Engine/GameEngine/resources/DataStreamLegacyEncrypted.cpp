// DataStreamLegacyEncrypted: block unscrambling with a one-block cache.
#include "resources/DataStreamLegacyEncrypted.h"

#include <algorithm>
#include <cstring>

#include "core/Blowfish.h"

void DataStreamLegacyEncrypted::GetBlockScheme(int32_t kind, uint32_t& blockSize, uint32_t& cipherPeriod,
                                               uint32_t& plainPeriod) {
  // The plain period is no multiple of the cipher period, so all three block
  // treatments occur in every body longer than 100 blocks.
  blockSize = kind == 1 ? 128 : kind == 2 ? 256 : 64;
  cipherPeriod = 64;
  plainPeriod = 100;
}

DataStreamLegacyEncrypted::DataStreamLegacyEncrypted(const Ptr<DataStream>& source, const ResourceAddress& address,
                                                     Blowfish* cipher, int32_t kind, uint32_t baseOffset)
    : DataStream(address), mpSource(source), mpCipher(cipher), mBaseOffset(baseOffset) {
  if (mpCipher) mpCipher->AddRef();
  GetBlockScheme(kind, mBlockSize, mCipherPeriod, mPlainPeriod);
}

DataStreamLegacyEncrypted::~DataStreamLegacyEncrypted() {
  if (mpCipher) Blowfish::Release(mpCipher);
}

bool DataStreamLegacyEncrypted::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  return false;
}

void DataStreamLegacyEncrypted::GetInfo(DataStreamInfo& info) {
  if (mpSource) mpSource->GetInfo(info);
  info.mFlags = 0;
}

bool DataStreamLegacyEncrypted::LoadBlock(uint64_t block, const DataStreamOp& op) {
  mCachedBlock = -1;  // the buffer is overwritten whatever happens
  DataStreamOp read;
  read.mpBuffer = mCache;
  read.mSize = mBlockSize;
  read.mOffset = mBaseOffset + block * mBlockSize;
  read.mPriority = op.mPriority;
  read.mTime = op.mTime;
  if (!mpSource->Read(read)) return false;
  mCachedBytes = read.mProcessed;
  if (mCachedBytes == mBlockSize) {
    if (block % mCipherPeriod == 0) {
      if (!mpCipher || !mpCipher->DecryptBlocks(mCache, mBlockSize)) return false;
    } else if (block % mPlainPeriod != 0) {
      for (uint32_t i = 0; i < mBlockSize; ++i) mCache[i] = static_cast<uint8_t>(~mCache[i]);
    }
  }
  mCachedBlock = static_cast<int64_t>(block);
  return true;
}

bool DataStreamLegacyEncrypted::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  if (!mpSource) return false;
  if (op.mSize > 0 && !op.mpBuffer) return false;
  uint8_t* target = static_cast<uint8_t*>(op.mpBuffer);
  uint32_t left = op.mSize;
  uint64_t offset = op.mOffset;

  // The header before the body is plain; a request starting there would
  // otherwise put the body position below zero.
  if (offset < mBaseOffset && left > 0) {
    DataStreamOp head = op;
    head.mOffset = offset;
    head.mSize = static_cast<uint32_t>(std::min<uint64_t>(left, mBaseOffset - offset));
    head.mProcessed = 0;
    if (!mpSource->Read(head)) {
      op.mProcessed = head.mProcessed;
      return false;
    }
    op.mProcessed = head.mProcessed;
    if (head.mProcessed < head.mSize) return true;  // the source ends inside the header
    target += head.mProcessed;
    left -= head.mProcessed;
    offset += head.mProcessed;
  }

  uint64_t position = offset - mBaseOffset;
  while (left > 0) {
    const uint64_t block = position / mBlockSize;
    const uint32_t inBlock = static_cast<uint32_t>(position % mBlockSize);
    if (mCachedBlock != static_cast<int64_t>(block) && !LoadBlock(block, op)) return false;
    if (inBlock >= mCachedBytes) break;  // past the end of the data
    const uint32_t count = std::min(mCachedBytes - inBlock, left);
    std::memcpy(target, mCache + inBlock, count);
    target += count;
    left -= count;
    position += count;
    op.mProcessed += count;
    if (mCachedBytes < mBlockSize) break;  // the short last block
  }
  return true;
}
