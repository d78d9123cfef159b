// DataStreamLegacyEncrypted: the read-only stream over an older serialised
// file whose body is scrambled block by block; it undoes the scrambling as it
// reads.
//
// The body starts at the base offset and is cut into blocks of B bytes. Block
// k (counted from the body's start), when whole:
//   - k a multiple of the cipher period: enciphered with the block cipher;
//   - else, k not a multiple of the plain period: every byte inverted;
//   - else: stored plain.
// A final block shorter than B is stored plain, and so are the bytes before
// the base offset (the file's header). B and the two periods depend on the
// stream kind (GetBlockScheme):
//
//   kind    block size B   cipher period   plain period
//   1       128            64              100
//   2       256            64              100
//   other   64             64              100
//
// Offsets are the source's: the stream's size is the source's, header included.
//
// Ownership: holds its source and a counted reference to the cipher (the
// engine's shared instance, handed over by the meta stream).
// Threads: one reader at a time: the one-block cache has no lock.
#pragma once

#include <cstdint>

#include "resources/DataStream.h"

class Blowfish;

class DataStreamLegacyEncrypted : public DataStream {
 public:
  static constexpr uint32_t kMaxBlockSize = 256;  // the largest B of any kind

  STREAM_POOL_ALLOCATION("DataStreamLegacyEncrypted")
  DataStreamLegacyEncrypted(const Ptr<DataStream>& source, const ResourceAddress& address, Blowfish* cipher,
                            int32_t kind, uint32_t baseOffset);  // takes a reference to the cipher
  ~DataStreamLegacyEncrypted() override;                         // drops it

  bool Read(DataStreamOp& op) override;                // unscrambled bytes; false on a source error
  bool Write(DataStreamOp& op) override;               // false, 0 bytes
  void GetInfo(DataStreamInfo& info) override;         // the source's, flags cleared
  bool Truncate(uint64_t newSize) override { return false; }

  // The block size and the two periods of a kind.
  static void GetBlockScheme(int32_t kind, uint32_t& blockSize, uint32_t& cipherPeriod, uint32_t& plainPeriod);

 private:
  bool LoadBlock(uint64_t block, const DataStreamOp& op);  // into the cache; false on a source error

  Ptr<DataStream> mpSource;
  Blowfish* mpCipher;                    // counted reference; may be null (enciphered blocks then fail)
  uint32_t mBaseOffset;
  uint32_t mBlockSize;
  uint32_t mCipherPeriod;
  uint32_t mPlainPeriod;
  int64_t mCachedBlock = -1;             // block held in mCache; -1 none
  uint32_t mCachedBytes = 0;             // bytes of it that the source had
  uint8_t mCache[kMaxBlockSize];
};
