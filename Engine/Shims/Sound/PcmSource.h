// PcmSource: frames of float PCM (one or two channels, interleaved) that the
// mixer reads by frame index. A source knows its channel count, sample rate,
// length in frames (when known), loop points and sync points; all of these
// are fixed once the source is made.
//
// Two kinds exist: a memory source over PCM decoded beforehand (a WAV file's
// samples, or a whole Vorbis file), and a Vorbis stream, decoded from bytes
// in memory into a ring of about half a second ahead of the reader, either by
// the shared decode thread or by whoever calls Pump (the offline mode, where
// renders must not depend on thread timing).
//
// Threads: Read and StarvedFrames may be called from the mixing thread while
// any other thread holds the source; Read never blocks on decoding, never
// decodes and never allocates. Pump is the decoding side (the audio thread or
// the decode thread). Sources are shared (std::shared_ptr) and freed on
// whichever thread lets go last; the mixer hands its references back to the
// audio thread so that the mixing thread never frees one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace SoundShim {

struct PcmFormat {
  int32_t mChannels = 0;            // 1 or 2
  int32_t mSampleRate = 0;          // frames per second
  int64_t mLength = -1;             // frames; -1 while unknown
  uint32_t mLoopStart = 0;          // first frame of the loop
  uint32_t mLoopEnd = 0xFFFFFFFFu;  // last frame of the loop, inclusive (clamped to length - 1)
};

class PcmSource {
 public:
  virtual ~PcmSource() = default;

  const PcmFormat& Format() const { return mFormat; }
  const std::vector<uint32_t>& SyncPoints() const { return mSyncPoints; }  // frames, ascending

  // Copies frames [first, first + count) into out (count × channels floats).
  // Frames outside [0, length) and frames not decoded yet read as zeros.
  // Answers how many frames came from data; frames inside the sound that
  // were not at hand are also counted in StarvedFrames.
  virtual int32_t Read(int64_t first, int32_t count, float* out) = 0;
  // Frames read as silence because the decoder had not reached them.
  virtual uint64_t StarvedFrames() const { return 0; }
  // Does the decoding that is due now (nothing for a memory source).
  virtual void Pump() {}
  // True when the stream could not decode part of its data (a truncated or
  // damaged file); those frames read as zeros.
  virtual bool HasDecodeError() const { return false; }

 protected:
  PcmFormat mFormat;
  std::vector<uint32_t> mSyncPoints;
};

// A source over interleaved frames in memory. The length is the frame count
// of samples; loop points past the end are clamped; sync points past the end
// are dropped. Null when the channel count is not 1 or 2, the rate is not
// positive, or samples is not a whole number of frames.
std::shared_ptr<PcmSource> MakeMemorySource(const PcmFormat& format, std::vector<float> samples,
                                            std::vector<uint32_t> syncPoints = {});

// How a Vorbis file is decoded.
enum class VorbisDecode {
  kWhole,        // all at once by the caller: a memory source
  kStreamThread, // a ring filled by the shared decode thread
  kStreamPumped, // a ring filled only when the caller calls Pump
};

enum class VorbisOpenResult {
  kOk,
  kNotVorbis,     // no Vorbis headers at the start of the bytes
  kDamaged,       // the headers are there but the stream cannot be read
  kUnsupported,   // more than two channels
};

struct VorbisOptions {
  VorbisDecode mDecode = VorbisDecode::kStreamThread;
  // Loop points to give the source; left as they are, the loop is the whole file.
  uint32_t mLoopStart = 0;
  uint32_t mLoopEnd = 0xFFFFFFFFu;
  std::vector<uint32_t> mSyncPoints;
};

// Opens Ogg Vorbis bytes. The headers are read on the calling thread; the
// audio is decoded as options.mDecode says. A stream that turns out damaged
// or short past its headers still opens: the frames it cannot give read as
// zeros.
VorbisOpenResult OpenVorbis(std::vector<uint8_t> bytes, const VorbisOptions& options,
                            std::shared_ptr<PcmSource>& out);

}  // namespace SoundShim
