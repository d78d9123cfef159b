// WaveFileWriter: writes a 16-bit PCM RIFF WAV file (the capture output).
// Samples come as floats, are clamped to [-1, 1] and rounded to 16 bits; the
// header's sizes are written when the file is finished.
// Threads: one at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace SoundShim {

class WaveFileWriter {
 public:
  WaveFileWriter() = default;
  ~WaveFileWriter();  // finishes an open file
  WaveFileWriter(const WaveFileWriter&) = delete;
  WaveFileWriter& operator=(const WaveFileWriter&) = delete;

  bool Open(const std::string& path, int32_t channels, int32_t sampleRate);  // false when it cannot be made
  bool Write(const float* samples, int64_t frames);  // interleaved; false on a write failure
  bool Finish();                                      // writes the sizes and closes; false on failure
  int64_t FramesWritten() const { return mFrames; }
  bool IsOpen() const { return mFile != nullptr; }

 private:
  std::FILE* mFile = nullptr;
  int32_t mChannels = 0;
  int64_t mFrames = 0;
  bool mFailed = false;
};

// Converts one float sample to 16 bits as the writer does (clamp, scale by
// 32767, round half away from zero).
int16_t FloatToPcm16(float sample);

}  // namespace SoundShim
