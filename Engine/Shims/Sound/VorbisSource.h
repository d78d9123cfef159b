// VorbisSource: an Ogg Vorbis file in memory played as a stream. Opening
// reads the headers and decodes the first half second from the loop start
// (the head) on the calling thread; from then on a ring of eight slots,
// about half a second, is kept filled ahead of the reader by Pump, which
// the shared decode thread calls (or the caller, in the pumped mode).
//
// The reader (the mixing thread) hands slots back once it has read past
// them, and asks for a seek when it wants a frame the ring cannot give (a
// jump, or the loop's wrap to its start, which the head covers while the
// ring refills from the head's end). Slots carry the number of the seek they
// belong to, so stale slots are never read. Reader and decoder meet only in
// atomics: a slot is either the decoder's (empty) or the reader's (full).
//
// A stream feeds one voice at a time (two readers would pull the ring two
// ways); play a sound more than once from a memory source.
//
// Threads: Read, StarvedFrames and HasDecodeError from the mixing thread;
// Pump from the decode thread or the caller (serialised by a lock the reader
// never takes). Made by OpenVorbis.
#pragma once

#include "PcmSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace SoundShim {

class VorbisSource final : public PcmSource {
 public:
  static constexpr int32_t kSlotCount = 8;
  static constexpr int32_t kSlotFrames = 3072;  // eight slots: about 0.5 s at 48 kHz

  ~VorbisSource() override;

  // Reads the headers and decodes the head; null with result set when the
  // bytes cannot be opened.
  static std::shared_ptr<VorbisSource> Open(std::vector<uint8_t> bytes, const VorbisOptions& options,
                                            VorbisOpenResult& result);

  int32_t Read(int64_t first, int32_t count, float* out) override;
  uint64_t StarvedFrames() const override { return mStarved.load(std::memory_order_relaxed); }
  void Pump() override;
  bool HasDecodeError() const override { return mDecodeError.load(std::memory_order_relaxed); }

  // Decodes a whole file into interleaved frames (the kWhole mode). False
  // when the bytes cannot be opened; frames that cannot be decoded are
  // left out, and damaged is set.
  static VorbisOpenResult DecodeAll(const std::vector<uint8_t>& bytes, PcmFormat& format,
                                    std::vector<float>& samples, bool& damaged);

 private:
  struct Decoder;
  struct Slot {
    std::atomic<int32_t> mFull{0};  // 0: the decoder's to fill; 1: the reader's to read
    int64_t mFirst = 0;
    int32_t mFrames = 0;
    uint32_t mSeek = 0;
    std::vector<float> mData;
  };

  VorbisSource();
  void RequestSeek(int64_t frame);     // reader
  bool CanSupply(int64_t frame) const; // reader: the current seek's ring will reach frame
  void FreeSlotsBefore(int64_t frame); // reader

  std::vector<uint8_t> mBytes;
  std::unique_ptr<Decoder> mDecoder;   // under mDecodeLock
  std::mutex mDecodeLock;
  std::vector<float> mHead;            // frames from mHeadStart, fixed once open
  int64_t mHeadStart = 0;
  int64_t mHeadFrames = 0;
  Slot mSlots[kSlotCount];
  std::atomic<uint64_t> mRequest{0};   // seek number << 40 | frame
  std::atomic<uint64_t> mStarved{0};
  std::atomic<bool> mDecodeError{false};
  // Reader side.
  uint32_t mReaderSeek = 0;
  int64_t mReaderFloor = 0;            // the current seek's frames below this are gone
};

}  // namespace SoundShim
