// RIFF WAV reading for the sound library (see WaveReader.h).
#include "Sound/WaveReader.h"

#include <algorithm>
#include <cstring>

namespace SoundShim {

namespace WaveReaderBytes {

// Joining single bytes works at any alignment and in any host byte order, which matters because
// chunk fields can lie anywhere in the buffer.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
bool Is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The `fmt ` chunk: format tag, channels, rate, block align and bits.
bool ReadFormat(const uint8_t* chunk, uint32_t size, WaveInfo& out) {
  // Every field read below lies in the first 16 bytes. The extensible form needs 40, since its
  // 16-byte sub-format starts at offset 24.
  if (size < 16) return false;
  uint16_t tag = U16(chunk);
  const uint16_t channels = U16(chunk + 2);
  const uint32_t rate = U32(chunk + 4);
  const uint16_t blockAlign = U16(chunk + 12);
  const uint16_t bits = U16(chunk + 14);
  if (tag == 0xFFFE) {  // extensible: the real tag is the first two bytes of the sub-format
    if (size < 40) return false;
    tag = U16(chunk + 24);
  }
  if (tag != 1 && tag != 3) return false;
  if (channels < 1 || channels > 2) return false;
  if (rate < 1 || rate > 384000) return false;
  if (tag == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (tag == 3 && bits != 32) return false;
  // For 24-bit stereo this must be 2 x 3 = 6. Read and Decode step by sizes worked out from
  // channels and bits, so a file with padded frames can't be accepted.
  if (blockAlign != channels * (bits / 8)) return false;
  // Written only after every check has passed, which also means a frame is at least one byte when
  // Read divides by its size.
  out.mFormatTag = tag;
  out.mChannels = channels;
  out.mSampleRate = static_cast<int32_t>(rate);
  out.mBitsPerSample = bits;
  return true;
}

// The `smpl` chunk: the first sample loop, when it lies inside the data.
struct LoopChunk {
  bool mPresent = false;
  uint32_t mStart = 0;
  uint32_t mEnd = 0;
};

LoopChunk ReadLoops(const uint8_t* chunk, uint32_t size) {
  LoopChunk loop;
  if (size < 36) return loop;
  const uint32_t count = U32(chunk + 28);
  // Loops are 24 bytes each after a 36-byte header, so two loops need a chunk of at least 84
  // bytes. The product is taken in 64 bits because a large count would wrap in 32.
  if (count == 0 || static_cast<uint64_t>(count) * 24u > size - 36u) return loop;
  const uint8_t* first = chunk + 36;
  loop.mPresent = true;
  loop.mStart = U32(first + 8);
  loop.mEnd = U32(first + 12);
  return loop;
}

// The `cue ` chunk: every point's sample offset.
std::vector<uint32_t> ReadCues(const uint8_t* chunk, uint32_t size) {
  std::vector<uint32_t> cues;
  if (size < 4) return cues;
  const uint32_t count = U32(chunk);
  if (static_cast<uint64_t>(count) * 24u > size - 4u) return cues;
  // The points follow a 4-byte count, and the sample offset is the last field of each 24-byte
  // point. The first one is therefore at byte 24 of the chunk.
  for (uint32_t i = 0; i < count; ++i) cues.push_back(U32(chunk + 4 + i * 24u + 20));
  return cues;
}

}  // namespace WaveReaderBytes

// Walks the chunks in file order, then checks loop and cue points against the data length. On a
// refusal out may already be partly filled, so it is only to be used with kOk.
WaveResult WaveReader::Read(const uint8_t* data, size_t size, WaveInfo& out) {
  using namespace WaveReaderBytes;
  out = WaveInfo{};
  if (data == nullptr || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "WAVE")) return WaveResult::kNotWave;
  bool haveFormat = false;
  bool haveData = false;
  LoopChunk loop;
  std::vector<uint32_t> cues;
  size_t at = 12;
  while (at < size) {
    // One to seven bytes left over can't hold a chunk header.
    if (size - at < 8) return WaveResult::kBadChunk;
    const uint8_t* header = data + at;
    const uint32_t chunkSize = U32(header + 4);
    const size_t body = at + 8;
    const size_t left = size - body;
    if (Is(header, "data")) {
      // The frame size comes from the format, so without it the division below would be by zero.
      if (!haveFormat) return WaveResult::kBadFormat;
      const uint32_t frameBytes = static_cast<uint32_t>(out.mChannels * (out.mBitsPerSample / 8));
      const size_t bytes = std::min<size_t>(chunkSize, left);
      out.mTruncated = chunkSize > left;
      // Rounds down to whole frames: 1002 bytes of 16-bit stereo give 250 frames, and the last 2
      // bytes are ignored.
      out.mFrames = static_cast<uint32_t>(bytes / frameBytes);
      out.mDataOffset = static_cast<uint32_t>(body);
      haveData = true;
      if (out.mTruncated) break;
    } else {
      if (chunkSize > left) return WaveResult::kBadChunk;
      if (Is(header, "fmt ")) {
        if (!ReadFormat(data + body, chunkSize, out)) return WaveResult::kBadFormat;
        haveFormat = true;
      } else if (Is(header, "smpl")) {
        loop = ReadLoops(data + body, chunkSize);
      } else if (Is(header, "cue ")) {
        cues = ReadCues(data + body, chunkSize);
      }
    }
    // Chunks are padded to an even size; a missing last pad byte is no fault.
    const uint64_t next = static_cast<uint64_t>(body) + chunkSize + (chunkSize & 1u);
    // The sum is 64-bit so that it can't wrap where size_t is 32 bits. A 5-byte chunk moves on by
    // 6 bytes.
    if (next >= size) break;
    at = static_cast<size_t>(next);
  }
  if (!haveFormat) return WaveResult::kBadFormat;
  if (!haveData) return WaveResult::kNoData;
  // Checked only now because a loop chunk may come before the data, when mFrames is still 0. The
  // end is inclusive, so it must be below mFrames.
  if (loop.mPresent && loop.mStart <= loop.mEnd && loop.mEnd < out.mFrames) {
    out.mHasLoop = true;
    out.mLoopStart = loop.mStart;
    out.mLoopEnd = loop.mEnd;
  }
  for (uint32_t cue : cues) {
    if (cue < out.mFrames) out.mSyncPoints.push_back(cue);
  }
  std::sort(out.mSyncPoints.begin(), out.mSyncPoints.end());
  // unique removes only neighbouring duplicates, so it depends on the sort before it.
  out.mSyncPoints.erase(std::unique(out.mSyncPoints.begin(), out.mSyncPoints.end()), out.mSyncPoints.end());
  return WaveResult::kOk;
}

std::vector<float> WaveReader::Decode(const uint8_t* data, size_t size, const WaveInfo& info) {
  using namespace WaveReaderBytes;
  const uint32_t bytesPerSample = static_cast<uint32_t>(info.mBitsPerSample / 8);
  const uint64_t count = static_cast<uint64_t>(info.mFrames) * static_cast<uint32_t>(info.mChannels);
  // The info is checked against the bytes again, as it might not belong to them. Testing the
  // offset first keeps the subtraction from wrapping; a mismatch gives an empty vector.
  if (bytesPerSample == 0 || info.mDataOffset > size || count * bytesPerSample > size - info.mDataOffset) return {};
  std::vector<float> out(static_cast<size_t>(count));
  const uint8_t* p = data + info.mDataOffset;
  for (uint64_t i = 0; i < count; ++i, p += bytesPerSample) {
    float v = 0.0f;
    if (info.mFormatTag == 3) {
      uint32_t bits = U32(p);
      std::memcpy(&v, &bits, sizeof(v));
      // The negated comparison is true for NaN as well as for values below -1, so one test catches
      // both.
      if (!(v >= -1.0f)) v = v != v ? 0.0f : -1.0f;  // NaN reads as silence
      if (v > 1.0f) v = 1.0f;
    } else if (info.mBitsPerSample == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 0.9921875.
      v = (static_cast<int32_t>(p[0]) - 128) / 128.0f;
    } else if (info.mBitsPerSample == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.0f;
    } else if (info.mBitsPerSample == 24) {
      // The three bytes go into the top of the word so that the shift back down carries the sign
      // along. FF FF FF becomes FFFFFF00 and then -1.
      int32_t s = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                       (static_cast<uint32_t>(p[2]) << 24)) >> 8;
      v = static_cast<float>(s) / 8388608.0f;
    } else {
      // A float can't hold all 32 bits, so the largest sample, 2147483647, rounds to exactly 1.0.
      v = static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
    out[static_cast<size_t>(i)] = v;
  }
  return out;
}

const char* WaveReader::ResultName(WaveResult result) {
  switch (result) {
    case WaveResult::kOk: return "ok";
    case WaveResult::kNotWave: return "not a WAV file";
    case WaveResult::kBadChunk: return "bad chunk";
    case WaveResult::kBadFormat: return "bad format";
    case WaveResult::kNoData: return "no data";
  }
  // Reached only by a value that is none of the named results.
  return "?";
}

}  // namespace SoundShim
