// The memory source: frames decoded beforehand, read by copying.
#include "PcmSource.h"

#include <algorithm>
#include <cstring>

namespace SoundShim {

namespace {

// Serves frame ranges from float samples held in memory, zero-filling whatever lies outside them.
// MakeMemorySource checks the format before construction; the constructor then fits length, loop
// and sync points to the samples, and Read relies on that length.
class MemorySource final : public PcmSource {
 public:
  MemorySource(const PcmFormat& format, std::vector<float> samples, std::vector<uint32_t> syncPoints)
      : mSamples(std::move(samples)) {
    mFormat = format;
    // The sample count sets the length, whatever the caller's format says: 960 stereo samples give
    // 480 frames.
    mFormat.mLength = int64_t(mSamples.size()) / format.mChannels;
    int64_t last = std::max<int64_t>(0, mFormat.mLength - 1);
    // The loop end is inclusive, so for 480 frames 0xFFFFFFFF becomes 479; an empty source gets 0.
    mFormat.mLoopEnd = uint32_t(std::min<int64_t>(mFormat.mLoopEnd, last));
    mFormat.mLoopStart = std::min(mFormat.mLoopStart, mFormat.mLoopEnd);
    std::sort(syncPoints.begin(), syncPoints.end());
    syncPoints.erase(std::remove_if(syncPoints.begin(), syncPoints.end(),
                                    [&](uint32_t frame) { return int64_t(frame) >= mFormat.mLength; }),
                     syncPoints.end());
    mSyncPoints = std::move(syncPoints);
  }

  int32_t Read(int64_t first, int32_t count, float* out) override {
    const int32_t channels = mFormat.mChannels;
    if (count <= 0)
      return 0;
    int64_t from = std::clamp<int64_t>(first, 0, mFormat.mLength);
    int64_t to = std::clamp<int64_t>(first + count, 0, mFormat.mLength);
    // With 100 frames, reading 30 from -10 gives 10 zero frames, then 20 real ones. From -50 the
    // cap holds this at 30, so the zeros stay within the requested count.
    int64_t before = std::clamp<int64_t>(from - first, 0, count);
    int64_t inside = to - from;
    if (before > 0)
      std::memset(out, 0, size_t(before * channels) * sizeof(float));
    if (inside > 0)
      std::memcpy(out + before * channels, mSamples.data() + from * channels, size_t(inside * channels) * sizeof(float));
    int64_t after = count - before - std::max<int64_t>(inside, 0);
    if (after > 0)
      std::memset(out + (count - after) * channels, 0, size_t(after * channels) * sizeof(float));
    // Counts real frames only, not the padding.
    return int32_t(std::max<int64_t>(inside, 0));
  }

 private:
  std::vector<float> mSamples;
};

}  // namespace

std::shared_ptr<PcmSource> MakeMemorySource(const PcmFormat& format, std::vector<float> samples,
                                            std::vector<uint32_t> syncPoints) {
  // The channel test must come first, or zero channels would reach the remainder as a divisor.
  if ((format.mChannels != 1 && format.mChannels != 2) || format.mSampleRate <= 0 ||
      samples.size() % size_t(format.mChannels) != 0)
    return nullptr;
  return std::make_shared<MemorySource>(format, std::move(samples), std::move(syncPoints));
}

}  // namespace SoundShim
