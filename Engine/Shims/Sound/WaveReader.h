// WaveReader: reads RIFF WAV files held in memory for the sound library:
// the format, the length in frames, loop points from a `smpl` chunk and
// sync points from a `cue ` chunk, and decodes the samples to float.
//
// The bytes come from files and are checked every time; nothing is read
// outside [data, data + size):
// - not "RIFF"/"WAVE", a chunk header cut short, or a chunk other than
//   `data` whose size runs past the end: refused;
// - no `fmt ` before `data`, or a format other than integer PCM of 8, 16, 24
//   or 32 bits or 32-bit float, with 1 or 2 channels and a block size that
//   matches: refused;
// - a `data` chunk that runs past the end is cut to the whole frames there
//   (mTruncated tells);
// - a `smpl` loop whose start lies after its end or whose end lies past the
//   last frame is ignored (the file loops whole); a `cue ` point past the
//   last frame is dropped; a loop or cue count larger than its chunk holds
//   ignores the chunk.
// The RIFF size field is not trusted (many writers get it wrong): the
// chunks are walked to the end of the bytes.
//
// Threads: plain functions over caller-owned bytes; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SoundShim {

enum class WaveResult {
  kOk,
  kNotWave,       // no RIFF/WAVE header
  kBadChunk,      // a chunk header cut short or a chunk running past the end
  kBadFormat,     // `fmt ` missing, short or of a kind not read here
  kNoData,        // no `data` chunk
};

struct WaveInfo {
  uint16_t mFormatTag = 0;       // 1 integer PCM, 3 float (from an extensible header too)
  int32_t mChannels = 0;         // 1 or 2
  int32_t mSampleRate = 0;
  int32_t mBitsPerSample = 0;    // 8, 16, 24 or 32
  uint32_t mFrames = 0;          // whole frames of data
  uint32_t mDataOffset = 0;      // where the samples start in the bytes
  bool mTruncated = false;       // the data chunk ran past the end of the bytes
  bool mHasLoop = false;         // a usable `smpl` loop
  uint32_t mLoopStart = 0;       // frames, inclusive
  uint32_t mLoopEnd = 0;         // frames, inclusive
  std::vector<uint32_t> mSyncPoints;  // `cue ` sample offsets inside the data, ascending
};

class WaveReader {
 public:
  // Reads the header and chunks of a WAV file.
  static WaveResult Read(const uint8_t* data, size_t size, WaveInfo& out);
  // Decodes every frame of a file Read accepted, as interleaved floats in
  // [-1, 1] (mFrames x mChannels values).
  static std::vector<float> Decode(const uint8_t* data, size_t size, const WaveInfo& info);
  // Text of a result, for the journal.
  static const char* ResultName(WaveResult result);
};

}  // namespace SoundShim
