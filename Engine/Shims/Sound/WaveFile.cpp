// The 16-bit WAV writer: a 44-byte RIFF header whose two sizes are filled
// in when the file is finished, then little-endian samples.
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SoundShim {

namespace {

// Writing by shifts gives little-endian bytes on any host: 0x1234 is stored as 34 12.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

int16_t FloatToPcm16(float sample) {
  // Tested first because NaN passes through clamp, and rounding it to an integer has no defined
  // value.
  if (std::isnan(sample))
    return 0;
  double clamped = std::clamp(double(sample), -1.0, 1.0);
  // 0.5 gives 16383.5 and rounds to 16384. Full scale is even on both sides, so -1 becomes -32767
  // and -32768 is never produced.
  return int16_t(std::lround(clamped * 32767.0));
}

WaveFileWriter::~WaveFileWriter() {
  // The result is lost here; a caller who needs to know whether the file is complete must call
  // Finish itself.
  if (mFile)
    Finish();
}

bool WaveFileWriter::Open(const std::string& path, int32_t channels, int32_t sampleRate) {
  if (mFile || channels < 1 || channels > 2 || sampleRate <= 0)
    return false;
  mFile = std::fopen(path.c_str(), "wb");
  if (!mFile)
    return false;
  mChannels = channels;
  mFrames = 0;
  mFailed = false;
  uint8_t header[44] = {};
  std::memcpy(header, "RIFF", 4);
  // The size counts what follows this field, which is 44 - 8 = 36 with no samples.
  Put32(header + 4, 36);  // filled in by Finish
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, 16);
  Put16(header + 20, 1);  // integer PCM
  Put16(header + 22, uint16_t(channels));
  Put32(header + 24, uint32_t(sampleRate));
  Put32(header + 28, uint32_t(sampleRate * channels * 2));
  Put16(header + 32, uint16_t(channels * 2));
  Put16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, 0);  // filled in by Finish
  // After a failed header the file stays open but Write refuses it; Finish or the destructor
  // closes it.
  if (std::fwrite(header, 1, sizeof header, mFile) != sizeof header)
    mFailed = true;
  return !mFailed;
}

bool WaveFileWriter::Write(const float* samples, int64_t frames) {
  if (!mFile || mFailed || frames < 0)
    return false;
  uint8_t block[4096];
  int64_t total = frames * mChannels;
  for (int64_t done = 0; done < total;) {
    // Counted in samples, not frames: at most 2048 fit the block.
    int64_t n = std::min<int64_t>(total - done, sizeof block / 2);
    for (int64_t i = 0; i < n; ++i)
      Put16(block + 2 * i, uint16_t(FloatToPcm16(samples[done + i])));
    if (std::fwrite(block, 2, size_t(n), mFile) != size_t(n)) {
      mFailed = true;
      return false;
    }
    done += n;
  }
  mFrames += frames;
  return true;
}

bool WaveFileWriter::Finish() {
  if (!mFile)
    return false;
  uint64_t dataBytes = uint64_t(mFrames) * uint64_t(mChannels) * 2;
  // The RIFF size is 36 more than the data size and must also fit 32 bits.
  bool ok = !mFailed && dataBytes <= 0xFFFFFFFFull - 36;
  if (ok) {
    uint8_t size[4];
    Put32(size, uint32_t(36 + dataBytes));
    ok = std::fseek(mFile, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, mFile) == 4;
    Put32(size, uint32_t(dataBytes));
    ok = ok && std::fseek(mFile, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, mFile) == 4;
  }
  // fclose stands first so that it runs even after an earlier failure. It may flush buffered data,
  // so its own result counts too.
  ok = std::fclose(mFile) == 0 && ok;
  mFile = nullptr;
  return ok;
}

}  // namespace SoundShim
